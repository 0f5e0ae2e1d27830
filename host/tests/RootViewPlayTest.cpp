// The root view turns the played stage: device turns of an auto-orienting
// application run in two timed halves on the headless run loop, each half
// laying the stage out again, and the rendered frames follow the layout
// (the square of the first half, then the turned shape) with the movie's
// stage fitted whole into each. Headless, the screen is the movie's own
// stage, so an unturned run renders at the stage's size. Full screen with a
// source rectangle shows that part of the stage scaled onto the screen
// between black bars, the layout the display context gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "host/HeadlessHostPlayer.h"
#include "host/display/ZVStandaloneViewController.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "render/geometry/Geometry.h"
#include "render/raster/Canvas.h"
#include "host/tests/ViewPlayMovies.h"

namespace {

std::vector<uint8_t> sampleMovie() {
  std::ifstream file(PLUMO_SAMPLE_MOVIE, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

using Size = std::pair<int32_t, int32_t>;

// Plays frames until one of another size than the last comes (or the
// limit), returning the sizes rendered in order, repeats folded.
std::vector<Size> playSizes(host::HeadlessHostPlayer& player, int32_t frames) {
  std::vector<Size> sizes;
  for (int32_t i = 0; i < frames && player.playFrame(); ++i) {
    const Size size{player.frame()->width(), player.frame()->height()};
    if (sizes.empty() || sizes.back() != size) sizes.push_back(size);
  }
  return sizes;
}

// The stage matrix's horizontal scale, in either of its forms.
double stageScale(host::HeadlessHostPlayer& player) {
  double scale = 0;
  player.inspectStage([&](player::DisplayList& list) {
    const auto& m = list.m_stageMatrix;
    scale = player::matrixIsFloat(m) ? double(player::wordToFloat(m.a)) : double(m.a) / 65536.0;
  });
  return scale;
}

TEST(RootViewPlayTest, DeviceTurnsLayTheStageOutInTwoHalvesAndTheFramesFollow) {
  host::HeadlessHostPlayer player;
  player.setRootViewSettings({/*autoOrients=*/true, /*wantsLandscape=*/false, 0, 0, 0});
  const std::vector<uint8_t> movie = sampleMovie();
  ASSERT_FALSE(movie.empty());
  std::string error;
  ASSERT_TRUE(player.load(movie, &error)) << error;
  const int32_t w = player.width(), h = player.height();
  ASSERT_NE(w, h);
  const int32_t square = (w + h) / 2;
  host::ZVStandaloneViewController* root = player.rootViewController();
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->isStageLoaded());

  // Unturned, the frames are the stage's own size at its own scale.
  ASSERT_EQ(playSizes(player, 3), (std::vector<Size>{{w, h}}));
  const double unturnedScale = stageScale(player);

  // Face up never turns; a turn to landscape runs its two halves.
  root->deviceDidRotate(5);
  EXPECT_FALSE(root->isReorienting());
  root->deviceDidRotate(3);
  EXPECT_TRUE(root->isReorienting());
  EXPECT_EQ(playSizes(player, 40), (std::vector<Size>{{square, square}, {h, w}}));
  EXPECT_FALSE(root->isReorienting());
  EXPECT_EQ(root->orientation(), 3);
  // Shown whole: the stage shrinks by the narrower side's ratio.
  const double ratio = double(std::min(w, h)) / double(std::max(w, h));
  EXPECT_NEAR(stageScale(player) / unturnedScale, ratio, 0.01);

  // Back to portrait: the square again, then the stage's size and scale.
  root->deviceDidRotate(1);
  EXPECT_EQ(playSizes(player, 40), (std::vector<Size>{{square, square}, {w, h}}));
  EXPECT_EQ(root->orientation(), 1);
  EXPECT_DOUBLE_EQ(stageScale(player), unturnedScale);
}

TEST(RootViewPlayTest, WithoutAutoOrientsADeviceTurnLeavesTheFramesAtTheStageSize) {
  host::HeadlessHostPlayer player;
  std::string error;
  ASSERT_TRUE(player.load(sampleMovie(), &error)) << error;
  player.rootViewController()->deviceDidRotate(3);
  EXPECT_EQ(playSizes(player, 40), (std::vector<Size>{{player.width(), player.height()}}));
  EXPECT_EQ(player.rootViewController()->deviceOrientation(), 3);
  EXPECT_EQ(player.rootViewController()->orientation(), 1);
}

// The full-screen movie (ViewPlayMovies.h): in full screen with its
// square as the source rectangle the square fills the screen's width
// between black bars. Leaving full screen shows the stage as it is again.
TEST(RootViewPlayTest, FullScreenShowsTheSourceRectangleBetweenBars) {
  host::HeadlessHostPlayer player;
  std::string error;
  ASSERT_TRUE(player.load(host::test::fullScreenMovie(), &error)) << error;
  ASSERT_TRUE(player.playFrame());
  EXPECT_EQ(host::test::frameRgb(*player.frame(), 200, 300), 0x00FF00u);

  // As the stage's fullScreenSourceRect and displayState do it: the
  // rectangle, then full screen, which lays the stage out again.
  player.usePlayer([](CorePlayer& p) { p.stage().setFullScreenSourceRect({0, 160, 0, 160}); });
  player.rootViewController()->setFullScreen(true);
  for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(player.playFrame());
  render::Canvas& full = *player.frame();
  ASSERT_EQ(full.width(), 320);
  ASSERT_EQ(full.height(), 480);
  struct Row {
    int32_t y;
    uint32_t rgb;
  };
  for (const Row& row : {Row{0, 0}, Row{79, 0}, Row{80, 0xFF0000u}, Row{240, 0xFF0000u}, Row{399, 0xFF0000u},
                         Row{400, 0}, Row{479, 0}}) {
    for (int32_t x : {0, 160, 319})
      EXPECT_EQ(host::test::frameRgb(full, x, row.y), row.rgb) << "at " << x << ", " << row.y;
  }

  player.rootViewController()->setFullScreen(false);
  for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(player.playFrame());
  EXPECT_EQ(host::test::frameRgb(*player.frame(), 200, 300), 0x00FF00u) << "the stage as it is again";
  EXPECT_EQ(host::test::frameRgb(*player.frame(), 10, 10), 0xFF0000u);
}

}  // namespace
