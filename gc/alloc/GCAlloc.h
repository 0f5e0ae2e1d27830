// The collector's size-class allocators: 40 classes of 8 to 1968 bytes, each
// carving 4096-byte heap pages (blocks) into equal items, with a quick list
// that makes alloc-free-alloc cycles avoid block bookkeeping. A new block's
// items are handed out in address order from a fresh run, once the quick
// list is empty, without being threaded onto a list first; the run counts
// as part of the quick list.
//
// Block layout (64-bit): an 80-byte GCBlock header, then (only for pointer-
// holding allocators, and only when it fits) the block's bit vector, and the
// items filling the end of the page: the first item is at page + 4096 -
// itemsPerBlock × itemSize, with itemsPerBlock = (4096 - 80) / itemSize.
// Items are 8-aligned, 16-aligned in the classes whose size is a multiple of
// 16. Every item has 4 state bits (mark, queued, finalize, weak reference);
// a free item reads 3 (mark and queued), except the items of the fresh run:
// their bits are clear from the block's making, so handing one out
// writes no bits (a finalized one sets its finalize bit), and until then
// they are told free by their address (inFreshRun), which marking and the
// counted-object lookup test before they take a white item for an object. Items are zero when handed out:
// every item is zeroed when it is returned (reference-counted ones too, so
// that no stale word reaches the conservative scanner), and its first word,
// the free-list link, is cleared on the way out. Under the address sanitizer
// a free item is poisoned, its link word too (the allocator reads and writes
// the link through freeLink and setFreeLink), and unpoisoned when handed out
// again: a read or write through a pointer to a freed item fails at once
// instead of seeing zeros, a counted item's count word too.
#pragma once

#include <sanitizer/asan_interface.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/Check.h"
#include "base/IntrusiveList.h"
#include "gc/heap/PageRun.h"

namespace gc {

class GC;
class GCAllocBase;
class GCAlloc;

// Flags of every collected allocation.
enum GCAllocFlags : int {
  kGCZero = 1,              // zero a large object's pages (small items always are)
  kGCContainsPointers = 2,  // scanned by marking
  kGCFinalize = 4,          // the destructor runs when the object is collected
  kGCReferenceCounted = 8,  // counted (and pointer-holding)
  kGCMayFail = 16,          // null instead of the out-of-memory abort
};

// Item state bits, 4 per item.
constexpr uint32_t kGCMarkBit = 1;
constexpr uint32_t kGCQueuedBit = 2;  // on a mark stack
constexpr uint32_t kGCFinalizeBit = 4;
constexpr uint32_t kGCWeakRefBit = 8;
constexpr uint32_t kGCFreeBits = 3;  // mark and queued: the item is free

// Block flags.
constexpr uint8_t kGCBlockNeedsSweep = 1;  // waits to be swept (on needsSweep, not the free list)
constexpr uint8_t kGCBlockHasWeakRef = 2;  // holds (or held) an object with a weak reference

constexpr int kGCClassCount = 40;
constexpr uint32_t kGCMaxSmallSize = 1968;
inline constexpr uint16_t kGCItemSizes[kGCClassCount] = {
    8,   16,  24,  32,  40,  48,  56,  64,  72,  80,  88,  96,  104, 112, 120, 128, 144, 160, 168,  176,
    184, 192, 200, 216, 224, 240, 256, 280, 296, 328, 352, 392, 432, 488, 560, 656, 784, 984, 1312, 1968};

// The class of a request of size bytes (0 to 1968): the table entry
// (size + 7) / 8, so that 0 and 1 to 8 both take the 8-byte class.
inline constexpr std::array<uint8_t, kGCMaxSmallSize / 8 + 1> kGCSizeClassTable = [] {
  std::array<uint8_t, kGCMaxSmallSize / 8 + 1> table{};
  int c = 0;
  for (uint32_t i = 1; i < table.size(); ++i) {
    while (kGCItemSizes[c] < i * 8) ++c;
    table[i] = static_cast<uint8_t>(c);
  }
  return table;
}();
inline int gcSizeClass(size_t size) { return kGCSizeClassTable[(size + 7) >> 3]; }

// The first two words of every managed page: the collector (which the
// barriers and GC::gcOf read) and the allocator that frees its objects.
struct GCPageHeader {
  GC* gc;
  GCAllocBase* alloc;
};

struct GCBlock {
  GCPageHeader header;
  // All blocks of the allocator, in creation order. A detached empty block
  // waits for its release on a chain through link.next.
  base::ListLink<GCBlock> link;
  void* freeList;                    // the block's free items, linked through their first word
  base::ListLink<GCBlock> freeLink;  // the allocator's free list, or its needsSweep list
  uint32_t* bits;
  char* items;  // the first item
  uint32_t itemSize;
  uint16_t freeCount;
  uint8_t flags;     // kGCBlock... flags
  uint8_t polarity;  // the number (mod 256) of the last sweep that finalised the block
};
static_assert(sizeof(GCBlock) == 80, "the block header layout is part of the size tables");

constexpr uint32_t gcItemsPerBlock(uint32_t itemSize) {
  return (kBlockSize - static_cast<uint32_t>(sizeof(GCBlock))) / itemSize;
}
// Bytes of a block's bit vector: 4 bits an item, rounded up to 8 bytes (a
// pooled vector holds a list link while it is free).
constexpr uint32_t gcBitsBytes(uint32_t items) { return ((items & 1) + items / 2 + 7) & ~7u; }

// What every allocation charges and every explicit free credits; the
// collector's policy grants it.
struct GCBudget {
  int64_t remaining;
  int64_t granted;
};

class GCAllocBase {
 public:
  virtual ~GCAllocBase() = default;
  // Explicit free of an object of this allocator.
  virtual void free(void* item) = 0;

