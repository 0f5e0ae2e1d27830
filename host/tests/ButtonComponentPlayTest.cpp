// The application block's buttons in played movies, through the script
// harness: BaseButton's mouse states from the four pointer events with the
// lock, the skin of each state read from the background child's class, the
// press repeated on the virtual clock, LabelButton's label placements (the
// device font pinned to Liberation Sans by the test's fontconfig file,
// button_fonts.conf), the toggle and the space bar, Button's emphasized
// border and focus rectangle, the focus manager's mouse-down rule and
// default button on the player's own input, the embedded movie's menu
// button drawn against rsvg-convert, and RadioButton with its group: the
// events of a click, membership, the registry, the arrow keys and Tab.
//
// Events are heard by an Array's own push bound to it (ComponentProbes.h),
// so each event the button sends is kept in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppBlock.h"
#include "app/appAbc.h"
#include "app/movie/embedded/EmbeddedMovie.h"
#include "binding/core/PlayerToplevel.h"
#include "host/tests/ComponentProbes.h"
#include "host/tests/ScriptHarness.h"
#include "tools/moviewriter/Movie.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
namespace app = velmora::abc::app;
using velmora::Atom;
using velmora::kFalseAtom;
using velmora::kNullObjectAtom;
using velmora::kTrueAtom;
using namespace probes;

constexpr int32_t kWidth = 320, kHeight = 200;

// The skins this movie binds, each a one-frame sprite of a rectangle of
// its own size, so a skin is known by its class.
const char* const kSkinClasses[] = {"Button_upSkin",
                                    "Button_overSkin",
                                    "Button_downSkin",
                                    "Button_disabledSkin",
                                    "Button_selectedUpSkin",
                                    "Button_selectedOverSkin",
                                    "Button_selectedDownSkin",
                                    "Button_selectedDisabledSkin",
                                    "Button_emphasizedSkin",
                                    "focusRectSkin",
                                    "RadioButton_upIcon",
                                    "RadioButton_overIcon",
                                    "RadioButton_downIcon",
                                    "RadioButton_disabledIcon",
                                    "RadioButton_selectedUpIcon",
                                    "RadioButton_selectedOverIcon",
                                    "RadioButton_selectedDownIcon",
                                    "RadioButton_selectedDisabledIcon"};

// A movie of the block's stub whose pz.controls.Button symbol holds a 100 x
// 22 px rectangle; its second frame places it as "plain" at 30, 40 and as
// "other" at 30, 100; frames follow at 200 a second (5 ms a tick).
std::vector<uint8_t> buttonMovie() {
  mw::Movie m(10, {0, kWidth * 20, 0, kHeight * 20}, 200.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  m.add(mw::setBackgroundColor({255, 255, 255, 255}));
  const auto sprite = [&](int32_t w, int32_t h) { return rectangleSprite(m, w, h); };
  std::vector<mw::Symbol> symbols;
  const uint16_t button = sprite(100, 22);
  symbols.push_back({button, "pz.controls.Button"});
  int32_t size = 10;
  for (const char* skin : kSkinClasses) symbols.push_back({sprite(size, size), skin}), ++size;
  // The document is the block's plain dynamic MovieClip: the calendar's
  // document class has frame scripts of its own.
  symbols.push_back({0, "pz.core.ComponentShim"});
  m.add(mw::doAbc2(1, "", app::kStub));
  m.add(mw::symbolClass(symbols));
  m.showFrame();
  m.frame().place(1, button).at(600, 800).name("plain");
  m.frame().place(2, button).at(600, 2000).name("other");
  for (int32_t i = 0; i < 400; ++i) m.showFrame();
  return m.fws();
}

Atom child(ScriptAccess& s, const char* name) {
  return s.call(s.document(), "getChildByName", {s.string(name)});
}

std::string stateOf(ScriptAccess& s, Atom button) {
  const Atom state = slotOf(button, app::slot::BaseButton_mouseState);
  return velmora::atomIsNull(state) ? "null" : s.text(state);
}
std::string skinOf(Atom button) { return className(slotOf(button, app::slot::BaseButton_background)); }

// A pointer event of the type at the target, as the player sends it.
void pointer(ScriptAccess& s, Atom target, const char* type) {
  s.call(target, "dispatchEvent", {s.construct("plumo.events.MouseEvent", {s.string(type)})});
}
void key(ScriptAccess& s, Atom target, const char* type, int32_t keyCode) {
  s.call(target, "dispatchEvent",
         {s.construct("plumo.events.KeyboardEvent",
                      {s.string(type), kTrueAtom, kFalseAtom, s.number(0), s.number(keyCode)})});
}

// A new button of the class, sized.
Atom newButton(ScriptAccess& s, const char* cls, double w, double h) {
  const Atom b = s.construct(cls);
  s.call(b, "setSize", {s.number(w), s.number(h)});
  return b;
}
class ButtonPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(movie.loaded());
    ASSERT_TRUE(movie.step(2));
    play([](ScriptAccess& s) { s.call(s.document(), "stop"); });
  }
  void play(const std::function<void(ScriptAccess&)>& use) { ASSERT_TRUE(movie.script(use)); }
  ScriptHarness movie{&appblock::descriptor(), buttonMovie()};
};

// Each row sends its steps to a new base button ("lock" and "unlock" set
// mouseStateLocked) and gives the state, the skin drawn after them and the
// "buttonDown" events sent.
TEST_F(ButtonPlay, PointerEventsAndTheLockGiveTheMouseStateAndItsSkin) {
  const struct {
    const char* name;
    std::vector<const char*> steps;
    const char* state;
    const char* skin;
    int32_t presses;
  } rows[] = {
      {"nothing yet", {}, "up", "Button_upSkin", 0},
      {"a press", {"mouseDown"}, "down", "Button_downSkin", 1},
      {"a press and its release", {"mouseDown", "mouseUp"}, "over", "Button_overSkin", 1},
      {"over and out", {"rollOver", "rollOut"}, "up", "Button_upSkin", 0},
      {"out while held and back in", {"mouseDown", "rollOut", "rollOver"}, "over", "Button_overSkin", 1},
      {"two presses", {"mouseDown", "mouseUp", "mouseDown"}, "down", "Button_downSkin", 2},
      {"other events", {"click", "mouseMove", "mouseOver"}, "up", "Button_upSkin", 0},
      {"locked, a press is only recorded", {"lock", "mouseDown"}, "up", "Button_upSkin", 1},
      {"unlocking applies the last request",
       {"lock", "mouseDown", "rollOut", "rollOver", "unlock"},
       "over",
       "Button_overSkin",
       1},
      {"out during the lock shows up after it",
       {"mouseDown", "lock", "rollOut", "unlock"},
       "up",
       "Button_upSkin",
       1},
      {"unlocking with no request keeps the state",
       {"mouseDown", "lock", "unlock"},
       "down",
       "Button_downSkin",
       1},
      {"unlocking without a lock shows up", {"rollOver", "unlock"}, "up", "Button_upSkin", 0},
  };
  play([&](ScriptAccess& s) {
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      const Atom b = newButton(s, "pz.controls.BaseButton", 100, 22);
      const Atom heard = hear(s, b, "buttonDown", "heard");
      for (const std::string step : row.steps) {
        if (step == "lock" || step == "unlock")
          s.set(b, "mouseStateLocked", step == "lock" ? kTrueAtom : kFalseAtom);
        else pointer(s, b, step.c_str());
      }
      s.call(b, "drawNow");
      EXPECT_EQ(stateOf(s, b), row.state);
      EXPECT_EQ(skinOf(b), row.skin);
      EXPECT_EQ(lengthOf(s, heard), row.presses);
      EXPECT_EQ(s.call(b, "getChildAt", {s.number(0)}), slotOf(b, app::slot::BaseButton_background));
      EXPECT_EQ(boxOf(s, slotOf(b, app::slot::BaseButton_background)), (std::vector<double>{0, 0, 100, 22}));
    }
  });
}

