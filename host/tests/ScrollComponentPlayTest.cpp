// The application block's scrolling classes in played movies, through the
// script harness: ScrollEvent's members and text; ScrollBar's range, the
// clamped position and its events, the layout of arrows, track and thumb,
// the thumb's size rules, a held track paging on the virtual clock, the
// thumb dragged with the player's own pointer input (past either end, on a
// track no longer than the thumb, and a bar taken off the stage
// mid-drag), and the horizontal bar's transposed layout; BaseScrollPane's
// choice of bars from its policies and content (and a fixed horizontal
// range), its layout, the wheel and the disabled overlay.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>
#include <algorithm>

#include "app/AppBlock.h"
#include "app/appAbc.h"
#include "app/movie/embedded/EmbeddedMovie.h"
#include "base/tests/ExternalTool.h"
#include "host/tests/ComponentProbes.h"
#include "host/tests/ScriptHarness.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
namespace app = velmora::abc::app;
using namespace probes;
using velmora::kFalseAtom;
using velmora::kNullObjectAtom;
using velmora::kTrueAtom;

constexpr int32_t kWidth = 320, kHeight = 240;

// The skins a scroll bar's parts make, each a one-frame sprite of a
// rectangle of the size given, so a part's skin is known by its class, and
// the bar's own symbol, whose placeholder a new bar measures (15 thick).
const struct {
  const char* name;
  int32_t width, height;
} kSkins[] = {
    {"ScrollArrowDown_upSkin", 15, 14},
    {"ScrollArrowDown_overSkin", 15, 14},
    {"ScrollArrowDown_downSkin", 15, 14},
    {"ScrollArrowDown_disabledSkin", 15, 14},
    {"ScrollArrowUp_upSkin", 15, 14},
    {"ScrollArrowUp_overSkin", 15, 14},
    {"ScrollArrowUp_downSkin", 15, 14},
    {"ScrollArrowUp_disabledSkin", 15, 14},
    {"ScrollThumb_upSkin", 15, 10},
    {"ScrollThumb_overSkin", 15, 10},
    {"ScrollThumb_downSkin", 15, 10},
    {"ScrollTrack_skin", 15, 10},
    {"pz.controls.ScrollBar", 15, 100},
    {"ScrollBar_thumbIcon", 7, 7},
    {"Button_upSkin", 20, 20},
};

// A movie of the block's stub binding the skins; its second frame places a
// scroll pane symbol of 100 x 100 px as "pane" at 160, 20. Frames follow at
// 200 a second (5 ms a tick), the document the block's plain dynamic clip.
std::vector<uint8_t> scrollMovie() {
  mw::Movie m(10, {0, kWidth * 20, 0, kHeight * 20}, 200.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  m.add(mw::setBackgroundColor({255, 255, 255, 255}));
  std::vector<mw::Symbol> symbols;
  for (const auto& skin : kSkins) symbols.push_back({rectangleSprite(m, skin.width, skin.height), skin.name});
  const uint16_t pane = rectangleSprite(m, 100, 100, {0, 160, 0, 255});
  symbols.push_back({pane, "pz.containers.BaseScrollPane"});
  symbols.push_back({0, "pz.core.ComponentShim"});
  m.add(mw::doAbc2(1, "", app::kStub));
  m.add(mw::symbolClass(symbols));
  m.showFrame();
  m.frame().place(1, pane).at(3200, 400).name("pane");
  for (int32_t i = 0; i < 400; ++i) m.showFrame();
  return m.fws();
}

Atom part(Atom bar, uint32_t slotId) { return slotOf(bar, slotId); }
double position(ScriptAccess& s, Atom bar) { return number(s.get(bar, "scrollPosition")); }
bool visible(ScriptAccess& s, Atom o) { return s.get(o, "visible") == kTrueAtom; }
double yOf(ScriptAccess& s, Atom o) { return number(s.get(o, "y")); }
double heightOf(ScriptAccess& s, Atom o) { return number(s.get(o, "height")); }

// A new bar of the length, drawn once.
Atom newBar(ScriptAccess& s, double length, const char* direction = "vertical") {
  const Atom bar = s.construct("pz.controls.ScrollBar");
  s.set(bar, "direction", s.string(direction));
  s.call(bar, "setSize", {s.number(15), s.number(length)});
  s.call(bar, "drawNow");
  return bar;
}
void range(ScriptAccess& s, Atom bar, double page, double minimum, double maximum) {
  s.call(bar, "setScrollProperties", {s.number(page), s.number(minimum), s.number(maximum)});
}
// The "scroll" events heard: direction, delta and position of each.
struct Moves {
  std::vector<std::string> directions;
  std::vector<double> deltas, positions;
};
Moves movesOf(ScriptAccess& s, Atom heard) {
  Moves moves;
  for (int32_t i = 0; i < lengthOf(s, heard); ++i) {
    const Atom e = heardAt(heard, uint32_t(i));
    moves.directions.push_back(s.text(s.get(e, "direction")));
    moves.deltas.push_back(number(s.get(e, "delta")));
    moves.positions.push_back(number(s.get(e, "position")));
  }
  return moves;
}

class ScrollPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(movie.loaded());
    ASSERT_TRUE(movie.step(2));
    play([](ScriptAccess& s) { s.call(s.document(), "stop"); });
  }
  void play(const std::function<void(ScriptAccess&)>& use) { ASSERT_TRUE(movie.script(use)); }
  // Pointer input at a stage pixel: 1 move, 3 press, 4 release.
  void pointer(MouseEventKind kind, int32_t x, int32_t y) { movie.player.mouseInput(kind, x * 20, y * 20); }
  ScriptHarness movie{&appblock::descriptor(), scrollMovie()};
};

