// The page allocator of the heap: expansion, taking and returning runs,
// coalescing, decommitting and the release of regions.
//
// Memory committed after the heap's first (for an expansion or to recommit
// a run) is wanted at once, so it is committed resident: one call faults in
// the range, where the first touch of each page would fault on its own. A
// commit of more than a huge page makes only its head resident (the
// bookkeeping pages and the request's first page, up to the next huge-page
// boundary); the rest of a large request comes in as its owner writes it.
// Faulting in all of a 16 MB buffer would be one wait of many milliseconds,
// for pages its owner may never touch. The first region's pages are left to
// come in as they are used.
//
// The PageRun array lives in heap pages of its own (a run in use, counted in
// numAlloc). When it must grow it moves to the start of the new memory and
// every free-list link into it is rebased; the same rebasing keeps the links
// right when a region's records are cut out of the array. It grows by half
// its pages at least, so that a heap that only grows, 32 pages at a time,
// copies it a logarithmic number of times rather than every few expansions. Ranges given to
// the system are whole system pages: on hosts whose pages are larger than
// the heap's 4096-byte blocks a run is trimmed to its aligned interior
// before it is decommitted.
#include "gc/heap/PageRun.h"

#include <sanitizer/asan_interface.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <iterator>

#include "base/Bits.h"
#include "base/Check.h"
#include "gc/heap/GCHeap.h"
#include "gc/report/HeapLog.h"

namespace gc {

namespace {

#if defined(__x86_64__)
// The C library clears a block of a page or more with the string-store
// instruction, which writes a page about a third more slowly than aligned
// 32-byte vector stores on the processors this runs on; the pages are
// cleared with those where the processor has them. Pages are written
// straight after they are cleared, so the stores go through the cache.
[[gnu::target("avx2")]] void clearPagesAvx2(char* base, size_t bytes) {
  const __m256i zero = _mm256_setzero_si256();
  for (char* p = base; p != base + bytes; p += 128) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(p), zero);
    _mm256_store_si256(reinterpret_cast<__m256i*>(p + 32), zero);
    _mm256_store_si256(reinterpret_cast<__m256i*>(p + 64), zero);
    _mm256_store_si256(reinterpret_cast<__m256i*>(p + 96), zero);
  }
}
#endif

constexpr uint32_t kExpansionQuantum = 32;     // pages
constexpr uint32_t kHugePagePages = 512;       // 2 MB, the arena's alignment
constexpr uint32_t kRegionReservePages = 512;  // 2 MB
constexpr uint32_t kMinDecommitPages = 32;
constexpr uint32_t kSortedListMinPages = 16;

size_t bytesOf(uint32_t pages) { return size_t(pages) * kBlockSize; }

// Pages of a commit of count pages made resident at once: all of them up to
// a huge page, else the head that is used at once (AddressArena::commit
// rounds it up to the huge-page boundary).
uint32_t residentOnCommit(uint32_t count, uint32_t head) { return count <= kHugePagePages ? count : head; }

char* runEnd(const PageRun* run) { return run->base + bytesOf(run->size); }

uint32_t pagesBetween(const char* from, const char* to) {
  return static_cast<uint32_t>((to - from) / kBlockSize);
}

// Pages of a system page; 1 on hosts with 4 KB pages.
uint32_t systemPageBlocks(GCHeap* heap) { return std::max<uint32_t>(1, heap->systemPageSize / kBlockSize); }

bool isEndMarker(GCHeap* heap, const PageRun* record) { return record == heap->blocks + heap->numBlocks; }

PageRun* followingRecord(PageRun* run) { return run + run->size; }

// The run that follows this one in the array when it starts where this one
// ends, else null.
PageRun* adjoiningNext(GCHeap* heap, PageRun* run) {
  PageRun* next = followingRecord(run);
  if (isEndMarker(heap, next) || next->base != runEnd(run)) return nullptr;
  return next;
}

PageRun* adjoiningPrevious(PageRun* run) { return run->sizePrevious ? run - run->sizePrevious : nullptr; }

// Sets the sizePrevious of the record after the run (the end marker too).
void linkFollowing(PageRun* run) {
  PageRun* next = followingRecord(run);
  next->sizePrevious = next->base == runEnd(run) ? run->size : 0;
}

void unlinkFree(PageRun* run) {
  run->prev->next = run->next;
  run->next->prev = run->prev;
  run->prev = run->next = nullptr;
}

void insertBefore(PageRun* position, PageRun* run) {
  run->next = position;
  run->prev = position->prev;
  position->prev->next = run;
  position->prev = run;
}

// Committed runs below 16 pages go to the tail of their list, larger ones
// before the first run of at least their size; uncommitted runs go to list
// 29 before the first uncommitted run of at least their size.
void pushFree(GCHeap* heap, PageRun* run) {
  heap->freeListsMaybeUsed |= 1u << (run->committed ? freeListIndex(run->size) : kFreeListCount - 1);
  if (!run->committed) {
    PageRun* list = &heap->freeLists[kFreeListCount - 1];
    PageRun* p = list->next;
    while (p != list && (p->committed || p->size < run->size)) p = p->next;
    insertBefore(p, run);
    return;
  }
  PageRun* list = &heap->freeLists[freeListIndex(run->size)];
  PageRun* p = list;
  if (run->size >= kSortedListMinPages) {
    p = list->next;
    while (p != list && p->size < run->size) p = p->next;
  }
  insertBefore(p, run);
}

