// systemNew and its single release-and-retry, with an injected C allocator.
#include "gc/alloc/SystemMemory.h"

#include <cstdlib>

#include "gc/tests/HeapFixture.h"

namespace gc::test {
namespace {

class SystemMemoryTest : public HeapTest {
 protected:
  void SetUp() override {
    HeapConfig config = smallConfig();
    config.systemAllocator = &allocator;
    ASSERT_TRUE(create(config));
    heapAddOOMCallback(heap, &recorder);  // before the allocator fails
    allocator.calls = 0;
  }
  FailingAllocator allocator;
  StatusRecorder recorder;
};

TEST_F(SystemMemoryTest, RetriesOnceAfterAskingForARelease) {
  allocator.failures = 1;
  void* p = systemNew(100000);
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(allocator.calls, 2);
  EXPECT_EQ(recorder.releaseRequests(), 1);
  systemDelete(p);
}

TEST_F(SystemMemoryTest, ASecondFailureIsAnAbort) {
  allocator.failures = 2;
  EXPECT_EQ(heapEnter([] { mallocWithRetry(100); }), HeapEntryResult::Aborted);
  EXPECT_EQ(allocator.calls, 2);
  EXPECT_EQ(recorder.releaseRequests(), 1);
}

TEST_F(SystemMemoryTest, MayFailReturnsNullWithoutARelease) {
  allocator.failures = 1;
  EXPECT_EQ(systemNew(100, kSystemMayFail), nullptr);
  EXPECT_EQ(recorder.releaseRequests(), 0);
}

TEST_F(SystemMemoryTest, ZeroFlagClearsTheMemory) {
  auto p = static_cast<unsigned char*>(systemNew(256, kSystemZero));
  for (int i = 0; i < 256; ++i) ASSERT_EQ(p[i], 0) << i;
  systemDelete(p);
  freeIfNotNull(nullptr);
}

// The allocator is the heap's: without a heap, and under a heap that names
// none, systemNew takes malloc.
TEST_F(SystemMemoryTest, TheAllocatorServesOnlyItsHeap) {
  heapDestroy();
  allocator.failures = 1;
  for (bool withHeap : {false, true}) {
    if (withHeap) {
      ASSERT_TRUE(create(smallConfig()));
    }
    void* p = systemNew(64, kSystemMayFail);
    EXPECT_NE(p, nullptr) << withHeap;
    systemDelete(p);
  }
  EXPECT_EQ(allocator.calls, 0);
}

// Inside a callback dispatch no release can be asked for: the abort comes
// at once.
TEST_F(SystemMemoryTest, AFailureDuringADispatchAbortsWithoutRetrying) {
  recorder.onCall = [this](MemoryStatus, MemoryStatus now) {
    if (now != MemoryStatus::ReleaseRequest) return;
    allocator.failures = 1;
    (void)systemNew(64);  // fails: the abort
  };
  EXPECT_EQ(heapEnter([&] { heapReleaseMemory(heap, 1); }), HeapEntryResult::Aborted);
  EXPECT_EQ(allocator.calls, 1);
}

}  // namespace
}  // namespace gc::test
