// systemNew and its single release-and-retry, with an injected C allocator.
#include "gc/alloc/SystemMemory.h"

#include <cstdlib>

#include "gc/tests/HeapFixture.h"

namespace gc::test {
namespace {

int g_failuresLeft = 0;
int g_calls = 0;

void* failingMalloc(size_t size) {
  ++g_calls;
  if (g_failuresLeft > 0) {
    --g_failuresLeft;
    return nullptr;
  }
  void* p = std::malloc(size);
  if (p) std::memset(p, 0xCD, size);  // never hands out zeros by chance
  return p;
}

class SystemMemoryTest : public HeapTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(create(smallConfig()));
    heapAddOOMCallback(heap, &recorder);  // before the allocator fails
    g_failuresLeft = 0;
    g_calls = 0;
    setSystemMallocForTesting(failingMalloc);
  }
  void TearDown() override {
    setSystemMallocForTesting(nullptr);
    HeapTest::TearDown();
  }
  StatusRecorder recorder;
};

TEST_F(SystemMemoryTest, RetriesOnceAfterAskingForARelease) {
  g_failuresLeft = 1;
  void* p = systemNew(100000);
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(g_calls, 2);
  EXPECT_EQ(recorder.releaseRequests(), 1);
  systemDelete(p);
}

TEST_F(SystemMemoryTest, ASecondFailureIsAnAbort) {
  g_failuresLeft = 2;
  EXPECT_EQ(heapEnter([] { mallocWithRetry(100); }), HeapEntryResult::Aborted);
  EXPECT_EQ(g_calls, 2);
  EXPECT_EQ(recorder.releaseRequests(), 1);
}

TEST_F(SystemMemoryTest, MayFailReturnsNullWithoutARelease) {
  g_failuresLeft = 1;
  EXPECT_EQ(systemNew(100, kSystemMayFail), nullptr);
  EXPECT_EQ(recorder.releaseRequests(), 0);
}

TEST_F(SystemMemoryTest, ZeroFlagClearsTheMemory) {
  auto p = static_cast<unsigned char*>(systemNew(256, kSystemZero));
  for (int i = 0; i < 256; ++i) ASSERT_EQ(p[i], 0) << i;
  systemDelete(p);
  freeIfNotNull(nullptr);
}

// Inside a callback dispatch no release can be asked for: the abort comes
// at once.
TEST_F(SystemMemoryTest, AFailureDuringADispatchAbortsWithoutRetrying) {
  recorder.onCall = [](MemoryStatus, MemoryStatus now) {
    if (now != MemoryStatus::ReleaseRequest) return;
    g_failuresLeft = 1;
    (void)systemNew(64);  // fails: the abort
  };
  EXPECT_EQ(heapEnter([&] { heapReleaseMemory(heap, 1); }), HeapEntryResult::Aborted);
  EXPECT_EQ(g_calls, 1);
}

}  // namespace
}  // namespace gc::test
