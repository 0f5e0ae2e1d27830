// The render preparation's number rules as the glyph renderer relies on
// them, bit for bit: float and 16.16 conversions, the 16.16 product rounded
// toward minus infinity, the packed 16-bit zone values, zone flags that
// leave both widths 0, and the early exit of a glyph without a field.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "text/glyphcore/ADFFixed.h"
#include "text/glyphcore/ADFGlyphPath.h"
#include "text/glyphcore/ADFRenderSetup.h"

namespace text::test {
namespace {

TEST(RenderPreparation, FloatAndFixedConversionsAreBitExact) {
  struct ToFixed {
    float value;
    int32_t fixed;
  } toFixed[] = {{0.5f, 0x8000}, {-0.5f, -0x8000}, {65536.0f, 0},  // 2^32 masked to 31 bits
                 {1.0e-10f, 0},  {-0.0f, 0},       {1.99999f, 0x1FFFF}, {32767.5f, 0x7FFF8000}};
  for (const ToFixed& c : toFixed) EXPECT_EQ(ADFFloatToFixed(c.value), c.fixed) << c.value;
  struct ToFloat {
    int32_t fixed;
    float value;
  } toFloat[] = {{0, 0.0f},
                 {0x18000, 1.5f},
                 {0x10001, 1.0f + 1.0f / 65536.0f},            // 17 bits fit
                 {0x7FFFFFFF, float(0x7FFFFF80u) / 65536.0f},  // lowest 7 bits lost
                 {-0x8000, -0.5f}};
  for (const ToFloat& c : toFloat) {
    EXPECT_EQ(std::bit_cast<uint32_t>(ADFFixedToFloat(c.fixed)), std::bit_cast<uint32_t>(c.value)) << c.fixed;
  }
}

TEST(RenderPreparation, FixedProductRoundsTowardMinusInfinity) {
  struct Case {
    int32_t a, b, product;
  } cases[] = {{-0x18000, 0x8000, -0xC000}, {-1, 0x8000, -1}, {1, 0x8000, 0}, {0x12345, 0x10000, 0x12345}};
  for (const Case& c : cases) EXPECT_EQ(ADFFixedMul(c.a, c.b), c.product) << c.a << " x " << c.b;
}

TEST(RenderPreparation, PackedZoneValues) {
  EXPECT_EQ(ADFUnpackFloat16(0x0000), 0.0f);
  EXPECT_EQ(ADFUnpackFloat16(0x8000), 0.0f);
  EXPECT_EQ(ADFUnpackFloat16(0x2A00), std::ldexp(1.0f, -7));
  uint16_t packed = 0xFFFF;
  EXPECT_EQ(ADFPackFloat16(std::ldexp(1.0f, -7), &packed), 0);
  EXPECT_EQ(packed, 0x2A00);
  EXPECT_EQ(ADFPackFloat16(std::ldexp(1.0f, -20), &packed), -1);  // underflow stores 0
  EXPECT_EQ(packed, 0);
  EXPECT_EQ(ADFPackFloat16(65536.0f, &packed), 1);  // overflow: the writer stores 0 instead
  EXPECT_EQ(ADFPackFloat16(-1.5f, &packed), 0);
  EXPECT_EQ(ADFUnpackFloat16(packed), -1.5f);

  // An outline whose zone flags are 0: both widths 0 whatever the values.
  ADFOutline outline{};
  for (int i = 0; i < 8; ++i) outline.packedHints[i] = 0x2A;
  ADFGlyphPath path{};
  path.sizeX = path.sizeY = 5.0f;
  ADFUnpackSnapHints(&outline, &path);
  EXPECT_EQ(path.sizeX, 0.0f);
  EXPECT_EQ(path.sizeY, 0.0f);
  outline.packedHints[8] = kADFHintY;
  ADFUnpackSnapHints(&outline, &path);
  EXPECT_EQ(path.sizeX, 0.0f);
  EXPECT_NE(path.sizeY, 0.0f);
}

TEST(RenderPreparation, NoFieldSetsAnEmptyBoxAndNothingElse) {
  ADFGlyphRenderParams params{};
  params.pointSize = 12;
  params.resolution = 72;
  params.scaleX = params.scaleY = 1;
  ADFRenderAttributes attributes{};
  attributes.renderType = 77;
  ADFPlacement placement{3, 4, 5, 6, 9};
  ADFScaleInfo scale{};
  ADFSetupGlyphRender(nullptr, nullptr, &params, &attributes, &placement, &scale, nullptr, true);
  EXPECT_EQ(placement.width, 0);
  EXPECT_EQ(placement.height, 0);
  EXPECT_EQ(placement.column, 3);
  EXPECT_EQ(placement.phase, 9);
  EXPECT_EQ(attributes.renderType, 77);
}

}  // namespace
}  // namespace text::test
