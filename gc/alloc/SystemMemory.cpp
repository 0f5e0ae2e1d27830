// systemNew and its single release-and-retry.
#include "gc/alloc/SystemMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gc/heap/GCHeap.h"

namespace gc {
namespace {

void* retryAfterRelease(size_t size) {
  GCHeap* heap = heapInstance();
  if (!heap || heap->lockOwner.load() != 0) heapOutOfMemoryAbort(heap);
  uint64_t pages = size / kBlockSize + 1;
  heapReleaseMemory(heap, pages > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(pages));
  void* p = systemMalloc(size);
  if (!p) heapOutOfMemoryAbort(heap);
  return p;
}

}  // namespace

void* systemMalloc(size_t size) {
  const GCHeap* heap = heapInstance();
  SystemAllocator* allocator = heap ? heap->config.systemAllocator : nullptr;
  return allocator ? allocator->allocate(size) : std::malloc(size);
}

void* systemNew(size_t size, int flags) {
  void* p = systemMalloc(size);
  if (!p) {
    if (flags & kSystemMayFail) return nullptr;
    p = retryAfterRelease(size);
  }
  if (flags & kSystemZero) std::memset(p, 0, size);
  return p;
}

void systemDelete(void* pointer) { std::free(pointer); }

void* mallocWithRetry(size_t size) { return systemNew(size, 0); }

void freeIfNotNull(void* pointer) {
  if (pointer) std::free(pointer);
}

}  // namespace gc
