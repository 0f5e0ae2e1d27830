// Coverage runs of an anti-aliased pixel row: the x-sorted stretches of the
// row with, per recorded sub-scanline, the stack of colours visible there,
// the store that holds those stacks for the row, and the block allocator
// that hands the runs out.
//
// Invariant: a row's runs are contiguous, sorted by x and cover the clip's
// sub-pixel x range; a run records at most four sub-scanlines, each naming
// a stack of the row's store (the store is reset with the row).
#pragma once

#include <cstdint>

#include "render/raster/Composite.h"

namespace render {

// What a stack holds, united into the runs that record it.
enum RStackFlags : uint8_t {
  kStackComplex = 0x1,      // a colour is not solid, or compositing needs the destination
  kStackTransparent = 0x2,  // a colour is not opaque
  kStackBackground = 0x4,   // compositing starts from the destination pixel
  kStackLayered = 0x8,      // a colour has blend layers
};

// The colours visible at one stretch of a sub-scanline, topmost first: a
// stretch's stack is resolved once and named by every run it covers.
// Lanes of 0..255 (blue, green, red, alpha) in the 16-bit fields of a word,
// so that the sums of a run and of an edge pixel (at most 16 x 255) add
// whole words at once.
using PackedLanes = uint64_t;
inline PackedLanes packLanes(const RunPixel& p) {
  return PackedLanes(p.blue) | PackedLanes(p.green) << 16 | PackedLanes(p.red) << 32 |
         PackedLanes(p.alpha) << 48;
}
inline RunPixel unpackLanes(PackedLanes w) {
  return {uint16_t(w), uint16_t(w >> 16), uint16_t(w >> 32), uint16_t(w >> 48)};
}

struct RStack {
  // Solid colours without layers: composited over transparent black, bottom first.
  PackedLanes value;
  // The top colour covering fully (alpha 0xFF), as a run without transparency counts it.
  PackedLanes covering;
  uint32_t first;  // the topmost colour's place in the store
  uint8_t count;   // 1 to kMaxLayers colours
  uint8_t flags;   // RStackFlags
};

// The stacks of one pixel row: a stack's colours lie together, topmost first.
// Grown on demand and kept for later rows and paints.
class RStackStore {
 public:
  RStackStore() = default;
  ~RStackStore();
  RStackStore(const RStackStore&) = delete;
  RStackStore& operator=(const RStackStore&) = delete;

  // Where the colours of one more stack of up to limit colours go, or null
  // when no room can be had.
  RColor** reserve(int32_t limit) {
    if (m_stackCount < m_stackCapacity && m_colourCount + limit <= m_colourCapacity)
      return m_colours + m_colourCount;
    return grow(limit);
  }
  // Makes the count colours written at the reserved place a stack; its index.
  uint32_t commit(int32_t count, uint8_t flags, PackedLanes value, PackedLanes covering) {
    m_stacks[m_stackCount] = {value, covering, uint32_t(m_colourCount), uint8_t(count), flags};
    m_colourCount += count;
    return uint32_t(m_stackCount++);
  }
  // The stack of colour c alone made since the last reset, if one is remembered.
  bool findSingle(const RColor* c, uint32_t* index) const {
    const Single& s = m_singles[slotOf(c)];
    if (s.colour != c || s.generation != m_generation) return false;
    *index = s.index;
    return true;
  }
  void rememberSingle(const RColor* c, uint32_t index) { m_singles[slotOf(c)] = {c, index, m_generation}; }
  // The same for a stack of two or more colours (those written at the
  // reserved place): overlapping translucent fills meet the same stacks on
  // each sub-scanline of a row.
  bool findMany(RColor* const* colours, int32_t count, uint32_t* index) const {
    const Many& m = m_manys[slotOf(colours, count)];
    if (m.generation != m_generation) return false;
    const RStack& s = m_stacks[m.index];
    if (s.count != count) return false;
    for (int32_t i = 0; i < count; ++i)
      if (m_colours[s.first + i] != colours[i]) return false;
    *index = m.index;
    return true;
  }
  void rememberMany(RColor* const* colours, int32_t count, uint32_t index) {
    m_manys[slotOf(colours, count)] = {index, m_generation};
  }
  const RStack& stack(uint32_t index) const { return m_stacks[index]; }
  RColor* const* colours(const RStack& stack) const { return m_colours + stack.first; }
  // Whether two stacks hold the same colours in the same order.
  bool sameColours(uint32_t a, uint32_t b) const;
  void reset() {
    m_stackCount = m_colourCount = 0;
    ++m_generation;
  }

 private:
  // Most stacks are one colour, met again on the row's other sub-scanlines:
  // a small table finds the stack already made for it.
  struct Single {
    const RColor* colour;
    uint32_t index;
    uint32_t generation;
  };
  static constexpr int32_t kSingleSlots = 64;
  static int32_t slotOf(const RColor* c) {
    return int32_t((reinterpret_cast<uintptr_t>(c) >> 4) % kSingleSlots);
  }
  struct Many {
    uint32_t index;
    uint32_t generation;
  };
  static constexpr int32_t kManySlots = 128;
  static int32_t slotOf(RColor* const* colours, int32_t count) {
    uintptr_t h = 0;
    for (int32_t i = 0; i < count; ++i) h = h * 31 + (reinterpret_cast<uintptr_t>(colours[i]) >> 4);
    return int32_t(h % kManySlots);
  }
  RColor** grow(int32_t limit);

  Single m_singles[kSingleSlots] = {};
  Many m_manys[kManySlots] = {};
  uint32_t m_generation = 1;

  RStack* m_stacks = nullptr;
  int32_t m_stackCount = 0, m_stackCapacity = 0;
  RColor** m_colours = nullptr;
  int32_t m_colourCount = 0, m_colourCapacity = 0;
};

struct RRun {
  RRun* next;          // the run to the right
  int32_t x0;          // first sub-pixel covered
  int32_t x1;          // first sub-pixel not covered
  uint8_t count;       // recorded sub-scanlines (those on which some colour was visible)
  uint8_t flags;       // the RStackFlags of the recorded stacks, united
  uint8_t differs;     // a recorded sub-scanline holds other colours than the first
  uint32_t stacks[4];  // per recorded sub-scanline, its stack in the row's store
  // The recorded stacks' value and covering forms summed (solid runs' colour).
  PackedLanes valueSum, coveringSum;
};

// RRun records from blocks that are kept between rows and paints; reset
// makes every record free again. A block limit lets tests make it fail.
class RRunAllocator {
 public:
  explicit RRunAllocator(int32_t blockCapacity = 256, int32_t maxBlocks = 1 << 20)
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