// ---- ScrollEvent ----

TEST_F(ScrollPlay, AScrollEventKeepsItsValuesAndWritesThemOut) {
  play([](ScriptAccess& s) {
    const Atom e =
        s.construct("pz.events.ScrollEvent", {s.string("horizontal"), s.number(-2.5), s.number(7.5)});
    const Atom copy = s.call(e, "clone");
    for (const Atom event : {e, copy}) {
      EXPECT_EQ(s.text(s.get(event, "type")), "scroll");
      EXPECT_EQ(s.get(event, "bubbles"), kFalseAtom);
      EXPECT_EQ(s.get(event, "cancelable"), kFalseAtom);
      EXPECT_EQ(s.text(s.get(event, "direction")), "horizontal");
      EXPECT_EQ(number(s.get(event, "delta")), -2.5);
      EXPECT_EQ(number(s.get(event, "position")), 7.5);
      EXPECT_EQ(className(event), "ScrollEvent");
      EXPECT_EQ(s.text(s.call(event, "toString")),
                "[ScrollEvent type=\"scroll\" bubbles=false cancelable=false direction=\"horizontal\" "
                "delta=-2.5 position=7.5]");
    }
    EXPECT_NE(copy, e) << "clone makes a new event";
    const Atom odd = s.construct("pz.events.ScrollEvent", {s.string("diagonal"), s.number(5), s.number(15)});
    EXPECT_EQ(s.text(s.get(odd, "direction")), "diagonal") << "stored unchecked";
    EXPECT_EQ(s.text(s.get(s.classNamed("pz.events.ScrollEvent"), "SCROLL")), "scroll");
  });
}

// ---- ScrollBar ----

TEST_F(ScrollPlay, ANewBarIsDisabledWithAHiddenThumb) {
  play([](ScriptAccess& s) {
    const Atom bar = s.construct("pz.controls.ScrollBar");
    EXPECT_EQ(position(s, bar), 0);
    EXPECT_EQ(number(s.get(bar, "minScrollPosition")), 0);
    EXPECT_EQ(number(s.get(bar, "maxScrollPosition")), 0);
    EXPECT_EQ(number(s.get(bar, "pageSize")), 10);
    EXPECT_EQ(number(s.get(bar, "lineScrollSize")), 1);
    EXPECT_EQ(number(s.get(bar, "pageScrollSize")), 10) << "the page size while 0 is stored";
    EXPECT_EQ(s.text(s.get(bar, "direction")), "vertical");
    EXPECT_EQ(s.get(bar, "enabled"), kFalseAtom);
    EXPECT_EQ(s.get(bar, "focusEnabled"), kFalseAtom);
    EXPECT_FALSE(visible(s, part(bar, app::slot::ScrollBar_thumb)));
    EXPECT_EQ(heightOf(s, part(bar, app::slot::ScrollBar_thumb)), 12);
    for (const uint32_t child : {app::slot::ScrollBar_upArrow, app::slot::ScrollBar_downArrow,
                                 app::slot::ScrollBar_track, app::slot::ScrollBar_thumb})
      EXPECT_EQ(s.get(part(bar, child), "enabled"), kFalseAtom);
    EXPECT_EQ(number(s.get(s.classNamed("pz.controls.ScrollBar"), "WIDTH")), 15);
    // The children from the bottom: track, thumb, down arrow, up arrow.
    const uint32_t order[] = {app::slot::ScrollBar_track, app::slot::ScrollBar_thumb,
                              app::slot::ScrollBar_downArrow, app::slot::ScrollBar_upArrow};
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(s.call(bar, "getChildAt", {s.number(i)}), part(bar, order[i]));
    // The parts' skins come from the bar's maps.
    s.call(bar, "drawNow");
    EXPECT_EQ(className(slotOf(part(bar, app::slot::ScrollBar_upArrow), app::slot::BaseButton_background)),
              "ScrollArrowUp_disabledSkin");
    EXPECT_EQ(className(slotOf(part(bar, app::slot::ScrollBar_track), app::slot::BaseButton_background)),
              "ScrollTrack_skin");
  });
}

