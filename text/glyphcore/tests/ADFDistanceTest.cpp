// The distance field of a polyline: the square example sample by sample,
// random polylines (grey and three samples a pixel) and DejaVu Sans glyphs
// against the brute-force double distance, the corner contributions of
// stroke glyphs, the fallback of overflowing slopes and zero cutoffs.
#include "text/glyphcore/ADFDistance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "text/glyphcore/tests/GlyphTestFonts.h"
#include "text/glyphcore/tests/GlyphTestGrids.h"

namespace text {
namespace {

using namespace testing;

constexpr double kTolerance = 0.0003;
// The distance along a row grows by a rounded 16.16 step per sample, which
// drifts by up to about one unit a sample: spans of 30 samples (long
// shallow segments) reach 0.00045, of 60 and more (on thirds grids) 0.002.
constexpr double kGreyTolerance = 0.0005;
constexpr double kThirdsTolerance = 0.0025;

// Near a vertex the corner square takes the root of two truncated 16.16
// squares: d^2 may be short by two units, which costs d - sqrt(d^2 - 2u)
// (0.0055 at a vertex itself, below 0.0003 from 0.05 away).
double cornerSlack(double d) { return d - std::sqrt(std::max(d * d - 2 * kUnit, 0.0)); }

// A path of lines (and moves where `moves` says) in path units.
FixedPathPtr linePath(const std::vector<std::pair<double, double>>& points, int32_t kind = 0,
                      const std::vector<bool>& moves = {}) {
  std::vector<ADFPathElement> e;
  for (size_t k = 0; k < points.size(); ++k) {
    const bool move = k == 0 || (k < moves.size() && moves[k]);
    e.push_back({move ? kADFMoveTo : kADFLineTo, float(points[k].first), float(points[k].second), 0, 0});
  }
  const ADFRenderAttributes a = identity();
  return FixedPathPtr(ADFPreparePath(nullptr, rawGlyphPath(e, kind, 0.0f).get(), &a));
}

// Every sample against the brute-force distance: within the radius it is
// minus that distance; beyond it, far or no closer than the truth and
// within a corner square's reach.
void expectDistances(const TestGrid& g, const ADFFixedPath& path, double r, const char* what,
                     double tolerance = kTolerance) {
  const Polyline poly = polylineOf(path);
  int inside = 0;
  for (int32_t j = 0; j < g.grid.height; ++j) {
    for (int32_t i = 0; i < g.grid.width; ++i) {
      const double d = polylineDistance(poly, g.x(i), g.y(j)), v = g.value(i, j);
      if (d < r - tolerance) {
        ++inside;
        ASSERT_NEAR(v, -d, tolerance + cornerSlack(d)) << what << " sample " << i << "," << j;
      } else if (g.at(i, j) != kADFFarDistance) {
        ASSERT_LE(v, -d + tolerance) << what << " sample " << i << "," << j;
        ASSERT_GE(v, -r * std::sqrt(2.0) - tolerance) << what << " sample " << i << "," << j;
      }
    }
  }
  EXPECT_GT(inside, 0) << what;
}

TEST(ADFPolylineDistances, SquareExampleSampleBySample) {
  FixedPathPtr square = linePath({{2, 2}, {10, 2}, {10, 8}, {2, 8}, {2, 2}});
  TestGrid g(14, 12);
  const ADFRenderAttributes a = identity(1.0f);
  ADFPolylineDistances(square.get(), &a, &g.grid);
  // The ring of rows 2 to 9 and columns 2 to 11 is reached, nothing else:
  // a band's lower bound on a sample row or column excludes it.
  for (int32_t j = 0; j < 12; ++j) {
    for (int32_t i = 0; i < 14; ++i) {
      const bool ring = j >= 2 && j <= 9 && i >= 2 && i <= 11 && !(j >= 4 && j <= 7 && i >= 4 && i <= 9);
      if (!ring) {
        EXPECT_EQ(g.at(i, j), kADFFarDistance) << i << "," << j;
        continue;
      }
      const double dx = std::max({2.0 - i, 0.0, i - 10.0}), dy = std::max({2.0 - j, 0.0, j - 8.0});
      const double inner = std::min({double(i - 2), double(10 - i), double(j - 2), double(8 - j)});
      const double d = dx > 0 || dy > 0 ? std::hypot(dx, dy) : std::max(inner, 0.0);
      EXPECT_NEAR(g.value(i, j), -d, kTolerance) << i << "," << j;
    }
  }
  EXPECT_EQ(g.at(5, 2), 0);
  EXPECT_EQ(g.at(5, 3), -0x10000);
  EXPECT_EQ(g.at(11, 5), -0x10000);
  EXPECT_NEAR(g.value(11, 9), -1.41421, 0.0003);
}

std::vector<std::pair<double, double>> randomPolygon(std::mt19937& rng, double size) {
  std::uniform_real_distribution<double> coordinate(-2, size + 2);
  std::vector<std::pair<double, double>> points;
  const int n = 3 + int(rng() % 8);
  for (int k = 0; k < n; ++k) points.push_back({coordinate(rng), coordinate(rng)});
  points.push_back(points.front());
  return points;
}

TEST(ADFPolylineDistances, RandomPolylinesMatchTheBruteForceDistance) {
  std::mt19937 rng(144);
  for (int round = 0; round < 200; ++round) {
    const bool thirds = round % 4 == 3;
    FixedPathPtr path = linePath(randomPolygon(rng, 30));
    ASSERT_TRUE(path);
    const double r = round % 2 ? 1.5 : 2.75;
    TestGrid g(thirds ? 96 : 32, 32, thirds);
    const ADFRenderAttributes a = identity(float(r));
    ADFPolylineDistances(path.get(), &a, &g.grid);
    expectDistances(g, *path, r, thirds ? "thirds" : "grey", thirds ? kThirdsTolerance : kGreyTolerance);
  }
}

TEST(ADFPolylineDistances, DejaVuGlyphsMatchTheBruteForceDistance) {
  const DejaVuFace font;
  ASSERT_TRUE(font.face()) << kDejaVuSans;
  for (uint32_t code : {U'a', U'g', U'S', U'@', U'&'}) {
    TestOutline o(0, 0, 0, 0);
    ASSERT_TRUE(font.load(code, &o));
    GlyphPathPtr glyph(ADFBuildGlyphPath(nullptr, o.get()));
    ASSERT_TRUE(glyph);
    const float k = 24.0f / glyph->emSize;  // 24 pixels per em
    const ADFRenderAttributes a = attributes({k, 0, 1, 0, -k, k + 1}, 1.5f);
    FixedPathPtr path(ADFPreparePath(nullptr, glyph.get(), &a));
    ASSERT_TRUE(path);
    const int32_t side = int32_t(k) + 3;
    TestGrid g(side, side);
    ADFPolylineDistances(path.get(), &a, &g.grid);
    expectDistances(g, *path, 1.5, "DejaVu");
  }
}

TEST(ADFPolylineDistances, StrokeGlyphsGetTheirStartPoint) {
  for (int32_t kind : {0, kADFStrokeGlyph}) {
    FixedPathPtr line = linePath({{2, 5}, {8, 5}}, kind);
    TestGrid g(12, 10);
    const ADFRenderAttributes a = identity(1.5f);
    ADFPolylineDistances(line.get(), &a, &g.grid);
    if (kind == kADFStrokeGlyph) {
      EXPECT_NEAR(g.value(1, 5), -1.0, kTolerance);  // the root of a corner square
      EXPECT_NEAR(g.value(1, 4), -std::sqrt(2.0), kTolerance);
    } else {
      EXPECT_EQ(g.at(1, 5), kADFFarDistance);
    }
    EXPECT_NEAR(g.value(9, 5), -1.0, kTolerance);  // the end is a vertex either way
    EXPECT_EQ(g.at(5, 6), -0x10000);
  }
}

// A contour that does not come back to its start stays open: no closing
// line is drawn, so the samples along its missing side keep the far value,
// for outline and stroke glyphs alike; only a stroke's start is a corner.
TEST(ADFPolylineDistances, AnOpenContourStaysOpen) {
  for (int32_t kind : {0, kADFStrokeGlyph}) {
    SCOPED_TRACE(kind);
    FixedPathPtr open = linePath({{2, 8}, {2, 2}, {8, 2}, {8, 8}}, kind);
    ASSERT_TRUE(open);
    TestGrid g(12, 12);
    const ADFRenderAttributes a = identity(1.5f);
    ADFPolylineDistances(open.get(), &a, &g.grid);
    for (int32_t i = 4; i <= 6; ++i) {
      EXPECT_EQ(g.at(i, 8), kADFFarDistance) << i;  // on the missing side
      EXPECT_EQ(g.at(i, 7), kADFFarDistance) << i;
    }
    EXPECT_NEAR(g.value(5, 3), -1.0, kTolerance);  // beside the bottom side
    EXPECT_NEAR(g.value(9, 8), -1.0, kTolerance);  // beyond the end, a vertex
    if (kind == kADFStrokeGlyph) {
      // A stroke's open centre line gets its start point too: every sample
      // is its distance to the open polyline.
      expectDistances(g, *open, 1.5, "open");
    } else {
      EXPECT_EQ(g.at(1, 8), kADFFarDistance);  // an outline's start is no vertex a line reaches
    }
  }
}

TEST(ADFPolylineDistances, OverflowingSlopesFallBackToAxisBands) {
  const double tiny = 1.0 / 65536;
  struct Case {
    std::vector<std::pair<double, double>> slanted, straight;
  } const cases[] = {
      {{{2, 5}, {30, 5 + tiny}}, {{2, 5}, {30, 5}}},  // nearly horizontal: horizontal at y0
      {{{5, 2}, {5 + tiny, 30}}, {{5, 2}, {5, 30}}},  // nearly vertical: vertical at x0
  };
  for (const Case& c : cases) {
    TestGrid slanted(34, 34), straight(34, 34);
    const ADFRenderAttributes a = identity(2.0f);
    ADFPolylineDistances(linePath(c.slanted).get(), &a, &slanted.grid);
    ADFPolylineDistances(linePath(c.straight).get(), &a, &straight.grid);
    // The bands are the same sample for sample; only the corner square of
    // the moved end (at 30) differs.
    const bool horizontal = c.slanted[1].first == 30;
    for (int32_t j = 0; j < 34; ++j) {
      for (int32_t i = 0; i < 34; ++i) {
        if ((horizontal ? i : j) >= 28) continue;
        ASSERT_EQ(slanted.at(i, j), straight.at(i, j)) << i << "," << j;
      }
    }
  }
}

TEST(ADFPolylineDistances, NothingWithoutRadiusOrGrid) {
  FixedPathPtr square = linePath({{2, 2}, {10, 2}, {10, 8}, {2, 8}, {2, 2}});
  TestGrid g(14, 12);
  const ADFRenderAttributes zero = identity(0.0f);
  ADFPolylineDistances(square.get(), &zero, &g.grid);
  for (int32_t v : g.samples) ASSERT_EQ(v, kADFFarDistance);
  const ADFRenderAttributes a = identity(1.0f);
  ADFDistanceGrid none = g.grid;
  none.width = kADFMaxGridSide + 1;
  ADFPolylineDistances(square.get(), &a, &none);
  none.width = 0;
  ADFPolylineDistances(square.get(), &a, &none);
  for (int32_t v : g.samples) ASSERT_EQ(v, kADFFarDistance);
  ADFDistanceGridFree(nullptr, nullptr);
}

}  // namespace
}  // namespace text
