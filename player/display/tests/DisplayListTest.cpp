// Stage scaling: the stage matrix, anti-alias factor, quality flags and
// smoothing level from the frame, view, quality and layout flags.
#include "player/display/DisplayList.h"

#include <gtest/gtest.h>

namespace player::test {
namespace {

// Reduces the player to one version number. Both version queries read it, so the version in a
// table row decides whether the stage matrix comes out in the float or the fixed form. Quit
// requests are ignored and there is no edge allocator, because these tests compute the stage
// matrix and draw nothing.
class StagePlayer final : public render::RasterPlayer {
 public:
  explicit StagePlayer(int32_t version) : m_version(version) {}
  bool isVersion8OrLater() const override { return m_version >= 8; }
  int32_t effectiveMovieVersion() const override { return m_version; }
  void requestQuit() override {}
  gc::FixedAlloc* edgeAllocator() override { return nullptr; }

 private:
  int32_t m_version;
};

// Movie coordinates are twips, 20 to a pixel: 6400 / 20 = 320 and 9600 / 20 = 480. The view
// rectangle is in whole pixels.
constexpr SRECT kFrame{0, 6400, 0, 9600};  // a 320 by 480 movie
constexpr SRECT kView{0, 320, 0, 480};
constexpr SRECT kNoView{kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord};

// The scale is view pixels times the anti-alias factor over frame twips: 320 * 4 / 6400 = 0.2.
// With noScale it is factor / 20, so at factor 2 the movie covers 640 by 960 sub-pixels of a 2000
// by 1400 view and is centred at (2000 - 640) / 2 = 680 and (1400 - 960) / 2 = 220. For noBorder,
// 2560 / 6400 = 0.4 beats 1920 / 9600 = 0.2, and the overflow gives ty = (1920 - 3840) / 2 = -960.
TEST(StageScaling, MatrixFactorAndFlagsFollowQualityAndScaleMode) {
  struct Row {
    const char* name;
    int32_t version;
    SRECT frame, view;
    int32_t quality, layout;
    float scale;  // sx = sy
    int32_t tx, ty, factor, flags, smoothingLevel;
  } rows[] = {
      {"HIGH showAll", 10, kFrame, kView, 2, kShowAll, 0.2f, 0, 0, 4, 1, 2},
      {"LOW showAll", 10, kFrame, kView, 0, kShowAll, 0.05f, 0, 0, 1, 0, 1},
      {"an empty view is the movie's size", 10, kFrame, kNoView, 1, kShowAll, 0.1f, 0, 0, 2, 1, 2},
      {"noScale at factor 2", 10, kFrame, {0, 1000, 0, 700}, 1, kNoScale, 0.1f, 680, 220, 2, 1, 2},
      {"noScale aligned top left",
       10,
       kFrame,
       {0, 1000, 0, 700},
       1,
       kNoScale | kAlignLeft | kAlignTop,
       0.1f,
       0,
       0,
       2,
       1,
       2},
      {"noBorder takes the larger scale", 10, kFrame, {0, 640, 0, 480}, 2, kNoBorder, 0.4f, 0, -960, 4, 1, 2},
      {"frames under 16 twips count as 16",
       10,
       {0, 8, 0, 8},
       {0, 32, 0, 32},
       0,
       kShowAll,
       2.0f,
       8,
       8,
       1,
       0,
       1},
  };
  for (const Row& r : rows) {
    StagePlayer player(r.version);
    DisplayList list(&player);
    list.computeStageMatrix(r.frame, r.view, r.quality, r.layout);
    const MATRIX& m = list.m_stageMatrix;
    EXPECT_TRUE(matrixIsFloat(m)) << r.name;
    EXPECT_FLOAT_EQ(wordToFloat(m.a), r.scale) << r.name;
    EXPECT_FLOAT_EQ(wordToFloat(m.d), r.scale) << r.name;
    EXPECT_EQ(m.tx, r.tx) << r.name;
    EXPECT_EQ(m.ty, r.ty) << r.name;
    EXPECT_EQ(list.m_raster.m_antialiasFactor, r.factor) << r.name;
    EXPECT_EQ(list.m_raster.m_qualityFlags, r.flags) << r.name;
    EXPECT_EQ(list.m_raster.m_smoothingLevel, r.smoothingLevel) << r.name;
    EXPECT_EQ(list.m_allDirty, 1) << r.name;
  }
}

// Version 7 keeps 1280 / 6400 as a fixed-point quotient. The best setting adds bit 4, and the
// smoothing byte takes bit 1 away without touching bit 4.
TEST(StageScaling, OlderMoviesUseTheFixedFormAndBestAddsItsFlag) {
  StagePlayer player(7);
  DisplayList list(&player);
  list.m_best = 1;
  list.computeStageMatrix(kFrame, kView, 2, kShowAll);
  EXPECT_FALSE(matrixIsFloat(list.m_stageMatrix));
  EXPECT_EQ(list.m_stageMatrix.a, fixedDiv(1280, 6400));
  EXPECT_EQ(list.m_raster.m_qualityFlags, 1 | 4);
  list.m_smoothing = 1;  // smoothing byte set: no bitmap smoothing
  list.computeStageMatrix(kFrame, kView, 2, kShowAll);
  EXPECT_EQ(list.m_raster.m_qualityFlags, 4);
}

TEST(StageScaling, ARepeatedCallInvalidatesNothing) {
  StagePlayer player(10);
  DisplayList list(&player);
  list.computeStageMatrix(kFrame, kView, 2, kShowAll);
  // The first call set the flag, so it is cleared by hand to show that the same inputs do not set
  // it again.
  list.m_allDirty = 0;
  list.computeStageMatrix(kFrame, kView, 2, kShowAll);
  EXPECT_EQ(list.m_allDirty, 0);
  // A held matrix stays while the factor does, whatever the view.
  list.m_holdStageMatrix = 1;
  // Unheld, the doubled view would give a scale of 0.4. The held matrix keeps 0.2 until the
  // quality change moves the factor from 4 to 2.
  list.computeStageMatrix(kFrame, {0, 640, 0, 960}, 2, kShowAll);
  EXPECT_EQ(list.m_allDirty, 0);
  EXPECT_FLOAT_EQ(wordToFloat(list.m_stageMatrix.a), 0.2f);
  list.computeStageMatrix(kFrame, {0, 640, 0, 960}, 1, kShowAll);
  EXPECT_EQ(list.m_allDirty, 1);
  EXPECT_EQ(list.m_raster.m_antialiasFactor, 2);
}

}  // namespace
}  // namespace player::test
