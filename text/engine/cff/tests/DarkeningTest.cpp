// Stem darkening (option 0x2): the amounts against a floating-point
// reference of their bands, the offset of each direction, miter joins and
// spikes, a thin stem at 12 pixels thickened by the x amount on each side
// and raised by twice the y amount whichever way it is wound and whether
// the transform mirrors. (HintingTest darkens every glyph of the real fonts.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "text/engine/cff/GlyphOutliner.h"
#include "text/engine/cff/StemDarkening.h"
#include "text/engine/cff/tests/CffTestPrograms.h"
#include "text/engine/font/tests/FontTestSupport.h"

namespace cts {
namespace {

using namespace cfftest;

constexpr int32_t kUnit = 1 << 16;

// The amount by its bands in floating point: w, e, p in their own units.
double referenceAmount(double w, double e, double p) {
  p = std::max(p, 4.0);
  if (w <= 0) w = 75 / e;
  const double s = w * e, t = s * p;
  double g = 0;
  if (t < 500) g = 500 / p;
  else if (t < 1000) g = 667 / p - s / 3;
  else if (t < 1667) g = 333 / p;
  else if (t < 2333) g = 1167 / p - s / 2;
  return g / (2 * e);
}

TEST(CffDarkening, AmountsFollowTheirBands) {
  struct Row {
    double w, e, p;
  };
  const Row rows[] = {
      {30, 1, 12},          // under half a pixel
      {75, 1, 12},          // up to one pixel
      {100, 1, 12},         // up to 1.667 pixels
      {150, 1, 12},         // up to 2.333 pixels
      {200, 1, 12},         // thick enough: nothing
      {0, 1, 12},           // no width: 75 / e
      {50, 0.9765625, 12},  // a 1024-unit em
      {50, 1, 2},           // the pixel size counts as 4
      {80, 2.048, 30},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.w << " " << r.e << " " << r.p);
    const int32_t got =
        FCM_DarkeningAmount(-7, int32_t(r.w * kUnit), int32_t(r.e * kUnit), int32_t(r.p * kUnit));
    EXPECT_NEAR(got, referenceAmount(r.w, r.e, r.p) * kUnit, 4);
  }
  EXPECT_EQ(FCM_DarkeningAmount(0, 200 * kUnit, kUnit, 12 * kUnit), 0);
  // An em factor at or below 654 keeps the previous amount.
  EXPECT_EQ(FCM_DarkeningAmount(-7, 50 * kUnit, 654, 12 * kUnit), -7);
  EXPECT_NE(FCM_DarkeningAmount(-7, 50 * kUnit, 655, 12 * kUnit), -7);
}

TEST(CffDarkening, EachDirectionHasItsOffset) {
  const int32_t x = 10 * kUnit, y = 4 * kUnit;
  const int32_t x7 = 7 * kUnit - 1, y3 = int32_t(1.2 * kUnit),
                y17 = int32_t(6.8 * kUnit);  // 0.7X, 0.3Y, 1.7Y
  struct Row {
    int32_t dx, dy;
    DarkeningVector offset;
  };
  const Row rows[] = {
      {100, 0, {0, 0}},       {100, 49, {0, 0}},      {-100, 0, {0, 2 * y}},    {0, 100, {x, y}},
      {0, 0, {x7, y3}},       {49, 100, {x, y}},      {0, -100, {-x, y}},       {100, 100, {x7, y3}},
      {100, -100, {-x7, y3}}, {-100, 100, {x7, y17}}, {-100, -100, {-x7, y17}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.dx << " " << r.dy);
    const DarkeningVector o = FCM_DarkeningOffset(r.dx * kUnit, r.dy * kUnit, x, y, false);
    EXPECT_NEAR(o.x, r.offset.x, 1);
    EXPECT_NEAR(o.y, r.offset.y, 1);
    // Reversed, a segment takes the offset of the opposite direction.
    const DarkeningVector back = FCM_DarkeningOffset(-r.dx * kUnit, -r.dy * kUnit, x, y, true);
    EXPECT_EQ(back.x, o.x);
    EXPECT_EQ(back.y, o.y);
  }
}

TEST(CffDarkening, OffsetLinesMeetAtTheirIntersectionWithinTheMiterLimit) {
  const int32_t x = 10 * kUnit, y = 4 * kUnit, limit = 20 * kUnit;
  DarkeningVector meet{};
  // A line to the right along y = 0 (no offset) turning up at x = 150 (offset
  // (X, Y)): they meet at the outer corner.
  ASSERT_TRUE(
      FCM_JoinOffsetSegments({150 * kUnit, 0}, {kUnit, 0}, {150 * kUnit + x, y}, {0, kUnit}, limit, meet));
  EXPECT_EQ(meet.x, 150 * kUnit + x);
  EXPECT_EQ(meet.y, 0);
  // A spike: lines of slope 1/100 and -1/100 meet 500 units out.
  const DarkeningVector a{0, 0}, u{100 * kUnit, kUnit}, b{0, 10 * kUnit}, v{-100 * kUnit, kUnit};
  EXPECT_FALSE(FCM_JoinOffsetSegments(a, u, b, v, limit, meet));
  ASSERT_TRUE(FCM_JoinOffsetSegments(a, u, b, v, 600 * kUnit, meet));
  EXPECT_NEAR(meet.x, 500 * kUnit, 1);
  EXPECT_NEAR(meet.y, 5 * kUnit, 1);
  // Parallel lines never meet.
  EXPECT_FALSE(FCM_JoinOffsetSegments(a, u, b, u, 600 * kUnit, meet));
}

// A stem from x 100 to 150 and y 0 to 700, counter-clockwise (the fonts'
// own winding) or clockwise.
Code stemGlyph(bool clockwise) {
  const Code start = csInt(100) + csInt(0) + Code{kRmoveto};
  const auto line = [](int32_t dx, int32_t dy) { return csInt(dx) + csInt(dy) + Code{kRlineto}; };
  if (clockwise) return start + line(0, 700) + line(50, 0) + line(0, -700) + Code{kEndchar};
  return start + line(50, 0) + line(0, 700) + line(-50, 0) + Code{kEndchar};
}

struct Outline {
  std::vector<uint32_t> words;
  FCM_OutlineRecord record;
};

Outline outlineOf(test::OpenFont& font, FCM_GlyphOutliner* outliner, uint32_t options,
                  const FCM_GlyphTransform& t) {
  Status s = 0;
  FCM_SetOutlinerOptions(outliner, s, options);
  Outline out{};
  out.record.capacity = 1024;
  out.record.words = static_cast<uint32_t*>(font.heap.services.allocate(&font.heap.services, 1024));
  FCM_GetGlyphOutline(outliner, s, 0, t, out.record);
  EXPECT_EQ(s, 0u);
  out.words.assign(out.record.words, out.record.words + out.record.wordCount);
  font.heap.services.release(&font.heap.services, out.record.words);
  out.record.words = nullptr;
  return out;
}

TEST(CffDarkening, AThinStemGrowsByTheXAmountOnEachSideHoweverWoundOrMirrored) {
  const int32_t stdVW = 50;
  const int32_t x = FCM_DarkeningAmount(0, stdVW * kUnit, 64000, 12 * kUnit);  // e = 1000/1024
  const int32_t y = FCM_DarkeningAmount(0, 0, 64000, 12 * kUnit);
  ASSERT_GT(x, 0);
  ASSERT_GT(y, 0);
  const auto device = [](int64_t v, int32_t scale) { return int32_t((v * scale + 0x8000) >> 16); };
  for (const bool clockwise : {false, true}) {
    for (const bool mirrored : {false, true}) {
      SCOPED_TRACE(testing::Message() << "clockwise " << clockwise << " mirrored " << mirrored);
      test::OpenFont font(test::buildFont(
          test::withTables(
              {{"CFF ", program({stemGlyph(clockwise)}, {}, num(stdVW) + Code{11}, fontMatrix1024())}}),
          0x4F54544F));
      Status status = 0;
      FCM_GlyphOutliner* outliner =
          FCM_NewGlyphOutliner(&font.heap.services, status, font.font, &font.heap.services, 2, 0);
      ASSERT_NE(outliner, nullptr) << std::hex << status;
      const int32_t sy = mirrored ? -768 : 768;
      const FCM_GlyphTransform t{12 << 16, 0, 0, mirrored ? -(12 << 16) : 12 << 16, 0, 0};
      const Outline plain = outlineOf(font, outliner, 0, t),
                    dark = outlineOf(font, outliner, kOutlineDarkening, t);
      const int32_t left = device(100 * kUnit - x, 768), right = device(150 * kUnit + x, 768);
      const int32_t top = device(700 * kUnit + 2 * y, sy);
      EXPECT_EQ(plain.record.xMin, device(100 * kUnit, 768));
      EXPECT_EQ(plain.record.xMax, device(150 * kUnit, 768));
      EXPECT_EQ(dark.record.xMin, left);
      EXPECT_EQ(dark.record.xMax, right);
      EXPECT_EQ(dark.record.yMin, mirrored ? top : 0);
      EXPECT_EQ(dark.record.yMax, mirrored ? 0 : top);
      // The corners are where the offset sides meet: a counter-clockwise
      // stem runs from its first point round the grown rectangle and back.
      if (!clockwise) {
        const std::vector<uint32_t> expected{kOutlineMove,
                                             uint32_t(device(100 * kUnit, 768)),
                                             0,
                                             kOutlineLine,
                                             uint32_t(right),
                                             0,
                                             kOutlineLine,
                                             uint32_t(right),
                                             uint32_t(top),
                                             kOutlineLine,
                                             uint32_t(left),
                                             uint32_t(top),
                                             kOutlineLine,
                                             uint32_t(left),
                                             0,
                                             kOutlineLine,
                                             uint32_t(device(100 * kUnit, 768)),
                                             0};
        EXPECT_EQ(dark.words, expected);
      }
      // The advance is the glyph's own.
      EXPECT_EQ(dark.record.penX, plain.record.penX);
      FCM_FreeGlyphOutliner(outliner);
    }
  }
}

}  // namespace
}  // namespace cts
