// Incremental marking: the barriers' slow path, scanning one work item
// (exactly or conservatively), roots and stacks, the time-sliced step, and
// the final marking with its overflow recovery.
//
// Invariant: an object is white (neither mark nor queued), grey (queued, on
// a mark stack, or marked again by a barrier and re-queued) or black
// (marked, scanned). A push that finds no page leaves the object white and
// sets the overflow flag; recovery rescans every root and every black
// object until no push fails, so no reachable object is missed.
#include <algorithm>
#include <cstdint>

#include "base/Bits.h"
#include "gc/collector/GC.h"
#include "gc/collector/GCObject.h"
#include "gc/collector/GCSampler.h"
#include "gc/heap/GCHeap.h"
#include "gc/roots/GCRoot.h"
#include "gc/report/HeapLog.h"
#include "gc/report/MemoryReport.h"
#include "gc/roots/StackMemory.h"

namespace gc {
namespace {

constexpr uint32_t kPieceBytes = kGCMaxSmallSize;  // large ranges are scanned this much at a time
constexpr int kItemsBetweenClockChecks = 100;
constexpr int64_t kSliceMillis = 5;  // a step's slice when its budget was used exactly

}  // namespace

void* GC::containerOfSlot(const void* slot) const {
  auto page = reinterpret_cast<uintptr_t>(slot) & ~uintptr_t(kBlockSize - 1);
  switch (m_pageMap.kindAt(slot)) {
    case kPageBlock: {
      auto block = reinterpret_cast<GCBlock*>(page);
      if (static_cast<const char*>(slot) < block->items) return nullptr;
      auto alloc = static_cast<GCAlloc*>(block->header.alloc);
      return block->items + size_t(alloc->itemIndex(block, slot)) * alloc->m_itemSize;
    }
    case kPageLargeRest:
    case kPageLargeFirst:
      return findBeginning(slot);
    default:
      return nullptr;
  }
}

void GC::writeBarrierCheckLarge(const void* container) {
  GCLargeBlock* b = GCLargeAlloc::blockOf(container);
  if (!(b->flags & kGCLargeMark)) return;
  b->flags = (b->flags & ~kGCLargeMark) | kGCLargeQueued;
  writeBarrierTrap(container);
}

void GC::writeBarrierTrapAddressMarking(const void* address) { writeBarrierCheck(findBeginning(address)); }

void GC::writeBarrierTrap(const void* container) {
  if (m_sweeping) {
    setObjectBits(container, kGCQueuedBit, kGCLargeQueued, false);
    setObjectBits(container, kGCMarkBit, kGCLargeMark, true);
    return;
  }
  uintptr_t size = objectSize(container) | kWorkObject;
  if (m_barrierStack.push(container, size) || m_workStack.push(container, size)) return;
  setObjectBits(container, kGCQueuedBit, kGCLargeQueued, false);
  m_overflow = true;
}

bool GC::isMarked(const void* object) {
  if ((reinterpret_cast<uintptr_t>(object) & (kBlockSize - 1)) == kGCLargeHeaderSize) {
    return GCLargeAlloc::blockOf(object)->flags & kGCLargeMark;
  }
  GCBlock* b = GCAlloc::blockOf(object);
  return GCAlloc::bitsAt(b, static_cast<GCAlloc*>(b->header.alloc)->itemIndex(b, object)) & kGCMarkBit;
}

uint32_t GC::objectSize(const void* object) {
  if ((reinterpret_cast<uintptr_t>(object) & (kBlockSize - 1)) == kGCLargeHeaderSize) {
    return GCLargeAlloc::blockOf(object)->size;
  }
  return GCAlloc::blockOf(object)->itemSize;
}

// Marks what one word refers to: a white target that holds pointers turns
// grey (scanned at once when it shares the scanned item's page and the
// recursion allowance lasts), one that holds none turns black. The word is
// known to lie in the managed range; scannedPage is the page of the item
// being scanned (0: none). One header lookup and one bit-word access per
// target; a queued target is prefetched, since the stack hands it out soon.
inline __attribute__((always_inline)) void GC::markInRange(uintptr_t value, bool conservative,
                                                           uintptr_t scannedPage) {
  uintptr_t page = value & ~uintptr_t(kBlockSize - 1);
  GCPageKind kind = m_pageMap.kindInRange(value);
  if (kind == kPageBlock) {
    // Only the header's first line is read: the allocator and the bits.
    auto block = reinterpret_cast<GCBlock*>(page);
    if (!conservative) value &= ~uintptr_t(7);
    auto offset = static_cast<uint32_t>(value - page);
    auto alloc = static_cast<GCAlloc*>(block->header.alloc);
    if (offset < alloc->m_firstItemOffset) return;
    uint32_t index = alloc->itemIndexAt(offset);
    uint32_t itemSize = alloc->m_itemSize;
    char* target = reinterpret_cast<char*>(page) + alloc->m_firstItemOffset + size_t(index) * itemSize;
    if (!conservative && reinterpret_cast<uintptr_t>(target) != value) return;
    uint32_t& word = block->bits[index >> 3];
    uint32_t shift = (index & 7) * 4;
    if (word & (kGCFreeBits << shift)) return;  // grey, black or free
    if (alloc->inFreshRun(target)) return;      // free, with clear bits
    if (!alloc->m_containsPointers) {
      word |= kGCMarkBit << shift;
      ++m_stats.objectsMarked;
      m_stats.bytesMarked += itemSize;
      return;
    }
    if (page == scannedPage && m_recursion > 0) {
      --m_recursion;
      markItem({target, itemSize | kWorkObject});
      ++m_recursion;
      return;
    }
    word |= kGCQueuedBit << shift;
    __builtin_prefetch(target);
    if (!m_workStack.push(target, itemSize | kWorkObject)) {
      word &= ~(kGCQueuedBit << shift);
      m_overflow = true;
    }
    return;
  }
  if (kind == kPageUnmanaged) return;
  if (!conservative) {
    value &= ~uintptr_t(7);
    if ((value & (kBlockSize - 1)) != kGCLargeHeaderSize || kind != kPageLargeFirst) return;
  }
  void* object = findBeginning(reinterpret_cast<void*>(value));
  GCLargeBlock* b = GCLargeAlloc::blockOf(object);
  if (b->flags & (kGCLargeMark | kGCLargeQueued)) return;
  if (!(b->flags & kGCLargeContainsPointers)) {
    b->flags |= kGCLargeMark;
    ++m_stats.objectsMarked;
    m_stats.bytesMarked += b->size;
    return;
  }
  b->flags |= kGCLargeQueued;
  if (!m_workStack.push(object, b->size | kWorkObject)) {
    b->flags &= ~kGCLargeQueued;
    m_overflow = true;
  }
}

void GC::markValue(uintptr_t value, bool conservative, const void* scanned) {
  if (value < m_pageMap.lowest() || value >= m_pageMap.highest()) return;
  markInRange(value, conservative, reinterpret_cast<uintptr_t>(scanned) & ~uintptr_t(kBlockSize - 1));
}

// Turns a grey object black (mark set, queued cleared) and counts it.
inline void GC::markObjectBlack(const void* object) {
  if ((reinterpret_cast<uintptr_t>(object) & (kBlockSize - 1)) == kGCLargeHeaderSize) {
    GCLargeBlock* b = GCLargeAlloc::blockOf(object);
    b->flags = (b->flags & ~kGCLargeQueued) | kGCLargeMark;
    ++m_stats.objectsMarked;
    m_stats.bytesMarked += b->size;
    return;
  }
  markSmallObjectBlack(object);
}

inline __attribute__((always_inline)) void GC::markSmallObjectBlack(const void* object) {
  GCBlock* block = GCAlloc::blockOf(object);
  auto alloc = static_cast<GCAlloc*>(block->header.alloc);
  auto offset = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object) & (kBlockSize - 1));
  uint32_t index = alloc->itemIndexAt(offset);
  uint32_t shift = (index & 7) * 4;
  uint32_t& word = block->bits[index >> 3];
  word = (word & ~(kGCQueuedBit << shift)) | (kGCMarkBit << shift);
  ++m_stats.objectsMarked;
  m_stats.bytesMarked += alloc->m_itemSize;
}

