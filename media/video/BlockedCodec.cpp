// The screen-video block grid: building it from a frame and block size,
// walking it and freeing it; the blocks' records.
#include "media/video/BlockedCodec.h"

#include "gc/alloc/SystemMemory.h"

namespace media {

namespace {

// The pointer is taken by reference so that the owner's copy becomes null and a second call finds
// nothing to free.
void freeBuffer(uint8_t*& buffer) {
  gc::freeIfNotNull(buffer);
  buffer = nullptr;
}

bool validBlockSide(int32_t side) {
  return side >= BlockedCodec::kMinBlockSide && side <= BlockedCodec::kMaxBlockSide && side % 16 == 0;
}

}  // namespace

// Frees whatever the buffers still point to, so data handed elsewhere must first be dropped from
// the record, as clear does.
ScreenVideoBlock::~ScreenVideoBlock() {
  for (BlockBuffer& buffer : buffers) gc::freeIfNotNull(buffer.data);
}

void ScreenVideoBlock::clear() {
  for (BlockBuffer& buffer : buffers) buffer = {};
  m_height = 0;
  m_width = 0;
  m_byteOffset = 0;
  m_byteStride = 0;
  flags = 0;
  values[0] = 0;
  values[1] = 0;
  m_bChanged = 0;
}

void ScreenVideoBlock::setGeometry(int32_t pixelOffset, int32_t width, int32_t height, int32_t stride) {
  m_height = height;
  m_width = width;
  m_byteOffset = pixelOffset * kBytesPerPixel;
  m_byteStride = stride * kBytesPerPixel;
}

// For example 100 / 64 gives 2 with remainder 36, and 128 / 64 gives 2 with remainder 0.
int32_t ceilDivide(int32_t value, int32_t divisor, int32_t* remainder) {
  *remainder = value % divisor;
  return value / divisor + (*remainder != 0 ? 1 : 0);
}

BlockedCodec::~BlockedCodec() {
  freeBlocks();
  freeBuffer(m_pScratch);
  freeBuffer(m_pBuffer1);
  freeBuffer(m_pBuffer2);
}

bool BlockedCodec::buildGrid(int32_t width, int32_t height, int32_t blockWidth, int32_t blockHeight) {
  // Freeing comes before the checks, so a refused size leaves no grid rather than the old one.
  freeBlocks();
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return false;
  if (!validBlockSide(blockWidth) || !validBlockSide(blockHeight)) return false;
  m_imageWidth = width;
  m_imageHeight = height;
  m_blockWidth = blockWidth;
  m_blockHeight = blockHeight;
  int32_t lastWidth = 0;
  int32_t lastHeight = 0;
  const int32_t columns = ceilDivide(width, blockWidth, &lastWidth);
  const int32_t rows = ceilDivide(height, blockHeight, &lastHeight);
  // The checked sides keep this small: at most 256 x 256 pointers, for 4095 pixels in blocks of
  // 16.
  m_ppBlocks = static_cast<ScreenVideoBlock**>(
      gc::systemNew(sizeof(ScreenVideoBlock*) * size_t(columns) * size_t(rows), gc::kSystemZero));
  m_columns = columns;
  m_rows = rows;
  for (int32_t row = 0; row < rows; ++row) {
    // A remainder of 0 means the last row is a full one, not an empty one.
    const int32_t h = row == rows - 1 && lastHeight != 0 ? lastHeight : blockHeight;
    for (int32_t column = 0; column < columns; ++column) {
      const int32_t w = column == columns - 1 && lastWidth != 0 ? lastWidth : blockWidth;
      auto* block = new ScreenVideoBlock;
      // The rows above are always full height, so blockHeight is used here and not h. With a width
      // of 100 and blocks of 64, the block at row 1, column 1 starts at pixel 64 + 6400 = 6464,
      // byte 19,392.
      block->setGeometry(column * blockWidth + row * width * blockHeight, w, h, width);
      m_ppBlocks[row * columns + column] = block;
    }
  }
  return true;
}

void BlockedCodec::clearChangedFlags() {
  if (!m_ppBlocks) return;
  for (int32_t row = 0; row < m_rows; ++row)
    for (int32_t column = 0; column < m_columns; ++column)
      if (ScreenVideoBlock* block = blockAt(row, column)) block->m_bChanged = 0;
}

void BlockedCodec::freeBlocks() {
  if (m_ppBlocks) {
    // The loop needs the old counts, so they are zeroed only after it.
    for (int32_t i = 0; i < m_columns * m_rows; ++i) {
      delete m_ppBlocks[i];
      m_ppBlocks[i] = nullptr;
    }
    gc::systemDelete(m_ppBlocks);
    m_ppBlocks = nullptr;
  }
  m_columns = 0;
  m_rows = 0;
}

}  // namespace media