// A 100-long bar with (10, 0, 90): the layout, the clamped position and
// each effective move heard once, the silent clamps.
TEST_F(ScrollPlay, TheBarClampsItsPositionAndReportsEachMove) {
  play([](ScriptAccess& s) {
    const Atom bar = newBar(s, 100);
    range(s, bar, 10, 0, 90);
    const Atom heard = hear(s, bar, "scroll", "heard");
    const Atom thumb = part(bar, app::slot::ScrollBar_thumb);
    const Atom track = part(bar, app::slot::ScrollBar_track);
    EXPECT_EQ(s.get(bar, "enabled"), kTrueAtom);
    EXPECT_EQ(yOf(s, part(bar, app::slot::ScrollBar_downArrow)), 86);
    EXPECT_EQ(yOf(s, track), 14);
    EXPECT_EQ(heightOf(s, track), 72);
    EXPECT_EQ(heightOf(s, thumb), 13) << "7.2 raised to the shortest thumb";
    EXPECT_EQ(yOf(s, thumb), 14);
    EXPECT_TRUE(visible(s, thumb));

    s.set(bar, "scrollPosition", s.number(45));
    EXPECT_EQ(yOf(s, thumb), 43.5);
    s.set(bar, "scrollPosition", s.number(500));
    EXPECT_EQ(position(s, bar), 90);
    s.set(bar, "scrollPosition", s.number(90));
    s.set(bar, "scrollPosition", s.number(NAN));
    EXPECT_EQ(position(s, bar), 90) << "a NaN position is refused";
    const Moves moves = movesOf(s, heard);
    EXPECT_EQ(moves.deltas, (std::vector<double>{45, 45}));
    EXPECT_EQ(moves.positions, (std::vector<double>{45, 90}));
    EXPECT_EQ(moves.directions, (std::vector<std::string>{"vertical", "vertical"}));

    s.call(bar, "setScrollPosition", {s.number(30), kFalseAtom});
    EXPECT_EQ(position(s, bar), 30);
    EXPECT_EQ(yOf(s, thumb), 14 + 59.0 / 3) << "the thumb moves, silently";
    s.set(bar, "scrollPosition", s.number(45));
    range(s, bar, 10, 0, 20);
    EXPECT_EQ(position(s, bar), 20) << "clamped into the new range";
    EXPECT_EQ(lengthOf(s, heard), 3) << "setScrollProperties sends nothing";

    for (const double refused : {0.0, -3.0, double(NAN)}) {
      s.set(bar, "pageSize", s.number(refused));
      s.set(bar, "lineScrollSize", s.number(refused));
    }
    EXPECT_EQ(number(s.get(bar, "pageSize")), 10);
    EXPECT_EQ(number(s.get(bar, "lineScrollSize")), 1);
    s.set(bar, "pageScrollSize", s.number(-1));
    EXPECT_EQ(number(s.get(bar, "pageScrollSize")), 10);

    // The minimum and maximum setters reset the page step.
    s.call(bar, "setScrollProperties", {s.number(20), s.number(0), s.number(100), s.number(5)});
    EXPECT_EQ(number(s.get(bar, "pageScrollSize")), 5);
    s.set(bar, "maxScrollPosition", s.number(200));
    EXPECT_EQ(number(s.get(bar, "pageScrollSize")), 20);

    range(s, bar, 10, 5, 5);
    EXPECT_EQ(s.get(bar, "enabled"), kFalseAtom);
    EXPECT_EQ(s.get(thumb, "enabled"), kFalseAtom);
    EXPECT_FALSE(visible(s, thumb));
  });
}

// The thumb hides on a track of 12 or less (a 40-long bar) and shows at
// least 13 long on one of 12.5.
TEST_F(ScrollPlay, TheThumbHidesOnAShortTrack) {
  play([](ScriptAccess& s) {
    const struct {
      double length;
      bool shown;
      double height;
    } rows[] = {{40, false, 12}, {40.5, true, 13}, {28, false, 12}, {20, false, 12}};
    for (const auto& row : rows) {
      SCOPED_TRACE(row.length);
      const Atom bar = newBar(s, row.length);
      range(s, bar, 10, 0, 90);
      EXPECT_EQ(visible(s, part(bar, app::slot::ScrollBar_thumb)), row.shown);
      EXPECT_EQ(heightOf(s, part(bar, app::slot::ScrollBar_thumb)), row.height);
      EXPECT_GE(heightOf(s, part(bar, app::slot::ScrollBar_track)), 0);
      EXPECT_GE(yOf(s, part(bar, app::slot::ScrollBar_downArrow)), 14) << "never above the up arrow";
    }
  });
}

// The bar on the document at (100, 20), 100 long with (10, 0, 90).
Atom placedBar(ScriptAccess& s, double length = 100) {
  const Atom bar = newBar(s, length);
  s.call(bar, "move", {s.number(100), s.number(20)});
  s.call(s.document(), "addChild", {bar});
  s.set(s.document(), "bar", bar);
  range(s, bar, 10, 0, 90);
  hear(s, bar, "scroll", "heard");
  return bar;
}

