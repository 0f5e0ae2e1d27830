// What the page heap needs of a collector, so that the heap does not depend
// on the collector: the out-of-memory abort calls abort() on the collectors
// of the failing thread's entry record before it unwinds, leaving each one
// idle with its lock released.
#pragma once

namespace gc {

// The collector implements it; the heap keeps collectors (its collectors
// list, the entry records' currentGC and collectingGC) only through it.
class HeapCollector {
 public:
  virtual void abort() noexcept = 0;

 protected:
  ~HeapCollector() = default;
};

}  // namespace gc
