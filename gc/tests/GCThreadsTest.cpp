// The collector's lock across threads: only the outermost scope takes it,
// a second thread waits for it, and a memory request from another thread
// never waits for it.
#include <atomic>
#include <thread>

#include "gc/tests/GCFixture.h"

namespace gc::test {
namespace {

// Scopes and memory requests collect: the incremental mode.
class GCThreadsTest : public GCTest {
 protected:
  GCThreadsTest() { mode = kGCModeIncremental; }
};

TEST_F(GCThreadsTest, NestedScopesTakeNoLockWhileAnotherThreadWaits) {
  std::atomic<bool> started{false};
  std::atomic<bool> entered{false};
  std::thread second;
  {
    GCScope outer(gc);
    second = std::thread([&] {
      started.store(true);
      GCScope scope(gc);  // waits for the outer scope to be left
      entered.store(true);
    });
    while (!started.load()) std::this_thread::yield();
    for (int i = 0; i < 1000; ++i) {
      GCScope nested(gc);  // would deadlock if it took the lock
      std::this_thread::yield();
      ASSERT_FALSE(entered.load()) << "the second thread got in while the first was inside";
    }
    EXPECT_TRUE(gc->isLockedByCurrentThread());
  }
  second.join();
  EXPECT_TRUE(entered.load());
  EXPECT_FALSE(gc->isLockedByCurrentThread());
}

TEST_F(GCThreadsTest, AMemoryRequestFromAnotherThreadNeverWaits) {
  gc->setCollectionPending(true);  // a collection clears it: shows whether one ran
  {
    GCScope inside(gc);
    gc->setCollectionPending(true);
    std::thread requester([&] {
      HeapEntry entry;
      gc->onMemoryStatus(MemoryStatus::ReleaseRequest, MemoryStatus::ReleaseRequest);
      heapReleaseMemory(heap, 1);  // the heap asks every callback
      EXPECT_EQ(entry.record().collectingGC, nullptr);
    });
    requester.join();  // a request that waited for the lock would never end
    EXPECT_TRUE(gc->collectionPending()) << "no collection while another thread is inside";
  }

  // With nobody inside, the request takes the lock, collects and lets go.
  gc->setCollectionPending(true);
  std::thread requester([&] {
    HeapEntry entry;
    gc->onMemoryStatus(MemoryStatus::ReleaseRequest, MemoryStatus::ReleaseRequest);
    EXPECT_EQ(entry.record().collectingGC, nullptr);
    EXPECT_FALSE(gc->isLockedByCurrentThread());
  });
  requester.join();
  EXPECT_FALSE(gc->collectionPending());
  GCScope again(gc);  // the lock is free
  EXPECT_TRUE(gc->isLockedByCurrentThread());
}

}  // namespace
}  // namespace gc::test
