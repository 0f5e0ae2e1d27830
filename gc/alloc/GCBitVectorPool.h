// Bit vectors of the blocks whose vector does not lie in the block itself:
// one free list per size class and a current page from which vectors are
// carved.
//
// A free vector holds its list link in its first word, which is why vector
// sizes are multiples of 8. When the current page cannot hold the vector
// asked for, its remainder goes to the free list of the largest class whose
// vector fits, and a new page is taken. Pages are kept until release().
#pragma once

#include <array>
#include <cstdint>

#include "gc/alloc/GCAlloc.h"
#include "gc/alloc/GCPageMap.h"

namespace gc {

struct GCHeap;

class GCBitVectorPool {
  // By class, so that taking a vector divides nothing.
  static constexpr std::array<uint16_t, kGCClassCount> kVectorBytes = [] {
    std::array<uint16_t, kGCClassCount> bytes{};
    for (int c = 0; c < kGCClassCount; ++c)
      bytes[c] = static_cast<uint16_t>(gcBitsBytes(gcItemsPerBlock(kGCItemSizes[c])));
    return bytes;
  }();

 public:
  GCBitVectorPool() = default;
  GCBitVectorPool(const GCBitVectorPool&) = delete;
  GCBitVectorPool& operator=(const GCBitVectorPool&) = delete;

  // Takes the first page.
  void init(GCHeap* heap, GCPageCount* count);
  // A vector for a block of the class, cleared (the state of a new block's
  // fresh run); null only with mayFail when no page can be had.
  uint32_t* take(int classIndex, bool mayFail);
  void give(int classIndex, uint32_t* vector);
  // Returns every page to the heap.
  void release();

  // Bytes of the vector of a block of the class.
  static uint32_t vectorBytes(int classIndex) { return kVectorBytes[classIndex]; }

 private:
  [[nodiscard]] bool newPage(bool mayFail);

  GCHeap* m_heap = nullptr;
  GCPageCount* m_count = nullptr;
  void* m_free[kGCClassCount] = {};
  char* m_cursor = nullptr;  // next free byte of the current page
  char* m_end = nullptr;
  void* m_pages = nullptr;  // pages taken, linked through their first word
};

}  // namespace gc
