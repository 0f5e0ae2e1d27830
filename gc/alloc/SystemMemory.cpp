// systemNew and its single release-and-retry; zero-filled blocks from calloc.
#include "gc/alloc/SystemMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gc/heap/GCHeap.h"

namespace gc {
namespace {

SystemAllocator* injectedAllocator() {
  const GCHeap* heap = heapInstance();
  return heap ? heap->config.systemAllocator : nullptr;
}

// Zero-filled memory: calloc's pages of a large block are the system's
// fresh zero pages, so a big buffer costs memory only where it is written,
// never a commit of the whole block by clearing it. An injected allocator
// has no such form; its block is cleared here.
void* systemZeroed(size_t size) {
  SystemAllocator* allocator = injectedAllocator();
  if (!allocator) return std::calloc(1, size);
  void* p = allocator->allocate(size);
  if (p) std::memset(p, 0, size);
  return p;
}

void* allocate(size_t size, int flags) {
  return (flags & kSystemZero) ? systemZeroed(size) : systemMalloc(size);
}

void* retryAfterRelease(size_t size, int flags) {
  const bool mayFail = (flags & kSystemMayFailAfterRetry) != 0;
  GCHeap* heap = heapInstance();
  if (!heap || heap->lockOwner.load() != 0) {
    if (mayFail) return nullptr;
    heapOutOfMemoryAbort(heap);
  }
  uint64_t pages = size / kBlockSize + 1;
  heapReleaseMemory(heap, pages > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(pages));
  void* p = allocate(size, flags);
  if (!p && !mayFail) heapOutOfMemoryAbort(heap);
  return p;
}

}  // namespace

void* systemMalloc(size_t size) {
  SystemAllocator* allocator = injectedAllocator();
  return allocator ? allocator->allocate(size) : std::malloc(size);
}

void* systemNew(size_t size, int flags) {
  void* p = allocate(size, flags);
  if (p || (flags & kSystemMayFail)) return p;
  return retryAfterRelease(size, flags);
}

void systemDelete(void* pointer) { std::free(pointer); }

void* mallocWithRetry(size_t size) { return systemNew(size, 0); }

void freeIfNotNull(void* pointer) {
  if (pointer) std::free(pointer);
}

}  // namespace gc
