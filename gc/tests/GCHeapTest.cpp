// The heap's allocation path: limits, memory-status dispatch, release
// requests, re-entrant callbacks, the out-of-memory exit and repeated
// creation.
#include "gc/heap/GCHeap.h"

#include "gc/alloc/SystemMemory.h"
#include "gc/tests/HeapFixture.h"

namespace gc::test {
namespace {

using GCHeapTest = HeapTest;
using Status = MemoryStatus;

TEST_F(GCHeapTest, OnlyOneHeapAtATime) {
  ASSERT_TRUE(create(smallConfig()));
  EXPECT_EQ(heapInstance(), heap);
  EXPECT_EQ(heapCreate(smallConfig()), nullptr);
  EXPECT_EQ(heapDestroy(), 0u);
  EXPECT_EQ(heapInstance(), nullptr);
  EXPECT_EQ(heapDestroy(), 0u);
}

TEST_F(GCHeapTest, SoftLimitFailsMayFailRequestsAndReportsTheStatus) {
  HeapConfig config = smallConfig(32);
  config.softLimitBlocks = 100;
  ASSERT_TRUE(create(config));
  StatusRecorder recorder;
  // A callback may allocate and free while the heap dispatches to it.
  recorder.onCall = [&](Status, Status now) {
    if (now == Status::SoftLimitExceeded) heapFreePages(heap, heapAllocPages(heap, 1, 0));
  };
  heapAddOOMCallback(heap, &recorder);

  void* a = heapAllocPages(heap, 60, kHeapExpand);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(heapAllocPages(heap, 40, kHeapExpand | kHeapMayFail), nullptr);
  EXPECT_EQ(heap->status.load(), Status::SoftLimitExceeded);
  EXPECT_GT(recorder.releaseRequests(), 0);
  ASSERT_FALSE(recorder.calls.empty());
  EXPECT_EQ(recorder.calls.back(), std::make_pair(Status::Normal, Status::SoftLimitExceeded));
  EXPECT_GT(heap->committedPages(), 100u);

  void* b = heapAllocPages(heap, 40, kHeapExpand);  // may not fail: succeeds
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(heapAllocPages(heap, 1, kHeapMayFail), nullptr);

  heapFreePages(heap, a);
  heapFreePages(heap, b);
  heapDecommit(heap);
  EXPECT_LE(heap->committedPages(), 100u);
  EXPECT_EQ(heap->status.load(), Status::Normal);
  EXPECT_EQ(recorder.calls.back(), std::make_pair(Status::SoftLimitExceeded, Status::Normal));
  EXPECT_NE(heapAllocPages(heap, 1, kHeapMayFail), nullptr);
  heapRemoveOOMCallback(heap, &recorder);
  expectConsistent(heap);
}

// A caller outside the heap (the player's globals) asks for a fresh look at
// the status, or changes the limits of the live heap: the exceeded state
// ends only once the committed pages fit the soft limit.
TEST_F(GCHeapTest, ReevaluatingTheStatusOrSettingLimitsReturnsToNormalOnlyWithinTheSoftLimit) {
  HeapConfig config = smallConfig(32);
  config.softLimitBlocks = 100;
  ASSERT_TRUE(create(config));
  StatusRecorder recorder;
  heapAddOOMCallback(heap, &recorder);
  void* a = heapAllocPages(heap, 150, kHeapExpand);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(heap->status.load(), Status::SoftLimitExceeded);
  size_t calls = recorder.calls.size();

  heapReevaluateStatus(heap);
  EXPECT_EQ(heap->status.load(), Status::SoftLimitExceeded);
  EXPECT_EQ(recorder.calls.size(), calls);

  heapSetLimits(heap, heap->committedPages(), kNoHardLimit);
  EXPECT_EQ(heap->status.load(), Status::Normal);
  ASSERT_EQ(recorder.calls.size(), calls + 1);
  EXPECT_EQ(recorder.calls.back(), std::make_pair(Status::SoftLimitExceeded, Status::Normal));
  EXPECT_FALSE(heap->lock.heldByCurrentThread());
  heapFreePages(heap, a);
  heapRemoveOOMCallback(heap, &recorder);
  expectConsistent(heap);
}

TEST_F(GCHeapTest, NoNotifyRequestsStayQuiet) {
  HeapConfig config = smallConfig(32);
  config.softLimitBlocks = 100;
  ASSERT_TRUE(create(config));
  StatusRecorder recorder;
  heapAddOOMCallback(heap, &recorder);
  EXPECT_NE(heapAllocPages(heap, 200, kHeapExpand | kHeapNoNotify), nullptr);
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(heap->status.load(), Status::Normal);
  heapRemoveOOMCallback(heap, &recorder);
}

// Each release request starts with the callback after the last one asked,
// and stops once more than the wanted pages were given back.
TEST_F(GCHeapTest, ReleaseRequestsAskTheCallbacksInTurn) {
  ASSERT_TRUE(create(smallConfig(32)));
  std::vector<int> asked;
  void* held[2] = {heapAllocPages(heap, 200, kHeapExpand), heapAllocPages(heap, 200, kHeapExpand)};
  StatusRecorder first, second;
  first.onCall = [&](Status, Status) {
    asked.push_back(1);
    heapFreePages(heap, held[0]);
    held[0] = nullptr;
  };
  second.onCall = [&](Status, Status) {
    asked.push_back(2);
    if (held[1]) heapFreePages(heap, held[1]);
    held[1] = nullptr;
  };
  heapAddOOMCallback(heap, &first);
  heapAddOOMCallback(heap, &second);

  heapReleaseMemory(heap, 10);
  EXPECT_EQ(asked, (std::vector<int>{1}));
  asked.clear();
  heapReleaseMemory(heap, 10);
  EXPECT_EQ(asked, (std::vector<int>{2}));
  asked.clear();
  heapReleaseMemory(heap, 100000);  // never reached: each is asked once
  EXPECT_EQ(asked, (std::vector<int>{1, 2}));
  heapRemoveOOMCallback(heap, &first);
  heapRemoveOOMCallback(heap, &second);
}

// "OWGC_HEAP_LIMIT" of 1000 pages: once C passes it, the allocation that did
// it ends in the abort, and the last thread to leave tears the heap down.
TEST_F(GCHeapTest, HardLimitFromTheEnvironmentEndsInTheAbort) {
  setenv("OWGC_HEAP_LIMIT", "1000", 1);
  HeapConfig config;
  heapConfigDefaults(config);
  unsetenv("OWGC_HEAP_LIMIT");
  config.initialBlocks = 32;
  ASSERT_TRUE(create(config));
  StatusRecorder recorder;
  uint32_t committedAtAbort = 0;
  recorder.onCall = [&](Status, Status now) {
    if (now == Status::Abort) committedAtAbort = heapInstance()->committedPages();
  };
  heapAddOOMCallback(heap, &recorder);
  LogCapture log;
  uint32_t pagesTaken = 0;

  HeapEntryResult result = heapEnter([&] {
    for (;;) {
      (void)heapAllocPages(heap, 16, kHeapExpand);  // until the abort
      pagesTaken += 16;
    }
  });

  EXPECT_EQ(result, HeapEntryResult::Aborted);
  EXPECT_GT(pagesTaken, 900u);
  EXPECT_GT(committedAtAbort, 1000u);
  EXPECT_LE(committedAtAbort, 1000u + 64u);
  EXPECT_EQ(recorder.calls.back(), std::make_pair(Status::Normal, Status::Abort));
  EXPECT_NE(LogCapture::text().find("error: out of memory\n"), std::string::npos);
  EXPECT_EQ(heapInstance(), nullptr);
}

TEST(HeapExitDeathTest, ConfiguredExitStatusEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setHeapLogHook([](const char* text) { std::fputs(text, stderr); });
        HeapConfig config = smallConfig(32);
        config.hardLimitBlocks = 100;
        config.oomExitStatus = 128;
        ASSERT_NE(heapCreate(config), nullptr);
        heapEnter([] {
          for (;;) (void)heapAllocPages(heapInstance(), 16, kHeapExpand);  // until the exit
        });
      },
      ::testing::ExitedWithCode(128), "error: out of memory");
}

