// Cubic flattening: the exact end points, the 16.16 halving of large curves,
// the depth limit, and random curves whose lines stay near python3's exact
// curve (every sampled curve point near the polyline, every line end near the
// curve).
#include "text/engine/core/CubicFlattener.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/tests/ExternalTool.h"

namespace cts {
namespace {

struct Recorder : SegmentSink {
  void emit(const LineSegment& line) override { lines.push_back(line); }
  std::vector<LineSegment> lines;
};

constexpr int32_t kUnit = 0x10000;

TEST(CubicFlattenerTest, StraightCubicIsOneExactLine) {
  Recorder sink;
  const CubicSegment s{kUnit + 5,      2 * kUnit + 3,  11 * kUnit + 5,
                       5 * kUnit + 3,  21 * kUnit + 5, 8 * kUnit + 3,
                       31 * kUnit + 5, 11 * kUnit + 3, 3};
  EXPECT_EQ(flattenCubic(sink, s, 0), 1);
  ASSERT_EQ(sink.lines.size(), 1u);
  const LineSegment& l = sink.lines[0];
  EXPECT_EQ(l.x0, s.x0);
  EXPECT_EQ(l.y0, s.y0);
  EXPECT_EQ(l.x1, s.x3);
  EXPECT_EQ(l.y1, s.y3);
  EXPECT_EQ(l.kind, uint32_t(kLineSegment));
}

TEST(CubicFlattenerTest, PointCurveIsOneZeroLengthLine) {
  Recorder sink;
  const int32_t v = -40 * kUnit + 77;
  EXPECT_EQ(flattenCubic(sink, {v, v, v, v, v, v, v, v, 3}, 0), 1);
  ASSERT_EQ(sink.lines.size(), 1u);
  EXPECT_EQ(sink.lines[0].x0, v);
  EXPECT_EQ(sink.lines[0].x1, v);
  EXPECT_EQ(sink.lines[0].y1, v);
}

TEST(CubicFlattenerTest, DepthBeyondTheLimitEmitsNothing) {
  Recorder sink;
  EXPECT_EQ(flattenCubic(sink, {0, 0, kUnit, kUnit, 2 * kUnit, 0, 3 * kUnit, kUnit, 3}, kMaxFlattenDepth + 1),
            0);
  EXPECT_TRUE(sink.lines.empty());
  // A huge curve needs more halvings than are left and gives up.
  EXPECT_EQ(
      flattenCubic(sink, {INT32_MIN, 0, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, 0, 3}, 9), 0);
}

// A 300-unit curve: halved twice in 16.16 (150, then 75 units), so its lines
// split at the exact 16.16 quarter points.
TEST(CubicFlattenerTest, LargeCurveIsHalvedUntilUnder127Units) {
  Recorder sink;
  const CubicSegment s{0, 0, 0, 200 * kUnit, 300 * kUnit, 200 * kUnit, 300 * kUnit, 0, 3};
  ASSERT_EQ(flattenCubic(sink, s, 0), 1);
  ASSERT_GE(sink.lines.size(), 4u);
  EXPECT_EQ(sink.lines.front().x0, 0);
  EXPECT_EQ(sink.lines.back().x1, 300 * kUnit);
  // The curve's midpoint (150, 150) in 16.16 is a line end.
  const auto mid = std::find_if(sink.lines.begin(), sink.lines.end(), [](const LineSegment& l) {
    return l.x1 == 150 * kUnit && l.y1 == 150 * kUnit;
  });
  EXPECT_NE(mid, sink.lines.end());
  for (size_t i = 1; i < sink.lines.size(); ++i) {
    const int64_t dx = int64_t(sink.lines[i].x0) - sink.lines[i - 1].x1;
    const int64_t dy = int64_t(sink.lines[i].y0) - sink.lines[i - 1].y1;
    EXPECT_LE(std::abs(dx) + std::abs(dy), 2 * 256) << i;  // joined up to the 8.8 rounding
  }
}

double distanceToSegment(double px, double py, const LineSegment& l) {
  const double ax = l.x0, ay = l.y0, bx = l.x1 - ax, by = l.y1 - ay;
  const double len = bx * bx + by * by;
  double t = len == 0 ? 0 : ((px - ax) * bx + (py - ay) * by) / len;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (ax + t * bx), py - (ay + t * by));
}

TEST(CubicFlattenerTest, RandomCurvesStayWithinToleranceOfTheExactCurve) {
  const auto lines = base::test::runToolLines("python3 " PLUMO_TEST_SCRIPTS "/cubic_cases.py 147 120");
  ASSERT_EQ(lines.size(), 120u);
  // Control points within 150/256 of a unit of the chord's thirds keep these
  // curves within 0.2 of a unit of their lines (a bound four times looser
  // lets them stray 0.7).
  const double tolerance = 0.3 * kUnit;
  for (const std::string& line : lines) {
    const auto f = base::test::splitFields(line);
    std::vector<double> v;
    for (const auto& field : f) v.push_back(std::stod(field));
    const CubicSegment s{int32_t(v[0]), int32_t(v[1]), int32_t(v[2]),
                         int32_t(v[3]), int32_t(v[4]), int32_t(v[5]),
                         int32_t(v[6]), int32_t(v[7]), 3};
    Recorder sink;
    ASSERT_EQ(flattenCubic(sink, s, 0), 1) << line;
    ASSERT_FALSE(sink.lines.empty());
    EXPECT_EQ(sink.lines.front().x0, s.x0);
    EXPECT_EQ(sink.lines.back().y1, s.y3);
    double worst = 0;
    for (size_t k = 8; k + 1 < v.size(); k += 2) {
      double nearest = INFINITY;
      for (const LineSegment& l : sink.lines)
        nearest = std::min(nearest, distanceToSegment(v[k], v[k + 1], l));
      worst = std::max(worst, nearest);
    }
    EXPECT_LE(worst, tolerance) << line;
    // Every line end lies on the curve: near the polyline through the samples,
    // whose own sag is far under the tolerance.
    for (const LineSegment& l : sink.lines) {
      double nearest = INFINITY;
      for (size_t k = 10; k + 1 < v.size(); k += 2) {
        const LineSegment chord{int32_t(v[k - 2]), int32_t(v[k - 1]), int32_t(v[k]), int32_t(v[k + 1]), 2};
        nearest = std::min(nearest, distanceToSegment(l.x1, l.y1, chord));
      }
      EXPECT_LE(nearest, tolerance) << line;
    }
  }
}

}  // namespace
}  // namespace cts