// Cuts the run after its first pages; the remainder (returned, on no list)
// keeps the run's state.
PageRun* splitRun(PageRun* run, uint32_t pages) {
  PageRun* rest = run + pages;
  rest->base = run->base + bytesOf(pages);
  rest->size = run->size - pages;
  rest->committed = run->committed;
  rest->dirty = run->dirty;
  rest->prev = rest->next = nullptr;
  run->size = pages;
  linkFollowing(run);
  linkFollowing(rest);
  return rest;
}

// Merges the adjoining run that follows into this one. A committed clean
// part (fresh from the system) stays clean when the dirty part is no larger:
// that part is cleared now, as it would be when handed out zeroed, so that
// fresh pages are never cleared and faulted in.
void absorb(PageRun* run, PageRun* next) {
  if (run->committed && next->committed && run->dirty != next->dirty) {
    PageRun* dirty = run->dirty ? run : next;
    PageRun* clean = run->dirty ? next : run;
    if (dirty->size <= clean->size) {
      // Free pages are poisoned (address sanitizer): the heap's own clear
      // is the one write they take.
      ASAN_UNPOISON_MEMORY_REGION(dirty->base, bytesOf(dirty->size));
      clearPages(dirty->base, dirty->size);
      ASAN_POISON_MEMORY_REGION(dirty->base, bytesOf(dirty->size));
      dirty->dirty = false;
    }
  }
  run->size += next->size;
  run->dirty = run->dirty || next->dirty;
  std::memset(next, 0, sizeof *next);
  linkFollowing(run);
}

// Rewrites every free-list link with map, in place; the caller moves the
// records afterwards.
template <class Map>
void remapFreeLinks(GCHeap* heap, Map map) {
  for (PageRun& list : heap->freeLists) {
    PageRun* p = list.next;
    while (p != &list) {
      PageRun* next = p->next;
      p->prev = map(p->prev);
      p->next = map(next);
      p = next;
    }
    list.next = map(list.next);
    list.prev = map(list.prev);
  }
}

// The first record of the run that holds record index i.
PageRun* runHolding(GCHeap* heap, uint32_t index) {
  PageRun* p = heap->blocks + index;
  while (p->size == 0 && p > heap->blocks) --p;
  return p;
}

// Repairs the links of the record at index i after the records before it
// changed (the end marker also gets its base).
void relinkAt(GCHeap* heap, uint32_t index) {
  PageRun* record = heap->blocks + index;
  if (index == 0) {
    record->sizePrevious = 0;
    if (isEndMarker(heap, record)) record->base = nullptr;
    return;
  }
  PageRun* before = runHolding(heap, index - 1);
  if (isEndMarker(heap, record)) record->base = runEnd(before);
  linkFollowing(before);
}

void insertRegionAfter(HeapRegion* region, HeapRegion* added) {
  added->next = region->next;
  region->next = added;
}

void insertRegionBefore(GCHeap* heap, HeapRegion* region, HeapRegion* added) {
  HeapRegion** link = &heap->regions;
  while (*link != region) link = &(*link)->next;
  added->next = region;
  *link = added;
}

void unlinkRegion(GCHeap* heap, HeapRegion* region) {
  HeapRegion** link = &heap->regions;
  while (*link != region) link = &(*link)->next;
  *link = region->next;
}

// --- Region records ---------------------------------------------------

constexpr size_t kRecordsStart = sizeof(RegionRecordPage);

bool cursorHasRoom(const char* cursor) {
  auto offset = reinterpret_cast<uintptr_t>(cursor) & (kBlockSize - 1);
  return offset + sizeof(HeapRegion) <= kBlockSize;
}

void setAsideRegionPage(GCHeap* heap, char* page) {
  // Whatever is left in the previous page becomes spare records.
  while (heap->regionCursor) {
    auto spare = reinterpret_cast<HeapRegion*>(heap->regionCursor);
    spare->next = heap->spareRegions;
    heap->spareRegions = spare;
    heap->regionCursor += sizeof(HeapRegion);
    if (!cursorHasRoom(heap->regionCursor)) heap->regionCursor = nullptr;
  }
  auto header = reinterpret_cast<RegionRecordPage*>(page);
  header->next = heap->regionPages;
  heap->regionPages = header;
  heap->regionCursor = page + kRecordsStart;
}

uint32_t regionRecordsAvailable(GCHeap* heap) {
  uint32_t n = 0;
  for (HeapRegion* r = heap->spareRegions; r; r = r->next) ++n;
  if (heap->regionCursor) {
    auto offset = reinterpret_cast<uintptr_t>(heap->regionCursor) & (kBlockSize - 1);
    n += static_cast<uint32_t>((kBlockSize - offset) / sizeof(HeapRegion));
  }
  return n;
}

HeapRegion* takeRegionRecord(GCHeap* heap) {
  HeapRegion* record = heap->spareRegions;
  if (record) {
    heap->spareRegions = record->next;
  } else {
    record = reinterpret_cast<HeapRegion*>(heap->regionCursor);
    heap->regionCursor += sizeof(HeapRegion);
    if (!cursorHasRoom(heap->regionCursor)) heap->regionCursor = nullptr;
  }
  std::memset(record, 0, sizeof *record);
  return record;
}

