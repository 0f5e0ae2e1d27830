// Carving, reuse and release of pooled bit vectors.
#include "gc/alloc/GCBitVectorPool.h"

#include <cstring>

#include "gc/heap/GCHeap.h"

namespace gc {

// Hands out zeroed bit vectors, reusing one freed by the same class before carving from the
// current page. Pages form a chain through their first word, which release() walks to return them,
// so init() must come before the first take().
void GCBitVectorPool::init(GCHeap* heap, GCPageCount* count) {
  m_heap = heap;
  m_count = count;
  (void)newPage(false);  // without mayFail a failure is the out-of-memory abort
}

bool GCBitVectorPool::newPage(bool mayFail) {
  auto page =
      static_cast<char*>(heapAllocPages(m_heap, 1, kHeapExpand | kHeapZero | (mayFail ? kHeapMayFail : 0)));
  if (!page) return false;
  m_count->add(1);
  *reinterpret_cast<void**>(page) = m_pages;
  m_pages = page;
  // The page's first word is the chain link, so carving starts 8 bytes in and 4088 bytes are
  // usable.
  m_cursor = page + sizeof(void*);
  m_end = page + kBlockSize;
  return true;
}

uint32_t* GCBitVectorPool::take(int classIndex, bool mayFail) {
  uint32_t bytes = vectorBytes(classIndex);
  void* vector = m_free[classIndex];
  if (vector) {
    m_free[classIndex] = *static_cast<void**>(vector);
  } else {
    if (m_cursor + bytes > m_end) {
      // Hand the remainder to the largest class whose vector fits in it.
      auto rest = static_cast<uint32_t>(m_end - m_cursor);
      // For example, fifteen 256-byte vectors of class 0 leave 248 bytes: class 1 gets 128 of them
      // and the other 120 stay unused.
      int best = -1;
      for (int c = 0; c < kGCClassCount; ++c) {
        uint32_t b = vectorBytes(c);
        if (b <= rest && (best < 0 || b > vectorBytes(best))) best = c;
      }
      if (best >= 0) give(best, reinterpret_cast<uint32_t*>(m_cursor));
      // Marks the remainder as spent, so a retry after a failed newPage cannot give it away twice.
      m_cursor = m_end;
      if (!newPage(mayFail)) return nullptr;
    }
    vector = m_cursor;
    m_cursor += bytes;
  }
  // A reused vector still holds its list link and old state bits.
  std::memset(vector, 0, bytes);
  return static_cast<uint32_t*>(vector);
}

void GCBitVectorPool::give(int classIndex, uint32_t* vector) {
  *reinterpret_cast<void**>(vector) = m_free[classIndex];
  m_free[classIndex] = vector;
}

void GCBitVectorPool::release() {
  while (m_pages) {
    void* next = *static_cast<void**>(m_pages);
    heapFreePages(m_heap, m_pages, true);
    m_count->remove(1);
    m_pages = next;
  }
  for (void*& list : m_free) list = nullptr;
  m_cursor = m_end = nullptr;
}

}  // namespace gc
