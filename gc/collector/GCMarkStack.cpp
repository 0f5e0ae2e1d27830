// The mark stack's page chain.
#include "gc/collector/GCMarkStack.h"

#include "gc/heap/GCHeap.h"

namespace gc {

void GCMarkStack::init(GCHeap* heap) {
  m_heap = heap;
  m_older = 0;
  // Zeroed memory leaves prev null, which popSlow and shrink take as the bottom of the chain.
  enterPage(static_cast<Page*>(heapAllocPages(heap, 1, kHeapExpand | kHeapZero)), false);
}

void GCMarkStack::enterPage(Page* page, bool full) {
  m_top = page;
  m_base = page ? page->items : nullptr;
  m_next = page && full ? m_base + kEntriesPerPage : m_base;
  setLimit();
}

void GCMarkStack::setLimit() {
  if (!m_top) {
    m_limit = nullptr;
    return;
  }
  m_limit = m_base + kEntriesPerPage;
  if (!m_entryLimit) return;
  size_t held = count();
  // More entries than a newly set limit may be held already: room is then 0 rather than a wrapped
  // difference. With a limit of 300, 255 older entries and 10 on top, room is 35 and inline pushes
  // stop at m_next + 35.
  size_t room = m_entryLimit > held ? m_entryLimit - held : 0;
  if (room < size_t(m_limit - m_next)) m_limit = m_next + room;
}

void GCMarkStack::freePage(Page* page) { heapFreePages(m_heap, page, false); }

GCMarkStack::Page* GCMarkStack::newPage() {
  if (m_spare) {
    Page* page = m_spare;
    m_spare = nullptr;
    // Old entries remain in the spare, but pops read only below m_next, and pushSlow overwrites
    // prev.
    return page;
  }
  return static_cast<Page*>(
      heapAllocPages(m_heap, 1, kHeapExpand | kHeapZero | kHeapMayFail | kHeapNoNotify));
}

bool GCMarkStack::pushSlow(const void* ptr, uintptr_t size) {
  if (m_entryLimit && count() >= m_entryLimit) return false;
  if (m_next == m_base + kEntriesPerPage) {
    Page* page = newPage();
    if (!page) return false;
    page->prev = m_top;
    // Updated before enterPage, whose setLimit counts the held entries through m_older.
    m_older += kEntriesPerPage;
    enterPage(page, false);
  }
  *m_next++ = {ptr, size};
  setLimit();
  return true;
}

bool GCMarkStack::popSlow(GCWorkItem& item) {
  if (!m_top->prev) return false;
  Page* empty = m_top;
  m_older -= kEntriesPerPage;
  enterPage(empty->prev, true);
  // Keeping one spare lets pushes and pops swing across a page boundary without heap calls.
  if (m_spare) freePage(empty);
  else m_spare = empty;
  item = *--m_next;
  return true;
}

void GCMarkStack::shrink() {
  while (m_top && m_top->prev) {
    Page* page = m_top;
    m_top = page->prev;
    freePage(page);
  }
  m_older = 0;
  // Entering the first page as not full drops its entries too.
  enterPage(m_top, false);
  if (m_spare) freePage(m_spare);
  m_spare = nullptr;
}

void GCMarkStack::release() {
  shrink();
  if (m_top) freePage(m_top);
  enterPage(nullptr, false);
}

}  // namespace gc
