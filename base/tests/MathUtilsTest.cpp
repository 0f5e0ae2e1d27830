// The Math algorithms: the power table, min and max with their lazy rest
// conversion, round, abs, the numeric tests and the random generator.
#include "base/MathUtils.h"

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "base/RandomState.h"

namespace base::test {
namespace {

using base::kInfinity;
using base::kNaN;

// Same value and, for zeros, the same sign; NaN equals NaN.
void expectSame(double actual, double expected, const char* what) {
  // NaN needs its own branch: its sign and payload bits may differ between two NaNs, so the bit
  // comparison below could reject a correct result.
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << what << ": " << actual;
    return;
  }
  // Bits are compared because == treats 0.0 and -0.0 as equal; this also allows no rounding
  // tolerance.
  EXPECT_EQ(std::bit_cast<uint64_t>(actual), std::bit_cast<uint64_t>(expected))
      << what << ": " << actual << " expected " << expected;
}

TEST(MathUtilsTest, PowSpecialCases) {
  struct PowCase {
    double x, y, expected;
  };
  // Some results differ from the C library's pow, which gives 1 for 1 or -1 raised to an infinity,
  // where NaN is expected here. The exponent -2147483648 has no positive counterpart in 32 bits.
  // 4294967297 is 2^32 + 1: cut to 32 bits it would be 1, and -2 would come back instead of
  // -Infinity.
  const PowCase cases[] = {
      {2, 10, 1024},
      {2, -1074, 5e-324},  // squaring overflows, the quotient underflows: library pow
      {1, kInfinity, kNaN},
      {-1, -kInfinity, kNaN},
      {kNaN, 0, 1},
      {kNaN, -0.0, 1},
      {kNaN, kInfinity, kNaN},
      {kNaN, 3, kNaN},
      {3, kNaN, kNaN},
      {-8, 1.0 / 3.0, kNaN},
      {-kInfinity, 3, -kInfinity},
      {-kInfinity, 2, kInfinity},
      {-kInfinity, -2, 0.0},
      {-kInfinity, -3, -0.0},
      {-kInfinity, 1.5, kInfinity},
      {-kInfinity, -1.5, 0.0},
      {kInfinity, -1, 0.0},
      {kInfinity, 0.5, kInfinity},
      {0, -1, kInfinity},
      {-0.0, -1, -kInfinity},
      {-0.0, 3, -0.0},
      {0, 0.5, 0.0},
      {0, -0.5, kInfinity},
      {0.5, -2147483648.0, kInfinity},
      {2, 0.5, std::sqrt(2.0)},
      {0.5, kInfinity, 0.0},
      {0.5, -kInfinity, kInfinity},
      {2, -kInfinity, 0.0},
      {-2, 3, -8},
      {-2, 4294967297.0, -kInfinity},  // odd exponent beyond 32 bits
      {-1, 4294967296.0, 1},
      {-kInfinity, 4294967297.0, -kInfinity},
      {-0.0, 4294967297.0, -0.0},
      {-0.0, -4294967297.0, -kInfinity},
  };
  for (const PowCase& c : cases) {
    expectSame(numberPow(c.x, c.y), c.expected, "pow");
  }
}

TEST(MathUtilsTest, MaxAndMinWithRest) {
  // Must not be called when the rest count is 0. A call would show in the first two checks, where
  // its 0.0 would beat the infinities.
  auto none = [](uint32_t) { return 0.0; };
  expectSame(mathMax(-kInfinity, -kInfinity, 0, none), -kInfinity, "max()");
  expectSame(mathMin(kInfinity, kInfinity, 0, none), kInfinity, "min()");
  // Neither zero compares greater than the other, so a plain comparison would depend on argument
  // order. Both orders are tried: max must give +0 and min -0.
  expectSame(mathMax(-0.0, 0.0, 0, none), 0.0, "max(-0, 0)");
  expectSame(mathMax(0.0, -0.0, 0, none), 0.0, "max(0, -0)");
  expectSame(mathMin(0.0, -0.0, 0, none), -0.0, "min(0, -0)");
  expectSame(mathMin(-0.0, 0.0, 0, none), -0.0, "min(-0, 0)");

  // max(1, NaN, f): the NaN wins and f is never converted.
  std::vector<uint32_t> converted;
  // Makes a converter that logs each index it is asked for. All converters share the one log, so
  // it must be cleared before another check reads it.
  auto rest = [&](const std::vector<double>& values) {
    return [&converted, values](uint32_t i) {
      converted.push_back(i);
      return values[i];
    };
  };
  expectSame(mathMax(1, kNaN, 1, rest({7.0})), kNaN, "max(1, NaN, f)");
  EXPECT_TRUE(converted.empty());
  // Index 0 gives 5, index 1 gives NaN and ends the work, so index 2 is not converted and the log
  // holds 0 and 1.
  expectSame(mathMax(1, 2, 3, rest({5.0, kNaN, 9.0})), kNaN, "max with NaN in rest");
  EXPECT_EQ(converted, (std::vector<uint32_t>{0, 1}));
  converted.clear();
  expectSame(mathMax(1, 2, 3, rest({5.0, -0.0, 4.0})), 5.0, "max with rest");
  // The -0 at index 1 must replace the +0 at index 0, although the two compare equal.
  expectSame(mathMin(1, 2, 3, rest({0.0, -0.0, 4.0})), -0.0, "min with rest");
  expectSame(mathMax(-0.0, -0.0, 1, rest({0.0})), 0.0, "max of zeros in rest");

  // Unlike mathMax, the pair form does not prefer +0 here: the second of two equal zeros comes
  // back. NaN still wins from either side.
  expectSame(mathMaxPair(0.0, -0.0), -0.0, "_max(+0, -0)");
  expectSame(mathMaxPair(kNaN, 1), kNaN, "_max(NaN, 1)");
  expectSame(mathMaxPair(1, kNaN), kNaN, "_max(1, NaN)");
  expectSame(mathMinPair(2, 1), 1, "_min(2, 1)");
  expectSame(mathMinPair(kNaN, 1), kNaN, "_min(NaN, 1)");
}

TEST(MathUtilsTest, RoundAbsAndNumericTests) {
  struct RoundCase {
    double x, expected;
  };
  // Halves go towards +Infinity, so 2.5 gives 3 and -2.5 gives -2, and a zero result is +0 even
  // for negative input. Two rows rule out a bare floor(x + 0.5): for 0.49999999999999994 the sum
  // rounds to 1, and for 2^52 + 1 it rounds to 2^52 + 2.
  const RoundCase rounds[] = {
      {-0.5, 0.0},
      {2.5, 3},
      {-2.5, -2},
      {0.49999999999999994, 0.0},
      {4503599627370497.0, 4503599627370497.0},  // 2^52 + 1 stays itself
      {-4503599627370497.0, -4503599627370497.0},
      {-0.0, 0.0},
      {-0.3, 0.0},
      {1.5, 2},
      {kInfinity, kInfinity},
      {-kInfinity, -kInfinity},
      {kNaN, kNaN},
  };
  for (const RoundCase& c : rounds) expectSame(mathRound(c.x), c.expected, "round");

  expectSame(mathAbs(-0.0), 0.0, "abs(-0)");
  expectSame(mathAbs(-kInfinity), kInfinity, "abs(-Infinity)");
  EXPECT_TRUE(std::isnan(mathAbs(-kNaN)));
  // The sign of a NaN needs its own check, as expectSame accepts a NaN of either sign.
  EXPECT_FALSE(std::signbit(mathAbs(-kNaN)));

  EXPECT_EQ(doubleInfinitySign(kInfinity), 1);
  EXPECT_EQ(doubleInfinitySign(-kInfinity), -1);
  EXPECT_EQ(doubleInfinitySign(1e308), 0);
  EXPECT_EQ(doubleInfinitySign(kNaN), 0);
  EXPECT_TRUE(isNaNDouble(kNaN));
  EXPECT_FALSE(isNaNDouble(kInfinity));
  // Conversion cuts towards zero and keeps the sign, so -0.5 becomes -0; NaN becomes +0 and
  // infinities pass through.
  expectSame(toIntegerDouble(-1.5), -1, "toInteger(-1.5)");
  expectSame(toIntegerDouble(kNaN), 0.0, "toInteger(NaN)");
  expectSame(toIntegerDouble(-kInfinity), -kInfinity, "toInteger(-Infinity)");
  expectSame(toIntegerDouble(-0.0), -0.0, "toInteger(-0)");
  expectSame(toIntegerDouble(-0.5), -0.0, "toInteger(-0.5)");
}

TEST(MathUtilsTest, RandomGenerator) {
  RandomState state;
  state.seed(1);
  nextRandom(state);
  // One step from register 1 must leave exactly the mask, as a right shift that drops a 1 bit and
  // then XORs the mask does: 1 >> 1 is 0, and 0 ^ mask is the mask.
  EXPECT_EQ(state.shiftRegister, RandomState::kFeedbackMask);

  // Same register, same sequence; values in [0, 1) with at most 31 bits.
  RandomState a;
  RandomState b;
  a.seed(0x12345678);
  b.seed(0x12345678);
  for (int i = 0; i < 10000; ++i) {
    const double x = nextRandom(a);
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 1.0);
    // Scaling by 2^31 is exact in a double, so a whole result proves that x is k / 2^31.
    const double scaled = x * 2147483648.0;
    ASSERT_EQ(scaled, std::floor(scaled));
    // Steps b once for each step of a, which keeps the two registers in line.
    ASSERT_EQ(nextRandom(b), x);
  }

