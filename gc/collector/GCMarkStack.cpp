// The mark stack's page chain.
#include "gc/collector/GCMarkStack.h"

#include "gc/heap/GCHeap.h"

namespace gc {

void GCMarkStack::init(GCHeap* heap) {
  m_heap = heap;
  m_top = static_cast<Page*>(heapAllocPages(heap, 1, kHeapExpand | kHeapZero));
}

void GCMarkStack::freePage(Page* page) { heapFreePages(m_heap, page, false); }

GCMarkStack::Page* GCMarkStack::newPage() {
  if (m_spare) {
    Page* page = m_spare;
    m_spare = nullptr;
    return page;
  }
  return static_cast<Page*>(
      heapAllocPages(m_heap, 1, kHeapExpand | kHeapZero | kHeapMayFail | kHeapNoNotify));
}

bool GCMarkStack::pushSlow(const void* ptr, uintptr_t size) {
  if (m_entryLimit && count() >= m_entryLimit) return false;
  if (m_top->count == kEntriesPerPage) {
    Page* page = newPage();
    if (!page) return false;
    page->prev = m_top;
    page->count = 0;
    m_older += m_top->count;
    m_top = page;
  }
  m_top->items[m_top->count++] = {ptr, size};
  return true;
}

bool GCMarkStack::popSlow(GCWorkItem& item) {
  if (!m_top->prev) return false;
  Page* empty = m_top;
  m_top = empty->prev;
  m_older -= m_top->count;
  if (m_spare) freePage(empty);
  else m_spare = empty;
  item = m_top->items[--m_top->count];
  return true;
}

void GCMarkStack::shrink() {
  while (m_top && m_top->prev) {
    Page* page = m_top;
    m_top = page->prev;
    freePage(page);
  }
  if (m_top) m_top->count = 0;
  m_older = 0;
  if (m_spare) freePage(m_spare);
  m_spare = nullptr;
}

void GCMarkStack::release() {
  shrink();
  if (m_top) freePage(m_top);
  m_top = nullptr;
}

}  // namespace gc
