// The path preparation: the segment counts of curves (table, root formula,
// overflow) and random quadratics whose flattened lines stay within the
// flatness bound of python3's exact curves; the transform, the stroke
// width scale (mirrored renderings too) and the grid-fitting hand-off.
#include "text/glyphcore/ADFPreparePath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "text/glyphcore/ADFFixed.h"
#include "text/glyphcore/tests/GlyphTestGrids.h"

namespace text {
namespace {

using namespace testing;

// The x offset of a control point above the midpoint of the chord from
// (0, 0) to (0, 0) whose squared deviation in 24.8 is exactly d.
int32_t deviationFor(int32_t d) {
  int64_t dx = int64_t(std::sqrt(double(d) * 16777216.0));
  while ((dx * dx) >> 24 > d) --dx;
  while (((dx + 1) * (dx + 1)) >> 24 <= d) ++dx;
  EXPECT_EQ((dx * dx) >> 24, d);
  return int32_t(dx);
}

TEST(ADFPreparePath, SegmentCountTableRootAndOverflow) {
  struct Case {
    int32_t d, segments;
  } const cases[] = {
      {0, 1},          // on the chord: one line
      {8, 1},          // entry 1
      {16, 2},         // entry 2
      {0x1FFF, 6},     // just below 32: the table's last entry
      {0x2000, 6},     // 32.0: the root formula, floor(sqrt(5 sqrt(32))) + 1
      {0x10000, 9},    // 256: sqrt(5 x 16) = 8.94
      {0x271000, 23},  // 10000: sqrt(500) = 22.4
  };
  for (const Case& c : cases)
    EXPECT_EQ(ADFCurveSegmentCount(0, 0, deviationFor(c.d), 0, 0, 0), c.segments) << c.d;
  // A deviation whose squared sum passes the sign bit.
  EXPECT_EQ(ADFCurveSegmentCount(0, 0, 0x7FFF0000, 0x7FFF0000, 0, 0), 121);
  EXPECT_EQ(ADFCurveSegmentCount(0, 0, 0x8000000, 0x8000000, 0, 0), 121);  // 2^30 + 2^30
  // The table: entries 0 and 1 are 1, entry 2 is 2, the last are 6.
  EXPECT_EQ(ADFCurveSegmentsFromTable(0), 1);
  EXPECT_EQ(ADFCurveSegmentsFromTable(1), 1);
  EXPECT_EQ(ADFCurveSegmentsFromTable(2), 2);
  EXPECT_EQ(ADFCurveSegmentsFromTable(1023), 6);
  EXPECT_EQ(ADFReciprocal(0), 0);
  EXPECT_EQ(ADFReciprocal(3), 21845);
  EXPECT_EQ(ADFReciprocal(511), 128);
}

FixedPathPtr prepare(const std::vector<ADFPathElement>& elements, const ADFRenderAttributes& a,
                     int32_t kind = 0, float width = 0.0f) {
  GlyphPathPtr path = rawGlyphPath(elements, kind, width);
  return FixedPathPtr(ADFPreparePath(nullptr, path.get(), &a));
}

TEST(ADFPreparePath, RandomQuadraticsStayWithinTheFlatness) {
  const auto lines = base::test::runToolLines("python3 " PLUMO_TEST_SCRIPTS "/quadratic_cases.py 144 150");
  ASSERT_EQ(lines.size(), 150u);
  int exactCounts = 0;
  for (const std::string& line : lines) {
    const auto f = base::test::splitFields(line);
    std::vector<double> v;
    for (const auto& field : f) v.push_back(std::stod(field));
    const auto fixed = [&](int i) { return float(v[i] * kUnit); };
    FixedPathPtr p = prepare(
        {{kADFMoveTo, fixed(0), fixed(1), 0, 0}, {kADFCurveTo, fixed(4), fixed(5), fixed(2), fixed(3)}},
        identity());
    ASSERT_TRUE(p) << line;
    const int32_t n = int32_t(p->elementCount) - 1;
    const int32_t exactN = int32_t(v[6]);
    EXPECT_EQ(n, ADFCurveSegmentCount(int32_t(v[0]), int32_t(v[1]), int32_t(v[2]), int32_t(v[3]),
                                      int32_t(v[4]), int32_t(v[5])));
    EXPECT_LE(std::abs(n - exactN), 1) << line;
    exactCounts += n == exactN;
    EXPECT_EQ(p->elements[0].op, kADFMoveTo);
    EXPECT_EQ(p->elements[n].x, int32_t(v[4]));  // ends on the curve's end
    EXPECT_EQ(p->elements[n].y, int32_t(v[5]));
    const Polyline poly = polylineOf(*p);
    // sqrt(5 |dev|) segments keep the sag |dev| / (2 n^2) under 1/10 unit.
    double worst = 0;
    for (size_t k = 7; k + 1 < v.size(); k += 2)
      worst = std::max(worst, polylineDistance(poly, v[k], v[k + 1]));
    EXPECT_LE(worst, 0.1 + 0.005) << line;
    // Every line end lies on the exact curve.
    Polyline samples;
    for (size_t k = 9; k + 1 < v.size(); k += 2)
      samples.edges.push_back({v[k - 2], v[k - 1], v[k], v[k + 1]});
    for (const Polyline::Edge& e : poly.edges)
      EXPECT_LE(polylineDistance(samples, e.x1, e.y1), 0.002) << line;
  }
  EXPECT_GE(exactCounts, 140);  // the roots miss only next to a whole count
}

TEST(ADFPreparePath, TransformsAndKeepsOtherElements) {
  // x' = 2x + 1, y' = 3y - 1; an element of another type is carried through
  // with its end point transformed.
  FixedPathPtr p = prepare({{kADFMoveTo, 0, 0, 0, 0}, {kADFLineTo, 1.5f, 0.25f, 0, 0}, {7, 1, 1, 0, 0}},
                           attributes({2, 0, 1, 0, 3, -1}));
  ASSERT_TRUE(p);
  ASSERT_EQ(p->elementCount, 3u);
  const int32_t expected[3][3] = {
      {kADFMoveTo, 1 << 16, -1 << 16}, {kADFLineTo, 4 << 16, -0x4000}, {7, 3 << 16, 2 << 16}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(p->elements[k].op, expected[k][0]);
    EXPECT_EQ(p->elements[k].x, expected[k][1]);
    EXPECT_EQ(p->elements[k].y, expected[k][2]);
  }
  EXPECT_EQ(p->kind, 0);
  EXPECT_EQ(p->width, 0);
  // A curve that opens the path starts at (0, 0): on that chord it is one line.
  p = prepare({{kADFCurveTo, 4, 0, 2, 0}}, attributes({2, 0, 0, 0, 3, 0}));
  ASSERT_EQ(p->elementCount, 1u);
  EXPECT_EQ(p->elements[0].op, kADFLineTo);
  EXPECT_EQ(p->elements[0].x, 8 << 16);
  // Two segments: the curve's midpoint, then its end.
  p = prepare({{kADFMoveTo, 0, 0, 0, 0}, {kADFCurveTo, 0, 0, 0.25f, 0}}, identity());
  ASSERT_EQ(p->elementCount, 3u);
  EXPECT_EQ(p->elements[1].x, 0x2000);
  EXPECT_EQ(p->elements[2].x, 0);
}

TEST(ADFPreparePath, StrokeWidthScales) {
  struct Case {
    std::initializer_list<float> m;
    double width;
  } const cases[] = {
      {{2, 0, 0, 0, 2, 0}, 1.0},                         // uniform: doubled
      {{2, 0, 0, 0, 8, 0}, 2.0},                         // sqrt of the determinant 16
      {{0, 2, 0, -2, 0, 0}, 1.0},                        // a quarter turn: sqrt(4)
      {{-2, 0, 0, 0, 8, 0}, 2.0},                        // mirrored: the determinant's magnitude
      {{-2, 0, 0, 0, -2, 0}, 1.0},                       // a half turn keeps the width positive
      {{1.5f, 0.5f, 0, 0.5f, 1.5f, 0}, std::sqrt(0.5)},  // sqrt(2) x 0.5
  };
  for (const Case& c : cases) {
    FixedPathPtr p =
        prepare({{kADFMoveTo, 0, 0, 0, 0}, {kADFLineTo, 1, 0, 0, 0}}, attributes(c.m), kADFStrokeGlyph, 0.5f);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->kind, kADFStrokeGlyph);
    EXPECT_NEAR(p->width * kUnit, c.width, 0.002) << c.width;
  }
}

TEST(ADFPreparePath, GridFittingIsAskedOnlyInModeThree) {
  // A bar 0.3 px thick at 30 ppem: fitted it becomes 1.0 px thick.
  const std::vector<ADFPathElement> bar = {{kADFMoveTo, 1, 3.2f, 0, 0},
                                           {kADFLineTo, 9, 3.2f, 0, 0},
                                           {kADFLineTo, 9, 3.5f, 0, 0},
                                           {kADFLineTo, 1, 3.5f, 0, 0},
                                           {kADFLineTo, 1, 3.2f, 0, 0}};
  for (int32_t mode : {0, 1, 2, 3}) {
    FixedPathPtr p = prepare(bar, attributes({1, 0, 0, 0, 1, 0}, 1.0f, mode, 30.0f));
    ASSERT_TRUE(p);
    const double thickness = (p->elements[2].y - p->elements[1].y) * kUnit;
    EXPECT_NEAR(thickness, mode == 3 ? 1.0 : 0.3, 0.001) << mode;
  }
  // A fitter that fits nothing (no elements) ends the preparation.
  EXPECT_FALSE(prepare({}, attributes({1, 0, 0, 0, 1, 0}, 1.0f, 3)));
  EXPECT_FALSE(prepare({}, attributes({1, 0, 0, 0, 1, 0}, 1.0f, 3), kADFStrokeGlyph, 1.0f));
  FixedPathPtr empty = prepare({}, identity());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->elementCount, 0u);
  const ADFRenderAttributes a = identity();
  EXPECT_EQ(ADFPreparePath(nullptr, nullptr, &a), nullptr);
  ADFFixedPathFree(nullptr, nullptr);
}

}  // namespace
}  // namespace text
