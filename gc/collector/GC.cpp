// The collector's lifecycle, scopes, lookups by address, the quick-list
// reserve, memory requests and its part in the out-of-memory abort.
//
// Lock order: the collector's lock (held by the thread inside) before the
// heap lock; the heap's release path holds the heap lock and only ever
// tries the collector's lock (onMemoryStatus). The root lock is taken last.
#include "gc/collector/GC.h"

#include <cstdlib>

#include "base/Bits.h"
#include "gc/collector/GCCallback.h"
#include "gc/heap/GCHeap.h"
#include "gc/collector/GCObject.h"
#include "gc/roots/GCRoot.h"
#include "gc/collector/GCSampler.h"
#include "gc/roots/GCWeakRef.h"
#include "gc/heap/HeapEntry.h"
#include "gc/roots/StackMemory.h"
#include "gc/alloc/SystemMemory.h"

namespace gc {

void* GC::operator new(size_t size) { return mallocWithRetry(size); }
void GC::operator delete(void* p) { std::free(p); }

GC::GC(GCHeap* heap, int mode)
    : m_greedy(mode == kGCModeGreedy),
      m_disabled(mode == kGCModeDisabled),
      m_incremental(mode == kGCModeIncremental),
      m_heap(heap),
      m_clock(heap->config.clock) {
  // The policy's first budget: the share of a 1 MB heap that may be
  // allocated before marking starts.
  m_createdNanos = m_lastEventTime = clockNanos();
  m_policy.L0 = m_policy.L = heap->config.loadFactor;
  m_policy.keepShare = 1.0 - 1.0 / m_policy.L0;
  m_policy.timeShare = heap->config.collectorTimeShare;
  m_policy.ceiling = heap->config.loadCeilingFactor;
  m_budget.granted = m_budget.remaining = static_cast<int64_t>(m_policy.keepShare * 1048576.0);
  m_policy.allowance = 1048576.0 - double(m_budget.granted);
  m_weakRefs.rebuild(false);
  for (int c = 0; c < kGCClassCount; ++c) {
    m_allocs[kGCSetPointers][c] = new GCAlloc(this, c, true, false);
    m_allocs[kGCSetRC][c] = new GCAlloc(this, c, true, true);
    m_allocs[kGCSetPlain][c] = new GCAlloc(this, c, false, false);
  }
  m_largeAlloc = new GCLargeAlloc(this);
  m_pageMap.init(heap, &m_pages);
  m_bitVectors.init(heap, &m_pages);
  m_workStack.init(heap);
  m_barrierStack.init(heap);
  pushStackSegment(kMinimumStackSegment);
  m_emptyWeakRefRoot = new GCRoot(this, &m_emptyWeakRef, sizeof m_emptyWeakRef);

  GCScopeRecord scope;
  gcEnterScope(&scope, this);
  m_emptyWeakRef = new (this) GCWeakRef(nullptr);
  heapAddCollector(heap, this);
  heapAddOOMCallback(heap, this);
  gcLeaveScope(&scope);
  // The greedy mode collects from the program's first allocation on.
  if (m_greedy) m_budget.remaining = kGreedyRemaining;
  setStressSeed(heap->config.gcStressSeed);
  setStressInterval(heap->config.gcStressInterval);
}

GC::~GC() {
  // A heap torn down by an out-of-memory abort took every page with it:
  // only the collector's C-library records are left to free.
  bool heapAlive = !m_heapGone && heapInstance() == m_heap;
  if (heapAlive) {
    freeAllStackMemory();
    heapRemoveCollector(m_heap, this);
    heapRemoveOOMCallback(m_heap, this);
    m_destroying = true;
    GCScopeRecord scope;
    gcEnterScope(&scope, this);
    // Nothing is marked: the sweep finalises every object and returns
    // every block.
    m_workStack.shrink();
    m_barrierStack.shrink();
    clearMarks();
    m_marking = true;
    sweep();
    m_marking = false;
    gcLeaveScope(&scope);
    freeAllStackMemory();  // segments a finalizer may have opened
  } else {
    abandonStackMemory();
  }

  for (auto& set : m_allocs) {
    for (GCAlloc*& a : set) {
      if (!heapAlive) a->m_blocks.forget();  // the blocks went with the heap
      delete a;
      a = nullptr;
    }
  }
  if (!heapAlive) m_largeAlloc->m_head = nullptr;
  delete m_largeAlloc;
  m_largeAlloc = nullptr;
  if (!heapAlive) {
    m_zct.abandon();
    m_workStack.abandon();
    m_barrierStack.abandon();
    return;
  }

  m_zct.release();
  m_workStack.release();
  m_barrierStack.release();
  m_bitVectors.release();
  m_pageMap.release();
  delete m_emptyWeakRefRoot;
  detachRootsAndCallbacks();
  if (m_lockOwner.load() == currentThreadToken()) {
    // The destroying thread is still inside: its scope record must not
    // reach this collector when it is left.
    if (m_stackTop) m_stackTop->gc = nullptr;
    m_stackTop = nullptr;
    m_lockOwner.store(0);
    m_lock.unlock();
  }
}

void gcEnterScope(GCScopeRecord* scope, GC* gc) {
  scope->gc = gc;
  HeapEntryRecord* record = heapCurrentEntryRecord();
  scope->previousGC = record ? record->currentGC : nullptr;
  if (!gc) return;
  if (record) record->currentGC = gc;
  uintptr_t me = currentThreadToken();
  if (gc->m_lockOwner.load(std::memory_order_relaxed) == me) return;  // nested
  gc->m_lock.lock();
  gc->m_stackTop = scope;
  gc->m_lockOwner.store(me, std::memory_order_relaxed);
  if (gc->m_destroying) return;
  if (gc->m_collectionPending) gc->collect(false);
  else gc->zctReap(false);
}

void gcLeaveScope(GCScopeRecord* scope, bool runPendingWork) {
  GC* gc = scope->gc;
  if (gc && gc->m_stackTop == scope) {
    if (runPendingWork && !gc->m_destroying) {
      if (gc->m_collectionPending) gc->collect(false);
      else gc->zctReap(false);
    }
    gc->m_stackTop = nullptr;
    gc->m_lockOwner.store(0, std::memory_order_relaxed);
    gc->m_lock.unlock();
  }
  if (HeapEntryRecord* record = heapCurrentEntryRecord()) record->currentGC = scope->previousGC;
  scope->gc = nullptr;
}

void* GC::allocExtra(size_t size, size_t extra, int flags) {
  size_t total = size + extra;
  if (total < size) abortTooLargeAllocation();
  return alloc(total, flags);
}

void* GC::allocSampled(size_t size, int flags) {
  m_sampler->takeDueSample();
  void* item =
      size <= kGCMaxSmallSize ? sizeClassAllocator(size, flags)->alloc(flags) : allocLarge(size, flags);
  if (m_sampler) m_sampler->allocated(item, size);
  return item;
}

void* GC::allocLarge(size_t size, int flags) {
  if (size >= 0xFFFFFFF9) abortTooLargeAllocation();
  return m_largeAlloc->alloc(base::alignUp(size, size_t{8}), flags);
}

void GC::freeObject(void* object) {
  if (!object) return;
  reinterpret_cast<GCPageHeader*>(reinterpret_cast<uintptr_t>(object) & ~uintptr_t(kBlockSize - 1))
      ->alloc->free(object);
}

void* GC::findBeginning(const void* address) const {
  auto a = reinterpret_cast<uintptr_t>(address);
  uintptr_t page = a & ~uintptr_t(kBlockSize - 1);
  switch (m_pageMap.kindAt(address)) {
    case kPageBlock: {
      auto block = reinterpret_cast<GCBlock*>(page);
      if (static_cast<const char*>(address) < block->items) return nullptr;  // in the header
      auto alloc = static_cast<GCAlloc*>(block->header.alloc);
      return block->items + size_t(alloc->itemIndex(block, address)) * alloc->m_itemSize;
    }
    case kPageLargeRest:
      while (m_pageMap.kindAt(reinterpret_cast<void*>(page)) == kPageLargeRest) page -= kBlockSize;
      [[fallthrough]];
    case kPageLargeFirst:
      return reinterpret_cast<char*>(page) + kGCLargeHeaderSize;
    default:
      return nullptr;
  }
}

bool GC::awaitsFinalization(const void* object) const {
  if (!m_finalizePending) return false;
  if ((reinterpret_cast<uintptr_t>(object) & (kBlockSize - 1)) == kGCLargeHeaderSize) {
    // Large objects are finalised last; those made since the sweep began are marked.
    return !(GCLargeAlloc::blockOf(object)->flags & (kGCLargeMark | kGCLargeQueued));
  }
  GCBlock* b = GCAlloc::blockOf(object);
  if (b->polarity == m_sweepEpoch) return false;
  uint32_t bits = GCAlloc::bitsAt(b, static_cast<GCAlloc*>(b->header.alloc)->itemIndex(b, object));
  return !(bits & (kGCMarkBit | kGCQueuedBit));
}

bool GC::isReferenceCounted(const void* address) const {
  if ((reinterpret_cast<uintptr_t>(address) & (kBlockSize - 1)) == 0) return false;
  switch (m_pageMap.kindAt(address)) {
    case kPageBlock: {
      GCBlock* block = GCAlloc::blockOf(address);
      return static_cast<GCAlloc*>(block->header.alloc)->m_isRC &&
             static_cast<const char*>(address) >= block->items;
    }
    case kPageLargeRest:
    case kPageLargeFirst:
      return GCLargeAlloc::blockOf(findBeginning(address))->flags & kGCLargeRC;
    default:
      return false;
  }
}

bool GC::setPageMap(const void* address, uint32_t pages, GCPageKind kind, bool mayFail) {
  if (!m_pageMap.cover(address, pages, mayFail)) return false;
  m_pageMap.set(address, pages, kind);
  return true;
}

void GC::clearPageMap(const void* address, uint32_t pages) { m_pageMap.set(address, pages, kPageUnmanaged); }

HeapBlockCounts GC::heapBlockCounts() const {
  ReentrantLockScope lock(m_heap->lock);
  return {m_heap->numBlocks, m_heap->numDecommitted, m_heap->numAlloc};
}

RCObject* GC::countedObjectAt(const void* address) const {
  auto a = reinterpret_cast<uintptr_t>(address);
  if (a < m_pageMap.lowest() || a >= m_pageMap.highest()) return nullptr;
  if (!isReferenceCounted(address)) return nullptr;
  void* object = findBeginning(address);
  // A free item holds no object (and no count word: the address sanitizer's
  // build poisons it).
  if (m_pageMap.kindAt(object) == kPageBlock) {
    GCBlock* block = GCAlloc::blockOf(object);
    auto alloc = static_cast<GCAlloc*>(block->header.alloc);
    uint32_t index = alloc->itemIndex(block, object);
    if ((GCAlloc::bitsAt(block, index) & kGCFreeBits) == kGCFreeBits || alloc->inFreshRun(object))
      return nullptr;
  }
  // An item too small for a vtable and a count word holds no RCObject:
  // its "count word" would be the next item's first word.
  if (objectSize(object) < sizeof(RCObject)) return nullptr;
  return static_cast<RCObject*>(object);
}

void GC::clearMarks() {
  if (m_finalizePending) resetSweep();
  giveBackQuickLists();
  for (auto& set : m_allocs) {
    for (GCAlloc* a : set) a->clearMarks();
  }
  m_largeAlloc->clearMarks();
  m_overflow = false;
}

GCAlloc* GC::allocatorAtCursor(int cursor) const {
  static constexpr GCAllocSet kOrder[3] = {kGCSetPointers, kGCSetRC, kGCSetPlain};
  return m_allocs[kOrder[cursor % 3]][cursor / 3];
}

void GC::takeFromQuickReserve(uint32_t bytes) {
  // Each turn returns an allocator to one block's allowance; after a full
  // round every allowance is back at its base and the reserve at its most.
  for (int turns = 0; m_quickReserve <= int64_t(bytes) && turns < kGCSetCount * kGCClassCount; ++turns) {
    GCAlloc* a = allocatorAtCursor(m_quickCursor);
    m_quickCursor = (m_quickCursor + 1) % (kGCSetCount * kGCClassCount);
    if (a) a->giveBackQuickList();
  }
  m_quickReserve -= bytes;
}

void GC::onMemoryStatus(MemoryStatus, MemoryStatus newStatus) {
  if (newStatus != MemoryStatus::ReleaseRequest) return;
  uintptr_t me = currentThreadToken();
  if (m_lockOwner.load(std::memory_order_relaxed) == me) {
    collect(true);
    return;
  }
  // Another thread's memory request: collect only when the collector is
  // free right now, and never wait for it.
  HeapEntryRecord* record = heapCurrentEntryRecord();
  if (!record || record->collectingGC || m_lockOwner.load(std::memory_order_relaxed) != 0) return;
  if (!m_lock.tryLock()) return;
  m_lockOwner.store(me, std::memory_order_relaxed);
  record->collectingGC = this;
  collect(false);
  record->collectingGC = nullptr;
  m_lockOwner.store(0, std::memory_order_relaxed);
  m_lock.unlock();
}

void GC::detachRootsAndCallbacks() {
  m_rootLock.lock();
  while (GCRoot* root = m_roots.popFront()) {
    root->gc = nullptr;
    root->object = nullptr;
    root->size = 0;
  }
  m_rootLock.unlock();
  while (GCCallback* callback = m_callbacks.popFront()) callback->gc = nullptr;
}

void GC::heapDestroyed() noexcept {
  detachRootsAndCallbacks();
  m_emptyWeakRefRoot = nullptr;  // its block goes with the heap
  m_heapGone = true;
}

void GC::abort() noexcept {
  for (GCCallback* c : m_callbacks) c->abort();
  m_lastEvent = 0;
  m_zct.abort();
  m_inMarkStep = false;
  if (m_marking || m_sweeping || m_finalizePending) {
    forgetQueuedRootRanges();
    m_workStack.shrink();
    m_barrierStack.shrink();
    // Finalised blocks that the sweep had not returned yet go back now.
    freeEmptyBlocks();
    clearMarks();
    resetSweep();
    m_overflow = false;
    m_sweeping = m_marking = false;
  }
  if (m_lockOwner.load(std::memory_order_relaxed) != currentThreadToken()) return;
  m_stackTop = nullptr;
  m_lockOwner.store(0, std::memory_order_relaxed);
  m_lock.unlock();
}

void GC::addCallback(GCCallback* callback) { m_callbacks.pushFront(callback); }

void GC::removeCallback(GCCallback* callback) {
  if (m_callbacks.contains(callback)) m_callbacks.remove(callback);
  callback->gc = nullptr;
}

GCCallback::GCCallback(GC* collector) : gc(collector) { collector->addCallback(this); }

GCCallback::~GCCallback() {
  if (gc) gc->removeCallback(this);
}

}  // namespace gc
