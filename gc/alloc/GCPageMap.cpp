// Growing and setting the page map.
//
// Growth takes pages from the heap, which may call back into the collector
// (a release request); the map is therefore re-read after every heap call
// and the growth retried when it changed meanwhile.
#include "gc/alloc/GCPageMap.h"

#include <algorithm>
#include <cstring>

#include "base/Bits.h"
#include "gc/heap/GCHeap.h"

namespace gc {
namespace {

constexpr uintptr_t kMapGrain = uintptr_t(1) << 14;  // 16 KB a map byte

uint32_t pagesForBytes(uintptr_t bytes) {
  return static_cast<uint32_t>((bytes + kBlockSize - 1) / kBlockSize);
}

}  // namespace

void GCPageMap::init(GCHeap* heap, GCPageCount* count) {
  m_heap = heap;
  m_count = count;
  m_map = static_cast<uint8_t*>(heapAllocPages(heap, 1, kHeapExpand | kHeapZero));
  m_mapPages = 1;
  m_count->add(1);
}

void GCPageMap::release() {
  if (m_map) {
    heapFreePages(m_heap, m_map, true);
    m_count->remove(m_mapPages);
  }
  m_map = nullptr;
  m_mapPages = 0;
  m_lowest = UINTPTR_MAX;
  m_highest = 0;
}

bool GCPageMap::cover(const void* address, uint32_t pages, bool mayFail) {
  auto a = reinterpret_cast<uintptr_t>(address);
  uintptr_t low = base::alignDown(a, uintptr_t{kMapGrain});
  uintptr_t high = base::alignUp(a + uintptr_t(pages) * kBlockSize, uintptr_t{kMapGrain});
  for (;;) {
    if (m_lowest <= low && high <= m_highest) return true;
    bool empty = m_highest == 0;
    uintptr_t newLow = empty ? low : std::min(m_lowest, low);
    uintptr_t newHigh = empty ? high : std::max(m_highest, high);
    uintptr_t newBytes = (newHigh - newLow) >> 14;
    uint32_t needed = pagesForBytes(newBytes);
    uintptr_t oldBytes = empty ? 0 : (m_highest - m_lowest) >> 14;
    uintptr_t shift = empty ? 0 : (m_lowest - newLow) >> 14;
    if (needed <= m_mapPages) {
      // Room enough: shift the contents up in place when the range grew down.
      if (shift) {
        std::memmove(m_map + shift, m_map, oldBytes);
        std::memset(m_map, 0, shift);
      }
      m_lowest = newLow;
      m_highest = newHigh;
      return true;
    }
    uint8_t* seenMap = m_map;
    uintptr_t seenLow = m_lowest, seenHigh = m_highest;
    auto map = static_cast<uint8_t*>(
        heapAllocPages(m_heap, needed, kHeapExpand | kHeapZero | (mayFail ? kHeapMayFail : 0)));
    if (!map) return false;
    if (m_map != seenMap || m_lowest != seenLow || m_highest != seenHigh) {
      heapFreePages(m_heap, map, true);  // changed during the heap call
      continue;
    }
    if (oldBytes) std::memcpy(map + shift, m_map, oldBytes);
    if (m_map) heapFreePages(m_heap, m_map, true);
    m_count->remove(m_mapPages);
    m_count->add(needed);
    m_map = map;
    m_mapPages = needed;
    m_lowest = newLow;
    m_highest = newHigh;
    return true;
  }
}

void GCPageMap::set(const void* address, uint32_t pages, GCPageKind kind) {
  uintptr_t offset = reinterpret_cast<uintptr_t>(address) - m_lowest;
  for (uint32_t i = 0; i < pages; ++i, offset += kBlockSize) {
    uint8_t& byte = m_map[offset >> 14];
    uint32_t shift = ((offset >> 12) & 3) * 2;
    byte = static_cast<uint8_t>((byte & ~(3u << shift)) | (uint32_t(kind) << shift));
  }
}

}  // namespace gc
