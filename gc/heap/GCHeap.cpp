// The page heap: creation and teardown, the allocation path with its limits,
// memory-status dispatch, release requests and the out-of-memory abort.
//
// The heap lives in static storage and is re-created freely (tests do it
// many times per process). The abort opens the heap lock itself before it
// throws; lock scopes on the way out see that the lock is no longer theirs.
#include "gc/heap/GCHeap.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <new>

#include "gc/heap/HeapEntry.h"
#include "gc/report/HeapLog.h"

namespace gc {
namespace {

// Hands out runs of pages from a single heap object built in static storage, and turns memory
// pressure into callbacks or an abort. An allocation tries the free runs, then expansion, then a
// release request to the callbacks, and expansion once more; a request that must not fail then
// ends in heapOutOfMemoryAbort, which throws. Under the heap lock, a nonzero lockOwner means that
// a callout or list update is running, which holds back release requests and limit checks. The
// abort resets this state and opens the lock before it throws, so each scope restores its part
// only while its thread still holds the lock.
alignas(GCHeap) unsigned char g_heapStorage[sizeof(GCHeap)];
std::atomic<GCHeap*> g_heap{nullptr};

constexpr uint64_t kDefaultArenaBytes = uint64_t(32) << 30;
constexpr uint64_t kMinimumArenaBytes = uint64_t(64) << 20;

// The arena holds four times the hard limit (room for regions to come and
// go), within [64 MB, 32 GB].
size_t arenaBytesFor(const HeapConfig& config) {
  if (config.hardLimitBlocks == kNoHardLimit) return kDefaultArenaBytes;
  // Widened to 64 bits before multiplying, so that a large block count cannot wrap before it is
  // clamped.
  uint64_t bytes = uint64_t(config.hardLimitBlocks) * kBlockSize * 4;
  if (bytes < kMinimumArenaBytes) bytes = kMinimumArenaBytes;
  if (bytes > kDefaultArenaBytes) bytes = kDefaultArenaBytes;
  return static_cast<size_t>(bytes);
}

void raisePeak(GCHeap* heap) {
  uint64_t bytes = uint64_t(heap->committedPages()) * kBlockSize;
  if (bytes > heap->peakCommittedBytes) heap->peakCommittedBytes = bytes;
}

// Whether committing extraPages more would pass a limit; reaching it exactly does not count. With
// 90 pages committed and a hard limit of 100, 10 more fit and 11 do not. A soft limit of 0 means
// none.
bool exceedsLimits(GCHeap* heap, uint32_t extraPages) {
  uint64_t after = uint64_t(heap->committedPages()) + extraPages;
  uint32_t soft = heap->config.softLimitBlocks;
  return after > heap->config.hardLimitBlocks || (soft && after > soft);
}

// Marks the calling thread as the one calling out of the heap (or updating
// a list) for a scope, restoring the previous owner afterwards.
class LockOwnerScope {
 public:
  explicit LockOwnerScope(GCHeap* heap)
      : m_heap(heap), m_previous(heap->lockOwner.exchange(currentThreadToken())) {}
  ~LockOwnerScope() {
    // After an abort the lock is open and the owner already 0; storing the previous owner then
    // could overwrite the mark of another thread that has since taken the lock.
    if (m_heap->lock.heldByCurrentThread()) m_heap->lockOwner.store(m_previous);
  }
  LockOwnerScope(const LockOwnerScope&) = delete;
  LockOwnerScope& operator=(const LockOwnerScope&) = delete;

 private:
  GCHeap* m_heap;
  uintptr_t m_previous;
};

// Silences notifications for a scope when asked to (they stay off when
// they already were), restoring them afterwards.
class NotificationScope {
 public:
  NotificationScope(GCHeap* heap, bool silence) : m_heap(heap), m_saved(heap->notificationsEnabled) {
    if (silence) heap->notificationsEnabled = false;
  }
  ~NotificationScope() {
    if (m_heap->lock.heldByCurrentThread()) m_heap->notificationsEnabled = m_saved;
  }
  NotificationScope(const NotificationScope&) = delete;
  NotificationScope& operator=(const NotificationScope&) = delete;

