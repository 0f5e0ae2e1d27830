// The pointer table against a std::unordered_map on random operations, and
// its growth, replacement, slot reuse, shrinking and failure rules.
#include "gc/containers/PointerTable.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <unordered_map>

#include "gc/alloc/SystemMemory.h"
#include "gc/tests/HeapFixture.h"

namespace gc::test {
namespace {

// Four kinds of step run in random order, and the table must agree with the model after each one.
// Of eight draws three put, two remove, one may rebuild and two look a key up.
TEST(PointerTableTest, RandomOperationsMatchAMap) {
  PointerTable table;
  std::unordered_map<uintptr_t, uintptr_t> model;
  // The fixed seed gives the same sequence on every run, so the step number in a failure message
  // can be reached again.
  std::mt19937 random(7);
  // Keys are 8-aligned like collected objects, drawn from a small pool so
  // that puts, replacements and removals of present keys all happen often.
  auto key = [&] { return uintptr_t(0x10000 + 8 * (random() % 600)); };
  for (int step = 0; step < 40000; ++step) {
    uintptr_t k = key();
    switch (random() % 8) {
      case 0:
      case 1:
      case 2: {
        uintptr_t v = random();
        table.put(k, v);
        model[k] = v;
        break;
      }
      case 3:
      case 4:
        EXPECT_EQ(table.remove(k), model.erase(k) == 1) << "step " << step;
        break;
      case 5:
        if (step % 97 == 0) table.rebuild(false);
        break;
      default: {
        uintptr_t* found = table.find(k);
        auto it = model.find(k);
        // Fatal on purpose: past this line a non-null result also means that the iterator may be
        // dereferenced.
        ASSERT_EQ(found != nullptr, it != model.end()) << "step " << step;
        if (found) {
          EXPECT_EQ(*found, it->second);
        }
      }
    }
    ASSERT_EQ(table.live(), model.size()) << "step " << step;
    // The capacity counts words and a pair takes two, so three quarters full means count * 8 <=
    // capacity * 3. The added 8 leaves room for one pair more. The operands are widened first so
    // that the products can't wrap in 32 bits.
    ASSERT_LE(uint64_t(table.count()) * 8, uint64_t(table.capacity()) * 3 + 8) << "load";
  }
  std::map<uintptr_t, uintptr_t> listed;
  table.forEach([&](uintptr_t k, uintptr_t v) { listed[k] = v; });
  EXPECT_EQ(listed, (std::map<uintptr_t, uintptr_t>(model.begin(), model.end())));
}

TEST(PointerTableTest, GrowsBeforeTheThirteenthPairOfThirtyTwoWords) {
  // 32 words hold 16 pairs, and three quarters of those is 12. The twelfth put therefore still
  // fits, and the thirteenth doubles the table and must carry the earlier pairs over.
  PointerTable table(32);
  for (uintptr_t k = 1; k <= 12; ++k) table.put(k * 8, k);
  EXPECT_EQ(table.capacity(), 32u);
  EXPECT_EQ(table.count(), 12u);
  table.put(13 * 8, 13);
  EXPECT_EQ(table.capacity(), 64u);
  for (uintptr_t k = 1; k <= 13; ++k) {
    ASSERT_NE(table.find(k * 8), nullptr);
    EXPECT_EQ(*table.find(k * 8), k);
  }
}

TEST(PointerTableTest, ReplacingAValueKeepsTheCounts) {
  PointerTable table;
  table.put(64, 1);
  table.put(72, 2);
  table.put(64, 3);
  EXPECT_EQ(table.count(), 2u);
  EXPECT_EQ(table.deleted(), 0u);
  EXPECT_EQ(*table.find(64), 3u);
}

TEST(PointerTableTest, AnInsertReusesTheRemovedSlotOnItsPath) {
  // 8, 264 and 520 share the home pair 0 of a 32-word table.
  PointerTable table(32);
  table.put(8, 1);
  table.put(264, 2);
  ASSERT_TRUE(table.remove(8));
  // The removed pair still counts as a used slot, and 264, which shares its home, must stay
  // reachable past it. Only deleted() tells the two states apart.
  EXPECT_EQ(table.count(), 2u);
  EXPECT_EQ(table.deleted(), 1u);
  EXPECT_EQ(table.find(8), nullptr);
  table.put(520, 3);
  EXPECT_EQ(table.count(), 2u) << "no new slot used";
  EXPECT_EQ(table.deleted(), 0u);
  EXPECT_EQ(*table.find(264), 2u);
  EXPECT_EQ(*table.find(520), 3u);
}

TEST(PointerTableTest, RebuildShrinksASparseTableAndDropsRemovedPairs) {
  PointerTable table(32);
  // Twenty pairs exceed the 12 that 32 words take but not the 24 of 64 words, hence the single
  // doubling.
  for (uintptr_t k = 1; k <= 20; ++k) table.put(k * 8, k);
  ASSERT_EQ(table.capacity(), 64u);
  for (uintptr_t k = 2; k <= 20; ++k) EXPECT_TRUE(table.remove(k * 8));
  // One call halves the capacity at most once, even with a single pair left: 64 to 32, then 16,
  // where it stays.
  EXPECT_EQ(table.rebuild(false), 32u);
  EXPECT_EQ(table.count(), 1u);
  EXPECT_EQ(table.deleted(), 0u);
  EXPECT_EQ(table.rebuild(false), 16u);
  EXPECT_EQ(table.rebuild(false), 16u) << "never below 16 words";
  EXPECT_EQ(*table.find(8), 1u);
}

// The failing allocation is the heap's C allocator.
class PointerTableOnHeapTest : public HeapTest {
 protected:
  FailingAllocator allocator;
};

TEST_F(PointerTableOnHeapTest, AFailedRebuildThatMayFailLeavesTheTable) {
  HeapConfig config = smallConfig();
  config.systemAllocator = &allocator;
  ASSERT_TRUE(create(config));
  PointerTable table;
  for (uintptr_t k = 1; k <= 5; ++k) table.put(k * 8, k);
  uint32_t capacity = table.capacity();
  // Set only after the table is filled, so that the one failure falls on the rebuild and not on a
  // put.
  allocator.failures = 1;
  EXPECT_EQ(table.rebuild(true), 0u);
  EXPECT_EQ(allocator.failures, 0) << "the heap's allocator was asked";
  EXPECT_EQ(table.capacity(), capacity);
  for (uintptr_t k = 1; k <= 5; ++k) EXPECT_EQ(*table.find(k * 8), k);
}

}  // namespace
}  // namespace gc::test