// The arrows step a line and stop at the ends; the press does not bubble
// past the bar. A held track pages toward the pointer's place on the
// virtual clock (the pointer beside the bar, so nothing rolls out): 10,
// then 20 after the repeat delay, 25 after the interval, then nothing.
TEST_F(ScrollPlay, ArrowsStepALineAndAHeldTrackPagesToThePointer) {
  play([](ScriptAccess& s) {
    const Atom bar = placedBar(s);
    const Atom bubbled = hear(s, s.document(), "buttonDown", "bubbled");
    const auto press = [&](uint32_t child) {
      const Atom button = part(bar, child);
      s.call(button, "dispatchEvent", {s.construct("plumo.events.MouseEvent", {s.string("mouseDown")})});
      s.call(button, "dispatchEvent", {s.construct("plumo.events.MouseEvent", {s.string("mouseUp")})});
    };
    press(app::slot::ScrollBar_upArrow);
    EXPECT_EQ(position(s, bar), 0);
    press(app::slot::ScrollBar_downArrow);
    press(app::slot::ScrollBar_downArrow);
    EXPECT_EQ(position(s, bar), 2);
    EXPECT_EQ(lengthOf(s, s.get(s.document(), "heard")), 2);
    EXPECT_EQ(lengthOf(s, bubbled), 0) << "stopped at the bar";
    s.call(bar, "setScrollPosition", {s.number(0), kFalseAtom});
  });
  // Position 25 lies 20 px down the 72-px track: stage y 20 + 14 + 20.
  pointer(MouseEventKind::kMove, 300, 54);
  play([](ScriptAccess& s) {
    const Atom track = part(s.get(s.document(), "bar"), app::slot::ScrollBar_track);
    EXPECT_EQ(number(s.get(track, "mouseY")), 20);
    s.call(track, "dispatchEvent", {s.construct("plumo.events.MouseEvent", {s.string("mouseDown")})});
  });
  for (int32_t ms = 0; ms < 800; ms += 5) movie.player.tick();
  play([](ScriptAccess& s) {
    const Moves moves = movesOf(s, s.get(s.document(), "heard"));
    EXPECT_EQ(moves.positions, (std::vector<double>{1, 2, 10, 20, 25}));
    // Pressed at the current position's place: nothing.
    const Atom bar = s.get(s.document(), "bar");
    const Atom track = part(bar, app::slot::ScrollBar_track);
    s.call(track, "dispatchEvent", {s.construct("plumo.events.MouseEvent", {s.string("mouseUp")})});
    s.call(track, "dispatchEvent", {s.construct("plumo.events.MouseEvent", {s.string("mouseDown")})});
    s.call(track, "dispatchEvent", {s.construct("plumo.events.MouseEvent", {s.string("mouseUp")})});
    EXPECT_EQ(lengthOf(s, s.get(s.document(), "heard")), 5);
  });
}

// The thumb taken in its middle with the player's pointer follows it
// anywhere on the stage, clamped to the track, and the release anywhere
// ends the drag.
TEST_F(ScrollPlay, ADraggedThumbFollowsThePointerWithinTheTrack) {
  play([](ScriptAccess& s) { placedBar(s); });
  // The thumb covers bar y 14..27: stage y 34..47; its middle at 40.
  pointer(MouseEventKind::kMove, 107, 40);
  pointer(MouseEventKind::kPress, 107, 40);
  play([](ScriptAccess& s) {
    const Atom bar = s.get(s.document(), "bar");
    EXPECT_EQ(slotOf(bar, app::slot::ScrollBar_inDrag), kTrueAtom);
    EXPECT_EQ(s.get(bar, "mouseChildren"), kFalseAtom);
    EXPECT_EQ(number(slotOf(bar, app::slot::ScrollBar_thumbScrollOffset)), 6);
  });
  pointer(MouseEventKind::kMove, 250, 50);  // 10 px down, beside the bar
  play([](ScriptAccess& s) {
    const Atom bar = s.get(s.document(), "bar");
    EXPECT_EQ(yOf(s, part(bar, app::slot::ScrollBar_thumb)), 24) << "its top moved 10 px";
    EXPECT_DOUBLE_EQ(position(s, bar), 10.0 / 59 * 90);
  });
  pointer(MouseEventKind::kMove, 250, 230);
  play([](ScriptAccess& s) { EXPECT_EQ(position(s, s.get(s.document(), "bar")), 90); });
  pointer(MouseEventKind::kMove, 10, 0);
  play([](ScriptAccess& s) { EXPECT_EQ(position(s, s.get(s.document(), "bar")), 0); });
  pointer(MouseEventKind::kRelease, 10, 0);
  pointer(MouseEventKind::kMove, 250, 100);
  play([](ScriptAccess& s) {
    const Atom bar = s.get(s.document(), "bar");
    EXPECT_EQ(position(s, bar), 0) << "released: moves no longer drag";
    EXPECT_EQ(slotOf(bar, app::slot::ScrollBar_inDrag), kFalseAtom);
    EXPECT_EQ(s.get(bar, "mouseChildren"), kTrueAtom);
    EXPECT_EQ(slotOf(part(bar, app::slot::ScrollBar_thumb), app::slot::BaseButton__mouseStateLocked),
              kFalseAtom);
    EXPECT_EQ(lengthOf(s, s.get(s.document(), "heard")), 3);
  });
}