// Marks what every word of [p, end) that lies in the managed range refers
// to; p is word-aligned. One unsigned compare tells whether a word lies in
// the range (never empty while something in it is scanned).
template <bool kConservative>
__attribute__((no_sanitize("address"))) inline __attribute__((always_inline)) void GC::scanWords(
    uintptr_t p, uintptr_t end, uintptr_t scannedPage) {
  uintptr_t lowest = m_pageMap.lowest(), span = m_pageMap.highest() - lowest;
  for (; p + sizeof(uintptr_t) <= end; p += sizeof(uintptr_t)) {
    uintptr_t value = *reinterpret_cast<const volatile uintptr_t*>(p);
    if (value - lowest < span) markInRange(value, kConservative, scannedPage);
  }
}

// The common item of the work stack, a whole small object scanned exactly,
// without markItem's tests for pieces and end markers.
__attribute__((no_sanitize("address"))) inline __attribute__((always_inline)) void GC::scanSmallObject(
    GCWorkItem item) {
  markSmallObjectBlack(item.ptr);
  auto p = reinterpret_cast<uintptr_t>(item.ptr);
  scanWords<false>(p, p + item.bytes(), p & ~uintptr_t(kBlockSize - 1));
}

__attribute__((no_sanitize("address"))) void GC::markItem(GCWorkItem item) {
  if (item.isEndMarker()) [[unlikely]] {
    GCLargeAlloc::blockOf(item.ptr)->flags &= ~kGCLargeBeingScanned;
    return;
  }
  if (item.isRootRange()) [[unlikely]] {
    markRootRange(item);
    return;
  }
  scanItem(item);
}