// The skin style of each selected, enabled and mouse state, read from the
// class of the background child; a drawing pass with only the size invalid
// keeps the skin, and a style that names no class keeps the old one.
TEST_F(ButtonPlay, EachStateDrawsTheSkinOfItsStyle) {
  play([](ScriptAccess& s) {
    const Atom b = newButton(s, "pz.controls.BaseButton", 100, 22);
    const struct {
      bool selected, enabled;
      const char* state;
      const char* skin;
    } rows[] = {
        {false, true, "up", "Button_upSkin"},
        {false, true, "over", "Button_overSkin"},
        {false, true, "down", "Button_downSkin"},
        {false, false, "up", "Button_disabledSkin"},
        {false, false, "down", "Button_disabledSkin"},
        {true, true, "up", "Button_selectedUpSkin"},
        {true, true, "over", "Button_selectedOverSkin"},
        {true, true, "down", "Button_selectedDownSkin"},
        {true, false, "over", "Button_selectedDisabledSkin"},
        {false, true, "down", "Button_downSkin"},
    };
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.skin) + " " + row.state);
      s.set(b, "selected", row.selected ? kTrueAtom : kFalseAtom);
      s.set(b, "enabled", row.enabled ? kTrueAtom : kFalseAtom);
      s.call(b, "setMouseState", {s.string(row.state)});
      s.call(b, "drawNow");
      EXPECT_EQ(skinOf(b), row.skin);
      EXPECT_EQ(s.get(b, "mouseEnabled"), row.enabled ? kTrueAtom : kFalseAtom);
      EXPECT_EQ(number(s.get(b, "numChildren")), 1) << "the old skin went";
    }
    const Atom skin = slotOf(b, app::slot::BaseButton_background);
    s.set(b, "selected", kFalseAtom);
    EXPECT_FALSE(flagged(s, b, "state")) << "the same selection invalidates nothing";
    s.set(b, "autoRepeat", kTrueAtom);
    EXPECT_FALSE(flagged(s, b, "state"));
    s.call(b, "setSize", {s.number(60), s.number(30)});
    s.call(b, "drawNow");
    EXPECT_EQ(slotOf(b, app::slot::BaseButton_background), skin) << "a new size only resizes";
    EXPECT_EQ(boxOf(s, skin), (std::vector<double>{0, 0, 60, 30}));

    s.call(b, "setStyle", {s.string("upSkin"), s.string("no.such.Skin")});
    s.call(b, "setMouseState", {s.string("up")});
    const ScriptAccess::Thrown refused = s.thrown([&] { s.call(b, "drawNow"); });
    EXPECT_EQ(refused.id, 2007);
    EXPECT_EQ(s.call(b, "getChildAt", {s.number(0)}), skin) << "the old skin stays";

    // A label button shows a selection only as a toggle.
    const Atom l = newButton(s, "pz.controls.LabelButton", 100, 22);
    s.set(l, "selected", kTrueAtom);
    s.call(l, "drawNow");
    EXPECT_EQ(s.get(l, "selected"), kFalseAtom);
    EXPECT_EQ(skinOf(l), "Button_upSkin");
    s.set(l, "toggle", kTrueAtom);
    s.call(l, "drawNow");
    EXPECT_EQ(skinOf(l), "Button_selectedUpSkin");
  });
}

// The press heard on the document (it bubbles) at each 5 ms tick of the
// virtual clock: the times since the press at which "buttonDown" came.
struct PressClock {
  explicit PressClock(ScriptHarness& played) : movie(played) {}
  ScriptHarness& movie;
  int32_t now = 0;
  int32_t heard = 0;
  std::vector<int32_t> times;

  void press(const char* button, bool autoRepeat = true) {
    EXPECT_TRUE(movie.script([&](ScriptAccess& s) {
      const Atom b = child(s, button);
      s.set(b, "autoRepeat", autoRepeat ? kTrueAtom : kFalseAtom);
      pointer(s, b, "mouseDown");
    }));
    now = 0;
    times.clear();
    count();
  }
  void count() {
    EXPECT_TRUE(movie.script([&](ScriptAccess& s) {
      for (const int32_t n = lengthOf(s, s.get(s.document(), "heard")); heard < n; ++heard)
        times.push_back(now);
    }));
  }
  // Ticks until the clock reads the time after the press.
  void until(int32_t milliseconds) {
    while (now < milliseconds) {
      movie.player.tick();
      now += 5;
      count();
    }
  }
  bool running(const char* button) {
    bool on = false;
    EXPECT_TRUE(movie.script([&](ScriptAccess& s) {
      on = s.get(slotOf(child(s, button), app::slot::BaseButton_pressTimer), "running") == kTrueAtom;
    }));
    return on;
  }
};

TEST_F(ButtonPlay, AHeldButtonRepeatsAfterTheDelayThenAtTheInterval) {
  play([](ScriptAccess& s) { hear(s, s.document(), "buttonDown", "heard"); });
  PressClock clock(movie);
  clock.press("plain");
  clock.until(600);
  EXPECT_EQ(clock.times, (std::vector<int32_t>{0, 500, 535, 570}));
  play([](ScriptAccess& s) { pointer(s, child(s, "plain"), "rollOut"); });
  clock.until(800);
  EXPECT_EQ(clock.times.size(), 4u) << "rolling out ended the press";
  EXPECT_FALSE(clock.running("plain"));
  play([](ScriptAccess& s) {
    pointer(s, child(s, "plain"), "rollOver");
    EXPECT_EQ(stateOf(s, child(s, "plain")), "over") << "back in while held: over, and no repeat";
  });
  clock.until(900);
  EXPECT_EQ(clock.times.size(), 4u);

  // A new press starts again with the delay; a collection during the hold
  // silences nothing.
  clock.press("plain");
  clock.until(250);
  play([](ScriptAccess& s) { s.call(s.classNamed("plumo.system.System"), "gc"); });
  clock.until(540);
  EXPECT_EQ(clock.times, (std::vector<int32_t>{0, 500, 535}));

  // Auto-repeat turned off during the hold stops at the next tick, silently.
  play([](ScriptAccess& s) { s.set(child(s, "plain"), "autoRepeat", kFalseAtom); });
  clock.until(700);
  EXPECT_EQ(clock.times, (std::vector<int32_t>{0, 500, 535}));
  EXPECT_FALSE(clock.running("plain"));
  play([](ScriptAccess& s) { pointer(s, child(s, "plain"), "mouseUp"); });

  // Without auto-repeat a press sends one event and the timer never runs.
  clock.press("plain", false);
  EXPECT_FALSE(clock.running("plain"));
  clock.until(700);
  EXPECT_EQ(clock.times, (std::vector<int32_t>{0}));
}

TEST_F(ButtonPlay, AHeldButtonLeavingTheStageStopsRepeating) {
  play([](ScriptAccess& s) { hear(s, s.document(), "buttonDown", "heard"); });
  PressClock clock(movie);
  clock.press("other");
  clock.until(510);
  play([](ScriptAccess& s) {
    const Atom other = child(s, "other");
    s.set(s.document(), "kept", other);
    s.call(s.document(), "removeChild", {other});
  });
  clock.until(800);
  EXPECT_EQ(clock.times, (std::vector<int32_t>{0, 500}));
  play([](ScriptAccess& s) {
    EXPECT_EQ(s.get(slotOf(s.get(s.document(), "kept"), app::slot::BaseButton_pressTimer), "running"),
              kFalseAtom);
  });
}

// The error reaches the player's report of what a listener threw.
TEST_F(ButtonPlay, ARefusedRepeatDelayRaisesBeforeThePressIsHeard) {
  for (const double delay : {double(NAN), -1.0}) {
    SCOPED_TRACE(delay);
    const size_t before = movie.trace().size();
    play([&](ScriptAccess& s) {
      const Atom b = child(s, "plain");
      const Atom heard = hear(s, b, "buttonDown", "heard");
      s.set(b, "autoRepeat", kTrueAtom);
      s.call(b, "setStyle", {s.string("repeatDelay"), s.number(delay)});
      pointer(s, b, "mouseDown");
      EXPECT_EQ(lengthOf(s, heard), 0);
      EXPECT_EQ(stateOf(s, b), "down");
      pointer(s, b, "mouseUp");
    });
    EXPECT_NE(movie.trace().find("RangeError: Error #2066", before), std::string::npos) << movie.trace();
  }
}

