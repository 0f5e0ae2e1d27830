// Grid fitting: outline stems (forming, merging, thickening, interpolating
// the other points, unclosed contours), the zone collision rules, and the
// stroke fitter's snapping, interpolation anchors and whole-pixel widths.
#include "text/glyphcore/ADFGridFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "text/glyphcore/tests/GlyphTestFonts.h"
#include "text/glyphcore/tests/GlyphTestGrids.h"

namespace text {
namespace {

using testing::kUnit;

using Points = std::vector<std::pair<double, double>>;

std::vector<ADFFixedPathElement> polygon(const Points& points, bool close = true) {
  std::vector<ADFFixedPathElement> e;
  const auto fixed = [](double v) { return int32_t(v * 65536.0); };
  for (size_t k = 0; k < points.size(); ++k)
    e.push_back({k == 0 ? kADFMoveTo : kADFLineTo, fixed(points[k].first), fixed(points[k].second), 0, 0});
  if (close) e.push_back({kADFLineTo, e[0].x, e[0].y, 0, 0});
  return e;
}

std::vector<ADFFixedPathElement> fitOutline(const Points& points, double ppem, bool close = true) {
  std::vector<ADFFixedPathElement> e = polygon(points, close);
  EXPECT_EQ(ADFGridFitOutline(nullptr, e.data(), int32_t(e.size()), int32_t(ppem * 65536)), 1);
  return e;
}

void expectPoint(const ADFFixedPathElement& e, double x, double y, const char* what) {
  EXPECT_NEAR(e.x * kUnit, x, 0.001) << what;
  EXPECT_NEAR(e.y * kUnit, y, 0.001) << what;
}

TEST(ADFGridFitOutline, SquareFormsBothStemsOnlyWithinATenthEm) {
  // At 20 pixels per em stems reach 2 pixels: a 1.9 square has a y and an
  // x stem (first edges to 3.5, width kept), a 2.1 square none; either way
  // round.
  for (bool reversed : {false, true}) {
    Points near = {{3.3, 3.3}, {5.2, 3.3}, {5.2, 5.2}, {3.3, 5.2}};
    Points far = {{3.3, 3.3}, {5.4, 3.3}, {5.4, 5.4}, {3.3, 5.4}};
    if (reversed) std::swap(near[1], near[3]), std::swap(far[1], far[3]);
    const auto fitted = fitOutline(near, 20);
    for (size_t k = 0; k < 4; ++k) {
      const double x = near[k].first == 3.3 ? 3.5 : 5.4, y = near[k].second == 3.3 ? 3.5 : 5.4;
      expectPoint(fitted[k], x, y, reversed ? "reversed" : "forward");
    }
    expectPoint(fitted[4], 3.5, 3.5, "closing element");
    const auto unfitted = fitOutline(far, 20);
    for (size_t k = 0; k < 4; ++k) expectPoint(unfitted[k], far[k].first, far[k].second, "too far apart");
  }
}

TEST(ADFGridFitOutline, EdgesWithinAnEighthMergeIntoOneGroup) {
  // The bottom edge steps up 0.06 pixel halfway: both pieces form one
  // group whose middle (3.33) goes to 3.5, so both move by 0.17.
  const auto e = fitOutline({{1, 3.30}, {4, 3.30}, {4, 3.36}, {8, 3.36}, {8, 5}, {1, 5}}, 20);
  expectPoint(e[0], 1, 3.47, "first piece");
  expectPoint(e[1], 4, 3.47, "first piece");
  expectPoint(e[2], 4, 3.53, "second piece");
  expectPoint(e[3], 8, 3.53, "second piece");
}

TEST(ADFGridFitOutline, ThinStemsThickenWithPixelsPerEm) {
  struct Case {
    double thickness, ppem, fitted;
  } const cases[] = {
      {0.3, 30, 1.0},   {0.3, 40, 1.0},   {0.3, 14, 0.5},  {0.3, 10, 0.5},  // below 0.5: 0.5 at 14 and below
      {0.7, 30, 1.0},   {0.7, 14, 0.7},   {0.7, 22, 0.85},                  // b = 0.5 at 22
      {1.25, 30, 1.25}, {1.25, 14, 1.25},                                   // a pixel or more is kept
  };
  for (const Case& c : cases) {
    const double top = 3.2 + c.thickness;
    const auto e = fitOutline({{1, 3.2}, {19, 3.2}, {19, top}, {1, top}}, c.ppem);
    EXPECT_NEAR(e[0].y * kUnit, 3.5, 0.001);
    EXPECT_NEAR((e[2].y - e[1].y) * kUnit, c.fitted, 0.002) << c.thickness << " at " << c.ppem;
  }
}

TEST(ADFGridFitOutline, OtherPointsInterpolateBetweenMovedOnes) {
  // The bar's bottom goes 3.2 -> 3.5 and its top 3.5 -> 4.5 (30 ppem); on
  // the right side a point halfway moves halfway, points beyond the two
  // move with the nearer one.
  const auto e = fitOutline({{1, 3.2}, {9, 3.2}, {10, 2.9}, {9, 3.35}, {10, 3.8}, {9, 3.5}, {1, 3.5}}, 30);
  expectPoint(e[1], 9, 3.5, "bottom");
  expectPoint(e[2], 10, 3.2, "below: with the bottom");
  expectPoint(e[3], 9, 4.0, "halfway");
  expectPoint(e[4], 10, 4.8, "above: with the top");
  expectPoint(e[5], 9, 4.5, "top");
}

TEST(ADFGridFitOutline, APointBeyondMovedPointsAUnitApartMovesWithTheNearer) {
  // The bottom edge steps up by one unit (1/65536) between its pieces, so
  // the two moved points around the spike lie a unit apart: the spike's
  // tip lies far beyond both and moves rigidly with them, as it would for
  // any gap (the reciprocal of one unit does not fit 16.16).
  for (const int32_t step : {1, 2, 3, 0x200}) {
    std::vector<ADFFixedPathElement> e =
        polygon({{1, 3.3}, {3, 3.3}, {3.5, 6}, {4, 3.3}, {8, 3.3}, {8, 5}, {1, 5}});
    e[3].y += step, e[4].y += step;
    ASSERT_EQ(ADFGridFitOutline(nullptr, e.data(), int32_t(e.size()), 20 * 65536), 1);
    const double moved = e[1].y * kUnit - 3.3;
    EXPECT_GT(moved, 0.1) << step;
    EXPECT_NEAR(e[2].y * kUnit, 6 + moved, 0.01) << step;
    EXPECT_NEAR(e[2].x * kUnit, 3.5, 0.001) << step;
  }
}

TEST(ADFGridFitOutline, UnclosedContourKeepsItsLastCorner) {
  // Without the element back to the start the last point is a corner of
  // its own (the top edge runs from it), not a duplicate to drop.
  const auto e = fitOutline({{1, 3.2}, {9, 3.2}, {9, 3.5}, {1, 3.5}}, 30, false);
  expectPoint(e[2], 9, 4.5, "top");
  expectPoint(e[3], 1, 4.5, "last corner");
  expectPoint(e[0], 1, 3.5, "start");
}

TEST(ADFGridFitOutline, NothingToFit) {
  ADFFixedPathElement one{kADFMoveTo, 0, 0, 0, 0};
  EXPECT_EQ(ADFGridFitOutline(nullptr, nullptr, 3, 20 << 16), 0);
  EXPECT_EQ(ADFGridFitOutline(nullptr, &one, 0, 20 << 16), 0);
  EXPECT_EQ(ADFGridFitOutline(nullptr, &one, 1, 20 << 16), 1);  // rewritten unchanged
  EXPECT_EQ(one.x, 0);
}

TEST(ADFGridFitOutline, DejaVuGlyphsMoveByAtMostAFewPixels) {
  // Real outlines: every point stays within 2.5 pixels (half a pixel of
  // snapping, a pixel of collision, a pixel of thickening), and fitting
  // the same path twice gives the same points.
  const testing::DejaVuFace font;
  ASSERT_TRUE(font.face()) << testing::kDejaVuSans;
  int moved = 0;
  for (float ppem : {9.0f, 14.0f, 24.0f, 48.0f}) {
    for (char32_t code : U"AHOabegmosxz&@%8") {
      if (!code) continue;
      testing::TestOutline o(0, 0, 0, 0);
      ASSERT_TRUE(font.load(uint32_t(code), &o));
      testing::GlyphPathPtr glyph(ADFBuildGlyphPath(nullptr, o.get()));
      const float k = ppem / glyph->emSize;
      const ADFRenderAttributes plain = testing::attributes({k, 0, 1, 0, -k, k + 1}, 1.0f, 0, ppem);
      const ADFRenderAttributes fit = testing::attributes({k, 0, 1, 0, -k, k + 1}, 1.0f, 3, ppem);
      testing::FixedPathPtr before(ADFPreparePath(nullptr, glyph.get(), &plain));
      testing::FixedPathPtr after(ADFPreparePath(nullptr, glyph.get(), &fit));
      testing::FixedPathPtr again(ADFPreparePath(nullptr, glyph.get(), &fit));
      ASSERT_TRUE(before && after && again);
      ASSERT_EQ(before->elementCount, after->elementCount) << uint32_t(code);
      for (uint32_t e = 0; e < after->elementCount; ++e) {
        const double dx = (after->elements[e].x - before->elements[e].x) * kUnit;
        const double dy = (after->elements[e].y - before->elements[e].y) * kUnit;
        ASSERT_LE(std::max(std::fabs(dx), std::fabs(dy)), 2.5) << uint32_t(code) << " at " << ppem;
        ASSERT_EQ(after->elements[e].x, again->elements[e].x);
        moved += dx != 0 || dy != 0;
      }
    }
  }
  EXPECT_GT(moved, 100);
}

ADFStemZone zone(double position, double low = 0, double high = 10) {
  ADFStemZone z{};
  z.position = int32_t(position * 65536);
  z.extentLow = int32_t(low * 65536);
  z.extentHigh = int32_t(high * 65536);
  z.pixel = z.position >> 16;
  z.alternative = (z.position & 0xFFFF) < 0x8000 ? z.pixel - 1 : z.pixel;
  z.chain = -1;
  return z;
}

TEST(ADFZones, SortLinkAndResolve) {
  struct Case {
    double a, b;
    int32_t pixelA, pixelB;
  } const cases[] = {
      {3.6, 4.7, 3, 3},  // b is one pixel above a locked a: it ends on a's pixel
      {3.2, 4.7, 2, 4},  // a can drop to its alternative, clearing b
  };
  for (const Case& c : cases) {
    ADFStemZone zones[2] = {zone(c.b), zone(c.a)};
    ADFSortZones(zones, 2);
    EXPECT_EQ(zones[0].position, int32_t(c.a * 65536));
    ADFLinkZones(zones, 2);
    ASSERT_EQ(zones[1].linkCount, 1);
    EXPECT_EQ(zones[0].linkCount, 0);
    ADFResolveZones(zones, 2);
    EXPECT_EQ(zones[0].pixel, c.pixelA) << c.a;
    EXPECT_EQ(zones[1].pixel, c.pixelB) << c.b;
  }
  // Zones link only when they overlap by 0.2 along the edge, and not
  // behind a linked zone they overlap.
  ADFStemZone apart[2] = {zone(3.2, 0, 1), zone(4.2, 0.85, 2)};
  ADFLinkZones(apart, 2);
  EXPECT_EQ(apart[1].linkCount, 0);
  ADFStemZone stacked[3] = {zone(3.2), zone(4.2), zone(5.2)};
  ADFLinkZones(stacked, 3);
  ASSERT_EQ(stacked[2].linkCount, 1);  // the lowest hides behind the middle one
  EXPECT_EQ(stacked[2].links[0], 1);
}

std::vector<ADFFixedPathElement> fitStroke(const Points& points, double width, double* widthOut,
                                           double high = 16) {
  std::vector<ADFFixedPathElement> e = polygon(points, false);
  int32_t w = int32_t(width * 65536);
  EXPECT_EQ(ADFGridFitStroke(nullptr, e.data(), int32_t(e.size()), &w, 0, 0, int32_t(high * 65536),
                             int32_t(high * 65536)),
            1);
  *widthOut = w * kUnit;
  return e;
}

TEST(ADFGridFitStroke, WidthsBecomeWholePixels) {
  struct Case {
    double width, whole;
    bool shifted;
  } const cases[] = {{1.49, 1, false}, {2.6, 3, false}, {1.6, 2, true}, {0.3, 1, false}, {2.5, 2, true}};
  for (const Case& c : cases) {
    double w;
    const auto e = fitStroke({{2.5, 2.5}, {6.25, 4.75}}, c.width, &w);
    EXPECT_EQ(w, c.whole) << c.width;
    const double shift = c.shifted ? 0.5 : 0;
    expectPoint(e[0], 2.5 + shift, 2.5 + shift, "start");
    expectPoint(e[1], 6.25 + shift, 4.75 + shift, "end");
  }
}

TEST(ADFGridFitStroke, LinesSnapAndTheRestInterpolates) {
  double w;
  // Horizontal lines at 2.0 and 6.2 snap to 2 and 6; the diagonal's end
  // halfway between them in y maps halfway between the pixels, a point
  // within 0.2 of a line but outside its extent does not snap, and one
  // below every zone keeps its ratio to the lowest.
  const auto e =
      fitStroke({{1, 2.0}, {5, 2.0}, {20, 4.1}, {20, 6.2}, {25, 6.2}, {7, 2.1}, {30, 1.0}}, 1.0, &w);
  expectPoint(e[1], 5, 2.0, "snapped");
  EXPECT_NEAR(e[2].y * kUnit, 4.0, 0.001);
  expectPoint(e[4], 25, 6.0, "snapped");
  EXPECT_NEAR(e[5].y * kUnit, 2.0 + 0.1 / 4.2 * 4.0, 0.001);  // not snapped: between the zones
  EXPECT_NEAR(e[6].y * kUnit, 1.0, 0.001);                    // through (0, 0) and (2.0, 2)
}

TEST(ADFGridFitStroke, MergedZoneIsNoAnchor) {
  // Lines at 3.2 and 4.2 (pixels 3 and 4) collide: the upper one merges
  // onto pixel 3, and the point at 5.0 maps between the lower zone and the
  // box's top (16), not through the merged one.
  double w;
  const auto e = fitStroke({{1, 3.2}, {5, 3.2}, {5, 4.2}, {1, 4.2}, {20, 5.0}}, 1.0, &w);
  EXPECT_NEAR(e[2].y * kUnit, 3.0, 0.001);
  EXPECT_NEAR(e[4].y * kUnit, 3.0 + 1.8 / 12.8 * 13.0, 0.001);
}

}  // namespace
}  // namespace text