// A root's range is read under the root lock, so that its owner cannot free
// it meanwhile, and not at all once no root covers it any more.
void GC::markRootRange(GCWorkItem item) {
  bool lock = !m_holdingRootLock;
  if (lock) m_rootLock.lock();
  if (!m_rootsWithdrawn || isRooted(item)) scanItem(item);
  if (lock) m_rootLock.unlock();
}

bool GC::isRooted(GCWorkItem item) {
  auto start = reinterpret_cast<uintptr_t>(item.ptr);
  uintptr_t end = start + item.bytes();
  for (GCRoot* root : m_roots) {
    auto rootStart = reinterpret_cast<uintptr_t>(root->object);
    if (rootStart <= start && end <= rootStart + root->size) return true;
  }
  return false;
}

__attribute__((no_sanitize("address"))) void GC::scanItem(GCWorkItem item) {
  uintptr_t bytes = item.bytes();
  if (bytes > kPieceBytes) [[unlikely]] {
    // The rest waits on the stack, so one object cannot stretch a step.
    // When the pieces cannot be queued the whole range is scanned now.
    bool queued = true;
    if (item.isObject()) {
      GCLargeBlock* b = GCLargeAlloc::blockOf(item.ptr);
      queued = m_workStack.push(item.ptr, kWorkEndMarker | kWorkObject);
      if (queued) b->flags |= kGCLargeBeingScanned;
    }
    if (queued) {
      queued = m_workStack.push(static_cast<const char*>(item.ptr) + kPieceBytes,
                                (bytes - kPieceBytes) | (item.isObject() ? 0 : item.size & kWorkFlags));
      if (queued) bytes = kPieceBytes;
    }
  }
  if (item.isObject()) markObjectBlack(item.ptr);
  auto p = reinterpret_cast<uintptr_t>(item.ptr);
  uintptr_t end = p + bytes;
  uintptr_t scannedPage = p & ~uintptr_t(kBlockSize - 1);
  p = base::alignUp(p, uintptr_t{sizeof(uintptr_t)});
  if (item.isConservative()) scanWords<true>(p, end, scannedPage);
  else scanWords<false>(p, end, scannedPage);
}