// Each row lays a label out in a label button of the size and gives the
// field's box and the icon's place (icon 20 x 20, padding 5). The text
// formats give "OO" 14 x 12 and "OK" 28 x 24 in Liberation Sans (a run's
// width is its advances' sum at the whole-pixel size, truncated).
TEST_F(ButtonPlay, TheLabelIsPlacedAgainstTheIcon) {
  const struct {
    const char* name;
    const char* label;
    bool large, icon;
    const char* placement;
    double width, height;
    std::vector<double> field;
    double iconX, iconY;
  } rows[] = {
      {"centred without an icon", "OO", false, false, "right", 100, 22, {41, 3, 18, 16}, 0, 0},
      {"no icon: the placement has no effect", "OO", false, false, "left", 100, 22, {41, 3, 18, 16}, 0, 0},
      {"taller than the button, on top", "OK", true, false, "top", 100, 22, {34, 1, 32, 20}, 0, 0},
      {"taller than the button, right of an icon",
       "OK",
       true,
       true,
       "right",
       100,
       22,
       {47, -3, 32, 28},
       22,
       1},
      {"wider than the button", "OO", false, false, "top", 16, 22, {5, 3, 6, 16}, 0, 0},
      {"far wider: never below 0", "OO", false, false, "top", 8, 22, {4, 3, 0, 16}, 0, 0},
      {"wider, left of an icon", "OO", false, true, "left", 40, 22, {5, 3, 5, 16}, 15, 1},
      {"bottom: the icon above", "OO", false, true, "bottom", 100, 60, {41, 35, 18, 16}, 40, 10},
      {"top: the icon below", "OO", false, true, "top", 100, 60, {41, 10, 18, 16}, 40, 31},
      {"right", "OO", false, true, "right", 100, 22, {54, 3, 18, 16}, 29, 1},
      {"an unknown placement as right", "OO", false, true, "middle", 100, 22, {54, 3, 18, 16}, 29, 1},
      {"left", "OO", false, true, "left", 100, 22, {29, 3, 18, 16}, 52, 1},
      {"an empty label hides the field at 0 by 0", "", false, true, "right", 100, 22, {0, 0}, 40, 1},
  };
  play([&](ScriptAccess& s) {
    const Atom formats[] = {
        s.construct("plumo.text.TextFormat",
                    {kNullObjectAtom, s.number(9), kNullObjectAtom, kNullObjectAtom, kNullObjectAtom,
                     kNullObjectAtom, kNullObjectAtom, kNullObjectAtom, kNullObjectAtom, kNullObjectAtom,
                     kNullObjectAtom, kNullObjectAtom, s.number(1)}),
        s.construct("plumo.text.TextFormat", {kNullObjectAtom, s.number(20)})};
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      const Atom b = newButton(s, "pz.controls.LabelButton", row.width, row.height);
      s.call(s.document(), "addChild", {b});
      s.call(b, "setStyle", {s.string("textFormat"), formats[row.large]});
      if (row.icon) s.call(b, "setStyle", {s.string("icon"), s.classNamed("RadioButton_upIcon")});
      s.set(b, "labelPlacement", s.string(row.placement));
      s.set(b, "label", s.string(row.label));
      s.call(b, "drawNow");
      const Atom field = s.get(b, "textField");
      EXPECT_EQ(s.get(field, "visible"), *row.label ? kTrueAtom : kFalseAtom);
      const std::vector<double> box = boxOf(s, field);
      EXPECT_EQ(*row.label ? box : std::vector<double>(box.begin() + 2, box.end()), row.field);
      const Atom icon = slotOf(b, app::slot::LabelButton_icon);
      ASSERT_EQ(velmora::atomIsNull(icon), !row.icon);
      if (row.icon) {
        EXPECT_EQ(boxOf(s, icon), (std::vector<double>{row.iconX, row.iconY, 20, 20}));
        EXPECT_EQ(s.call(b, "getChildAt", {s.number(1)}), icon);
      }
      EXPECT_EQ(boxOf(s, slotOf(b, app::slot::BaseButton_background)),
                (std::vector<double>{0, 0, row.width, row.height}));
    }
  });
}

TEST_F(ButtonPlay, LabelChangesAndIconsStayUntilReplaced) {
  play([](ScriptAccess& s) {
    const Atom b = newButton(s, "pz.controls.LabelButton", 100, 22);
    const Atom changes = hear(s, b, "labelChange", "changes");
    s.set(b, "label", s.string("Go"));
    EXPECT_EQ(lengthOf(s, changes), 1);
    s.call(b, "drawNow");
    s.set(b, "label", s.string("Go"));
    EXPECT_EQ(lengthOf(s, changes), 1) << "the same text sends nothing";
    EXPECT_TRUE(flagged(s, b, "size") && flagged(s, b, "styles")) << "but invalidates";
    const ScriptAccess::Thrown refused = s.thrown([&] { s.set(b, "label", velmora::kNullStringAtom); });
    EXPECT_EQ(refused.id, 2007);
    EXPECT_TRUE(velmora::atomIsNull(s.get(b, "label")));
    EXPECT_EQ(s.thrown([&] { s.call(b, "drawNow"); }).id, 2007) << "each draw tries again";
    s.set(b, "label", s.string("Go"));
    s.call(b, "drawNow");

    s.call(b, "setStyle", {s.string("icon"), s.classNamed("RadioButton_upIcon")});
    s.call(b, "drawNow");
    const Atom icon = slotOf(b, app::slot::LabelButton_icon);
    s.call(b, "clearStyle", {s.string("icon")});
    s.call(b, "drawNow");
    EXPECT_EQ(slotOf(b, app::slot::LabelButton_icon), icon) << "no icon style: the icon stays";
    EXPECT_EQ(s.call(b, "getChildAt", {s.number(1)}), icon);
    s.call(b, "setStyle", {s.string("downIcon"), s.classNamed("Button_upSkin")});
    s.call(b, "setMouseState", {s.string("down")});
    s.call(b, "drawNow");
    EXPECT_EQ(className(slotOf(b, app::slot::LabelButton_icon)), "Button_upSkin");
    EXPECT_EQ(s.call(b, "contains", {icon}), kFalseAtom) << "a new icon replaces the old";
  });
}

TEST_F(ButtonPlay, AToggleFlipsOnClicksAndTheSpaceBarPresses) {
  play([](ScriptAccess& s) {
    const Atom b = child(s, "plain");
    const Atom changes = hear(s, s.document(), "change", "changes");
    const Atom presses = hear(s, b, "buttonDown", "heard");
    s.set(b, "toggle", kTrueAtom);
    pointer(s, b, "click");
    EXPECT_EQ(s.get(b, "selected"), kTrueAtom);
    EXPECT_EQ(lengthOf(s, changes), 1) << "one change, bubbling to the document";
    pointer(s, b, "click");
    EXPECT_EQ(s.get(b, "selected"), kFalseAtom);
    EXPECT_EQ(lengthOf(s, changes), 2);

    // The space bar: down (repeated) shows "down" and presses each time;
    // up restores the state before and clicks, so the toggle flips.
    pointer(s, b, "rollOver");
    key(s, b, "keyDown", 32);
    key(s, b, "keyDown", 32);
    EXPECT_EQ(stateOf(s, b), "down");
    EXPECT_EQ(lengthOf(s, presses), 2);
    key(s, b, "keyUp", 32);
    EXPECT_EQ(stateOf(s, b), "over");
    EXPECT_EQ(s.get(b, "selected"), kTrueAtom);
    EXPECT_EQ(lengthOf(s, changes), 3);
    key(s, b, "keyDown", 65);
    key(s, b, "keyUp", 65);
    EXPECT_EQ(lengthOf(s, presses), 2) << "another key does nothing";
    // A release with no press before it restores "up".
    key(s, b, "keyUp", 32);
    EXPECT_EQ(stateOf(s, b), "up");
    EXPECT_EQ(s.get(b, "selected"), kFalseAtom);

    // Disabled, the space bar does nothing either way.
    s.set(b, "enabled", kFalseAtom);
    key(s, b, "keyDown", 32);
    key(s, b, "keyUp", 32);
    EXPECT_EQ(stateOf(s, b), "up");
    EXPECT_EQ(lengthOf(s, presses), 2);
    s.set(b, "enabled", kTrueAtom);

    // Turning the toggle off while selected clears the selection.
    s.set(b, "selected", kTrueAtom);
    s.call(b, "drawNow");
    s.set(b, "toggle", kFalseAtom);
    EXPECT_TRUE(flagged(s, b, "state"));
    s.set(b, "toggle", kTrueAtom);
    EXPECT_EQ(s.get(b, "selected"), kFalseAtom);
    s.set(b, "toggle", kFalseAtom);
    pointer(s, b, "click");
    EXPECT_EQ(lengthOf(s, changes), 4) << "no toggle, no change";
  });
}

