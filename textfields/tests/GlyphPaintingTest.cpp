// The placing and painting rules: colour classes at the threshold, origin
// snapping for movie and font-engine fonts at the angles that snap, hint
// sizes, the render parameters' grid fit by rotation, script class and
// version, a text object's transform and the skip counts of an image.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "textfields/GlyphPainting.h"

namespace text::test {
namespace {

// The weights add up to 100 and green has 59 of them: 255 x 59 = 15045. A grey of 200 lands
// exactly on 20000 and is still dark, while one more step of red makes it light.
TEST(GlyphPainting, ColourClassIsLightAboveTheThreshold) {
  struct Case {
    uint32_t argb;
    int32_t light;
  } cases[] = {{0xFFFFFFFF, 1},
               {0xFFC8C8C8, 0} /* 200 x 100 = 20000 */,
               {0xFFC9C8C8, 1},
               {0xFF000000, 0},
               {0x0000FF00, 0} /* green alone: 15045 */};
  for (const Case& c : cases) EXPECT_EQ(colorClass(c.argb), c.light) << std::hex << c.argb;
}

// Movie fonts add half a pixel to x before rounding and font-engine fonts do not. With grid fit 1,
// x = 10 gives 10 x 8 + 4 = 84 eighths, so 10.5, while 10.07 in a font-engine font gives 80.56,
// rounded to 81 eighths, so 10.125. A quarter turn swaps the axis that goes to whole pixels.
TEST(GlyphPainting, SnapsOriginsByFontGridFitAndAngle) {
  const float quarterTurn = float(std::numbers::pi / 2);
  struct Case {
    bool font4;
    int32_t gridFit;
    float rotation, x, y, wantX, wantY;
  } cases[] = {
      {false, 1, 0, 10.0f, 3.3f, 10.5f, 3.0f},   // nearest(84) / 8
      {false, 0, 0, 10.1f, 3.3f, 10.5f, 3.25f},  // nearest(42.4) / 4; y to a quarter
      {false, 2, 0, 10.1f, 3.6f, 10.5f, 4.0f},
      {true, 1, 0, 10.07f, 3.6f, 10.125f, 4.0f},         // eighths, whole y
      {true, 2, 0, 10.07f, 3.6f, 10.0f, 4.0f},           // quarters, whole y
      {true, 0, 0, 10.07f, 3.6f, 10.0f, 3.5f},           // both quarters
      {true, 1, quarterTurn, 10.4f, 3.6f, 10.0f, 3.5f},  // n = 90 with 3.141: x whole, y quarter
      {true, 0, quarterTurn, 10.4f, 3.6f, 10.5f, 3.5f},
      {false, 1, 0.3f, 10.0f, 3.3f, 10.0f, 3.3f},  // 17 degrees: not snapped
  };
  for (const Case& c : cases) {
    // The function rewrites the origin in place, so the case's own values are copied first.
    float x = c.x, y = c.y;
    snapGlyphOrigin(c.font4, c.gridFit, c.rotation, &x, &y);
    EXPECT_FLOAT_EQ(x, c.wantX) << c.font4 << " gf " << c.gridFit << " r " << c.rotation;
    EXPECT_FLOAT_EQ(y, c.wantY) << c.font4 << " gf " << c.gridFit << " r " << c.rotation;
  }
  EXPECT_EQ(rotationDegrees(quarterTurn), 90);
  // With grid fit on, a tiny rotation counts as none, which keeps rounding noise in a matrix from
  // turning the fitting off. 0.0005 falls under the limit and 0.002 does not; without grid fit the
  // angle passes through unchanged.
  EXPECT_EQ(gridFitRotation(1, 0.0005f), 0.0f);
  EXPECT_EQ(gridFitRotation(0, 0.0005f), 0.0005f);
  EXPECT_EQ(gridFitRotation(1, 0.002f), 0.002f);
}

// The size comes in quarter pixels, so 48 is 12 pixels. Upright or upside down it takes the y
// scale, 12 x 3 = 36, and at a quarter turn the x scale, 12 x 2 = 24. Without grid fit, or at an
// angle such as 0.7, the result is 1024.
TEST(GlyphPainting, HintSizeFollowsTheAxisOfTheGlyphHeight) {
  const float quarterTurn = float(std::numbers::pi / 2);
  EXPECT_EQ(hintedAdfSize(48, 0, 0, 2, 3), 1024.0f);
  EXPECT_EQ(hintedAdfSize(48, 1, 0, 2, 3), 36.0f);
  EXPECT_EQ(hintedAdfSize(48, 2, float(std::numbers::pi), 2, 3), 36.0f);
  EXPECT_EQ(hintedAdfSize(48, 1, quarterTurn, 2, 3), 24.0f);
  EXPECT_EQ(hintedAdfSize(48, 1, 0.7f, 2, 3), 1024.0f);
}

// Han and Hiragana raise mode 1 to 3 from movie version 10 on, but leave mode 2 alone. A rotation
// of 0.2 gives mode 0 despite grid fit 1.
TEST(GlyphPainting, RenderParamsGridFitByRotationScriptAndVersion) {
  struct Case {
    float rotation;
    int32_t gridFit, movieVersion;
    uint16_t glyph;
    int32_t want;
  } cases[] = {
      {0, 1, 10, 0x4E00, 3},  // Han
      {0, 1, 10, 0x3042, 3},  // Hiragana
      {0, 1, 9, 0x4E00, 1},   // not before version 10
      {0, 1, 10, 'A', 1},    {0, 2, 10, 0x4E00, 2}, {0.2f, 1, 10, 'A', 0},
  };
  for (const Case& c : cases) {
    ADFGlyphRenderParams p{};
    setGlyphRenderParams(&p, 1.5f, -2.0f, 12.25f, 1, 1, c.rotation, 0, c.gridFit, 0.5f, -0.5f, 10,
                         c.movieVersion, c.glyph);
    EXPECT_EQ(p.gridMode, c.want) << std::hex << c.glyph << " v" << std::dec << c.movieVersion;
  }
  ADFGlyphRenderParams p{};
  setGlyphRenderParams(&p, 1.5f, -2.0f, 12.25f, 2, 3, 0, 0, 0, 0.5f, -0.56f, 9, 9, 'A');
  EXPECT_EQ(p.pivotX, 1.5f);
  EXPECT_EQ(p.pivotY, -2.0f);
  EXPECT_EQ(p.resolution, 72);
  EXPECT_EQ(p.insideCutoff, 0.5f);
  EXPECT_EQ(p.outsideCutoff, -0.56f);
  EXPECT_EQ(p.colorFilterOn, 1u);
  EXPECT_EQ(p.colorFilterStrength, 1.0f);
  // Reuses the record filled above, so the call has to overwrite the filter values left from
  // version 9 and not merely leave them unset.
  setGlyphRenderParams(&p, 0, 0, 12, 1, 1, 0, 0, 0, 0.5f, -0.5f, 8, 8, 'A');
  EXPECT_EQ(p.colorFilterOn, 0u);
  EXPECT_EQ(p.colorFilterStrength, 0.5f);
}

// Matrix entries are 16.16 twips and the second argument is the anti-aliasing factor. For the
// identity and a factor of 4, a = 1 / 4, tx = 400 / 4 and the scale is 20 / 4 = 5 pixels. The
// second matrix doubles and turns: 2 x 20 = 40, with the angle's sign reversed.
TEST(GlyphPainting, ObjectTransformScalesAndRotation) {
  const player::MATRIX identity{0x10000, 0, 0, 0x10000, 400, -80, player::kFixedForm};
  const MarigelTransform t = marigelTransform(identity, 4);
  EXPECT_FLOAT_EQ(t.a, 0.25f);
  EXPECT_FLOAT_EQ(t.tx, 100.0f);
  EXPECT_FLOAT_EQ(t.ty, -20.0f);
  EXPECT_FLOAT_EQ(t.scaleX, 5.0f);
  EXPECT_FLOAT_EQ(t.scaleY, 5.0f);
  EXPECT_EQ(t.rotation, -0.0f);
  const player::MATRIX turned{0, 0x20000, -0x20000, 0, 0, 0, player::kFixedForm};
  const MarigelTransform r = marigelTransform(turned, 1);
  EXPECT_FLOAT_EQ(r.rotation, -float(std::numbers::pi / 2));
  EXPECT_FLOAT_EQ(r.scaleX, 40.0f);
}

// The top byte of an uncovered pixel becomes the number of further uncovered ones before the next
// covered pixel, or 0xFF when the row ends first. In the first row pixel 1 gets 1 and pixel 2 gets
// 0, as pixel 3 is covered. Covered pixels lose their top byte.
TEST(GlyphPainting, SkipCountsTellTheUncoveredRunAhead) {
  uint32_t pixels[2][5] = {{0x01000010, 0x00000000, 0x00000000, 0xFF102030, 0x00000000},
                           {0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000}};
  ADFGlyphImage image{1, 5, 2, 0, nullptr, reinterpret_cast<uint8_t*>(pixels), 1};
  markSkipCounts(&image);
  const uint32_t want[2][5] = {{0x00000010, 0x01000000, 0x00000000, 0x00102030, 0xFF000000},
                               {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}};
  for (int r = 0; r < 2; ++r)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(pixels[r][x], want[r][x]) << r << "," << x;
}

}  // namespace
}  // namespace text::test
