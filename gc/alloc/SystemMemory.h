// Non-collected memory from the C library, cooperating with the page heap:
// a failed allocation asks the heap to release memory once and tries again;
// a second failure (or a failure inside a heap callback dispatch) is the
// out-of-memory abort.
#pragma once

#include <cstddef>

namespace gc {

enum SystemNewFlags : int {
  kSystemZero = 1,     // zero-filled; a large block's pages cost memory only once written
  kSystemMayFail = 2,  // null on failure, without the retry
  // null when the retry after the heap's release fails too (or no release
  // can be asked for), instead of the out-of-memory abort
  kSystemMayFailAfterRetry = 4,
};

[[nodiscard]] void* systemNew(size_t size, int flags = 0);
void systemDelete(void* pointer);
void* mallocWithRetry(size_t size);  // never null, not zeroed
void freeIfNotNull(void* pointer);

// The C allocator behind systemNew and the heap's own lists; memory from it
// is freed with free(). The heap's configuration may name one
// (HeapConfig::systemAllocator: tests inject failures); without a heap, or
// when it names none, it is malloc (calloc for zero-filled blocks).
class SystemAllocator {
 public:
  virtual void* allocate(size_t size) = 0;

 protected:
  ~SystemAllocator() = default;
};
[[nodiscard]] void* systemMalloc(size_t size);

}  // namespace gc
