// Stage's compiled members, called by name as scripts call them, on the
// display tests' world with the stage bound to the list's root, a root
// movie of the test's own context and a recording host view: the 31 closed
// members, the owner check before every guarded member (a second security
// context changes nothing), the base members behind it, the validated
// focus, orientation and aspect-ratio strings, and the constant classes.
#include <gtest/gtest.h>

#include <string>

#include "binding/display/StageClasses.h"
#include "binding/display/tests/StageFixture.h"
#include "player/display/DisplayList.h"
#include "player/security/SecurityContext.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::test {
namespace {

// Goes through the stage's public names, so the compiled members run as they do for scripts.
// StageTest mostly calls the natives behind them directly.
class StageBodiesTest : public StageFixture {
 protected:
  // The arguments keep their C++ types on the way to the call. A bare nullptr would be deduced as
  // std::nullptr_t, which is why callers cast null to String* or ScriptObject* and write
  // int32_t(0) for an index.
  template <class... A>
  Atom call(const char* name, A... args) {
    return top->callMethodWithSignature(stage->asAtom(), name, args...);
  }
  // Reads from the class object itself, since the constants are static and need no instance.
  Atom constant(uint32_t classId, const char* name) {
    return top->getPublicProperty(top->getClassById(classId)->asAtom(), name);
  }
};

// Every closed member throws 2071 whatever its argument, for the owner too;
// the getters of the closed setters (width and height aside) are the
// display object's.
TEST_F(StageBodiesTest, TheThirtyOneClosedMembersThrow2071) {
  run([&] {
    // Runs as the owner, so the error seen below cannot be the owner check's refusal.
    auto code = runAs(ownContext);
    const char* setters[] = {"name",
                             "mask",
                             "visible",
                             "x",
                             "y",
                             "z",
                             "scaleX",
                             "scaleY",
                             "scaleZ",
                             "rotation",
                             "rotationX",
                             "rotationY",
                             "rotationZ",
                             "alpha",
                             "cacheAsBitmap",
                             "opaqueBackground",
                             "scrollRect",
                             "filters",
                             "blendMode",
                             "transform",
                             "accessibilityProperties",
                             "scale9Grid",
                             "width",
                             "height",
                             "tabEnabled",
                             "tabIndex",
                             "focusRect",
                             "mouseEnabled",
                             "accessibilityImplementation",
                             "contextMenu"};
    // Thirty setters here and the textSnapshot getter below make the thirty-one of the test's
    // name. A name added to or dropped from the table breaks the build until the count is looked
    // at again.
    static_assert(std::size(setters) == 30);
    const std::string closed = "IllegalOperationError 2071: 2071:||";
    for (const char* name : setters) {
      // Null and undefined are both tried, so the answer is shown not to hang on the value passed.
      EXPECT_EQ(error([&] { set(name, kNullObjectAtom); }), closed) << name;
      EXPECT_EQ(error([&] { set(name, kUndefinedAtom); }), closed) << name;
    }
    EXPECT_EQ(error([&] { get("textSnapshot"); }), closed) << "a getter";
    // Closing a setter does not close its getter: x and alpha still read the plain defaults 0 and
    // 1.
    EXPECT_EQ(atomToNumber(get("x")), 0.0);
    EXPECT_EQ(atomToNumber(get("alpha")), 1.0);
    EXPECT_TRUE(atomIsNull(get("nativeWindow")));
  });
}

// From a second context every guarded member is SecurityError 2070 before
// the base member runs; the owner gets what the base class does.
TEST_F(StageBodiesTest, GuardedMembersMakeTheOwnerCheckFirst) {
  run([&] {
    ContainerObject* child = nullptr;
    {
      auto code = runAs(ownContext);
      // The child is made inside its own block so that the owner's context ends with it. The
      // refused calls further down then run under the second context alone.
      child = object();
      player::MATRIX identity;
      player::matrixSetFloatScale(1.0f, 1.0f, &identity);
      child->coreObject()->setMatrix(identity);
    }
    // One event and one listener serve both halves of the test, so the owner's calls later differ
    // from the refused ones in their context and not in their arguments.
    ScriptObject* event = top->constructWithSignature(top->getClassById(p::cls::Event), str("ping"));
    ScriptObject* handler = listener([](EventObject*) {});
    player::SecurityContext* other = security().remote(1);
    const std::string refused = "SecurityError 2070";
    const struct {
      const char* name;
      std::function<void()> use;
    } guarded[] = {
        {"addChild", [&] { call("addChild", static_cast<ScriptObject*>(child)); }},
        {"addChildAt", [&] { call("addChildAt", static_cast<ScriptObject*>(child), int32_t(0)); }},
        {"setChildIndex", [&] { call("setChildIndex", static_cast<ScriptObject*>(child), int32_t(0)); }},
        {"addEventListener", [&] { call("addEventListener", str("ping"), handler); }},
        {"dispatchEvent", [&] { call("dispatchEvent", event); }},
        {"hasEventListener", [&] { call("hasEventListener", str("ping")); }},
        {"willTrigger", [&] { call("willTrigger", str("ping")); }},
        {"get width", [&] { get("width"); }},
        {"get height", [&] { get("height"); }},
        {"get mouseChildren", [&] { get("mouseChildren"); }},
        {"set mouseChildren", [&] { set("mouseChildren", kFalseAtom); }},
        {"get numChildren", [&] { get("numChildren"); }},
        {"get tabChildren", [&] { get("tabChildren"); }},
        {"set tabChildren", [&] { set("tabChildren", kFalseAtom); }},
    };
    for (const auto& g : guarded) {
      const std::string thrown = as(other, g.use);
      // Only the start of the message is compared; the two addresses that follow the code differ
      // with the contexts. StageTest checks the full text.
      EXPECT_EQ(thrown.substr(0, refused.size()), refused) << g.name << ": " << thrown;
    }
    auto code = runAs(ownContext);
    // These reads come before the owner changes anything, so they show what the refused calls left
    // behind: no child, both flags still true and no listener.
    EXPECT_EQ(stageNode()->firstChild(), nullptr) << "nothing was added";
    EXPECT_EQ(get("mouseChildren"), kTrueAtom);
    EXPECT_EQ(get("tabChildren"), kTrueAtom);
    EXPECT_EQ(call("hasEventListener", str("ping")), kFalseAtom);

    // The owner repeats the refused calls. addChild answers the child itself, as the base member
    // does.
    EXPECT_EQ(call("addChild", static_cast<ScriptObject*>(child)), child->asAtom());
    EXPECT_EQ(get("numChildren"), core->intToAtom(1));
    // The stage has one child at this point, so index 5 is past the end. The error is 2006 and not
    // 2070, which shows that the base member was reached.
    EXPECT_EQ(error([&] { call("addChildAt", static_cast<ScriptObject*>(child), int32_t(5)); }),
              "RangeError 2006: 2006:||")
        << "the base member's errors come through";
    // Width is compared with the value the display object computes, not with a fixed number,
    // because the child just added may take part in it.
    EXPECT_EQ(atomToNumber(get("width")), stage->indexedProperty<DisplayObject::kWidth>())
        << "the display object's width";
    EXPECT_EQ(atomToNumber(get("height")), stage->indexedProperty<DisplayObject::kHeight>());
    set("mouseChildren", kFalseAtom);
    EXPECT_EQ(get("mouseChildren"), kFalseAtom);
    // The listener must be added before the three calls that follow, since hasEventListener
    // answered false for the same name above.
    call("addEventListener", str("ping"), handler);
    EXPECT_EQ(call("hasEventListener", str("ping")), kTrueAtom);
    EXPECT_EQ(call("willTrigger", str("ping")), kTrueAtom);
    EXPECT_EQ(call("dispatchEvent", event), kTrueAtom) << "exactly true";
  });
}

TEST_F(StageBodiesTest, FocusOrientationAndAspectStringsAreCheckedExactly) {
  run([&] {
    ContainerObject* target = nullptr;
    auto code = runAs(ownContext);
    target = object(stageNode());
    auto* focusable = static_cast<ScriptObject*>(target);
    const std::string invalid = "ArgumentError 2004: 2004:||";
    // Case counts: "TOP" is refused where "top" is accepted below, and a null string is refused in
    // the same way. Neither call moves the focus, which is still empty afterwards.
    EXPECT_EQ(error([&] { call("assignFocus", focusable, str("TOP")); }), invalid);
    EXPECT_EQ(error([&] { call("assignFocus", focusable, static_cast<String*>(nullptr)); }), invalid);
    EXPECT_EQ(list->focusObject(), nullptr);
    EXPECT_EQ(error([&] { call("assignFocus", focusable, str("top")); }), "");
    EXPECT_EQ(list->focusObject(), target->coreObject());
    // A null object with a legal direction is not an error. It clears the focus set two lines
    // above.
    EXPECT_EQ(error([&] { call("assignFocus", static_cast<ScriptObject*>(nullptr), str("none")); }), "");
    EXPECT_EQ(list->focusObject(), nullptr) << "null is passed on";

    // The rows depend on their order, since each one names the orientation in force after its
    // call. A refused row repeats the value of the row before: "unknown" leaves rotatedLeft
    // standing, and "landscape" later turns default into rotatedRight.
    const struct {
      const char* method;
      const char* value;
      bool accepted;
      player::StageOrientation reached;
    } cases[] = {
        {"setOrientation", "rotatedLeft", true, player::StageOrientation::kRotatedLeft},
        {"setOrientation", "unknown", false, player::StageOrientation::kRotatedLeft},
        {"setOrientation", "RotatedRight", false, player::StageOrientation::kRotatedLeft},
        {"setOrientation", "upsideDown", true, player::StageOrientation::kUpsideDown},
        {"setOrientation", "default", true, player::StageOrientation::kDefault},
        {"setAspectRatio", "Portrait", false, player::StageOrientation::kDefault},
        {"setAspectRatio", "landscape", true, player::StageOrientation::kRotatedRight},
        {"setAspectRatio", "portrait", true, player::StageOrientation::kDefault},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(error([&] { call(c.method, str(c.value)); }), c.accepted ? "" : invalid) << c.value;
      // Checked on the host view and not on the stage, so a refused string is also known not to
      // have reached the host.
      EXPECT_EQ(view.current, c.reached) << c.method << " " << c.value;
    }
    EXPECT_EQ(error([&] { call("setOrientation", static_cast<String*>(nullptr)); }), invalid);
    EXPECT_EQ(error([&] { set("displayState", str("maximized")->asAtom()); }),
              "ArgumentError 2008: 2008:displayState||");
  });
}

TEST_F(StageBodiesTest, ConstructionFromScriptAndTheConstantClasses) {
  run([&] {
    auto code = runAs(ownContext);
    Atom receiver[1] = {kNullObjectAtom};
    // Calls the class directly with no arguments and a null receiver, as a script's new would
    // reach it. rfind with position 0 tests that the message starts with the given text.
    const std::string thrown = error([&] { top->getClassById(p::cls::Stage)->construct(0, receiver); });
    EXPECT_EQ(thrown.rfind("ArgumentError 2012: 2012:", 0), 0u) << thrown;
    // A sample from each constant class. The value need not resemble the name: TOP_LEFT is the
    // letters "TL" that align reads back, while most others are the camel-case form of the name.
    const struct {
      uint32_t classId;
      const char* name;
      const char* value;
    } constants[] = {
        {p::cls::StageAlign, "TOP_LEFT", "TL"},
        {p::cls::StageAlign, "BOTTOM_RIGHT", "BR"},
        {p::cls::StageOrientation, "ROTATED_RIGHT", "rotatedRight"},
        {p::cls::StageOrientation, "UNKNOWN", "unknown"},
        {p::cls::StageDisplayState, "FULL_SCREEN_INTERACTIVE", "fullScreenInteractive"},
        {p::cls::StageAspectRatio, "PORTRAIT", "portrait"},
        {p::cls::StageQuality, "BEST", "best"},
        {p::cls::StageScaleMode, "NO_BORDER", "noBorder"},
        {p::cls::FocusDirection, "BOTTOM", "bottom"},
        {p::cls::PixelSnapping, "NEVER", "never"},
        {p::cls::PixelSnapping, "ALWAYS", "always"},
        {p::cls::PixelSnapping, "AUTO", "auto"},
    };
    // Read and converted to text in one step. A null value would show as "(null)" and fail with
    // the constant's name beside it.
    for (const auto& c : constants) EXPECT_EQ(textOf(constant(c.classId, c.name)), c.value) << c.name;
  });
}

}  // namespace
}  // namespace velmora::test
