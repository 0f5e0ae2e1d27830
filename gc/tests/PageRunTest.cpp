// The page allocator: free-list classes, expansion and its rounding, split
// and coalesce, recommitting, the decommit policy and the release of regions,
// checked against the allocator's invariants and the kernel's own view.
#include "gc/heap/PageRun.h"

#include <sanitizer/asan_interface.h>

#include "gc/tests/HeapFixture.h"

namespace gc::test {
namespace {

// The figures below follow from this record size: an initial heap of 32
// pages needs one page of records and one page for region records, so its
// first expansion is rounded up to 64 pages.
static_assert(sizeof(PageRun) == 40);

char* page(GCHeap* heap, uint32_t index) { return heap->regions->base + size_t(index) * kBlockSize; }

TEST(FreeListIndexTest, MapsRunSizesToTheirList) {
  struct Row {
    uint32_t pages;
    int list;
  } rows[] = {{1, 0},   {2, 1},   {15, 14}, {16, 15},  {17, 15},  {23, 15},
              {24, 16}, {31, 16}, {32, 17}, {127, 28}, {128, 29}, {100000, 29}};
  for (const Row& row : rows) EXPECT_EQ(freeListIndex(row.pages), row.list) << row.pages;
}

class PageRunTest : public HeapTest {
 protected:
  // Takes every committed free page, then one page with the flags, which
  // the heap must expand for; counts the times the records move.
  char* expandForOnePage(int flags) {
    takeAllCommittedFree();
    const PageRun* array = heap->blocks;
    auto p = static_cast<char*>(heapAllocPages(heap, 1, flags));
    if (heap->blocks != array) ++recordMoves;
    return p;
  }
  uint32_t recordMoves = 0;
};

TEST_F(PageRunTest, FirstRegionReservesTwoMegabytesAndCommitsTheRoundedRequest) {
  ASSERT_TRUE(create(smallConfig(32)));
  HeapRegion* region = heap->regions;
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->next, nullptr);
  EXPECT_EQ(region->reserveTop - region->base, 512 * ptrdiff_t(kBlockSize));
  EXPECT_EQ(heap->committedPages(), 64u);
  EXPECT_EQ(heap->numAlloc, 2u);  // the record array and the region-record page
  EXPECT_EQ(mappingPerms(page(heap, 0)), "rw-p");
  EXPECT_EQ(mappingPerms(page(heap, 63)), "rw-p");
  EXPECT_EQ(mappingPerms(page(heap, 64)), "---p");
  EXPECT_EQ(mappingPerms(page(heap, 511)), "---p");
  EXPECT_TRUE(heap->arena.contains(region->base));
  expectConsistent(heap);
}

// The checker names what a corrupted record or count breaks; each fault is
// put back before the next.
TEST_F(PageRunTest, TheInvariantCheckNamesEachBrokenFact) {
  ASSERT_TRUE(create(smallConfig(32)));
  ASSERT_STREQ(heapInvariantFault(heap), nullptr);
  struct Fault {
    uint32_t* field;
    const char* text;
  } faults[] = {
      {&heap->numAlloc, "the count of pages in use is wrong"},
      {&heap->numDecommitted, "the decommitted count is wrong"},
      {&heap->blocks[0].sizePrevious, "a run's previous size is wrong"},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.text);
    ++*fault.field;
    EXPECT_STREQ(heapInvariantFault(heap), fault.text);
    --*fault.field;
  }
  // The free runs of the new region lie on lists that the search must see.
  uint32_t lists = heap->freeListsMaybeUsed;
  heap->freeListsMaybeUsed = 0;
  EXPECT_STREQ(heapInvariantFault(heap), "a free list in use reads as empty");
  heap->freeListsMaybeUsed = lists;
  EXPECT_STREQ(heapInvariantFault(heap), nullptr);
}

