// The compiled members of the mouse, touch, gesture, keyboard, focus,
// context-menu and input-method events, called as native code and scripts
// call them on a player core: every builder's construct-with-signature
// letters against the constructor's parameter order, constructor defaults,
// clones (which class, which fields on both sides of the native part, the
// "inaccessible" flags reset), toString texts and the uint conversions of
// the call. The classes whose native part is not bound yet (the pointer
// and gesture events) run their cases once it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/events/FocusEvents.h"
#include "library/player/playerAbc/events/GestureEvents.h"
#include "library/player/playerAbc/events/KeyboardEvents.h"
#include "library/player/playerAbc/events/MouseEvents.h"
#include "library/player/playerAbc/events/TouchEvents.h"
#include "binding/events/tests/EventBodyCases.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {
namespace {

namespace p = abc::player;

// Looks the class id up in kPendingNativeClasses by linear search. True means the id is on that
// list, so an empty list or an id that is not on it gives false. The cases that ask this start
// running by themselves once the ids leave the list.
bool nativePartPending(uint32_t classId) {
  return std::find(p::kPendingNativeClasses.begin(), p::kPendingNativeClasses.end(), classId) !=
         p::kPendingNativeClasses.end();
}

// The classes of these cases whose native part (local point, stage
// conversion) another change binds; their cases wait for it.
bool pointerNativesPending() {
  // One pending class among these five is enough to hold back every pointer and gesture case,
  // because the cases mix the classes. The stage coordinate test, for example, builds mouse,
  // touch, gesture and press-and-tap events in one loop body, so it can't run with only some of
  // them bound.
  return nativePartPending(p::cls::MouseEvent) || nativePartPending(p::cls::TouchEvent) ||
         nativePartPending(p::cls::GestureEvent) || nativePartPending(p::cls::PressAndTapGestureEvent) ||
         nativePartPending(p::cls::TransformGestureEvent);
}

// Signatures of the player's event builders: the compiled classes of this
// change, then those with a native part.
const std::vector<test::BuilderRow> kCompiledBuilders = {
    {p::cls::KeyboardEvent,
     "Sbbiiibbbbb",
     {"type", "bubbles", "cancelable", "charCode", "keyCode", "keyLocation", "ctrlKey", "altKey", "shiftKey",
      "controlKey", "commandKey"}},
    {p::cls::FocusEvent,
     "SbbobiS",
     {"type", "bubbles", "cancelable", "relatedObject", "shiftKey", "keyCode", "direction"}},
    {p::cls::FocusEvent, "Sbbobi", {"type", "bubbles", "cancelable", "relatedObject", "shiftKey", "keyCode"}},
    {p::cls::IMEEvent, "S", {"type"}},
    {p::cls::IMEEvent, "Sbb", {"type", "bubbles", "cancelable"}},
    {p::cls::ContextMenuEvent, "Sbboo", {"type", "bubbles", "cancelable", "mouseTarget", "contextMenuOwner"}},
};
// Letters and names pair up by position, so a row needs as many names as letters: MouseEvent has
// 14 of each, TouchEvent 16. The letters can't tell neighbours of one kind apart. In "bb" near the
// end of the MouseEvent row only the name list says that commandKey comes before controlKey, the
// reverse of the KeyboardEvent row. When a constructor parameter is added or moved, change both
// halves of the row.
const std::vector<test::BuilderRow> kPointerBuilders = {
    {p::cls::MouseEvent,
     "Sbbnnobbbbibbi",
     {"type", "bubbles", "cancelable", "localX", "localY", "relatedObject", "ctrlKey", "altKey", "shiftKey",
      "buttonDown", "delta", "commandKey", "controlKey", "clickCount"}},
    {p::cls::TouchEvent,
     "Sbbibnnnnnobbbbb",
     {"type", "bubbles", "cancelable", "touchPointID", "isPrimaryTouchPoint", "localX", "localY", "sizeX",
      "sizeY", "pressure", "relatedObject", "ctrlKey", "altKey", "shiftKey", "commandKey", "controlKey"}},
    {p::cls::GestureEvent,
     "SbbSnnbbbbb",
     {"type", "bubbles", "cancelable", "phase", "localX", "localY", "ctrlKey", "altKey", "shiftKey",
      "commandKey", "controlKey"}},
    {p::cls::PressAndTapGestureEvent,
     "SbbSnnnnbbbbb",
     {"type", "bubbles", "cancelable", "phase", "localX", "localY", "tapLocalX", "tapLocalY", "ctrlKey",
      "altKey", "shiftKey", "commandKey", "controlKey"}},
    {p::cls::TransformGestureEvent,
     "SbbSnnnnnnnbbbbb",
     {"type", "bubbles", "cancelable", "phase", "localX", "localY", "scaleX", "scaleY", "rotation", "offsetX",
      "offsetY", "ctrlKey", "altKey", "shiftKey", "commandKey", "controlKey"}},
};

using InputEventBodiesTest = test::EventBodyCasesTest;

// Hands over the rows whose classes don't depend on the pending native parts, so this test has no
// skip. FocusEvent and IMEEvent appear in two rows each because they are built with a long and a
// short signature; the short one leaves the remaining parameters to the constructor's defaults.
TEST_F(InputEventBodiesTest, EveryBuilderSignatureConstructsItsClassInParameterOrder) {
  run([&] { checkBuilders(kCompiledBuilders); });
}

TEST_F(InputEventBodiesTest, EveryPointerBuilderSignatureConstructsItsClassInParameterOrder) {
  // This test uses the plain fixture, whose SetUp has no skip for pending classes, so it has to
  // ask here. GTEST_SKIP returns from the test body, which keeps checkBuilders from constructing
  // any of the pointer classes.
  if (pointerNativesPending()) GTEST_SKIP() << "the pointer and gesture events' native parts are not bound";
  run([&] { checkBuilders(kPointerBuilders); });
}

// Passes nothing but the type, so each other value comes from the constructor's own defaults. The
// expected text lists name=value pairs in the order the names are asked for; reordering the name
// list means reordering the text as well.
TEST_F(InputEventBodiesTest, ConstructorDefaults) {
  run([&] {
    EXPECT_EQ(fields(make(p::cls::KeyboardEvent, str("keyDown")),
                     {"bubbles", "cancelable", "charCode", "keyCode", "keyLocation", "ctrlKey", "altKey",
                      "shiftKey", "controlKey", "commandKey"}),
              "bubbles=true cancelable=false charCode=0 keyCode=0 keyLocation=0 ctrlKey=false altKey=false "
              "shiftKey=false controlKey=false commandKey=false");
    EXPECT_EQ(fields(make(p::cls::FocusEvent, str("focusIn")),
                     {"bubbles", "cancelable", "relatedObject", "shiftKey", "keyCode", "direction",
                      "isRelatedObjectInaccessible"}),
              "bubbles=true cancelable=false relatedObject=null shiftKey=false keyCode=0 direction=none "
              "isRelatedObjectInaccessible=false");
    // Unlike the keyboard and focus events above, the context-menu and input-method events don't
    // bubble by default. A shared default for all input events would break one group or the other.
    EXPECT_EQ(
        fields(make(p::cls::ContextMenuEvent, str("menuSelect")),
               {"bubbles", "cancelable", "mouseTarget", "contextMenuOwner", "isMouseTargetInaccessible"}),
        "bubbles=false cancelable=false mouseTarget=null contextMenuOwner=null "
        "isMouseTargetInaccessible=false");
    ScriptObject* ime = make(p::cls::IMEEvent, str("imeComposition"));
    EXPECT_EQ(fields(ime, {"bubbles", "cancelable", "imeClient"}),
              "bubbles=false cancelable=false imeClient=null");
    EXPECT_EQ(get(ime, "text"), core->emptyString()->asAtom()) << "the empty String, not null";

    // The phase names are read from the class object itself, not from an instance, so the lookup
    // by id must give the class closure. The last check in this block shows that the class can
    // still be instantiated, and compares traits to prove which class came out.
    ClassClosure* phases = top->getClassById(p::cls::GesturePhase);
    EXPECT_EQ(fields(phases, {"BEGIN", "UPDATE", "END", "ALL"}), "BEGIN=begin UPDATE=update END=end ALL=all");
    EXPECT_EQ(make(p::cls::GesturePhase)->traits(), instanceTraits(p::cls::GesturePhase));
  });
}

// Passing true as the tenth argument sets controlKey only, as the
// eleventh commandKey only: the keyboard order is controlKey first.
TEST_F(InputEventBodiesTest, KeyboardFieldsOnBothSidesOfTheNativePartSurviveTheClone) {
  run([&] {
    const std::vector<const char*> names = {"type",     "bubbles",     "cancelable", "charCode",
                                            "keyCode",  "keyLocation", "ctrlKey",    "altKey",
                                            "shiftKey", "controlKey",  "commandKey"};
    // The flags are the opposite of the defaults (bubbles=false, cancelable=true) and the three
    // numbers differ, so a clone that fell back to defaults or mixed up charCode 97, keyCode 65
    // and keyLocation 2 would show. The last two arguments are controlKey=true and
    // commandKey=false, which pins their order.
    ScriptObject* e = make(p::cls::KeyboardEvent, str("keyUp"), false, true, uint32_t(97), uint32_t(65),
                           uint32_t(2), true, false, true, true, false);
    // Taken as text before the clone and before keyLocation is changed further down. The copy is
    // therefore measured against the values the event was built with, and the literal check on
    // this text keeps source and copy from agreeing on wrong values.
    const std::string all = fields(e, names);
    EXPECT_EQ(all,
              "type=keyUp bubbles=false cancelable=true charCode=97 keyCode=65 keyLocation=2 ctrlKey=true "
              "altKey=false shiftKey=true controlKey=true commandKey=false");
    ScriptObject* copy = cloneOf(e);
    // Guards against a clone that returns the event itself, which would pass the field comparison
    // trivially.
    EXPECT_NE(copy, e);
    EXPECT_EQ(fields(copy, names), all);
    set(e, "keyLocation", core->intToAtom(7));
    EXPECT_EQ(textOf(get(e, "keyLocation")), "7") << "no check against the known locations";

    // A script subclass without a clone of its own gets a KeyboardEvent,
    // with the overriding getter's answer.
    ScriptObject* sub = pin(top->constructWithSignature(fixture("OverridingKeyboardEvent"), str("keyDown")));
    ScriptObject* plain = cloneOf(sub);
    // Traits are compared for identity, so an instance of the subclass would fail here. Only
    // "keyDown" was passed to the constructor, and KeyboardEvent's own default for cancelable is
    // false; the cancelable=true expected next can only have been carried over from the subclass
    // instance.
    EXPECT_EQ(plain->traits(), instanceTraits(p::cls::KeyboardEvent));
    EXPECT_EQ(fields(plain, {"bubbles", "cancelable", "controlKey", "commandKey"}),
              "bubbles=true cancelable=true controlKey=true commandKey=false");
  });
}

TEST_F(InputEventBodiesTest, ClonesLeaveTheInaccessibleFlagsBehindAndShareTheirObjects) {
  run([&] {
    const std::vector<const char*> focusFields = {"type",     "bubbles", "cancelable", "relatedObject",
                                                  "shiftKey", "keyCode", "direction"};
    // The cast gives the null the type of an object argument. A bare nullptr has a type of its own
    // and would not say whether an object or a String is meant, a difference that matters because
    // the String parameter direction can be null too.
    ScriptObject* focus = make(p::cls::FocusEvent, str("keyFocusChange"), false, true,
                               static_cast<ScriptObject*>(nullptr), true, uint32_t(9), str("top"));
    set(focus, "isRelatedObjectInaccessible", kTrueAtom);
    ScriptObject* focusCopy = cloneOf(focus);
    EXPECT_EQ(focusCopy->traits(), instanceTraits(p::cls::FocusEvent));
    // The inaccessible flag is left out of focusFields on purpose, since it is the one value
    // expected to differ. It is set on the source before cloning and then checked on both sides:
    // still true on the source, false on the copy. Without the check on the source, a setter that
    // did nothing would pass unnoticed.
    EXPECT_EQ(fields(focusCopy, focusFields), fields(focus, focusFields));
    EXPECT_EQ(get(focus, "isRelatedObjectInaccessible"), kTrueAtom);
    EXPECT_EQ(get(focusCopy, "isRelatedObjectInaccessible"), kFalseAtom);

    ScriptObject* menu = make(p::cls::ContextMenuEvent, str("menuItemSelect"), true, true);
    set(menu, "isMouseTargetInaccessible", kTrueAtom);
    ScriptObject* menuCopy = cloneOf(menu);
    EXPECT_EQ(fields(menuCopy, {"type", "bubbles", "cancelable", "isMouseTargetInaccessible"}),
              "type=menuItemSelect bubbles=true cancelable=true isMouseTargetInaccessible=false");

    // The client is held in a variable so that its atom can be compared with the one the copy
    // returns. Equal atoms mean the same object; comparing the printed text would also accept a
    // second client of the same class.
    ScriptObject* client = imeClient();
    ScriptObject* ime = make(p::cls::IMEEvent, str("imeComposition"), true, false, str("kana"), client);
    ScriptObject* imeCopy = cloneOf(ime);
    EXPECT_EQ(imeCopy->traits(), instanceTraits(p::cls::IMEEvent));
    EXPECT_EQ(get(imeCopy, "imeClient"), client->asAtom()) << "the same client, not a copy";
    EXPECT_EQ(textOf(get(imeCopy, "text")), "kana");
    EXPECT_EQ(get(imeCopy, "bubbles"), kTrueAtom);
  });
}

// uint fields get the call's ToUint32: -1 reads 4294967295.
TEST_F(InputEventBodiesTest, UintFieldsAreConvertedByTheCall) {
  // Covers two ways into a uint field: the property setter and the constructor argument. The value
  // wraps modulo 4294967296 and is not clamped, so 4294967297 becomes 1 and -2 becomes 4294967296
  // - 2 = 4294967294. The results are compared as text because they lie beyond the int32 range.
  run([&] {
    ScriptObject* focus = make(p::cls::FocusEvent, str("focusOut"));
    set(focus, "keyCode", core->intToAtom(-1));
    EXPECT_EQ(textOf(get(focus, "keyCode")), "4294967295");
    ScriptObject* key = make(p::cls::KeyboardEvent, str("keyDown"));
    set(key, "keyCode", core->intToAtom(-1));
    set(key, "keyLocation", core->doubleToAtom(4294967297.0));
    EXPECT_EQ(fields(key, {"keyCode", "keyLocation"}), "keyCode=4294967295 keyLocation=1");
    // The argument is deliberately an int32_t, although the other cases pass keyCode as uint32_t.
    // It shows that a signed argument is converted on the way into the constructor just as it is
    // in the setter.
    ScriptObject* built = make(p::cls::FocusEvent, str("focusOut"), true, false,
                               static_cast<ScriptObject*>(nullptr), false, int32_t(-2));
    EXPECT_EQ(textOf(get(built, "keyCode")), "4294967294");
  });
}

TEST_F(InputEventBodiesTest, ToStringTexts) {
  run([&] {
    ScriptObject* none = nullptr;
    // The texts fix the formatting rules: Strings are put in quotes, while null, numbers, booleans
    // and objects are not, so direction reads "none" by default but a bare null when a null String
    // is passed. Quotes inside a String are not escaped, as the text say "a" shows, and an empty
    // String prints as two quotes. These events are only constructed, not dispatched, and
    // eventPhase already reads 2.
    const std::vector<std::pair<ScriptObject*, std::string>> cases = {
        {make(p::cls::KeyboardEvent, str("keyDown")),
         "[KeyboardEvent type=\"keyDown\" bubbles=true cancelable=false eventPhase=2 charCode=0 keyCode=0 "
         "keyLocation=0 ctrlKey=false altKey=false shiftKey=false controlKey=false commandKey=false]"},
        {make(p::cls::KeyboardEvent, str("keyDown"), true, false, uint32_t(1), uint32_t(2), uint32_t(3),
              false, false, false, false, true),
         "[KeyboardEvent type=\"keyDown\" bubbles=true cancelable=false eventPhase=2 charCode=1 keyCode=2 "
         "keyLocation=3 ctrlKey=false altKey=false shiftKey=false controlKey=false commandKey=true]"},
        {make(p::cls::FocusEvent, str("focusIn")),
         "[FocusEvent type=\"focusIn\" bubbles=true cancelable=false eventPhase=2 relatedObject=null "
         "shiftKey=false keyCode=0 direction=\"none\"]"},
        {make(p::cls::FocusEvent, str("focusIn"), true, false, none, true, uint32_t(9),
              static_cast<String*>(nullptr)),
         "[FocusEvent type=\"focusIn\" bubbles=true cancelable=false eventPhase=2 relatedObject=null "
         "shiftKey=true keyCode=9 direction=null]"},
        {make(p::cls::ContextMenuEvent, str("menuSelect")),
         "[ContextMenuEvent type=\"menuSelect\" bubbles=false cancelable=false eventPhase=2 mouseTarget=null "
         "contextMenuOwner=null]"},
        {make(p::cls::IMEEvent, str("imeStartComposition"), false, false, str("say \"a\"")),
         "[IMEEvent type=\"imeStartComposition\" bubbles=false cancelable=false eventPhase=2 "
         "text=\"say \"a\"\" imeClient=null]"},
        {make(p::cls::IMEEvent, str("imeComposition"), false, false, str(""), imeClient()),
         "[IMEEvent type=\"imeComposition\" bubbles=false cancelable=false eventPhase=2 text=\"\" "
         "imeClient=[object FakeImeClient]]"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every text that differs.
    for (const auto& [event, expected] : cases) EXPECT_EQ(shown(event), expected);
  });
}

// ---- the classes with a native part ----

class PointerEventBodiesTest : public InputEventBodiesTest {
 protected:
  // The base fixture is set up first because GoogleTest calls TearDown even when SetUp skips, and
  // it should find a fixture that was fully set up. A skip here keeps the test body from running,
  // so the tests of this fixture need no check of their own.
  void SetUp() override {
    InputEventBodiesTest::SetUp();
    if (pointerNativesPending()) GTEST_SKIP() << "the pointer and gesture events' native parts are not bound";
  }
  // NaN is unequal to itself, so comparing doubles would fail even where the event is right. The
  // cases compare the text "NaN" instead.
  static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
};

TEST_F(PointerEventBodiesTest, ConstructorDefaults) {
  run([&] {
    EXPECT_EQ(fields(make(p::cls::MouseEvent, str("click")),
                     {"bubbles", "cancelable", "localX", "localY", "stageX", "stageY", "relatedObject",
                      "delta", "clickCount", "ctrlKey", "altKey", "shiftKey", "buttonDown", "commandKey",
                      "controlKey", "isRelatedObjectInaccessible"}),
              "bubbles=true cancelable=false localX=NaN localY=NaN stageX=NaN stageY=NaN relatedObject=null "
              "delta=0 clickCount=0 ctrlKey=false altKey=false shiftKey=false buttonDown=false "
              "commandKey=false controlKey=false isRelatedObjectInaccessible=false");
    // ScreenMouseEvent doesn't share the MouseEvent defaults: it doesn't bubble and its local
    // point is 0, while its screen point is NaN. Expected values can't be copied from one class to
    // the other.
    EXPECT_EQ(fields(make(p::cls::ScreenMouseEvent, str("click")),
                     {"bubbles", "cancelable", "localX", "localY", "screenX", "screenY", "relatedObject"}),
              "bubbles=false cancelable=false localX=0 localY=0 screenX=NaN screenY=NaN relatedObject=null");
    // buttonDown is derived from the type String. The two types that end a drag, nativeDragDrop
    // and nativeDragComplete, give false; nativeDragEnter and nativeDragStart give true. The flags
    // are the same for all four.
    for (const char* type : {"nativeDragDrop", "nativeDragComplete", "nativeDragEnter", "nativeDragStart"}) {
      ScriptObject* drag = make(p::cls::NativeDragEvent, str(type));
      const bool ended = std::string(type) == "nativeDragDrop" || std::string(type) == "nativeDragComplete";
      EXPECT_EQ(get(drag, "buttonDown"), booleanAtom(!ended)) << type;
      EXPECT_EQ(fields(drag, {"bubbles", "cancelable"}), "bubbles=false cancelable=true") << type;
    }
    EXPECT_EQ(fields(make(p::cls::TouchEvent, str("touchBegin")),
                     {"bubbles", "cancelable", "touchPointID", "isPrimaryTouchPoint", "localX", "localY",
                      "sizeX", "sizeY", "pressure", "stageX", "relatedObject"}),
              "bubbles=true cancelable=false touchPointID=0 isPrimaryTouchPoint=false localX=NaN localY=NaN "
              "sizeX=NaN sizeY=NaN pressure=NaN stageX=NaN relatedObject=null");
    // The local point defaults to 0 here, not to NaN as for mouse and touch events, so the stage
    // coordinates read 0 as well. The phase is null when it isn't passed, not an empty String.
    EXPECT_EQ(fields(make(p::cls::GestureEvent, str("gestureTwoFingerTap")),
                     {"bubbles", "cancelable", "phase", "localX", "localY", "stageX", "stageY"}),
              "bubbles=true cancelable=false phase=null localX=0 localY=0 stageX=0 stageY=0");
    EXPECT_EQ(fields(make(p::cls::TransformGestureEvent, str("gestureZoom")),
                     {"scaleX", "scaleY", "rotation", "offsetX", "offsetY"}),
              "scaleX=1 scaleY=1 rotation=0 offsetX=0 offsetY=0");
  });
}

// NaN in either local coordinate gives NaN for both stage coordinates
// (x tested first); numeric ones without a target give 0.
TEST_F(PointerEventBodiesTest, StageCoordinatesAreNaNForANaNLocalPointAndZeroWithoutTarget) {
  run([&] {
    // The last row is the control: a numeric point of (10, 20) reads "0 0", so without a target
    // the local values are not handed through as stage values. The two mixed rows show that a
    // single NaN coordinate spoils both results, whichever one it is.
    const struct {
      double x, y;
      const char* stage;
    } cases[] = {{kNaN, kNaN, "NaN NaN"}, {10, kNaN, "NaN NaN"}, {kNaN, 10, "NaN NaN"}, {10, 20, "0 0"}};
    for (const auto& c : cases) {
      ScriptObject* mouse = make(p::cls::MouseEvent, str("click"), true, false, c.x, c.y);
      EXPECT_EQ(textOf(get(mouse, "stageX")) + " " + textOf(get(mouse, "stageY")), c.stage);
      // touchPointID 0 and isPrimaryTouchPoint false only fill the places before the local point,
      // which are the sixth and seventh parameters of TouchEvent.
      ScriptObject* touch =
          make(p::cls::TouchEvent, str("touchTap"), true, false, int32_t(0), false, c.x, c.y);
      EXPECT_EQ(textOf(get(touch, "stageX")) + " " + textOf(get(touch, "stageY")), c.stage);
      // The point is set after construction, where it was (0, 0). Reading NaN afterwards shows
      // that the stage coordinates follow the current local point and are not fixed by the
      // constructor.
      ScriptObject* gesture = make(p::cls::GestureEvent, str("gestureTwoFingerTap"));
      set(gesture, "localX", core->doubleToAtom(c.x));
      set(gesture, "localY", core->doubleToAtom(c.y));
      EXPECT_EQ(textOf(get(gesture, "stageX")) + " " + textOf(get(gesture, "stageY")), c.stage);
      ScriptObject* tap = make(p::cls::PressAndTapGestureEvent, str("gesturePressAndTap"));
      set(tap, "tapLocalX", core->doubleToAtom(c.x));
      set(tap, "tapLocalY", core->doubleToAtom(c.y));
      EXPECT_EQ(textOf(get(tap, "tapStageX")) + " " + textOf(get(tap, "tapStageY")), c.stage);
      // Holds in the NaN rows too: the tap point and the press point are converted separately, so
      // a NaN in tapLocalX must not reach stageX.
      EXPECT_EQ(textOf(get(tap, "stageX")), "0") << "the press point is (0, 0)";
    }
  });
}

TEST_F(PointerEventBodiesTest, ClonesKeepEveryFieldButTheInaccessibleFlag) {
  run([&] {
    ScriptObject* none = nullptr;
    const std::vector<const char*> mouseFields = {
        "type",     "bubbles",    "cancelable", "localX",     "localY",     "ctrlKey",   "altKey",
        "shiftKey", "buttonDown", "delta",      "commandKey", "controlKey", "clickCount"};
    // After the null related object come ctrlKey, altKey, shiftKey, buttonDown, delta, commandKey,
    // controlKey and clickCount. The negative delta of -3 and the fractional point (1.5, -2.5)
    // would expose a clone that passes them through an unsigned or integer type.
    ScriptObject* mouse = make(p::cls::MouseEvent, str("mouseWheel"), false, true, 1.5, -2.5, none, true,
                               false, true, true, int32_t(-3), false, true, int32_t(2));
    set(mouse, "isRelatedObjectInaccessible", kTrueAtom);
    ScriptObject* mouseCopy = cloneOf(mouse);
    EXPECT_EQ(fields(mouseCopy, mouseFields), fields(mouse, mouseFields));
    EXPECT_EQ(get(mouseCopy, "isRelatedObjectInaccessible"), kFalseAtom);
    set(mouse, "buttonDown", kFalseAtom);
    EXPECT_EQ(textOf(get(mouse, "clickCount")), "2") << "buttonDown leaves clickCount alone";

    // A script subclass without a clone of its own gets a MouseEvent.
    ScriptObject* sub = pin(top->constructWithSignature(fixture("PlainSubMouseEvent"), str("click")));
    EXPECT_EQ(cloneOf(sub)->traits(), instanceTraits(p::cls::MouseEvent));

    const std::vector<const char*> touchFields = {
        "touchPointID", "isPrimaryTouchPoint", "localX", "localY", "sizeX", "sizeY", "pressure",
        "ctrlKey",      "controlKey"};
    ScriptObject* touch =
        make(p::cls::TouchEvent, str("touchMove"), true, false, int32_t(4), true, 1.0, 2.0, 3.0, 5.0, kNaN);
    set(touch, "isRelatedObjectInaccessible", kTrueAtom);
    ScriptObject* touchCopy = cloneOf(touch);
    // pressure is NaN on both sides, which passes because the fields are compared as text. The
    // literal "3 5" below adds what this comparison can't show, that sizeX and sizeY hold the
    // values given to the constructor.
    EXPECT_EQ(fields(touchCopy, touchFields), fields(touch, touchFields));
    EXPECT_EQ(textOf(get(touchCopy, "sizeX")) + " " + textOf(get(touchCopy, "sizeY")), "3 5");
    EXPECT_EQ(get(touchCopy, "isRelatedObjectInaccessible"), kFalseAtom);
    ScriptObject* nanTouch = cloneOf(make(p::cls::TouchEvent, str("touchBegin")));
    EXPECT_EQ(fields(nanTouch, {"sizeX", "sizeY", "pressure"}), "sizeX=NaN sizeY=NaN pressure=NaN");

    // NativeDragEvent recomputes buttonDown from the type and never sets ctrlKey.
    ScriptObject* drag = make(p::cls::NativeDragEvent, str("nativeDragOver"), false, true, 1.0, 2.0, none,
                              none, none, str("move"), true, true, false, true);
    // The four booleans after dropAction are controlKey, altKey, shiftKey and commandKey. There is
    // no ctrlKey parameter, so the first true shows up in controlKey and ctrlKey stays false.
    EXPECT_EQ(fields(drag, {"ctrlKey", "controlKey", "altKey", "shiftKey", "commandKey", "dropAction"}),
              "ctrlKey=false controlKey=true altKey=true shiftKey=false commandKey=true dropAction=move");
    set(drag, "buttonDown", kFalseAtom);
    // The source was just set to false, yet the copy reads true: nativeDragOver is not one of the
    // two types that end a drag. A change made to buttonDown by hand is therefore lost in the
    // clone.
    EXPECT_EQ(get(cloneOf(drag), "buttonDown"), kTrueAtom);

    // The numbers 1 to 7 fill localX, localY, scaleX, scaleY, rotation, offsetX and offsetY in
    // that order. As all seven differ, a clone that swaps two of them fails the comparison.
    ScriptObject* zoom = make(p::cls::TransformGestureEvent, str("gestureZoom"), true, false, str("update"),
                              1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, false, true);
    const std::vector<const char*> zoomFields = {"phase",    "localX",  "localY",  "scaleX", "scaleY",
                                                 "rotation", "offsetX", "offsetY", "altKey"};
    EXPECT_EQ(fields(cloneOf(zoom), zoomFields), fields(zoom, zoomFields));
    // Not const, because the press-and-tap case below appends its two tap coordinates. The
    // GestureEvent comparison has to come before that, while the list holds only the names meant
    // for it.
    std::vector<const char*> gestureFields = {"type",     "bubbles",    "cancelable", "phase",
                                              "localX",   "localY",     "ctrlKey",    "altKey",
                                              "shiftKey", "commandKey", "controlKey"};
    ScriptObject* twoFinger = make(p::cls::GestureEvent, str("gestureTwoFingerTap"), false, true, str("end"),
                                   5.0, 6.0, false, true, false, true, false);
    EXPECT_EQ(fields(cloneOf(twoFinger), gestureFields), fields(twoFinger, gestureFields));
    ScriptObject* tap = make(p::cls::PressAndTapGestureEvent, str("gesturePressAndTap"), true, false,
                             str("all"), 1.0, 2.0, 3.0, 4.0, true, false, true, false, true);
    gestureFields.insert(gestureFields.end(), {"tapLocalX", "tapLocalY"});
    ScriptObject* tapCopy = cloneOf(tap);
    // The copy must have exactly the press-and-tap traits; a clone that built a plain GestureEvent
    // would fail here.
    EXPECT_EQ(tapCopy->traits(), instanceTraits(p::cls::PressAndTapGestureEvent));
    EXPECT_EQ(fields(tapCopy, gestureFields), fields(tap, gestureFields));
  });
}

TEST_F(PointerEventBodiesTest, ToStringTexts) {
  run([&] {
    // Each class prints its own selection of properties. ScreenMouseEvent shows the screen point
    // but no local point and no eventPhase, the press-and-tap text has the tap point but no stage
    // coordinates, and NativeDragEvent names controlKey but not buttonDown. Adjacent literals are
    // joined by the compiler, so the space between two properties has to stay at the end of a
    // piece when the lines are wrapped anew.
    const std::vector<std::pair<ScriptObject*, std::string>> cases = {
        {make(p::cls::MouseEvent, str("click")),
         "[MouseEvent type=\"click\" bubbles=true cancelable=false eventPhase=2 localX=NaN localY=NaN "
         "stageX=NaN "
         "stageY=NaN relatedObject=null ctrlKey=false altKey=false shiftKey=false buttonDown=false delta=0 "
         "commandKey=false controlKey=false clickCount=0]"},
        {make(p::cls::ScreenMouseEvent, str("click")),
         "[ScreenMouseEvent type=\"click\" bubbles=false cancelable=false screenX=NaN screenY=NaN "
         "ctrlKey=false "
         "altKey=false shiftKey=false buttonDown=false commandKey=false controlKey=false]"},
        {make(p::cls::TouchEvent, str("touchBegin"), true, false, int32_t(1), true, kNaN, kNaN, 3.0, 5.0),
         "[TouchEvent type=\"touchBegin\" bubbles=true cancelable=false eventPhase=2 touchPointID=1 "
         "isPrimaryTouchPoint=true localX=NaN localY=NaN stageX=NaN stageY=NaN sizeX=3 sizeY=5 pressure=NaN "
         "relatedObject=null ctrlKey=false altKey=false shiftKey=false commandKey=false controlKey=false]"},
        {make(p::cls::GestureEvent, str("gestureTwoFingerTap")),
         "[GestureEvent type=\"gestureTwoFingerTap\" bubbles=true cancelable=false phase=null localX=0 "
         "localY=0 "
         "stageX=0 stageY=0 ctrlKey=false altKey=false shiftKey=false commandKey=false controlKey=false]"},
        {make(p::cls::PressAndTapGestureEvent, str("gesturePressAndTap"), true, false, str("all")),
         "[PressAndTapGestureEvent type=\"gesturePressAndTap\" bubbles=true cancelable=false phase=\"all\" "
         "localX=0 localY=0 tapLocalX=0 tapLocalY=0 ctrlKey=false altKey=false shiftKey=false "
         "commandKey=false "
         "controlKey=false]"},
        {make(p::cls::TransformGestureEvent, str("gesturePan")),
         "[TransformGestureEvent type=\"gesturePan\" bubbles=true cancelable=false phase=null localX=0 "
         "localY=0 "
         "stageX=0 stageY=0 scaleX=1 scaleY=1 rotation=0 offsetX=0 offsetY=0 ctrlKey=false altKey=false "
         "shiftKey=false commandKey=false controlKey=false]"},
        {make(p::cls::NativeDragEvent, str("nativeDragDrop")),
         "[NativeDragEvent type=\"nativeDragDrop\" bubbles=false cancelable=true localX=NaN localY=NaN "
         "stageX=NaN stageY=NaN relatedObject=null clipboard=null allowedActions=null dropAction=null "
         "controlKey=false altKey=false shiftKey=false commandKey=false]"},
    };
    for (const auto& [event, expected] : cases) EXPECT_EQ(shown(event), expected);
  });
}

}  // namespace
}  // namespace velmora
