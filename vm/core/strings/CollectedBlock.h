// The usable size of a collected memory block, read from the block's own
// header: the item size of its size class, or a large object's usable size.
// String buffers and the string output stream record their spare room with
// it, so a block's rounding is never lost.
//
// Invariant: the address must be the start of a live collected object
// (GC::alloc's result). A large object starts kGCLargeHeaderSize bytes into
// its first page, which no small item ever does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gc/alloc/GCAlloc.h"
#include "gc/alloc/GCLargeAlloc.h"

namespace velmora {

inline size_t collectedBlockSize(const void* object) {
  if ((reinterpret_cast<uintptr_t>(object) & (gc::kBlockSize - 1)) == gc::kGCLargeHeaderSize) {
    return gc::GCLargeAlloc::blockOf(object)->size;
  }
  return gc::GCAlloc::blockOf(object)->itemSize;
}

}  // namespace velmora