// The border at -padding, the button's size plus twice that, above every
// other child; the focus rectangle moved out by the padding while
// emphasized.
TEST_F(ButtonPlay, AnEmphasizedButtonHasABorderAndAWiderFocusRectangle) {
  play([](ScriptAccess& s) {
    const Atom b = child(s, "plain");
    s.call(b, "setStyle", {s.string("icon"), s.classNamed("RadioButton_upIcon")});
    s.set(b, "emphasized", kTrueAtom);
    s.call(b, "drawNow");
    const Atom border = slotOf(b, app::slot::Button_emphasizedBorder);
    EXPECT_EQ(className(border), "Button_emphasizedSkin");
    EXPECT_EQ(s.call(b, "getChildAt", {s.number(number(s.get(b, "numChildren")) - 1)}), border);
    EXPECT_EQ(boxOf(s, border), (std::vector<double>{-2, -2, 104, 26}));
    s.call(b, "setSize", {s.number(50), s.number(30)});
    s.call(b, "drawNow");
    EXPECT_EQ(boxOf(s, slotOf(b, app::slot::Button_emphasizedBorder)), (std::vector<double>{-2, -2, 54, 34}))
        << "a resize makes the border again at the new size";
    EXPECT_EQ(s.call(b, "contains", {border}), kFalseAtom);
    s.set(b, "emphasized", kTrueAtom);
    EXPECT_TRUE(flagged(s, b, "styles")) << "the same value redraws the styles";

    const struct {
      bool emphasized;
      const Atom padding;
      double offset;
    } rows[] = {{false, kNullObjectAtom, 2},
                {true, kNullObjectAtom, 4},
                {true, s.number(5), 7},
                {false, s.number(5), 5}};
    for (const auto& row : rows) {
      SCOPED_TRACE(row.offset);
      s.set(b, "emphasized", row.emphasized ? kTrueAtom : kFalseAtom);
      s.call(b, "setStyle", {s.string("focusRectPadding"), row.padding});
      s.call(b, "drawNow");
      s.call(b, "drawFocus", {kTrueAtom});
      const Atom rect = slotOf(b, app::slot::UIComponent_uiFocusRect);
      EXPECT_EQ(className(rect), "focusRectSkin");
      EXPECT_EQ(boxOf(s, rect),
                (std::vector<double>{-row.offset, -row.offset, 50 + 2 * row.offset, 30 + 2 * row.offset}));
    }
    s.set(b, "emphasized", kFalseAtom);
    s.call(b, "drawNow");
    EXPECT_TRUE(velmora::atomIsNull(slotOf(b, app::slot::Button_emphasizedBorder))) << "removed when off";
  });
}

// The focus manager on the document presses its default button on Enter
// (the player's own key, with the focus on the other button); a focused
// button takes the emphasis and a focused non-button gives it back.
TEST_F(ButtonPlay, EnterClicksTheDefaultButtonWhichTheFocusMoves) {
  const auto enter = [&] {
    movie.player.keyInput({true, 13, 13, 0});
    movie.player.keyInput({false, 13, 13, 0});
  };
  play([](ScriptAccess& s) {
    const Atom fm = s.construct("pz.managers.FocusManager", {s.document()});
    s.set(s.document(), "focusManagerKept", fm);
    hear(s, child(s, "plain"), "click", "clicks");
    s.set(s.get(s.document(), "stage"), "focus", child(s, "other"));
  });
  const auto clicks = [&] {
    int32_t n = -1;
    play([&](ScriptAccess& s) { n = lengthOf(s, s.get(s.document(), "clicks")); });
    return n;
  };
  enter();
  EXPECT_EQ(clicks(), 0) << "no default button";
  play([](ScriptAccess& s) {
    const Atom fm = s.get(s.document(), "focusManagerKept");
    s.set(fm, "defaultButton", child(s, "plain"));
    EXPECT_EQ(s.get(child(s, "plain"), "emphasized"), kTrueAtom);
    s.set(s.get(s.document(), "stage"), "focus", s.call(s.document(), "getChildAt", {s.number(0)}));
  });
  EXPECT_EQ(movie.trace().find("Error"), std::string::npos) << movie.trace();
  const struct {
    const char* name;
    const char* object;
    const char* property;
    int32_t clicked;
  } rows[] = {{"the default button", "", "", 1},
              {"disabled", "plain", "enabled", 0},
              {"the manager's default button off", "focusManagerKept", "defaultButtonEnabled", 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const int32_t before = clicks();
    play([&](ScriptAccess& s) {
      if (*row.object)
        s.set(*row.object == 'p' ? child(s, "plain") : s.get(s.document(), row.object), row.property,
              kFalseAtom);
    });
    enter();
    EXPECT_EQ(clicks() - before, row.clicked);
    play([&](ScriptAccess& s) {
      if (*row.object)
        s.set(*row.object == 'p' ? child(s, "plain") : s.get(s.document(), row.object), row.property,
              kTrueAtom);
    });
  }

  play([](ScriptAccess& s) {
    const Atom stage = s.get(s.document(), "stage");
    const Atom plain = child(s, "plain"), other = child(s, "other");
    // The buttons given the manager (the stage's registry is not this test's).
    for (const Atom b : {plain, other}) s.set(b, "focusManager", s.get(s.document(), "focusManagerKept"));
    s.set(s.get(s.document(), "focusManagerKept"), "showFocusIndicator", kTrueAtom);
    s.set(stage, "focus", other);
    EXPECT_EQ(s.get(other, "emphasized"), kTrueAtom) << "the focused button takes the emphasis";
    EXPECT_EQ(s.get(plain, "emphasized"), kFalseAtom);
    // The indicator shown: its own focus gives the button its rectangle.
    EXPECT_EQ(className(slotOf(other, app::slot::UIComponent_uiFocusRect)), "focusRectSkin");
    EXPECT_EQ(slotOf(other, app::slot::UIComponent_isFocused), kTrueAtom);
    const Atom sprite = s.construct("plumo.display.Sprite");
    s.set(sprite, "buttonMode", kTrueAtom);
    s.call(s.document(), "addChild", {sprite});
    s.set(stage, "focus", sprite);
    EXPECT_EQ(s.get(other, "emphasized"), kFalseAtom);
    EXPECT_EQ(s.get(plain, "emphasized"), kTrueAtom) << "a non-button gives it back";
    EXPECT_TRUE(velmora::atomIsNull(slotOf(other, app::slot::UIComponent_uiFocusRect)))
        << "and its focus out";
    EXPECT_EQ(slotOf(other, app::slot::UIComponent_isFocused), kFalseAtom);
    s.set(s.get(s.document(), "focusManagerKept"), "showFocusIndicator", kFalseAtom);
    s.set(stage, "focus", plain);
    EXPECT_TRUE(velmora::atomIsNull(slotOf(plain, app::slot::UIComponent_uiFocusRect))) << "indicator hidden";
  });
}

// Removing the manager's last focus takes its focus rectangle away: the
// stage's focus has gone (its focus out hid the rectangle), the button drew
// it again itself, and the manager's removal calls drawFocus(false) on it
// and forgets it.
TEST_F(ButtonPlay, RemovingTheManagersLastFocusTakesItsFocusRectangleAway) {
  play([](ScriptAccess& s) {
    const Atom fm = s.construct("pz.managers.FocusManager", {s.document()});
    s.set(s.document(), "focusManagerKept", fm);
    const Atom other = child(s, "other");
    s.set(other, "focusManager", fm);
    s.set(fm, "showFocusIndicator", kTrueAtom);
    s.set(s.get(s.document(), "stage"), "focus", other);
    ASSERT_EQ(className(slotOf(other, app::slot::UIComponent_uiFocusRect)), "focusRectSkin");
    s.set(s.get(s.document(), "stage"), "focus", velmora::kNullObjectAtom);
    ASSERT_TRUE(velmora::atomIsNull(slotOf(other, app::slot::UIComponent_uiFocusRect)));
    ASSERT_EQ(slotOf(fm, app::slot::FocusManager_lastFocus), other) << "the last focus stays";
    s.call(other, "drawFocus", {kTrueAtom});
    ASSERT_FALSE(velmora::atomIsNull(slotOf(other, app::slot::UIComponent_uiFocusRect)));
    s.call(s.document(), "removeChild", {other});
    EXPECT_TRUE(velmora::atomIsNull(slotOf(other, app::slot::UIComponent_uiFocusRect)))
        << "the rectangle went with the removal";
    EXPECT_TRUE(velmora::atomIsNull(slotOf(fm, app::slot::FocusManager_lastFocus)));
  });
  EXPECT_EQ(movie.trace().find("Error"), std::string::npos) << movie.trace();
}

// The player's own pointer input over "plain" (at 30, 40, 100 x 22 px):
// the press shows "down", sends one "buttonDown" and, through the focus
// manager's mouse-down rule, focuses the button; the release shows "over"
// and the player's click arrives.
TEST_F(ButtonPlay, ThePlayersPointerPressesAndFocusesTheButton) {
  play([](ScriptAccess& s) {
    s.set(s.document(), "focusManagerKept", s.construct("pz.managers.FocusManager", {s.document()}));
    hear(s, child(s, "plain"), "buttonDown", "heard");
    hear(s, child(s, "plain"), "click", "clicks");
  });
  movie.player.mouseInput(player::MouseEventKind::kMove, 1600, 1020);
  movie.player.mouseInput(player::MouseEventKind::kPress, 1600, 1020);
  play([](ScriptAccess& s) {
    const Atom b = child(s, "plain");
    EXPECT_EQ(stateOf(s, b), "down");
    EXPECT_EQ(lengthOf(s, s.get(s.document(), "heard")), 1);
    EXPECT_EQ(s.get(s.get(s.document(), "stage"), "focus"), b);
  });
  movie.player.mouseInput(player::MouseEventKind::kRelease, 1600, 1020);
  play([](ScriptAccess& s) {
    EXPECT_EQ(stateOf(s, child(s, "plain")), "over");
    EXPECT_EQ(lengthOf(s, s.get(s.document(), "clicks")), 1);
  });
  movie.player.mouseInput(player::MouseEventKind::kMove, 4000, 3000);
  play([](ScriptAccess& s) { EXPECT_EQ(stateOf(s, child(s, "plain")), "up") << "rolled out"; });
  EXPECT_EQ(movie.trace().find("Error"), std::string::npos) << movie.trace();
}

// Button_upSkin's shape typed from the movie's art (82 x 22 px of #EAC5D2,
// cut at x 7 and 75 and y 5 and 16), sliced to w x h at (x, y): the corners
// keep their size, the edges stretch along their edge, the centre both
// ways; on no background, to lie over the frame drawn without the button.
// Crisp edges, so the parts meet without a seam where a cut falls inside a
// pixel.
std::string slicedUpSkin(double x, double y, double w, double h, int32_t width, int32_t height) {
  const double columns[] = {0, 7, w - 7, w};
  const double rows[] = {0, 5, h - 6, h};
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height << "\">";
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c)
      svg << "<rect x=\"" << x + columns[c] << "\" y=\"" << y + rows[r] << "\" width=\""
          << columns[c + 1] - columns[c] << "\" height=\"" << rows[r + 1] - rows[r]
          << "\" fill=\"#EAC5D2\" shape-rendering=\"crispEdges\"/>";
  svg << "</svg>";
  return svg.str();
}

