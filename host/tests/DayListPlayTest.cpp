// The calendar's day-list screens and day pages in the embedded movie,
// played as the application through the script harness: every named
// button tapped from its screen and every one of the 365 pages opened and
// closed once (the frame, the frame-script runs, the detail clip's frame
// and the places of the clip and its back button after each tap, and each
// open page's pixels against its bitmaps decoded from the movie), then the
// rows of the detail view's rules: another day opened after a close, a day
// handler on an open page, a screen left with its page open, the fourth
// month's back button placed apart, Esfand's 29 days, and a screen entered
// three times whose taps still act once.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "binding/display/MovieClipClasses.h"
#include "host/tests/CalendarPlay.h"
#include "vm/core/values/AtomConversions.h"

namespace player::test {
// The file's own names, apart from those of the play tests built beside it.
namespace day_list_play {
namespace {

using namespace calendar;
using velmora::Atom;

// Typed from the movie's description, months 1 to 12: the day prefix, the
// short name of the detail clip and its back button, the days, the handler
// suffix of the view and back-to-month-list handlers.
struct Month {
  const char *prefix, *shortName;
  int32_t days;
  const char* suffix;
};
constexpr Month kMonths[12] = {{"far", "farv", 31, ""},  {"ord", "ord", 31, "2"},  {"khor", "khor", 31, "3"},
                               {"tir", "tir", 31, "4"},  {"mor", "mor", 31, "5"},  {"sha", "sha", 31, "6"},
                               {"meh", "meh", 30, "7"},  {"aba", "aba", 30, "8"},  {"aza", "aza", 30, "9"},
                               {"dey", "dey", 30, "10"}, {"bah", "bah", 30, "11"}, {"esf", "esf", 29, "12"}};

std::string clipName(const Month& m) { return std::string("days_details_") + m.shortName + "_mov"; }
std::string clipBackName(const Month& m) { return std::string("back_to_") + m.shortName; }

// Where a month's detail clip and its back button stand.
struct Page {
  int32_t clipFrame;
  double clipX, clipY, backX, backY;
};
constexpr double kOpenX = 159.5, kOpenBackX = 258.05, kClosedX = 603.5, kClosedBackX = 711.05;

struct DayLists : CalendarWorld {
  Page page(const Month& m) {
    Page p{};
    movie.script([&](ScriptAccess& s) {
      const Atom clip = s.get(s.document(), clipName(m).c_str());
      const Atom back = s.get(s.document(), clipBackName(m).c_str());
      p = {velmora::atomToInt32(s.get(clip, "currentFrame")), velmora::atomToNumber(s.get(clip, "x")),
           velmora::atomToNumber(s.get(clip, "y")), velmora::atomToNumber(s.get(back, "x")),
           velmora::atomToNumber(s.get(back, "y"))};
    });
    return p;
  }
  void expectOpen(const Month& m, int32_t day) {
    const Page p = page(m);
    EXPECT_EQ(p.clipFrame, day);
    EXPECT_EQ(p.clipX, kOpenX);
    EXPECT_EQ(p.clipY, 239.5);
    EXPECT_EQ(p.backX, kOpenBackX);
    EXPECT_EQ(p.backY, 456.55);
  }
  void expectClosed(const Month& m, int32_t day, double backX = kClosedBackX) {
    const Page p = page(m);
    EXPECT_EQ(p.clipFrame, day);
    EXPECT_EQ(p.clipX, kClosedX);
    EXPECT_EQ(p.clipY, 239.5);
    EXPECT_EQ(p.backX, backX);
    EXPECT_EQ(p.backY, 456.55);
  }
  // Calls the document's method by name with a null event, as a listener would be.
  void callHandler(const std::string& name) {
    ASSERT_TRUE(movie.script(
        [&](ScriptAccess& s) { s.call(s.document(), name.c_str(), {velmora::kNullObjectAtom}); }));
  }
  void gotoAndStop(int32_t frame) {
    ASSERT_TRUE(
        movie.script([&](ScriptAccess& s) { s.call(s.document(), "gotoAndStop", {s.number(frame)}); }));
  }
  // Keeps the frame just rendered, which shows the page of the day open on
  // the main timeline's frame, for checkPages.
  void keepPage(int32_t frame, int32_t day) {
    const std::string path =
        base::test::scratchPath("day_page_" + std::to_string(frame) + "_" + std::to_string(day) + ".png");
    std::string error;
    ASSERT_TRUE(writePng(movie.frame(), path, &error)) << error;
    pages.push_back(std::to_string(frame) + " " + std::to_string(day) + " " + path);
  }
  // Every kept page against its bitmaps decoded from the movie (day_pages.py).
  void checkPages() {
    const std::string listing = base::test::scratchPath("day_pages.txt");
    {
      std::ofstream out(listing);
      for (const std::string& line : pages) out << line << "\n";
    }
    const std::string command =
        std::string(PLUMO_DEBIAN_PYTHON) + " " + PLUMO_DAY_PAGES + " " + PLUMO_APP_FRAMES + " " + listing;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    for (const std::string& line : pages) std::remove(line.substr(line.rfind(' ') + 1).c_str());
    std::remove(listing.c_str());
  }
  std::vector<std::string> pages;  // "FRAME DAY PATH"