// Makes sure that count records can be taken, setting a page aside when
// needed: a free page, else an expansion of one page.
bool ensureRegionRecords(GCHeap* heap, uint32_t count) {
  while (regionRecordsAvailable(heap) < count) {
    bool zero = false;
    PageRun* run = allocBlock(heap, 1, zero);
    if (!run && heapExpandWithinLimits(heap, 1)) run = allocBlock(heap, 1, zero);
    if (!run) return false;
    heap->numAlloc += 1;
    heap->regionRecordPages += 1;
    setAsideRegionPage(heap, run->base);
  }
  return true;
}

// --- Expansion --------------------------------------------------------

// Commits pages more of the newest region, growing its reservation behind
// its end when needed, the first resident of them resident at once. The
// address of the new pages, or null.
char* growInPlace(GCHeap* heap, HeapRegion* region, uint32_t pages, uint32_t resident) {
  uint32_t tail = pagesBetween(region->commitTop, region->reserveTop);
  char* at = region->commitTop;
  if (tail >= pages) {
    if (!AddressArena::commit(at, bytesOf(pages), bytesOf(resident))) return nullptr;
    region->commitTop += bytesOf(pages);
    return at;
  }
  uint32_t extra = pages < kRegionReservePages ? kRegionReservePages : pages - tail;
  if (!heap->arena.reserveAt(region->reserveTop, bytesOf(extra))) return nullptr;
  if (!AddressArena::commit(at, bytesOf(pages), bytesOf(resident))) {
    heap->arena.release(region->reserveTop, bytesOf(extra));
    return nullptr;
  }
  region->reserveTop += bytesOf(extra);
  region->commitTop += bytesOf(pages);
  return at;
}

// Reserves a new region and commits its first pages (the first resident of
// them resident at once); returns its base and sets reserveTop, or null.
char* reserveRegion(GCHeap* heap, uint32_t pages, char*& reserveTop, uint32_t resident) {
  uint32_t reserve = pages;
  if (heap->config.reserveAddressSpace && pages < kRegionReservePages) reserve = kRegionReservePages;
  char* base = heap->arena.reserve(bytesOf(reserve));
  if (!base && reserve != pages) {
    reserve = pages;
    base = heap->arena.reserve(bytesOf(reserve));
  }
  if (!base) return nullptr;
  if (!AddressArena::commit(base, bytesOf(pages), bytesOf(resident))) {
    heap->arena.release(base, bytesOf(reserve));
    return nullptr;
  }
  reserveTop = base + bytesOf(reserve);
  return base;
}

// Pages of PageRun array needed for a heap that grows by pages.
uint32_t arrayPagesFor(GCHeap* heap, uint64_t pages, bool needRegionPage) {
  uint64_t records = heap->numBlocks + pages + 1 + (needRegionPage ? 1 : 0);
  return static_cast<uint32_t>(base::roundUpToMultiple(records * sizeof(PageRun), kBlockSize) / kBlockSize);
}

// --- Taking runs ------------------------------------------------------

PageRun* takeRun(GCHeap* heap, PageRun* run, uint32_t pages, bool& zero) {
  unlinkFree(run);
  if (run->size > pages) pushFree(heap, splitRun(run, pages));
  if (!run->dirty) zero = false;
  return run;
}

// True when the run and the free runs that directly follow it reach pages.
bool reachesWithFollowing(GCHeap* heap, PageRun* run, uint32_t pages) {
  uint32_t total = run->size;
  for (PageRun* p = run; total < pages;) {
    PageRun* next = adjoiningNext(heap, p);
    if (!next || !next->isFree()) return false;
    total += next->size;
    p = next;
  }
  return true;
}

// Commits an uncommitted free run (merged with the free runs after it when
// it is too small) and takes pages of it; null when the system refuses.
PageRun* recommit(GCHeap* heap, PageRun* run, uint32_t pages, bool& zero) {
  unlinkFree(run);
  uint32_t unit = systemPageBlocks(heap);
  if (run->size > pages) {
    uint32_t amount = static_cast<uint32_t>(
        std::min<uint64_t>(run->size, base::roundUpToMultiple(std::max(pages, kMinDecommitPages), unit)));
    if (run->size > amount) pushFree(heap, splitRun(run, amount));
  }
  // The pieces: the run and, when it is too small, the free runs after it
  // (at most 64 runs; a request that would need more is not served here).
  PageRun* pieces[64];
  uint32_t count = 0;
  uint32_t total = 0;
  for (PageRun* p = run;; p = adjoiningNext(heap, p)) {
    if (p != run) unlinkFree(p);
    pieces[count++] = p;
    total += p->size;
    if (total >= pages || count == 64) break;
  }
  uint32_t recommitted = 0;
  for (uint32_t i = 0; i < count; ++i) {
    PageRun* p = pieces[i];
    if (p->committed) continue;
    // Committing may touch the pages, which stay poisoned as free pages.
    ASAN_UNPOISON_MEMORY_REGION(p->base, bytesOf(p->size));
    const uint32_t resident = residentOnCommit(p->size, p == run ? 1 : 0);
    const bool committed = AddressArena::commit(p->base, bytesOf(p->size), bytesOf(resident));
    ASAN_POISON_MEMORY_REGION(p->base, bytesOf(p->size));
    if (!committed) {
      for (uint32_t j = 0; j < count; ++j) pushFree(heap, pieces[j]);
      return nullptr;
    }
    p->committed = true;
    p->dirty = false;
    heap->numDecommitted -= p->size;
    recommitted += p->size;
  }
  for (uint32_t i = count; i-- > 1;) absorb(pieces[i - 1], pieces[i]);
  if (heap->config.logHeap) {
    heapLog("recommitted %d pages\n", static_cast<int>(recommitted));
    heapDumpRegions(heap);
  }
  if (total < pages) {
    pushFree(heap, run);
    return nullptr;
  }
  if (run->size > pages) pushFree(heap, splitRun(run, pages));
  if (!run->dirty) zero = false;
  return run;
}

