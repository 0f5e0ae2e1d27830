// Memory services for the layout tests: malloc underneath, a count of live
// blocks (so a test sees every block released), and a failure of the n-th
// allocation or reallocation when failAt is set.
#pragma once

#include <cstdlib>

#include "text/engine/core/Status.h"

namespace cts::testing {

struct CountingServices {
  MemoryServices services{allocate, reallocate, release};
  long live = 0;
  long calls = 0;
  long failAt = 0;  // 0: never fail; n: the n-th call fails

  static CountingServices& of(MemoryServices* services) {
    return *reinterpret_cast<CountingServices*>(services);
  }
  bool fails() { return ++calls == failAt; }
  static void* allocate(MemoryServices* services, size_t size) {
    CountingServices& self = of(services);
    if (self.fails()) return nullptr;
    ++self.live;
    return std::malloc(size);
  }
  static void* reallocate(MemoryServices* services, void* block, size_t size) {
    CountingServices& self = of(services);
    if (self.fails()) return nullptr;
    if (block == nullptr) ++self.live;
    return std::realloc(block, size);
  }
  static void release(MemoryServices* services, void* block) {
    if (block == nullptr) return;
    --of(services).live;
    std::free(block);
  }
};

}  // namespace cts::testing