// Each step first takes every committed free page, so that the request must
// expand; C and the reservation after it follow from the rounding rules.
TEST_F(PageRunTest, ExpansionRoundsToThirtyTwoPagesAndGrowsTheRegionInPlace) {
  ASSERT_TRUE(create(smallConfig(32)));
  struct Step {
    uint32_t request;
    uint32_t committed;
    uint32_t reserved;
  } steps[] = {
      {1, 96, 512},       // one page commits 32, inside the reservation
      {100, 256, 512},    // 128 pages plus a moved array of 3 pages: 160
      {300, 608, 1024},   // 352 pages; the tail is short, 512 more are reserved
      {600, 1248, 1248},  // 640 pages; exactly what is missing is reserved
  };
  for (const Step& step : steps) {
    takeAllCommittedFree();
    void* p = heapAllocPages(heap, step.request, kHeapExpand);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(heap->committedPages(), step.committed) << step.request;
    ASSERT_EQ(heap->regions->next, nullptr) << "still one region";
    EXPECT_EQ(uint32_t((heap->regions->reserveTop - heap->regions->base) / kBlockSize), step.reserved);
    EXPECT_EQ(mappingPerms(static_cast<char*>(p) + (step.request - 1) * kBlockSize), "rw-p");
    expectConsistent(heap);
  }
}

// A heap that only grows, 32 pages at a time, needs a longer record array
// every few expansions; the array grows by half at least each time it
// moves, so over 300 expansions it moves a dozen times rather than at every
// third. The page each expansion hands out is resident from the start: the
// heap commits it because an allocation wants it.
TEST_F(PageRunTest, AHeapGrowingInSmallStepsMovesItsRecordsRarelyAndCommitsResident) {
  ASSERT_TRUE(create(smallConfig(32)));
  for (int expansion = 0; expansion < 300; ++expansion) {
    char* p = expandForOnePage(kHeapExpand);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(residentPages(p, kBlockSize), systemPagesOf(kBlockSize)) << "expansion " << expansion;
  }
  EXPECT_LE(recordMoves, 12u);
  const uint32_t arrayPages = findPageRecord(heap, heap->blocks)->size;
  const size_t neededBytes = (size_t(heap->numBlocks) + 2) * sizeof(PageRun);
  EXPECT_LE(size_t(arrayPages) * kBlockSize, neededBytes * 3 / 2 + 2 * kBlockSize);
  expectConsistent(heap);
}

// Grown to huge-page boundaries one page at a time, the heap moves its
// records several times; the moved records fit in the room up to the next
// boundary, so no expansion commits more than one huge page.
TEST_F(PageRunTest, ExpansionsToAHugePageBoundaryStayWithinOneHugePageWhenTheRecordsMove) {
  ASSERT_TRUE(create(smallConfig(32)));
  for (int expansion = 0; expansion < 16; ++expansion) {
    const uint32_t before = heap->committedPages();
    ASSERT_NE(expandForOnePage(kHeapExpand | kHeapExpandToHugePage), nullptr);
    EXPECT_LE(heap->committedPages() - before, 512u) << "expansion " << expansion;
    auto top = static_cast<size_t>(heap->regions->commitTop - heap->arena.base());
    EXPECT_EQ(top % (512 * kBlockSize), 0u) << "expansion " << expansion;
    expectConsistent(heap);
  }
  EXPECT_GE(recordMoves, 3u);
}

// A request of 8 MB that the heap must commit (by expanding, or by
// recommitting pages it gave back) waits only for the head of the range:
// its first page is resident up to the next huge-page boundary, and the
// pages behind come in as the owner writes them (none here).
TEST_F(PageRunTest, ALargeCommitMakesOnlyItsHeadResident) {
  constexpr uint32_t kRequest = 2048;
  constexpr size_t kHugePage = 512 * kBlockSize;
  for (bool recommitted : {false, true}) {
    SCOPED_TRACE(recommitted ? "recommitted" : "expanded");
    ASSERT_TRUE(create(smallConfig(32)));
    if (recommitted) {
      void* big = heapAllocPages(heap, 3 * kRequest, kHeapExpand);
      ASSERT_NE(big, nullptr);
      heapFreePages(heap, big);
      heapDecommit(heap);
      ASSERT_GE(heap->numDecommitted, kRequest);
    }
    takeAllCommittedFree();
    const uint32_t decommitted = heap->numDecommitted;
    auto p = static_cast<char*>(heapAllocPages(heap, kRequest, kHeapExpand | kHeapZero));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(heap->numDecommitted < decommitted, recommitted);
    auto head = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(p) + kBlockSize + kHugePage - 1) &
                                        ~uintptr_t(kHugePage - 1));
    char* end = p + size_t(kRequest) * kBlockSize;
    EXPECT_EQ(residentPages(p, size_t(head - p)), systemPagesOf(size_t(head - p)));
    EXPECT_EQ(residentPages(head, size_t(end - head)), 0u);
    EXPECT_EQ(mappingPerms(end - kBlockSize), "rw-p");
    EXPECT_EQ(end[-1], 0);
    expectConsistent(heap);
    heapDestroy();
  }
}

