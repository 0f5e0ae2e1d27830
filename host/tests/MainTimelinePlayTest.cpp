// The calendar's document class in the embedded movie, played as the
// application through the script harness with its fifteen frame scripts
// counted: start-up on the menu (both buttons configured, the parameter
// guard), the guard's rule for each kind of entry, every tap between the
// menu, the month list, the day lists and the about page (one frame-script
// run each), repeated entries that register their listeners again, a tap
// on the caption over a button, and a held press.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/AppBlock.h"
#include "app/appAbc.h"
#include "app/movie/embedded/EmbeddedMovie.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/MovieClipClasses.h"
#include "host/tests/ScriptHarness.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/values/AtomConversions.h"

namespace player::test {
namespace {

namespace app = velmora::abc::app;
using velmora::Atom;

constexpr uint32_t kFrameScripts[15] = {
    app::method::MainTimeline_frame1,  app::method::MainTimeline_frame2,  app::method::MainTimeline_frame3,
    app::method::MainTimeline_frame4,  app::method::MainTimeline_frame5,  app::method::MainTimeline_frame6,
    app::method::MainTimeline_frame7,  app::method::MainTimeline_frame8,  app::method::MainTimeline_frame9,
    app::method::MainTimeline_frame10, app::method::MainTimeline_frame11, app::method::MainTimeline_frame12,
    app::method::MainTimeline_frame13, app::method::MainTimeline_frame14, app::method::MainTimeline_frame15};

// Stage points inside each button of the movie.
struct Point {
  int32_t x, y;
};
constexpr Point kMonthLists = {60, 284}, kAboutUs = {60, 380}, kBackToMenu = {250, 456},
                kBackToMenuFromAbout = {271, 456}, kCaptionOverButton = {166, 284};
// The month buttons on the month list, months 1 to 12.
constexpr Point kMonthButtons[12] = {{266, 40},  {155, 40},  {49, 40},  {266, 126}, {165, 121}, {51, 118},
                                     {266, 211}, {156, 212}, {46, 213}, {266, 307}, {155, 305}, {45, 305}};

std::vector<uint8_t> movieBytes() {
  const auto embedded = appmovie::embeddedMovie();
  return {embedded.begin(), embedded.end()};
}

velmora::ScriptObject* object(Atom value) {
  return static_cast<velmora::ScriptObject*>(velmora::atomPtr(value));
}

// The class names of the display object's children, in depth order.
std::vector<std::string> childClasses(ScriptAccess& s, Atom parent) {
  std::vector<std::string> names;
  const int32_t children = velmora::atomToInt32(s.get(parent, "numChildren"));
  for (int32_t i = 0; i < children; ++i)
    names.push_back(s.text(object(s.call(parent, "getChildAt", {s.number(i)}))->traits()->name()->asAtom()));
  return names;
}

struct Calendar {
  CountingBlock block{appblock::descriptor(), kFrameScripts};
  ScriptHarness movie{block, movieBytes(), Content::kApplication};

  int32_t frame() {
    int32_t current = 0;
    movie.script(
        [&](ScriptAccess& s) { current = velmora::atomToInt32(s.get(s.document(), "currentFrame")); });
    return current;
  }
  // Taps and reports the frame-script runs the tap caused.
  int32_t tap(Point p) {
    const int32_t before = movie.frameScriptRuns();
    EXPECT_TRUE(movie.tap(p.x, p.y));
    return movie.frameScriptRuns() - before;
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
      if (k.applied)
        EXPECT_EQ(s.text(object(s.get(s.document(), "__initPropsDict"))->getAtomProperty(button)), "1");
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
    // Back to the menu through the month list's back button: the day
    // lists' back buttons are not wired yet, so the test goes to frame 2.
    ASSERT_TRUE(c.movie.script([&](ScriptAccess& s) { s.call(s.document(), "gotoAndStop", {s.number(2)}); }));
    EXPECT_EQ(c.tap(kBackToMenu), 1);
    ASSERT_EQ(c.frame(), 1);
  }
  EXPECT_EQ(c.movie.trace().find("Error"), std::string::npos) << c.movie.trace();
  ASSERT_TRUE(c.movie.step(24));
  EXPECT_EQ(c.frame(), 1) << "the timeline stays stopped";
}

TEST(MainTimelinePlay, ScreensEnteredAgainRegisterTheirListenersOnce) {
  Calendar c;
  ASSERT_TRUE(c.movie.step(2));
  // Menu, month list, menu, month list: then one tap, one move.
  EXPECT_EQ(c.tap(kMonthLists), 1);
  EXPECT_EQ(c.tap(kBackToMenu), 1);
  EXPECT_EQ(c.tap(kMonthLists), 1);
  const int32_t before = c.movie.frameScriptRuns();
  EXPECT_EQ(c.tap(kBackToMenu), 1);
  EXPECT_EQ(c.frame(), 1);
  EXPECT_EQ(c.movie.frameScriptRuns() - before, 1);
  // About, menu, about, then one tap back.
  EXPECT_EQ(c.tap(kAboutUs), 1);
  EXPECT_EQ(c.tap(kBackToMenuFromAbout), 1);
  EXPECT_EQ(c.tap(kAboutUs), 1);
  EXPECT_EQ(c.tap(kBackToMenuFromAbout), 1);
  EXPECT_EQ(c.frame(), 1);
  ASSERT_TRUE(c.movie.step(24));
  EXPECT_EQ(c.frame(), 1);
}

TEST(MainTimelinePlay, ATapOnTheCaptionOverAButtonReachesNoButton) {
  Calendar c;
  ASSERT_TRUE(c.movie.step(2));
  EXPECT_EQ(c.tap(kCaptionOverButton), 0) << "the caption's shape is the hit, and the root the target";
  EXPECT_EQ(c.frame(), 1);
}

TEST(MainTimelinePlay, AHeldPressShowsTheDownSkinWithoutAMove) {
  Calendar c;
  ASSERT_TRUE(c.movie.step(2));
  c.movie.player.mouseInput(3, kMonthLists.x * 20, kMonthLists.y * 20);
  ASSERT_TRUE(c.movie.step(1));
  EXPECT_EQ(c.frame(), 1);
  EXPECT_EQ(c.movie.frameScriptRuns(), 1);
  ASSERT_TRUE(c.movie.script([&](ScriptAccess& s) {
    const Atom button = s.get(s.document(), "month_Lists");
    const std::vector<std::string> skins = childClasses(s, button);
    EXPECT_NE(std::find(skins.begin(), skins.end(), "Button_downSkin"), skins.end());
  }));
}

}  // namespace
}  // namespace player::test
