// The memory hooks over the non-collected allocator, in its may-fail forms,
// so that a failure ends here instead of unwinding through counted frames.
// Requests are served past the heap's soft limit: that limit asks optional
// work to back off, and a buffer the transport needs is not optional. The
// heap still raises its own abort when an expansion passes the hard limit;
// that abort has printed its line and ends the process here too.
#include "net/p2p/transport/util/MemoryHooks.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Check.h"
#include "gc/alloc/FixedAlloc.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapEntry.h"
#include "gc/report/HeapLog.h"

namespace {

[[noreturn]] void endOutOfMemory() {
  gc::heapLog("error: out of memory\n");
  gc::GCHeap* heap = gc::heapInstance();
  if (heap && heap->config.oomExitStatus != 0) std::exit(heap->config.oomExitStatus);
  std::abort();
}

void* allocate(size_t size, int flags) {
  gc::FixedAllocSet* set = gc::fixedAllocSet();
  PLUMO_CHECK(set != nullptr);
  if (size == 0) size = 1;
  flags |= gc::kFixedMayFail | gc::kFixedPastSoftLimit;
  void* block = nullptr;
  try {
    if (size <= gc::kFixedMaxItemSize) {
      block = set->threadGroup()->allocs[gc::fixedSizeClass(size)].allocLocal(flags);
    } else if (size < gc::kFixedLargeLimit) {
      block = gc::fixedLargeAlloc(set, size, flags);
    }
  } catch (const gc::HeapAbort&) {
    std::abort();
  }
  if (!block) endOutOfMemory();
  return block;
}

}  // namespace

void* rtmfpMalloc(size_t size) { return allocate(size, 0); }

void* rtmfpCalloc(size_t count, size_t size) {
  // Formed in 64 bits: a product that wrapped would yield a smaller block.
  uint64_t bytes = uint64_t(count) * uint64_t(size);
  if ((size != 0 && bytes / size != count) || bytes > UINT32_MAX) return nullptr;
  return allocate(static_cast<size_t>(bytes), gc::kFixedZero);
}

void* rtmfpRealloc(void* block, size_t size) {
  if (!block) return rtmfpMalloc(size);
  void* fresh = rtmfpMalloc(size);
  size_t keep = RTMFPUtil::rtmfpUsableSize(block);
  std::memcpy(fresh, block, keep < size ? keep : size);
  rtmfpFree(block);
  return fresh;
}

void rtmfpFree(void* block) { gc::fixedFree(block); }

namespace RTMFPUtil {

size_t rtmfpUsableSize(const void* block) {
  // A page-aligned address is never an item: it starts a whole-page block.
  if ((reinterpret_cast<uintptr_t>(block) & 4095) == 0) return gc::fixedLargeSize(gc::fixedAllocSet(), block);
  return gc::FixedAlloc::blockOf(block)->itemSize;
}

}  // namespace RTMFPUtil
