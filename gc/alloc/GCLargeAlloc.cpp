// Large objects: whole page runs from the heap, entered in the page map
// (first page, further pages) and linked newest first.
#include "gc/alloc/GCLargeAlloc.h"

#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "gc/collector/GCObject.h"
#include "gc/collector/GCSampler.h"

namespace gc {

// Allocates each large object on its own page run, with a block header in front, and keeps the
// blocks on one singly linked list. alloc charges the budget, maps the pages and links the block;
// free undoes this at once, or leaves the block to the sweep while marking may still hold it.
// finalize splits the list into survivors and dead blocks, and hands the dead ones to its caller
// with their pages still held.
GCLargeAlloc::GCLargeAlloc(GC* gc) : m_gc(gc) {}

GCLargeAlloc::~GCLargeAlloc() {
  while (m_head) {
    GCLargeBlock* block = m_head;
    m_head = block->next;
    release(block);
  }
}

void* GCLargeAlloc::alloc(size_t size, int flags) {
  if (size > kGCLargeMaxSize) abortTooLargeAllocation();
  GC* gc = m_gc;
  uint32_t pages = gcLargePages(size);
  // The charge covers the whole run less the header, not just the requested size; free credits the
  // same figure from block->size.
  uint32_t usable = pages * kBlockSize - kGCLargeHeaderSize;
  if ((gc->m_budget.remaining -= usable) < 0) gc->allocationBudgetExhausted();
  bool mayFail = (flags & kGCMayFail) != 0;
  int heapFlags = kHeapExpand | ((flags & kGCZero) ? kHeapZero : 0) | (mayFail ? kHeapMayFail : 0);
  auto page = static_cast<char*>(heapAllocPages(gc->m_heap, pages, heapFlags));
  if (!page) return nullptr;
  // The page count is raised only after both map steps succeed, so a failure has just the map
  // entry and the pages to undo.
  if (!gc->setPageMap(page, 1, kPageLargeFirst, mayFail)) {
    heapFreePages(gc->m_heap, page, true);
    return nullptr;
  }
  if (pages > 1 && !gc->setPageMap(page + kBlockSize, pages - 1, kPageLargeRest, mayFail)) {
    gc->clearPageMap(page, 1);
    heapFreePages(gc->m_heap, page, true);
    return nullptr;
  }
  gc->m_pages.add(pages);

  auto block = reinterpret_cast<GCLargeBlock*>(page);
  block->header = {gc, this};
  block->size = usable;
  block->flags = ((flags & kGCFinalize) ? kGCLargeFinalize : 0u) |
                 ((flags & (kGCContainsPointers | kGCReferenceCounted)) ? kGCLargeContainsPointers : 0u) |
                 ((flags & kGCReferenceCounted) ? kGCLargeRC : 0u);
  // An object born during a sweep is marked so that the sweep keeps it. While finalize runs, new
  // blocks join a separate list that is kept whole, and a mark there would not be reset.
  if (gc->sweepInProgress() && !m_finalizing) block->flags |= kGCLargeMark;
  block->next = m_head;
  m_head = block;
  return page + kGCLargeHeaderSize;
}

void GCLargeAlloc::free(void* object) {
  GC* gc = m_gc;
  GCLargeBlock* block = blockOf(object);
  if (gc->m_sampler) [[unlikely]]
    gc->m_sampler->freed(object, block->size);
  // The block stays linked and its size is not credited here; dropping the finalize flag keeps the
  // sweep from running the destructor.
  if (gc->m_marking && (gc->m_sweeping || (block->flags & (kGCLargeQueued | kGCLargeBeingScanned)))) {
    // Marking may still reach the object: the sweep reclaims it.
    block->flags &= ~kGCLargeFinalize;
    if (block->flags & kGCLargeWeakRef) gc->clearWeakRef(object);
    return;
  }
  gc->m_budget.remaining += block->size;
  if (block->flags & kGCLargeWeakRef) gc->clearWeakRef(object);
  for (GCLargeBlock** link = &m_head; *link; link = &(*link)->next) {
    if (*link == block) {
      *link = block->next;
      break;
    }
  }
  release(block);
}

// Does not unlink the block, so callers take it off the list first. The page count comes from the
// header and must be read before the pages go back.
void GCLargeAlloc::release(GCLargeBlock* block) {
  uint32_t pages = pagesOf(block);
  GC* gc = m_gc;
  gc->clearPageMap(block, pages);
  gc->m_pages.remove(pages);
  heapFreePages(gc->m_heap, block, true);
}

void GCLargeAlloc::clearMarks() {
  for (GCLargeBlock* b = m_head; b; b = b->next) {
    b->flags &= ~(kGCLargeMark | kGCLargeQueued | kGCLargeBeingScanned);
  }
}

void GCLargeAlloc::finalize(GCLargeBlock** emptyLarge) {
  // Objects that destructors allocate join m_head meanwhile; they are kept.
  GCLargeBlock* list = m_head;
  m_head = nullptr;
  GCLargeBlock* kept = nullptr;
  GCLargeBlock** keptTail = &kept;
  m_finalizing = true;
  while (GCLargeBlock* b = list) {
    list = b->next;
    // A queued block survives even without a mark. Survivors lose their marks here, ready for the
    // next collection, and keep their order through keptTail.
    if (b->flags & (kGCLargeMark | kGCLargeQueued)) {
      b->flags &= ~(kGCLargeMark | kGCLargeQueued | kGCLargeBeingScanned);
      b->next = nullptr;
      *keptTail = b;
      keptTail = &b->next;
      continue;
    }
    void* object = reinterpret_cast<char*>(b) + kGCLargeHeaderSize;
    if (m_gc->m_sampler) [[unlikely]]
      m_gc->m_sampler->freed(object, b->size);
    if (b->flags & kGCLargeFinalize) {
      // Cleared before the call, so the destructor cannot be run a second time through this flag.
      b->flags &= ~kGCLargeFinalize;
      static_cast<GCFinalizedObject*>(object)->~GCFinalizedObject();
    }
    if (b->flags & kGCLargeWeakRef) m_gc->clearWeakRef(object);
    b->next = *emptyLarge;
    *emptyLarge = b;
  }
  m_finalizing = false;
  *keptTail = m_head;
  // Survivors come first, then objects allocated by destructors. With no survivor, keptTail still
  // points at kept, so the new objects alone become the list.
  m_head = kept;
}

}  // namespace gc
