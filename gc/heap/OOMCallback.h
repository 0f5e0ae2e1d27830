// Memory-status callbacks of the page heap.
//
// The heap calls out while it holds its lock, with the calling thread marked
// as the lock owner: a callback may allocate and free pages, but must not
// wait for another thread that needs the heap.
#pragma once

#include <cstdint>

namespace gc {

enum class MemoryStatus : int32_t {
  ReleaseRequest = 0,  // both arguments 0: release memory where possible
  Normal = 1,
  SoftLimitExceeded = 2,
  Abort = 3,  // out of memory; final
};

class OOMCallback {
 public:
  virtual ~OOMCallback() = default;
  virtual void memoryStatus(MemoryStatus oldStatus, MemoryStatus newStatus) = 0;
};

}  // namespace gc