// A track as long as the thumb (13) leaves no room: a drag keeps the
// minimum; a bar taken off the stage mid-drag ends the drag.
TEST_F(ScrollPlay, ADragWithoutRoomOrOffTheStageStaysSound) {
  play([](ScriptAccess& s) {
    const Atom bar = placedBar(s, 41);
    EXPECT_EQ(heightOf(s, part(bar, app::slot::ScrollBar_track)), 13);
    EXPECT_TRUE(visible(s, part(bar, app::slot::ScrollBar_thumb)));
  });
  pointer(MouseEventKind::kMove, 107, 40);
  pointer(MouseEventKind::kPress, 107, 40);
  pointer(MouseEventKind::kMove, 107, 200);
  play([](ScriptAccess& s) {
    const Atom bar = s.get(s.document(), "bar");
    EXPECT_EQ(slotOf(bar, app::slot::ScrollBar_inDrag), kTrueAtom);
    EXPECT_EQ(position(s, bar), 0);
    s.call(s.document(), "removeChild", {bar});
    EXPECT_EQ(slotOf(bar, app::slot::ScrollBar_inDrag), kFalseAtom);
    EXPECT_EQ(s.get(bar, "mouseChildren"), kTrueAtom);
    EXPECT_EQ(slotOf(part(bar, app::slot::ScrollBar_thumb), app::slot::BaseButton__mouseStateLocked),
              kFalseAtom);
    range(s, bar, 10, 0, 90);
  });
  pointer(MouseEventKind::kMove, 107, 100);
  play([](ScriptAccess& s) {
    EXPECT_EQ(position(s, s.get(s.document(), "bar")), 0) << "the stage no longer drags it";
  });
}

// Rotation -90 with a horizontal scale of -1 transposes the layout.
TEST_F(ScrollPlay, AHorizontalBarSwapsItsSizesAndSaysSo) {
  play([](ScriptAccess& s) {
    const Atom bar = s.construct("pz.controls.ScrollBar");
    const auto matrix = [&] {
      const Atom m = s.get(s.get(bar, "transform"), "matrix");
      std::vector<double> terms;
      for (const char* term : {"a", "b", "c", "d"})
        terms.push_back(std::round(number(s.get(m, term)) * 1e9) / 1e9 + 0.0);
      return terms;
    };
    s.call(bar, "drawNow");
    s.set(bar, "direction", s.string("horizontal"));
    EXPECT_EQ(number(s.get(bar, "rotation")), -90);
    EXPECT_EQ(matrix(), (std::vector<double>{0, 1, 1, 0})) << "(x, y) shown at (y, x)";
    EXPECT_TRUE(flagged(s, bar, "size"));
    s.call(bar, "setSize", {s.number(200), s.number(15)});
    EXPECT_EQ(number(s.get(bar, "width")), 200);
    EXPECT_EQ(number(s.get(bar, "height")), 15);
    EXPECT_EQ(number(slotOf(bar, app::slot::UIComponent__width)), 15) << "the base width is the thickness";
    s.call(bar, "drawNow");
    EXPECT_EQ(heightOf(s, part(bar, app::slot::ScrollBar_track)), 172);
    s.set(bar, "direction", s.string("horizontal"));
    EXPECT_FALSE(flagged(s, bar, "size")) << "the same direction: nothing";
    range(s, bar, 10, 0, 90);
    const Atom heard = hear(s, bar, "scroll", "heard");
    s.set(bar, "scrollPosition", s.number(30));
    EXPECT_EQ(movesOf(s, heard).directions, (std::vector<std::string>{"horizontal"}));
    s.set(bar, "direction", s.string("vertical"));
    EXPECT_EQ(number(s.get(bar, "rotation")), 0);
    EXPECT_EQ(matrix(), (std::vector<double>{1, 0, 0, 1}));
  });
}

