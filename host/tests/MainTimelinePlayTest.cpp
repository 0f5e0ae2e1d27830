// The calendar's document class in the embedded movie, played as the
// application through the script harness with its fifteen frame scripts
// counted: start-up on the menu (both buttons configured, the parameter
// guard), the guard's rule for each kind of entry, the guard's entry going
// with a key nothing else holds, every tap between the menu, the month
// list, the day lists and the about page (one frame-script run each),
// repeated entries that register their listeners again, the pointer on
// the words over a button, a held press, every screen's display list against
// a table typed from the movie's description, and the menu, the month list
// and the about page against rsvg-convert's drawing of the movie's frame
// table (app_screens.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/DisplayObjectClasses.h"
#include "binding/display/MovieClipClasses.h"
#include "host/assembly/ZVPlayer.h"
#include "host/display/ZVStageView.h"
#include "player/display/SObject.h"
#include "host/tests/CalendarPlay.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/values/AtomConversions.h"

namespace player::test {
// The file's own names, apart from those of the play tests built beside it.
namespace main_timeline_play {
namespace {

namespace app = velmora::abc::app;
using velmora::Atom;

using namespace calendar;

// The class names of the display object's children, in depth order.
std::vector<std::string> childClasses(ScriptAccess& s, Atom parent) {
  std::vector<std::string> names;
  const int32_t children = velmora::atomToInt32(s.get(parent, "numChildren"));
  for (int32_t i = 0; i < children; ++i)
    names.push_back(s.text(object(s.call(parent, "getChildAt", {s.number(i)}))->traits()->name()->asAtom()));
  return names;
}

// The object's method of the builtin AS3 namespace as a bound closure.
Atom as3Method(ScriptAccess& s, Atom object, const char* name) {
  velmora::AvmCore* core = s.toplevel()->core();
  // The namespace value that the builtin library's global AS3 holds.
  const Atom as3 = s.get(s.toplevel()->global()->asAtom(), "AS3");
  const velmora::Multiname multiname(static_cast<velmora::Namespace*>(velmora::atomPtr(as3)),
                                     core->internUtf8(name));
  velmora::VTable* vtable = static_cast<velmora::ScriptObject*>(velmora::atomPtr(object))->vtable;
  return vtable->toplevel()->getPropertyByBinding(object, &multiname, vtable);
}

struct Calendar : CalendarWorld {
  // month_Lists's "buttonDown" events land in an Array through its bound push.
  void countButtonDowns() {
    movie.script([&](ScriptAccess& s) {
      const Atom events = s.construct("Array");
      s.set(s.document(), "buttonDowns", events);
      s.call(s.get(s.document(), "month_Lists"), "addEventListener",
             {s.string("buttonDown"), as3Method(s, events, "push")});
    });
  }
  int32_t buttonDowns() {
    int32_t count = -1;
    movie.script([&](ScriptAccess& s) {
      count = velmora::atomToInt32(s.get(s.get(s.document(), "buttonDowns"), "length"));
    });
    return count;
  }
  // Runs the script of frame 1 again, as the player does on entering it.
  void runMenuScript() {
    movie.script([&](ScriptAccess& s) {
      static_cast<velmora::MovieClipObject*>(object(s.document()))->runFrameScript(0);
    });
  }
};

TEST(MainTimelinePlay, StartsOnTheMenuWithBothButtonsConfiguredOnce) {
  Calendar c;
  ASSERT_TRUE(c.movie.loaded());
  ASSERT_TRUE(c.movie.step(48));
  EXPECT_EQ(c.movie.trace().find("Error"), std::string::npos) << c.movie.trace();
  EXPECT_EQ(c.frame(), 1) << "frame 1's script stopped the timeline";
  EXPECT_EQ(c.movie.frameScriptRuns(), 1);
  ASSERT_TRUE(c.movie.script([&](ScriptAccess& s) {
    const Atom guard = s.get(s.document(), "__initPropsDict");
    int32_t entries = 0;
    for (int32_t i = object(guard)->nextNameIndex(0); i > 0; i = object(guard)->nextNameIndex(i)) ++entries;
    EXPECT_EQ(entries, 2) << "one guard entry a button";
    for (const char* name : {"month_Lists", "About_Us"}) {
      SCOPED_TRACE(name);
      const Atom button = s.get(s.document(), name);
      ASSERT_FALSE(velmora::atomIsNullOrUndefined(button));
      EXPECT_EQ(s.text(object(guard)->getAtomProperty(button)), "1");
      EXPECT_EQ(velmora::atomKind(object(guard)->getAtomProperty(button)), velmora::kIntegerType);
      EXPECT_EQ(s.text(s.get(button, "emphasized")), "false");
      EXPECT_EQ(s.text(s.get(button, "enabled")), "true");
      EXPECT_EQ(s.text(s.get(button, "label")), "");
      EXPECT_EQ(s.text(s.get(button, "labelPlacement")), "right");
      EXPECT_EQ(s.text(s.get(button, "selected")), "false");
      EXPECT_EQ(s.text(s.get(button, "toggle")), "false");
      EXPECT_EQ(s.text(s.get(button, "visible")), "true");
      EXPECT_EQ(s.text(s.get(button, "componentInspectorSetting")), "false");
      // 80 x 22 px scaled by 1.25 x 1 in the clip and 2.43988 x 2.84821 by
      // the placement, measured in whole twips (4880 x 1253).
      EXPECT_NEAR(velmora::atomToNumber(s.get(button, "width")), 243.99, 0.025);
      EXPECT_NEAR(velmora::atomToNumber(s.get(button, "height")), 62.66, 0.025);
      EXPECT_EQ(velmora::atomToNumber(s.get(button, "scaleX")), 1.0);
      EXPECT_EQ(velmora::atomToNumber(s.get(button, "scaleY")), 1.0);
      for (const std::string& child : childClasses(s, button))
        EXPECT_NE(child, "MovieClip") << "the placeholder clip was removed";
    }
  }));
}

// The guard's entry for About_Us before frame 1's script runs again, and
// whether the parameters are applied (visible, set false here, comes back).
TEST(MainTimelinePlay, TheGuardSkipsAnInstanceWhoseEntryConvertsToOne) {
  struct Case {
    const char* entry;  // "" removes it
    bool applied;
  };
  const Case cases[] = {{"int 1", false}, {"1.9", false}, {"int 2", true},
                        {"NaN", true},    {"null", true}, {"", true}};
  Calendar c;
  ASSERT_TRUE(c.movie.step(2));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.entry);
    ASSERT_TRUE(c.movie.script([&](ScriptAccess& s) {
      const Atom button = s.get(s.document(), "About_Us");
      velmora::ScriptObject* guard = object(s.get(s.document(), "__initPropsDict"));
      const std::string entry = k.entry;
      if (entry.empty()) guard->deleteAtomProperty(button);
      else if (entry == "int 1") guard->setAtomProperty(button, s.number(1));
      else if (entry == "int 2") guard->setAtomProperty(button, s.number(2));
      else if (entry == "null") guard->setAtomProperty(button, velmora::kNullObjectAtom);
      else guard->setAtomProperty(button, s.number(entry == "NaN" ? std::nan("") : 1.9));
      s.set(button, "visible", velmora::kFalseAtom);
    }));
    c.runMenuScript();
    ASSERT_TRUE(c.movie.script([&](ScriptAccess& s) {
      const Atom button = s.get(s.document(), "About_Us");
      EXPECT_EQ(s.text(s.get(button, "visible")), k.applied ? "true" : "false");
      if (k.applied) {
        EXPECT_EQ(s.text(object(s.get(s.document(), "__initPropsDict"))->getAtomProperty(button)), "1");
      }
    }));
  }
}

// The entries of the guard's keys, counted.
int32_t guardEntries(ScriptAccess& s) {
  velmora::ScriptObject* guard = object(s.get(s.document(), "__initPropsDict"));
  int32_t entries = 0;
  for (int32_t i = guard->nextNameIndex(0); i > 0; i = guard->nextNameIndex(i)) ++entries;
  return entries;
}

// A new Button stands in for month_Lists while frame 1's script runs, so
// the guard takes it as a key; then the placed button is back. The guard
// holds its keys weakly: a stand-in nothing else keeps goes with its
// entry at the next collection, a stand-in the document keeps stays
// configured.
TEST(MainTimelinePlay, TheGuardsEntryGoesWithItsKey) {
  for (const bool kept : {true, false}) {
    SCOPED_TRACE(kept ? "stand-in kept" : "stand-in let go");
    Calendar c;
    ASSERT_TRUE(c.movie.step(2));
    ASSERT_TRUE(c.movie.script([&](ScriptAccess& s) {
      const Atom placed = s.get(s.document(), "month_Lists");
      s.set(s.document(), "placedButton", placed);
      const Atom standIn = s.construct("pz.controls.Button");
      s.set(s.document(), "month_Lists", standIn);
      if (kept) s.set(s.document(), "keptButton", standIn);
    }));
    c.runMenuScript();
    ASSERT_TRUE(c.movie.script([&](ScriptAccess& s) {
      const Atom standIn = s.get(s.document(), "month_Lists");
      EXPECT_EQ(s.text(object(s.get(s.document(), "__initPropsDict"))->getAtomProperty(standIn)), "1");
      EXPECT_EQ(guardEntries(s), 3);
      s.set(s.document(), "month_Lists", s.get(s.document(), "placedButton"));
    }));
    c.movie.collect(3);
    ASSERT_TRUE(c.movie.script([&](ScriptAccess& s) {
      EXPECT_EQ(guardEntries(s), kept ? 3 : 2);
      for (const char* name : {"month_Lists", "About_Us"}) {
        SCOPED_TRACE(name);
        const Atom button = s.get(s.document(), name);
        EXPECT_EQ(s.text(object(s.get(s.document(), "__initPropsDict"))->getAtomProperty(button)), "1");
      }
      if (kept) {
        const Atom standIn = s.get(s.document(), "keptButton");
        EXPECT_EQ(s.text(object(s.get(s.document(), "__initPropsDict"))->getAtomProperty(standIn)), "1");
      }
    }));
  }
}

TEST(MainTimelinePlay, EveryTapMovesOnceWithOneFrameScriptRun) {
  Calendar c;
  ASSERT_TRUE(c.movie.step(2));
  EXPECT_EQ(c.tap(kAboutUs), 1);
  EXPECT_EQ(c.frame(), 15);
  EXPECT_EQ(c.tap(kBackToMenuFromAbout), 1);
  EXPECT_EQ(c.frame(), 1);
  for (int32_t month = 1; month <= 12; ++month) {
    SCOPED_TRACE(month);
    EXPECT_EQ(c.tap(kMonthLists), 1);
    ASSERT_EQ(c.frame(), 2);
    EXPECT_EQ(c.tap(kMonthButtons[month - 1]), 1);
    EXPECT_EQ(c.frame(), month + 2);
    EXPECT_EQ(c.tap(kBackToMonthList), 1);
    ASSERT_EQ(c.frame(), 2);
    EXPECT_EQ(c.tap(kBackToMenu), 1);
    ASSERT_EQ(c.frame(), 1);
  }
  EXPECT_EQ(c.movie.trace().find("Error"), std::string::npos) << c.movie.trace();
  ASSERT_TRUE(c.movie.step(24));
  EXPECT_EQ(c.frame(), 1) << "the timeline stays stopped";
}

// Rounds through every month, look run on each screen reached (the menu,
// the month list, a day list), hold no more of the player's instance names
// after full collections than one round.
void expectNamesOfOneRound(Calendar& c, const std::function<void()>& look) {
  ASSERT_TRUE(c.movie.step(2));
  const auto round = [&] {
    for (int32_t month = 1; month <= 12; ++month) {
      look();
      EXPECT_EQ(c.tap(kMonthLists), 1);
      look();
      EXPECT_EQ(c.tap(kMonthButtons[month - 1]), 1);
      look();
      EXPECT_EQ(c.tap(kBackToMonthList), 1);
      EXPECT_EQ(c.tap(kBackToMenu), 1);
    }
    c.movie.collect(3);
    return c.movie.player.instanceNameCount();
  };
  const size_t first = round();
  round();
  const size_t third = round();
  EXPECT_GT(first, 0u);
  EXPECT_LE(third, first + first / 10) << "after one round " << first << ", after three " << third;
}

// The names the player generates for the nameless objects of each screen go
// with them.
TEST(MainTimelinePlay, GeneratedNamesGoWithTheirObjects) {
  Calendar c;
  expectNamesOfOneRound(c, [] {});
}

// A name a script reads through `name` is a copy: the objects whose names
// were read on each screen, down to the menu Buttons' parts, still take
// their names with them.
TEST(MainTimelinePlay, NamesReadByScriptGoWithTheirObjects) {
  Calendar c;
  // The names of the document's children and of theirs (the menu's
  // Buttons are made again at each visit, with their skins and labels).
  const auto readNames = [&] {
    ASSERT_TRUE(c.movie.script([&](ScriptAccess& s) {
      const auto readChildren = [&](Atom parent, int32_t depth, const auto& self) -> void {
        // A child that is no container has no numChildren to read.
        int32_t children = 0;
        if (!s.thrown([&] {
                children = velmora::atomToInt32(s.get(parent, "numChildren"));
              }).errorClass.empty())
          return;
        for (int32_t i = 0; i < children; ++i) {
          const Atom child = s.call(parent, "getChildAt", {s.number(i)});
          EXPECT_FALSE(s.text(s.get(child, "name")).empty());
          if (depth == 0) self(child, 1, self);
        }
      };
      readChildren(s.document(), 0, readChildren);
    }));
  };
  expectNamesOfOneRound(c, readNames);
}

TEST(MainTimelinePlay, ScreensEnteredAgainRegisterTheirListenersOnce) {
  Calendar c;
  ASSERT_TRUE(c.movie.step(2));
  // Menu, month list, menu, month list: then one tap, one move.
  EXPECT_EQ(c.tap(kMonthLists), 1);
  EXPECT_EQ(c.tap(kBackToMenu), 1);
  EXPECT_EQ(c.tap(kMonthLists), 1);
  EXPECT_EQ(c.tap(kMonthButtons[0]), 1);
  EXPECT_EQ(c.frame(), 3);
  ASSERT_TRUE(c.movie.script([&](ScriptAccess& s) { s.call(s.document(), "gotoAndStop", {s.number(1)}); }));
  // About, menu, about, then one tap back.
  EXPECT_EQ(c.tap(kAboutUs), 1);
  EXPECT_EQ(c.tap(kBackToMenuFromAbout), 1);
  EXPECT_EQ(c.tap(kAboutUs), 1);
  EXPECT_EQ(c.tap(kBackToMenuFromAbout), 1);
  EXPECT_EQ(c.frame(), 1);
  ASSERT_TRUE(c.movie.step(24));
  EXPECT_EQ(c.frame(), 1);
}

// The captions over the menu's Buttons are their words: the pointer on them
// is on the Button beneath, which shows its over skin and, pressed, its
// down skin under them, and the release opens the Button's screen.
TEST(MainTimelinePlay, TheWordsOfAMenuButtonAnswerThePointer) {
  struct Case {
    const char* button;
    std::span<const Point> words;
    int32_t opens;
    Point back;
  };
  const Case cases[] = {{"month_Lists", kMonthListsWords, 2, kBackToMenu},
                        {"About_Us", kAboutUsWords, 15, kBackToMenuFromAbout}};
  Calendar c;
  ASSERT_TRUE(c.movie.step(2));
  const auto skins = [&](const char* button) {
    std::vector<std::string> names;
    c.movie.script([&](ScriptAccess& s) { names = childClasses(s, s.get(s.document(), button)); });
    return names;
  };
  const auto shows = [](const std::vector<std::string>& names, const char* skin) {
    return std::find(names.begin(), names.end(), skin) != names.end();
  };
  for (const Case& k : cases) {
    for (const Point& p : k.words) {
      SCOPED_TRACE(std::string(k.button) + " at " + std::to_string(p.x) + ", " + std::to_string(p.y));
      const int32_t runs = c.movie.frameScriptRuns();
      c.movie.player.mouseInput(player::MouseEventKind::kMove, p.x * 20, p.y * 20);
      ASSERT_TRUE(c.movie.step(2));
      EXPECT_TRUE(shows(skins(k.button), "Button_overSkin")) << "the pointer over the words";
      c.movie.player.mouseInput(player::MouseEventKind::kPress, p.x * 20, p.y * 20);
      ASSERT_TRUE(c.movie.step(2));
      EXPECT_TRUE(shows(skins(k.button), "Button_downSkin")) << "pressed on the words";
      EXPECT_EQ(c.frame(), 1);
      c.movie.player.mouseInput(player::MouseEventKind::kRelease, p.x * 20, p.y * 20);
      ASSERT_TRUE(c.movie.step());
      EXPECT_EQ(c.frame(), k.opens);
      EXPECT_EQ(c.movie.frameScriptRuns() - runs, 1);
      EXPECT_EQ(c.tap(k.back), 1);
      ASSERT_EQ(c.frame(), 1);
    }
  }
  EXPECT_EQ(c.movie.trace().find("Error"), std::string::npos) << c.movie.trace();
}

TEST(MainTimelinePlay, AHeldPressShowsTheDownSkinWithoutAMove) {
  Calendar c;
  ASSERT_TRUE(c.movie.step(2));
  c.countButtonDowns();
  c.movie.player.mouseInput(player::MouseEventKind::kPress, kMonthLists.x * 20, kMonthLists.y * 20);
  ASSERT_TRUE(c.movie.step(6));
  EXPECT_EQ(c.frame(), 1);
  EXPECT_EQ(c.movie.frameScriptRuns(), 1) << "no move before the release";
  ASSERT_TRUE(c.movie.script([&](ScriptAccess& s) {
    const std::vector<std::string> skins = childClasses(s, s.get(s.document(), "month_Lists"));
    EXPECT_NE(std::find(skins.begin(), skins.end(), "Button_downSkin"), skins.end());
  }));
  EXPECT_EQ(c.buttonDowns(), 1);
}

// ---- the SimpleButtons under a held pointer ----

// The two roads a pointer takes into the player: the view's mouse input,
// as the player's input drain delivers it, and the stage view's touches,
// as the window's mouse button and the input script's records give them
// (queued, drained as the next tick does). Each step renders a frame.
enum class Road { kView, kStageView };

class HeldPointer {
 public:
  HeldPointer(Calendar& c, Road road) : m_c(c), m_road(road) {}
  bool down(Point p) { return send(MouseEventKind::kPress, p); }
  bool move(Point p) { return send(MouseEventKind::kMove, p); }
  bool up(Point p) { return send(MouseEventKind::kRelease, p); }