// Scans up to limit items from the work stack. The pops run a few items
// ahead of the scanning, each popped object prefetched, so that its words
// have arrived by the time it is scanned. Only whole small objects are taken
// ahead: a range or an end marker is scanned in stack order, after the
// objects taken before it, so a large object's end marker still follows all
// of its pieces.
size_t GC::markFromWorkStack(size_t limit) {
  constexpr uint32_t kAhead = 8;
  // The items taken ahead, their two words apart: the popped item's words
  // were just stored one at a time, and a load of both at once would wait
  // for the stores rather than take them from the store buffer.
  const void* aheadPtr[kAhead];
  uintptr_t aheadSize[kAhead];
  auto takeAhead = [&](uint32_t at) { return GCWorkItem{aheadPtr[at], aheadSize[at]}; };
  uint32_t first = 0, held = 0;
  size_t scanned = 0;
  while (scanned < limit) {
    GCWorkItem item;
    while (held < kAhead && scanned + held < limit && m_workStack.pop(item)) {
      if (!item.isObject() || item.bytes() > kPieceBytes) {
        // In order: first what was taken ahead of it.
        for (; held; --held, first = (first + 1) % kAhead, ++scanned) markItem(takeAhead(first));
        markItem(item);
        ++scanned;
        continue;
      }
      __builtin_prefetch(item.ptr);
      uint32_t at = (first + held) % kAhead;
      aheadPtr[at] = item.ptr;
      aheadSize[at] = item.size;
      ++held;
    }
    if (!held) break;
    GCWorkItem next = takeAhead(first);
    first = (first + 1) % kAhead;
    --held;
    if (next.isConservative()) markItem(next);
    else scanSmallObject(next);
    ++scanned;
  }
  return scanned;
}

void GC::drainWorkStack() { markFromWorkStack(SIZE_MAX); }

void GC::markRoots(bool drainEach) {
  forEachRoot([&](GCRoot* root) {
    if (!root->object || root->size < sizeof(void*)) return;
    uintptr_t bytes = root->size & ~uintptr_t(kWorkFlags);
    if (drainEach) {
      m_holdingRootLock = true;
      markItem({root->object, bytes});
      drainWorkStack();
      m_holdingRootLock = false;
    } else if (m_workStack.push(root->object, bytes | kWorkRootRange)) {
      m_rootRangesQueued = true;
    } else {
      m_overflow = true;
    }
  });
}

void GC::scanStacks(WordVisitor visit, void* context) {
  struct Scan {
    WordVisitor visit;
    void* context;
    uintptr_t lowest, highest;
  } scan{visit, context, m_pageMap.lowest(), m_pageMap.highest()};
  withSpilledRegisters(
      [](void* c, const void* low) {
        auto* s = static_cast<Scan*>(c);
        // The scan reaches the thread's stack base, not the outermost
        // scope's record: the record is one local of its maker's frame, laid
        // out where the compiler chose, and the maker's other locals (with
        // everything inlined into it) may lie above it.
        scanWordsConservatively(low, threadStackBase(), s->lowest, s->highest, s->visit, s->context);
      },
      &scan);
  for (const RCRootSegment* seg = m_stackSegments; seg; seg = seg->nextSegment) {
    scanWordsConservatively(seg->object, static_cast<const char*>(seg->object) + seg->size, scan.lowest,
                            scan.highest, visit, context);
  }
}

void GC::scanStack() {
  // The stack changes as soon as this returns: its words are marked now
  // rather than queued as a range.
  scanStacks(
      [](void* c, uintptr_t word) {
        GC* gc = static_cast<GC*>(c);
        gc->markValue(word, true, nullptr);
      },
      this);
  drainWorkStack();
}

void GC::moveBarrierStack() {
  GCWorkItem item;
  while (m_barrierStack.pop(item)) {
    if (m_workStack.push(item.ptr, item.size)) continue;
    setObjectBits(item.ptr, kGCQueuedBit, kGCLargeQueued, false);
    m_overflow = true;
  }
}

void GC::rescanMarkedObjects() {
  for (GCAllocSet set : {kGCSetPointers, kGCSetRC}) {
    for (GCAlloc* a : m_allocs[set]) {
      for (GCBlock* b : a->m_blocks) {
        for (uint32_t i = 0; i < a->m_itemsPerBlock; ++i) {
          if ((GCAlloc::bitsAt(b, i) & kGCFreeBits) != kGCMarkBit) continue;
          markItem({b->items + size_t(i) * a->m_itemSize, a->m_itemSize});
          drainWorkStack();
        }
      }
    }
  }
  for (GCLargeBlock* b = m_largeAlloc->m_head; b; b = b->next) {
    if ((b->flags & (kGCLargeMark | kGCLargeQueued)) != kGCLargeMark) continue;
    if (!(b->flags & kGCLargeContainsPointers)) continue;
    markItem({reinterpret_cast<char*>(b) + kGCLargeHeaderSize, b->size});
    drainWorkStack();
  }
}

