// The process-wide page heap: the one source of memory of the managed
// runtime. It hands out runs of 4096-byte pages, enforces the hard and soft
// limits on committed pages, tells registered callbacks of memory status,
// and owns the out-of-memory abort.
//
// Lock order: a collector's lock before the heap lock; the heap's release
// path holds the heap lock and only tries collector locks; a size-class lock
// is released before the heap is called. C below is the number of committed
// pages, numBlocks - numDecommitted. Fields change only under the heap lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "gc/heap/AddressArena.h"
#include "gc/alloc/FixedAlloc.h"
#include "gc/heap/HeapCollector.h"
#include "gc/heap/HeapConfig.h"
#include "gc/containers/IterableList.h"
#include "gc/heap/OOMCallback.h"
#include "gc/heap/PageRun.h"
#include "gc/heap/SpinLock.h"
#include "gc/heap/ThreadLocal.h"

namespace gc {

// Flags of heapAllocPages.
enum HeapAllocFlags : int {
  kHeapExpand = 1,             // may grow the heap
  kHeapZero = 2,               // zero the pages
  kHeapMayFail = 8,            // null instead of the abort; null while over the soft limit
  kHeapNoNotify = 16,          // no status dispatch or release request during the call
  kHeapPastSoftLimit = 32,     // with kHeapMayFail: served over the soft limit too
  kHeapExpandToHugePage = 64,  // with kHeapExpand: grow up to the next 2 MB boundary
};

struct GCHeap {
  explicit GCHeap(const HeapConfig& config);
  ~GCHeap();
  GCHeap(const GCHeap&) = delete;
  GCHeap& operator=(const GCHeap&) = delete;

  uint32_t committedPages() const { return numBlocks - numDecommitted; }

  uint32_t systemPageSize;
  AddressArena arena;  // every page of the heap lies in it
  HeapRegion* regions = nullptr;
  FixedAllocSet fixedAllocs;
  HeapRegion* spareRegions = nullptr;
  char* regionCursor = nullptr;  // next record in the set-aside page, or null
  RegionRecordPage* regionPages = nullptr;
  PageRun* blocks = nullptr;
  uint32_t numBlocks = 0;
  uint32_t numDecommitted = 0;
  uint32_t regionRecordPages = 0;
  PageRun freeLists[kFreeListCount];
  // Bit l is set while free list l may hold a run: pushing a run sets it,
  // the search for a run clears it when it finds the list empty, so a clear
  // bit always means an empty list.
  uint32_t freeListsMaybeUsed = 0;
  uint32_t numAlloc = 0;  // pages handed out, bookkeeping pages included
  // The decommit hysteresis after sweeps (heapDecommitAfterSweep): the most
  // pages in use since the last sweep, and that figure for each of the last
  // kDecommitSweepWindow sweeps.
  uint32_t inUsePeak = 0;
  uint32_t sweepInUsePeaks[kDecommitSweepWindow] = {};
  uint32_t sweepPeakCursor = 0;
  OwnedSpinLock lock;
  std::atomic<uintptr_t> lockOwner{0};  // thread dispatching callbacks or updating a list
  HeapConfig config;
  IterableListOf<HeapCollector> collectors;
  IterableListOf<OOMCallback> oomCallbacks;
  bool entryKeyValid = false;
  ThreadLocalKey entryKey{};
  std::atomic<MemoryStatus> status{MemoryStatus::Normal};
  std::atomic<int32_t> enteredThreads{0};
  bool notificationsEnabled = true;
  SpinLock reportLock;
  uint64_t peakCommittedBytes = 0;
  bool abortNotified = false;
  std::atomic<MemoryStatus> statusBeforeAbort{MemoryStatus::Normal};
};

// The process heap, or null.
GCHeap* heapInstance();

// Builds the heap in static storage and publishes it. Null when a heap
// exists already. A failing first expansion is an out-of-memory abort (the
// heap stays published, in its abort state, until heapDestroy).
[[nodiscard]] GCHeap* heapCreate(const HeapConfig& config);
// Destroys the heap under the entry lock; the result is the bytes still held
// by the non-collected allocators.
size_t heapDestroy();

[[nodiscard]] void* heapAllocPages(GCHeap* heap, uint32_t pages, int flags);
void heapFreePages(GCHeap* heap, void* address, bool notify = true);
// Returns the runs in use that lie back to back from address and cover
// exactly pages pages, as one run: what returning each of them would leave,
// with one merge in the free lists. Nothing is returned unless they do.
void heapFreeAdjoiningRuns(GCHeap* heap, void* address, uint32_t pages, bool notify = true);
void heapReleaseMemory(GCHeap* heap, uint32_t pages);

void heapAddOOMCallback(GCHeap* heap, OOMCallback* callback);
void heapRemoveOOMCallback(GCHeap* heap, OOMCallback* callback);
void heapAddCollector(GCHeap* heap, HeapCollector* gc);
void heapRemoveCollector(GCHeap* heap, HeapCollector* gc);

// "error: out of memory", then the exit status when one is configured, else
// the thread's collectors are aborted, its abort-unwind list is run and
// HeapAbort is thrown to its outermost entry.
[[noreturn]] void heapOutOfMemoryAbort(GCHeap* heap);
[[noreturn]] void abortInconsistentHeap(const char* text);
[[noreturn]] void abortTooLargeAllocation();

// Used by the page allocator and the entry code; callers hold the heap lock.
[[nodiscard]] bool heapExpandWithinLimits(GCHeap* heap, uint32_t pages, bool toHugePage = false);
void heapStatusChange(GCHeap* heap, MemoryStatus status);
// Back to Normal once C is at most the soft limit.
void heapReturnToNormal(GCHeap* heap);
// heapReturnToNormal under the heap lock, for callers outside the heap. Does
// nothing while a callback is being dispatched: the dispatching thread
// re-evaluates once its callbacks return.
void heapReevaluateStatus(GCHeap* heap);
// Replaces the soft and hard limits of a live heap under the heap lock, then
// re-evaluates the status. A lower limit takes effect at the next allocation.
void heapSetLimits(GCHeap* heap, uint32_t softLimitBlocks, uint32_t hardLimitBlocks);
// Tells the callbacks of the abort (once); takes the heap lock.
void heapNotifyAbort(GCHeap* heap);
// Destroys the heap; the caller holds the entry lock.
void heapDestroyLocked(GCHeap* heap);

}  // namespace gc