// --- Releasing regions ------------------------------------------------

// A region that lies wholly inside the run, or null.
HeapRegion* regionCoveredBy(GCHeap* heap, PageRun* run) {
  for (HeapRegion* r = heap->regions; r; r = r->next) {
    if (r->base >= run->base && r->commitTop <= runEnd(run)) return r;
  }
  return nullptr;
}

// Trims a taken run to the region it covers (the parts outside go back to
// the free lists) and releases the region.
void releaseCoveredRegion(GCHeap* heap, PageRun* run, HeapRegion* region) {
  if (run->base < region->base) {
    PageRun* inner = splitRun(run, pagesBetween(run->base, region->base));
    pushFree(heap, run);
    run = inner;
  }
  if (run->size > region->pages()) pushFree(heap, splitRun(run, region->pages()));
  removeRegion(heap, region);
}

// --- Decommitting -----------------------------------------------------

// The aligned interior of a run in pages: [first, first + count).
void alignedInterior(GCHeap* heap, const PageRun* run, uint32_t& offset, uint32_t& count) {
  uint32_t unit = systemPageBlocks(heap);
  auto start = reinterpret_cast<uintptr_t>(run->base);
  uintptr_t unitBytes = uintptr_t(unit) * kBlockSize;
  uintptr_t alignedStart = (start + unitBytes - 1) / unitBytes * unitBytes;
  uintptr_t alignedEnd = reinterpret_cast<uintptr_t>(runEnd(run)) / unitBytes * unitBytes;
  offset = static_cast<uint32_t>((alignedStart - start) / kBlockSize);
  count = alignedEnd > alignedStart ? static_cast<uint32_t>((alignedEnd - alignedStart) / kBlockSize) : 0;
}

bool canDecommit(GCHeap* heap, PageRun* run) {
  if (!heap->config.reserveAddressSpace) return regionCoveredBy(heap, run) != nullptr;
  uint32_t offset, count;
  alignedInterior(heap, run, offset, count);
  return count > 0;
}

// Gives back at most wanted pages of a committed free run. False when the
// system refused and the run could not be cut out either.
bool decommitRun(GCHeap* heap, PageRun* run, uint32_t wanted) {
  unlinkFree(run);
  if (!heap->config.reserveAddressSpace) {
    releaseCoveredRegion(heap, run, regionCoveredBy(heap, run));
    return true;
  }
  uint32_t unit = systemPageBlocks(heap);
  uint32_t offset, count;
  alignedInterior(heap, run, offset, count);
  if (offset) {
    PageRun* inner = splitRun(run, offset);
    pushFree(heap, run);
    run = inner;
  }
  uint32_t keep = static_cast<uint32_t>(std::min<uint64_t>(count, base::roundUpToMultiple(wanted, unit)));
  if (run->size > keep) pushFree(heap, splitRun(run, keep));

  uint32_t committed = heap->committedPages();
  uint32_t freePages = committed - heap->numAlloc;
  if (heap->config.releaseWholeRegionsFirst && uint64_t(freePages) * 100 > uint64_t(committed) * 50) {
    if (HeapRegion* region = regionCoveredBy(heap, run)) {
      releaseCoveredRegion(heap, run, region);
      return true;
    }
  }
  if (!heap->arena.decommit(run->base, bytesOf(run->size))) {
    if (removeBlock(heap, run)) return true;
    return false;
  }
  run->committed = false;
  run->dirty = false;
  heap->numDecommitted += run->size;
  if (heap->config.logHeap) {
    heapLog("decommitted %d page block from %p\n", static_cast<int>(run->size), run->base);
  }
  PageRun* before = adjoiningPrevious(run);
  if (before && before->isFree() && !before->committed) {
    unlinkFree(before);
    absorb(before, run);
    run = before;
  }
  PageRun* after = adjoiningNext(heap, run);
  if (after && after->isFree() && !after->committed) {
    unlinkFree(after);
    absorb(run, after);
  }
  pushFree(heap, run);
  return true;
}

