// The drawing record of a text line's node: the twips of a glyph extent
// (one pixel more on the right and at the bottom, floors and ceilings on
// either side of zero) and the premultiplied colour a run reaches the glyph
// renderer with.
#include "binding/text/TextSObject.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct ExtentRow {
  const char* what;
  GlyphExtent extent;
  player::SRECT twips;  // xmin, xmax, ymin, ymax
};

TEST(TextSObjectTest, DrawBoundsOfAGlyphExtent) {
  const ExtentRow rows[] = {
      {"a one-pixel box at the origin", {0, 0, 2048, 2048, false}, {0, 40, -20, 20}},
      {"a point at the origin", {0, 0, 0, 0, false}, {0, 20, 0, 20}},
      {"fractions round outwards", {1, 1, 2047, 2047, false}, {0, 40, -20, 20}},
      {"negative fractions floor and ceil away", {-1, -1, -1, -1, false}, {-1, 20, 0, 21}},
      {"ten pixels left and up", {-20480, -20480, -10240, -10240, false}, {-200, -80, 100, 220}},
  };
  for (const ExtentRow& row : rows) {
    const player::SRECT r = drawBoundsOfExtent(row.extent);
    EXPECT_EQ(r.xmin, row.twips.xmin) << row.what;
    EXPECT_EQ(r.xmax, row.twips.xmax) << row.what;
    EXPECT_EQ(r.ymin, row.twips.ymin) << row.what;
    EXPECT_EQ(r.ymax, row.twips.ymax) << row.what;
  }
  EXPECT_TRUE(player::rectIsEmpty(drawBoundsOfExtent(GlyphExtent{}))) << "no glyph";
}

TEST(TextSObjectTest, AnExtentGrowsFromItsFirstPoint) {
  GlyphExtent extent;
  extent.add(5, -3);
  EXPECT_EQ(extent.xMin, 5);
  EXPECT_EQ(extent.xMax, 5);
  extent.add(-7, 9);
  EXPECT_EQ(extent.xMin, -7);
  EXPECT_EQ(extent.xMax, 5);
  EXPECT_EQ(extent.yMin, -3);
  EXPECT_EQ(extent.yMax, 9);
}

struct ColourRow {
  const char* what;
  uint32_t runColour;  // 0xAARRGGBB
  uint32_t expected;
};

TEST(TextSObjectTest, TheRendererColourIsPremultipliedUnlessOpaque) {
  const ColourRow rows[] = {
      {"alpha 128, red 255: (128 + 1) * 255 / 256", 0x80FF0000u, 0x80800000u},
      {"opaque stays", 0xFF123456u, 0xFF123456u},
      {"alpha 0 keeps none", 0x00FFFFFFu, 0x00000000u},
      {"alpha 254: 255 * 255 / 256 truncates to 254", 0xFEFFFF01u, 0xFEFEFE00u},
  };
  for (const ColourRow& row : rows)
    EXPECT_EQ(rendererRunColour(row.runColour, nullptr).word(), row.expected) << row.what;

  // The transform comes first: half alpha of an opaque red, then premultiplied.
  player::ColorTransform half;
  player::colorTransformSetIdentity(&half);
  half.pairs[player::kAlphaChannel].multiplier = 128;
  half.flags = 1;
  EXPECT_EQ(rendererRunColour(0xFFFF0000u, &half).word(), 0x7F7F0000u);
}

}  // namespace
}  // namespace velmora
