// Non-collected memory in fixed-size classes: groups of 41 allocators that
// carve heap pages into equal items, and whole heap pages for requests above
// 2032 bytes.
//
// A block is one heap page whose first bytes are a FixedBlock header; the
// items follow it, so items per block are (4096 - sizeof(FixedBlock)) /
// item size. The block of an item is its address with the low 12 bits
// cleared; a page-aligned pointer therefore never denotes an item and marks a
// whole-page block. Class 0 serves requests of up to 4 bytes with 8-byte
// items (room for the free-list link on 64-bit), class 1 those of 5 to 8
// bytes; above that the class of s bytes is table[(s + 7) / 8].
//
// Threads: a group of allocators belongs to at most one thread at a time
// (its claim), and only that thread touches its blocks and lists, without a
// lock. The set's own group serves the first thread; others get a group of
// their own. An item freed by another thread goes on its allocator's remote
// list (lock-free), which the owner drains when it next allocates from that
// class; a group whose thread has ended is drained by whoever frees into it,
// and taken over by the next thread that needs a group.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/IntrusiveList.h"
#include "gc/heap/SpinLock.h"

namespace gc {

struct GCHeap;
class FixedAlloc;

constexpr int kFixedClassCount = 41;
constexpr uint32_t kFixedMaxItemSize = 2032;
constexpr size_t kFixedLargeLimit = 0xFFFFF000;  // larger requests abort

// Flags of FixedAlloc::alloc and fixedLargeAlloc.
enum FixedAllocFlags : int {
  kFixedZero = 1,
  kFixedMayFail = 2,
  // With kFixedMayFail: null only when no page can be had, not merely
  // because the heap is over its soft limit (memory the caller cannot do
  // without, which it would rather end the process than go without).
  kFixedPastSoftLimit = 4,
};

struct FixedBlock {
  void* freeItems;                       // returned items, linked through their first word
  char* untouched;                       // next never-used item; null once filled to the end
  base::ListLink<FixedBlock> blockLink;  // all blocks of the class, oldest first
  uint16_t usedCount;
  uint16_t itemSize;
  base::ListLink<FixedBlock> spaceLink;  // the blocks with room
  FixedAlloc* owner;
};

// Item size of each class, smallest first.
inline constexpr uint32_t kFixedItemSizes[kFixedClassCount] = {
    8,   8,   16,  24,  32,  40,  48,  56,  64,  72,  80,  88,  96,  104, 112, 120, 128, 144,  160,  176, 184,
    192, 200, 208, 224, 232, 248, 264, 288, 312, 336, 368, 400, 448, 504, 576, 672, 808, 1016, 1352, 2032};
// The class that serves a request of size bytes (size <= 2032).
int fixedSizeClass(size_t size);
constexpr uint32_t fixedItemsPerBlock(uint32_t itemSize) {
  return (4096 - static_cast<uint32_t>(sizeof(FixedBlock))) / itemSize;
}

struct FixedAllocGroup;

class FixedAlloc {
 public:
  void init(GCHeap* heap, FixedAllocGroup* group, uint32_t itemSize);
  // One item of this class; kFixedZero zeroes it, kFixedMayFail allows a
  // null result. A thread that does not own this allocator's group is
  // served by its own allocator of the same class.
  [[nodiscard]] void* alloc(size_t size, int flags);
  // Returns an item of this class from any thread; an emptied block goes
  // back to the heap (at once when the owning thread frees it).
  void free(void* item);
  // Returns every block to the heap, items in use or not (heap teardown).
  void releaseBlocks();
  uint64_t bytesInUse() const;
  static FixedBlock* blockOf(const void* item) {
    return reinterpret_cast<FixedBlock*>(reinterpret_cast<uintptr_t>(item) & ~uintptr_t(4095));
  }

  // The owning thread's side: no lock, no atomic read-modify-write.
  [[nodiscard]] void* allocLocal(int flags);
  void freeLocal(void* item);
  // Another thread's free: the item joins the remote list.
  void freeRemote(void* item);
  // Returns the remote list's items to their blocks (owner only).
  void drainRemote();
  bool hasRemoteItems() const { return m_remoteFree.load(std::memory_order_seq_cst) != nullptr; }

  GCHeap* m_heap = nullptr;
  FixedAllocGroup* m_group = nullptr;
  uint32_t m_itemsPerBlock = 0;
  uint32_t m_itemSize = 0;
  base::IntrusiveList<FixedBlock, &FixedBlock::blockLink> m_blocks;
  base::IntrusiveList<FixedBlock, &FixedBlock::spaceLink> m_withSpace;  // blocks with room
  uint32_t m_maxAlloc = 0;                                              // items of all blocks
  bool m_isFixedAllocSafe = true;                                       // no lock is held across heap calls
  // Items freed by other threads, linked through their first word.
  std::atomic<void*> m_remoteFree{nullptr};

 private:
  [[nodiscard]] FixedBlock* makeBlock(int flags);
  void linkBlock(FixedBlock* block);
  void unlinkBlock(FixedBlock* block);
};

// The 41 classes that one thread at a time allocates from.
struct FixedAllocGroup {
  void init(GCHeap* heap);
  // True when the calling thread holds the claim.
  bool ownedByCurrentThread() const {
    return m_claim.load(std::memory_order_relaxed) == currentThreadToken();
  }
  [[nodiscard]] bool tryClaim();
  // Drains the remote lists, then gives up the claim.
  void release();
  // Drains a group that no thread holds (after a remote free into it).
  void drainUnowned();

  FixedAlloc allocs[kFixedClassCount];
  std::atomic<uintptr_t> m_claim{0};  // the owning thread's token, 0: none
  std::atomic<FixedAllocGroup*> m_next{nullptr};
};

// The heap's allocators: its own group first, then those made for further
// threads (C-library records, appended under the lock, freed with the set).
struct FixedAllocSet : FixedAllocGroup {
  void init(GCHeap* heap);
  void releaseBlocks();
  // Items in use times their size, plus the whole pages of large requests.
  uint64_t bytesInUse() const;
  // Pages held by the size classes of every group.
  uint64_t blockPages() const;
  // The calling thread's group: claimed (or made) on its first use.
  FixedAllocGroup* threadGroup();

  GCHeap* heap = nullptr;
  std::atomic<uint32_t> largePages{0};
  uint64_t epoch = 0;   // tells a thread's group of an earlier heap from this one's
  SpinLock groupsLock;  // the list of groups; never held across a heap call

 private:
  FixedAllocGroup* claimGroup();
};

// The set of the process heap, or null without a heap.
FixedAllocSet* fixedAllocSet();

// An item of the smallest fitting class (never zeroed, never null); whole
// pages above 2032 bytes. The heap must exist.
[[nodiscard]] void* fixedMalloc(size_t size);
void fixedFree(void* pointer);
[[nodiscard]] void* fixedLargeAlloc(FixedAllocSet* set, size_t size, int flags);
void fixedLargeFree(FixedAllocSet* set, void* pointer);
size_t fixedLargeSize(FixedAllocSet* set, const void* pointer);

}  // namespace gc
