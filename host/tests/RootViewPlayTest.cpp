// The root view turns the played stage: device turns of an auto-orienting
// application run in two timed halves on the headless run loop, each half
// laying the stage out again, and the rendered frames follow the layout
// (the square of the first half, then the turned shape) with the movie's
// stage fitted whole into each. Headless, the screen is the movie's own
// stage, so an unturned run renders at the stage's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "host/HeadlessHostPlayer.h"
#include "host/display/ZVStandaloneViewController.h"
#include "player/display/DisplayList.h"
#include "render/geometry/Geometry.h"
#include "render/raster/Canvas.h"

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

}  // namespace