TEST_F(GCHeapTest, ARegistrationListThatCannotGrowIsAnAbort) {
  FailingAllocator allocator;
  HeapConfig config = smallConfig();
  config.systemAllocator = &allocator;
  ASSERT_TRUE(create(config));
  StatusRecorder recorders[5];
  for (int i = 0; i < 4; ++i) heapAddOOMCallback(heap, &recorders[i]);
  allocator.failures = 1 << 30;
  HeapEntryResult result = heapEnter([&] { heapAddOOMCallback(heap, &recorders[4]); });
  EXPECT_EQ(result, HeapEntryResult::Aborted);
  EXPECT_GT(allocator.calls, 0);
  heapDestroy();  // before the allocator goes
}

TEST_F(GCHeapTest, RemovingACollectorClearsTheThreadsCurrentCollector) {
  struct Collector : HeapCollector {
    void abort() noexcept override {}
  } collector;
  ASSERT_TRUE(create(smallConfig()));
  heapAddCollector(heap, &collector);
  EXPECT_EQ(heap->collectors.count(), 1u);
  heapEnter([&] {
    heapCurrentEntryRecord()->currentGC = &collector;
    heapRemoveCollector(heap, &collector);
    EXPECT_EQ(heapCurrentEntryRecord()->currentGC, nullptr);
  });
  EXPECT_EQ(heap->collectors.count(), 0u);
}

// The heap is re-created with different configurations many times in one
// process; each destroyed heap gives its whole arena back.
TEST_F(GCHeapTest, CreatingAndDestroyingManyTimesLeavesNothingBehind) {
  for (int i = 0; i < 60; ++i) {
    HeapConfig config = smallConfig(32u << (i % 5));
    config.reserveAddressSpace = i % 3 != 0;
    config.hardLimitBlocks = i % 2 ? 100000 : kNoHardLimit;
    ASSERT_TRUE(create(config)) << i;
    char* arena = heap->arena.base();
    void* pages = heapAllocPages(heap, 300, kHeapExpand);
    void* item = fixedMalloc(24);
    fixedFree(item);
    heapFreePages(heap, pages);
    EXPECT_EQ(heapDestroy(), 0u);
    EXPECT_EQ(mappingPerms(arena), "") << i;
  }
}

}  // namespace
}  // namespace gc::test
