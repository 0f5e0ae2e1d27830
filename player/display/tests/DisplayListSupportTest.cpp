// The rectangle measures and the display list's change flag, hit-test
// cache, update list and colour-chain release.
#include <gtest/gtest.h>

#include <vector>

#include "player/display/DisplayList.h"
#include "player/display/DisplayListSupport.h"
#include "render/raster/RColor.h"

namespace player::test {
namespace {

constexpr SRECT kEmpty{kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord};

TEST(DisplayListSupport, RectAreaIsWidthTimesHeight) {
  struct Row {
    SRECT rect;
    int32_t area;
  } rows[] = {
      {kEmpty, 0},
      {{0, 10, 5, 5}, 0},
      {{-5, 5, -2, 2}, 40},
      {{0, 46340, 0, 46340}, 46340 * 46340},
  };
  for (const Row& row : rows) EXPECT_EQ(rectArea(row.rect), row.area);
}

TEST(DisplayListSupport, StrictOverlapNeedsSharedInterior) {
  struct Row {
    SRECT a, b;
    bool overlap;
  } rows[] = {
      {{0, 10, 0, 10}, {10, 20, 0, 10}, false},   // shared edge
      {{0, 10, 0, 10}, {10, 20, 10, 20}, false},  // shared corner
      {{0, 10, 0, 10}, {9, 20, 9, 20}, true},    {{0, 10, 0, 10}, {0, 10, 0, 10}, true},
      {{5, 5, 0, 10}, {5, 5, 0, 10}, false},   // zero width
      {{0, 10, 3, 3}, {0, 10, 0, 10}, false},  // zero height
      {{-20, -10, 0, 10}, {-15, 0, 5, 6}, true}, {kEmpty, {0, 10, 0, 10}, false},
      {{0, 10, 0, 10}, kEmpty, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(rectsOverlapStrict(row.a, row.b), row.overlap);
    EXPECT_EQ(rectsOverlapStrict(row.b, row.a), row.overlap);  // symmetric
  }
}

TEST(DisplayListSupport, ChangeFlagInvalidatesTheHitCacheAndResetForgetsIt) {
  DisplayList list(nullptr);
  EXPECT_EQ(list.m_renderStateDirty, 0);
  EXPECT_EQ(list.m_hitCacheValid, 0);
  auto cache = [&] {
    list.m_hitCacheValid = 1;
    list.m_hitCacheFlag = 3;
    list.m_hitCacheX = 40;
    list.m_hitCacheY = -8;
  };
  cache();
  list.markTreeChanged();
  EXPECT_EQ(list.m_renderStateDirty, 1);
  EXPECT_EQ(list.m_hitCacheValid, 0);
  // The stale question stays in place; it is ignored while the cache is invalid.
  EXPECT_EQ(list.m_hitCacheX, 40);

  cache();
  list.resetHitCache();
  EXPECT_EQ(list.m_renderStateDirty, 1);  // left set
  EXPECT_EQ(list.m_hitCacheValid, 0);
  EXPECT_EQ(list.m_hitCacheFlag, 0);
  EXPECT_EQ(list.m_hitCacheX, 0);
  EXPECT_EQ(list.m_hitCacheY, 0);
}

TEST(DisplayListSupport, ClearViewRectsKeepsTheSlots) {
  DisplayList list(nullptr);
  list.m_viewRectCount = 3;
  list.m_viewRects[1] = {1, 2, 3, 4};
  list.m_viewRectAreas[1] = 1;
  list.clearViewRects();
  EXPECT_EQ(list.m_viewRectCount, 0);
  EXPECT_EQ(list.m_viewRects[1].ymax, 4);
  EXPECT_EQ(list.m_viewRectAreas[1], 1);
}

// A colour that notes, when it is deleted, its place and whether it was
// still linked and the slot still held the chain.
struct NotingColor final : render::RColor {
  NotingColor(int id, std::vector<int>* log, render::RColor** slot) : id(id), log(log), slot(slot) {}
  ~NotingColor() override { log->push_back(next || *slot ? -id : id); }
  int id;
  std::vector<int>* log;
  render::RColor** slot;
};

TEST(DisplayListSupport, FreeObjectChainDeletesHeadFirstAfterEmptyingTheSlot) {
  DisplayList list(nullptr);
  render::RColor* slot = nullptr;
  list.freeObjectChain(&slot);
  EXPECT_EQ(slot, nullptr);

  std::vector<int> log;
  auto* c = new NotingColor(3, &log, &slot);
  auto* b = new NotingColor(2, &log, &slot);
  auto* a = new NotingColor(1, &log, &slot);
  a->next = b;
  b->next = c;
  slot = a;
  list.freeObjectChain(&slot);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));  // in order, each unlinked and unreachable
}

}  // namespace
}  // namespace player::test
