// The player's redraw-region outlines on a played movie: the host's display
// answers the player's switch, so a pass outlines what it redrew in the
// player's colour, and turning the outlines off repaints the whole stage,
// so no outline stays behind where the next frames draw nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/tests/HeadlessPlayer.h"
#include "host/tests/MovingSquare.h"
#include "host/tests/PlayedObjects.h"
#include "player/core/CorePlayer.h"
#include "render/raster/Canvas.h"
#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/TagEncoders.h"

namespace {

using player::test::pixelAt;

// The pixels of the last frame that are neither the background nor the
// square's colour.
int32_t otherPixels(render::Canvas& canvas, uint32_t background, uint32_t square) {
  int32_t count = 0;
  for (int32_t y = 0; y < canvas.height(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(canvas.getBits()) +
                                                        y * canvas.getRowBytes());
    for (int32_t x = 0; x < canvas.width(); ++x) count += row[x] != background && row[x] != square;
  }
  return count;
}

TEST(RedrawRegionsPlay, OutlinesFollowThePlayersSwitchAndLeaveNothingWhenTurnedOff) {
  player::test::HeadlessPlayer player;
  std::string error;
  ASSERT_TRUE(player.load(player::test::movingSquareMovie(moviewriter::Rgba{255, 255, 255, 255}), &error))
      << error;
  ASSERT_TRUE(player.playFrame());
  const uint32_t square = pixelAt(*player.frame(), 10, 10), background = pixelAt(*player.frame(), 90, 90);
  ASSERT_NE(square, background);
  EXPECT_EQ(otherPixels(*player.frame(), background, square), 0)
      << "no outlines unless the player shows them";

  player.usePlayer([](CorePlayer& core) {
    core.renderSettings().setRedrawRegionColor(0xFF0000FF);
    core.renderSettings().showRedrawRegions(true);
  });
  ASSERT_TRUE(player.playFrame());
  const int32_t outlined = otherPixels(*player.frame(), background, square);
  EXPECT_GT(outlined, 0) << "the moved square's region is outlined";
  EXPECT_EQ(pixelAt(*player.frame(), 90, 90), background) << "only what was redrawn";

  player.usePlayer([](CorePlayer& core) { core.renderSettings().showRedrawRegions(false); });
  ASSERT_TRUE(player.playFrame());
  EXPECT_EQ(otherPixels(*player.frame(), background, square), 0) << "the whole stage was painted again";
  EXPECT_EQ(pixelAt(*player.frame(), 70, 10), square);
}

}  // namespace
