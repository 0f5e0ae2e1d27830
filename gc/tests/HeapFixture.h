// Shared helpers of the memory-manager tests: a fixture that creates a fresh
// process heap per test and destroys it afterwards, a checker of the page
// allocator's invariants, the kernel's own view of the heap's pages
// (/proc/self/maps and mincore), and a recording memory-status callback.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapEntry.h"
#include "gc/report/HeapLog.h"

namespace gc::test {

inline HeapConfig smallConfig(uint32_t initialBlocks = 32) {
  HeapConfig config;
  config.initialBlocks = initialBlocks;
  return config;
}

// Checks every invariant of the PageRun array, the free lists and the page
// counters.
inline void expectConsistent(GCHeap* heap) {
  uint32_t inUse = 0, uncommitted = 0, freeRuns = 0;
  for (HeapRegion* r = heap->regions; r; r = r->next) {
    ASSERT_LE(r->base, r->commitTop);
    ASSERT_LE(r->commitTop, r->reserveTop);
    ASSERT_TRUE(heap->arena.contains(r->base));
    if (r->next) {
      ASSERT_GT(r->blockId, r->next->blockId) << "regions newest first";
    }
  }
  PageRun* previous = nullptr;
  for (uint32_t i = 0; i < heap->numBlocks;) {
    PageRun* run = heap->blocks + i;
    ASSERT_GT(run->size, 0u) << "record " << i << " starts no run";
    ASSERT_LE(i + run->size, heap->numBlocks);
    for (uint32_t k = 1; k < run->size; ++k) {
      ASSERT_EQ(run[k].size, 0u) << "inner record " << i + k;
    }
    ASSERT_EQ(findPageRecord(heap, run->base), run) << "record " << i << " not found by address";
    bool adjoins = previous && previous->base + size_t(previous->size) * kBlockSize == run->base;
    ASSERT_EQ(run->sizePrevious, adjoins ? previous->size : 0u) << "record " << i;
    if (run->isFree()) {
      ++freeRuns;
      if (!run->committed) uncommitted += run->size;
    } else {
      ASSERT_TRUE(run->committed);
      inUse += run->size;
    }
    previous = run;
    i += run->size;
  }
  PageRun* end = heap->blocks + heap->numBlocks;
  if (previous) {
    ASSERT_EQ(end->base, previous->base + size_t(previous->size) * kBlockSize);
  }
  uint32_t listed = 0;
  for (int l = 0; l < kFreeListCount; ++l) {
    PageRun* list = &heap->freeLists[l];
    for (PageRun* p = list->next; p != list; p = p->next) {
      ++listed;
      ASSERT_EQ(p->next->prev, p);
      ASSERT_TRUE(p >= heap->blocks && p < end);
      ASSERT_EQ(l, p->committed ? freeListIndex(p->size) : kFreeListCount - 1);
    }
  }
  EXPECT_EQ(listed, freeRuns);
  EXPECT_EQ(uncommitted, heap->numDecommitted);
  EXPECT_EQ(inUse, heap->numAlloc);
}

// Permissions of the mapping that holds the address ("rw-p", "---p"), from
// the kernel's /proc/self/maps; empty when nothing is mapped there.
inline std::string mappingPerms(const void* address) {
  FILE* maps = std::fopen("/proc/self/maps", "r");
  if (!maps) return {};
  auto p = reinterpret_cast<uintptr_t>(address);
  char line[512];
  std::string perms;
  while (std::fgets(line, sizeof line, maps)) {
    unsigned long start, end;
    char flags[8];
    if (std::sscanf(line, "%lx-%lx %7s", &start, &end, flags) != 3) continue;
    if (p >= start && p < end) {
      perms = flags;
      break;
    }
  }
  std::fclose(maps);
  return perms;
}

// Number of resident system pages of a range, from mincore.
inline size_t residentPages(const void* address, size_t bytes) {
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> vec((bytes + page - 1) / page);
  if (mincore(const_cast<void*>(address), bytes, vec.data()) != 0) return SIZE_MAX;
  size_t n = 0;
  for (unsigned char v : vec) n += v & 1;
  return n;
}

inline size_t systemPagesOf(size_t bytes) {
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page;
}

// Writes to every page, so that the kernel backs it.
inline void touch(void* address, uint32_t pages) { std::memset(address, 0xA5, size_t(pages) * kBlockSize); }

// A callback that records every call and can act on release requests.
struct StatusRecorder : OOMCallback {
  void memoryStatus(MemoryStatus oldStatus, MemoryStatus newStatus) override {
    calls.emplace_back(oldStatus, newStatus);
    if (onCall) onCall(oldStatus, newStatus);
  }
  int releaseRequests() const {
    int n = 0;
    for (auto& c : calls) n += c.first == MemoryStatus::ReleaseRequest;
    return n;
  }
  std::vector<std::pair<MemoryStatus, MemoryStatus>> calls;
  std::function<void(MemoryStatus, MemoryStatus)> onCall;
};

// Collects everything the heap logs.
struct LogCapture {
  LogCapture() {
    text().clear();
    m_previous = setHeapLogHook([](const char* line) { text() += line; });
  }
  ~LogCapture() { setHeapLogHook(m_previous); }
  static std::string& text() {
    static std::string captured;
    return captured;
  }

 private:
  HeapLogHook m_previous;
};

class HeapTest : public ::testing::Test {
 protected:
  GCHeap* create(const HeapConfig& config) {
    heap = heapCreate(config);
    return heap;
  }
  void TearDown() override {
    heapDestroy();
    AddressArena::failDecommitsForTesting(0);
  }

  // Pages of committed free runs.
  uint32_t committedFree() const { return heap->committedPages() - heap->numAlloc; }

  // Takes every committed free page (recommitting nothing).
  std::vector<void*> takeAllCommittedFree() {
    std::vector<void*> taken;
    for (;;) {
      uint32_t size = 0;
      for (PageRun& list : heap->freeLists) {
        for (PageRun* p = list.next; p != &list; p = p->next) {
          if (p->committed) size = p->size;
        }
      }
      if (!size) return taken;
      taken.push_back(heapAllocPages(heap, size, kHeapMayFail));
    }
  }

  GCHeap* heap = nullptr;

 private:
  LogCapture m_quiet;  // the expected "error: out of memory" lines
};

}  // namespace gc::test
