// The fixed-size classes and the whole-page path of non-collected memory.
//
// Allocation and free are constant time: the with-space list gives a block
// with room at once, the never-used tail of a block avoids threading a fresh
// block's free list, and an item's class comes from its block header.
#include "gc/FixedAlloc.h"

#include <array>
#include <atomic>
#include <cstring>

#include "gc/GCHeap.h"

namespace gc {

namespace {

// Entry i: the smallest class from 1 on whose items hold 8 * i bytes.
constexpr std::array<uint8_t, kFixedMaxItemSize / 8 + 1> kClassTable = [] {
  std::array<uint8_t, kFixedMaxItemSize / 8 + 1> table{};
  // The class index is not reset between entries, which works because the item sizes ascend from
  // class 1 on.
  int c = 1;
  for (uint32_t i = 1; i < table.size(); ++i) {
    while (kFixedItemSizes[c] < i * 8) ++c;
    table[i] = static_cast<uint8_t>(c);
  }
  return table;
}();

std::atomic<FixedAllocSet*> g_set{nullptr};

}  // namespace

// Sizes round up to a multiple of 8 before the lookup: 17 bytes give (17 + 7) / 8 = 3, the entry
// for 24 bytes. A size above kFixedMaxItemSize would index past the table, so callers must send it
// to the large path.
int fixedSizeClass(size_t size) {
  if (size <= 4) return 0;
  return kClassTable[(size + 7) / 8];
}

void FixedAlloc::init(GCHeap* heap, uint32_t itemSize) {
  m_heap = heap;
  m_itemSize = itemSize;
  m_itemsPerBlock = fixedItemsPerBlock(itemSize);
}

// The size argument is ignored: the caller has picked the class, and a whole item is handed out.
void* FixedAlloc::alloc(size_t, int flags) {
  m_lock.lock();
  if (!m_firstFree) {
    m_lock.unlock();
    FixedBlock* block = makeBlock(flags & kFixedMayFail);  // may abort, unlocked
    m_lock.lock();
    if (block) linkBlock(block);
    // The lock was dropped while the page was fetched, so another thread may have added space or
    // used it up. The list decides, not the result of makeBlock: a failed fetch can still end in
    // success here.
    if (!m_firstFree) {
      m_lock.unlock();
      if (flags & kFixedMayFail) return nullptr;
      abortInconsistentHeap("Failed to abort");
    }
  }
  FixedBlock* b = m_firstFree;
  ++b->usedCount;
  void* item;
  // Freed items go first, linked through their own first word. The last untouched item is
  // therefore reached only when all others are in use, which is why a full count below means the
  // tail is used up.
  if (b->freeItems) {
    item = b->freeItems;
    b->freeItems = *static_cast<void**>(item);
  } else {
    item = b->untouched;
    b->untouched = b->usedCount == m_itemsPerBlock ? nullptr : b->untouched + m_itemSize;
  }
  // A full block leaves the with-space list. It is the head, so only the next block's back link
  // needs repair.
  if (b->usedCount == m_itemsPerBlock) {
    m_firstFree = b->nextWithSpace;
    b->nextWithSpace = nullptr;
    if (m_firstFree) m_firstFree->prevWithSpace = nullptr;
  }
  m_lock.unlock();
  // The item already belongs to the caller, so it is cleared outside the lock, over its full class
  // size.
  if (flags & kFixedZero) std::memset(item, 0, m_itemSize);
  return item;
}

FixedBlock* FixedAlloc::makeBlock(bool mayFail) {
  void* page = heapAllocPages(m_heap, 1, kHeapExpand | (mayFail ? kHeapMayFail : 0));
  if (!page) return nullptr;
  auto block = static_cast<FixedBlock*>(page);
  // Only the header is cleared; the items keep whatever the page held until kFixedZero asks
  // otherwise.
  std::memset(block, 0, sizeof *block);
  block->itemSize = static_cast<uint16_t>(m_itemSize);
  block->untouched = static_cast<char*>(page) + sizeof(FixedBlock);
  block->owner = this;
  return block;
}

// Under the class lock: the block joins the all-blocks list at the end and
// the with-space list at the head.
void FixedAlloc::linkBlock(FixedBlock* block) {
  m_maxAlloc += m_itemsPerBlock;
  block->prevBlock = m_lastBlock;
  if (m_lastBlock) m_lastBlock->nextBlock = block;
  else m_firstBlock = block;
  m_lastBlock = block;
  block->nextWithSpace = m_firstFree;
  if (m_firstFree) m_firstFree->prevWithSpace = block;
  m_firstFree = block;
}

// Runs under the class lock. A block with no previous link that is not the head either is not on
// the with-space list, so that list's head stays as it is.
void FixedAlloc::unlinkBlock(FixedBlock* block) {
  m_maxAlloc -= m_itemsPerBlock;
  if (block->prevBlock) block->prevBlock->nextBlock = block->nextBlock;
  else m_firstBlock = block->nextBlock;
  if (block->nextBlock) block->nextBlock->prevBlock = block->prevBlock;
  else m_lastBlock = block->prevBlock;
  if (block->prevWithSpace) block->prevWithSpace->nextWithSpace = block->nextWithSpace;
  else if (m_firstFree == block) m_firstFree = block->nextWithSpace;
  if (block->nextWithSpace) block->nextWithSpace->prevWithSpace = block->prevWithSpace;
}

void FixedAlloc::free(void* item) {
  FixedBlock* b = blockOf(item);
  m_lock.lock();
  *static_cast<void**>(item) = b->freeItems;
  b->freeItems = item;
  // Tested before the count drops: a full block is on no with-space list and must rejoin it. This
  // also holds for a block of one item, which joins here and is unlinked again just below.
  if (b->usedCount == m_itemsPerBlock) {
    b->prevWithSpace = nullptr;
    b->nextWithSpace = m_firstFree;
    if (m_firstFree) m_firstFree->prevWithSpace = b;
    m_firstFree = b;
  }
  if (--b->usedCount != 0) {
    m_lock.unlock();
    return;
  }
  // Unlinking under the lock keeps other threads from taking an item of the empty block, so its
  // page can go back after the unlock.
  unlinkBlock(b);
  m_lock.unlock();
  heapFreePages(m_heap, b, true);
}

// The lists are detached under the lock and the pages freed after it. Items still in use go with
// their blocks.
void FixedAlloc::releaseBlocks() {
  m_lock.lock();
  FixedBlock* b = m_firstBlock;
  m_firstBlock = m_lastBlock = m_firstFree = nullptr;
  m_maxAlloc = 0;
  m_lock.unlock();
  while (b) {
    FixedBlock* next = b->nextBlock;
    heapFreePages(m_heap, b, false);
    b = next;
  }
}

// Items count at their full class size, whatever was requested; block headers and free items are
// left out.
uint64_t FixedAlloc::bytesInUse() const {
  uint64_t bytes = 0;
  for (FixedBlock* b = m_firstBlock; b; b = b->nextBlock) bytes += uint64_t(b->usedCount) * m_itemSize;
  return bytes;
}

void FixedAllocSet::init(GCHeap* owner) {
  heap = owner;
  for (int c = 0; c < kFixedClassCount; ++c) allocs[c].init(owner, kFixedItemSizes[c]);
  largePages.store(0);
  // Published last, so that a thread that finds the set finds its classes initialised.
  g_set.store(this);
}

void FixedAllocSet::releaseBlocks() {
  for (FixedAlloc& a : allocs) a.releaseBlocks();
  g_set.store(nullptr);
}

uint64_t FixedAllocSet::bytesInUse() const {
  uint64_t bytes = uint64_t(largePages.load()) * kBlockSize;
  for (const FixedAlloc& a : allocs) bytes += a.bytesInUse();
  return bytes;
}

FixedAllocSet* fixedAllocSet() { return g_set.load(std::memory_order_acquire); }

void* fixedMalloc(size_t size) {
  FixedAllocSet* set = fixedAllocSet();
  if (size <= kFixedMaxItemSize) return set->allocs[fixedSizeClass(size)].alloc(size, 0);
  return fixedLargeAlloc(set, size, 0);
}

void fixedFree(void* pointer) {
  if (!pointer) return;
  // A block's header sits at the start of its page, so a small item is never page-aligned and an
  // aligned pointer must be a large run.
  if ((reinterpret_cast<uintptr_t>(pointer) & 4095) == 0) {
    fixedLargeFree(fixedAllocSet(), pointer);
    return;
  }
  FixedAlloc::blockOf(pointer)->owner->free(pointer);
}

void* fixedLargeAlloc(FixedAllocSet* set, size_t size, int flags) {
  if (size >= kFixedLargeLimit) abortTooLargeAllocation();
  // Rounds up to whole pages: with 4096-byte pages, 5000 bytes take 2.
  auto pages = static_cast<uint32_t>((size + kBlockSize - 1) / kBlockSize);
  int heapFlags = kHeapExpand | ((flags & kFixedZero) ? kHeapZero : 0) |
                  ((flags & kFixedMayFail) ? kHeapMayFail : 0);
  void* p = heapAllocPages(set->heap, pages, heapFlags);
  if (p) set->largePages += pages;
  return p;
}

void fixedLargeFree(FixedAllocSet* set, void* pointer) {
  // The heap knows the run's length, so it is read before the run is freed. A length of zero
  // changes nothing.
  auto pages = static_cast<uint32_t>(heapSizeOfRun(set->heap, pointer) / kBlockSize);
  if (pages == 0) return;
  set->largePages -= pages;
  heapFreePages(set->heap, pointer, true);
}

size_t fixedLargeSize(FixedAllocSet* set, const void* pointer) {
  return heapSizeOfRun(set->heap, pointer);
}

}  // namespace gc