uint32_t over(uint32_t top, uint32_t bottom) {
  const uint32_t keep = 255 - (top >> 24);
  uint32_t out = 0;
  for (int32_t shift = 0; shift < 32; shift += 8)
    out |= std::min<uint32_t>(255, ((top >> shift) & 255) + (((bottom >> shift) & 255) * keep + 127) / 255)
           << shift;
  return out;
}

int32_t channelsApart(uint32_t a, uint32_t b) {
  int32_t most = 0;
  for (int32_t shift = 0; shift < 32; shift += 8)
    most = std::max(most, std::abs(int32_t((a >> shift) & 255) - int32_t((b >> shift) & 255)));
  return most;
}

// The menu's first button of the embedded movie, its label emptied as the
// document empties it: its up skin stretched through its grid to the size
// measured from the placed clip (the clip's bounds under its scale, in
// whole twips), against rsvg-convert's drawing laid over the frame drawn
// with the button hidden; pixels inside the skin within 4 a channel, its
// edge pixels within a quarter pixel's coverage (68).
TEST(ButtonMenuPlay, TheMenuButtonDrawsItsUpSkinStretchedThroughItsGrid) {
  const auto embedded = appmovie::embeddedMovie();
  ScriptHarness movie(&appblock::descriptor(), std::vector<uint8_t>(embedded.begin(), embedded.end()));
  ASSERT_TRUE(movie.step(1));
  const auto show = [&](bool shown) {
    ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
      s.call(s.document(), "stop");
      const Atom b = child(s, "month_Lists");
      s.set(b, "label", s.string(""));
      s.set(b, "visible", shown ? kTrueAtom : kFalseAtom);
      s.set(s.call(s.document(), "getChildAt", {s.number(3)}), "visible", kFalseAtom);
    }));
    ASSERT_TRUE(movie.step(1));
  };
  show(false);
  const TestCanvas hidden = movie.frame();
  show(true);
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    const Atom b = child(s, "month_Lists");
    EXPECT_EQ(boxOf(s, b), (std::vector<double>{44, 253, 244, 62.65}));
    const Atom skin = slotOf(b, app::slot::BaseButton_background);
    EXPECT_EQ(className(skin), "Button_upSkin");
    EXPECT_EQ(boxOf(s, skin), (std::vector<double>{0, 0, 244, 62.65}));
    const Atom grid = s.get(skin, "scale9Grid");
    EXPECT_EQ(boxOf(s, grid), (std::vector<double>{7, 5, 68, 11})) << "the grid that keeps the corners";
    EXPECT_EQ(s.get(s.get(b, "textField"), "visible"), kFalseAtom);
  }));
  const TestCanvas drawn = movie.frame();
  const TestCanvas skin = rsvgDrawing(slicedUpSkin(44, 253, 244, 62.65, drawn.width, drawn.height),
                                      drawn.width, drawn.height, "menu_button_up_skin");
  ASSERT_EQ(skin.width, drawn.width) << "rsvg-convert drew the reference";
  ASSERT_EQ(hidden.width, drawn.width);
  TestCanvas expected = hidden;
  for (size_t i = 0; i < expected.pixels.size(); ++i)
    expected.pixels[i] = over(skin.pixels[i], hidden.pixels[i]);
  const ImageComparison seen = movie.compareFrame(expected, "menu_button", 68);
  EXPECT_TRUE(seen.passed) << seen.differingPixels << " pixels differ, see " << seen.diffPath;
  int32_t inside = 0, apart = 0;
  for (int32_t y = 254; y < 315; ++y)
    for (int32_t x = 45; x < 287; ++x, ++inside)
      apart += channelsApart(drawn.at(x, y), expected.at(x, y)) > 4;
  EXPECT_EQ(apart, 0) << "of " << inside << " pixels inside the skin";
  EXPECT_EQ(expected.at(100, 280), 0xFFEAC5D2u) << "the skin's colour";
}

// ---- radio buttons ----

// New radio buttons of the group name, in join order, kept on the document:
// the vector is not scanned, and a button that leaves its group is
// referenced by nothing else.
std::vector<Atom> radioGroup(ScriptAccess& s, const char* name, int32_t count) {
  std::vector<Atom> buttons;
  for (int32_t i = 0; i < count; ++i) {
    const Atom b = keep(s, s.construct("pz.controls.RadioButton"));
    s.set(b, "groupName", s.string(name));
    buttons.push_back(b);
  }
  return buttons;
}

// Every event of the types on the targets, in one list in the order heard.
Atom hearAll(ScriptAccess& s, const std::vector<Atom>& targets, std::initializer_list<const char*> types) {
  const Heard heard = newHeard(s);
  for (const Atom t : targets)
    for (const char* type : types) s.call(t, "addEventListener", {s.string(type), heard.push});
  s.set(s.document(), "radioHeard", heard.list);
  return heard.list;
}

