// Alignment and rounding: every value around a few alignments and quanta
// against the plain arithmetic of the definition.
#include "base/Bits.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace base::test {
namespace {

TEST(BitsTest, AlignmentAndRoundingAgreeWithTheDefinition) {
  for (uint64_t alignment : {1u, 2u, 8u, 4096u, 16384u}) {
    // Covers three whole multiples and a little beyond: for alignment 8, the values 0 to 26.
    for (uint64_t value = 0; value < 3 * alignment + 3; ++value) {
      const uint64_t down = value / alignment * alignment;
      // With alignment 8, 9 gives down 8 and up 16, while 16 is already aligned and stays 16.
      const uint64_t up = down == value ? value : down + alignment;
      EXPECT_EQ(alignDown(value, alignment), down) << value << " " << alignment;
      EXPECT_EQ(alignUp(value, alignment), up) << value << " " << alignment;
      EXPECT_EQ(roundUpToMultiple(value, alignment), up);
    }
  }
  // These quanta are not powers of two, so they go to roundUpToMultiple alone: for 7, the value 8
  // gives 14.
  for (uint64_t quantum : {3u, 7u, 1000u}) {
    EXPECT_EQ(roundUpToMultiple(0, quantum), 0u);
    EXPECT_EQ(roundUpToMultiple(1, quantum), quantum);
    EXPECT_EQ(roundUpToMultiple(quantum, quantum), quantum);
    EXPECT_EQ(roundUpToMultiple(quantum + 1, quantum), 2 * quantum);
  }
  // Checked while compiling, so both functions must stay usable in constant expressions, for
  // 32-bit and pointer-sized types too.
  static_assert(alignUp(uint32_t{13}, uint32_t{8}) == 16);
  static_assert(alignDown(uintptr_t{0x12345}, uintptr_t{0x1000}) == 0x12000);
}

}  // namespace
}  // namespace base::test
