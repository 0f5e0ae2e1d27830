// The numeric helpers: NaN and infinity on double words, the remainder and
// rounding functions, the power of two, and the generator against the
// virtual machine's Math.random sequence.
#include "player/util/NumericHelpers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace player::test {
namespace {

// The helpers under test take a double as two 32-bit words, low word first; these two functions
// cut it up without changing a bit.
uint32_t low(double d) { return static_cast<uint32_t>(std::bit_cast<uint64_t>(d)); }
uint32_t high(double d) { return static_cast<uint32_t>(std::bit_cast<uint64_t>(d) >> 32); }

TEST(NumericHelpersTest, NaNAndInfinityOnWords) {
  const double inf = std::numeric_limits<double>::infinity();
  // Compared as bits, because a NaN never equals itself.
  EXPECT_EQ(std::bit_cast<uint64_t>(makeNaN()), 0x7FFFFFFFFFFFFFFFu);
  EXPECT_EQ(makePositiveInfinity(), inf);
  struct Case {
    double value;
    int32_t sign;
    bool nan;
  };
  // The last row has its only fraction bit in the low word. Its high word is the same as that of
  // infinity, so both words are needed to tell the two apart.
  const Case cases[] = {{inf, 1, false},
                        {-inf, -1, false},
                        {makeNaN(), 0, true},
                        {-std::nan(""), 0, true},
                        {0.0, 0, false},
                        {1e308, 0, false},
                        {std::bit_cast<double>(uint64_t{0x7FF0000000000001}), 0, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(infinitySign(low(c.value), high(c.value)), c.sign) << c.value;
    EXPECT_EQ(isNaNValue(low(c.value), high(c.value)), c.nan) << c.value;
  }
}

TEST(NumericHelpersTest, RemainderAndRounding) {
  EXPECT_TRUE(std::isnan(safeFmod(1, 0.0)));
  EXPECT_TRUE(std::isnan(safeFmod(1, -0.0)));
  // The remainder takes the sign of the dividend, not of the divisor.
  EXPECT_EQ(safeFmod(7, -3), 1);
  EXPECT_EQ(safeFmod(-7, 3), -1);
  struct Case {
    double x, halfUp, truncated;
  };
  // Halves round towards positive infinity, so 2.5 gives 3 but -2.5 gives -2. The comparison does
  // not tell 0.0 from -0.0.
  const Case cases[] = {{2.5, 3, 2},  {-2.5, -2, -2},  {-2.6, -3, -2},
                        {0.49, 0, 0}, {-0.5, 0, -0.0}, {7, 7, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(roundHalfUp(c.x), c.halfUp) << c.x;
    EXPECT_EQ(truncateTowardZero(c.x), c.truncated) << c.x;
  }
}

TEST(NumericHelpersTest, NextPowerOfTwo) {
  // The answer is never below 2, even for 0 and 1, and a power of two from 2 upwards is returned
  // unchanged.
  const uint32_t cases[][2] = {
      {0, 2}, {1, 2}, {2, 2}, {3, 4}, {1024, 1024}, {1025, 2048}, {1u << 30, 1u << 30}};
  for (const auto& c : cases) EXPECT_EQ(nextPowerOfTwo(c[0]), c[1]) << c[0];
}

TEST(NumericHelpersTest, IntegerNoiseWrapsAndShiftsArithmetically) {
  // Worked by hand from the three steps in 32-bit wrapping arithmetic.
  EXPECT_EQ(integerNoise(0), static_cast<int32_t>((1376312589u ^ (1376312589u << 13)) - (1376312589u >> 21)));
  EXPECT_NE(integerNoise(-1), integerNoise(1));
}

TEST(NumericHelpersTest, RandomNextGivesTheVirtualMachineSequence) {
  for (uint32_t seed : {1u, 0x48000000u, 0xDEADBEEFu, 12345u}) {
    RandomState ours;
    RandomState vm;
    ours.seed(seed);
    vm.seed(seed);
    for (int i = 0; i < 1000; ++i) {
      const int32_t next = randomNext(ours);
      ASSERT_GE(next, 0);
      // Multiplying by 2^31 turns the virtual machine's fraction back into the integer. Both
      // states start from one seed and advance once per round, so an extra draw on either side
      // would shift every later step.
      ASSERT_EQ(next, static_cast<int32_t>(base::nextRandom(vm) * 2147483648.0)) << seed << " step " << i;
    }
  }
}

TEST(NumericHelpersTest, RandomNextSeedsAnEmptyStateAndStaysNonNegative) {
  RandomState state;
  EXPECT_GE(randomNext(state), 0);
  // This state was never seeded, so the mask must have been set by the first draw above.
  EXPECT_EQ(state.feedbackMask, 0x48000000u);
  for (int i = 0; i < 100000; ++i) ASSERT_GE(randomNext(state), 0);
}

}  // namespace
}  // namespace player::test
