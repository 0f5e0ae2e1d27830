// Pan drags on a played stage: the list's pan rectangle shows a part of
// the stage at twice its size, and a press outside any button then drags
// that part about with the pointer, as the input file's pointer records
// deliver it through the stage view, never past the stage's edges.
//
// The scene: a 320 x 480 stage filled with grey, a black stripe at x 150 to
// 160 and a button at the bottom left; the pan rectangle is the stage's top
// right quarter (x 160 to 320, y 0 to 240), shown over the whole 320 x 480
// window, so a device pixel is half a stage pixel and the stage's right edge
// stands on the window's right edge.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/HeadlessHostPlayer.h"
#include "host/InputScript.h"
#include "host/assembly/ZVPlayer.h"
#include "host/display/ZVStageView.h"
#include "host/tests/ViewPlayMovies.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/TagEncoders.h"

namespace {

namespace mw = moviewriter;

uint16_t rectangle(mw::Movie& m, int32_t x, int32_t y, int32_t w, int32_t h, mw::Rgba colour) {
  mw::ShapeDef shape;
  shape.rectangle({x * 20, (x + w) * 20, y * 20, (y + h) * 20}, shape.addFill(mw::FillStyle::solid(colour)));
  return m.defineShape(shape, 1);
}

std::vector<uint8_t> panMovie() {
  mw::Movie m(10, {0, 320 * 20, 0, 480 * 20}, 24.0);
  m.frame().place(1, rectangle(m, 0, 0, 320, 480, {0x80, 0x80, 0x80, 255}));
  m.frame().place(2, rectangle(m, 150, 0, 10, 480, {0, 0, 0, 255}));
  mw::ButtonRecord up;
  up.states =
      mw::ButtonRecord::Up | mw::ButtonRecord::Over | mw::ButtonRecord::Down | mw::ButtonRecord::HitTest;
  up.characterId = rectangle(m, 0, 400, 80, 80, {0xFF, 0, 0, 255});
  const mw::ButtonRecord records[] = {up};
  m.frame().place(3, m.defineButton2(records));
  m.showFrame();
  return m.fws();
}

class PanDragPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(player.load(panMovie(), &error)) << error;
    ASSERT_TRUE(player.playFrame());
    player.usePlayer([](CorePlayer& p) {
      p.displayList()->setPanRect({160 * 20, 320 * 20, 0, 240 * 20});
      p.displays().updateStageLayout(p.displayList(), player::PlayerDisplayLists::kLayoutSettingChanged);
    });
    ASSERT_TRUE(player.playFrame());
  }
  // The input file's records, delivered through the stage view as the
  // headless run does, drained as the shell's tick drains the queue, then
  // a frame.
  void input(const std::string& lines) {
    plumohost::InputScript script;
    std::string error;
    ASSERT_TRUE(plumohost::InputScript::parse(lines, &script, &error)) << error;
    for (const plumohost::InputRecord& record : script.records)
      plumohost::InputScript::deliverPointer(record, *player.stageView());
    player.usePlayer([&](CorePlayer&) { player.hostPlayer()->drainInputEvents(); });
    ASSERT_TRUE(player.playFrame());
  }
  player::SRECT panRect() {
    player::SRECT r{};
    player.inspectStage([&](player::DisplayList& list) { r = list.panRect(); });
    return r;
  }
  host::HeadlessHostPlayer player;
};

std::string text(const player::SRECT& r) {
  return std::to_string(r.xmin) + " " + std::to_string(r.xmax) + " " + std::to_string(r.ymin) + " " +
         std::to_string(r.ymax);
}

// The Part's limit case and its other side: a finger moving 30 pixels left
// while the stage's right edge stands on the window's leaves the rectangle
// where it is; 30 to the right shows 30 device pixels (15 stage pixels)
// more on the left, which brings the stripe in; 320 further right stops at
// the stage's left edge; the release ends the drag.
TEST_F(PanDragPlayTest, ThePanRectangleFollowsThePointerAndNeverLeavesTheStage) {
  EXPECT_EQ(host::test::frameRgb(*player.frame(), 20, 100), 0x808080u)
      << "the stripe is left of the shown part";
  input("0 down 100 100\n0 move 70 100\n");
  EXPECT_EQ(text(panRect()), "3200 6400 0 4800") << "at the right edge: no further right";
  input("0 move 100 100\n");
  EXPECT_EQ(text(panRect()), "2900 6100 0 4800");
  EXPECT_EQ(host::test::frameRgb(*player.frame(), 20, 100), 0u) << "the stripe shows at device x 10 to 30";
  input("0 move 420 100\n");
  EXPECT_EQ(text(panRect()), "0 3200 0 4800") << "held at the stage's left edge";
  input("0 up 420 100\n0 move 300 100\n");
  EXPECT_EQ(text(panRect()), "0 3200 0 4800") << "a move after the release drags nothing";
}

// The button under the press keeps the pointer: no pan drag starts.
TEST_F(PanDragPlayTest, APressOnAButtonStartsNoPanDrag) {
  player.usePlayer([](CorePlayer& p) {
    p.displayList()->setPanRect({0, 160 * 20, 240 * 20, 480 * 20});
    p.displays().updateStageLayout(p.displayList(), player::PlayerDisplayLists::kLayoutSettingChanged);
  });
  ASSERT_TRUE(player.playFrame());
  input("0 down 40 420\n0 move 100 300\n0 up 100 300\n");
  EXPECT_EQ(text(panRect()), "0 3200 4800 9600");
}

}  // namespace
