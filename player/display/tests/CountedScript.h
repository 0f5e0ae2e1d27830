// The script object of the display tests' nodes: a reference-counted object
// with nothing in it, whose count shows how a node holds its script link.
#pragma once

#include <cstdint>

#include "gc/collector/GCObject.h"

namespace player::test {

struct CountedScript : gc::RCObject {
  CountedScript() { startCounting(); }
  uint32_t count() const { return (countWord() & 0xFF) - 1; }
};

}  // namespace player::test
