// Several threads allocating and freeing at once: the fixed-size classes
// under their own locks, and whole pages under the heap lock while another
// thread runs the decommit policy.
#include <atomic>
#include <random>
#include <thread>

#include "gc/FixedAlloc.h"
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