// How many pages the decommit policy gives back now; limitExceeded tells
// whether a limit, rather than the quarter rule, asks for them.
uint32_t decommitTarget(GCHeap* heap, bool& limitExceeded) {
  const HeapConfig& config = heap->config;
  int64_t committed = heap->committedPages();
  int64_t inUse = heap->numAlloc;
  int64_t freePages = committed - inUse;
  int64_t target;
  limitExceeded = false;
  if (freePages * 100 > committed * 25) {
    target = (freePages * 100 - committed * 25) / 100;
  } else if (config.hardLimitBlocks < committed && inUse < config.hardLimitBlocks) {
    target = committed - config.hardLimitBlocks + 1;
    limitExceeded = true;
  } else if (config.softLimitBlocks && config.softLimitBlocks < committed && inUse < config.softLimitBlocks) {
    target = committed - config.softLimitBlocks + 1;
    limitExceeded = true;
  } else {
    return 0;
  }
  if (freePages > kMinDecommitPages && target < kMinDecommitPages) target = kMinDecommitPages;
  if (committed - target < config.initialBlocks) {
    target = committed > config.initialBlocks ? committed - config.initialBlocks : 0;
  }
  return static_cast<uint32_t>(target);
}

}  // namespace

int freeListIndex(uint32_t pages) {
  if (pages <= 16) return pages == 0 ? 0 : static_cast<int>(pages) - 1;
  if (pages < 128) return static_cast<int>((pages - 16) >> 3) + 15;
  return kFreeListCount - 1;
}

HeapRegion* findRegion(GCHeap* heap, const void* address) {
  auto p = static_cast<const char*>(address);
  for (HeapRegion* r = heap->regions; r; r = r->next) {
    if (p >= r->base && p < r->reserveTop) return r;
  }
  return nullptr;
}

PageRun* findPageRecord(GCHeap* heap, const void* address) {
  HeapRegion* region = findRegion(heap, address);
  auto p = static_cast<const char*>(address);
  if (!region || p >= region->commitTop) return nullptr;
  return heap->blocks + region->blockId + pagesBetween(region->base, p);
}

const char* heapInvariantFault(GCHeap* heap) {
  for (HeapRegion* r = heap->regions; r; r = r->next) {
    if (r->base > r->commitTop || r->commitTop > r->reserveTop) return "a region's tops are out of order";
    if (!heap->arena.contains(r->base)) return "a region lies outside the arena";
    if (r->next && r->blockId <= r->next->blockId) return "the regions are not newest first";
  }
  uint32_t inUse = 0, uncommitted = 0, freeRuns = 0;
  PageRun* previous = nullptr;
  for (uint32_t i = 0; i < heap->numBlocks;) {
    PageRun* run = heap->blocks + i;
    if (run->size == 0) return "a record starts no run";
    if (i + run->size > heap->numBlocks) return "a run passes the last record";
    for (uint32_t k = 1; k < run->size; ++k)
      if (run[k].size != 0) return "an inner record starts a run";
    if (findPageRecord(heap, run->base) != run) return "a run's record is not found by its address";
    const bool adjoins = previous && runEnd(previous) == run->base;
    if (run->sizePrevious != (adjoins ? previous->size : 0u)) return "a run's previous size is wrong";
    if (run->isFree()) {
      ++freeRuns;
      if (!run->committed) uncommitted += run->size;
    } else {
      if (!run->committed) return "a run in use is not committed";
      inUse += run->size;
    }
    previous = run;
    i += run->size;
  }
  PageRun* end = heap->blocks + heap->numBlocks;
  if (previous && end->base != runEnd(previous)) return "the end marker does not follow the last run";
  uint32_t listed = 0;
  for (int l = 0; l < kFreeListCount; ++l) {
    PageRun* list = &heap->freeLists[l];
    if (list->next != list && !(heap->freeListsMaybeUsed & (1u << l)))
      return "a free list in use reads as empty";
    for (PageRun* p = list->next; p != list; p = p->next) {
      ++listed;
      if (p->next->prev != p) return "a free list's links disagree";
      if (p < heap->blocks || p >= end) return "a free list holds a record outside the array";
      if (l != (p->committed ? freeListIndex(p->size) : kFreeListCount - 1))
        return "a free run is on the wrong list";
    }
  }
  if (listed != freeRuns) return "the free lists miss a free run";
  if (uncommitted != heap->numDecommitted) return "the decommitted count is wrong";
  if (inUse != heap->numAlloc) return "the count of pages in use is wrong";
  return nullptr;
}

static void checkHeapInvariants(GCHeap* heap) {
  if (!base::kDebugChecks) return;
  if (const char* fault = heapInvariantFault(heap)) PLUMO_FATAL("inconsistent page heap: %s", fault);
}

