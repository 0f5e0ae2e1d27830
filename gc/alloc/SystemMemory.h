// Non-collected memory from the C library, cooperating with the page heap:
// a failed allocation asks the heap to release memory once and tries again;
// a second failure (or a failure inside a heap callback dispatch) is the
// out-of-memory abort.
#pragma once

#include <cstddef>

namespace gc {

enum SystemNewFlags : int {
  kSystemZero = 1,
  kSystemMayFail = 2,  // null on failure, without the retry
};

[[nodiscard]] void* systemNew(size_t size, int flags = 0);
void systemDelete(void* pointer);
void* mallocWithRetry(size_t size);  // never null, not zeroed
void freeIfNotNull(void* pointer);

// The C allocator behind systemNew and the heap's own lists; memory from it
// is freed with free(). Tests replace it to inject failures.
using SystemMallocFn = void* (*)(size_t size);
[[nodiscard]] void* systemMalloc(size_t size);
// Installs an allocator (null: malloc) and returns the previous one.
SystemMallocFn setSystemMallocForTesting(SystemMallocFn allocator);

}  // namespace gc
