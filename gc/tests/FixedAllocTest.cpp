// The fixed-size classes and whole-page blocks of non-collected memory.
#include "gc/alloc/FixedAlloc.h"

#include "gc/tests/HeapFixture.h"

namespace gc::test {
namespace {

// The header grows with the pointer width; items per block follow from it.
static_assert(sizeof(FixedBlock) == 64);
static_assert(fixedItemsPerBlock(8) == 504);
static_assert(fixedItemsPerBlock(24) == 168);
static_assert(fixedItemsPerBlock(1016) == 3);
static_assert(fixedItemsPerBlock(2032) == 1);

class FixedAllocTest : public HeapTest {
 protected:
  void SetUp() override { ASSERT_TRUE(create(smallConfig(64))); }
  uint32_t pagesInUse() const { return heap->numAlloc; }
};

TEST_F(FixedAllocTest, RequestsGoToTheSmallestFittingClass) {
  struct Row {
    size_t request;
    int sizeClass;
    uint32_t itemSize;
  } rows[] = {{1, 0, 8},      {4, 0, 8},        {5, 1, 8},        {8, 1, 8},        {9, 2, 16},
              {16, 2, 16},    {17, 3, 24},      {128, 16, 128},   {129, 17, 144},   {161, 19, 176},
              {177, 20, 184}, {1016, 38, 1016}, {1017, 39, 1352}, {1353, 40, 2032}, {2032, 40, 2032}};
  for (const Row& row : rows) {
    EXPECT_EQ(fixedSizeClass(row.request), row.sizeClass) << row.request;
    auto item = static_cast<char*>(fixedMalloc(row.request));
    FixedBlock* block = FixedAlloc::blockOf(item);
    EXPECT_EQ(block->itemSize, row.itemSize) << row.request;
    EXPECT_EQ(block->owner, &heap->fixedAllocs.allocs[row.sizeClass]);
    size_t offset = size_t(item - reinterpret_cast<char*>(block)) - sizeof(FixedBlock);
    EXPECT_EQ(offset % row.itemSize, 0u);
    std::memset(item, 0x5A, row.request);
    fixedFree(item);
  }
  // Every class is the smallest that fits: no request skips a smaller class.
  for (size_t s = 9; s <= kFixedMaxItemSize; ++s) {
    int c = fixedSizeClass(s);
    ASSERT_GE(kFixedItemSizes[c], s);
    ASSERT_LT(kFixedItemSizes[c - 1], s) << s;
  }
}

TEST_F(FixedAllocTest, BlocksFillInOrderAndTheLastFreeReturnsThePage) {
  uint32_t before = pagesInUse();
  char* items[4];
  for (char*& item : items) item = static_cast<char*>(fixedMalloc(1000));
  // Three items of 1016 bytes fit a block, laid out after its header.
  FixedBlock* first = FixedAlloc::blockOf(items[0]);
  EXPECT_EQ(items[0], reinterpret_cast<char*>(first) + sizeof(FixedBlock));
  EXPECT_EQ(items[1], items[0] + 1016);
  EXPECT_EQ(items[2], items[1] + 1016);
  EXPECT_NE(FixedAlloc::blockOf(items[3]), first);
  EXPECT_EQ(pagesInUse(), before + 2);
  FixedAlloc& alloc = heap->fixedAllocs.allocs[38];
  EXPECT_EQ(alloc.m_maxAlloc, 6u);

  fixedFree(items[1]);
  EXPECT_EQ(fixedMalloc(1016), items[1]);  // a returned item is used first
  fixedFree(items[3]);
  EXPECT_EQ(pagesInUse(), before + 1);  // the second block's only item
  for (int i = 0; i < 3; ++i) fixedFree(items[i]);
  EXPECT_EQ(pagesInUse(), before);
  EXPECT_EQ(alloc.m_maxAlloc, 0u);
  EXPECT_EQ(alloc.m_blocks.first(), nullptr);
  EXPECT_EQ(alloc.m_withSpace.first(), nullptr);
  expectConsistent(heap);
}

TEST_F(FixedAllocTest, LargeRequestsTakeWholePages) {
  uint32_t before = pagesInUse();
  void* one = fixedMalloc(2033);
  void* two = fixedMalloc(5000);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(one) % kBlockSize, 0u);
  EXPECT_EQ(fixedLargeSize(&heap->fixedAllocs, one), 4096u);
  EXPECT_EQ(fixedLargeSize(&heap->fixedAllocs, two), 8192u);
  EXPECT_EQ(heap->fixedAllocs.largePages.load(), 3u);
  EXPECT_EQ(pagesInUse(), before + 3);
  fixedFree(one);
  fixedFree(two);
  fixedFree(nullptr);
  EXPECT_EQ(heap->fixedAllocs.largePages.load(), 0u);
  EXPECT_EQ(pagesInUse(), before);
}

TEST_F(FixedAllocTest, HeapDestroyReportsTheBytesStillHeld) {
  // Held on purpose: heapDestroy reports them.
  for (int i = 0; i < 3; ++i) (void)fixedMalloc(24);
  (void)fixedMalloc(5000);
  EXPECT_EQ(heapDestroy(), 3u * 24u + 8192u);
  EXPECT_EQ(fixedAllocSet(), nullptr);
}

TEST_F(FixedAllocTest, ZeroFlagClearsAReusedItem) {
  FixedAlloc& alloc = heap->fixedAllocs.allocs[fixedSizeClass(100)];
  auto item = static_cast<unsigned char*>(alloc.alloc(100, 0));
  std::memset(item, 0xFF, 104);
  alloc.free(item);
  auto again = static_cast<unsigned char*>(alloc.alloc(100, kFixedZero));
  ASSERT_EQ(again, item);
  for (int i = 0; i < 104; ++i) EXPECT_EQ(again[i], 0) << i;
  alloc.free(again);
}

TEST_F(FixedAllocTest, MayFailRequestsFailOverTheSoftLimit) {
  heap->config.softLimitBlocks = heap->committedPages();
  takeAllCommittedFree();
  FixedAlloc& alloc = heap->fixedAllocs.allocs[5];
  EXPECT_EQ(alloc.alloc(40, kFixedMayFail), nullptr);
  EXPECT_EQ(alloc.m_maxAlloc, 0u);
  EXPECT_EQ(fixedLargeAlloc(&heap->fixedAllocs, 9000, kFixedMayFail), nullptr);
  EXPECT_EQ(heap->fixedAllocs.largePages.load(), 0u);
  EXPECT_NE(fixedMalloc(40), nullptr);  // may not fail: succeeds
  // Past the soft limit: fails only when no page can be had.
  constexpr int kNeeded = kFixedMayFail | kFixedPastSoftLimit;
  EXPECT_NE(heap->fixedAllocs.allocs[30].alloc(300, kNeeded), nullptr);
  EXPECT_NE(fixedLargeAlloc(&heap->fixedAllocs, 9000, kNeeded), nullptr);
  EXPECT_EQ(heap->fixedAllocs.largePages.load(), 3u);
}

TEST_F(FixedAllocTest, ATooLargeRequestIsAnAbort) {
  LogCapture log;
  EXPECT_EQ(heapEnter([] { (void)fixedMalloc(kFixedLargeLimit); }), HeapEntryResult::Aborted);
  EXPECT_NE(LogCapture::text().find("Implementation limit exceeded: attempting to allocate too-large object\n"
                                    "error: out of memory\n"),
            std::string::npos);
}

}  // namespace
}  // namespace gc::test