  static void* operator new(size_t size);  // C library, one retry
  static void operator delete(void* p);
};

class GCAlloc final : public GCAllocBase {
 public:
  GCAlloc(GC* gc, int classIndex, bool containsPointers, bool isRC);
  ~GCAlloc() override;  // returns every block to the heap

  void* alloc(int flags);
  // The same for a caller that has charged the item's size to the budget
  // already: itemSize is the allocator's, a constant where the request's
  // size is, so the fresh run advances without loading it.
  void* allocCharged(int flags, uint32_t itemSize);
  // Refills the quick list from a block (sweeping a waiting one or making a
  // new one), then hands out one item; null only with kGCMayFail.
  void* allocSlow(int flags);
  void free(void* item) override;

  // Returns every quick-list item to its block, frees the blocks that are
  // then entirely free, and gives allowance above one block back to the
  // collector's reserve.
  void giveBackQuickList();
  // Whether giveBackQuickList has anything to do: items on the quick list or
  // in the fresh run, or allowance above one block (with neither, F = A).
  bool holdsQuickItems() const {
    return m_quickList || m_freshNext != m_freshEnd ||
           m_quickAllowance > static_cast<int32_t>(m_itemsPerBlock);
  }
  // Frees the unmarked items of a block that waits to be swept.
  void sweepBlock(GCBlock* block);
  // Puts a block on the needsSweep list (off the free list).
  void addToNeedsSweep(GCBlock* block);
  // Mark and queued cleared in every block, free items back to 3; the
  // quick list must have been given back.
  void clearMarks();
  // The sweep's pass over the blocks, in list order from where the last
  // call stopped (beginFinalize starts at the first block): destructors of
  // the unmarked items; blocks with no survivor are detached and linked
  // (through link.next) at *emptyBlocks, blocks whose every used item survived
  // get their marks reset, the rest wait on needsSweep. Stops once the
  // clock reaches deadline; true when every block is finalised.
  void beginFinalize() { m_finalizeNext = m_blocks.first(); }
  bool finalize(GCBlock** emptyBlocks, uint64_t deadline);
  // Returns a detached block's page and bit vector.
  void freeDetachedBlock(GCBlock* block);
  // All of that but the page's return to the heap, which the caller makes
  // (for several adjoining pages at once).
  void releaseDetachedBlock(GCBlock* block);
  // Items handed out (quick-list items are free): every item less those in
  // the blocks' free lists and on the quick list (A - F).
  uint32_t itemsInUse() const {
    return static_cast<uint32_t>(m_totalItems - m_freeInBlocks - (m_quickAllowance - m_quickRoom));
  }
  // Bytes of the unmarked items in the blocks that wait for their lazy
  // sweep: counted in use until that sweep frees them, though no longer
  // reachable.
  uint64_t garbageAwaitingSweep() const;