// The embedded movie's menu with a horizontal bar of 198 at (40, 100),
// range (10, 0, 90) at 30: its parts in its own vertical layout are the up
// arrow at 0, the track at 14 (170 long), the thumb at 65 (17 long) with its
// icon at (5, 5), the down arrow at 184; shown transposed, each part's skin
// is the movie's character under the matrix that swaps x and y. The
// player's frame against rsvg-convert's drawing of those characters from
// the generator's frame table over the frame drawn with the bar hidden
// (placed_characters.py, plumo_frames.py's tolerances).
TEST(ScrollBarRender, AHorizontalBarDrawsItsSkinsTransposed) {
  const auto embedded = appmovie::embeddedMovie();
  ScriptHarness movie(&appblock::descriptor(), std::vector<uint8_t>(embedded.begin(), embedded.end()));
  ASSERT_TRUE(movie.step(1));
  ASSERT_TRUE(movie.script([](ScriptAccess& s) {
    s.call(s.document(), "stop");
    const Atom bar = s.construct("pz.controls.ScrollBar");
    s.set(bar, "direction", s.string("horizontal"));
    s.call(bar, "setSize", {s.number(198), s.number(15)});
    s.call(bar, "move", {s.number(40), s.number(100)});
    range(s, bar, 10, 0, 90);
    s.call(bar, "setScrollPosition", {s.number(30), kFalseAtom});
    s.call(s.document(), "addChild", {bar});
    s.set(s.document(), "bar", bar);
    s.call(bar, "drawNow");
    const Atom thumb = part(bar, app::slot::ScrollBar_thumb);
    EXPECT_EQ(boxOf(s, thumb), (std::vector<double>{0, 65, 15, 17}));
    EXPECT_EQ(boxOf(s, part(bar, app::slot::ScrollBar_track)), (std::vector<double>{0, 14, 15, 170}));
    EXPECT_EQ(number(s.get(slotOf(thumb, app::slot::LabelButton_icon), "x")), 5);
    EXPECT_EQ(number(s.get(slotOf(thumb, app::slot::LabelButton_icon), "y")), 5);
    s.set(bar, "visible", kFalseAtom);
  }));
  ASSERT_TRUE(movie.step(1));
  const std::string stem = base::test::scratchPath("horizontal_bar");
  std::string error;
  ASSERT_TRUE(writePng(movie.frame(), stem + "-under.png", &error)) << error;
  ASSERT_TRUE(movie.script([](ScriptAccess& s) { s.set(s.get(s.document(), "bar"), "visible", kTrueAtom); }));
  ASSERT_TRUE(movie.step(1));
  ASSERT_TRUE(writePng(movie.frame(), stem + ".png", &error)) << error;
  // Character, bar-local place (px) and the skin's scale along the bar.
  const struct {
    int32_t character;
    double x, y, lengthScale;
  } parts[] = {
      {5, 0, 14, 170.0 / 148}, {25, 0, 65, 17.0 / 52}, {31, 5, 70, 1}, {26, 0, 184, 1}, {23, 0, 0, 1}};
  std::ostringstream command;
  command << PLUMO_DEBIAN_PYTHON << " " << PLUMO_PLACED_CHARACTERS << " " << PLUMO_APP_FRAMES << " "
          << PLUMO_FRAMES_TO_SVG << " " << PLUMO_RSVG_CONVERT << " " << stem << "-under.png " << stem
          << ".png " << stem << "-work";
  for (const auto& p : parts)
    command << " " << p.character << " 0 1 " << p.lengthScale << " 0 " << 40 * 20 + p.y * 20 << " "
            << 100 * 20 + p.x * 20;
  EXPECT_EQ(std::system(command.str().c_str()), 0) << command.str();
}

// ---- BaseScrollPane ----

constexpr const char* kPane = "pz.containers.BaseScrollPane";

// A new pane of 100 x 100 with the policies (null: left unset), the
// padding and the content size, laid out.
Atom newPane(ScriptAccess& s, const char* vertical, const char* horizontal, double padding, double width,
             double height) {
  const Atom pane = s.construct(kPane);
  s.call(pane, "setSize", {s.number(100), s.number(100)});
  if (vertical) s.set(pane, "verticalScrollPolicy", s.string(vertical));
  if (horizontal) s.set(pane, "horizontalScrollPolicy", s.string(horizontal));
  s.call(pane, "setStyle", {s.string("contentPadding"), s.number(padding)});
  callProtected(s, pane, kPane, "setContentSize", {s.number(width), s.number(height)});
  s.call(pane, "drawNow");
  return pane;
}

