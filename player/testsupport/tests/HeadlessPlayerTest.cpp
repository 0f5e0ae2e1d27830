// The headless harness plays a writer-made movie frame by frame: the pixels
// follow the rectangle it moves and stay where nothing moves.
#include "player/testsupport/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/movie/writer/Movie.h"
#include "render/raster/Canvas.h"

namespace {

// A 100x100 stage with a 20x20 red square at x = 0, 40 and 60 in frames 1 to 3;
// the movie loops.
std::vector<uint8_t> movingSquare() {
  moviewriter::Movie made(10, {0, 2000, 0, 2000}, 24.0);
  moviewriter::ShapeDef square;
  square.rectangle({0, 400, 0, 400}, square.addFill(moviewriter::FillStyle::solid({255, 0, 0, 255})));
  const uint16_t id = made.defineShape(square, 3);
  made.frame().place(1, id).at(0, 0);
  made.showFrame();
  made.frame().modify(1).at(800, 0);
  made.showFrame();
  made.frame().modify(1).at(1200, 0);
  made.showFrame();
  return made.fws();
}

uint32_t pixelAt(render::Canvas& canvas, int32_t x, int32_t y) {
  const auto* row = reinterpret_cast<const uint8_t*>(canvas.getBits()) + y * canvas.getRowBytes();
  return reinterpret_cast<const uint32_t*>(row)[x];
}

TEST(HeadlessPlayerTest, FramesFollowTheMovingSquare) {
  player::test::HeadlessPlayer player;
  std::string error;
  ASSERT_TRUE(player.load(movingSquare(), &error)) << error;
  EXPECT_EQ(player.frameCount(), 3);
  EXPECT_EQ(player.width(), 100);
  EXPECT_EQ(player.height(), 100);
  // Per frame: inside the square's first place, its second, its third, and a corner it never reaches.
  // The fourth frame is the first again: the loop starts over from the first frame's placements.
  const int32_t probes[4][2] = {{10, 10}, {50, 10}, {70, 10}, {10, 90}};
  std::vector<std::vector<uint32_t>> frames;
  for (int32_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(player.playFrame()) << "frame " << i + 1;
    std::vector<uint32_t> seen;
    for (const auto& probe : probes) seen.push_back(pixelAt(*player.frame(), probe[0], probe[1]));
    frames.push_back(seen);
  }
  EXPECT_EQ(player.renderedFrames(), 4);
  EXPECT_FALSE(player.quit());
  const uint32_t red = frames[0][0], background = frames[0][3];
  ASSERT_NE(red, background);
  const std::vector<std::vector<uint32_t>> expected = {{red, background, background, background},
                                                       {background, red, background, background},
                                                       {background, background, red, background},
                                                       {red, background, background, background}};
  EXPECT_EQ(frames, expected);
}

TEST(HeadlessPlayerTest, RefusesBytesThatAreNoMovie) {
  player::test::HeadlessPlayer player;
  const std::vector<uint8_t> bytes = {'F', 'W', 'S', 10, 8, 0, 0, 0};
  std::string error;
  EXPECT_FALSE(player.load(bytes, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(player.playFrame());
}

}  // namespace
