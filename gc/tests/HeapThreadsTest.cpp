// Several threads allocating and freeing at once: the fixed-size classes of
// each thread's own group, items freed by another thread than the one that
// took them (while it runs and after it ended), and whole pages under the
// heap lock while another thread runs the decommit policy.
#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "gc/alloc/FixedAlloc.h"
#include "gc/tests/HeapFixture.h"

namespace gc::test {
namespace {

using HeapThreadsTest = HeapTest;

constexpr int kThreads = 4;

// Pages in use when nothing is allocated: the records and region records.
uint32_t bookkeepingPages(GCHeap* heap) {
  return findPageRecord(heap, heap->blocks)->size + heap->regionRecordPages;
}

TEST_F(HeapThreadsTest, FixedMallocAndFreeFromSeveralThreads) {
  ASSERT_TRUE(create(smallConfig(64)));
  const size_t sizes[] = {4, 8, 24, 100, 500, 1016, 2032, 3000};
  auto work = [&](int id) {
    std::mt19937 random(id);
    std::vector<std::pair<unsigned char*, size_t>> live;
    for (int step = 0; step < 3000; ++step) {
      if (live.size() < 64 && (live.empty() || random() % 3 != 0)) {
        size_t size = sizes[random() % std::size(sizes)];
        auto p = static_cast<unsigned char*>(fixedMalloc(size));
        std::memset(p, id, size);
        live.emplace_back(p, size);
      } else {
        size_t k = random() % live.size();
        auto [p, size] = live[k];
        for (size_t i = 0; i < size; ++i) ASSERT_EQ(p[i], id) << "item overwritten";
        fixedFree(p);
        live[k] = live.back();
        live.pop_back();
      }
    }
    for (auto& [p, size] : live) fixedFree(p);
  };
  std::vector<std::thread> threads;
  for (int t = 1; t <= kThreads; ++t) threads.emplace_back(work, t);
  for (auto& t : threads) t.join();

  EXPECT_EQ(heap->fixedAllocs.bytesInUse(), 0u);
  EXPECT_EQ(heap->numAlloc, bookkeepingPages(heap));
  expectConsistent(heap);
}

// Producers hand their items to consumers that free them while the
// producers still allocate; the producers end before the last frees, so
// those go into groups that no thread holds. Every page comes back.
TEST_F(HeapThreadsTest, ItemsFreedByOtherThreadsDuringAndAfterTheirThreadsLife) {
  ASSERT_TRUE(create(smallConfig(64)));
  const size_t sizes[] = {8, 24, 100, 1016, 2032};
  constexpr int kItems = 3000;
  std::mutex mutex;
  std::vector<std::pair<unsigned char*, size_t>> handed;
  std::atomic<int> producing{kThreads};
  auto produce = [&](int id) {
    for (int i = 0; i < kItems; ++i) {
      size_t size = sizes[(i + id) % std::size(sizes)];
      auto p = static_cast<unsigned char*>(fixedMalloc(size));
      std::memset(p, 0xA5, size);
      std::lock_guard<std::mutex> lock(mutex);
      handed.emplace_back(p, size);
    }
    --producing;
  };
  auto consume = [&] {
    for (;;) {
      std::pair<unsigned char*, size_t> item{nullptr, 0};
      bool done = producing.load() == 0;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (!handed.empty()) {
          item = handed.back();
          handed.pop_back();
        }
      }
      if (!item.first) {
        if (done) return;
        std::this_thread::yield();
        continue;
      }
      for (size_t i = 0; i < item.second; ++i) ASSERT_EQ(item.first[i], 0xA5) << "item overwritten";
      fixedFree(item.first);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(produce, t);
  for (int t = 0; t < 2; ++t) threads.emplace_back(consume);
  for (auto& t : threads) t.join();

  EXPECT_EQ(heap->fixedAllocs.bytesInUse(), 0u);
  EXPECT_EQ(heap->numAlloc, bookkeepingPages(heap));
  expectConsistent(heap);
}

// Items that another thread freed into a group whose thread still holds it
// wait on its remote list: they count as free, and the heap's destruction
// returns their blocks with the rest.
TEST_F(HeapThreadsTest, ItemsFreedIntoALiveThreadsGroupCountAsFree) {
  ASSERT_TRUE(create(smallConfig(64)));
  void* items[3];
  for (void*& item : items) item = fixedMalloc(24);
  std::thread([&] {
    fixedFree(items[0]);
    fixedFree(items[1]);
  }).join();
  EXPECT_EQ(heap->fixedAllocs.bytesInUse(), 24u);
  EXPECT_EQ(fixedMalloc(24), items[1]) << "the owner drains its remote list when it allocates";
  EXPECT_EQ(heapDestroy(), 48u);
  heap = nullptr;
}

TEST_F(HeapThreadsTest, PagesFromSeveralThreadsWhileDecommitting) {
  ASSERT_TRUE(create(smallConfig(32)));
  std::atomic<bool> done{false};
  std::thread decommitter([&] {
    while (!done.load()) {
      heapDecommit(heap);
      std::this_thread::yield();
    }
  });
  auto work = [&](int id) {
    std::mt19937 random(id);
    std::vector<std::pair<char*, uint32_t>> live;
    for (int step = 0; step < 400; ++step) {
      if (live.size() < 8 && (live.empty() || random() % 2)) {
        uint32_t pages = 1 + random() % 40;
        auto p = static_cast<char*>(heapAllocPages(heap, pages, kHeapExpand | kHeapZero));
        ASSERT_EQ(p[0], 0);
        p[0] = char(id);
        p[size_t(pages) * kBlockSize - 1] = char(id);
        live.emplace_back(p, pages);
      } else {
        auto [p, pages] = live.back();
        live.pop_back();
        ASSERT_EQ(p[0], char(id));
        ASSERT_EQ(p[size_t(pages) * kBlockSize - 1], char(id));
        heapFreePages(heap, p);
      }
    }
    for (auto& [p, pages] : live) heapFreePages(heap, p);
  };
  std::vector<std::thread> threads;
  for (int t = 1; t <= kThreads; ++t) threads.emplace_back(work, t);
  for (auto& t : threads) t.join();
  done = true;
  decommitter.join();

  EXPECT_EQ(heap->numAlloc, bookkeepingPages(heap));
  expectConsistent(heap);
}

}  // namespace
}  // namespace gc::test
