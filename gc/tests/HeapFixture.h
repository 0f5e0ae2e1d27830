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

#include "gc/alloc/SystemMemory.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapEntry.h"
#include "gc/report/HeapLog.h"

namespace gc::test {

inline HeapConfig smallConfig(uint32_t initialBlocks = 32) {
  HeapConfig config;
  config.initialBlocks = initialBlocks;
  return config;
}

// A C allocator for HeapConfig::systemAllocator that counts its calls and
// fails the next `failures` of them; what it hands out is filled with 0xCD,
// so no caller finds zeros by chance.
class FailingAllocator : public SystemAllocator {
 public:
  void* allocate(size_t size) override {
    ++calls;
    if (failures > 0) {
      --failures;
      return nullptr;
    }
    void* p = std::malloc(size);
    if (p) std::memset(p, 0xCD, size);
    return p;
  }
  int failures = 0;
  int calls = 0;
};

// Checks every invariant of the PageRun array, the free lists and the page
// counters.
inline void expectConsistent(GCHeap* heap) { EXPECT_STREQ(heapInvariantFault(heap), nullptr); }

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
  void TearDown() override { heapDestroy(); }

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
