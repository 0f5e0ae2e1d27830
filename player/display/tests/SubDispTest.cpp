// The dirty rectangle list of a drawing target: clipping to the full
// rectangle, the growth, the merge by area, the split of overlapping pairs
// and the full rectangle without a canvas.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "player/display/DisplayListSupport.h"
#include "player/display/SubDisp.h"
#include "player/display/tests/DirtyBoxes.h"

namespace player::test {
namespace {

// A target at factor 1 whose full rectangle is 1000 x 1000, recording.
struct Target : SubDisp {
  Target() : SubDisp(nullptr, nullptr) {
    m_rasterContext.m_antialiasFactor = 1;
    m_fullRect = {0, 1000, 0, 1000};
    m_cacheValid = 1;
  }
};

TEST(SubDispTest, AddingRectanglesFollowsTheTable) {
  struct Case {
    const char* name;
    std::vector<SRECT> added;
    std::vector<SRECT> expected;
  };
  const Case cases[] = {
      {"outside the full rectangle", {{1500, 1600, 10, 20}}, {}},
      {"clipped to the full rectangle", {{900, 1200, -50, 10}}, {{900, 1000, 0, 10}}},
      // Four disjoint: the pair with the least extra area merges.
      {"four disjoint leave three",
       {{0, 10, 0, 10}, {100, 110, 0, 10}, {500, 510, 500, 510}, {20, 30, 0, 10}},
       {{0, 30, 0, 10}, {100, 110, 0, 10}, {500, 510, 500, 510}}},
      {"containment merges at once", {{0, 100, 0, 100}, {10, 20, 10, 20}}, {{0, 100, 0, 100}}},
      {"touching neither merges", {{0, 10, 0, 10}, {10, 20, 0, 10}}, {{0, 10, 0, 10}, {10, 20, 0, 10}}},
  };
  for (const Case& c : cases) {
    Target target;
    for (const SRECT& r : c.added) target.addDirtyRect(r, false);
    EXPECT_EQ(dirtyList(target), boxes(c.expected)) << c.name;
    for (int32_t i = 0; i < target.m_dirtyCount; ++i)
      EXPECT_EQ(target.m_dirtyAreas[i], dirtyRectArea(target.m_dirtyRects[i])) << c.name;
    if (c.expected.empty()) {
      EXPECT_TRUE(rectIsEmpty(target.m_dirtyUnion)) << c.name;
    }
  }
}

// Every add is storing the clipped rectangle and merging once, whichever
// way the target comes to its list: checked against those two steps done
// plainly over random rectangles that often cover one another or touch the
// full rectangle's edge.
TEST(SubDispTest, AddingEqualsStoringThenMergingOnce) {
  std::mt19937 random(336);
  const auto below = [&](int32_t n) { return int32_t(random() % uint32_t(n)); };
  for (int32_t run = 0; run < 200; ++run) {
    Target target;
    int32_t count = 0;
    SRECT rects[kMaxDirtyRects];
    int64_t areas[kMaxDirtyRects];
    for (int32_t step = 0; step < 12; ++step) {
      const int32_t x = below(4) ? below(300) : 1000, y = below(300);
      const SRECT r{x, x + 1 + below(200), y, y + 1 + below(200)};
      target.addDirtyRect(r, false);
      if (!rectsOverlap(r, {0, 1000, 0, 1000})) continue;
      rectIntersect(r, {0, 1000, 0, 1000}, &rects[count]);
      areas[count] = dirtyRectArea(rects[count]);
      ++count;
      mergeDirtyRects(count == kMaxDirtyRects, &count, rects, areas);
      ASSERT_EQ(dirtyList(target), boxes({rects, rects + count})) << "run " << run << " step " << step;
      ASSERT_EQ(std::vector<int64_t>(target.m_dirtyAreas, target.m_dirtyAreas + count),
                std::vector<int64_t>(areas, areas + count));
    }
  }
}

TEST(SubDispTest, GrowthIsTwoDevicePixelsAndNothingIsRecordedOffscreen) {
  Target target;
  target.m_rasterContext.m_antialiasFactor = 4;
  target.addDirtyRect({100, 200, 100, 200}, true);
  EXPECT_EQ(dirtyList(target), (std::vector<Box>{{92, 208, 92, 208}}));
  target.emptyDirtyList();
  target.m_offscreenDraw = 1;
  target.addDirtyRect({100, 200, 100, 200}, true);
  EXPECT_EQ(target.m_dirtyCount, 0);
  target.m_offscreenDraw = 0;
  target.m_cacheValid = 0;
  target.addDirtyRect({100, 200, 100, 200}, true);
  EXPECT_EQ(target.m_dirtyCount, 0);
}

TEST(SubDispTest, WithoutCanvasTheFullRectangleIs2000PixelsSquare) {
  for (int32_t factor : {1, 2, 4}) {
    SubDisp target(nullptr, nullptr);
    target.m_rasterContext.m_antialiasFactor = factor;
    target.resetVisibleRect();
    EXPECT_EQ(box(target.m_fullRect), (Box{0, 2000 * factor, 0, 2000 * factor})) << factor;
  }
  SubDisp fresh(nullptr, nullptr);
  EXPECT_EQ(fresh.m_pixelFormat, kNoCanvasFormat);
  EXPECT_EQ(fresh.m_recompute, 1);
  EXPECT_EQ(fresh.m_dirtyCount, 0);
}

TEST(SubDispTest, SetCanvasMakesEverythingDirty) {
  render::MemoryCanvas canvas(30, 20, 6, 4);
  SubDisp target(nullptr, nullptr);
  target.m_rasterContext.m_antialiasFactor = 2;
  target.addDirtyRect({0, 10, 0, 10}, false);
  EXPECT_EQ(target.m_dirtyCount, 0);  // no image yet
  target.setCanvas(&canvas);
  EXPECT_EQ(box(target.m_fullRect), (Box{0, 60, 0, 40}));
  EXPECT_EQ(dirtyList(target), (std::vector<Box>{{0, 60, 0, 40}}));
  EXPECT_EQ(target.m_pixelFormat, 6);
  EXPECT_EQ(target.m_rootFlag, 1);
}

TEST(SubDispTest, SplittingAPlusShape) {
  struct Case {
    const char* name;
    SRECT a, b, expectedA, expectedB;
  };
  const Case cases[] = {
      // The bar lies low on the post: the top alone wastes less.
      {"wide bar low", {0, 100, 60, 70}, {45, 55, 0, 100}, {45, 55, 0, 60}, {0, 100, 60, 100}},
      // The bar lies high: the top and the bar together.
      {"wide bar high", {0, 100, 20, 30}, {45, 55, 0, 100}, {0, 100, 0, 30}, {45, 55, 30, 100}},
      // Centred: equal waste keeps the top alone.
      {"tie", {0, 100, 45, 55}, {45, 55, 0, 100}, {45, 55, 0, 45}, {0, 100, 45, 100}},
  };
  for (const Case& c : cases) {
    SRECT a = c.a, b = c.b;
    splitOverlappingRects(&a, &b);
    EXPECT_EQ(box(a), box(c.expectedA)) << c.name;
    EXPECT_EQ(box(b), box(c.expectedB)) << c.name;
    EXPECT_FALSE(rectsOverlapStrict(a, b)) << c.name;
  }
}

TEST(SubDispTest, ResolvingSplitsWhatDoesNotPayToMerge) {
  SRECT rects[4] = {{0, 100, 45, 55}, {45, 55, 0, 100}, {200, 210, 0, 10}};
  int64_t areas[4];
  for (int i = 0; i < 3; ++i) areas[i] = dirtyRectArea(rects[i]);
  int32_t count = 3;
  resolveDirtyOverlaps(&count, rects, areas);
  ASSERT_EQ(count, 3);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(areas[i], dirtyRectArea(rects[i]));
    for (int j = i + 1; j < count; ++j) EXPECT_FALSE(rectsOverlapStrict(rects[i], rects[j])) << i << j;
  }
  EXPECT_EQ(box(rects[0]), (Box{45, 55, 0, 45}));
}

}  // namespace
}  // namespace player::test