  // randomBelow steps the same register; a limit of 0 or less does not step.
  a.seed(77);
  b.seed(77);
  const uint32_t before = a.shiftRegister;
  EXPECT_EQ(randomBelow(0, a), 0);
  EXPECT_EQ(randomBelow(-5, a), 0);
  // If a refused limit did step the register, a would run ahead of b and the loop below would
  // compare different draws.
  EXPECT_EQ(a.shiftRegister, before);
  for (int i = 0; i < 1000; ++i) {
    const int32_t below = randomBelow(32, a);
    ASSERT_GE(below, 0);
    ASSERT_LT(below, 32);
    // Rebuilds the 31-bit draw from b and takes it modulo the limit: a draw of 70 gives 70 % 32 =
    // 6.
    ASSERT_EQ(static_cast<int32_t>(std::lround(nextRandom(b) * 2147483648.0) % 32), below);
  }

  // An unused state seeds itself on first use.
  RandomState fresh;
  // A zero register marks the state as not yet seeded, while mask and range are already set. After
  // the first draw just the mask is checked, not the seed that was chosen.
  EXPECT_EQ(fresh.shiftRegister, 0u);
  EXPECT_EQ(fresh.feedbackMask, RandomState::kFeedbackMask);
  EXPECT_EQ(fresh.range, RandomState::kRange);
  nextRandom(fresh);
  EXPECT_EQ(fresh.feedbackMask, RandomState::kFeedbackMask);
}

}  // namespace
}  // namespace base::test
