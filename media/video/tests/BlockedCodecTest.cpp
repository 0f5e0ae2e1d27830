// The screen-video block grid: the rounded-up division that sizes it, the
// grid's geometry for a frame size, the sizes a stream may not describe,
// walking and freeing it (the address sanitizer checks each buffer is freed
// once).
#include "media/video/BlockedCodec.h"

#include <gtest/gtest.h>

#include <vector>

#include "gc/alloc/SystemMemory.h"

namespace media {
namespace {

// Checks BlockedCodec through a concrete subclass whose inflation refuses everything, so the cases
// exercise only the grid arithmetic and buffer ownership, never pixel decoding. Most cases call
// buildGrid first and then inspect blocks through blockAt. Memory handed to the codec or its
// blocks comes from gc::systemNew and from then on belongs to the codec, except where a test calls
// a block's clear itself.
struct Codec : BlockedCodec {
  bool decompressBlock(uint8_t*, int32_t*, const uint8_t*, int32_t) override { return false; }
  // Fills the codec-wide buffers so that destroying the codec has something to free besides block
  // data; m_scratchSize must match the allocation behind m_pScratch.
  void giveBuffers() {
    m_pBuffer1 = static_cast<uint8_t*>(gc::systemNew(16));
    m_pBuffer2 = static_cast<uint8_t*>(gc::systemNew(16));
    m_pScratch = static_cast<uint8_t*>(gc::systemNew(64));
    m_scratchSize = 64;
  }
};

TEST(BlockedCodecTest, CeilDivideRoundsUpAndKeepsTheRemainder) {
  struct Row {
    int32_t value, divisor, quotient, remainder;
  };
  const Row rows[] = {{130, 64, 3, 2}, {128, 64, 2, 0}, {1, 64, 1, 1}, {64, 64, 1, 0}, {0, 16, 0, 0}};
  for (const Row& row : rows) {
    // Starts at a value no row expects, so a remainder left unwritten fails even where the answer
    // is 0.
    int32_t remainder = -1;
    EXPECT_EQ(ceilDivide(row.value, row.divisor, &remainder), row.quotient)
        << row.value << "/" << row.divisor;
    EXPECT_EQ(remainder, row.remainder) << row.value << "/" << row.divisor;
  }
}

TEST(BlockedCodecTest, AFreshStateHasNoGridAndDefaultBlocks) {
  Codec codec;
  EXPECT_FALSE(codec.hasGrid());
  EXPECT_EQ(codec.blockWidth(), 64);
  EXPECT_EQ(codec.blockHeight(), 64);
  codec.clearChangedFlags();  // nothing to clear
  codec.freeBlocks();         // nothing to free
  EXPECT_FALSE(codec.hasGrid());
  EXPECT_EQ(codec.rows(), 0);
}

TEST(BlockedCodecTest, TheGridCoversTheFrameWithShorterLastColumnAndRow) {
  Codec codec;
  ASSERT_TRUE(codec.buildGrid(130, 70, 64, 32));
  EXPECT_EQ(codec.columns(), 3);
  EXPECT_EQ(codec.rows(), 3);
  struct Row {
    int32_t row, column, width, height, pixelOffset;
  };
  // 130 = 2 * 64 + 2 and 70 = 2 * 32 + 6, so the last column is 2 wide and the last row 6 high.
  // Offsets count whole frame rows: block (1, 1) starts 32 rows of 130 pixels down and 64 across,
  // pixel 4224, byte 12672.
  const Row rows[] = {
      {0, 0, 64, 32, 0},
      {0, 2, 2, 32, 128},
      {1, 1, 64, 32, 64 + 130 * 32},
      {2, 2, 2, 6, 128 + 2 * 130 * 32},
  };
  for (const Row& row : rows) {
    const ScreenVideoBlock* block = codec.blockAt(row.row, row.column);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->m_width, row.width) << row.row << "," << row.column;
    EXPECT_EQ(block->m_height, row.height) << row.row << "," << row.column;
    EXPECT_EQ(block->m_byteOffset, row.pixelOffset * 3) << row.row << "," << row.column;
    EXPECT_EQ(block->m_byteStride, 130 * 3);
  }
  // The last block's last pixel is the frame's last pixel.
  const ScreenVideoBlock* last = codec.blockAt(2, 2);
  // 25344 + 5 * 390 + 1 * 3 = 27297, which is 9099 * 3.
  EXPECT_EQ(last->m_byteOffset + (last->m_height - 1) * last->m_byteStride + (last->m_width - 1) * 3,
            (130 * 70 - 1) * 3);
}

TEST(BlockedCodecTest, SizesAStreamCannotDescribeLeaveNoGrid) {
  struct Row {
    int32_t width, height, blockWidth, blockHeight;
  };
  // One bad value per row: a frame side of zero, negative or above 4095, or a block side that is
  // zero, negative, not a multiple of 16 or above 256.
  const Row rows[] = {{0, 10, 64, 64},   {10, 0, 64, 64},   {4096, 10, 64, 64},
                      {10, -1, 64, 64},  {10, 10, 0, 64},   {10, 10, 8, 64},
                      {10, 10, 64, 100}, {10, 10, 272, 64}, {10, 10, 64, -16}};
  for (const Row& row : rows) {
    Codec codec;
    // A valid grid comes first, so the checks below prove that a refused size also drops the
    // earlier grid.
    ASSERT_TRUE(codec.buildGrid(64, 64, 16, 16));
    EXPECT_FALSE(codec.buildGrid(row.width, row.height, row.blockWidth, row.blockHeight))
        << row.width << "x" << row.height << " in " << row.blockWidth << "x" << row.blockHeight;
    EXPECT_FALSE(codec.hasGrid());
    EXPECT_EQ(codec.columns(), 0);
    EXPECT_EQ(codec.rows(), 0);
  }
  Codec largest;
  // Both upper limits are accepted: 4095 / 16 rounds up to 256 columns and 4095 / 256 to 16 rows.
  EXPECT_TRUE(largest.buildGrid(4095, 4095, 16, 256));
  EXPECT_EQ(largest.columns(), 256);
  EXPECT_EQ(largest.rows(), 16);
}

TEST(BlockedCodecTest, ChangedFlagsClearAndBlocksClearTheirFields) {
  Codec codec;
  ASSERT_TRUE(codec.buildGrid(100, 100, 48, 48));
  for (int32_t row = 0; row < codec.rows(); ++row)
    for (int32_t column = 0; column < codec.columns(); ++column) codec.blockAt(row, column)->m_bChanged = 1;
  codec.clearChangedFlags();
  for (int32_t row = 0; row < codec.rows(); ++row)
    for (int32_t column = 0; column < codec.columns(); ++column)
      EXPECT_EQ(codec.blockAt(row, column)->m_bChanged, 0);

  ScreenVideoBlock* block = codec.blockAt(1, 1);
  uint8_t* data = static_cast<uint8_t*>(gc::systemNew(8));
  block->buffers[1] = {data, 8, 8};
  block->flags = 3;
  block->values[1] = 9;
  block->m_bChanged = 1;
  block->clear();
  EXPECT_EQ(block->buffers[1].data, nullptr);
  EXPECT_EQ(block->buffers[1].length, 0);
  EXPECT_EQ(block->m_width, 0);
  EXPECT_EQ(block->m_byteOffset, 0);
  EXPECT_EQ(block->m_byteStride, 0);
  EXPECT_EQ(block->flags, 0);
  EXPECT_EQ(block->values[1], 0);
  EXPECT_EQ(block->m_bChanged, 0);
  // clear only forgets the pointer, so the test still owns this memory and must free it; the
  // codec's destructor no longer sees it.
  gc::systemDelete(data);
}

TEST(BlockedCodecTest, RebuildingAndDestroyingFreeEveryBufferOnce) {
  auto* codec = new Codec;
  codec->giveBuffers();
  // Four columns by two rows, which makes block (1, 3) below the last one.
  ASSERT_TRUE(codec->buildGrid(200, 90, 64, 64));
  for (int32_t i = 0; i < 3; ++i)
    codec->blockAt(1, 3)->buffers[i] = {static_cast<uint8_t*>(gc::systemNew(32)), 32, 32};
  codec->blockAt(0, 0)->buffers[2] = {static_cast<uint8_t*>(gc::systemNew(4)), 4, 4};
  ASSERT_TRUE(codec->buildGrid(64, 64, 64, 64));  // the old grid and its data freed
  EXPECT_EQ(codec->columns(), 1);
  codec->blockAt(0, 0)->buffers[0] = {static_cast<uint8_t*>(gc::systemNew(4)), 4, 4};
  delete codec;  // the leak checker and the address sanitizer see the rest
}

}  // namespace
}  // namespace media
