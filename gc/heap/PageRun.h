// The page allocator inside the heap: regions of address space, one PageRun
// record per page, 30 size-segregated free lists, expansion and decommitting.
//
// Invariants: the record of a run's first page describes the run, the
// records of its other pages are zero; a free run has non-null list links;
// sizePrevious is non-zero only when the run before it in the array ends
// exactly where this one begins (runs merge only across such boundaries);
// the region at the head of the region list owns the last records of the
// array, so an in-place growth appends records at the end. Everything here
// runs under the heap lock.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gc {

struct GCHeap;

constexpr uint32_t kBlockSize = 4096;
constexpr int kFreeListCount = 30;  // at most 32: GCHeap keeps a bit for each
// Sweeps over which the pages in use are remembered by the decommit
// hysteresis.
constexpr int kDecommitSweepWindow = 4;

struct PageRun {
  char* base;
  uint32_t size;          // pages of the run
  uint32_t sizePrevious;  // pages of the run that ends where this one starts
  PageRun* prev;          // free-list links; both null while the run is in use
  PageRun* next;
  bool committed;
  bool dirty;  // may hold non-zero data

  bool isFree() const { return prev != nullptr; }
};

// One reservation of address space. Records exist for [base, commitTop).
struct HeapRegion {
  HeapRegion* next;  // region list, newest first
  char* base;
  char* reserveTop;
  char* commitTop;
  uint32_t blockId;  // index in the PageRun array of the region's first page

  uint32_t pages() const { return static_cast<uint32_t>((commitTop - base) / kBlockSize); }
};

// A page set aside for region records: a link to the previous such page,
// then the records.
struct RegionRecordPage {
  RegionRecordPage* next;
};

// List of a free run of n pages: n - 1 up to 16, then 8-page bands, 29 from
// 128 pages on. Decommitted runs all live in list 29.
int freeListIndex(uint32_t pages);

[[nodiscard]] bool heapExpand(GCHeap* heap, uint32_t pages, bool toHugePage = false);
// What is wrong with the run array, the free lists or the page counts, or
// null when nothing is. Debug and sanitizer builds check it after the heap
// grows and after it gives pages back.
[[nodiscard]] const char* heapInvariantFault(GCHeap* heap);
// Takes a run of exactly that many pages. zero comes in as "the caller wants
// zeroed memory" and stays set only when the run may hold old data.
[[nodiscard]] PageRun* allocBlock(GCHeap* heap, uint32_t pages, bool& zero);
// Returns a run (numAlloc already lowered) with coalescing.
void freeBlock(GCHeap* heap, PageRun* run);
// Makes the runs in use that follow each other from run, pages pages in
// all, one run in use; false, with nothing changed, when they are not all
// in use, not back to back, or do not end exactly there.
[[nodiscard]] bool joinRunsInUse(GCHeap* heap, PageRun* run, uint32_t pages);
// The decommit policy; takes the heap lock itself.
void heapDecommit(GCHeap* heap);
// The decommit policy after a collector's sweep, with hysteresis: pages
// that the last few collection cycles needed at their peak (plus the
// policy's quarter of slack) stay committed, so that the next cycle does not
// fault them back; free pages go back once the heap has stayed small for
// kDecommitSweepWindow sweeps. A limit that is exceeded gives back at once.
void heapDecommitAfterSweep(GCHeap* heap);
void removeRegion(GCHeap* heap, HeapRegion* region);
// Cuts a taken (unlisted) run out of its region and releases it; on failure
// the run goes back to the free lists and the result is false.
[[nodiscard]] bool removeBlock(GCHeap* heap, PageRun* run);
void heapDumpRegions(GCHeap* heap);
// Bytes of the run that starts at the address, 0 when none does.
size_t heapSizeOfRun(GCHeap* heap, const void* address);

// Zeroes whole pages (base page-aligned): every clear of a run the heap
// hands out zeroed or cleans while it merges.
void clearPages(void* base, uint32_t pages);

// The region whose [base, reserveTop) holds the address, or null.
[[nodiscard]] HeapRegion* findRegion(GCHeap* heap, const void* address);
// The record of the page that holds the address, or null.
[[nodiscard]] PageRun* findPageRecord(GCHeap* heap, const void* address);

}  // namespace gc
