// The glyph core's 16.16 arithmetic against double references over dense
// sweeps, and bit-exact on the values the core's callers rely on.
#include "text/glyphcore/ADFFixed.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <utility>

namespace text {
namespace {

constexpr double kOne = 65536.0;

// floor(p / 65536) without a shift: the reference of the rounding.
int64_t floorDiv65536(int64_t p) {
  const int64_t q = p / 65536;
  return (p % 65536 != 0 && p < 0) ? q - 1 : q;
}

TEST(ADFFixed, MultiplyRoundsTowardMinusInfinity) {
  struct Case {
    int32_t a, b, product;
  } const cases[] = {
      {3 << 16, 1 << 15, 0x18000},  // 3 x 0.5
      {-1, 1, -1},                  // -1/65536 x 1/65536 rounds down to -1 unit
      {1, 1, 0},
      {-0x18000, 0x8000, -0xC000},
      {0x7FFFFFFF, kFixedOne, 0x7FFFFFFF},  // 1.0 leaves the other operand alone
      {INT32_MIN, kFixedOne, INT32_MIN},
      {-3, 0x5555, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(ADFFixedMul(c.a, c.b), c.product) << c.a << " x " << c.b;
  for (int64_t a = -0x7FFF0000; a < 0x7FFF0000; a += 0x10F3E1) {
    for (int64_t b = -0x3FFF0000; b < 0x3FFF0000; b += 0x31F3E7) {
      ASSERT_EQ(ADFFixedMul(int32_t(a), int32_t(b)), int32_t(uint32_t(uint64_t(floorDiv65536(a * b)))))
          << a << " x " << b;
    }
  }
}

TEST(ADFFixed, LeadingZerosOfEveryWordSize) {
  EXPECT_EQ(ADFLeadingZeros(0), 32);
  for (int bit = 0; bit < 32; ++bit) {
    EXPECT_EQ(ADFLeadingZeros(1u << bit), 31 - bit);
    EXPECT_EQ(ADFLeadingZeros((1u << bit) | 1u), 31 - bit);
  }
}

TEST(ADFFixed, DivisionStatusesAndExamples) {
  struct Case {
    int32_t a, b, quotient;
    uint32_t status;
  } const cases[] = {
      {kFixedOne, 0, 0, kADFDivByZero},
      {0, 0, 0, kADFDivByZero},  // the divisor is tested first
      {0, 5 << 16, 0, kADFDivDone},
      {30000 << 16, 0x8000, 0, kADFDivOverflow},  // 60000.0 does not fit
      {1, 100 << 16, 0, kADFDivUnderflow},
      {-10 << 16, 3 << 16, -218453, kADFDivDone},  // -3.33332: the negated truncated magnitude
      {10 << 16, -3 << 16, -218453, kADFDivDone},
      {-10 << 16, -3 << 16, 218453, kADFDivDone},
      {INT32_MIN, kFixedOne, INT32_MIN, kADFDivDone},
      {0x12345, -kFixedOne, -0x12345, kADFDivDone},
      {16384 << 16, 0x8000, 0, kADFDivOverflow},  // exactly 32768.0 is refused too
      {0x7FFFFFFF, 0x7FFFFFFF, kFixedOne, kADFDivDone},
  };
  for (const Case& c : cases) {
    uint32_t status = 99;
    EXPECT_EQ(ADFFixedDiv(c.a, c.b, &status), c.quotient) << c.a << " / " << c.b;
    EXPECT_EQ(status, c.status) << c.a << " / " << c.b;
  }
}

TEST(ADFFixed, DivisionWithinOneUnitOfTheQuotientOrReported) {
  for (int64_t a = -0x7FFFFFFF; a <= 0x7FFFFFFF; a += 0x1234567) {
    for (int64_t b = -0x7FFFFFFF; b <= 0x7FFFFFFF; b += 0x0765431) {
      if (b == 0) continue;
      uint32_t status;
      const int32_t q = ADFFixedDiv(int32_t(a), int32_t(b), &status);
      const double exact = double(a) * kOne / double(b);
      if (std::fabs(exact) >= 32768.0 * kOne) {
        ASSERT_EQ(status, kADFDivOverflow) << a << " / " << b;
      } else if (a != 0 && std::fabs(exact) < 1.0) {
        ASSERT_EQ(status, kADFDivUnderflow) << a << " / " << b;
      } else {
        ASSERT_EQ(status, kADFDivDone) << a << " / " << b;
        ASSERT_LE(std::fabs(q - std::trunc(exact)), 1.0) << a << " / " << b;
      }
    }
  }
}

// The two Newton steps from a nine-bit seed leave a relative error below
// 2^-22 (the seed is taken at i + 0.3 of each step of v).
TEST(ADFFixed, ReciprocalRootCoreAgainstDouble) {
  EXPECT_EQ(ADFRSqrtCore(1u << 30), 0x7FFFFFFFu);
  for (uint64_t w = 1u << 30; w <= 0xFFFFFFFFu; w += 601) {
    const double ref = std::ldexp(1.0, 30) / std::sqrt(double(w) / std::ldexp(1.0, 32));
    ASSERT_NEAR(double(ADFRSqrtCore(uint32_t(w))), ref, ref * std::ldexp(1.0, -22)) << w;
  }
}

TEST(ADFFixed, RootsAgainstDouble) {
  for (int64_t x = 1; x <= 0x7FFFFFFF; x += (x >> 10) + 1) {
    const double v = double(x) / kOne;
    const auto near = [](double got, double ref) {
      return std::fabs(got - ref) <= ref * std::ldexp(1.0, -21) + 1.0;
    };
    ASSERT_TRUE(near(ADFFixedRSqrt(int32_t(x)), kOne / std::sqrt(v))) << x;
    ASSERT_TRUE(near(ADFFixedRSqrt12(int32_t(x)), 4096.0 / std::sqrt(v))) << x;
    ASSERT_TRUE(near(ADFFixedSqrt(int32_t(x)), kOne * std::sqrt(v))) << x;
    ASSERT_TRUE(near(ADFFixedSqrt8(int32_t(x)), kOne * std::sqrt(double(x) / 256.0))) << x;
  }
  EXPECT_EQ(ADFFixedSqrt(0), 0);
  EXPECT_EQ(ADFFixedRSqrt(0), INT32_MAX);  // outside the domain, but no shift by 32
  EXPECT_EQ(ADFFixedRSqrt12(0), INT32_MAX);
  EXPECT_NEAR(ADFFixedSqrt(4 << 16), 2 << 16, 1);
  EXPECT_NEAR(ADFFixedRSqrt(4 << 16), 0x8000, 1);  // the Newton steps approach from below
}

TEST(ADFFixed, NormalizeVectorAxesExamplesAndRounding) {
  int32_t x = 7, y = 7;
  EXPECT_EQ(ADFNormalizeVector(0, 0, &x, &y), 0);
  EXPECT_EQ(x, 7);  // left alone
  ASSERT_EQ(ADFNormalizeVector(0, -5 << 16, &x, &y), 1);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, -kFixedOne);
  ASSERT_EQ(ADFNormalizeVector(3, 0, &x, &y), 1);
  EXPECT_EQ(x, kFixedOne);
  EXPECT_EQ(y, 0);
  ASSERT_EQ(ADFNormalizeVector(3 << 16, 4 << 16, &x, &y), 1);
  EXPECT_NEAR(x, 0.6 * kOne, 1.0);
  EXPECT_NEAR(y, 0.8 * kOne, 1.0);
  // A negative component is the negated magnitude rounded down: never above
  // the exact value, at most one unit below it.
  for (int64_t a = -0x7FFF0000; a < 0x7FFF0000; a += 0x9A3B71) {
    for (int64_t b = -0x7FFF0000; b < 0x7FFF0000; b += 0x76C1F3) {
      for (const auto& [vx, vy] : {std::pair{a, b}, std::pair{a >> 14, b >> 15}}) {
        if (!ADFNormalizeVector(int32_t(vx), int32_t(vy), &x, &y)) continue;
        const double length = std::hypot(double(vx), double(vy));
        const double ex = kOne * double(vx) / length, ey = kOne * double(vy) / length;
        ASSERT_LE(x, ex + 0.01) << vx << "," << vy;
        ASSERT_GE(x, ex - 1.01) << vx << "," << vy;
        ASSERT_LE(y, ey + 0.01) << vx << "," << vy;
        ASSERT_GE(y, ey - 1.01) << vx << "," << vy;
      }
    }
  }
}

TEST(ADFFixed, SineAndCosineExamplesAndSymmetry) {
  EXPECT_EQ(ADFFixedSin(0x1921F), 65535);  // pi / 2, its constant truncated
  EXPECT_EQ(ADFFixedCos(0), kFixedOne);
  EXPECT_EQ(ADFFixedSin(0), 0);
  for (int64_t a = 0; a <= 0x7FFFFFFF; a += 0x3F1D3) {
    ASSERT_EQ(ADFFixedSin(int32_t(-a)), -ADFFixedSin(int32_t(a))) << a;
    ASSERT_EQ(ADFFixedCos(int32_t(-a)), ADFFixedCos(int32_t(a))) << a;
  }
  // The period is 0x6487E, the truncated 2 pi.
  for (int32_t a = -0x6487E; a < 0x6487E; a += 0x1D3) {
    for (int32_t turns : {1, 3, 1000}) {
      const int32_t b = a + (a < 0 ? -turns : turns) * 0x6487E;
      ASSERT_EQ(ADFFixedSin(b), ADFFixedSin(a)) << a;
      ASSERT_EQ(ADFFixedCos(b), ADFFixedCos(a)) << a;
    }
  }
}

// Within a turn the table, its interpolation and the 16-bit quarter-turn
// fraction keep both within four and a half units of the double functions (the turn
// itself is 0x6487E, a little short of 2 pi).
TEST(ADFFixed, SineAndCosineAgainstDouble) {
  for (int32_t a = -0x6487D; a < 0x6487E; ++a) {
    const double r = a / kOne;
    ASSERT_NEAR(ADFFixedSin(a), kOne * std::sin(r), 4.5) << a;
    ASSERT_NEAR(ADFFixedCos(a), kOne * std::cos(r), 4.5) << a;
  }
}

// The quadratic log2 and exp2 approximations are within about 1% each: the
// error grows with the exponent.
TEST(ADFFixed, PowerExamplesAndAgainstDouble) {
  for (int32_t y : {0, 1, 0x8000, kFixedOne, 5 << 16, 100 << 16})
    EXPECT_EQ(ADFFixedPow(kFixedOne, y), kFixedOne);
  for (int32_t x : {1, 0x100, 0x8000, 0xFFFF, kFixedOne}) EXPECT_EQ(ADFFixedPow(x, 0), kFixedOne);
  EXPECT_EQ(ADFFixedPow(0x8000, kFixedOne), 0x8000);
  EXPECT_EQ(ADFFixedPow(0x4000, 2 << 16), 0x1000);
  for (int32_t x = 1; x <= kFixedOne; x += 17) {
    for (int32_t y = 0; y < 8 << 16; y += 2053) {
      const double ref = kOne * std::pow(x / kOne, y / kOne);
      const double got = ADFFixedPow(x, y);
      ASSERT_LE(got, kOne) << x << "^" << y;
      ASSERT_NEAR(got, ref, ref * (0.012 + 0.0065 * y / kOne) + 2.0) << x << "^" << y;
    }
  }
}

TEST(ADFFixed, FloatConversions) {
  struct ToFixed {
    float value;
    int32_t fixed;
  } const toFixed[] = {
      {1.0f, kFixedOne},
      {-1.5f, -0x18000},
      {0.1f, 6553},
      {-0.1f, -6553},
      {32767.5f, 0x7FFF8000},
      {32768.0f, 0},           // the top bit does not survive
      {49152.0f, 0x40000000},  // only the low 31 bits of the shifted mantissa remain
      {1e-6f, 0},
      {0.0f, 0},
      {-0.0f, 0},
      {std::numeric_limits<float>::denorm_min(), 0},
      {std::numeric_limits<float>::infinity(), 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {1.0f / 65536.0f, 1},
      {1.5f / 65536.0f, 1},
  };
  for (const ToFixed& c : toFixed) EXPECT_EQ(ADFFloatToFixed(c.value), c.fixed) << c.value;
  EXPECT_EQ(std::bit_cast<uint32_t>(ADFFixedToFloat(0)), 0u);  // +0.0
  EXPECT_EQ(ADFFixedToFloat(INT32_MIN), -32768.0f);
  EXPECT_EQ(ADFFixedToFloat(0x7FFFFFFF), 32767.998046875f);  // truncated, not rounded up
  // Below 256.0 the round trip is exact.
  for (int64_t v = -0xFFFFFF; v <= 0xFFFFFF; v += 13) {
    ASSERT_EQ(ADFFloatToFixed(ADFFixedToFloat(int32_t(v))), int32_t(v)) << v;
    ASSERT_EQ(ADFFixedToFloat(int32_t(v)), float(v / kOne)) << v;
  }
  // Above it the float keeps 24 bits and truncates toward zero.
  for (int64_t v = 0x1000000; v <= 0x7FFFFFFF; v += 0x12345) {
    const float f = ADFFixedToFloat(int32_t(v));
    ASSERT_LE(double(f) * kOne, double(v));
    ASSERT_GT(double(f) * kOne, double(v) - std::ldexp(double(v), -23));
    ASSERT_EQ(ADFFixedToFloat(int32_t(-v)), -f);
  }
}

}  // namespace
}  // namespace text