bool heapExpand(GCHeap* heap, uint32_t wanted, bool toHugePage) {
  if (heap->committedPages() > heap->config.hardLimitBlocks) return false;
  // Grown in place up to a huge-page boundary, the new pages can be backed
  // by whole huge pages (the arena's base is aligned to them): one
  // first-touch fault for 2 MB in place of 512. Not past the hard limit.
  uint64_t top = 0;
  bool toBoundary = toHugePage && heap->config.reserveAddressSpace && heap->regions;
  if (toBoundary) top = static_cast<uint64_t>(heap->regions->commitTop - heap->arena.base()) / kBlockSize;
  auto rounded = [&](uint64_t n, bool aligned) {
    n = base::roundUpToMultiple(n, kExpansionQuantum);
    return aligned ? base::roundUpToMultiple(top + n, kHugePagePages) - top : n;
  };

  // Room for the bookkeeping: the array moves into the new memory when its
  // run is too small, and a page is set aside for region records when none is.
  bool needRegionPage = heap->regionCursor == nullptr;
  PageRun* arrayRun = heap->blocks ? findPageRecord(heap, heap->blocks) : nullptr;
  uint32_t arrayCapacity = arrayRun ? arrayRun->size : 0;
  uint32_t arrayPages = 0;
  uint64_t total = 0;
  // The records and the region page fit in the room up to the boundary
  // when they can: a moved array does not add a second huge page.
  const uint64_t pages = rounded(std::max<uint32_t>(wanted, 1), false);
  for (bool aligned : {toBoundary, false}) {
    total = rounded(pages, aligned);
    for (;;) {
      uint32_t needed = arrayPagesFor(heap, total, needRegionPage);
      arrayPages = needed > arrayCapacity ? std::max(needed, arrayCapacity + arrayCapacity / 2) : 0;
      uint64_t required = pages + arrayPages + (needRegionPage ? 1 : 0);
      if (total >= required) break;
      total = rounded(required, aligned);
    }
    if (!aligned || heap->committedPages() + total <= heap->config.hardLimitBlocks) break;
  }
  if (uint64_t(heap->numBlocks) + total >= UINT32_MAX) return false;
  auto count = static_cast<uint32_t>(total);

  // The head used at once: the records, the region page and the request's
  // first page.
  const uint32_t resident = residentOnCommit(count, arrayPages + (needRegionPage ? 1 : 0) + 1);
  char* memory = nullptr;
  char* reserveTop = nullptr;
  bool newRegion = false;
  if (heap->config.reserveAddressSpace && heap->regions) {
    memory = growInPlace(heap, heap->regions, count, resident);
  }
  if (!memory) {
    memory = reserveRegion(heap, count, reserveTop, heap->regions ? resident : 0);
    if (!memory) return false;
    newRegion = true;
  }

  uint32_t oldCount = heap->numBlocks;
  PageRun* oldArray = heap->blocks;
  bool contiguous = oldArray && oldArray[oldCount].base == memory;
  uint32_t previousSize = contiguous ? oldArray[oldCount].sizePrevious : 0;
  if (arrayPages) {
    auto array = reinterpret_cast<PageRun*>(memory);
    if (oldArray) {
      PageRun* oldEnd = oldArray + oldCount;
      remapFreeLinks(heap,
                     [&](PageRun* p) { return p >= oldArray && p <= oldEnd ? array + (p - oldArray) : p; });
      std::memcpy(array, oldArray, (oldCount + 1) * sizeof(PageRun));
    }
    heap->blocks = array;
  }
  PageRun* blocks = heap->blocks;
  std::memset(blocks + oldCount, 0, (size_t(count) + 1) * sizeof(PageRun));

  uint32_t index = oldCount;
  char* at = memory;
  auto appendRun = [&](uint32_t size, bool inUse) {
    PageRun* run = blocks + index;
    run->base = at;
    run->size = size;
    run->sizePrevious = previousSize;
    run->committed = true;
    run->dirty = inUse;
    previousSize = size;
    index += size;
    at += bytesOf(size);
    return run;
  };
  if (arrayPages) {
    appendRun(arrayPages, true);
    heap->numAlloc += arrayPages;
  }
  if (needRegionPage) {
    PageRun* page = appendRun(1, true);
    heap->numAlloc += 1;
    heap->regionRecordPages += 1;
    setAsideRegionPage(heap, page->base);
  }
  uint32_t freePages = count - arrayPages - (needRegionPage ? 1 : 0);
  PageRun* freeRun = freePages ? appendRun(freePages, false) : nullptr;
  PageRun* endMarker = blocks + index;
  endMarker->base = at;
  endMarker->sizePrevious = previousSize;
  heap->numBlocks += count;
  if (freeRun) pushFree(heap, freeRun);

  if (newRegion) {
    HeapRegion* region = takeRegionRecord(heap);
    region->base = memory;
    region->reserveTop = reserveTop;
    region->commitTop = memory + bytesOf(count);
    region->blockId = oldCount;
    region->next = heap->regions;
    heap->regions = region;
    if (heap->config.logHeap) {
      heapLog("reserved new region, %p - %p %s\n", region->base, region->reserveTop,
              contiguous ? "contiguous" : "non-contiguous");
    }
  }
  if (arrayPages && oldArray) {
    PageRun* old = findPageRecord(heap, oldArray);
    heap->numAlloc -= old->size;
    freeBlock(heap, old);
  }
  if (heap->config.logHeap) {
    heapLog("heap expanded by %d pages\n", static_cast<int>(count));
    heapDumpRegions(heap);
  }
  checkHeapInvariants(heap);
  return true;
}

