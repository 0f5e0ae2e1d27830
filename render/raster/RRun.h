// Coverage runs of an anti-aliased pixel row: the x-sorted stretches of the
// row with, per recorded sub-scanline, the colours visible there (topmost
// first), and the block allocator that hands them out for one pixel row.
//
// Invariant: a row's runs are contiguous, sorted by x and cover the clip's
// sub-pixel x range; a run records at most four sub-scanlines.
#pragma once

#include <cstdint>

#include "render/raster/Composite.h"

namespace render {

// Aligned so that the header and each sub-scanline's first colours start cache lines.
struct alignas(64) RRun {
  RRun* next;       // the run to the right
  int32_t x0;       // first sub-pixel covered
  int32_t x1;       // first sub-pixel not covered
  int32_t count;    // recorded sub-scanlines (those on which some colour was visible)
  uint8_t complex;  // a recorded colour is not solid, or compositing needs the destination
  uint8_t differs;  // a recorded sub-scanline holds other colours than the first
  uint8_t hasTransparency;
  uint8_t needsBackground;  // compositing starts from the destination pixel
  uint8_t layered;          // a recorded colour has blend layers
  uint8_t layerCount[4];
  // Per recorded sub-scanline whose colours are solid and without blend
  // layers: those colours composited over transparent black, bottom first.
  RunPixel stackValues[4];
  RColor* layers[4][kMaxLayers];
};

// The colours visible at one stretch of a sub-scanline, resolved once for
// every run the stretch covers, with what recording them sets in a run.
struct VisibleStack {
  RColor* colours[kMaxLayers];
  int32_t count;
  uint8_t complex, hasTransparency, needsBackground, layered;
  RunPixel value;  // solid colours without layers: composited, as a run's stackValues
};

// RRun records from blocks that are kept between rows and paints; reset
// makes every record free again. A block limit lets tests make it fail.
class RRunAllocator {
 public:
  explicit RRunAllocator(int32_t blockCapacity = 64, int32_t maxBlocks = 1 << 20)
      : m_blockCapacity(blockCapacity), m_maxBlocks(maxBlocks) {}
  ~RRunAllocator();
  RRunAllocator(const RRunAllocator&) = delete;
  RRunAllocator& operator=(const RRunAllocator&) = delete;

  // Null when no further block may or can be had.
  RRun* alloc() {
    if (m_blockIndex < m_blockCount && m_used < m_blockCapacity) return &m_blocks[m_blockIndex][m_used++];
    return allocFromNextBlock();
  }
  void reset() {
    m_blockIndex = 0;
    m_used = 0;
  }
  // Frees every block but the first, which stays current and unused.
  void trim();
  bool hasFirstBlock() const { return m_blockCount > 0; }
  int32_t blockCount() const { return m_blockCount; }

 private:
  RRun* allocFromNextBlock();

  RRun** m_blocks = nullptr;
  int32_t m_blockCount = 0;  // allocated blocks
  int32_t m_arrayCapacity = 0;
  int32_t m_blockIndex = 0;  // the current block
  int32_t m_used = 0;        // records used in it
  int32_t m_blockCapacity;
  int32_t m_maxBlocks;
};

}  // namespace render
