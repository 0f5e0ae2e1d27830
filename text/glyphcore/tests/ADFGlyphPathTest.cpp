// Glyph path records: the 16-bit floats of the packed hints, the box
// normalisation on its worked examples, the record build, and real outlines
// of DejaVu Sans read with FreeType, whose boxes the records must keep.
#include "text/glyphcore/ADFGlyphPath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>

#include "text/glyphcore/ADFFixed.h"
#include "text/glyphcore/tests/GlyphTestFonts.h"
#include "text/glyphcore/tests/GlyphTestGrids.h"
#include "text/glyphcore/tests/GlyphTestOutlines.h"

namespace text {
namespace {

using testing::TestOutline;

using testing::kUnit;

struct PathDeleter {
  void operator()(ADFGlyphPath* path) const { ADFGlyphPathFree(nullptr, path); }
};
using PathPtr = std::unique_ptr<ADFGlyphPath, PathDeleter>;

PathPtr build(TestOutline& o) { return PathPtr(ADFBuildGlyphPath(nullptr, o.get())); }

TEST(ADFGlyphPath, PackFloat16Table) {
  struct Case {
    float value;
    int result;
    uint16_t stored;
  } const cases[] = {
      {1.0f, 0, 0x4600},
      {-1.5f, 0, 0xC700},
      {0.0f, 0, 0},
      {std::numeric_limits<float>::denorm_min(), 0, 0},
      {1e-6f, -1, 0},
      {std::ldexp(1.0f, -17), 0, 0x0200},  // the smallest
      {32767.0f, 0, 0x7FFF},
      {0.1f, 0, 0x3733},  // truncated mantissa
      {40000.0f, 1, 0xABCD},
      {32768.0f, 1, 0xABCD},  // nothing stored
      {std::numeric_limits<float>::infinity(), 1, 0xABCD},
  };
  for (const Case& c : cases) {
    uint16_t out = 0xABCD;
    EXPECT_EQ(ADFPackFloat16(c.value, &out), c.result) << c.value;
    EXPECT_EQ(out, c.stored) << c.value;
  }
  EXPECT_EQ(ADFUnpackFloat16(0x4600), 1.0f);
  EXPECT_EQ(ADFUnpackFloat16(0xC700), -1.5f);
  for (uint16_t zero : {0x0000, 0x8000, 0x7C00, 0xFC00}) {
    EXPECT_EQ(std::bit_cast<uint32_t>(ADFUnpackFloat16(zero)), 0u) << zero;  // +0.0
  }
  // Every packed value with its leading mantissa bit survives the round trip.
  for (uint32_t h = 0; h <= 0xFFFF; ++h) {
    if (!(h & 0x200)) continue;
    uint16_t again = 0;
    ASSERT_EQ(ADFPackFloat16(ADFUnpackFloat16(uint16_t(h)), &again), 0) << h;
    ASSERT_EQ(again, h);
  }
}

TEST(ADFGlyphPath, NormalizeOutlineWorkedExamples) {
  struct Case {
    float xmin, ymin, xmax, ymax, stroke;
    double scale, tx, ty, em;
  } const cases[] = {
      {0, 0, 1000, 500, 0, 46 * kUnit, 0.14037, 0.31584, 1.4375},
      {100, -200, 600, 800, 0, 46 * kUnit, 0.24565, 0.28075, 46 * kUnit * 2048},
      {100, -200, 600, 800, 40, 45 * kUnit, 0.25954, 0.29387, 1.40625},
      {5, 5, 5, 5, 0, 46811 * kUnit, -3.0714, -3.0714, 1462.84375},  // degenerate: m becomes 1.0
      {0, 0, 30000, 10, 0, 1 * kUnit, 6000 * kUnit, 20995 * kUnit,
       2048 * kUnit},                                 // a 42000-unit side: s is one unit
      {-24000, 0, 24000, 10, 0, 0.0, 0.0, 0.0, 0.0},  // beyond 46,800 units: s is 0
  };
  for (const Case& c : cases) {
    TestOutline o(c.xmin, c.ymin, c.xmax, c.ymax);
    if (c.stroke) o.stroke(c.stroke);
    float s = -1, tx = -1, ty = -1, em = -1;
    ADFNormalizeOutline(o.get(), &s, &tx, &ty, &em);
    EXPECT_NEAR(s, c.scale, 1e-5) << c.xmax;
    EXPECT_NEAR(tx, c.tx, 1e-4) << c.xmax;
    EXPECT_NEAR(ty, c.ty, 1e-4) << c.xmax;
    EXPECT_NEAR(em, c.em, 1e-3) << c.xmax;
  }
  TestOutline o(0, 0, 1000, 500);
  float s, tx, ty, em;
  ADFNormalizeOutline(o.get(), &s, &tx, &ty, &em);
  EXPECT_EQ(s, float(46 * kUnit));  // exactly 46/65536: 16 fraction bits
}

TEST(ADFGlyphPath, EmptyOutlineGivesTheBareHeader) {
  TestOutline o(0, 0, 100, 100);
  o.outline.charCode = 0x41;
  PathPtr path = build(o);
  ASSERT_TRUE(path);
  EXPECT_EQ(path->totalSize, 80u);
  EXPECT_EQ(path->elementCount, 0u);
  EXPECT_EQ(path->elementOffset, 80u);
  EXPECT_EQ(path->charCode, 0x41u);
  EXPECT_EQ(ADFGlyphPathSize(nullptr, path.get()), 80u);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(path.get());
  EXPECT_EQ(bytes[0], 0x31);
  EXPECT_EQ(bytes[1], 0x50);
  EXPECT_EQ(bytes[2], 0x4D);
  EXPECT_EQ(bytes[3], 0x49);
}

TEST(ADFGlyphPath, ElementsAreNormalisedThroughSixteenSixteen) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  TestOutline o(0, 0, 1000, 500);
  o.add(kADFMoveTo, 0, 0).add(kADFLineTo, 1000, 0, nan, nan).add(kADFCurveTo, 1000, 500, 500, 250);
  PathPtr path = build(o);
  ASSERT_TRUE(path);  // a line's control point is not read, so its NaN passes
  ASSERT_EQ(path->totalSize, 80u + 3 * 20u);
  const int32_t s = ADFFloatToFixed(path->scale), tx = ADFFloatToFixed(path->offsetX);
  const int32_t ty = ADFFloatToFixed(path->offsetY);
  const auto nx = [&](float c) { return ADFFixedToFloat(ADFFixedMul(ADFFloatToFixed(c), s) + tx); };
  const auto ny = [&](float c) { return ADFFixedToFloat(ADFFixedMul(ADFFloatToFixed(c), s) + ty); };
  const ADFPathElement* e = path->elements();
  EXPECT_EQ(e[0].op, kADFMoveTo);
  EXPECT_EQ(e[0].x, nx(0));
  EXPECT_EQ(e[1].op, kADFLineTo);
  EXPECT_EQ(e[1].x, nx(1000));
  EXPECT_EQ(e[1].y, ny(0));
  EXPECT_EQ(e[1].cx, 0.0f);
  EXPECT_EQ(e[2].op, kADFCurveTo);
  EXPECT_EQ(e[2].cx, nx(500));
  EXPECT_EQ(e[2].cy, ny(250));
  EXPECT_EQ(path->xmin, nx(0));
  EXPECT_EQ(path->ymax, ny(500));
  EXPECT_EQ(path->kind, 0);
  EXPECT_EQ(path->strokeWidth, 0.0f);
}

// A stroke of 0.1 (6553 units) around a box 87071 units wide pads it to
// 93623 units, whose side 1.4 x that gives s exactly 0.5.
TEST(ADFGlyphPath, StrokeWidthAndGrownBounds) {
  TestOutline o(0, 0, 87071 * kUnit, 0);
  o.stroke(0.1f).add(kADFMoveTo, 0, 0).add(kADFLineTo, 87071 * kUnit, 0);
  PathPtr path = build(o);
  ASSERT_TRUE(path);
  ASSERT_EQ(path->scale, 0.5f);
  EXPECT_EQ(path->kind, kADFStrokeGlyph);
  EXPECT_EQ(path->strokeWidth, float(3276 * kUnit));  // 6553 x 0.5 rounded down
  const int32_t tx = ADFFloatToFixed(path->offsetX), ty = ADFFloatToFixed(path->offsetY);
  EXPECT_EQ(path->xmin, float((tx - 1638) * kUnit));
  EXPECT_EQ(path->ymin, float((ty - 1638) * kUnit));
  EXPECT_EQ(path->xmax, float((87071 / 2 + tx + 1638) * kUnit));
  EXPECT_EQ(path->ymax, float((ty + 1638) * kUnit));
}

TEST(ADFGlyphPath, HintsAreUnpackedByTheirBits) {
  TestOutline both(0, 0, 1000, 1000);
  both.hints(0x4600, 0x4200, 0x3A00, 0xC700, kADFHintX | kADFHintY);
  PathPtr p = build(both);
  EXPECT_EQ(p->hintFlags, 3u);
  EXPECT_EQ(p->anchorX, 1.0f);
  EXPECT_EQ(p->anchorY, 0.5f);
  EXPECT_EQ(p->sizeX, ADFUnpackFloat16(0x3A00));
  EXPECT_EQ(p->sizeY, -1.5f);

  TestOutline xOnly(0, 0, 1000, 1000);
  xOnly.hints(0x4600, 0x4400, 0x3A00, 0x4600, kADFHintX | 0x80000000u);
  p = build(xOnly);
  EXPECT_EQ(p->hintFlags, 0x80000001u);  // the whole flags word is copied
  EXPECT_EQ(p->sizeX, ADFUnpackFloat16(0x3A00));
  EXPECT_EQ(p->sizeY, 0.0f);
}

TEST(ADFGlyphPath, RefusesWhatSixteenSixteenCannotHold) {
  EXPECT_EQ(ADFBuildGlyphPath(nullptr, nullptr), nullptr);
  EXPECT_EQ(ADFGlyphPathCreate(nullptr, nullptr), nullptr);
  EXPECT_EQ(ADFGlyphPathSize(nullptr, nullptr), 0u);
  ADFGlyphPathFree(nullptr, nullptr);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float xmax, x, cx, em;
  } const cases[] = {
      {32768, 0, 0, 2048},                         // a bound
      {100, -40000, 0, 2048},                      // an end point
      {100, 0, 32768, 2048},                       // a curve's control point
      {nan, 0, 0, 2048},      {100, 0, 0, 40000},  // the em size
  };
  for (const Case& c : cases) {
    TestOutline o(0, 0, c.xmax, 100);
    o.outline.emSize = c.em;
    o.add(kADFMoveTo, 0, 0).add(kADFCurveTo, c.x, 0, c.cx, 0);
    EXPECT_FALSE(build(o)) << c.xmax << " " << c.x << " " << c.cx << " " << c.em;
  }
  TestOutline wide(0, 0, 100, 100);
  wide.stroke(32768);
  EXPECT_FALSE(build(wide));
  TestOutline negative(0, 0, 100, 100);
  negative.get();
  negative.outline.elementCount = -1;
  EXPECT_EQ(ADFBuildGlyphPath(nullptr, &negative.outline), nullptr);
  negative.outline.elementCount = 2;  // no elements behind the count
  EXPECT_EQ(ADFBuildGlyphPath(nullptr, &negative.outline), nullptr);
  TestOutline edge(-32767.99f, 0, 32767.99f, 100);
  edge.add(kADFMoveTo, 32767.99f, 0);
  EXPECT_TRUE(build(edge));
}

