// What the collector tells a sampling profiler: every allocation (after a
// pending sample is taken) and every object it frees, whether freed
// explicitly, by the zero-count table or by a sweep. The virtual machine's
// sampler implements it and installs itself with GC::setSampler; without
// one the collector's paths test a single pointer.
#pragma once

#include <cstddef>

namespace gc {

class GCSampler {
 public:
  virtual ~GCSampler() = default;
  // Before the collector allocates: the moment to take a due sample.
  virtual void beforeAllocation() = 0;
  // The item just allocated, with the size asked for.
  virtual void allocated(const void* item, size_t size) = 0;
  // The item about to be reclaimed, with its block size.
  virtual void freed(const void* item, size_t size) = 0;
};

}  // namespace gc