  // The free-list link of a free item, and setting it: the only reads and
  // writes of a free item's memory (poisoned under the address sanitizer).
  [[gnu::always_inline]] static void* freeLink(const void* item) {
    ASAN_UNPOISON_MEMORY_REGION(item, sizeof(void*));
    void* next = *static_cast<void* const*>(item);
    ASAN_POISON_MEMORY_REGION(item, sizeof(void*));
    return next;
  }
  static void setFreeLink(void* item, void* next) {
    ASAN_UNPOISON_MEMORY_REGION(item, sizeof(void*));
    *static_cast<void**>(item) = next;
    ASAN_POISON_MEMORY_REGION(item, sizeof(void*));
  }

  // Whether the item is one of the fresh run's, not handed out yet: free,
  // though its bits read clear.
  [[gnu::always_inline]] bool inFreshRun(const void* item) const {
    return item >= m_freshNext && item < m_freshEnd;
  }

  [[gnu::always_inline]] static GCBlock* blockOf(const void* item) {
    return reinterpret_cast<GCBlock*>(reinterpret_cast<uintptr_t>(item) & ~uintptr_t(kBlockSize - 1));
  }
  // Index of the item that holds the address (at or after the first item),
  // by a multiply and a shift.
  [[gnu::always_inline]] uint32_t itemIndex(const GCBlock* block, const void* address) const {
    auto offset = static_cast<uint32_t>(static_cast<const char*>(address) - block->items);
    return (offset * m_multiplier) >> m_shift;
  }
  // The same from the address's page offset (at or after the first item),
  // without reading the block's header.
  uint32_t itemIndexAt(uint32_t pageOffset) const {
    return ((pageOffset - m_firstItemOffset) * m_multiplier) >> m_shift;
  }
  static uint32_t bitsAt(const GCBlock* block, uint32_t index) {
    return (block->bits[index >> 3] >> ((index & 7) * 4)) & 15;
  }
  [[gnu::always_inline]] static void setBits(GCBlock* block, uint32_t index, uint32_t value) {
    uint32_t shift = (index & 7) * 4;
    uint32_t& word = block->bits[index >> 3];
    word = (word & ~(15u << shift)) | (value << shift);
  }
  static void orBits(GCBlock* block, uint32_t index, uint32_t value) {
    block->bits[index >> 3] |= value << ((index & 7) * 4);
  }
  static void clearBits(GCBlock* block, uint32_t index, uint32_t value) {
    block->bits[index >> 3] &= ~(value << ((index & 7) * 4));
  }

  // The allocator's state; the collector's sweep and the tests read it.
  base::IntrusiveList<GCBlock, &GCBlock::link> m_blocks;
  base::IntrusiveList<GCBlock, &GCBlock::freeLink> m_freeBlocks;
  base::IntrusiveList<GCBlock, &GCBlock::freeLink> m_needsSweep;
  void* m_quickList = nullptr;
  // The items of the last new block not handed out yet, [m_freshNext,
  // m_freshEnd): free, zero and never linked, with clear bits (state 0).
  // They are on the quick list as far as the allowance and the block's
  // free count go; giving them back sets their free state.
  char* m_freshNext = nullptr;
  char* m_freshEnd = nullptr;
  int32_t m_quickRoom;       // F: room left on the quick list
  int32_t m_quickAllowance;  // A: items the quick list may hold
  uint32_t m_itemsPerBlock;
  uint32_t m_itemSize;
  uint32_t m_bitsBytes;
  uint32_t m_classIndex;
  uint32_t m_firstItemOffset;  // page offset of every block's first item
  bool m_bitsInBlock;
  int32_t m_totalItems = 0;
  int32_t m_numBlocks = 0;
  int32_t m_freeInBlocks = 0;  // the sum of the blocks' freeCount
  uint16_t m_multiplier;
  uint16_t m_shift;
  bool m_containsPointers;
  bool m_isRC;
  bool m_sweepDone = false;
  GCBlock* m_finalizeNext = nullptr;  // the next block a running sweep finalises
  GC* m_gc;
  GCBudget* m_budget;

