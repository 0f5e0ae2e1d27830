// The rectangle measures and the display list's change flag, hit-test
// cache, update list and colour-chain release.
#include <gtest/gtest.h>

#include <vector>

#include "player/display/DisplayList.h"
#include "player/display/DisplayListSupport.h"
#include "render/raster/RColor.h"

namespace player {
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
  EXPECT_EQ(list.m_changed, 0);
  EXPECT_EQ(list.m_hitTestCacheValid, 0);
  auto* object = reinterpret_cast<SObject*>(&list);  // only compared, never used
  auto cache = [&] {
    list.m_hitTestCacheValid = 1;
    list.m_hitTestCacheFlag = 3;
    list.m_hitTestCacheObject = object;
    list.m_hitTestCacheX = 40;
    list.m_hitTestCacheY = -8;
  };
  cache();
  list.setChanged();
  EXPECT_EQ(list.m_changed, 1);
  EXPECT_EQ(list.m_hitTestCacheValid, 0);
  // The stale answer stays in place; it is ignored while the cache is invalid.
  EXPECT_EQ(list.m_hitTestCacheObject, object);
  EXPECT_EQ(list.m_hitTestCacheX, 40);

  cache();
  list.resetHitTestCache();
  EXPECT_EQ(list.m_changed, 1);  // left set
  EXPECT_EQ(list.m_hitTestCacheValid, 0);
  EXPECT_EQ(list.m_hitTestCacheFlag, 0);
  EXPECT_EQ(list.m_hitTestCacheObject, nullptr);
  EXPECT_EQ(list.m_hitTestCacheX, 0);
  EXPECT_EQ(list.m_hitTestCacheY, 0);
}

TEST(DisplayListSupport, ClearUpdateRectsKeepsTheSlots) {
  DisplayList list(nullptr);
  list.m_updateRectCount = 3;
  list.m_updateRects[1] = {1, 2, 3, 4};
  list.m_updateRectAreas[1] = 1;
  list.clearUpdateRects();
  EXPECT_EQ(list.m_updateRectCount, 0);
  EXPECT_EQ(list.m_updateRects[1].ymax, 4);
  EXPECT_EQ(list.m_updateRectAreas[1], 1);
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
}  // namespace player