// The heard events as "target:type", the targets named by the list of
// (object, name); the list is emptied.
std::string log(ScriptAccess& s, Atom heard, const std::vector<std::pair<Atom, const char*>>& names) {
  std::string out;
  for (int32_t i = 0, n = lengthOf(s, heard); i < n; ++i) {
    const Atom event = s.get(heard, std::to_string(i).c_str());
    const Atom target = s.get(event, "target");
    std::string who = "?";
    for (const auto& [o, name] : names)
      if (o == target) who = name;
    out += (i ? " " : "") + who + ":" + s.text(s.get(event, "type"));
  }
  s.set(heard, "length", s.number(0));
  return out;
}

std::vector<bool> selections(ScriptAccess& s, const std::vector<Atom>& buttons) {
  std::vector<bool> out;
  for (const Atom b : buttons) out.push_back(s.get(b, "selected") == kTrueAtom);
  return out;
}

TEST_F(ButtonPlay, AClickOnARadioButtonTellsEveryMemberThenTheGroup) {
  play([](ScriptAccess& s) {
    const std::vector<Atom> b = radioGroup(s, "g", 3);
    const Atom g = s.get(b[0], "group");
    s.set(b[0], "selected", kTrueAtom);
    const Atom heard = hearAll(s, {b[0], b[1], b[2], g}, {"change", "click"});
    const std::vector<std::pair<Atom, const char*>> names = {{b[0], "A"}, {b[1], "B"}, {b[2], "C"}, {g, "G"}};
    const struct {
      const char* name;
      int32_t clicked;
      const char* events;
      std::vector<bool> selected;
    } rows[] = {
        {"an unselected member",
         1,
         "A:change B:change C:change G:change B:change G:click B:click",
         {false, true, false}},
        {"the selected member", 1, "B:change G:click B:click", {false, true, false}},
        {"another", 2, "A:change B:change C:change G:change C:change G:click C:click", {false, false, true}},
    };
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      pointer(s, b[row.clicked], "click");
      EXPECT_EQ(log(s, heard, names), row.events);
      EXPECT_EQ(selections(s, b), row.selected);
      EXPECT_EQ(s.get(g, "selection"), b[row.clicked]);
    }
    // Selecting by the setter: every member tells, the group once.
    s.set(b[0], "selected", kTrueAtom);
    EXPECT_EQ(log(s, heard, names), "A:change B:change C:change G:change");
    s.set(b[0], "selected", kFalseAtom);
    s.set(b[0], "selected", kTrueAtom);
    EXPECT_EQ(log(s, heard, names), "") << "false is ignored, and so is true again";
    EXPECT_EQ(selections(s, b), (std::vector<bool>{true, false, false}));
  });
}

TEST_F(ButtonPlay, ARadioButtonIsAlwaysAToggleInTheDefaultGroup) {
  play([](ScriptAccess& s) {
    const Atom a = s.construct("pz.controls.RadioButton"), b = s.construct("pz.controls.RadioButton");
    EXPECT_EQ(s.text(s.get(a, "groupName")), "RadioButtonGroup");
    EXPECT_EQ(s.get(a, "group"), s.get(b, "group"));
    EXPECT_EQ(s.get(a, "group"), s.call(s.classNamed("pz.controls.RadioButtonGroup"), "getGroup",
                                        {s.string("RadioButtonGroup")}));
    EXPECT_TRUE(velmora::atomIsNull(s.get(a, "value")));
    EXPECT_EQ(s.get(a, "selected"), kFalseAtom);
    s.set(a, "autoRepeat", kTrueAtom);
    EXPECT_EQ(s.get(a, "autoRepeat"), kFalseAtom);
    for (const Atom value : {kTrueAtom, kFalseAtom}) {
      const ScriptAccess::Thrown refused = s.thrown([&] { s.set(a, "toggle", value); });
      EXPECT_EQ(refused.id, 0);
      EXPECT_EQ(refused.errorClass, "Error");
      EXPECT_EQ(refused.message, "Warning: You cannot change a RadioButtons toggle.");
      EXPECT_EQ(s.get(a, "toggle"), kTrueAtom);
    }
    EXPECT_EQ(s.thrown([&] { s.set(a, "group", kNullObjectAtom); }).id, 1009);
    EXPECT_EQ(s.get(a, "group"), s.get(b, "group")) << "nothing changed";
  });
}

TEST_F(ButtonPlay, RadioButtonsJoinAndLeaveTheirGroupsByName) {
  play([](ScriptAccess& s) {
    const std::vector<Atom> b = radioGroup(s, "g", 3);
    const std::vector<Atom> d = radioGroup(s, "h", 1);
    const Atom g = s.get(b[0], "group"), h = s.get(d[0], "group");
    s.set(b[1], "selected", kTrueAtom);
    s.set(d[0], "selected", kTrueAtom);
    const Atom heard = hearAll(s, {b[0], b[1], b[2], g, d[0]}, {"change"});
    const std::vector<std::pair<Atom, const char*>> names = {
        {b[0], "A"}, {b[1], "B"}, {b[2], "C"}, {g, "G"}, {d[0], "D"}};

    // The same name again: B moves to the end, stays selected, and the
    // others answer the group's change while B, not yet listening, does not.
    s.set(b[1], "groupName", s.string("g"));
    EXPECT_EQ(number(s.call(g, "getRadioButtonIndex", {b[1]})), 2);
    EXPECT_EQ(s.get(g, "selection"), b[1]);
    EXPECT_EQ(log(s, heard, names), "A:change C:change G:change");
    EXPECT_EQ(selections(s, b), (std::vector<bool>{false, true, false}));

    // The selected B moves to h, whose D was selected: g loses its
    // selection silently, h takes B and D answers.
    s.set(b[1], "group", h);
    EXPECT_TRUE(velmora::atomIsNull(s.get(g, "selection")));
    EXPECT_EQ(s.get(h, "selection"), b[1]);
    EXPECT_EQ(log(s, heard, names), "D:change");
    EXPECT_EQ(s.get(d[0], "selected"), kFalseAtom);
    EXPECT_EQ(s.get(b[1], "selected"), kTrueAtom);
    EXPECT_EQ(number(s.get(g, "numRadioButtons")), 2);

    // No group: selected directly and silently, two at once; the space
    // bar selects, the arrows do nothing.
    s.set(b[0], "groupName", velmora::kNullStringAtom);
    s.set(b[2], "groupName", velmora::kNullStringAtom);
    EXPECT_TRUE(velmora::atomIsNull(s.get(b[0], "group")));
    EXPECT_TRUE(velmora::atomIsNull(s.get(b[0], "groupName")));
    EXPECT_EQ(number(s.get(g, "numRadioButtons")), 0);
    s.set(b[0], "selected", kTrueAtom);
    key(s, b[2], "keyDown", 40);
    EXPECT_EQ(s.get(b[2], "selected"), kFalseAtom);
    key(s, b[2], "keyDown", 32);
    key(s, b[2], "keyUp", 32);
    EXPECT_EQ(selections(s, {b[0], b[2]}), (std::vector<bool>{true, true}));
    EXPECT_EQ(log(s, heard, names), "C:change") << "only the space bar's click flip";
  });
}

