// The collector's page map: 2 bits per 4096-byte page over the range of
// addresses the collector has ever managed, telling for any address whether
// it lies in a small block, or in the first or a further page of a large
// object.
//
// The range runs from lowest (rounded down to 16 KB) to highest (rounded up
// to 16 KB); one map byte covers 16 KB, one map page 64 MB. The map lives in
// heap pages; when the range grows downward or upward it is reallocated (or
// moved in place) and its contents shifted. Every managed page lies in the
// heap's contiguous arena, so the map never exceeds arena size / 16 KB bytes
// however the 64-bit address space is laid out. Addresses outside the range
// read as unmanaged.
#pragma once

#include <cstdint>

#include "gc/heap/PageRun.h"

namespace gc {

struct GCHeap;

enum GCPageKind : uint32_t {
  kPageUnmanaged = 0,
  kPageBlock = 1,       // a small block
  kPageLargeRest = 2,   // a further page of a large object
  kPageLargeFirst = 3,  // the first page of a large object
};

// Pages the collector holds (blocks, large objects, its map and bit-vector
// pages), with the highest count seen.
struct GCPageCount {
  void add(uint32_t n) {
    pages += n;
    if (pages > maxPages) maxPages = pages;
  }
  void remove(uint32_t n) { pages -= n; }
  uint32_t pages = 0;
  uint32_t maxPages = 0;
};

class GCPageMap {
 public:
  GCPageMap() = default;
  GCPageMap(const GCPageMap&) = delete;
  GCPageMap& operator=(const GCPageMap&) = delete;

  // Takes the first map page.
  void init(GCHeap* heap, GCPageCount* count);
  // Returns the map pages to the heap.
  void release();

  // Grows the range to cover the pages; false only with mayFail when no
  // page for the map can be had (nothing changes then).
  [[nodiscard]] bool cover(const void* address, uint32_t pages, bool mayFail);
  // Sets covered pages to a kind (kPageUnmanaged clears them).
  void set(const void* address, uint32_t pages, GCPageKind kind);

  GCPageKind kindAt(const void* address) const {
    auto a = reinterpret_cast<uintptr_t>(address);
    if (a < m_lowest || a >= m_highest) return kPageUnmanaged;
    return kindInRange(a);
  }

  // The same for an address known to lie in [lowest, highest).
  GCPageKind kindInRange(uintptr_t a) const {
    uintptr_t offset = a - m_lowest;
    return static_cast<GCPageKind>((m_map[offset >> 14] >> (((offset >> 12) & 3) * 2)) & 3);
  }

  uintptr_t lowest() const { return m_lowest; }    // UINTPTR_MAX while empty
  uintptr_t highest() const { return m_highest; }  // 0 while empty
  uint32_t mapPages() const { return m_mapPages; }

 private:
  GCHeap* m_heap = nullptr;
  GCPageCount* m_count = nullptr;
  uintptr_t m_lowest = UINTPTR_MAX;
  uintptr_t m_highest = 0;
  uint8_t* m_map = nullptr;
  uint32_t m_mapPages = 0;
};

}  // namespace gc