// --- DejaVu Sans through FreeType ---

TEST(ADFGlyphPath, DejaVuOutlinesKeepFreeTypeBoxesScaled) {
  const testing::DejaVuFace font;
  ASSERT_TRUE(font.face()) << testing::kDejaVuSans;
  FT_Face face = font.face();
  int checked = 0;
  for (uint32_t code : {U'A', U'g', U'Q', U'@', U'&', U'ß', U'é', U'W', U'i', U'%', U'ж', U'€'}) {
    TestOutline o(0, 0, 0, 0);
    FT_BBox box;
    ASSERT_TRUE(font.load(code, &o, &box)) << code;
    PathPtr path = build(o);
    ASSERT_TRUE(path) << code;
    EXPECT_EQ(path->elementCount, o.elements.size());
    EXPECT_EQ(path->charCode, code);

    // The box scaled by the stored s and moved by the stored offsets, to
    // within the truncation of the 16.16 product.
    const double s = path->scale, tx = path->offsetX, ty = path->offsetY;
    EXPECT_NEAR(path->xmin, box.xMin * s + tx, 2 * kUnit) << code;
    EXPECT_NEAR(path->ymin, box.yMin * s + ty, 2 * kUnit) << code;
    EXPECT_NEAR(path->xmax, box.xMax * s + tx, 2 * kUnit) << code;
    EXPECT_NEAR(path->ymax, box.yMax * s + ty, 2 * kUnit) << code;
    // The padded box sits inside the unit square ...
    EXPECT_GT(path->xmin, 0.0f);
    EXPECT_GT(path->ymin, 0.0f);
    EXPECT_LT(path->xmax, 1.0f);
    EXPECT_LT(path->ymax, 1.0f);
    // ... centred in the larger direction, up to the quantised s.
    const bool wide = box.xMax - box.xMin > box.yMax - box.yMin;
    EXPECT_NEAR(wide ? path->xmin + path->xmax : path->ymin + path->ymax, 1.0, 0.04) << code;
    EXPECT_NEAR(path->emSize, face->units_per_EM * s, 4 * kUnit);
    // Every end point stays within the record's box.
    for (uint32_t i = 0; i < path->elementCount; ++i) {
      const ADFPathElement& e = path->elements()[i];
      ASSERT_GE(e.x, path->xmin - kUnit);
      ASSERT_LE(e.x, path->xmax + kUnit);
      ASSERT_GE(e.y, path->ymin - kUnit);
      ASSERT_LE(e.y, path->ymax + kUnit);
    }
    ++checked;
  }
  EXPECT_EQ(checked, 12);
}

}  // namespace
}  // namespace text