 private:
  bool send(MouseEventKind kind, Point p) {
    if (m_road == Road::kView) {
      m_c.movie.player.mouseInput(kind, p.x * 20, p.y * 20);
    } else {
      host::ZVStageView* view = m_c.movie.player.stageView();
      if (!view) return false;
      const host::TouchSample sample{host::kMouseTouchSource, float(p.x), float(p.y), m_time += 10};
      const std::span<const host::TouchSample> one(&sample, 1);
      if (kind == MouseEventKind::kPress) view->touchesBegan(one);
      else if (kind == MouseEventKind::kRelease) view->touchesEnded(one);
      else view->touchesMoved(one);
      // What the player's tick does first: the queue drained.
      m_c.movie.player.usePlayer([&](CorePlayer&) { m_c.movie.player.hostPlayer()->drainInputEvents(); });
    }
    return m_c.movie.step();
  }
  Calendar& m_c;
  Road m_road;
  uint32_t m_time = 0;
};

// The display state the list keeps for a button: 1 up, 2 over, 3 down
// (over and held), 4 out and held (showing its over state).
int32_t buttonState(Calendar& c, const char* name) {
  int32_t state = -1;
  c.movie.script([&](ScriptAccess& s) {
    auto* button = dynamic_cast<velmora::DisplayObject*>(object(s.get(s.document(), name)));
    if (button && button->coreObject())
      state = int32_t((button->coreObject()->flags() & kButtonStateMask) >> 13);
  });
  return state;
}

// A month, a day and a back button of the calendar, each pressed on its
// screen (reached by the taps), the point it is dragged off to (nothing's
// button there) and what its release on it shows.
struct HeldButton {
  const char* name;
  std::vector<Point> taps;
  Point at, off;
  const char* opens;  // the screen its release shows
  int32_t frameAfter;
  const char* pageClip;  // a day page that opens ("" none)
};
const HeldButton kHeldButtons[] = {
    {"ordibehesht_btn", {kMonthLists}, kMonthButtons[1], {100, 440}, "Ordibehesht's day list", 4, ""},
    {"far_btn1",
     {kMonthLists, kMonthButtons[0]},
     kDayButtons[0],
     {160, 20},
     "day 1's page",
     3,
     "days_details_farv_mov"},
    {"back_btn", {kMonthLists}, kBackToMenu, {100, 440}, "the menu", 1, ""},
};

double pageX(Calendar& c, const char* clip) {
  double x = 0;
  c.movie.script([&](ScriptAccess& s) { x = velmora::atomToNumber(s.get(s.get(s.document(), clip), "x")); });
  return x;
}

// A calendar on the held button's screen: that screen's picture, and where
// the page clip the button opens (if any) waits.
struct OnItsScreen {
  OnItsScreen(const HeldButton& held, Road road) : b(held), pointer(c, road) {}
  bool reach() {
    if (!c.movie.step(2)) return false;
    for (const Point& p : b.taps) {
      if (c.tap(p) < 1) return false;
    }
    if (!c.movie.step()) return false;
    before = c.movie.frame();
    closedAt = *b.pageClip ? pageX(c, b.pageClip) : 0;
    return true;
  }
  const HeldButton& b;
  Calendar c;
  HeldPointer pointer;
  TestCanvas before{0, 0};
  double closedAt = 0;
};

class HeldButtonPlay : public testing::TestWithParam<Road> {};

// Held, the button shows its pressed picture frame after frame; dragged
// off it shows its over look (here its normal picture), back on its
// pressed picture again, and the release on it acts.
TEST_P(HeldButtonPlay, ShowsItsPressedPictureWhileHeldAndOnAgainAfterADragOff) {
  for (const HeldButton& button : kHeldButtons) {
    SCOPED_TRACE(button.name);
    OnItsScreen on(button, GetParam());
    ASSERT_TRUE(on.reach());
    auto& [b, c, pointer, before, closedAt] = on;
    ASSERT_TRUE(pointer.down(b.at));
    EXPECT_EQ(buttonState(c, b.name), 3);
    const TestCanvas held = c.movie.frame();
    EXPECT_NE(held.pixels, before.pixels) << "the pressed picture shows";
    ASSERT_TRUE(c.movie.step(3));
    EXPECT_EQ(c.movie.frame().pixels, held.pixels) << "and stays while the pointer is held";
    ASSERT_TRUE(pointer.move(b.off));
    EXPECT_EQ(buttonState(c, b.name), 4);
    EXPECT_EQ(c.movie.frame().pixels, before.pixels) << "dragged off, the over look: the normal picture";
    ASSERT_TRUE(pointer.move(b.at));
    EXPECT_EQ(buttonState(c, b.name), 3);
    EXPECT_EQ(c.movie.frame().pixels, held.pixels) << "back on, pressed again";
    ASSERT_TRUE(pointer.up(b.at));
    ASSERT_TRUE(c.movie.step());
    EXPECT_EQ(c.frame(), b.frameAfter) << b.opens;
    if (*b.pageClip) {
      EXPECT_NE(pageX(c, b.pageClip), closedAt) << b.opens;
    }
  }
}

// Released outside, the button goes back up and nothing opens.
TEST_P(HeldButtonPlay, ReleasedOutsideItGoesBackUpAndActsNot) {
  for (const HeldButton& button : kHeldButtons) {
    SCOPED_TRACE(button.name);
    OnItsScreen on(button, GetParam());
    ASSERT_TRUE(on.reach());
    auto& [b, c, pointer, before, closedAt] = on;
    const int32_t screen = c.frame();
    ASSERT_TRUE(pointer.down(b.at));
    EXPECT_NE(c.movie.frame().pixels, before.pixels);
    ASSERT_TRUE(pointer.move(b.off));
    ASSERT_TRUE(pointer.up(b.off));
    ASSERT_TRUE(c.movie.step());
    EXPECT_EQ(buttonState(c, b.name), 1);
    EXPECT_EQ(c.frame(), screen);
    if (*b.pageClip) {
      EXPECT_EQ(pageX(c, b.pageClip), closedAt);
    }
    EXPECT_EQ(c.movie.frame().pixels, before.pixels);
  }
}

INSTANTIATE_TEST_SUITE_P(Roads, HeldButtonPlay, testing::Values(Road::kView, Road::kStageView),
                         [](const testing::TestParamInfo<Road>& info) {
                           return info.param == Road::kView ? "ThroughTheView" : "ThroughTheStageView";
                         });

// ---- the screens' display lists ----

// One object of a screen: its depth, instance name ("" unnamed), origin in
// stage pixels and 16.16 scale factors.
struct Row {
  int32_t depth;
  std::string name;
  double x, y;
  int32_t scaleX = 0x10000, scaleY = 0x10000;
  bool operator==(const Row& o) const {
    return depth == o.depth && name == o.name && std::abs(x - o.x) < 0.001 && std::abs(y - o.y) < 0.001 &&
           std::abs(scaleX - o.scaleX) <= 1 && std::abs(scaleY - o.scaleY) <= 1;
  }
};
std::ostream& operator<<(std::ostream& out, const Row& r) {
  return out << "{" << r.depth << " '" << r.name << "' " << r.x << ", " << r.y << " " << r.scaleX << " x "
             << r.scaleY << "}";
}

// The screen's rows, typed from the movie's description. The menu's
// Buttons stand at scale 1: the component takes its size from the
// placement's scale and sets the scale back to 1.
std::vector<Row> screenRows(int32_t frame) {
  struct Month {
    const char *button, *prefix, *shortName;
    int32_t days;
    double x, y;            // month button on the month list
    double titleX, titleY;  // title placement
    int32_t titleScaleY;    // 16.16
  };
  static const Month kMonths[12] = {
      {"farvardin_btn", "far", "farv", 31, 265.95, 40, 0, 0, 0x10000},
      {"ordibehesht_btn", "ord", "ord", 31, 154.55, 40, 158, 20.4, 41890},
      {"khordad_btn", "khor", "khor", 31, 48.55, 40, 0, 0, 0x10000},
      {"tir_btn", "tir", "tir", 31, 266.5, 126.4, 157, 24.4, 54909},
      {"mordad_btn", "mor", "mor", 31, 164.55, 121.4, 158, 20.4, 45432},
      {"shahrivar_btn", "sha", "sha", 31, 50.55, 118.4, 169, 23.4, 40119},
      {"mehr_btn", "meh", "meh", 30, 265.5, 211.4, 0, 0, 0x10000},
      {"aban_btn", "aba", "aba", 30, 155.55, 212.4, 155.55, 23.4, 43661},
      {"azar_btn", "aza", "aza", 30, 45.55, 213.4, 158, 23.4, 47204},
      {"dey_btn", "dey", "dey", 30, 266.5, 307.4, 158, 23.4, 58451},
      {"bahman_btn", "bah", "bah", 30, 154.55, 305.4, 157.55, 20.4, 37816},
      {"esfand_btn", "esf", "esf", 29, 44.55, 305.4, 157.55, 23.4, 45432},
  };
  static const double kDays[31][2] = {{32, 76.05},      {95, 76.05},      {157, 77.05},     {223, 77.05},
                                      {288.95, 78.05},  {32, 139.05},     {94, 139.05},     {157, 141.05},
                                      {220.95, 141.05}, {283.95, 142.05}, {31, 201.05},     {93, 203.05},
                                      {155, 204.05},    {221.95, 206.05}, {283.95, 207.05}, {31, 267.05},
                                      {93, 269.05},     {155, 271.05},    {218.95, 271.05}, {282.95, 272.05},
                                      {31, 329.05},     {93, 331.05},     {156, 332.05},    {219.95, 333.05},
                                      {282.95, 333.05}, {31, 387.05},     {94, 389.05},     {159, 391.05},
                                      {222.95, 392.05}, {287.95, 393.05}, {31, 448.05}};
  if (frame == 1)
    return {{1, "", 0, 0}, {2, "month_Lists", 44, 253}, {36, "About_Us", 44, 348.25}, {71, "", 0, 0}};
  if (frame == 2) {
    std::vector<Row> rows = {{1, "", 0, 0}, {2, "back_btn", 250.5, 456.55}};
    for (int32_t m = 0; m < 12; ++m)
      rows.push_back({4 + 2 * m, kMonths[m].button, kMonths[m].x, kMonths[m].y});
    return rows;
  }
  if (frame == 15) return {{3, "", 0, 0}, {4, "backtomenuD", 271, 456, 48486, 47803}};
  const int32_t n = frame - 2;
  const Month& m = kMonths[n - 1];
  const int32_t d = m.days;
  std::vector<Row> rows = {{1, "", 0, 0}, {2, "", 0, 0}};
  for (int32_t k = 1; k <= d; ++k)
    rows.push_back(
        {2 * k + 1, std::string(m.prefix) + "_btn" + std::to_string(k), kDays[k - 1][0], kDays[k - 1][1]});
  rows.push_back({2 * d + 3, "", m.titleX, m.titleY, 0x10000, m.titleScaleY});
  rows.push_back({2 * d + 4, "back" + std::to_string(n) + "btn", 271.5, 456.4, 48554, 48554});
  rows.push_back({2 * d + 6, std::string("days_details_") + m.shortName + "_mov", 603.5, 239.5});
  rows.push_back({2 * d + 9, std::string("back_to_") + m.shortName, n == 4 ? 711.5 : 711.05, 456.55});
  return rows;
}

std::vector<Row> stageRows(ScriptAccess& s) {
  std::vector<Row> rows;
  const Atom root = s.document();
  const int32_t children = velmora::atomToInt32(s.get(root, "numChildren"));
  for (int32_t i = 0; i < children; ++i) {
    const Atom child = s.call(root, "getChildAt", {s.number(i)});
    auto* display = dynamic_cast<velmora::DisplayObject*>(object(child));
    std::string name = s.text(s.get(child, "name"));
    if (name.starts_with("instance")) name.clear();
    const auto fixed = [](double v) { return int32_t(std::lround(v * 65536)); };
    rows.push_back({display && display->coreObject() ? display->coreObject()->depth() : -1, name,
                    velmora::atomToNumber(s.get(child, "x")), velmora::atomToNumber(s.get(child, "y")),
                    fixed(velmora::atomToNumber(s.get(child, "scaleX"))),
                    fixed(velmora::atomToNumber(s.get(child, "scaleY")))});
  }
  return rows;
}

TEST(MainTimelinePlay, EveryScreenShowsTheObjectsOfItsFrame) {
  Calendar c;
  ASSERT_TRUE(c.movie.step(2));
  // Forward through every screen, then the about page from the menu.
  for (const int32_t frame : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1, 15}) {
    SCOPED_TRACE(frame);
    ASSERT_TRUE(
        c.movie.script([&](ScriptAccess& s) { s.call(s.document(), "gotoAndStop", {s.number(frame)}); }));
    ASSERT_TRUE(c.movie.step());
    ASSERT_TRUE(c.movie.script([&](ScriptAccess& s) { EXPECT_EQ(stageRows(s), screenRows(frame)); }));
  }
  EXPECT_EQ(c.movie.trace().find("Error"), std::string::npos) << c.movie.trace();
}

