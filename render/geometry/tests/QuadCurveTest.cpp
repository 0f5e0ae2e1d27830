// Quadratic curves: the split and bound tables, and brute-force checks of
// the exact bounds and the crossing count against sampled curves.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "render/geometry/QuadCurve.h"

namespace player::test {
namespace {

// Goes through curveSet instead of filling the fields, so the tests start from the state the
// library itself sets up.
QuadCurve curve(SPOINT a1, SPOINT c, SPOINT a2) {
  QuadCurve q;
  curveSet(&q, a1, c, a2);
  return q;
}
void expectPoint(const SPOINT& p, int32_t x, int32_t y) {
  EXPECT_EQ(p.x, x);
  EXPECT_EQ(p.y, y);
}

TEST(QuadCurve, Splits) {
  QuadCurve first, second;
  // Halving averages neighbours twice: controls (0+10)/2 = 5 and (10+20)/2 = 15, then their
  // middle, 10, becomes the anchor both halves share.
  curveSplitHalf(curve({0, 0}, {10, 0}, {20, 0}), &first, &second);
  expectPoint(first.control, 5, 0);
  expectPoint(first.anchor2, 10, 0);
  expectPoint(second.anchor1, 10, 0);
  expectPoint(second.control, 15, 0);
  QuadCurve line;
  // The odd negative sum is what tells floor from truncation, which would give 0.
  curveSetLine(&line, {-1, 0}, {0, 0});
  EXPECT_EQ(line.control.x, -1);  // floor of -0.5
  curveSplitHalf(line, &first, &second);
  EXPECT_EQ(first.isLine, 1);
  EXPECT_EQ(second.isLine, 1);

  const QuadCurve src = curve({0, 0}, {50, 100}, {100, 0});
  // At parameter 0 the first part shrinks to the starting anchor and the second is the whole
  // curve.
  curveSplitAt(src, 0, &first, &second);
  expectPoint(first.control, 0, 0);
  expectPoint(first.anchor2, 0, 0);
  expectPoint(second.control, 50, 100);
  expectPoint(second.anchor2, 100, 0);
  // 0x8000 is one half in 16.16: x = 50/2 + 100/4 = 50, y = 100/2 = 50.
  curveSplitAt(src, 0x8000, &first, &second);
  expectPoint(first.anchor2, 50, 50);
  QuadCurve rev;
  curveReversedCopy(src, &rev);
  expectPoint(rev.anchor1, 100, 0);
}

TEST(QuadCurve, Bounds) {
  SRECT tight, control;
  // Here y = 200t(1 - t), which peaks at 50 when t is 1/2, while the control point itself reaches
  // 100.
  const QuadCurve arch = curve({0, 0}, {50, 100}, {100, 0});
  curveTightBounds(&tight, arch);
  curveControlBounds(&control, arch);
  EXPECT_EQ(tight.ymax, 50);
  EXPECT_EQ(control.ymax, 100);
  curveTightBounds(&tight, curve({0, 0}, {5, 7}, {10, 20}));  // monotone on both axes
  EXPECT_EQ(tight.xmin, 0);
  EXPECT_EQ(tight.xmax, 10);
  EXPECT_EQ(tight.ymax, 20);
}

TEST(QuadCurve, FlatnessSplitAndRefit) {
  EXPECT_FALSE(curveNeedsSplit(curve({0, 0}, {5, 6}, {10, 0})));  // 6 from the midpoint
  EXPECT_TRUE(curveNeedsSplit(curve({0, 0}, {5, 7}, {10, 0})));
  // The offset of 7 that splits a chord of 10 is accepted on a chord of 100, so the tolerance
  // depends on chord length.
  EXPECT_FALSE(curveNeedsSplit(curve({0, 0}, {50, 7}, {100, 0})));  // long chord
  EXPECT_EQ(curveFlatness(curve({0, 0}, {5, 6}, {10, 0})), 6);
  QuadCurve out;
  // The old offset (3, 4) is added to the new second anchor, not to the midpoint of the new chord.
  curveRefit(&out, curve({10, 10}, {13, 14}, {10, 10}), {100, 100}, {200, 100});
  expectPoint(out.control, 203, 104);  // coincident anchors: the offset unscaled
  // The chord doubles from 20 to 40, so the control's height above its midpoint doubles from 10 to
  // 20.
  curveRefit(&out, curve({0, 0}, {10, 10}, {20, 0}), {0, 0}, {40, 0});
  expectPoint(out.control, 20, 20);
}

TEST(QuadCurve, Crossings) {
  EXPECT_EQ(curveCrossings(curve({0, 0}, {5, 50}, {10, 100}), {20, 50}, 0), 0);  // to the left
  QuadCurve line;
  curveSetLine(&line, {0, 10}, {100, 10});
  EXPECT_EQ(curveCrossings(line, {0, 10}, 0), 0);
  curveSetLine(&line, {10, 0}, {10, 100});
  // The end with the smaller y counts and the other does not, so two edges meeting at a vertex do
  // not both count it when y keeps rising.
  EXPECT_EQ(curveCrossings(line, {0, 0}, 0), 1);
  EXPECT_EQ(curveCrossings(line, {0, 100}, 0), 0);
}

// A point of the curve at parameter t, in doubles.
void sample(const QuadCurve& q, double t, double* x, double* y) {
  const double u = 1 - t;
  *x = u * u * q.anchor1.x + 2 * t * u * q.control.x + t * t * q.anchor2.x;
  *y = u * u * q.anchor1.y + 2 * t * u * q.control.y + t * t * q.anchor2.y;
}

TEST(QuadCurve, TightBoundsHoldSampledPoints) {
  std::mt19937 rng(48);
  std::uniform_int_distribution<int32_t> coord(-20000, 20000);
  for (int n = 0; n < 500; ++n) {
    // C++ leaves the order of the three point arguments open, so a failing n may name another
    // curve under another compiler.
    const QuadCurve q = curve({coord(rng), coord(rng)}, {coord(rng), coord(rng)}, {coord(rng), coord(rng)});
    SRECT r;
    curveTightBounds(&r, q);
    double minX = 1e18, maxX = -1e18, minY = 1e18, maxY = -1e18;
    // Sampling misses an extremum by about 0.001 unit at most in this coordinate range, so the
    // tolerance below is left almost wholly to integer rounding.
    for (int i = 0; i <= 4096; ++i) {
      double x, y;
      sample(q, i / 4096.0, &x, &y);
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    // Within a few units of rounding in the 16.16 parameter arithmetic.
    EXPECT_NEAR(r.xmin, minX, 3) << n;
    EXPECT_NEAR(r.xmax, maxX, 3) << n;
    EXPECT_NEAR(r.ymin, minY, 3) << n;
    EXPECT_NEAR(r.ymax, maxY, 3) << n;
  }
}

// Crossings of the ray by a finely sampled polyline of the curve.
int sampledCrossings(const QuadCurve& q, double px, double py) {
  int count = 0;
  double x0, y0;
  sample(q, 0, &x0, &y0);
  for (int i = 1; i <= 20000; ++i) {
    double x1, y1;
    sample(q, i / 20000.0, &x1, &y1);
    // The half-open test matches the vertex rule checked in Crossings, and it guarantees that y1 -
    // y0 is not zero in the division.
    if ((y0 <= py) != (y1 <= py)) {
      const double x = x0 + (py - y0) * (x1 - x0) / (y1 - y0);
      if (x > px) ++count;
    }
    x0 = x1, y0 = y1;
  }
  return count;
}

TEST(QuadCurve, CrossingsParityMatchesSampledCurve) {
  std::mt19937 rng(4848);
  std::uniform_int_distribution<int32_t> coord(-2000, 2000);
  int compared = 0;
  for (int n = 0; n < 400; ++n) {
    const QuadCurve q = curve({coord(rng), coord(rng)}, {coord(rng), coord(rng)}, {coord(rng), coord(rng)});
    // Points close to the curve, where the integer subdivision and the
    // sampled curve may fairly disagree, are skipped.
    const SPOINT p = {coord(rng), coord(rng)};
    const double px = p.x, py = p.y;
    bool near = false;
    // Coordinates within 2000 move each axis less than 2 units per step, so samples cannot jump
    // across the 16-unit box around the point.
    for (int i = 0; i <= 4096 && !near; ++i) {
      double x, y;
      sample(q, i / 4096.0, &x, &y);
      near = std::fabs(x - px) < 8 && std::fabs(y - py) < 8;
    }
    if (near) continue;
    // Only parity is compared: counts of 0 and 2 agree.
    EXPECT_EQ(curveCrossings(q, p, 0) & 1, sampledCrossings(q, px, py) & 1) << n;
    ++compared;
  }
  // Keeps the test from passing with most curves skipped: over 300 of the 400 must really be
  // compared.
  EXPECT_GT(compared, 300);
}

}  // namespace
}  // namespace player::test