TEST_F(PageRunTest, FreeingARunBetweenTwoFreeRunsLeavesOneRun) {
  ASSERT_TRUE(create(smallConfig(32)));
  auto a = static_cast<char*>(heapAllocPages(heap, 5, 0));
  auto b = static_cast<char*>(heapAllocPages(heap, 7, 0));
  auto c = static_cast<char*>(heapAllocPages(heap, 9, 0));
  auto guard = static_cast<char*>(heapAllocPages(heap, 3, 0));
  ASSERT_EQ(b, a + 5 * kBlockSize);
  ASSERT_EQ(c, b + 7 * kBlockSize);
  ASSERT_EQ(guard, c + 9 * kBlockSize);
  heapFreePages(heap, a);
  heapFreePages(heap, c);
  expectConsistent(heap);
  EXPECT_EQ(findPageRecord(heap, a)->size, 5u);
  heapFreePages(heap, b);
  PageRun* merged = findPageRecord(heap, a);
  EXPECT_TRUE(merged->isFree());
  EXPECT_EQ(merged->size, 21u);
  EXPECT_EQ(heapSizeOfRun(heap, a), 21 * kBlockSize);
  EXPECT_EQ(heapSizeOfRun(heap, b), 0u);  // no longer starts a run
  expectConsistent(heap);
  // The merged run serves a request that neither part could.
  EXPECT_EQ(heapAllocPages(heap, 21, 0), a);
}

// Runs of 1, 2 and 1 pages in use back to back, a guard page in use after
// them: a stretch goes back as one free run exactly when it starts a run,
// covers whole runs and holds none that is free; otherwise nothing changes.
TEST_F(PageRunTest, AdjoiningRunsInUseGoBackAsOneRunOrNotAtAll) {
  ASSERT_TRUE(create(smallConfig(32)));
  struct Row {
    const char* what;
    int first;             // the run the stretch starts in
    uint32_t offsetPages;  // from that run's start
    uint32_t pages;
    int freedBefore;  // a run returned first, or -1
    bool returned;
  } rows[] = {
      {"all three", 0, 0, 4, -1, true},
      {"the last two", 1, 0, 3, -1, true},
      {"one run alone", 2, 0, 1, -1, true},
      {"ending inside a run", 0, 0, 2, -1, false},
      {"starting inside a run", 1, 1, 2, -1, false},
      {"over a free run", 0, 0, 4, 1, false},
  };
  const uint32_t sizes[] = {1, 2, 1};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    char* runs[3];
    for (int i = 0; i < 3; ++i) runs[i] = static_cast<char*>(heapAllocPages(heap, sizes[i], 0));
    auto guard = static_cast<char*>(heapAllocPages(heap, 1, 0));
    ASSERT_EQ(runs[1], runs[0] + kBlockSize);
    ASSERT_EQ(runs[2], runs[1] + 2 * kBlockSize);
    ASSERT_EQ(guard, runs[2] + kBlockSize);
    if (row.freedBefore >= 0) heapFreePages(heap, runs[row.freedBefore]);
    const uint32_t inUse = heap->numAlloc;
    char* start = runs[row.first] + size_t(row.offsetPages) * kBlockSize;
    heapFreeAdjoiningRuns(heap, start, row.pages);
    expectConsistent(heap);
    if (row.returned) {
      EXPECT_EQ(heap->numAlloc, inUse - row.pages);
      PageRun* run = findPageRecord(heap, start);
      EXPECT_TRUE(run->isFree());
      EXPECT_EQ(run->size, row.pages);  // in-use neighbours on both sides
    } else {
      EXPECT_EQ(heap->numAlloc, inUse);
      for (int i = 0; i < 3; ++i) {
        if (i == row.freedBefore) continue;
        EXPECT_FALSE(findPageRecord(heap, runs[i])->isFree()) << i;
        EXPECT_EQ(heapSizeOfRun(heap, runs[i]), sizes[i] * kBlockSize) << i;
      }
    }
    // Back to one free stretch for the next row.
    for (int i = 0; i < 3; ++i) heapFreePages(heap, runs[i]);
    heapFreePages(heap, guard);
    expectConsistent(heap);
  }
}