void GC::recoverFromOverflow() {
  markRoots(true);
  rescanMarkedObjects();
}

void GC::incrementalMark() {
  GCSamplerPhase samplerPhase(m_sampler, GCPhase::kMark);
  int64_t granted = m_budget.granted > 0 ? m_budget.granted : 1;
  // The slice grows with the overdraft, but never past the base slice: a
  // large allocation's charge still counts against the allowance, and does
  // not stretch one step.
  uint64_t sliceMillis = static_cast<uint64_t>(
      std::min<int64_t>(kSliceMillis * (granted - m_budget.remaining) / granted, kSliceMillis));
  m_inMarkStep = true;
  if (m_workStack.empty()) {
    if (m_barrierStack.count() >= kBarrierMoveThreshold) moveBarrierStack();
    if (m_workStack.empty()) {
      policyEvent(kGCEventMarkStart);
      policyEvent(kGCEventMarkEnd);
      m_inMarkStep = false;
      return;
    }
  }
  policyEvent(kGCEventMarkStart);
  uint64_t start = clockNanos();
  uint64_t deadline = start + sliceMillis * 1000000;
  uint64_t objectsBefore = m_stats.objectsMarked, bytesBefore = m_stats.bytesMarked;
  // The slice buys T x R bytes of marking; one step marks no more than a
  // pause's share of that, and a step stopped there grants only that share
  // of its budget, so the rest of the slice is marked by the steps of the
  // allocations that follow instead of in one long pause.
  auto workLimit = static_cast<uint64_t>(m_policy.pause * m_policy.R);
  m_stepShare = 1.0;
  for (;;) {
    size_t n = m_workStack.count();
    if (n == 0) {
      if (m_barrierStack.count() >= kBarrierMoveThreshold) moveBarrierStack();
      n = m_workStack.count();
      if (n == 0) break;
    }
    markFromWorkStack(std::min(n, size_t(kItemsBetweenClockChecks)));
    if (m_sampler) [[unlikely]]
      m_sampler->takeDueSample();
    if (clockNanos() >= deadline) break;
    if (m_stats.bytesMarked - bytesBefore >= workLimit) {
      if (!m_workStack.empty()) m_stepShare = m_policy.pause / m_policy.T;
      break;
    }
  }
  ++m_stats.markIncrements;
  policyEvent(kGCEventMarkEnd);
  m_inMarkStep = false;
  if (m_heap->config.logCollections) {
    double millis = double(clockNanos() - start) / 1e6;
    uint64_t kb = (m_stats.bytesMarked - bytesBefore) / 1024;
    gcLog(this, "[mem] mark(%d) %d objects (%d kb %d mb/s) in %.2f millis (%.4f s)\n",
          static_cast<int>(m_stats.markIncrements - m_incrementsAtStart),
          static_cast<int>(m_stats.objectsMarked - objectsBefore), static_cast<int>(kb),
          static_cast<int>(millis > 0 ? double(kb) / millis : 0), millis, secondsSinceCreation());
  }
}

void GC::finishIncrementalMark(bool scanStack, bool lazySweep) {
  if (m_zct.reaping()) return;
  while (m_overflow) {
    m_overflow = false;
    recoverFromOverflow();
    drainWorkStack();
  }
  m_finishStart = clockNanos();
  policyEvent(kGCEventFinishStart);
  moveBarrierStack();
  markRoots(false);
  for (;;) {
    if (scanStack) this->scanStack();
    drainWorkStack();
    if (!m_overflow) break;
    m_overflow = false;
    recoverFromOverflow();
    moveBarrierStack();
  }
  forgetQueuedRootRanges();
  m_workStack.shrink();
  m_barrierStack.shrink();
  m_zct.releaseSpareBlocks();
  policyEvent(kGCEventFinishEnd);
  policyEvent(kGCEventSweepStart);
  GCSamplerPhase samplerPhase(m_sampler, GCPhase::kSweep);
  startSweep();
  uint64_t deadline = lazySweep ? clockNanos() + uint64_t(kSweepSliceMillis) * 1000000 : UINT64_MAX;
  if (!runSweep(deadline)) {
    pauseSweep();
    return;
  }
  policyEvent(kGCEventSweepEnd);
}

}  // namespace gc