 private:
  [[gnu::always_inline]] void handOut(void* item, int flags) {
    ASAN_UNPOISON_MEMORY_REGION(item, m_itemSize);
    *static_cast<void**>(item) = nullptr;
    setHandedOut(item, flags);
  }
  // The same for an item of the fresh run, which holds no link and whose
  // bits are clear already: only a finalized item's bit is set.
  [[gnu::always_inline]] void handOutFresh(void* item, int flags) {
    ASAN_UNPOISON_MEMORY_REGION(item, m_itemSize);
    if (flags & kGCFinalize) {
      GCBlock* block = blockOf(item);
      orBits(block, itemIndex(block, item), kGCFinalizeBit);
    }
    ++m_quickRoom;
  }
  [[gnu::always_inline]] void setHandedOut(void* item, int flags) {
    GCBlock* block = blockOf(item);
    setBits(block, itemIndex(block, item), (flags & kGCFinalize) ? kGCFinalizeBit : 0u);
    ++m_quickRoom;
  }
  void budgetExhausted();
  // True while a running sweep has yet to finalise the block: its items'
  // bits still tell this collection's survivors, and its garbage (and free
  // items) are not to be handed out before every destructor of the sweep
  // has run.
  bool awaitsFinalization(const GCBlock* block) const;
  void finalizeBlock(GCBlock* block, GCBlock** emptyBlocks);
  // Tells the collector's sampler of every garbage item of the block.
  void reportGarbage(GCBlock* block);
  [[nodiscard]] GCBlock* makeBlock(bool mayFail);
  void releaseBlock(GCBlock* block);
  void detachBlock(GCBlock* block);
  void pushOnQuickList(GCBlock* block, uint32_t index, void* item);
  void drawAllowance();
  void addToFreeList(GCBlock* block);
  void removeFromFreeList(GCBlock* block);
  void removeFromNeedsSweep(GCBlock* block);
  // The unmarked items of a block (the garbage of a finalised one).
  uint32_t garbageIn(const GCBlock* block) const;
  void returnToBlock(GCBlock* block, uint32_t index, void* item);
  // Returns a free item of the quick list or the fresh run to its block.
  void giveBackItem(void* item);
  // The next item of the quick list, else of the fresh run (not both empty).
  void* takeQuickItem(int flags);
  // The low bit of every nibble of bit-vector word w that describes an item.
  uint32_t validNibbles(uint32_t w) const {
    uint32_t items = m_itemsPerBlock - w * 8;
    return items >= 8 ? 0x11111111u : 0x11111111u & ((1u << (items * 4)) - 1);
  }
};

// Always inline (GC::alloc is, for the same reason).
[[gnu::always_inline]] inline void* GCAlloc::alloc(int flags) {
  if ((m_budget->remaining -= m_itemSize) < 0) budgetExhausted();
  return allocCharged(flags, m_itemSize);
}

[[gnu::always_inline]] inline void* GCAlloc::allocCharged(int flags, uint32_t itemSize) {
  PLUMO_DCHECK(itemSize == m_itemSize);
  // Freed items first (the last one freed is handed out again), then the
  // fresh run.
  if (void* item = m_quickList) {
    m_quickList = freeLink(item);
    handOut(item, flags);
    return item;
  }
  char* fresh = m_freshNext;
  if (fresh == m_freshEnd) return allocSlow(flags);
  m_freshNext = fresh + itemSize;
  handOutFresh(fresh, flags);
  return fresh;
}

}  // namespace gc
