// The abstract byte sink under the machine's text output: the console, the
// string builder of regular-expression replacement, the player's trace.
//
// Invariant: write takes bytes in order and returns how many it took; a sink
// that takes fewer has dropped the rest (nothing is retried).
#pragma once

#include <cstdint>

#include "gc/collector/GCObject.h"

namespace velmora {

class OutputStream : public gc::GCObject {
 public:
  virtual ~OutputStream() = default;
  virtual int32_t write(const void* bytes, int32_t count) = 0;
};

}  // namespace velmora