TEST_F(PageRunTest, ListsOfSixteenPagesAndMoreStaySortedOthersKeepFreeingOrder) {
  ASSERT_TRUE(create(smallConfig(256)));
  // Free runs of these sizes, separated by one page in use.
  uint32_t sizes[] = {20, 5, 17, 5, 23, 16};
  std::vector<void*> runs;
  for (uint32_t size : sizes) {
    runs.push_back(heapAllocPages(heap, size, 0));
    (void)heapAllocPages(heap, 1, 0);  // a taken page keeps the runs apart
  }
  for (void* run : runs) heapFreePages(heap, run);
  std::vector<uint32_t> list15;
  for (PageRun* p = heap->freeLists[15].next; p != &heap->freeLists[15]; p = p->next) {
    list15.push_back(p->size);
  }
  EXPECT_EQ(list15, (std::vector<uint32_t>{16, 17, 20, 23}));
  PageRun* list4 = &heap->freeLists[4];
  ASSERT_EQ(list4->next->next->next, list4);
  EXPECT_EQ(list4->next->base, runs[1]);
  EXPECT_EQ(list4->prev->base, runs[3]);
  expectConsistent(heap);
}

TEST_F(PageRunTest, SplitRemainderKeepsItsStateOnItsList) {
  ASSERT_TRUE(create(smallConfig(32)));
  void* p = heapAllocPages(heap, 5, 0);  // from the free run of 62 pages
  PageRun* rest = findPageRecord(heap, static_cast<char*>(p) + 5 * kBlockSize);
  ASSERT_TRUE(rest->isFree());
  EXPECT_EQ(rest->size, 57u);
  EXPECT_TRUE(rest->committed);
  EXPECT_FALSE(rest->dirty);  // fresh memory
  expectConsistent(heap);
}

TEST_F(PageRunTest, ZeroedRequestsOfUsedPagesAreZeroed) {
  ASSERT_TRUE(create(smallConfig(32)));
  auto p = static_cast<char*>(heapAllocPages(heap, 4, 0));
  touch(p, 4);
  heapFreePages(heap, p);
  auto q = static_cast<char*>(heapAllocPages(heap, 4, kHeapZero));
  ASSERT_EQ(q, p);
  for (size_t i = 0; i < 4 * kBlockSize; ++i) ASSERT_EQ(q[i], 0) << i;
}

// --- Recommitting -------------------------------------------------------

class RecommitTest : public HeapTest {
 protected:
  // A heap with one uncommitted free run of at least 100 pages and no
  // committed free page.
  void SetUp() override {
    ASSERT_TRUE(create(smallConfig(32)));
    void* big = heapAllocPages(heap, 400, kHeapExpand);
    heapFreePages(heap, big);
    heapDecommit(heap);
    takeAllCommittedFree();
    ASSERT_EQ(committedFree(), 0u);
    ASSERT_GE(heap->numDecommitted, 100u);
  }
};

TEST_F(RecommitTest, RecommitsAtLeastThirtyTwoPages) {
  struct Row {
    uint32_t request;
    uint32_t recommitted;
  } rows[] = {{1, 32}, {20, 32}, {32, 32}, {40, 40}};
  for (const Row& row : rows) {
    uint32_t before = heap->committedPages();
    uint32_t decommitted = heap->numDecommitted;
    auto p = static_cast<char*>(heapAllocPages(heap, row.request, kHeapZero));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(heap->committedPages() - before, row.recommitted) << row.request;
    EXPECT_EQ(decommitted - heap->numDecommitted, row.recommitted);
    EXPECT_EQ(mappingPerms(p), "rw-p");
    EXPECT_EQ(p[0], 0);
    expectConsistent(heap);
    takeAllCommittedFree();
  }
}

// The policy gives back the first 32 pages of the heap's free run of 62; a
// request of 50 then commits them again and takes the 30 committed pages
// that follow as well.
TEST_F(PageRunTest, AShortUncommittedRunIsMergedWithTheFreeRunsAfterIt) {
  ASSERT_TRUE(create(smallConfig(32)));
  heapDecommit(heap);
  ASSERT_EQ(heap->numDecommitted, 32u);
  ASSERT_EQ(committedFree(), 30u);
  auto p = static_cast<char*>(heapAllocPages(heap, 50, 0));
  EXPECT_EQ(p, page(heap, 2));
  EXPECT_EQ(heap->committedPages(), 64u);
  EXPECT_EQ(heap->numDecommitted, 0u);
  EXPECT_EQ(committedFree(), 12u);
  EXPECT_EQ(mappingPerms(p), "rw-p");
  expectConsistent(heap);
}

