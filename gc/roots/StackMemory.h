// The collector's auxiliary stack: scratch memory for arguments and
// temporary arrays too large for the native stack, handed out by bumping a
// top pointer and freed by resetting it.
//
// The memory comes in segments of C-library memory (at least 1000 bytes).
// A segment block is 8 bytes larger than its usable part: its first word
// points to the segment's RCRootSegment, the root that makes the usable part
// scanned (and that pins counted objects during reaps). Segment descriptors
// form a stack; the oldest (made with the collector) is never popped by
// freeStackMemory, only by freeAllStackMemory.
#pragma once

#include <cstddef>

#include "gc/collector/GC.h"
#include "gc/roots/GCRoot.h"

namespace gc {

class GC::RCRootSegment final : public GCRoot {
 public:
  RCRootSegment(GC* gc, void* block, size_t usable)
      : GCRoot(gc, static_cast<char*>(block) + kHeaderBytes, usable),
        block(block),
        blockSize(usable + kHeaderBytes) {}

  static constexpr size_t kHeaderBytes = 8;

  void* block;
  size_t blockSize;
  RCRootSegment* nextSegment = nullptr;  // the collector's segments, newest first
};

}  // namespace gc