 private:
  GCHeap* m_heap;
  bool m_saved;
};

// Sends a status notice to the callbacks, starting at the list's cursor but leaving it in place,
// so that only release requests rotate it. The owner mark keeps a callback's own allocations from
// starting nested release requests.
void notifyCallbacks(GCHeap* heap, MemoryStatus oldStatus, MemoryStatus newStatus) {
  LockOwnerScope owner(heap);
  heap->oomCallbacks.forEachFromCursor(
      [&](OOMCallback* callback) {
        callback->memoryStatus(oldStatus, newStatus);
        return true;
      },
      false);
}

// One status change with its dispatch.
void dispatchStatus(GCHeap* heap, MemoryStatus status) {
  if (!heap->notificationsEnabled) return;
  // During a callout or list update, a repeat of the current status is dropped; outside one it is
  // announced again.
  if (heap->lockOwner.load() != 0 && status == heap->status.load()) return;
  MemoryStatus old = heap->status.exchange(status);
  notifyCallbacks(heap, old, status);
}

// Runs after a successful allocation, when the committed count may already be over a limit. It
// first asks callbacks for memory, then aborts if the hard limit is still exceeded, or announces a
// soft limit that is still exceeded.
void heapCheckLimits(GCHeap* heap) {
  if (heap->status.load() == MemoryStatus::Abort || heap->lockOwner.load() != 0) return;
  const HeapConfig& config = heap->config;
  uint32_t committed = heap->committedPages();
  uint32_t want;
  if (config.softLimitBlocks && committed > config.softLimitBlocks) {
    want = committed - config.softLimitBlocks;
  } else if (committed > config.hardLimitBlocks) {
    // Asks for the excess plus a tenth of the hard limit, to leave some room: with 1050 pages
    // committed, a limit of 1000 and no soft limit, that is 50 + 100 = 150.
    want = (committed - config.hardLimitBlocks) + config.hardLimitBlocks / 10;
  } else {
    return;
  }
  if (want) heapReleaseMemory(heap, want);
  committed = heap->committedPages();
  if (committed > config.hardLimitBlocks) heapOutOfMemoryAbort(heap);
  if (config.softLimitBlocks && heap->status.load() == MemoryStatus::Normal &&
      committed > config.softLimitBlocks && heap->lockOwner.load() == 0) {
    heapStatusChange(heap, MemoryStatus::SoftLimitExceeded);
  }
}

// Logs every run still in use apart from the heap's own bookkeeping.
void logUnfreedBlocks(GCHeap* heap) {
  for (uint32_t i = 0; i < heap->numBlocks;) {
    PageRun* run = heap->blocks + i;
    // Steps from run to run by the size in the first record; a record of size 0 still advances by
    // one, so the loop ends.
    i += run->size ? run->size : 1;
    if (run->isFree() || run->base == reinterpret_cast<char*>(heap->blocks)) continue;
    bool recordPage = false;
    for (RegionRecordPage* p = heap->regionPages; p; p = p->next) {
      if (reinterpret_cast<char*>(p) == run->base) recordPage = true;
    }
    if (!recordPage) heapLog("Block 0x%" PRIxPTR " not freed\n", reinterpret_cast<uintptr_t>(run->base));
  }
}

}  // namespace

GCHeap::GCHeap(const HeapConfig& configuration)
    : systemPageSize(gc::systemPageSize()), config(configuration) {
  fixedAllocs.init(this);
  for (PageRun& list : freeLists) {
    std::memset(&list, 0, sizeof list);
    // Each list head is a sentinel linked to itself, which is the empty state of a circular list.
    list.prev = list.next = &list;
  }
  entryKeyValid = threadLocalCreate(&entryKey);
  // A failed reservation leaves arena.base() null, which heapCreate checks.
  (void)arena.create(arenaBytesFor(config));
}

GCHeap::~GCHeap() {
  // Collectors hear of the end first, while the page records and the arena still exist.
  collectors.forEachFromCursor(
      [](HeapCollector* collector) {
        collector->heapDestroyed();
        return true;
      },
      false);
  collectors.release();
  oomCallbacks.release();
  fixedAllocs.releaseBlocks();
  if (g_heap.load() == this) g_heap.store(nullptr);
  uint32_t arrayPages = 0;
  if (blocks) arrayPages = findPageRecord(this, blocks)->size;
  // Pages beyond the heap's own bookkeeping were not returned: with 3 array pages, 1 region record
  // page and numAlloc at 6, 2 are left. This must run before the arena is unmapped, because it
  // reads the page records.
  if (numAlloc != arrayPages + regionRecordPages && status.load() != MemoryStatus::Abort && config.logHeap) {
    logUnfreedBlocks(this);
  }
  // A collector the heap outlived (an abort leaves its blocks behind) may
  // have left free items poisoned: the arena's next user sees none of it.
  for (HeapRegion* region = regions; region; region = region->next) {
    ASAN_UNPOISON_MEMORY_REGION(region->base, size_t(region->commitTop - region->base));
  }
  arena.destroy();
  if (entryKeyValid) {
    // Thread-local storage reaches only the calling thread's record; its heap pointer is cleared
    // before the key goes.
    if (auto record = static_cast<HeapEntryRecord*>(threadLocalGet(entryKey))) record->heap = nullptr;
    threadLocalDelete(entryKey);
  }
}

GCHeap* heapInstance() { return g_heap.load(std::memory_order_acquire); }

GCHeap* heapCreate(const HeapConfig& config) {
  if (heapInstance()) return nullptr;
  auto heap = new (g_heapStorage) GCHeap(config);
  bool grown = false;
  if (heap->arena.base() && heap->entryKeyValid) {
    ReentrantLockScope lock(heap->lock);
    if (exceedsLimits(heap, config.initialBlocks)) heapReleaseMemory(heap, config.initialBlocks);
    grown = heapExpand(heap, config.initialBlocks);
    if (grown) raisePeak(heap);
  }
  // Published even if the first expansion failed, so that heapDestroy can find the object and tear
  // it down after the abort. Until then heapCreate returns null.
  g_heap.store(heap, std::memory_order_release);
  if (!grown) heapOutOfMemoryAbort(heap);
  return heap;
}

// The heap was built by placement new in static storage, so only the destructor runs and the
// storage can hold the next heap.
void heapDestroyLocked(GCHeap* heap) { heap->~GCHeap(); }

size_t heapDestroy() {
  heapEntryLock().lock();
  GCHeap* heap = heapInstance();
  size_t held = 0;
  if (heap) {
    // Read before the teardown, which releases the blocks being counted.
    held = static_cast<size_t>(heap->fixedAllocs.bytesInUse());
    heapDestroyLocked(heap);
  }
  heapEntryLock().unlock();
  return held;
}

// Passing a limit does not refuse the expansion here; it only prompts a release request first.
// heapAllocPages judges the result afterwards through heapCheckLimits. False means that heapExpand
// itself failed.
bool heapExpandWithinLimits(GCHeap* heap, uint32_t pages, bool toHugePage) {
  if (exceedsLimits(heap, pages)) heapReleaseMemory(heap, pages);
  if (!heapExpand(heap, pages, toHugePage)) return false;
  raisePeak(heap);
  return true;
}

void* heapAllocPages(GCHeap* heap, uint32_t pages, int flags) {
  if (pages == 0) pages = 1;
  bool zero = (flags & kHeapZero) != 0;
  char* base = nullptr;
  {
    ReentrantLockScope lock(heap->lock);
    // With notifications silenced, heapReleaseMemory returns at once, so the later attempts below
    // run without any callback having been asked.
    NotificationScope quiet(heap, (flags & kHeapNoNotify) != 0);
    bool expand = (flags & kHeapExpand) != 0;
    bool toHugePage = (flags & kHeapExpandToHugePage) != 0;
    PageRun* run = allocBlock(heap, pages, zero);
    if (!run && expand && heapExpandWithinLimits(heap, pages, toHugePage))
      run = allocBlock(heap, pages, zero);
    if (!run) {
      // Callbacks may have freed runs or brought the committed count down, so both the free lists
      // and expansion are worth a second try.
      heapReleaseMemory(heap, pages);
      run = allocBlock(heap, pages, zero);
    }
    if (!run && expand && heapExpandWithinLimits(heap, pages, toHugePage))
      run = allocBlock(heap, pages, zero);
    if (run) {
      base = run->base;
      heap->numAlloc += pages;
      heap->inUsePeak = std::max(heap->inUsePeak, heap->numAlloc);
      // Comes after the run is counted in numAlloc, since callbacks started from here may allocate
      // and free pages themselves.
      heapCheckLimits(heap);
    } else if (!(flags & kHeapMayFail)) {
      heapOutOfMemoryAbort(heap);
    }
  }
  if (!base) return nullptr;
  // A request that may fail does fail while the soft limit is exceeded.
  if ((flags & (kHeapMayFail | kHeapPastSoftLimit)) == kHeapMayFail &&
      heap->status.load() == MemoryStatus::SoftLimitExceeded) {
    heapFreePages(heap, base, true);
    return nullptr;
  }
  // Cleared after this function's lock scope has closed, so a large run does not hold up other
  // threads unless the caller holds the lock too.
  if (zero) clearPages(base, pages);
  return base;
}

void heapFreePages(GCHeap* heap, void* address, bool notify) {
  ReentrantLockScope lock(heap->lock);
  NotificationScope quiet(heap, !notify);
  PageRun* run = findPageRecord(heap, address);
  // Only the start of a run in use can be returned.
  if (!run || run->base != address || run->isFree()) return;
  heap->numAlloc -= run->size;
  freeBlock(heap, run);
}

void heapFreeAdjoiningRuns(GCHeap* heap, void* address, uint32_t pages, bool notify) {
  ReentrantLockScope lock(heap->lock);
  NotificationScope quiet(heap, !notify);
  PageRun* run = findPageRecord(heap, address);
  // The adjoining runs are joined under the first record, so that one subtraction and one
  // freeBlock return them together. If the join is refused, nothing is freed.
  if (!run || run->base != address || !joinRunsInUse(heap, run, pages)) return;
  heap->numAlloc -= run->size;
  freeBlock(heap, run);
}

void heapReleaseMemory(GCHeap* heap, uint32_t pages) {
  ReentrantLockScope lock(heap->lock);
  // Requests go out only from the Normal status and outside any callout, so a callback that
  // allocates cannot re-enter this loop.
  if (heap->lockOwner.load() != 0 || heap->status.load() != MemoryStatus::Normal ||
      !heap->notificationsEnabled) {
    return;
  }
  LockOwnerScope owner(heap);
  uint32_t start = heap->committedPages();
  heap->oomCallbacks.forEachFromCursor(
      [&](OOMCallback* callback) {
        callback->memoryStatus(MemoryStatus::ReleaseRequest, MemoryStatus::ReleaseRequest);
        heapDecommit(heap);
        uint32_t now = heap->committedPages();
        // Stops once more than the wanted pages are gone: from 500 with 40 wanted, 460 goes on and
        // 459 stops. The first test guards the unsigned subtraction, as a callback may have made
        // the heap grow. The moved cursor lets the next request start with the following callback.
        return !(now < start && start - now > pages);
      },
      true);
}

void heapStatusChange(GCHeap* heap, MemoryStatus status) {
  dispatchStatus(heap, status);
  // Callbacks may have freed enough during the notice to bring the heap back under the soft limit.
  if (status != MemoryStatus::Normal) heapReturnToNormal(heap);
}

void heapReturnToNormal(GCHeap* heap) {
  MemoryStatus status = heap->status.load();
  uint32_t soft = heap->config.softLimitBlocks;
  if (status == MemoryStatus::Normal || status == MemoryStatus::Abort || !soft) return;
  if (heap->committedPages() <= soft) dispatchStatus(heap, MemoryStatus::Normal);
}

void heapReevaluateStatus(GCHeap* heap) {
  ReentrantLockScope lock(heap->lock);
  // Inside a callout the status is left alone.
  if (heap->lockOwner.load() == 0) heapReturnToNormal(heap);
}

void heapSetLimits(GCHeap* heap, uint32_t softLimitBlocks, uint32_t hardLimitBlocks) {
  ReentrantLockScope lock(heap->lock);
  heap->config.softLimitBlocks = softLimitBlocks;
  heap->config.hardLimitBlocks = hardLimitBlocks;
  // Only a return to Normal can happen here; a limit lowered below the committed count takes
  // effect at the next heapCheckLimits.
  heapReevaluateStatus(heap);
}

void heapNotifyAbort(GCHeap* heap) {
  ReentrantLockScope lock(heap->lock);
  if (heap->status.load() != MemoryStatus::Abort || heap->abortNotified) return;
  // Set before the callbacks run, so that an abort raised by one of them does not start a second
  // notice.
  heap->abortNotified = true;
  // The thread is leaving its landing point: a callback that runs out of
  // memory again has nowhere else to land, and must not escape the leaving
  // scope's destructor. Its abort ends the notice.
  try {
    notifyCallbacks(heap, heap->statusBeforeAbort.load(), MemoryStatus::Abort);
  } catch (const HeapAbort&) {
  }
}

namespace {

template <class T>
void addToList(GCHeap* heap, IterableListOf<T>& list, T* item) {
  ReentrantLockScope lock(heap->lock);
  LockOwnerScope owner(heap);
  if (!list.add(item)) heapOutOfMemoryAbort(heap);
}

template <class T>
void removeFromList(GCHeap* heap, IterableListOf<T>& list, T* item) {
  ReentrantLockScope lock(heap->lock);
  LockOwnerScope owner(heap);
  list.remove(item);
}

}  // namespace

void heapAddOOMCallback(GCHeap* heap, OOMCallback* callback) {
  if (heap) addToList(heap, heap->oomCallbacks, callback);
}

void heapRemoveOOMCallback(GCHeap* heap, OOMCallback* callback) {
  if (heap) removeFromList(heap, heap->oomCallbacks, callback);
}

void heapAddCollector(GCHeap* heap, HeapCollector* gc) {
  if (heap) addToList(heap, heap->collectors, gc);
}

void heapRemoveCollector(GCHeap* heap, HeapCollector* gc) {
  if (!heap) return;
  removeFromList(heap, heap->collectors, gc);
  HeapEntryRecord* record = heapCurrentEntryRecord();
  // Otherwise a later abort on this thread would call into a collector that is no longer
  // registered.
  if (record && record->currentGC == gc) record->currentGC = nullptr;
}

// Records the abort, resets the lock state, then undoes the thread's pending work and throws. A
// null heap skips straight to the log line and the throw. A nonzero oomExitStatus ends the process
// before any collector or unwind record is called.
void heapOutOfMemoryAbort(GCHeap* heap) {
  HeapEntryRecord* record = nullptr;
  if (heap) {
    MemoryStatus before = heap->status.exchange(MemoryStatus::Abort);
    // A repeated abort keeps the status from before the first one, which heapNotifyAbort reports
    // as the old status.
    if (before != MemoryStatus::Abort) heap->statusBeforeAbort.store(before);
    record = heapCurrentEntryRecord();
  }
  heapLog("error: out of memory\n");
  if (heap && heap->lock.heldByCurrentThread()) {
    // The frames that would restore these are skipped by the unwinding.
    heap->notificationsEnabled = true;
    heap->lockOwner.store(0);
    heap->lock.unlock();
  }
  if (heap && heap->config.oomExitStatus != 0) std::exit(heap->config.oomExitStatus);
  if (record) {
    if (record->collectingGC) {
      record->collectingGC->abort();
      record->collectingGC = nullptr;
    }
    if (record->currentGC) record->currentGC->abort();
    while (AbortUnwindObject* head = record->abortUnwind.first()) {
      head->unwind();
      // A record may have unlinked itself in unwind(); if it is still first it is popped here, or
      // the loop would meet it again.
      if (record->abortUnwind.first() == head) popAbortUnwind(record, head);
    }
  }
  throw HeapAbort{};
}

void abortInconsistentHeap(const char* text) {
  heapLog("Inconsistent heap state: %s\n", text);
  heapOutOfMemoryAbort(heapInstance());
}

void abortTooLargeAllocation() {
  heapLog("Implementation limit exceeded: attempting to allocate too-large object\n");
  heapOutOfMemoryAbort(heapInstance());
}

}  // namespace gc
