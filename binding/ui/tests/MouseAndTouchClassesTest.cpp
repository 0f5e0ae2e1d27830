// Mouse and Multitouch called as script calls them, through their bindings
// on a player core: the cursor names, hide and show with the platform's
// cursor codes, the #2012 refusals; the input modes on this platform's
// input kinds and on one without gestures, and the gesture vectors.
#include "binding/ui/MouseAndTouchClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/player/playerAbc/ui/MouseAndTouch.h"
#include "binding/events/tests/EventFixture.h"
#include "player/core/CorePlayer.h"
#include "vm/builtins/VectorObject.h"

namespace velmora {
namespace {

namespace p = abc::player;

class MouseAndTouchTest : public test::EventTest {
 protected:
  Atom classAtom(uint32_t id) { return top->getClassById(id)->asAtom(); }
  Atom get(uint32_t id, const char* property) { return top->getPublicProperty(classAtom(id), property); }
  void set(uint32_t id, const char* property, Atom value) {
    top->setPublicProperty(classAtom(id), property, value);
  }
  std::string textOf(Atom value) {
    return atomIsNull(value) ? "(null)" : test::text(atomToString(core, value));
  }
  std::string inputMode() { return textOf(get(p::cls::Multitouch, "inputMode")); }
  std::string setInputMode(const char* name) {
    return error([&] { set(p::cls::Multitouch, "inputMode", name ? str(name)->asAtom() : kNullStringAtom); });
  }
  std::vector<std::string> texts(Atom vector) {
    std::vector<std::string> out;
    auto* v = static_cast<ObjectVectorObject*>(atomPtr(vector));
    for (uint32_t i = 0; i < v->getLength(); ++i) out.push_back(textOf(v->getUintProperty(i)));
    return out;
  }
};

TEST_F(MouseAndTouchTest, CursorTakesExactNames) {
  run([&] {
    EXPECT_EQ(textOf(get(p::cls::Mouse, "cursor")), "auto");
    EXPECT_EQ(get(p::cls::Mouse, "supportsCursor"), kFalseAtom);
    EXPECT_EQ(error([&] { set(p::cls::Mouse, "cursor", str("HAND")->asAtom()); }),
              "ArgumentError 2008: 2008:cursor");
    EXPECT_EQ(player->stage().cursorKind(), 0) << "a refused name changes nothing";
    EXPECT_EQ(error([&] { set(p::cls::Mouse, "cursor", kNullStringAtom); }), "TypeError 2007: 2007:cursor");
    const struct {
      const char* name;
      int32_t kind;
    } cases[] = {{"hand", 3}, {"arrow", 1}, {"button", 2}, {"ibeam", 4}, {"auto", 0}};
    for (const auto& c : cases) {
      set(p::cls::Mouse, "cursor", str(c.name)->asAtom());
      EXPECT_EQ(player->stage().cursorKind(), c.kind) << c.name;
      EXPECT_EQ(textOf(get(p::cls::Mouse, "cursor")), c.name);
    }
    player->stage().setCursorKind(9);
    EXPECT_EQ(textOf(get(p::cls::Mouse, "cursor")), "auto") << "an unknown kind reads as auto";
    EXPECT_EQ(player->stage().cursorKind(), 0) << "and is reset";
  });
}

TEST_F(MouseAndTouchTest, HideThenShowLeavesTheMouseVisible) {
  run([&] {
    top->callMethodWithSignature(classAtom(p::cls::Mouse), "hide");
    EXPECT_TRUE(player->stage().mouseHidden());
    top->callMethodWithSignature(classAtom(p::cls::Mouse), "show");
    EXPECT_FALSE(player->stage().mouseHidden());
    EXPECT_EQ(player->platformCursors, (std::vector<int32_t>{0, 1})) << "hidden, then shown";
  });
}

TEST_F(MouseAndTouchTest, NeitherClassCanBeInstantiated) {
  run([&] {
    EXPECT_EQ(error([&] { top->constructWithSignature(top->getClassById(p::cls::Mouse)); }),
              "ArgumentError 2012: 2012:plumo.ui::Mouse");
    EXPECT_EQ(error([&] { top->constructWithSignature(top->getClassById(p::cls::Multitouch)); }),
              "ArgumentError 2012: 2012:plumo.ui::Multitouch");
  });
}

TEST_F(MouseAndTouchTest, InputModesOnThisPlatform) {
  run([&] {
    EXPECT_EQ(inputMode(), "none");
    EXPECT_EQ(get(p::cls::Multitouch, "supportsTouchEvents"), kTrueAtom);
    EXPECT_EQ(get(p::cls::Multitouch, "supportsGestureEvents"), kTrueAtom);
    EXPECT_EQ(atomToInt32(get(p::cls::Multitouch, "maxTouchPoints")), 5);
    const struct {
      const char* set;
      const char* error;
      const char* reads;
    } steps[] = {
        {"touchPoint", "", "touchPoint"},
        {"TouchPoint", "ArgumentError 2008: 2008:inputMode", "touchPoint"},
        {nullptr, "TypeError 2007: 2007:inputMode", "touchPoint"},
        {"gesture", "", "gesture"},
        {"gesture", "", "gesture"},
        {"none", "", "none"},
    };
    for (const auto& s : steps) {
      EXPECT_EQ(setInputMode(s.set), s.error) << (s.set ? s.set : "null");
      EXPECT_EQ(inputMode(), s.reads) << (s.set ? s.set : "null");
    }
  });
}

TEST_F(MouseAndTouchTest, AModeThePlatformRefusesEndsInNone) {
  player->inputKinds = player::StagePlatform::kTouchInput;
  run([&] {
    EXPECT_EQ(get(p::cls::Multitouch, "supportsGestureEvents"), kFalseAtom);
    EXPECT_EQ(setInputMode("touchPoint"), "");
    EXPECT_EQ(setInputMode("gesture"), "");
    EXPECT_EQ(inputMode(), "none") << "cleared first, then refused";
    EXPECT_TRUE(atomIsNull(get(p::cls::Multitouch, "supportedGestures"))) << "no gesture input";
  });
}

TEST_F(MouseAndTouchTest, SupportedGesturesAreAFreshCopyEachTime) {
  run([&] {
    Atom first = get(p::cls::Multitouch, "supportedGestures");
    ASSERT_FALSE(atomIsNull(first));
    pin(static_cast<ScriptObject*>(atomPtr(first)));
    Atom second = get(p::cls::Multitouch, "supportedGestures");
    pin(static_cast<ScriptObject*>(atomPtr(second)));
    gc->collect(true);
    EXPECT_NE(first, second);
    const std::vector<std::string> six = {"gestureZoom",         "gesturePan",         "gestureRotate",
                                          "gestureTwoFingerTap", "gesturePressAndTap", "gestureSwipe"};
    EXPECT_EQ(texts(first), six);
    EXPECT_EQ(texts(second), six);
    static_cast<ObjectVectorObject*>(atomPtr(first))->setUintProperty(0, str("changed")->asAtom());
    EXPECT_EQ(texts(get(p::cls::Multitouch, "supportedGestures")), six) << "the player's list is its own";
    player->stage().setGestureList({});
    player->inputKinds = player::StagePlatform::kTouchInput | player::StagePlatform::kGestureInput;
    EXPECT_EQ(texts(get(p::cls::Multitouch, "supportedGestures")), six) << "an empty list is filled again";
  });
}

}  // namespace
}  // namespace velmora
