// The bit set on both sides of its 32-bit boundary: the inline word below
// 32 bits, the collected array from 32 on, and the edges of each form.
#include <gtest/gtest.h>

#include "gc/tests/GCFixture.h"
#include "vm/core/runtime/BitSet.h"

namespace velmora::test {
namespace {

class BitSetTest : public gc::test::GCTest {
 protected:
  BitSetTest() { mode = gc::kGCModeIncremental; }
};

TEST_F(BitSetTest, FlagsSetAndClearOnEitherSideOfTheInlineBoundary) {
  struct Case {
    uint32_t bits;
    bool isInline;
    uint32_t minimumCapacity;  // (bits / 32 + 1) 32-bit words when not inline
  };
  const Case cases[] = {{0, true, 31},   {31, true, 31},  {32, false, 64},
                        {63, false, 64}, {64, false, 96}, {1000, false, 1024}};
  gc::GCScope scope(gc);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    BitSet set(gc, c.bits);
    EXPECT_EQ(set.isInline(), c.isInline);
    EXPECT_GE(set.capacity(), c.minimumCapacity);
    if (c.isInline) {
      EXPECT_EQ(set.capacity(), BitSet::kInlineBits);
    }
    const uint32_t top = set.capacity() - 1;
    for (uint32_t bit = 0; bit <= top; ++bit) ASSERT_FALSE(set.test(bit)) << bit;
    const uint32_t marked[] = {0, 30, 31, 32, top};
    for (uint32_t bit : marked) set.set(bit);
    for (uint32_t bit = 0; bit <= top; ++bit) {
      const bool expected = bit == 0 || bit == 30 || bit == 31 || bit == 32 || bit == top;
      ASSERT_EQ(set.test(bit), expected) << bit;
    }
    set.clear(30);
    EXPECT_FALSE(set.test(30));
    EXPECT_TRUE(set.test(0));
    EXPECT_EQ(set.isInline(), c.isInline) << "the form never changes";
    set.set(top + 1);
    EXPECT_FALSE(set.test(top + 1)) << "past the capacity nothing is stored";
  }
}

TEST_F(BitSetTest, GrowingKeepsTheFlagsAndMakesRoomForTheFlagAsked) {
  struct Case {
    uint32_t bits;
    uint32_t grownTo;
  };
  // From the inline form, from the array form, and a flag that already fits.
  const Case cases[] = {{0, 31}, {0, 200}, {40, 64}, {64, 5000}, {1000, 10}};
  gc::GCScope scope(gc);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grownTo);
    BitSet set(gc, c.bits);
    const uint32_t before = set.capacity();
    const uint32_t marked[] = {0, 30, before - 1};
    for (uint32_t bit : marked) set.set(bit);
    set.ensureCapacity(gc, c.grownTo);
    EXPECT_GT(set.capacity(), c.grownTo);
    if (c.grownTo < before) {
      EXPECT_EQ(set.capacity(), before);
    }
    set.set(c.grownTo);
    for (uint32_t bit = 0; bit < set.capacity(); ++bit) {
      const bool expected = bit == 0 || bit == 30 || bit == before - 1 || bit == c.grownTo;
      ASSERT_EQ(set.test(bit), expected) << bit;
    }
  }
}

}  // namespace
}  // namespace velmora::test
