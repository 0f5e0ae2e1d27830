// The growable list: its growth figures, insertion, exact growth by
// ensureCapacity in native and collected storage, the too-large abort, and a
// collected pointer list that grows while the incremental marker runs.
#include <gtest/gtest.h>

#include <vector>

#include "gc/roots/GCRoot.h"
#include "gc/containers/List.h"
#include "gc/tests/GCFixture.h"

namespace gc::test {
namespace {

using ListTest = GCTest;

TEST_F(ListTest, AFullListGrowsByTheInsertionRule) {
  struct Case {
    uint32_t capacity;
    uint32_t grown;
  };
  const Case cases[] = {{0, 128}, {1, 2}, {10, 20}, {15, 30}, {16, 24}, {128, 192}};
  GCScope scope(gc);
  for (const Case& c : cases) {
    for (GC* owner : {static_cast<GC*>(nullptr), gc}) {
      DataList<uint32_t> list(owner, c.capacity);
      for (uint32_t i = 0; i < c.capacity; ++i) list.add(i);
      ASSERT_EQ(list.capacity(), c.capacity);
      list.add(c.capacity);
      EXPECT_EQ(list.capacity(), c.grown) << "from " << c.capacity << (owner ? " collected" : " native");
      for (uint32_t i = 0; i <= c.capacity; ++i) ASSERT_EQ(list[i], i);
    }
  }
}

TEST_F(ListTest, InsertShiftsTheTailAndAnIndexPastTheEndAppends) {
  DataList<int> list(nullptr);
  list.add(1);
  list.add(3);
  list.insert(1, 2);
  list.insert(0, 0);
  list.insert(100, 4);
  ASSERT_EQ(list.length(), 5u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(list[i], int(i));
}

TEST_F(ListTest, EnsureCapacityGrowsToExactlyTheCountAndKeepsTheElements) {
  GCScope scope(gc);
  for (GC* owner : {static_cast<GC*>(nullptr), gc}) {
    PointerList<void*> list(owner);
    EXPECT_EQ(list.data(), nullptr) << "a new list of capacity 0 allocates nothing";
    list.ensureCapacity(0);
    EXPECT_EQ(list.data(), nullptr);
    list.ensureCapacity(3);
    for (uintptr_t i = 1; i <= 3; ++i) list.add(reinterpret_cast<void*>(i * 8));
    const void* storage = list.data();
    list.ensureCapacity(2);
    EXPECT_EQ(list.data(), storage) << "a count not above the capacity changes nothing";
    list.ensureCapacity(1000);
    EXPECT_EQ(list.capacity(), 1000u) << "no growth factor";
    EXPECT_EQ(list.length(), 3u);
    for (uintptr_t i = 1; i <= 3; ++i) EXPECT_EQ(list[uint32_t(i - 1)], reinterpret_cast<void*>(i * 8));
  }
}

TEST_F(ListTest, ACollectedListOfTwoToTheThirtyIsTheTooLargeAbort) {
  HeapEntryResult result = heapEnter([&] {
    GCScope scope(gc);
    DataList<uint8_t> list(gc);
    list.ensureCapacity(1u << 30);
  });
  EXPECT_EQ(result, HeapEntryResult::Aborted);
  EXPECT_NE(
      LogCapture::text().find("Implementation limit exceeded: attempting to allocate too-large object\n"),
      std::string::npos);
}

// A collected object holding a pointer list of cells that note their death.
struct DyingCell : GCFinalizedPlainObject {
  DyingCell(std::vector<char>* dead, size_t id) : dead(dead), id(id) {}
  ~DyingCell() override { (*dead)[id] = 1; }
  std::vector<char>* dead;
  size_t id;
};

struct Holder : GCFinalizedTracedObject {
  explicit Holder(GC* gc) : cells(gc) {}
  PointerList<DyingCell*> cells;
};

class ListMarkingTest : public GCTest {
 protected:
  // The test starts and finishes the marking itself: no stress.
  ListMarkingTest() {
    mode = kGCModeIncremental;
    config.gcStressInterval = 0;
  }
  std::vector<char> dead;  // outlives the collector, whose teardown kills every cell
};

TEST_F(ListMarkingTest, StorageThatGrowsDuringMarkingKeepsItsElements) {
  GCScope scope(gc);
  void* roots[1] = {};
  GCRoot root(gc, roots, sizeof roots);
  auto holder = new (gc) Holder(gc);
  roots[0] = holder;
  auto cell = [&] {
    dead.push_back(0);
    return new (gc) DyingCell(&dead, dead.size() - 1);
  };
  holder->cells.add(cell());
  gc->startCollection();
  gc->drainWorkStack();
  ASSERT_TRUE(GC::isMarked(holder));
  // The first insertion into the full storage moves it to a new block that
  // the marker has not seen; later insertions move elements within it.
  for (int i = 0; i < 300; ++i) holder->cells.insert(0, cell());
  gc->finishIncrementalMark(false);
  for (size_t i = 0; i < dead.size(); ++i) ASSERT_FALSE(dead[i]) << "cell " << i;
  roots[0] = nullptr;
}

}  // namespace
}  // namespace gc::test