// Each row: the policies, padding and content, then the bars shown and
// the content area; a shown bar sits at the area's edge with its range.
TEST_F(ScrollPlay, ThePaneChoosesItsBarsFromPoliciesAndContent) {
  const struct {
    const char* name;
    const char *vertical, *horizontal;
    double padding, width, height;
    bool vShown, hShown;
    double availableWidth, availableHeight;
  } rows[] = {
      {"content inside", "auto", "auto", 0, 90, 90, false, false, 100, 100},
      {"as high as the area", "auto", "auto", 0, 90, 100, false, false, 100, 100},
      {"wider: the horizontal bar brings the vertical one", "auto", "auto", 0, 150, 90, true, true, 85, 85},
      {"higher: the vertical bar brings the horizontal one", "auto", "auto", 0, 95, 120, true, true, 85, 85},
      {"vertical off", "off", "auto", 0, 150, 95, false, true, 100, 85},
      {"policies unset", nullptr, nullptr, 0, 150, 150, false, false, 100, 100},
      {"policies in capitals", "ON", "ON", 0, 150, 150, false, false, 100, 100},
      {"padding 2", "auto", "auto", 2, 50, 50, false, false, 96, 96},
      {"both on", "on", "on", 5, 10, 10, true, true, 75, 75},
  };
  play([&](ScriptAccess& s) {
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      const Atom pane = newPane(s, row.vertical, row.horizontal, row.padding, row.width, row.height);
      const Atom v = s.get(pane, "verticalScrollBar");
      const Atom h = s.get(pane, "horizontalScrollBar");
      EXPECT_EQ(visible(s, v), row.vShown);
      EXPECT_EQ(visible(s, h), row.hShown);
      EXPECT_EQ(number(slotOf(pane, app::slot::BaseScrollPane_availableWidth)), row.availableWidth);
      EXPECT_EQ(number(slotOf(pane, app::slot::BaseScrollPane_availableHeight)), row.availableHeight);
      EXPECT_EQ(number(s.get(v, "maxScrollPosition")), row.height - row.availableHeight);
      EXPECT_EQ(number(s.get(h, "maxScrollPosition")), row.width - row.availableWidth);
      EXPECT_EQ(number(s.get(pane, "verticalPageScrollSize")), row.availableHeight);
      EXPECT_EQ(number(s.get(pane, "horizontalPageScrollSize")), row.availableWidth);
      if (row.vShown) {
        EXPECT_EQ(boxOf(s, v),
                  (std::vector<double>{100 - 15 - row.padding, row.padding, 15, row.availableHeight}));
      }
      if (row.hShown) {
        EXPECT_EQ(boxOf(s, h),
                  (std::vector<double>{row.padding, 100 - 15 - row.padding, row.availableWidth, 15}));
      }
      EXPECT_EQ(number(s.get(pane, "maxVerticalScrollPosition")),
                std::max(0.0, row.height - row.availableHeight));
    }
  });
}

// The content size recorded once; the page sizes ask for a layout first;
// the skin that names no class draws no background, one that does is
// child 0 at the pane's size; the bars get the pane's styles.
TEST_F(ScrollPlay, ThePaneLaysOutOnDemandAndPassesItsStylesOn) {
  play([](ScriptAccess& s) {
    const Atom fresh = s.construct(kPane);
    s.call(fresh, "setSize", {s.number(100), s.number(60)});
    EXPECT_TRUE(std::isnan(number(slotOf(fresh, app::slot::BaseScrollPane_availableHeight))));
    EXPECT_EQ(number(s.get(fresh, "verticalPageScrollSize")), 60) << "a synchronous layout first";
    callProtected(s, fresh, kPane, "setContentSize", {s.number(0), s.number(0)});
    EXPECT_FALSE(flagged(s, fresh, "size")) << "the same size";
    callProtected(s, fresh, kPane, "setContentSize", {s.number(0), s.number(80)});
    EXPECT_TRUE(flagged(s, fresh, "size"));
    s.call(fresh, "drawNow");
    EXPECT_EQ(slotOf(fresh, app::slot::BaseScrollPane_background), kNullObjectAtom);
    EXPECT_EQ(number(s.get(fresh, "numChildren")), 2) << "the two bars, no background";

    s.call(fresh, "setStyle", {s.string("skin"), s.string("Button_upSkin")});
    s.call(fresh, "setStyle", {s.string("thumbUpSkin"), s.string("Button_upSkin")});
    s.call(fresh, "drawNow");
    const Atom background = slotOf(fresh, app::slot::BaseScrollPane_background);
    EXPECT_EQ(className(background), "Button_upSkin");
    EXPECT_EQ(s.call(fresh, "getChildAt", {s.number(0)}), background);
    EXPECT_EQ(boxOf(s, background), (std::vector<double>{0, 0, 100, 60}));
    const Atom v = s.get(fresh, "verticalScrollBar");
    EXPECT_EQ(s.text(s.call(v, "getStyle", {s.string("thumbUpSkin")})), "Button_upSkin");
    EXPECT_EQ(number(s.get(fresh, "verticalLineScrollSize")), 4);
    s.set(fresh, "verticalLineScrollSize", s.number(7));
    EXPECT_EQ(number(s.get(v, "lineScrollSize")), 7);
    const Atom styles = s.call(s.classNamed(kPane), "getStyleDefinition");
    EXPECT_EQ(number(s.get(styles, "disabledAlpha")), 0.5);
    EXPECT_EQ(s.text(s.get(styles, "skin")), "ScrollPane_upSkin");
    EXPECT_EQ(s.text(s.get(styles, "downArrowUpSkin")), "ScrollArrowDown_upSkin") << "the bar's table";
  });
}