// ---- the screens' pictures ----

// The frame just rendered against rsvg-convert's drawing of the frame
// table's screen (app_screens.py, plumo_frames.py's tolerances); with a
// size, the menu's Buttons are drawn as their up skin sliced at it.
void expectScreenMatches(Calendar& c, int32_t frame, const std::string& size = "") {
  const std::string stem = base::test::scratchPath("app_screen_" + std::to_string(frame));
  std::string error;
  ASSERT_TRUE(writePng(c.movie.frame(), stem + ".png", &error)) << error;
  const std::string command = std::string(PLUMO_DEBIAN_PYTHON) + " " + PLUMO_APP_SCREENS + " " +
                              PLUMO_APP_FRAMES + " " + PLUMO_FRAMES_TO_SVG + " " + PLUMO_RSVG_CONVERT + " " +
                              std::to_string(frame) + " " + stem + ".png " + stem + "-work " + size;
  EXPECT_EQ(std::system(command.c_str()), 0) << "frame " << frame << ": " << stem << ".png";
}

TEST(MainTimelinePlay, TheMenuMatchesTheFrameTableWithItsButtonsSkinned) {
  Calendar c;
  ASSERT_TRUE(c.movie.step(2));
  std::string size;
  ASSERT_TRUE(c.movie.script([&](ScriptAccess& s) {
    const Atom button = s.get(s.document(), "month_Lists");
    size = s.text(s.get(button, "width")) + " " + s.text(s.get(button, "height"));
  }));
  expectScreenMatches(c, 1, size);
}

TEST(MainTimelinePlay, TheMonthListAndTheAboutPageMatchTheFrameTable) {
  Calendar c;
  ASSERT_TRUE(c.movie.step(2));
  for (const int32_t frame : {2, 15}) {
    ASSERT_TRUE(
        c.movie.script([&](ScriptAccess& s) { s.call(s.document(), "gotoAndStop", {s.number(frame)}); }));
    ASSERT_TRUE(c.movie.step());
    expectScreenMatches(c, frame);
  }
}

}  // namespace
}  // namespace main_timeline_play
}  // namespace player::test