// --- The decommit policy --------------------------------------------------

struct DecommitCase {
  const char* name;
  uint32_t initialBlocks;
  uint32_t freedRuns;  // of four runs of 100 pages
  bool decommitFreePages;
  uint32_t hardLimitAfter;  // 0: none
  uint32_t softLimitAfter;
  uint32_t givenBack;
};

class DecommitPolicyTest : public HeapTest, public ::testing::WithParamInterface<DecommitCase> {};

// With 32 initial pages, one expansion for 400 pages makes C = 512; four
// runs of 100 pages taken from it leave 407 pages in use (the runs, 6 pages
// of records and the region-record page) and 105 free.
void takeFourRunsOfAHundred(GCHeap* heap, std::vector<char*>& runs) {
  heapFreePages(heap, heapAllocPages(heap, 400, kHeapExpand));
  for (int i = 0; i < 4; ++i) {
    runs.push_back(static_cast<char*>(heapAllocPages(heap, 100, 0)));
    touch(runs.back(), 100);
  }
}

TEST_P(DecommitPolicyTest, GivesBackWhatThePolicySays) {
  const DecommitCase& c = GetParam();
  HeapConfig config = smallConfig(c.initialBlocks);
  config.decommitFreePages = c.decommitFreePages;
  ASSERT_TRUE(create(config));
  std::vector<char*> runs;
  takeFourRunsOfAHundred(heap, runs);
  ASSERT_EQ(heap->committedPages(), 512u);
  ASSERT_EQ(heap->numAlloc, 407u);
  for (uint32_t i = 0; i < c.freedRuns; ++i) heapFreePages(heap, runs[i]);
  if (c.hardLimitAfter) heap->config.hardLimitBlocks = c.hardLimitAfter;
  if (c.softLimitAfter) heap->config.softLimitBlocks = c.softLimitAfter;
  uint32_t before = heap->committedPages();

  heapDecommit(heap);

  EXPECT_EQ(before - heap->committedPages(), c.givenBack);
  EXPECT_GE(heap->committedPages(), c.initialBlocks);
  expectConsistent(heap);
  // The kernel agrees: uncommitted runs are mapped without access and hold no
  // memory, committed ones are read-write, and touched pages in use or kept
  // stay resident.
  for (uint32_t i = 0; i < heap->numBlocks; i += heap->blocks[i].size) {
    PageRun* run = heap->blocks + i;
    size_t bytes = size_t(run->size) * kBlockSize;
    if (!run->committed) {
      EXPECT_EQ(mappingPerms(run->base), "---p");
      EXPECT_EQ(residentPages(run->base, bytes), 0u);
    } else {
      EXPECT_EQ(mappingPerms(run->base), "rw-p");
    }
  }
  for (uint32_t i = c.freedRuns; i < 4; ++i) {
    EXPECT_EQ(residentPages(runs[i], 100 * kBlockSize), systemPagesOf(100 * kBlockSize));
  }
  if (!c.decommitFreePages) {
    for (char* run : runs) EXPECT_EQ(residentPages(run, 100 * kBlockSize), systemPagesOf(100 * kBlockSize));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DecommitPolicyTest,
                         ::testing::Values(
                             // 105 free of 512: no more than a quarter, nothing to do.
                             DecommitCase{"QuarterFreeIsKept", 32, 0, true, 0, 0, 0},
                             // 205 free: (20500 - 12800) / 100.
                             DecommitCase{"AboveAQuarter", 32, 1, true, 0, 0, 77},
                             // 505 free: (50500 - 12800) / 100.
                             DecommitCase{"MostlyFree", 32, 4, true, 0, 0, 377},
                             // Would be 377, but C may not fall below 480.
                             DecommitCase{"NeverBelowInitialBlocks", 480, 4, true, 0, 0, 32},
                             DecommitCase{"OffSwitch", 32, 4, false, 0, 0, 0},
                             // C above the hard limit while the pages in use fit: 13, raised to 32.
                             DecommitCase{"OverTheHardLimit", 32, 0, true, 500, 0, 32},
                             DecommitCase{"OverTheSoftLimit", 32, 0, true, 0, 500, 32}),
                         [](const ::testing::TestParamInfo<DecommitCase>& info) { return info.param.name; });

// After a sweep, the pages that the recent cycles needed stay committed;
// they go back once the heap has stayed small for the whole window.
TEST_F(PageRunTest, AfterASweepFreePagesAreKeptUntilTheHeapStaysSmall) {
  ASSERT_TRUE(create(smallConfig(32)));
  std::vector<char*> runs;
  takeFourRunsOfAHundred(heap, runs);
  for (char* run : runs) heapFreePages(heap, run);
  ASSERT_EQ(heap->committedPages(), 512u);
  for (int sweep = 0; sweep < kDecommitSweepWindow; ++sweep) {
    heapDecommitAfterSweep(heap);
    EXPECT_EQ(heap->committedPages(), 512u) << "sweep " << sweep;
  }
  heapDecommitAfterSweep(heap);
  EXPECT_EQ(heap->committedPages(), 512u - 377u);  // what heapDecommit gives back at once
  expectConsistent(heap);
}

TEST_F(PageRunTest, AfterASweepAnExceededLimitGivesBackAtOnce) {
  ASSERT_TRUE(create(smallConfig(32)));
  std::vector<char*> runs;
  takeFourRunsOfAHundred(heap, runs);
  heap->config.hardLimitBlocks = 500;
  heapDecommitAfterSweep(heap);
  EXPECT_EQ(heap->committedPages(), 512u - 32u);
  expectConsistent(heap);
}

// A used run freed next to fresh pages is cleared when it is no larger, so
// the fresh pages are never cleared when handed out; a larger one leaves the
// merged run dirty.
TEST_F(PageRunTest, FreshPagesStayCleanWhenASmallerUsedRunJoinsThem) {
  ASSERT_TRUE(create(smallConfig(32)));
  struct Row {
    uint32_t pages;  // of the 62 fresh free pages
    bool dirty;
  } rows[] = {{1, false}, {31, false}, {32, true}};
  for (const Row& row : rows) {
    auto p = static_cast<char*>(heapAllocPages(heap, row.pages, 0));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xAB, size_t(row.pages) * kBlockSize);
    heapFreePages(heap, p);
    // Free pages are poisoned under the address sanitizer: the test looks
    // at these on purpose.
    ASAN_UNPOISON_MEMORY_REGION(p, size_t(row.pages) * kBlockSize);
    PageRun* run = findPageRecord(heap, p);
    ASSERT_EQ(run->size, 62u);
    EXPECT_EQ(run->dirty, row.dirty) << row.pages;
    if (!row.dirty) {
      EXPECT_EQ(p[0], 0) << row.pages;
    }
    run->dirty = false;  // the next row starts from fresh pages again
    std::memset(p, 0, size_t(row.pages) * kBlockSize);
    expectConsistent(heap);
  }
}

