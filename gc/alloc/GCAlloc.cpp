// The size-class allocator: blocks, the slow allocation path, explicit free,
// the quick list with its allowance, and the lazy sweep of one block.
//
// Quick-list bookkeeping: A (m_quickAllowance) is how many items the quick
// list may hold and F (m_quickRoom) the room left, so F = A - items on the
// quick list. Both start at one block's worth, drawn from the collector's
// reserve; a free that uses the last room draws another block's worth, and
// giving the quick list back returns what was drawn above one block. The
// fresh run of a new block is part of the quick list for this bookkeeping.
#include "gc/alloc/GCAlloc.h"

#include <cstdlib>
#include <cstring>

#include "base/Check.h"
#include "gc/barriers/ZeroCountTable.h"
#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "gc/collector/GCObject.h"
#include "gc/collector/GCSampler.h"
#include "gc/alloc/SystemMemory.h"

namespace gc {
namespace {

// The largest k with 2^k / itemSize + 1 < 8192: offset × (2^k / itemSize + 1)
// >> k is then the exact item index for every offset in a block.
uint16_t shiftFor(uint32_t itemSize) {
  uint16_t shift = 0;
  for (uint16_t k = 0; k < 31; ++k) {
    if ((uint64_t(1) << k) / itemSize + 1 < 8192) shift = k;
  }
  return shift;
}

// Word-at-a-time views of a bit-vector word (8 items, 4 bits each): a bit
// at the low end of every nibble whose item is free (mark and queued),
// live (one of them) or garbage (neither).
constexpr uint32_t kNibbleLow = 0x11111111u;
inline uint32_t freeNibbles(uint32_t w) { return w & (w >> 1) & kNibbleLow; }
inline uint32_t liveNibbles(uint32_t w) { return (w ^ (w >> 1)) & kNibbleLow; }
inline uint32_t garbageNibbles(uint32_t w) { return ~(w | (w >> 1)) & kNibbleLow; }
// The number of nibbles flagged in a view above: the multiply sums the
// eight nibbles into the top one (at most 8, so no carry leaves it). The
// builtin would be a library call without a popcount instruction.
inline uint32_t nibbleCount(uint32_t view) { return (view * kNibbleLow) >> 28; }
// Mark and queued cleared, free items kept at 3.
inline uint32_t resetMarks(uint32_t w) { return (w & 0xCCCCCCCCu) | freeNibbles(w) * kGCFreeBits; }

// Poisons a free item under the address sanitizer, its count word too: a
// counted reference reaching a freed item fails at once.
void poisonFreeItem(void* item, uint32_t size) { ASAN_POISON_MEMORY_REGION(item, size); }

}  // namespace

void* GCAllocBase::operator new(size_t size) { return mallocWithRetry(size); }
void GCAllocBase::operator delete(void* p) { std::free(p); }

GCAlloc::GCAlloc(GC* gc, int classIndex, bool containsPointers, bool isRC)
    : m_itemsPerBlock(gcItemsPerBlock(kGCItemSizes[classIndex])),
      m_itemSize(kGCItemSizes[classIndex]),
      m_bitsBytes(gcBitsBytes(m_itemsPerBlock)),
      m_classIndex(static_cast<uint32_t>(classIndex)),
      m_firstItemOffset(kBlockSize - m_itemsPerBlock * m_itemSize),
      m_shift(shiftFor(m_itemSize)),
      m_containsPointers(containsPointers),
      m_isRC(isRC),
      m_gc(gc),
      m_budget(&gc->m_budget) {
  uint32_t spare = kBlockSize - static_cast<uint32_t>(sizeof(GCBlock)) - m_itemsPerBlock * m_itemSize;
  m_bitsInBlock = containsPointers && spare >= m_bitsBytes;
  m_multiplier = static_cast<uint16_t>((uint32_t(1) << m_shift) / m_itemSize + 1);
  m_quickRoom = m_quickAllowance = static_cast<int32_t>(m_itemsPerBlock);
  gc->takeFromQuickReserve(m_itemsPerBlock * m_itemSize);
}

GCAlloc::~GCAlloc() {
  m_quickList = nullptr;
  m_freshNext = m_freshEnd = nullptr;
  while (GCBlock* block = m_blocks.first()) releaseBlock(block);
}

void GCAlloc::budgetExhausted() { m_gc->allocationBudgetExhausted(); }

bool GCAlloc::awaitsFinalization(const GCBlock* block) const {
  return m_gc->m_finalizePending && block->polarity != m_gc->m_sweepEpoch;
}

void GCAlloc::addToFreeList(GCBlock* block) { m_freeBlocks.pushFront(block); }

void GCAlloc::removeFromFreeList(GCBlock* block) {
  if (m_freeBlocks.contains(block)) m_freeBlocks.remove(block);
}

void GCAlloc::addToNeedsSweep(GCBlock* block) {
  removeFromFreeList(block);
  m_needsSweep.pushFront(block);
  block->flags |= kGCBlockNeedsSweep;
}

void GCAlloc::removeFromNeedsSweep(GCBlock* block) {
  m_needsSweep.remove(block);
  block->flags &= static_cast<uint8_t>(~kGCBlockNeedsSweep);
}

GCBlock* GCAlloc::makeBlock(bool mayFail) {
  GC* gc = m_gc;
  // Blocks are taken one page at a time, many in a row while a heap grows:
  // growing it to whole huge pages makes those pages fault in fewer, larger
  // steps.
  int heapFlags = kHeapExpand | kHeapExpandToHugePage | kHeapZero | (mayFail ? kHeapMayFail : 0);
  auto page = static_cast<char*>(heapAllocPages(gc->m_heap, 1, heapFlags));
  if (!page) return nullptr;
  uint32_t* bits = m_bitsInBlock ? reinterpret_cast<uint32_t*>(page + sizeof(GCBlock))
                                 : gc->m_bitVectors.take(static_cast<int>(m_classIndex), mayFail);
  if (bits && !gc->setPageMap(page, 1, kPageBlock, mayFail)) {
    if (!m_bitsInBlock) gc->m_bitVectors.give(static_cast<int>(m_classIndex), bits);
    bits = nullptr;
  }
  if (!bits) {
    heapFreePages(gc->m_heap, page, true);
    return nullptr;
  }
  // The bits are clear (the page came zeroed, a pooled vector is cleared):
  // the state of the fresh run that allocSlow starts on the block at once.
  gc->m_pages.add(1);

  auto block = reinterpret_cast<GCBlock*>(page);
  block->header = {gc, this};
  block->bits = bits;
  block->itemSize = m_itemSize;
  block->items = page + m_firstItemOffset;
  block->freeCount = static_cast<uint16_t>(m_itemsPerBlock);
  block->flags = 0;
  // Nothing in a new block waits for a running sweep.
  block->polarity = gc->m_sweepEpoch;
  // No free list yet: allocSlow hands the items out as a fresh run.
  block->freeList = nullptr;
  for (uint32_t i = 0; i < m_itemsPerBlock; ++i)
    poisonFreeItem(block->items + size_t(i) * m_itemSize, m_itemSize);

  m_blocks.pushBack(block);  // the page came zeroed: both links are clear
  addToFreeList(block);
  ++m_numBlocks;
  m_totalItems += static_cast<int32_t>(m_itemsPerBlock);
  m_freeInBlocks += static_cast<int32_t>(m_itemsPerBlock);
  return block;
}

void GCAlloc::releaseBlock(GCBlock* block) {
  detachBlock(block);
  freeDetachedBlock(block);
}

void GCAlloc::detachBlock(GCBlock* block) {
  if (m_finalizeNext == block) m_finalizeNext = m_blocks.next(block);
  m_blocks.remove(block);
  if (block->flags & kGCBlockNeedsSweep) removeFromNeedsSweep(block);
  else removeFromFreeList(block);
  --m_numBlocks;
  m_totalItems -= static_cast<int32_t>(m_itemsPerBlock);
  m_freeInBlocks -= block->freeCount;
}

void GCAlloc::freeDetachedBlock(GCBlock* block) {
  releaseDetachedBlock(block);
  heapFreePages(m_gc->m_heap, block, true);
}

void GCAlloc::releaseDetachedBlock(GCBlock* block) {
  GC* gc = m_gc;
  if (!m_bitsInBlock) gc->m_bitVectors.give(static_cast<int>(m_classIndex), block->bits);
  gc->clearPageMap(block, 1);
  gc->m_pages.remove(1);
}

void* GCAlloc::allocSlow(int flags) {
  GC* gc = m_gc;
  for (;;) {
    // A block the running sweep has not finalised yet leaves the list; the
    // sweep puts it back when it still has room.
    while (!m_freeBlocks.first() || awaitsFinalization(m_freeBlocks.first())) {
      if (GCBlock* first = m_freeBlocks.first()) {
        removeFromFreeList(first);
      } else if (!m_needsSweep.empty() && !gc->sweepInProgress()) {
        sweepBlock(m_needsSweep.first());
      } else if (!makeBlock((flags & kGCMayFail) != 0)) {
        return nullptr;
      }
    }
    if (m_quickRoom >= m_freeBlocks.first()->freeCount) break;
    drawAllowance();
  }
  GCBlock* block = m_freeBlocks.first();
  int32_t count = block->freeCount;
  if (block->freeList) {
    m_quickList = block->freeList;
  } else {
    // A block with free items and no list is one that makeBlock made.
    PLUMO_DCHECK(count == static_cast<int32_t>(m_itemsPerBlock) && m_freshNext == m_freshEnd);
    m_freshNext = block->items;
    m_freshEnd = block->items + size_t(count) * m_itemSize;
  }
  block->freeList = nullptr;
  block->freeCount = 0;
  removeFromFreeList(block);
  m_quickRoom -= count;
  m_freeInBlocks -= count;

  void* item = takeQuickItem(flags);
  if (gc->m_sweeping && gc->m_greedy) giveBackQuickList();
  return item;
}

void* GCAlloc::takeQuickItem(int flags) {
  if (void* item = m_quickList) {
    m_quickList = freeLink(item);
    handOut(item, flags);
    return item;
  }
  char* fresh = m_freshNext;
  m_freshNext = fresh + m_itemSize;
  handOutFresh(fresh, flags);
  return fresh;
}

void GCAlloc::drawAllowance() {
  m_gc->takeFromQuickReserve(m_itemsPerBlock * m_itemSize);
  m_quickAllowance += static_cast<int32_t>(m_itemsPerBlock);
  m_quickRoom += static_cast<int32_t>(m_itemsPerBlock);
}

void GCAlloc::pushOnQuickList(GCBlock* block, uint32_t index, void* item) {
  setBits(block, index, kGCFreeBits);
  poisonFreeItem(item, m_itemSize);
  setFreeLink(item, m_quickList);
  m_quickList = item;
  if (--m_quickRoom <= 0) drawAllowance();
}

void GCAlloc::returnToBlock(GCBlock* block, uint32_t index, void* item) {
  setBits(block, index, kGCFreeBits);
  poisonFreeItem(item, m_itemSize);
  setFreeLink(item, block->freeList);
  block->freeList = item;
  ++block->freeCount;
  ++m_freeInBlocks;
}

void GCAlloc::free(void* item) {
  GC* gc = m_gc;
  if (gc->m_sampler) [[unlikely]]
    gc->m_sampler->freed(item, m_itemSize);
  GCBlock* block = blockOf(item);
  uint32_t index = itemIndex(block, item);
  uint32_t bits = bitsAt(block, index);
  if (gc->m_marking && (gc->m_sweeping || (bits & kGCQueuedBit))) {
    // Marking may still reach the item: the sweep reclaims it.
    clearBits(block, index, kGCFinalizeBit);
    if (bits & kGCWeakRefBit) gc->clearWeakRef(item);
    return;
  }
  bool waiting = awaitsFinalization(block);
  if (block->flags || waiting) {
    if (bits & kGCWeakRefBit) gc->clearWeakRef(item);
    std::memset(item, 0, m_itemSize);
    if ((block->flags & kGCBlockNeedsSweep) || waiting) {
      // Into the block: a running sweep has not finished its destructors,
      // so the block's items are not handed out yet.
      if (!block->flags) m_budget->remaining += m_itemSize;
      returnToBlock(block, index, item);
      if ((block->flags & kGCBlockNeedsSweep) && !gc->sweepInProgress()) sweepBlock(block);
      return;
    }
    pushOnQuickList(block, index, item);
    return;
  }
  std::memset(item, 0, m_itemSize);
  m_budget->remaining += m_itemSize;
  pushOnQuickList(block, index, item);
}

void GCAlloc::giveBackItem(void* item) {
  GCBlock* block = blockOf(item);
  bool hadNone = block->freeCount == 0;
  returnToBlock(block, itemIndex(block, item), item);
  if (!(block->flags & kGCBlockNeedsSweep)) {
    if (block->freeCount == m_itemsPerBlock) releaseBlock(block);
    else if (hadNone) addToFreeList(block);
  }
}

void GCAlloc::giveBackQuickList() {
  void* item = m_quickList;
  m_quickList = nullptr;
  while (item) {
    void* next = freeLink(item);
    giveBackItem(item);
    item = next;
  }
  // Then the fresh run's items, the same way.
  char* fresh = m_freshNext;
  char* end = m_freshEnd;
  m_freshNext = m_freshEnd = nullptr;
  for (; fresh != end; fresh += m_itemSize) giveBackItem(fresh);
  auto perBlock = static_cast<int32_t>(m_itemsPerBlock);
  if (m_quickAllowance > perBlock) {
    m_gc->returnToQuickReserve(static_cast<uint32_t>(m_quickAllowance - perBlock) * m_itemSize);
    m_quickAllowance = perBlock;
  }
  m_quickRoom = m_quickAllowance;
}

uint32_t GCAlloc::garbageIn(const GCBlock* block) const {
  uint32_t count = 0;
  for (uint32_t w = 0; w < (m_itemsPerBlock + 7) / 8; ++w)
    count += nibbleCount(garbageNibbles(block->bits[w]) & validNibbles(w));
  return count;
}

uint64_t GCAlloc::garbageAwaitingSweep() const {
  uint64_t items = 0;
  for (const GCBlock* b : m_needsSweep) items += garbageIn(b);
  return items * m_itemSize;
}

void GCAlloc::sweepBlock(GCBlock* block) {
  removeFromNeedsSweep(block);
  uint32_t words = (m_itemsPerBlock + 7) / 8;
  const uint32_t garbageCount = garbageIn(block);
  // A block left with no survivor goes back to the heap unzeroed: the heap
  // zeroes a returned page when it hands it out again.
  if (block->freeCount + garbageCount == m_itemsPerBlock) {
    releaseBlock(block);
    return;
  }
  for (uint32_t w = 0; w < words; ++w) {
    // Survivors get their marks reset; garbage (finalised already) is
    // zeroed and freed into the block.
    uint32_t garbage = garbageNibbles(block->bits[w]) & validNibbles(w);
    block->bits[w] = resetMarks(block->bits[w]);
    for (; garbage; garbage &= garbage - 1) {
      uint32_t i = w * 8 + static_cast<uint32_t>(__builtin_ctz(garbage)) / 4;
      char* item = block->items + size_t(i) * m_itemSize;
      std::memset(item, 0, m_itemSize);
      returnToBlock(block, i, item);
    }
  }
  if (block->freeCount) addToFreeList(block);
}

void GCAlloc::clearMarks() {
  uint32_t words = m_bitsBytes / 4;
  for (GCBlock* b : m_blocks) {
    for (uint32_t w = 0; w < words; ++w) b->bits[w] = resetMarks(b->bits[w]);
  }
}

bool GCAlloc::finalize(GCBlock** emptyBlocks, uint64_t deadline) {
  uint8_t epoch = m_gc->m_sweepEpoch;
  for (uint32_t n = 1; GCBlock* b = m_finalizeNext; ++n) {
    if (n % 8 == 0 && m_gc->clockNanos() >= deadline) return false;
    m_finalizeNext = m_blocks.next(b);
    if (b->polarity == epoch) continue;  // made during this sweep
    finalizeBlock(b, emptyBlocks);
    m_gc->m_sweptInStep += kBlockSize;
  }
  m_sweepDone = true;
  return true;
}

void GCAlloc::reportGarbage(GCBlock* b) {
  for (uint32_t w = 0; w < (m_itemsPerBlock + 7) / 8; ++w) {
    for (uint32_t garbage = garbageNibbles(b->bits[w]) & validNibbles(w); garbage; garbage &= garbage - 1) {
      uint32_t i = w * 8 + static_cast<uint32_t>(__builtin_ctz(garbage)) / 4;
      m_gc->m_sampler->freed(b->items + size_t(i) * m_itemSize, m_itemSize);
    }
  }
}

void GCAlloc::finalizeBlock(GCBlock* b, GCBlock** emptyBlocks) {
  GC* gc = m_gc;
  uint32_t words = (m_itemsPerBlock + 7) / 8;
  if (gc->m_sampler) [[unlikely]]
    reportGarbage(b);
  // Destructors first: they may allocate (never from a block the sweep has
  // not finalised) or free (deferred), so a block where one ran is judged
  // afterwards; where none runs the counts of the same pass stand.
  uint32_t live = 0, free = 0;
  auto count = [&](uint32_t w) {
    uint32_t bits = b->bits[w], valid = validNibbles(w);
    live += nibbleCount(liveNibbles(bits) & valid);
    free += nibbleCount(freeNibbles(bits) & valid);
  };
  bool ranDestructors = false;
  for (uint32_t w = 0; w < words; ++w) {
    count(w);
    uint32_t bits = b->bits[w];
    uint32_t garbage = garbageNibbles(bits) & validNibbles(w);
    if (!(bits & (garbage * (kGCFinalizeBit | kGCWeakRefBit)))) continue;
    ranDestructors = true;
    for (; garbage; garbage &= garbage - 1) {
      uint32_t i = w * 8 + static_cast<uint32_t>(__builtin_ctz(garbage)) / 4;
      void* item = b->items + size_t(i) * m_itemSize;
      if (bitsAt(b, i) & kGCFinalizeBit) {
        clearBits(b, i, kGCFinalizeBit);
        static_cast<GCFinalizedObject*>(item)->~GCFinalizedObject();
      }
      if (bitsAt(b, i) & kGCWeakRefBit) gc->clearWeakRef(item);
    }
  }
  if (ranDestructors) {
    live = free = 0;
    for (uint32_t w = 0; w < words; ++w) count(w);
  }
  b->polarity = gc->m_sweepEpoch;
  if (live == 0 && free == b->freeCount && !(b->flags & kGCBlockNeedsSweep)) {
    detachBlock(b);
    b->link.next = *emptyBlocks;
    *emptyBlocks = b;
  } else if (live + free == m_itemsPerBlock) {
    // Free items keep their bits, whether on the block's list or a quick
    // list; a block that allocation passed over while it waited rejoins
    // the free list.
    for (uint32_t w = 0; w < m_bitsBytes / 4; ++w) b->bits[w] = resetMarks(b->bits[w]);
    if (b->freeCount && !m_freeBlocks.contains(b) && !(b->flags & kGCBlockNeedsSweep)) addToFreeList(b);
  } else if (!(b->flags & kGCBlockNeedsSweep)) {
    addToNeedsSweep(b);
  }
}

}  // namespace gc
