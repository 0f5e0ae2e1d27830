// Fixed-point trigonometry against libm over every whole degree and random
// angles, the exact values at the quadrant ends and the atan2 quadrants.
#include "render/geometry/FixedTrig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace player::test {
namespace {

constexpr double kDegree = M_PI / 180.0;

double fromFixed(int32_t value, int bits) { return std::ldexp(static_cast<double>(value), -bits); }
int32_t toFixed(double value, int bits) { return static_cast<int32_t>(std::lround(std::ldexp(value, bits))); }

// The arc tangent of a value with b fraction bits after the integer steps
// that precede the polynomial: values above 1 go through their reciprocal,
// rounded to b fraction bits.
double modelAtanDegrees(int64_t value, int b) {
  const int64_t m = value < 0 ? -value : value, one = int64_t{1} << b;
  double degrees = std::atan(static_cast<double>(m) / one) / kDegree;
  if (m > one) degrees = 90 - std::atan(static_cast<double>(((one << (b + 1)) / m + 1) >> 1) / one) / kDegree;
  return value < 0 ? -degrees : degrees;
}

// The largest error allowed, in units of the result, by fraction bits: the
// interpolation between quarter-degree samples is good to about 2.4e-6, so
// the coarse formats are held to rounding and the fine ones to that bound.
struct Tolerance {
  int b, c;
  double sineUnits;
  double atanDegrees;
};
constexpr Tolerance kTolerances[] = {
    {16, 16, 1.0, 2e-3}, {8, 16, 1.0, 2e-2}, {20, 23, 24.0, 2e-3},
    {16, 30, 2700.0, 0}, {0, 12, 1.0, 0},    {12, 8, 1.0, 1e-2},
};

TEST(FixedTrigTest, SineAndCosineFollowLibm) {
  std::mt19937 random(45);
  for (const Tolerance& t : kTolerances) {
    SCOPED_TRACE(testing::Message() << "b=" << t.b << " c=" << t.c);
    const int32_t turn = 360 << t.b;
    auto check = [&](int32_t angle) {
      const double radians = fromFixed(angle, t.b) * kDegree;
      EXPECT_NEAR(fixedSinDegrees(angle, t.b, t.c), std::ldexp(std::sin(radians), t.c), t.sineUnits) << angle;
      EXPECT_NEAR(fixedCosDegrees(angle, t.b, t.c), std::ldexp(std::cos(radians), t.c), t.sineUnits) << angle;
    };
    for (int degree = -720; degree <= 720; ++degree) check(degree << t.b);
    std::uniform_int_distribution<int32_t> angles(-4 * turn, 4 * turn);
    for (int i = 0; i < 2000; ++i) check(angles(random));
  }
}

TEST(FixedTrigTest, ArcTangentsFollowLibm) {
  std::mt19937 random(46);
  for (const Tolerance& t : kTolerances) {
    if (t.atanDegrees == 0) continue;
    SCOPED_TRACE(testing::Message() << "b=" << t.b << " c=" << t.c);
    for (int degree = -89; degree <= 89; ++degree) {
      const int32_t value = toFixed(std::tan(degree * kDegree), t.b);
      const double expected = modelAtanDegrees(value, t.b);
      EXPECT_NEAR(fromFixed(fixedAtanDegrees(value, t.b, t.c), t.c), expected, t.atanDegrees) << degree;
    }
    std::uniform_int_distribution<int32_t> coordinates(-(1 << (t.b + 8)), 1 << (t.b + 8));
    for (int i = 0; i < 2000; ++i) {
      const int32_t y = coordinates(random), x = coordinates(random);
      // The ratio y/x is rounded to b fraction bits before the arc tangent.
      const double ratio = x == 0 ? 0 : std::round(std::ldexp(static_cast<double>(y) / x, t.b));
      if (x == 0 || std::fabs(ratio) >= 2147483647.0) continue;
      double expected = modelAtanDegrees(static_cast<int64_t>(ratio), t.b);
      if (x < 0) expected += y < 0 ? -180 : 180;
      EXPECT_NEAR(fromFixed(fixedAtan2Degrees(y, x, t.b, t.c), t.c), expected, t.atanDegrees)
          << y << "," << x;
    }
  }
}

TEST(FixedTrigTest, ExactValuesIn16Point16) {
  struct Case {
    int32_t (*function)(int32_t, int, int);
    int32_t angle;
    int32_t expected;
  };
  const int32_t degree = 1 << 16;
  const Case cases[] = {
      {fixedSinDegrees, 90 * degree, 65536},
      {fixedSinDegrees, 30 * degree, 32768},
      {fixedSinDegrees, -90 * degree, -65536},
      {fixedSinDegrees, 450 * degree, 65536},
      {fixedSinDegrees, -360 * degree, 0},
      {fixedSinDegrees, 8192, 143},  // halfway 0 and 0.25 degrees
      {fixedCosDegrees, 0, 65536},
      {fixedCosDegrees, 180 * degree, -65536},
      {fixedCosDegrees, 90 * degree, 0},
      {fixedCosDegrees, 270 * degree, 0},
      {fixedCosDegrees, -360 * degree, 65536},
  };
  for (const Case& c : cases) EXPECT_EQ(c.function(c.angle, 16, 16), c.expected) << c.angle;
  EXPECT_EQ(quarterDegreeSineTable[0], 0u);
  EXPECT_EQ(quarterDegreeSineTable[180], 1518500249u);
  EXPECT_EQ(quarterDegreeSineTable[360], 2147483648u);
  EXPECT_EQ(quarterDegreeSineTable[361], quarterDegreeSineTable[359]);
}

TEST(FixedTrigTest, ArcTangentQuadrantsAndExactValues) {
  const int32_t one = 1 << 16;
  struct Case {
    int32_t y, x, degrees;
  };
  const Case cases[] = {
      {0, 0, 90},   {0, -1, 180}, {-1, -1, -135},   {1, 1, 45},       {1, 0, 90},
      {-5, 0, -90}, {0, 7, 0},    {one, -one, 135}, {-one, one, -45},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fixedAtan2Degrees(c.y, c.x, 16, 16), c.degrees << 16) << c.y << "," << c.x;
  EXPECT_EQ(atanPolynomial(one, 16, 25), 45 << 25);
  EXPECT_EQ(atanPolynomial(0, 16, 16), 0);
  EXPECT_EQ(fixedAtanDegrees(one, 16, 16), 45 << 16);
  EXPECT_EQ(fixedAtanDegrees(-one, 16, 16), -(45 << 16));
  // The most negative value counts as the largest positive one.
  EXPECT_EQ(fixedAtanDegrees(INT32_MIN, 16, 16), -fixedAtanDegrees(INT32_MAX, 16, 16));
}

}  // namespace
}  // namespace player::test