// --- Releasing regions ----------------------------------------------------

class RegionReleaseTest : public HeapTest {
 protected:
  // Takes the address space behind the newest region, so that the next
  // expansion must reserve a region of its own.
  void blockGrowthInPlace() {
    ASSERT_TRUE(heap->arena.reserveAt(heap->regions->reserveTop, 64 * kBlockSize));
  }
  static uint32_t regionCount(GCHeap* heap) {
    uint32_t n = 0;
    for (HeapRegion* r = heap->regions; r; r = r->next) ++n;
    return n;
  }
  // The pages at p went back to the system with their region, and the heap
  // is left with that many regions.
  void expectGivenBack(const char* p, uint32_t pages, uint32_t regions) {
    EXPECT_EQ(regionCount(heap), regions);
    EXPECT_EQ(mappingPerms(p), "---p");
    EXPECT_EQ(residentPages(p, size_t(pages) * kBlockSize), 0u);
    expectConsistent(heap);
  }
};

// 1024 initial pages need 11 pages of records, room for 1126: a later
// expansion of 64 pages keeps the array where it is.
TEST_F(RegionReleaseTest, ARegionThatBecomesWhollyFreeIsReleased) {
  ASSERT_TRUE(create(smallConfig(1024)));
  uint32_t initial = heap->committedPages();
  blockGrowthInPlace();
  takeAllCommittedFree();
  auto p = static_cast<char*>(heapAllocPages(heap, 40, kHeapExpand));
  ASSERT_EQ(regionCount(heap), 2u);
  EXPECT_EQ(heap->regions->base, p);
  EXPECT_EQ(heap->committedPages(), initial + 64);
  touch(p, 40);
  expectConsistent(heap);

  heapFreePages(heap, p);

  expectGivenBack(p, 40, 1);
  EXPECT_EQ(heap->committedPages(), initial);
  EXPECT_NE(heapAllocPages(heap, 40, kHeapExpand), nullptr);
  expectConsistent(heap);
}

