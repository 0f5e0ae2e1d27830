// The layout core's fixed-point operations against a table of cases and
// against a plain 128-bit reference of the rounding and saturation rules on
// seeded random operands; the rotation codes and the box turns.
#include "text/engine/core/FixedPoint.h"

#include <random>

#include <gtest/gtest.h>

namespace cts {
namespace {

// Checks the fixed-point operations in two ways. A table pairs a function pointer with two
// operands and the expected result, so one loop can run operations that share a signature. The
// random test compares the same functions, and mulDiv, with referenceMul and referenceDiv, which
// work in 128 bits and clamp only at the end, so no intermediate value overflows. Rotation codes
// and box turns are checked against literal values.
struct Case {
  const char* what;
  int32_t (*op)(int32_t, int32_t);
  int32_t a, b, expected;
};

// The multiplications add half a unit and then floor: -1 by 0x8000 is -0x8000, plus 0x8000 is 0,
// hence 0. The row just under the top reaches 0x7FFFFFFF8000, and adding 0x8000 makes it
// 0x800000000000, which is 0x80000000 after the shift and one past INT32_MAX.
const Case kCases[] = {
    {"mul16 saturates at the top", mul16, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
    {"mul16 keeps the bottom", mul16, INT32_MIN, 0x10000, INT32_MIN},
    {"mul16 rounds a negative half upward", mul16, -1, 0x8000, 0},
    {"mul16 rounds a positive half upward", mul16, 1, 0x8000, 1},
    {"mul16 of one and a half by two", mul16, 0x18000, 0x20000, 0x30000},
    // The rounding half pushes this product past the top: it saturates, it does not wrap.
    {"mul16 just under the top after rounding", mul16, 0x7FFF8000, 0x10001, 0x7FFFFFFF},
    {"mul16 saturates below the bottom", mul16, INT32_MIN, 0x20000, INT32_MIN},
    {"mul11 rounds by 1024", mul11, 3, 1024, 2},
    {"mul11 saturates", mul11, 0x40000000, 0x1000, INT32_MAX},
    {"mul30 of halves", mul30, 1 << 29, 1 << 29, 1 << 28},
    {"mul30 saturates", mul30, INT32_MIN, INT32_MIN, INT32_MAX},
    {"div16 by zero of a positive", div16, 5, 0, INT32_MAX},
    {"div16 by zero of a negative", div16, -5, 0, INT32_MIN},
    {"div16 by zero of zero", div16, 0, 0, INT32_MAX},
    {"div16 one by three", div16, 0x10000, 0x30000, 21845},
    {"div16 minus one by three", div16, -0x10000, 0x30000, -21845},
    {"div16 one by minus three", div16, 0x10000, -0x30000, -21845},
    {"div16 halves away from zero when signs agree", div16, 1, 0x20000, 1},
    {"div16 halves toward zero when signs differ", div16, -1, 0x20000, 0},
    {"div16 saturates positive", div16, 0x10000000, 1, INT32_MAX},
    {"div16 saturates negative", div16, -0x10000000, 1, INT32_MIN},
    {"div11 of three by two", div11, 3 << 11, 2 << 11, 3 << 10},
    {"div11 by zero", div11, -1, 0, INT32_MIN},
};

TEST(FixedPointTest, TableOfCases) {
  for (const Case& c : kCases) EXPECT_EQ(c.op(c.a, c.b), c.expected) << c.what;
}

TEST(FixedPointTest, MulDivRoundsAndSaturatesByTheProductsSign) {
  // The product is about 5.03e10 and does not fit 32 bits, so this passes only if the intermediate
  // is wider than the operands.
  EXPECT_EQ(mulDiv(1000 << 11, 12 << 11, 2048 << 11), 12000);  // design units to layout units
  EXPECT_EQ(mulDiv(-1, 3, 2), -1);                             // -1.5 toward zero: signs differ
  EXPECT_EQ(mulDiv(1, 3, 2), 2);
  // With a zero divisor the sign of the product picks the limit: -1 by -3 is positive, so the
  // result is the top.
  EXPECT_EQ(mulDiv(-1, -3, 0), INT32_MAX);
  EXPECT_EQ(mulDiv(-1, 3, 0), INT32_MIN);
  EXPECT_EQ(mulDiv(INT32_MAX, INT32_MAX, 1), INT32_MAX);
  EXPECT_EQ(mulDiv(INT32_MIN, INT32_MAX, 1), INT32_MIN);
  // The exact quotient is 2^31, one more than an int32_t holds, so it must saturate.
  EXPECT_EQ(mulDiv(INT32_MIN, 1, -1), INT32_MAX);
}

using Wide = __int128;

// The comparisons are made in 128 bits, and the narrowing cast is reached only by values already
// in range.
int32_t clampWide(Wide v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }

// Adding half of 2^bits before a floor sends ties upward for both signs: -3 by 0x8000 at 16 bits
// is -1.5 and gives -1.
int32_t referenceMul(int32_t a, int32_t b, int bits) {
  const Wide p = Wide(a) * b + (Wide(1) << (bits - 1));
  // Floor division by 2^bits, written without shifting a negative number.
  const Wide d = Wide(1) << bits;
  // C++ division truncates toward zero, so a negative sum is negated, divided rounding up and
  // negated again to get the floor.
  return clampWide(p >= 0 ? p / d : -((-p + d - 1) / d));
}

// Rounds on magnitudes and puts the sign back last. For 3 / 2 it computes (3 + 1) / 2 = 2; for -3
// / 2 it computes (3 + 0) / 2 = 1 and returns -1. An odd divisor has no exact ties, and both
// biases are then equal.
int32_t referenceDiv(Wide n, Wide d) {
  // A zero divisor has no sign, so the numerator decides alone, and a zero numerator counts as
  // positive.
  const bool negative = d == 0 ? n < 0 : (n < 0) != (d < 0);
  if (d == 0) return negative ? INT32_MIN : INT32_MAX;
  const Wide an = n < 0 ? -n : n, ad = d < 0 ? -d : d;
  const Wide q = (an + (negative ? (ad - 1) / 2 : ad / 2)) / ad;
  return clampWide(negative ? -q : q);
}

TEST(FixedPointTest, RandomOperandsFollowTheReferenceRules) {
  // The fixed seed repeats the engine's sequence on every run, though standard libraries may map
  // it to different operands.
  std::mt19937 random(20261216);
  std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
  std::uniform_int_distribution<int32_t> small(-0x40000, 0x40000);
  for (int i = 0; i < 20000; ++i) {
    // The periods 2, 3 and 5 share no factor, so every mix of full-range and small operands turns
    // up within 30 rounds. Large operands mostly test saturation, small ones the rounding.
    const int32_t a = i % 2 ? any(random) : small(random);
    const int32_t b = i % 3 ? any(random) : small(random);
    const int32_t c = i % 5 ? small(random) : any(random);
    ASSERT_EQ(mul16(a, b), referenceMul(a, b, 16)) << a << " " << b;
    ASSERT_EQ(mul11(a, b), referenceMul(a, b, 11)) << a << " " << b;
    ASSERT_EQ(mul30(a, b), referenceMul(a, b, 30)) << a << " " << b;
    ASSERT_EQ(div16(a, b), referenceDiv(Wide(a) << 16, b)) << a << " " << b;
    ASSERT_EQ(div11(a, c), referenceDiv(Wide(a) << 11, c)) << a << " " << c;
    ASSERT_EQ(mulDiv(a, b, c), referenceDiv(Wide(a) * b, c)) << a << " " << b << " " << c;
  }
}

TEST(FixedPointTest, RotationsAddModuloFourAndTurnBoxes) {
  EXPECT_EQ(addRotation(3, 2), 1u);
  EXPECT_EQ(addRotation(1, 3), 0u);
  EXPECT_TRUE(isSideways(addRotation(2, 1)));
  EXPECT_FALSE(isSideways(addRotation(3, 3)));

  struct Turn {
    uint32_t code;
    int32_t p, q, r, s;
  };
  // The box (left 1, right 2, top 3, bottom 4) by each code.
  const Turn turns[] = {{0, 1, 2, 3, 4}, {1, -3, -4, 2, 1}, {2, -2, -1, -4, -3}, {3, 4, 3, -1, -2}};
  for (const Turn& t : turns) {
    // rotateBox changes its arguments in place, so each code starts from a fresh box.
    int32_t p = 1, q = 2, r = 3, s = 4;
    rotateBox(t.code, p, q, r, s);
    EXPECT_EQ(p, t.p) << t.code;
    EXPECT_EQ(q, t.q) << t.code;
    EXPECT_EQ(r, t.r) << t.code;
    EXPECT_EQ(s, t.s) << t.code;
  }
  // Four quarter turns give the box back.
  int32_t p = -7, q = 9, r = 11, s = -13;
  for (int i = 0; i < 4; ++i) rotateBox(1, p, q, r, s);
  EXPECT_EQ(p, -7);
  EXPECT_EQ(q, 9);
  EXPECT_EQ(r, 11);
  EXPECT_EQ(s, -13);
}

}  // namespace
}  // namespace cts