namespace {

PageRun* findBlock(GCHeap* heap, uint32_t pages, bool& zero) {
  PageRun* candidate = nullptr;
  bool recommitAllowed = heap->config.reserveAddressSpace;
  // The lists in order from the first that can hold the run, the ones
  // known to be empty skipped.
  uint32_t lists = heap->freeListsMaybeUsed & ~((1u << freeListIndex(pages)) - 1);
  for (; lists; lists &= lists - 1) {
    int i = __builtin_ctz(lists);
    PageRun* list = &heap->freeLists[i];
    if (list->next == list) heap->freeListsMaybeUsed &= ~(1u << i);
    for (PageRun* run = list->next; run != list; run = run->next) {
      if (run->committed) {
        if (run->size >= pages) return takeRun(heap, run, pages, zero);
      } else if (recommitAllowed && !candidate && reachesWithFollowing(heap, run, pages)) {
        candidate = run;
      }
    }
  }
  return candidate ? recommit(heap, candidate, pages, zero) : nullptr;
}

void joinFree(GCHeap* heap, PageRun* run) {
  run->dirty = true;
  PageRun* before = adjoiningPrevious(run);
  if (before && before->isFree() && before->committed) {
    unlinkFree(before);
    absorb(before, run);
    run = before;
  }
  PageRun* after = adjoiningNext(heap, run);
  if (after && after->isFree() && after->committed) {
    unlinkFree(after);
    absorb(run, after);
  }
  // A run that covers a whole region gives the region back, unless the heap
  // keeps every page it has (decommitting off).
  if (heap->config.decommitFreePages) {
    if (HeapRegion* region = regionCoveredBy(heap, run)) {
      releaseCoveredRegion(heap, run, region);
      return;
    }
  }
  pushFree(heap, run);
}

}  // namespace

void clearPages(void* base, uint32_t pages) {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) {
    clearPagesAvx2(static_cast<char*>(base), bytesOf(pages));
    return;
  }
#endif
  std::memset(base, 0, bytesOf(pages));
}

PageRun* allocBlock(GCHeap* heap, uint32_t pages, bool& zero) {
  PageRun* run = findBlock(heap, pages, zero);
  if (run) ASAN_UNPOISON_MEMORY_REGION(run->base, bytesOf(run->size));
  return run;
}

bool joinRunsInUse(GCHeap* heap, PageRun* run, uint32_t pages) {
  uint32_t covered = 0;
  for (PageRun* r = run; covered < pages; r = followingRecord(r)) {
    if (isEndMarker(heap, r) || r->isFree() || r->base != run->base + bytesOf(covered)) return false;
    covered += r->size;
  }
  if (covered != pages) return false;
  while (run->size < pages) {
    PageRun* next = followingRecord(run);
    run->size += next->size;
    std::memset(next, 0, sizeof *next);
  }
  linkFollowing(run);
  return true;
}

void freeBlock(GCHeap* heap, PageRun* run) {
  // A free page is poisoned under the address sanitizer until a run that
  // holds it is handed out again: a read or write through a pointer into
  // memory given back (a whole-page fixed item, a large object, a block)
  // fails at once.
  ASAN_POISON_MEMORY_REGION(run->base, bytesOf(run->size));
  joinFree(heap, run);
}

namespace {

// Gives back up to target committed free pages, the largest runs first
// (the heap lock is held).
void decommitPages(GCHeap* heap, uint32_t target) {
  uint32_t start = heap->committedPages();
  auto givenBack = [&] {
    uint32_t now = heap->committedPages();
    return now < start ? start - now : 0;
  };
  bool failed = false;
  for (int i = kFreeListCount - 1; i >= 0 && !failed && givenBack() < target; --i) {
    PageRun* list = &heap->freeLists[i];
    PageRun* run = list->prev;
    while (run != list && givenBack() < target) {
      if (!run->committed || !canDecommit(heap, run)) {
        run = run->prev;
        continue;
      }
      if (!decommitRun(heap, run, target - givenBack())) {
        failed = true;
        break;
      }
      run = list->prev;  // the list changed; start again from its tail
    }
  }
  if (heap->config.logHeap) heapDumpRegions(heap);
  if (givenBack() > 0) checkHeapInvariants(heap);
  if (heap->lockOwner.load() == 0) heapReturnToNormal(heap);
}

}  // namespace

void heapDecommit(GCHeap* heap) {
  ReentrantLockScope lock(heap->lock);
  if (!heap->config.decommitFreePages || !heap->notificationsEnabled) return;
  bool limitExceeded;
  decommitPages(heap, decommitTarget(heap, limitExceeded));
}

void heapDecommitAfterSweep(GCHeap* heap) {
  ReentrantLockScope lock(heap->lock);
  if (!heap->config.decommitFreePages || !heap->notificationsEnabled) return;
  heap->sweepInUsePeaks[heap->sweepPeakCursor] = std::max(heap->inUsePeak, heap->numAlloc);
  heap->sweepPeakCursor = (heap->sweepPeakCursor + 1) % kDecommitSweepWindow;
  heap->inUsePeak = heap->numAlloc;
  bool limitExceeded;
  uint32_t target = decommitTarget(heap, limitExceeded);
  if (!limitExceeded) {
    uint64_t recentPeak =
        *std::max_element(std::begin(heap->sweepInUsePeaks), std::end(heap->sweepInUsePeaks));
    uint64_t keep = std::max<uint64_t>(recentPeak + recentPeak / 3, heap->config.initialBlocks);
    uint32_t committed = heap->committedPages();
    uint32_t spare = committed > keep ? static_cast<uint32_t>(committed - keep) : 0;
    // Fewer than the smallest decommit are kept too: giving them back would
    // only thrash.
    target = std::min(target, spare);
    if (target < kMinDecommitPages) target = 0;
  }
  decommitPages(heap, target);
}

