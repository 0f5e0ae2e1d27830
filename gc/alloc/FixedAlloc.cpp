// The fixed-size classes and the whole-page path of non-collected memory.
//
// Allocation and free are constant time: the with-space list gives a block
// with room at once, the never-used tail of a block avoids threading a fresh
// block's free list, and an item's class comes from its block header. The
// owning thread's path takes no lock: a thread finds its group through a
// thread-local record tagged with the set's epoch (a heap made later at the
// same address has another), and a freed item's owner through its block.
#include "gc/alloc/FixedAlloc.h"

#include <array>
#include <atomic>
#include <cstring>
#include <new>

#include "gc/heap/GCHeap.h"
#include "gc/alloc/SystemMemory.h"

namespace gc {

namespace {

// Entry i: the smallest class from 1 on whose items hold 8 * i bytes.
constexpr std::array<uint8_t, kFixedMaxItemSize / 8 + 1> kClassTable = [] {
  std::array<uint8_t, kFixedMaxItemSize / 8 + 1> table{};
  int c = 1;
  for (uint32_t i = 1; i < table.size(); ++i) {
    while (kFixedItemSizes[c] < i * 8) ++c;
    table[i] = static_cast<uint8_t>(c);
  }
  return table;
}();

std::atomic<FixedAllocSet*> g_set{nullptr};
std::atomic<uint64_t> g_epochs{0};

// The calling thread's group of the set with that epoch.
struct ThreadGroup {
  uint64_t epoch = 0;
  FixedAllocGroup* group = nullptr;
};
[[gnu::tls_model("initial-exec")]] thread_local ThreadGroup t_group;

// Gives the thread's group up when the thread ends, so another thread can
// take it over with its blocks (other threads may still hold their items).
struct ThreadGroupRelease {
  bool armed = false;
  ~ThreadGroupRelease() {
    FixedAllocSet* set = g_set.load(std::memory_order_acquire);
    if (!armed || !set || set->epoch != t_group.epoch) return;
    t_group.group->release();
    t_group = {};
  }
};
thread_local ThreadGroupRelease t_release;

}  // namespace

int fixedSizeClass(size_t size) {
  if (size <= 4) return 0;
  return kClassTable[(size + 7) / 8];
}

void FixedAlloc::init(GCHeap* heap, FixedAllocGroup* group, uint32_t itemSize) {
  m_heap = heap;
  m_group = group;
  m_itemSize = itemSize;
  m_itemsPerBlock = fixedItemsPerBlock(itemSize);
}

void* FixedAlloc::alloc(size_t, int flags) {
  FixedAllocGroup* mine = m_heap->fixedAllocs.threadGroup();
  if (mine == m_group) return allocLocal(flags);
  return mine->allocs[this - m_group->allocs].allocLocal(flags);
}

void* FixedAlloc::allocLocal(int flags) {
  if (m_remoteFree.load(std::memory_order_relaxed)) [[unlikely]]
    drainRemote();
  if (m_withSpace.empty()) {
    // The heap call may run callbacks that allocate here again: the lists
    // are consistent across it.
    FixedBlock* block = makeBlock(flags);  // may abort
    if (block) linkBlock(block);
    if (m_withSpace.empty()) {
      if (flags & kFixedMayFail) return nullptr;
      abortInconsistentHeap("Failed to abort");
    }
  }
  FixedBlock* b = m_withSpace.first();
  ++b->usedCount;
  void* item;
  if (b->freeItems) {
    item = b->freeItems;
    b->freeItems = *static_cast<void**>(item);
  } else {
    item = b->untouched;
    b->untouched = b->usedCount == m_itemsPerBlock ? nullptr : b->untouched + m_itemSize;
  }
  if (b->usedCount == m_itemsPerBlock) m_withSpace.remove(b);
  if (flags & kFixedZero) std::memset(item, 0, m_itemSize);
  return item;
}

// The heap flags of a request with these fixed-allocator flags.
static int heapFailFlags(int flags) {
  return ((flags & kFixedMayFail) ? kHeapMayFail : 0) |
         ((flags & kFixedPastSoftLimit) ? kHeapPastSoftLimit : 0);
}

FixedBlock* FixedAlloc::makeBlock(int flags) {
  void* page = heapAllocPages(m_heap, 1, kHeapExpand | heapFailFlags(flags));
  if (!page) return nullptr;
  auto block = new (page) FixedBlock();
  block->itemSize = static_cast<uint16_t>(m_itemSize);
  block->untouched = static_cast<char*>(page) + sizeof(FixedBlock);
  block->owner = this;
  return block;
}

// Under the class lock: the block joins the all-blocks list at the end and
// the with-space list at the head.
void FixedAlloc::linkBlock(FixedBlock* block) {
  m_maxAlloc += m_itemsPerBlock;
  m_blocks.pushBack(block);
  m_withSpace.pushFront(block);
}

void FixedAlloc::unlinkBlock(FixedBlock* block) {
  m_maxAlloc -= m_itemsPerBlock;
  m_blocks.remove(block);
  if (m_withSpace.contains(block)) m_withSpace.remove(block);
}

void FixedAlloc::free(void* item) {
  if (m_group->ownedByCurrentThread()) {
    freeLocal(item);
  } else {
    freeRemote(item);
  }
}

void FixedAlloc::freeLocal(void* item) {
  FixedBlock* b = blockOf(item);
  *static_cast<void**>(item) = b->freeItems;
  b->freeItems = item;
  if (b->usedCount == m_itemsPerBlock) m_withSpace.pushFront(b);
  if (--b->usedCount != 0) return;
  unlinkBlock(b);
  heapFreePages(m_heap, b, true);
}

void FixedAlloc::freeRemote(void* item) {
  void* head = m_remoteFree.load(std::memory_order_relaxed);
  do {
    *static_cast<void**>(item) = head;
  } while (
      !m_remoteFree.compare_exchange_weak(head, item, std::memory_order_seq_cst, std::memory_order_relaxed));
  // The push and this read pair with the owner's release of its claim and
  // its later look at the lists: one of the two sees the other's write, so
  // no item stays behind in a group that nobody drains.
  if (m_group->m_claim.load(std::memory_order_seq_cst) == 0) m_group->drainUnowned();
}

// The list is newest first: reversed, the items return in the order they
// were freed, as if freed by the owner.
void FixedAlloc::drainRemote() {
  void* newest = m_remoteFree.exchange(nullptr, std::memory_order_acquire);
  void* item = nullptr;
  while (newest) {
    void* next = *static_cast<void**>(newest);
    *static_cast<void**>(newest) = item;
    item = newest;
    newest = next;
  }
  while (item) {
    void* next = *static_cast<void**>(item);
    freeLocal(item);
    item = next;
  }
}

void FixedAlloc::releaseBlocks() {
  FixedBlock* b = m_blocks.first();
  m_blocks.forget();
  m_withSpace.forget();
  m_maxAlloc = 0;
  m_remoteFree.store(nullptr);
  while (b) {
    FixedBlock* next = m_blocks.next(b);
    heapFreePages(m_heap, b, false);
    b = next;
  }
}

// Items on the remote list are free, though their blocks still count them.
uint64_t FixedAlloc::bytesInUse() const {
  uint64_t bytes = 0;
  for (const FixedBlock* b : m_blocks) bytes += uint64_t(b->usedCount) * m_itemSize;
  for (void* item = m_remoteFree.load(std::memory_order_acquire); item; item = *static_cast<void**>(item)) {
    bytes -= m_itemSize;
  }
  return bytes;
}

void FixedAllocGroup::init(GCHeap* heap) {
  for (int c = 0; c < kFixedClassCount; ++c) allocs[c].init(heap, this, kFixedItemSizes[c]);
}

bool FixedAllocGroup::tryClaim() {
  uintptr_t none = 0;
  return m_claim.compare_exchange_strong(none, currentThreadToken(), std::memory_order_seq_cst);
}

void FixedAllocGroup::release() {
  for (FixedAlloc& a : allocs) a.drainRemote();
  m_claim.store(0, std::memory_order_seq_cst);
  for (FixedAlloc& a : allocs) {
    if (a.hasRemoteItems()) {
      drainUnowned();
      return;
    }
  }
}

void FixedAllocGroup::drainUnowned() {
  // Whoever holds the claim otherwise drains on its own.
  while (tryClaim()) {
    for (FixedAlloc& a : allocs) a.drainRemote();
    m_claim.store(0, std::memory_order_seq_cst);
    bool pending = false;
    for (FixedAlloc& a : allocs) pending = pending || a.hasRemoteItems();
    if (!pending) return;
  }
}

void FixedAllocSet::init(GCHeap* owner) {
  heap = owner;
  FixedAllocGroup::init(owner);
  largePages.store(0);
  epoch = g_epochs.fetch_add(1) + 1;
  g_set.store(this, std::memory_order_release);
}

void FixedAllocSet::releaseBlocks() {
  g_set.store(nullptr);
  FixedAllocGroup* g = this;
  while (g) {
    FixedAllocGroup* next = g->m_next.load();
    for (FixedAlloc& a : g->allocs) a.releaseBlocks();
    if (g != this) {
      g->~FixedAllocGroup();
      systemDelete(g);
    }
    g = next;
  }
  m_next.store(nullptr);
  m_claim.store(0);
}

uint64_t FixedAllocSet::bytesInUse() const {
  uint64_t bytes = uint64_t(largePages.load()) * kBlockSize;
  for (const FixedAllocGroup* g = this; g; g = g->m_next.load(std::memory_order_acquire)) {
    for (const FixedAlloc& a : g->allocs) bytes += a.bytesInUse();
  }
  return bytes;
}

uint64_t FixedAllocSet::blockPages() const {
  uint64_t pages = 0;
  for (const FixedAllocGroup* g = this; g; g = g->m_next.load(std::memory_order_acquire)) {
    for (const FixedAlloc& a : g->allocs) {
      if (a.m_itemsPerBlock) pages += a.m_maxAlloc / a.m_itemsPerBlock;
    }
  }
  return pages;
}

FixedAllocGroup* FixedAllocSet::threadGroup() {
  if (t_group.epoch == epoch) [[likely]]
    return t_group.group;
  return claimGroup();
}

// A thread's first use of this heap: it takes over a group that no thread
// holds (drained, with its blocks), else a new one.
FixedAllocGroup* FixedAllocSet::claimGroup() {
  FixedAllocGroup* group = nullptr;
  groupsLock.lock();
  for (FixedAllocGroup* g = this; g && !group; g = g->m_next.load(std::memory_order_relaxed)) {
    if (g->tryClaim()) group = g;
  }
  groupsLock.unlock();
  if (!group) {
    // Made outside the lock: the C allocator may ask the heap for memory.
    group = new (mallocWithRetry(sizeof(FixedAllocGroup))) FixedAllocGroup;
    group->init(heap);
    (void)group->tryClaim();  // no other thread can see the new group yet
    groupsLock.lock();
    FixedAllocGroup* last = this;
    while (FixedAllocGroup* next = last->m_next.load(std::memory_order_relaxed)) last = next;
    last->m_next.store(group, std::memory_order_release);
    groupsLock.unlock();
  }
  t_group = {epoch, group};
  t_release.armed = true;
  for (FixedAlloc& a : group->allocs) a.drainRemote();
  return group;
}

FixedAllocSet* fixedAllocSet() { return g_set.load(std::memory_order_acquire); }

void* fixedMalloc(size_t size) {
  FixedAllocSet* set = fixedAllocSet();
  if (size <= kFixedMaxItemSize) return set->threadGroup()->allocs[fixedSizeClass(size)].allocLocal(0);
  return fixedLargeAlloc(set, size, 0);
}

void fixedFree(void* pointer) {
  if (!pointer) return;
  if ((reinterpret_cast<uintptr_t>(pointer) & 4095) == 0) {
    fixedLargeFree(fixedAllocSet(), pointer);
    return;
  }
  FixedAlloc::blockOf(pointer)->owner->free(pointer);
}

void* fixedLargeAlloc(FixedAllocSet* set, size_t size, int flags) {
  if (size >= kFixedLargeLimit) abortTooLargeAllocation();
  auto pages = static_cast<uint32_t>((size + kBlockSize - 1) / kBlockSize);
  int heapFlags = kHeapExpand | ((flags & kFixedZero) ? kHeapZero : 0) | heapFailFlags(flags);
  void* p = heapAllocPages(set->heap, pages, heapFlags);
  if (p) set->largePages += pages;
  return p;
}

void fixedLargeFree(FixedAllocSet* set, void* pointer) {
  auto pages = static_cast<uint32_t>(heapSizeOfRun(set->heap, pointer) / kBlockSize);
  if (pages == 0) return;
  set->largePages -= pages;
  heapFreePages(set->heap, pointer, true);
}

size_t fixedLargeSize(FixedAllocSet* set, const void* pointer) { return heapSizeOfRun(set->heap, pointer); }

}  // namespace gc
