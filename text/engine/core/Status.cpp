// Raising a failed status and the allocation helpers of the memory services.
#include "text/engine/core/Status.h"

namespace cts {

void raiseLayoutError(Status status, LayoutErrorRaiser& toplevel) {
  const int32_t id = layoutErrorId(status);
  if (id != 0) toplevel.raiseError(id);
}

void* allocateBlock(MemoryServices& services, size_t size, Status& status, Status failure) {
  void* block = services.allocate(&services, size);
  // A status that had already failed keeps its older code, so only the returned pointer tells
  // whether this allocation worked.
  if (block == nullptr) setStatus(status, failure);
  return block;
}

bool reallocateBlock(MemoryServices& services, void*& block, size_t newSize, Status& status, Status failure) {
  // The result is held apart from block, because overwriting block with null would lose the
  // caller's only handle to memory it still owns.
  void* moved = services.reallocate(&services, block, newSize);
  if (moved == nullptr) {
    setStatus(status, failure);
    return false;
  }
  block = moved;
  return true;
}

}  // namespace cts