// Without reserving, every expansion is a region of exactly its pages: the
// second region is one run in use, and the third receives the records.
TEST_F(RegionReleaseTest, ReleasingARegionInTheMiddleRebasesTheOnesAfterIt) {
  HeapConfig config = smallConfig(1024);
  config.reserveAddressSpace = false;
  ASSERT_TRUE(create(config));
  takeAllCommittedFree();
  auto middle = static_cast<char*>(heapAllocPages(heap, 64, kHeapExpand));
  auto last = static_cast<char*>(heapAllocPages(heap, 40, kHeapExpand));
  ASSERT_EQ(regionCount(heap), 3u);
  HeapRegion* third = heap->regions;
  EXPECT_EQ(third->blockId, 1056u + 64u);
  EXPECT_EQ(third->reserveTop, third->commitTop);
  expectConsistent(heap);

  heapFreePages(heap, middle);

  expectGivenBack(middle, 64, 2);
  EXPECT_EQ(third->blockId, 1056u);
  heapFreePages(heap, last);
  EXPECT_NE(heapAllocPages(heap, 60, 0), nullptr);  // from the third region's free run
  expectConsistent(heap);
}

TEST_F(RegionReleaseTest, ARunTheSystemWillNotTakeBackIsCutOutOfItsRegion) {
  ASSERT_TRUE(create(smallConfig(32)));
  std::vector<char*> runs;
  takeFourRunsOfAHundred(heap, runs);
  for (char* run : runs) heapFreePages(heap, run);
  ASSERT_EQ(regionCount(heap), 1u);
  heap->arena.failNextDecommits(1);

  heapDecommit(heap);

  // The same 377 pages are given back, as a region cut out of the middle.
  expectGivenBack(runs[0], 377, 2);
  EXPECT_EQ(heap->committedPages(), 512u - 377u);
  EXPECT_EQ(heap->numDecommitted, 0u);
  takeAllCommittedFree();
  EXPECT_NE(heapAllocPages(heap, 200, kHeapExpand), nullptr);
  expectConsistent(heap);
}

TEST_F(RegionReleaseTest, WithoutReservingOnlyWholeRegionsAreGivenBack) {
  HeapConfig config = smallConfig(32);
  config.reserveAddressSpace = false;
  ASSERT_TRUE(create(config));
  EXPECT_EQ(heap->regions->reserveTop, heap->regions->commitTop);
  EXPECT_EQ(heap->committedPages(), 64u);
  heapDecommit(heap);  // 62 of 64 pages free, but the region holds the records
  EXPECT_EQ(heap->committedPages(), 64u);
  EXPECT_EQ(heap->numDecommitted, 0u);
  expectConsistent(heap);
}

// --- Diagnostics ----------------------------------------------------------

TEST_F(PageRunTest, LogsExpansionDecommitAndTheRegionDump) {
  LogCapture log;
  HeapConfig config = smallConfig(32);
  config.logHeap = true;
  ASSERT_TRUE(create(config));
  const std::string& text = LogCapture::text();
  EXPECT_NE(text.find("reserved new region, "), std::string::npos);
  EXPECT_NE(text.find(" non-contiguous\n"), std::string::npos);
  EXPECT_NE(text.find("heap expanded by 64 pages\n"), std::string::npos);
  EXPECT_NE(text.find("Heap representation format: \n"
                      "region base address - commitTop/reserveTop\n"
                      "[0 == free, 1 == committed, - = uncommitted]*\n"),
            std::string::npos);
  std::string pages = "11" + std::string(62, '0') + std::string(448, '-') + "\n";
  EXPECT_NE(text.find(pages), std::string::npos);

  LogCapture::text().clear();
  heapDecommit(heap);
  EXPECT_NE(text.find("decommitted 32 page block from "), std::string::npos);
  pages = "11" + std::string(32, '-') + std::string(30, '0') + std::string(448, '-') + "\n";
  EXPECT_NE(text.find(pages), std::string::npos);
}

}  // namespace
}  // namespace gc::test