  // From the month list into month n's day list.
  void enter(int32_t n) {
    ASSERT_EQ(frame(), 2);
    EXPECT_EQ(tap(kMonthButtons[n - 1]), 1);
    ASSERT_EQ(frame(), n + 2);
  }
};

// A third of the year a case (one world each, so the shards split the
// year): the menu, the month list, each month's screen with every page
// opened and closed from its buttons, back to the menu and the about page.
class EveryPage : public testing::TestWithParam<int32_t> {};

TEST_P(EveryPage, OpensAndClosesFromItsButtonsOnEveryScreen) {
  const int32_t first = GetParam(), last = first + 3;
  DayLists c;
  ASSERT_TRUE(c.movie.step(2));
  EXPECT_EQ(c.tap(kMonthLists), 1);
  for (int32_t n = first; n <= last; ++n) {
    const Month& m = kMonths[n - 1];
    SCOPED_TRACE(m.prefix);
    c.enter(n);
    c.expectClosed(m, 1, n == 4 ? 711.5 : kClosedBackX);
    for (int32_t day = 1; day <= m.days; ++day) {
      SCOPED_TRACE(day);
      EXPECT_EQ(c.tap(kDayButtons[day - 1]), 0) << "a page moves no timeline";
      EXPECT_EQ(c.frame(), n + 2);
      c.expectOpen(m, day);
      c.keepPage(n + 2, day);
      EXPECT_EQ(c.tap(kClosePage), 0);
      EXPECT_EQ(c.frame(), n + 2);
      c.expectClosed(m, day);
    }
    EXPECT_EQ(c.tap(kBackToMonthList), 1);
    EXPECT_EQ(c.frame(), 2);
  }
  EXPECT_EQ(c.tap(kBackToMenu), 1);
  EXPECT_EQ(c.frame(), 1);
  EXPECT_EQ(c.tap(kAboutUs), 1);
  EXPECT_EQ(c.frame(), 15);
  EXPECT_EQ(c.tap(kBackToMenuFromAbout), 1);
  EXPECT_EQ(c.frame(), 1);
  ASSERT_TRUE(c.movie.step(24));
  EXPECT_EQ(c.frame(), 1) << "the timeline stays stopped";
  EXPECT_EQ(c.movie.frameScriptRuns(), 1 + 1 + 4 * 2 + 3);
  c.checkPages();
  EXPECT_EQ(c.movie.trace().find("Error"), std::string::npos) << c.movie.trace();
}

INSTANTIATE_TEST_SUITE_P(Months, EveryPage, testing::Values(1, 5, 9),
                         [](const testing::TestParamInfo<int32_t>& info) {
                           return "From" + std::to_string(info.param);
                         });

TEST(DayListPlay, TheDetailViewKeepsItsRulesAcrossOpeningsAndVisits) {
  DayLists c;
  ASSERT_TRUE(c.movie.step(2));
  EXPECT_EQ(c.tap(kMonthLists), 1);
  const Month& farvardin = kMonths[0];
  c.enter(1);

  // A tap over a day button beneath the open page reaches the clip: nothing moves.
  EXPECT_EQ(c.tap(kDayButtons[8]), 0);
  c.expectOpen(farvardin, 9);
  EXPECT_EQ(c.tap(kDayButtons[0]), 0);
  c.expectOpen(farvardin, 9);
  const TestCanvas nine = c.movie.frame();

  // Open A, close, open B: B is what the first render shows.
  EXPECT_EQ(c.tap(kClosePage), 0);
  c.expectClosed(farvardin, 9);
  EXPECT_EQ(c.tap(kDayButtons[2]), 0);
  c.expectOpen(farvardin, 3);
  const TestCanvas three = c.movie.frame();
  EXPECT_EQ(c.tap(kClosePage), 0);
  EXPECT_EQ(c.tap(kDayButtons[8]), 0);
  EXPECT_EQ(c.movie.compareFrame(nine, "day_page_reopened", 0).maxChannelDifference, 0)
      << "day 9 at once, never day 3";

  // A day handler on the open page shows its day in place.
  c.callHandler("far3");
  ASSERT_TRUE(c.movie.step());
  c.expectOpen(farvardin, 3);
  EXPECT_EQ(c.movie.compareFrame(three, "day_page_in_place", 0).maxChannelDifference, 0);
  // The view handler alone opens on whatever frame the clip stands on.
  c.callHandler("backtofarvlst");
  c.expectClosed(farvardin, 3);
  ASSERT_TRUE(c.movie.script([&](ScriptAccess& s) { s.call(s.document(), "view_moviclp"); }));
  c.expectOpen(farvardin, 3);

  // Leaving with the page open and coming back: off stage at frame 1.
  c.gotoAndStop(2);
  ASSERT_TRUE(c.movie.step());
  c.enter(1);
  c.expectClosed(farvardin, 1);

  // The fourth month's back button stands at 711.5 until the first close.
  EXPECT_EQ(c.tap(kBackToMonthList), 1);
  c.enter(4);
  c.expectClosed(kMonths[3], 1, 711.5);
  c.callHandler("backtotirlst");
  c.expectClosed(kMonths[3], 1, 711.05);

  // Esfand: days 1 to 29 and nothing for a 30th.
  EXPECT_EQ(c.tap(kBackToMonthList), 1);
  c.enter(12);
  ASSERT_TRUE(c.movie.script([&](ScriptAccess& s) {
    for (const char* name : {"esf30", "esf31", "esf_btn30", "esf_btn31"})
      EXPECT_EQ(s.get(s.document(), name), velmora::kAtomUndefined) << name;
    EXPECT_NE(s.get(s.document(), "esf29"), velmora::kAtomUndefined);
  }));
  EXPECT_EQ(c.tap(kDayButtons[29]), 0);
  c.expectClosed(kMonths[11], 1);
  EXPECT_EQ(c.tap(kDayButtons[28]), 0);
  c.expectOpen(kMonths[11], 29);
  EXPECT_EQ(c.movie.trace().find("Error"), std::string::npos) << c.movie.trace();

  // A null detail clip: the handler throws TypeError 1009 at its first
  // step, and the steps after it are not taken (the button stays).
  struct NullClip {
    const char* handler;
    double backX;  // the clip's back button after the throw
  };
  for (const NullClip& k : {NullClip{"esf3", kClosedBackX}, NullClip{"backtoesflst", kOpenBackX}}) {
    SCOPED_TRACE(k.handler);
    c.callHandler(k.backX == kClosedBackX ? "backtoesflst" : "esf3");
    ASSERT_TRUE(c.movie.script([&](ScriptAccess& s) {
      const Atom clip = s.get(s.document(), "days_details_esf_mov");
      s.set(s.document(), "days_details_esf_mov", velmora::kNullObjectAtom);
      const ScriptAccess::Thrown thrown =
          s.thrown([&] { s.call(s.document(), k.handler, {velmora::kNullObjectAtom}); });
      EXPECT_EQ(thrown.errorClass, "TypeError");
      EXPECT_EQ(thrown.id, 1009);
      EXPECT_EQ(velmora::atomToNumber(s.get(s.get(s.document(), "back_to_esf"), "x")), k.backX);
      s.set(s.document(), "days_details_esf_mov", clip);
    }));
  }
}

// The day handlers and the detail clip's back handler of month 1, counted.
constexpr uint32_t kFarvardinHandlers[] = {app::method::MainTimeline_far1, app::method::MainTimeline_far31,
                                           app::method::MainTimeline_backtofarvlst,
                                           app::method::MainTimeline_backtomonthlist};

TEST(DayListPlay, AScreenEnteredThreeTimesActsOnceATap) {
  CountingBlock block{appblock::descriptor(), kFarvardinHandlers};
  ScriptHarness movie{block, movieBytes(), Content::kApplication};
  ASSERT_TRUE(movie.step(2));
  for (int32_t visit = 0; visit < 3; ++visit) {
    ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
      s.call(s.document(), "gotoAndStop", {s.number(2)});
      s.call(s.document(), "gotoAndStop", {s.number(3)});
    }));
  }
  // The third entry's instances, and the script run on them twice more.
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    auto* timeline = static_cast<velmora::MovieClipObject*>(object(s.document()));
    timeline->runFrameScript(2);
    timeline->runFrameScript(2);
  }));
  struct Tap {
    Point at;
    int32_t runs;
  };
  for (const Tap& t : {Tap{kDayButtons[0], 1}, Tap{kClosePage, 1}, Tap{kDayButtons[30], 1},
                       Tap{kClosePage, 1}, Tap{kBackToMonthList, 1}}) {
    const int32_t before = movie.frameScriptRuns();
    ASSERT_TRUE(movie.tap(t.at.x, t.at.y));
    EXPECT_EQ(movie.frameScriptRuns() - before, t.runs) << t.at.x << ", " << t.at.y;
  }
  EXPECT_EQ(movie.trace().find("Error"), std::string::npos) << movie.trace();
}

}  // namespace
}  // namespace day_list_play
}  // namespace player::test
