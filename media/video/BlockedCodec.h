// BlockedCodec: the block grid of the screen-video decoder. A frame is cut
// into columns x rows blocks of pixels (64 x 64 until a stream says
// otherwise), each of which arrives compressed on its own and may stay
// unchanged from one frame to the next; the last column and row are as
// wide and high as what remains. ScreenVideoBlock is one block's record:
// where its pixels lie in the frame buffer (3 bytes a pixel) and the data
// the decoder keeps for it.
//
// Invariants: the grid is either absent (no array, no rows, no columns) or
// holds columns x rows blocks, row by row, all of one frame size that
// buildGrid validated, so blockAt needs no bounds test inside it. The state
// owns its blocks and buffers and frees each once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace media {

// A byte buffer of a block: its data, the bytes in use and the bytes held.
struct BlockBuffer {
  uint8_t* data = nullptr;
  int32_t length = 0;
  int32_t capacity = 0;
};

struct ScreenVideoBlock {
  static constexpr int32_t kBytesPerPixel = 3;

  ScreenVideoBlock() = default;
  ScreenVideoBlock(const ScreenVideoBlock&) = delete;
  ScreenVideoBlock& operator=(const ScreenVideoBlock&) = delete;
  // Frees the data of its buffers.
  ~ScreenVideoBlock();

  // Zeroes the buffers (without freeing them: the caller moved or freed
  // their data), the size and offset fields and the flags.
  void clear();
  // Its place in a frame of stride pixels a row: the first pixel at
  // pixelOffset, width x height pixels.
  void setGeometry(int32_t pixelOffset, int32_t width, int32_t height, int32_t stride);

  // The decoder keeps a block's data with its length in the second and
  // third buffer.
  BlockBuffer buffers[3];
  int32_t m_height = 0;
  int32_t m_width = 0;
  int32_t m_byteOffset = 0;  // the block's first pixel in the frame buffer
  int32_t m_byteStride = 0;  // bytes from one frame row to the next
  uint8_t flags = 0;         // filled by the decoder from the block's packet
  uint8_t values[2] = {};
  uint8_t m_bChanged = 0;  // updated in the current frame
};

// value / divisor rounded up, the remainder of the truncating division
// stored in remainder. The divisor is positive.
int32_t ceilDivide(int32_t value, int32_t divisor, int32_t* remainder);

class BlockedCodec {
 public:
  static constexpr int32_t kDefaultBlockSide = 64;
  // What a screen-video stream can describe: 12-bit frame sides and block
  // sides of 16 to 256 in steps of 16.
  static constexpr int32_t kMaxImageSide = 4095;
  static constexpr int32_t kMinBlockSide = 16;
  static constexpr int32_t kMaxBlockSide = 256;

  BlockedCodec() = default;
  BlockedCodec(const BlockedCodec&) = delete;
  BlockedCodec& operator=(const BlockedCodec&) = delete;
  // Frees the grid, then the scratch and work buffers.
  virtual ~BlockedCodec();

  // Inflates one block's input into output; outputLength holds the room
  // on entry and the bytes written on return. The decoder implements it.
  virtual bool decompressBlock(uint8_t* output, int32_t* outputLength, const uint8_t* input,
                               int32_t inputLength) = 0;

  // A new grid for frames of width x height cut into blocks of blockWidth
  // x blockHeight (the old one freed first). Sizes come from stream data:
  // a side outside what a stream can describe (see above) leaves no grid
  // and answers false.
  bool buildGrid(int32_t width, int32_t height, int32_t blockWidth, int32_t blockHeight);
  // The block at row, column of the grid; callers stay inside it.
  ScreenVideoBlock* blockAt(int32_t row, int32_t column) const {
    return m_ppBlocks[row * m_columns + column];
  }
  // Clears every block's changed flag.
  void clearChangedFlags();
  // Destroys every block and the array; no grid afterwards.
  void freeBlocks();

  int32_t columns() const { return m_columns; }
  int32_t rows() const { return m_rows; }
  int32_t imageWidth() const { return m_imageWidth; }
  int32_t imageHeight() const { return m_imageHeight; }
  int32_t blockWidth() const { return m_blockWidth; }
  int32_t blockHeight() const { return m_blockHeight; }
  bool hasGrid() const { return m_ppBlocks != nullptr; }

 protected:
  uint8_t* m_pBuffer1 = nullptr;
  uint8_t* m_pBuffer2 = nullptr;
  uint8_t* m_pScratch = nullptr;  // the decoder inflates into it
  int32_t m_scratchSize = 0;
  int32_t m_imageWidth = 0;
  int32_t m_imageHeight = 0;
  int32_t m_columns = 0;
  int32_t m_rows = 0;
  int32_t m_blockWidth = kDefaultBlockSide;
  int32_t m_blockHeight = kDefaultBlockSide;
  uint8_t m_blockFlag = 0;  // handed to the grid building by the decoder
  ScreenVideoBlock** m_ppBlocks = nullptr;
};

}  // namespace media