void removeRegion(GCHeap* heap, HeapRegion* region) {
  uint32_t first = region->blockId;
  uint32_t count = region->pages();
  for (uint32_t i = first; i < first + count;) {
    PageRun* run = heap->blocks + i;
    if (run->isFree()) unlinkFree(run);
    if (!run->committed) heap->numDecommitted -= run->size;
    i += std::max<uint32_t>(run->size, 1);
  }
  PageRun* movedFrom = heap->blocks + first + count;
  PageRun* movedEnd = heap->blocks + heap->numBlocks;
  remapFreeLinks(heap, [&](PageRun* p) { return p >= movedFrom && p <= movedEnd ? p - count : p; });
  std::memmove(heap->blocks + first, movedFrom, (size_t(movedEnd - movedFrom) + 1) * sizeof(PageRun));
  heap->numBlocks -= count;
  std::memset(heap->blocks + heap->numBlocks + 1, 0, size_t(count) * sizeof(PageRun));
  for (HeapRegion* r = heap->regions; r; r = r->next) {
    if (r != region && r->blockId > first) r->blockId -= count;
  }
  relinkAt(heap, first);
  unlinkRegion(heap, region);
  // The address range may be mapped again by anyone: its pages go unpoisoned.
  ASAN_UNPOISON_MEMORY_REGION(region->base, size_t(region->commitTop - region->base));
  heap->arena.release(region->base, size_t(region->reserveTop - region->base));
  if (heap->config.logHeap) {
    heapLog("unreserved region 0x%p - 0x%p (commitTop: %p)\n", region->base, region->reserveTop,
            region->commitTop);
    heapDumpRegions(heap);
  }
  region->next = heap->spareRegions;
  heap->spareRegions = region;
}

bool removeBlock(GCHeap* heap, PageRun* run) {
  if (heap->config.logHeap) {
    heapLog("Removing block %p %d\n", run->base, static_cast<int>(run->size));
    heapDumpRegions(heap);
  }
  char* base = run->base;
  HeapRegion* region = findRegion(heap, base);
  // A run that spans regions: the part in the later region goes first, so
  // the records of the earlier part stay where they are.
  if (runEnd(run) > region->commitTop) {
    PageRun* rest = splitRun(run, pagesBetween(base, region->commitTop));
    // A rest that cannot be cut out goes back to the free lists whole; the
    // earlier part still goes, and the caller measures what was given back.
    (void)removeBlock(heap, rest);
    run = findPageRecord(heap, base);
  }
  char* end = runEnd(run);
  if (base == region->base && end == region->commitTop) {
    removeRegion(heap, region);
    return true;
  }
  bool atStart = base == region->base;
  bool atEnd = end == region->commitTop;
  if (!ensureRegionRecords(heap, atStart || atEnd ? 1 : 2)) {
    pushFree(heap, run);
    return false;
  }
  // Setting a page aside may have moved the records.
  run = findPageRecord(heap, base);
  region = findRegion(heap, base);
  uint32_t index = static_cast<uint32_t>(run - heap->blocks);
  HeapRegion* cut = takeRegionRecord(heap);
  cut->base = base;
  cut->commitTop = end;
  cut->blockId = index;
  if (atStart) {
    cut->reserveTop = end;
    region->base = end;
    region->blockId = index + run->size;
    insertRegionAfter(region, cut);
  } else if (atEnd) {
    cut->reserveTop = region->reserveTop;
    region->reserveTop = region->commitTop = base;
    insertRegionBefore(heap, region, cut);
  } else {
    HeapRegion* upper = takeRegionRecord(heap);
    upper->base = end;
    upper->reserveTop = region->reserveTop;
    upper->commitTop = region->commitTop;
    upper->blockId = index + run->size;
    cut->reserveTop = end;
    region->reserveTop = region->commitTop = base;
    insertRegionBefore(heap, region, cut);
    insertRegionBefore(heap, cut, upper);
  }
  removeRegion(heap, cut);
  return true;
}

void heapDumpRegions(GCHeap* heap) {
  heapLog("Heap representation format: \n");
  heapLog("region base address - commitTop/reserveTop\n");
  heapLog("[0 == free, 1 == committed, - = uncommitted]*\n");
  const char* after = nullptr;  // regions in address order
  for (;;) {
    HeapRegion* region = nullptr;
    for (HeapRegion* r = heap->regions; r; r = r->next) {
      if ((!after || r->base > after) && (!region || r->base < region->base)) region = r;
    }
    if (!region) break;
    after = region->base;
    heapLog("0x%p -  0x%p/0x%p\n", region->base, region->commitTop, region->reserveTop);
    char line[1001];
    size_t used = 0;
    auto put = [&](char c) {
      line[used++] = c;
      if (used == sizeof line - 1) {
        line[used] = '\0';
        heapLog("%s", line);
        used = 0;
      }
    };
    PageRun* run = runHolding(heap, region->blockId);
    for (uint32_t i = 0; i < region->pages(); ++i) {
      PageRun* record = heap->blocks + region->blockId + i;
      if (record->size) run = record;
      put(!run->isFree() ? '1' : run->committed ? '0' : '-');
    }
    for (uint32_t i = pagesBetween(region->commitTop, region->reserveTop); i > 0; --i) put('-');
    line[used] = '\0';
    heapLog("%s\n", line);
  }
}

size_t heapSizeOfRun(GCHeap* heap, const void* address) {
  ReentrantLockScope lock(heap->lock);
  PageRun* run = findPageRecord(heap, address);
  if (!run || run->base != address) return 0;
  return bytesOf(run->size);
}

}  // namespace gc