TEST_F(ButtonPlay, AGroupSelectsOnlyItsMembersAndByLooseEquality) {
  play([](ScriptAccess& s) {
    const std::vector<Atom> b = radioGroup(s, "g", 3);
    const std::vector<Atom> other = radioGroup(s, "h", 1);
    const Atom g = s.get(b[0], "group");
    s.set(b[0], "value", s.number(1));
    s.set(b[1], "value", s.string("two"));
    s.set(b[2], "value", s.number(1));
    s.set(b[1], "selected", kTrueAtom);
    const Atom heard = hearAll(s, {g}, {"change"});
    for (const Atom refused : {kNullObjectAtom, other[0], b[1]}) s.set(g, "selection", refused);
    EXPECT_EQ(lengthOf(s, heard), 0) << "null, another group's button and the selection change nothing";
    EXPECT_EQ(s.get(g, "selection"), b[1]);
    s.set(g, "selectedData", s.string("nothing"));
    EXPECT_EQ(s.get(g, "selection"), b[1]);
    s.set(g, "selectedData", s.string("1"));
    EXPECT_EQ(s.get(g, "selection"), b[0]) << "\"1\" == 1, the earlier of two";
    EXPECT_EQ(number(s.get(g, "selectedData")), 1);
    EXPECT_EQ(lengthOf(s, heard), 1);
    for (const double at : {-1.0, 3.0})
      EXPECT_TRUE(velmora::atomIsNull(s.call(g, "getRadioButtonAt", {s.number(at)})));

    // Removing the selection clears it silently; the button keeps its flag.
    s.call(g, "removeRadioButton", {b[0]});
    EXPECT_TRUE(velmora::atomIsNull(s.get(g, "selection")));
    EXPECT_TRUE(velmora::atomIsNull(s.get(g, "selectedData")));
    EXPECT_EQ(s.get(b[0], "selected"), kTrueAtom);
    EXPECT_EQ(lengthOf(s, heard), 1);
    // No duplicate check: a member added again is listed twice, and one
    // removal takes its first entry only.
    s.call(g, "addRadioButton", {b[2]});
    EXPECT_EQ(number(s.get(g, "numRadioButtons")), 3);
    s.call(g, "removeRadioButton", {b[2]});
    EXPECT_EQ(number(s.call(g, "getRadioButtonIndex", {b[2]})), 1);
    // A button of another name is moved through its own name.
    s.call(g, "addRadioButton", {other[0]});
    EXPECT_EQ(s.get(other[0], "group"), g);
    EXPECT_EQ(s.text(s.get(other[0], "groupName")), "g");
    EXPECT_EQ(number(s.get(g, "numRadioButtons")), 3);
  });
}

// Each row lays out a radio button of 100 x 22 with the label "OO" (18 x 16
// in its field) and the up icon (20 x 20), text padding 5, and gives the
// icon's and field's x and the background's box; the focus frame fits the
// background, out by its padding.
TEST_F(ButtonPlay, ARadioButtonsBackgroundSpansIconAndLabel) {
  const struct {
    const char* placement;
    double iconX, fieldX;
    std::vector<double> background;
  } rows[] = {
      {"right", 5, 30, {0, -4, 53, 30}},
      {"left", 75, 52, {47, -4, 53, 30}},
      {"top", 40, 41, {35, -14, 30, 51}},
      {"middle", 29, 54, {24, -4, 100, 22}},
  };
  play([&](ScriptAccess& s) {
    const Atom format =
        s.construct("plumo.text.TextFormat",
                    {kNullObjectAtom, s.number(9), kNullObjectAtom, kNullObjectAtom, kNullObjectAtom,
                     kNullObjectAtom, kNullObjectAtom, kNullObjectAtom, kNullObjectAtom, kNullObjectAtom,
                     kNullObjectAtom, kNullObjectAtom, s.number(1)});
    for (const auto& row : rows) {
      SCOPED_TRACE(row.placement);
      const Atom b = newButton(s, "pz.controls.RadioButton", 100, 22);
      const Atom background = slotOf(b, app::slot::BaseButton_background);
      EXPECT_EQ(boxOf(s, background), (std::vector<double>{0, 0, 100, 100})) << "until the first layout";
      EXPECT_EQ(number(s.get(background, "alpha")), 1);
      s.call(s.document(), "addChild", {b});
      s.call(b, "setStyle", {s.string("textFormat"), format});
      s.call(b, "setStyle", {s.string("focusRectSkin"), s.string("focusRectSkin")});
      s.call(b, "setStyle", {s.string("focusRectPadding"), s.number(3)});
      s.set(b, "labelPlacement", s.string(row.placement));
      s.set(b, "label", s.string("OO"));
      s.call(b, "drawNow");
      EXPECT_EQ(slotOf(b, app::slot::BaseButton_background), background) << "never replaced by a skin";
      EXPECT_EQ(className(slotOf(b, app::slot::LabelButton_icon)), "RadioButton_upIcon");
      EXPECT_EQ(number(s.get(slotOf(b, app::slot::LabelButton_icon), "x")), row.iconX);
      EXPECT_EQ(number(s.get(s.get(b, "textField"), "x")), row.fieldX);
      const std::vector<double> box = boxOf(s, background);
      EXPECT_EQ(box, row.background);
      s.call(b, "drawFocus", {kTrueAtom});
      EXPECT_EQ(boxOf(s, slotOf(b, app::slot::UIComponent_uiFocusRect)),
                (std::vector<double>{box[0] - 3, box[1] - 3, box[2] + 6, box[3] + 6}));
    }
  });
}

// The registry's names, read from the class's table.
std::vector<std::string> registered(ScriptAccess& s) {
  velmora::ScriptObject* table =
      object(slotOf(s.classNamed("pz.controls.RadioButtonGroup"), app::slot::RadioButtonGroup_static_groups));
  std::vector<std::string> out;
  for (int32_t i = table->nextNameIndex(0); i > 0; i = table->nextNameIndex(i))
    out.push_back(s.text(table->nextName(i)));
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(ButtonPlay, TheTwentiethGroupMadeDropsTheMemberlessOnes) {
  play([](ScriptAccess& s) {
    const Atom cls = s.classNamed("pz.controls.RadioButtonGroup");
    // The first group made, with a member; 18 more without; the 20th made
    // cleans up, keeping the member's group and itself.
    const Atom kept = s.construct("pz.controls.RadioButton");
    // The groups made stay reachable from the document, so a dropped one is
    // never collected and its address taken by the group made again.
    const Atom keptGroups = s.construct("Array");
    s.set(s.document(), "groupsKept", keptGroups);
    std::vector<Atom> made;
    for (int32_t i = 1; i < 20; ++i) {
      const std::string name = "n" + std::to_string(i);
      made.push_back(s.call(cls, "getGroup", {s.string(name.c_str())}));
      append(keptGroups, made.back());
      EXPECT_EQ(s.call(cls, "getGroup", {s.string(name.c_str())}), made.back()) << "registered";
      if (i < 19) {
        EXPECT_EQ(registered(s).size(), size_t(i) + 1);
      }
    }
    EXPECT_EQ(registered(s), (std::vector<std::string>{"RadioButtonGroup", "n19"}));
    EXPECT_EQ(s.call(cls, "getGroup", {s.string("n19")}), made.back());
    EXPECT_NE(s.call(cls, "getGroup", {s.string("n1")}), made.front()) << "dropped, so made again";
    EXPECT_EQ(s.call(s.get(kept, "group"), "getRadioButtonIndex", {kept}), s.number(0));

    // A group constructed under a registered name takes the entry; the old
    // one keeps its member and its work.
    const Atom old = s.get(kept, "group");
    const Atom replacing = s.construct("pz.controls.RadioButtonGroup", {s.string("RadioButtonGroup")});
    EXPECT_EQ(s.call(cls, "getGroup", {s.string("RadioButtonGroup")}), replacing);
    EXPECT_EQ(s.call(old, "getRadioButtonAt", {s.number(0)}), kept);
    s.set(kept, "selected", kTrueAtom);
    EXPECT_EQ(s.get(old, "selection"), kept);
    EXPECT_EQ(s.get(s.construct("pz.controls.RadioButton"), "group"), replacing)
        << "a new button joins the registered one";
  });
}

// A key at the button with Ctrl held or not.
void radioKey(ScriptAccess& s, Atom target, int32_t keyCode, bool ctrl) {
  s.call(target, "dispatchEvent",
         {s.construct("plumo.events.KeyboardEvent",
                      {s.string("keyDown"), kTrueAtom, kFalseAtom, s.number(0), s.number(keyCode),
                       s.number(0), ctrl ? kTrueAtom : kFalseAtom})});
}

// Each row presses a key on the selected member of four (A to D on the
// document), some disabled, and gives the selection and focus after it; a
// collection before the first key silences no listener.
TEST_F(ButtonPlay, ArrowKeysWalkTheGroupSkippingDisabledMembers) {
  const struct {
    const char* name;
    int32_t pressed, keyCode;
    bool ctrl;
    std::vector<int32_t> disabled;
    int32_t selection, focus;
  } rows[] = {
      {"down", 1, 40, false, {}, 2, 2},
      {"right", 1, 39, false, {}, 2, 2},
      {"up", 1, 38, false, {}, 0, 0},
      {"up from the first wraps", 0, 38, false, {}, 3, 3},
      {"left from the first wraps", 0, 37, false, {}, 3, 3},
      {"down from the last wraps", 3, 40, false, {}, 0, 0},
      {"a disabled member skipped", 1, 40, false, {2}, 3, 3},
      {"disabled both ways round", 0, 38, false, {3, 2}, 1, 1},
      {"all others disabled: the focus stays", 1, 40, false, {0, 2, 3}, 1, 1},
      {"Ctrl moves the focus alone", 1, 40, true, {}, 1, 2},
      {"Ctrl and a skip", 3, 39, true, {0}, 3, 1},
  };
  play([&](ScriptAccess& s) {
    const std::vector<Atom> b = radioGroup(s, "walk", 4);
    for (const Atom r : b) s.call(s.document(), "addChild", {r});
    const Atom stage = s.get(s.document(), "stage");
    const Atom group = s.get(b[0], "group");
    const Heard keys = newHeard(s);
    s.call(s.document(), "addEventListener", {s.string("keyDown"), keys.push});
    s.set(s.document(), "keysHeard", keys.list);
    s.call(s.classNamed("plumo.system.System"), "gc");
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      for (const Atom r : b) s.set(r, "enabled", kTrueAtom);
      s.set(b[row.pressed], "selected", kTrueAtom);
      s.set(stage, "focus", b[row.pressed]);
      for (const int32_t i : row.disabled) s.set(b[i], "enabled", kFalseAtom);
      radioKey(s, b[row.pressed], row.keyCode, row.ctrl);
      EXPECT_EQ(s.get(group, "selection"), b[row.selection]);
      EXPECT_EQ(s.get(stage, "focus"), b[row.focus]);
      EXPECT_EQ(lengthOf(s, keys.list), 0) << "the arrows go no further";
    }
    radioKey(s, b[0], 65, false);
    EXPECT_EQ(lengthOf(s, keys.list), 1) << "another key does";
  });
}

