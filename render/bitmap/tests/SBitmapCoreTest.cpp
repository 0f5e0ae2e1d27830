// SBitmapCore's storage rules: row bytes by format, the 64-bit size check
// that refuses before allocating, the table's alpha and the lock count.
#include "render/bitmap/SBitmapCore.h"

#include <gtest/gtest.h>

namespace render {
namespace {

TEST(SBitmapCoreTest, RowBytesFollowTheFormatAndPadding) {
  struct Case {
    int32_t format;
    int64_t width;
    bool align16;
    int64_t rowBytes;
  };
  const Case cases[] = {
      {kBitmap8Bit, 3, false, 4},   {kBitmapRGB555, 3, false, 8},
      {kBitmap1Bit, 3, false, 4},   {kBitmap1Bit, 33, false, 8},
      {kBitmap2Bit, 17, false, 8},  {kBitmap4Bit, 9, false, 8},
      {kBitmap32Bit, 3, false, 12}, {kBitmap32Bit, 3, true, 16},
      {kBitmap8Bit, 17, true, 32},  {7, 10, false, 0},
      {kBitmap32Bit, -1, false, 0}, {kBitmap32Bit, 0x7fffffff, false, 0x1fffffffc},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bitmapRowBytes(c.format, c.width, c.align16), c.rowBytes) << c.format << " " << c.width;
}

TEST(SBitmapCoreTest, SizesOutsideTheByteLimitAreRefusedWithoutStorage) {
  struct Case {
    int32_t format, width, height;
    bool allocated;
  };
  const Case cases[] = {
      {kBitmap32Bit, 1, 1, true},
      {kBitmap32Bit, 0, 5, false},
      {kBitmap32Bit, 5, 0, false},
      {kBitmap32Bit, -3, 5, false},
      {kBitmap32Bit, 5, -3, false},
      {kBitmap32Bit, 0x10000, 0x10000, false},
      {kBitmap32Bit, 0x7fffffff, 1, false},
      {kBitmap8Bit, 0x7ffffff0, 2, false},
      {99, 4, 4, false},
  };
  for (const Case& c : cases) {
    SBitmapCore core;
    EXPECT_EQ(core.allocateBits(c.format, c.width, c.height, nullptr, false, false), c.allocated)
        << c.width << "x" << c.height;
    EXPECT_EQ(core.bits != nullptr, c.allocated);
  }
}

TEST(SBitmapCoreTest, APaletteIsOpaqueOnlyWhenEveryUsedEntryIs) {
  BitmapColorTable table;
  table.count = 2;
  table.entries[0] = 0xff102030;
  table.entries[1] = 0xff405060;
  table.entries[2] = 0x00000000;  // beyond the count: ignored
  SBitmapCore core;
  ASSERT_TRUE(core.allocateBits(kBitmap8Bit, 3, 1, &table, false, false));
  EXPECT_FALSE(core.hasAlpha);
  ASSERT_NE(core.colorTable, nullptr);
  EXPECT_EQ(core.colorTable->count, 2);
  EXPECT_EQ(core.colorTable->entries[1], 0xff405060u);
  table.entries[1] = 0x80405060;
  ASSERT_TRUE(core.allocateBits(kBitmap8Bit, 3, 1, &table, false, false));
  EXPECT_TRUE(core.hasAlpha);
}

TEST(SBitmapCoreTest, PixelsStayPublishedUntilTheLastUnlock) {
  SBitmapCore core;
  ASSERT_TRUE(core.allocateBits(kBitmap32Bit, 2, 2, nullptr, false, false));
  EXPECT_EQ(core.publishedBits, nullptr);
  core.lockBits();
  core.lockBits();
  core.unlockBits();
  EXPECT_EQ(core.publishedBits, core.bits);
  core.unlockBits();
  EXPECT_EQ(core.publishedBits, nullptr);
  core.freeBits(true);
  EXPECT_EQ(core.bits, nullptr);
  EXPECT_EQ(core.rowBytes, 0);
}

}  // namespace
}  // namespace render