// With fixed horizontal scrolling the stored range stands for the content
// width: none shows no horizontal bar whatever the content, a range shows
// the bar with it, and a new content width alone is not a change.
TEST_F(ScrollPlay, AFixedHorizontalRangeStandsForTheContentWidth) {
  play([](ScriptAccess& s) {
    const Atom pane = s.construct(kPane);
    s.call(pane, "setSize", {s.number(100), s.number(100)});
    s.set(pane, "horizontalScrollPolicy", s.string("auto"));
    object(pane)->coerceAndSetSlotAtom(app::slot::BaseScrollPane_useFixedHorizontalScrolling - 1, kTrueAtom);
    callProtected(s, pane, kPane, "setContentSize", {s.number(500), s.number(50)});
    s.call(pane, "drawNow");
    const Atom h = s.get(pane, "horizontalScrollBar");
    EXPECT_FALSE(visible(s, h)) << "a fixed range of 0";
    EXPECT_EQ(number(slotOf(pane, app::slot::BaseScrollPane_availableHeight)), 100);

    object(pane)->coerceAndSetSlotAtom(app::slot::BaseScrollPane__maxHorizontalScrollPosition - 1,
                                       s.number(30));
    s.call(pane, "invalidate", {s.string("size")});
    s.call(pane, "drawNow");
    EXPECT_TRUE(visible(s, h));
    EXPECT_EQ(number(s.get(h, "maxScrollPosition")), 30);

    callProtected(s, pane, kPane, "setContentSize", {s.number(600), s.number(50)});
    EXPECT_FALSE(flagged(s, pane, "size")) << "only the width is new";
    EXPECT_EQ(number(slotOf(pane, app::slot::BaseScrollPane_contentWidth)), 500);
  });
}

// Wheel 3 with line size 4 from 20 gives 8 and one pane event; -3 moves
// down by 12; a disabled pane, one without its vertical bar and content
// no taller than the area take nothing.
TEST_F(ScrollPlay, TheWheelScrollsThePaneVertically) {
  play([](ScriptAccess& s) {
    const auto wheel = [&](Atom pane, int32_t delta) {
      s.call(pane, "dispatchEvent",
             {s.construct("plumo.events.MouseEvent", {s.string("mouseWheel"), kTrueAtom, kFalseAtom,
                                                      s.number(0), s.number(0), kNullObjectAtom, kFalseAtom,
                                                      kFalseAtom, kFalseAtom, kFalseAtom, s.number(delta)})});
    };
    const Atom pane = newPane(s, "auto", "auto", 0, 90, 200);
    s.set(pane, "verticalScrollPosition", s.number(20));
    const Atom heard = hear(s, pane, "scroll", "paneHeard");
    wheel(pane, 3);
    EXPECT_EQ(number(s.get(pane, "verticalScrollPosition")), 8);
    const Moves moves = movesOf(s, heard);
    EXPECT_EQ(moves.directions, (std::vector<std::string>{"vertical"}));
    EXPECT_EQ(moves.deltas, (std::vector<double>{3}));
    EXPECT_EQ(moves.positions, (std::vector<double>{8}));
    wheel(pane, -3);
    EXPECT_EQ(number(s.get(pane, "verticalScrollPosition")), 20);
    wheel(pane, 10);
    EXPECT_EQ(number(s.get(pane, "verticalScrollPosition")), 0);
    EXPECT_EQ(lengthOf(s, heard), 3) << "also a wheel that hits the end";

    s.set(pane, "enabled", kFalseAtom);
    wheel(pane, -3);
    EXPECT_EQ(lengthOf(s, heard), 3);
    for (const auto& [v, h, height] : {std::tuple{"off", "auto", 200.0}, std::tuple{"auto", "auto", 100.0}}) {
      const Atom other = newPane(s, v, h, 0, 90, height);
      const Atom otherHeard = hear(s, other, "scroll", "otherHeard");
      wheel(other, -3);
      EXPECT_EQ(lengthOf(s, otherHeard), 0) << v << " " << height;
    }
  });
}

// The placed pane of 100 x 100 with padding 5, disabled: the overlay over
// the content area at half alpha, the pane's last child; enabled again it
// goes; the same enabled state again changes nothing.
TEST_F(ScrollPlay, ADisabledPaneLaysItsOverlayOverTheContentArea) {
  play([](ScriptAccess& s) {
    const Atom pane = s.call(s.document(), "getChildByName", {s.string("pane")});
    EXPECT_EQ(number(s.get(pane, "width")), 100);
    s.call(pane, "setStyle", {s.string("contentPadding"), s.number(5)});
    s.set(pane, "enabled", kFalseAtom);
    s.call(pane, "drawNow");
    const Atom overlay = slotOf(pane, app::slot::BaseScrollPane_disabledOverlay);
    EXPECT_EQ(boxOf(s, overlay), (std::vector<double>{5, 5, 90, 90}));
    EXPECT_EQ(number(s.get(overlay, "alpha")), 0.5);
    EXPECT_EQ(s.call(pane, "getChildAt", {s.number(number(s.get(pane, "numChildren")) - 1)}), overlay);
    EXPECT_EQ(s.get(s.get(pane, "verticalScrollBar"), "enabled"), kFalseAtom);
    s.set(pane, "enabled", kTrueAtom);
    s.call(pane, "drawNow");
    EXPECT_EQ(s.call(pane, "contains", {overlay}), kFalseAtom);
    s.set(pane, "enabled", kTrueAtom);
    EXPECT_FALSE(flagged(s, pane, "state"));
  });
}

}  // namespace
}  // namespace player::test