// Tab from a member skips the rest of its group and lands on the next
// group's selected member, or on the member reached when none is.
TEST_F(ButtonPlay, TabTreatsARadioGroupAsOneStop) {
  play([](ScriptAccess& s) {
    const Atom stage = s.get(s.document(), "stage");
    s.set(s.document(), "focusManagerKept", s.construct("pz.managers.FocusManager", {s.document()}));
    std::vector<Atom> all;
    for (const char* name : {"first", "second", "third"})
      for (const Atom b : radioGroup(s, name, 3)) all.push_back(b);
    for (size_t i = 0; i < all.size(); ++i) {
      s.set(all[i], "tabIndex", s.number(double(i + 1)));
      s.set(all[i], "name", s.string(("b" + std::to_string(i)).c_str()));
      s.call(s.document(), "addChild", {all[i]});
    }
    s.set(all[5], "selected", kTrueAtom);
    const auto tab = [&] {
      const Atom event = s.construct(
          "plumo.events.FocusEvent",
          {s.string("keyFocusChange"), kTrueAtom, kTrueAtom, kNullObjectAtom, kFalseAtom, s.number(9)});
      s.call(s.get(stage, "focus"), "dispatchEvent", {event});
      return s.text(s.get(s.get(stage, "focus"), "name"));
    };
    s.set(stage, "focus", all[0]);
    EXPECT_EQ(tab(), "b5") << "the second group's selection";
    EXPECT_EQ(tab(), "b6") << "the third group, none selected: the first reached";
  });
}

// Two radio buttons made by script in the embedded movie, the second
// selected, labelled: their icons are the movie's art, 14 px squares of one
// colour each (the up icon #A8A4D2, the selected up icon #BCAED2), against
// rsvg-convert's drawing of those squares at the icons' places laid over
// the frame drawn with the buttons hidden; the labels' fields are left out,
// and nothing else of the buttons shows (the background is invisible).
// Pixels within 4 a channel, the squares' edge pixels within a quarter
// pixel's coverage (68).
TEST(RadioButtonRender, TheIconsOfASelectedAndAnUnselectedButtonAreTheMoviesArt) {
  const auto embedded = appmovie::embeddedMovie();
  ScriptHarness movie(&appblock::descriptor(), std::vector<uint8_t>(embedded.begin(), embedded.end()));
  ASSERT_TRUE(movie.step(1));
  const char* const kNames[] = {"radioOne", "radioTwo"};
  const auto show = [&](bool shown) {
    ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
      s.call(s.document(), "stop");
      s.set(s.call(s.document(), "getChildAt", {s.number(3)}), "visible", kFalseAtom);
      if (velmora::atomIsNull(child(s, kNames[0]))) {
        for (int32_t i = 0; i < 2; ++i) {
          const Atom b = newButton(s, "pz.controls.RadioButton", 100, 22);
          s.set(b, "name", s.string(kNames[i]));
          s.set(b, "groupName", s.string("render"));
          s.set(b, "label", s.string(i ? "Two" : "One"));
          s.call(b, "move", {s.number(20), s.number(20 + 40 * i)});
          s.call(s.document(), "addChild", {b});
        }
        s.set(child(s, kNames[1]), "selected", kTrueAtom);
      }
      for (const char* name : kNames) s.set(child(s, name), "visible", shown ? kTrueAtom : kFalseAtom);
    }));
    ASSERT_TRUE(movie.step(1));
  };
  show(false);
  const TestCanvas hidden = movie.frame();
  show(true);
  std::vector<std::vector<double>> icons, labels;
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    const char* const kIcons[] = {"RadioButton_upIcon", "RadioButton_selectedUpIcon"};
    for (int32_t i = 0; i < 2; ++i) {
      const Atom b = child(s, kNames[i]);
      const Atom icon = slotOf(b, app::slot::LabelButton_icon);
      EXPECT_EQ(className(icon), kIcons[i]);
      std::vector<double> box = boxOf(s, icon), field = boxOf(s, s.get(b, "textField"));
      for (std::vector<double>* r : {&box, &field})
        (*r)[0] += number(s.get(b, "x")), (*r)[1] += number(s.get(b, "y"));
      EXPECT_EQ(box, (std::vector<double>{25, 24.0 + 40 * i, 14, 14}));
      icons.push_back(box);
      labels.push_back(field);
    }
  }));
  const TestCanvas drawn = movie.frame();
  ASSERT_EQ(hidden.width, drawn.width);
  const char* const kColours[] = {"#A8A4D2", "#BCAED2"};
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << drawn.width << "\" height=\"" << drawn.height
      << "\">";
  for (int32_t i = 0; i < 2; ++i)
    svg << "<rect x=\"" << icons[i][0] << "\" y=\"" << icons[i][1] << "\" width=\"" << icons[i][2]
        << "\" height=\"" << icons[i][3] << "\" fill=\"" << kColours[i]
        << "\" shape-rendering=\"crispEdges\"/>";
  svg << "</svg>";
  const TestCanvas squares = rsvgDrawing(svg.str(), drawn.width, drawn.height, "radio_button_icons");
  ASSERT_EQ(squares.width, drawn.width) << "rsvg-convert drew the reference";
  const auto inside = [](const std::vector<double>& r, int32_t x, int32_t y, double margin) {
    return x >= r[0] - margin && x < r[0] + r[2] + margin && y >= r[1] - margin && y < r[1] + r[3] + margin;
  };
  int32_t apart = 0, compared = 0;
  for (int32_t y = 0; y < drawn.height; ++y)
    for (int32_t x = 0; x < drawn.width; ++x) {
      if (inside(labels[0], x, y, 1) || inside(labels[1], x, y, 1)) continue;
      const size_t at = size_t(y) * drawn.width + x;
      const uint32_t expected = over(squares.pixels[at], hidden.pixels[at]);
      const bool edge = (inside(icons[0], x, y, 1) && !inside(icons[0], x, y, -1)) ||
                        (inside(icons[1], x, y, 1) && !inside(icons[1], x, y, -1));
      apart += channelsApart(drawn.at(x, y), expected) > (edge ? 68 : 4);
      ++compared;
    }
  EXPECT_EQ(apart, 0) << "of " << compared << " pixels compared";
  EXPECT_EQ(drawn.at(int32_t(icons[0][0]) + 7, int32_t(icons[0][1]) + 7), 0xFFA8A4D2u);
  EXPECT_EQ(drawn.at(int32_t(icons[1][0]) + 7, int32_t(icons[1][1]) + 7), 0xFFBCAED2u);
}

}  // namespace
}  // namespace player::test
