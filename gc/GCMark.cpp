// Incremental marking: the barriers' slow path, scanning one work item
// (exactly or conservatively), roots and stacks, the time-sliced step, and
// the final marking with its overflow recovery.
//
// Invariant: an object is white (neither mark nor queued), grey (queued, on
// a mark stack, or marked again by a barrier and re-queued) or black
// (marked, scanned). A push that finds no page leaves the object white and
// sets the overflow flag; recovery rescans every root and every black
// object until no push fails, so no reachable object is missed.
#include "gc/GC.h"
#include "gc/GCObject.h"
#include "gc/GCHeap.h"
#include "gc/GCRoot.h"
#include "gc/HeapLog.h"
#include "gc/MemoryReport.h"
#include "gc/StackMemory.h"

namespace gc {
namespace {

constexpr uint32_t kPieceBytes = kGCMaxSmallSize;     // large ranges are scanned this much at a time
constexpr size_t kBarrierMoveThreshold = 4599;        // barrier entries that force a move
constexpr int kItemsBetweenClockChecks = 100;

}  // namespace

// Maps an address inside an object to the object's start. Addresses in a block's header or outside
// the collector's pages give null.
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

// Only a black container needs work: it has been scanned, so a pointer stored now would be missed.
// It turns grey and is queued again. White and grey containers are left alone, since their scan is
// still to come if they are reached.
void GC::writeBarrierCheck(const void* container) {
  if (!container) return;
  // Large objects start at this fixed offset in their first page, which tells them from small
  // items without the page map.
  if ((reinterpret_cast<uintptr_t>(container) & (kBlockSize - 1)) == kGCLargeHeaderSize) {
    GCLargeBlock* b = GCLargeAlloc::blockOf(container);
    if (!(b->flags & kGCLargeMark)) return;
    b->flags = (b->flags & ~kGCLargeMark) | kGCLargeQueued;
  } else {
    GCBlock* b = GCAlloc::blockOf(container);
    uint32_t i = static_cast<GCAlloc*>(b->header.alloc)->itemIndex(b, container);
    if ((GCAlloc::bitsAt(b, i) & kGCFreeBits) != kGCMarkBit) return;
    GCAlloc::clearBits(b, i, kGCMarkBit);
    GCAlloc::orBits(b, i, kGCQueuedBit);
  }
  writeBarrierTrap(container);
}

void GC::writeBarrierTrapAddress(const void* address) {
  if (!m_marking) return;
  writeBarrierCheck(findBeginning(address));
}

// Expects a container that already has its queued bit set, as writeBarrierCheck leaves it. During
// a sweep nothing is queued and the object simply becomes black again.
void GC::writeBarrierTrap(const void* container) {
  if (m_sweeping) {
    setObjectBits(container, kGCQueuedBit, kGCLargeQueued, false);
    setObjectBits(container, kGCMarkBit, kGCLargeMark, true);
    return;
  }
  uintptr_t size = objectSize(container) | kWorkObject;
  // The work stack is the fallback when the barrier stack cannot grow. If both fail, the object
  // turns white and the overflow flag makes recovery find it again.
  if (m_barrierStack.push(container, size) || m_workStack.push(container, size)) return;
  setObjectBits(container, kGCQueuedBit, kGCLargeQueued, false);
  m_overflow = true;
}

// A grey object gives false, because queued is not yet marked.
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
// recursion allowance lasts), one that holds none turns black.
void GC::markValue(uintptr_t value, bool conservative, const void* scanned) {
  // Rejects words outside the collector's address range before the page map is consulted.
  if (value < m_pageMap.lowest() || value >= m_pageMap.highest()) return;
  const void* address = reinterpret_cast<const void*>(value);
  uintptr_t page = value & ~uintptr_t(kBlockSize - 1);
  switch (m_pageMap.kindAt(address)) {
    case kPageBlock: {
      auto block = reinterpret_cast<GCBlock*>(page);
      // An exact word may carry a tag in its low three bits but must otherwise point at the item's
      // start. For a 32-byte item at 0x100, the word 0x103 becomes 0x100 and counts, while 0x110
      // counts only in a conservative scan, where interior pointers keep an item alive.
      if (!conservative) {
        value &= ~uintptr_t(7);
        address = reinterpret_cast<const void*>(value);
      }
      if (static_cast<const char*>(address) < block->items) return;
      auto alloc = static_cast<GCAlloc*>(block->header.alloc);
      uint32_t index = alloc->itemIndex(block, address);
      char* target = block->items + size_t(index) * alloc->m_itemSize;
      if (!conservative && target != address) return;
      if (GCAlloc::bitsAt(block, index) & kGCFreeBits) return;  // grey, black or free
      if (!alloc->m_containsPointers) {
        GCAlloc::orBits(block, index, kGCMarkBit);
        ++m_stats.objectsMarked;
        m_stats.bytesMarked += alloc->m_itemSize;
        return;
      }
      // Scanning a neighbour on the same page at once saves a trip through the stack. m_recursion
      // bounds how deep these nested calls go; when it reaches 0, targets are queued instead.
      if ((reinterpret_cast<uintptr_t>(scanned) & ~uintptr_t(kBlockSize - 1)) == page && m_recursion > 0) {
        --m_recursion;
        markItem({target, alloc->m_itemSize | kWorkObject});
        ++m_recursion;
        return;
      }
      // The queued bit stands for an entry on a stack, so a failed push must take it back. Left
      // set, it would make later visits skip an object that nobody is going to scan.
      GCAlloc::orBits(block, index, kGCQueuedBit);
      if (!m_workStack.push(target, alloc->m_itemSize | kWorkObject)) {
        GCAlloc::clearBits(block, index, kGCQueuedBit);
        m_overflow = true;
      }
      return;
    }
    case kPageLargeRest:
    case kPageLargeFirst: {
      if (!conservative) {
        // An exact pointer to a large object must name its start, so both the offset and the first
        // page are checked; an address further in is accepted only conservatively.
        value &= ~uintptr_t(7);
        if ((value & (kBlockSize - 1)) != kGCLargeHeaderSize) return;
        if (m_pageMap.kindAt(reinterpret_cast<void*>(value)) != kPageLargeFirst) return;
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
      return;
    }
    default:
      return;
  }
}

// Takes three kinds of item: an end marker, a whole object, or a plain range such as a root or a
// later piece of a large object. Only a whole object changes its mark bits and the statistics.
__attribute__((no_sanitize("address"))) void GC::markItem(GCWorkItem item) {
  if (item.isEndMarker()) {
    GCLargeAlloc::blockOf(item.ptr)->flags &= ~kGCLargeBeingScanned;
    return;
  }
  uintptr_t bytes = item.bytes();
  if (bytes > kPieceBytes) {
    // The rest waits on the stack, so one object cannot stretch a step.
    // When the pieces cannot be queued the whole range is scanned now.
    bool queued = true;
    if (item.isObject()) {
      GCLargeBlock* b = GCLargeAlloc::blockOf(item.ptr);
      // The marker is pushed before the rest, so it surfaces after the pieces are scanned and then
      // clears the being-scanned flag. An object this long is always a large one, because a piece
      // is as long as the largest small item.
      queued = m_workStack.push(item.ptr, kWorkEndMarker | kWorkObject);
      if (queued) b->flags |= kGCLargeBeingScanned;
    }
    if (queued) {
      // The rest is queued without the object flag, so it is not marked or counted twice, but it
      // stays conservative if the whole was. A range of 2.5 pieces is scanned as 1, 1 and 0.5. If
      // this push fails, bytes keeps its full value and the loop below covers everything.
      queued = m_workStack.push(static_cast<const char*>(item.ptr) + kPieceBytes,
                                (bytes - kPieceBytes) | (item.size & kWorkConservative));
      if (queued) bytes = kPieceBytes;
    }
  }
  // The object turns black before its words are read, so a cycle leading back to it stops at the
  // mark bit.
  if (item.isObject()) {
    setObjectBits(item.ptr, kGCQueuedBit, kGCLargeQueued, false);
    setObjectBits(item.ptr, kGCMarkBit, kGCLargeMark, true);
    ++m_stats.objectsMarked;
    m_stats.bytesMarked += objectSize(item.ptr);
  }
  bool conservative = item.isConservative();
  auto p = reinterpret_cast<uintptr_t>(item.ptr);
  uintptr_t end = p + bytes;
  // Starts at the first aligned word, so with 8-byte words 0x1003 becomes 0x1008. A partial word
  // at the end is not read.
  p = (p + sizeof(uintptr_t) - 1) & ~(sizeof(uintptr_t) - 1);
  for (; p + sizeof(uintptr_t) <= end; p += sizeof(uintptr_t)) {
    markValue(*reinterpret_cast<const volatile uintptr_t*>(p), conservative, item.ptr);
  }
}

void GC::drainWorkStack() {
  GCWorkItem item;
  while (m_workStack.pop(item)) markItem(item);
}

// With drainEach, used in recovery, each root is scanned directly and drained before the next, so
// the root itself needs no room on the stack. Otherwise roots are queued, and a failed push sets
// the overflow flag.
void GC::markRoots(bool drainEach) {
  forEachRoot([&](GCRoot* root) {
    if (!root->object || root->size < sizeof(void*)) return;
    // The low bits of a work item's size carry flags, so the root's size is rounded down to keep
    // them clear.
    uintptr_t bytes = root->size & ~uintptr_t(kWorkFlags);
    if (drainEach) {
      markItem({root->object, bytes});
      drainWorkStack();
    } else if (!m_workStack.push(root->object, bytes)) {
      m_overflow = true;
    }
  });
}

// Registers are spilled first, so that a pointer held only in a register is seen too. The root
// segments in m_stackSegments are scanned after the thread's own stack.
void GC::scanStacks(WordVisitor visit, void* context) {
  struct Scan {
    GC* gc;
    WordVisitor visit;
    void* context;
  } scan{this, visit, context};
  withSpilledRegisters(
      [](void* c, const void* low) {
        auto* s = static_cast<Scan*>(c);
        // The outermost scope's record bounds the scan when it lies on this
        // thread's stack above the scan's low end; a record kept elsewhere
        // (a member of a heap object) bounds nothing, and the whole stack
        // is scanned.
        const void* base = threadStackBase();
        const void* top = base;
        const GCScopeRecord* scope = s->gc->m_stackTop;
        if (scope && s->gc->isLockedByCurrentThread() && static_cast<const void*>(scope) >= low &&
            static_cast<const void*>(scope + 1) <= base) {
          top = scope + 1;
        }
        scanWordsConservatively(low, top, s->visit, s->context);
      },
      &scan);
  for (const RCRootSegment* seg = m_stackSegments; seg; seg = seg->nextSegment) {
    scanWordsConservatively(seg->object, static_cast<const char*>(seg->object) + seg->size, visit, context);
  }
}

void GC::scanStack() {
  // The stack changes as soon as this returns: its words are marked now
  // rather than queued as a range.
  scanStacks(
      [](void* c, uintptr_t word) {
        GC* gc = static_cast<GC*>(c);
        // With no scanned item given, the same-page shortcut does not apply: targets that hold
        // pointers are queued and wait for the drain below.
        gc->markValue(word, true, nullptr);
      },
      this);
  drainWorkStack();
}

// Objects stay grey as they change stacks. One that cannot be moved turns white and leaves its
// recovery to the overflow flag.
void GC::moveBarrierStack() {
  GCWorkItem item;
  while (m_barrierStack.pop(item)) {
    if (m_workStack.push(item.ptr, item.size)) continue;
    setObjectBits(item.ptr, kGCQueuedBit, kGCLargeQueued, false);
    m_overflow = true;
  }
}

// Black objects are scanned again for children whose push failed. The items carry no object flag,
// so bits and statistics of the rescanned objects stay as they are. Draining after each one keeps
// the stack short, which leaves room for the next pushes.
void GC::rescanMarkedObjects() {
  for (GCAllocSet set : {kGCSetPointers, kGCSetRC}) {
    for (GCAlloc* a : m_allocs[set]) {
      for (GCBlock* b = a->m_firstBlock; b; b = b->next) {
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

// Does not clear the overflow flag itself. Callers clear it first, so a push that fails during
// recovery sets it again and they go round once more.
void GC::recoverFromOverflow() {
  markRoots(true);
  rescanMarkedObjects();
}

void GC::incrementalMark() {
  int64_t granted = m_budget.granted > 0 ? m_budget.granted : 1;
  // The slice grows as the budget is used up: with 1000 granted and 400 remaining it is 5 * 600 /
  // 1000 = 3 milliseconds. A grant of zero or less counts as 1, which avoids a division by zero.
  uint64_t sliceMillis = static_cast<uint64_t>(5 * (granted - m_budget.remaining) / granted);
  m_inMarkStep = true;
  if (m_workStack.empty()) {
    // Barrier entries wait until enough have gathered, so an object that is written often is not
    // rescanned at each step. A smaller number stays for finishIncrementalMark, and the step may
    // then end with no work done.
    if (m_barrierStack.count() >= kBarrierMoveThreshold) moveBarrierStack();
    if (m_workStack.empty()) {
      policyEvent(kGCEventMarkStart);
      policyEvent(kGCEventMarkEnd);
      m_inMarkStep = false;
      return;
    }
  }
  policyEvent(kGCEventMarkStart);
  uint64_t start = gcClockNanos();
  uint64_t deadline = start + sliceMillis * 1000000;
  uint64_t objectsBefore = m_stats.objectsMarked, bytesBefore = m_stats.bytesMarked;
  for (;;) {
    size_t n = m_workStack.count();
    if (n == 0) {
      if (m_barrierStack.count() >= kBarrierMoveThreshold) moveBarrierStack();
      n = m_workStack.count();
      if (n == 0) break;
    }
    GCWorkItem item;
    // The clock is read only between batches of at most 100 items, so even a slice of 0
    // milliseconds marks one batch.
    for (size_t k = 0; k < n && k < size_t(kItemsBetweenClockChecks) && m_workStack.pop(item); ++k) markItem(item);
    if (gcClockNanos() >= deadline) break;
  }
  ++m_stats.markIncrements;
  policyEvent(kGCEventMarkEnd);
  m_inMarkStep = false;
  if (m_heap->config.logCollections) {
    double millis = double(gcClockNanos() - start) / 1e6;
    uint64_t kb = (m_stats.bytesMarked - bytesBefore) / 1024;
    // Kilobytes per millisecond roughly equal megabytes per second, so the quotient is printed
    // unscaled, or 0 when no time was measured.
    gcLog(this, "[mem] mark(%d) %d objects (%d kb %d mb/s) in %.2f millis (%.4f s)\n",
          static_cast<int>(m_stats.markIncrements - m_incrementsAtStart),
          static_cast<int>(m_stats.objectsMarked - objectsBefore), static_cast<int>(kb),
          static_cast<int>(millis > 0 ? double(kb) / millis : 0), millis, secondsSinceCreation());
  }
}

void GC::finishIncrementalMark(bool scanStack) {
  // Nothing is finished or swept while the zero count table is being reaped; the marking state
  // stays for a later call.
  if (m_zct.reaping()) return;
  while (m_overflow) {
    // Cleared before the recovery, so that a new failure is noticed by the loop's test.
    m_overflow = false;
    recoverFromOverflow();
    drainWorkStack();
  }
  m_finishStart = gcClockNanos();
  policyEvent(kGCEventFinishStart);
  // Barrier entries below the step's threshold are still grey here and must be scanned before the
  // sweep.
  moveBarrierStack();
  markRoots(false);
  // Repeats until a full drain passes without overflow, because an object whose push failed is
  // still white and the sweep would take it for garbage. Recovery can leave queued work, which the
  // next round drains after another stack scan.
  for (;;) {
    if (scanStack) this->scanStack();
    drainWorkStack();
    if (!m_overflow) break;
    m_overflow = false;
    recoverFromOverflow();
    moveBarrierStack();
  }
  m_workStack.shrink();
  m_barrierStack.shrink();
  m_zct.releaseSpareBlocks();
  policyEvent(kGCEventFinishEnd);
  policyEvent(kGCEventSweepStart);
  sweep();
  policyEvent(kGCEventSweepEnd);
}

}  // namespace gc
