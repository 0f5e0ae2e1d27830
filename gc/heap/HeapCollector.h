// What the page heap needs of a collector, so that the heap does not depend
// on the collector: the out-of-memory abort calls abort() on the collectors
// of the failing thread's entry record before it unwinds, leaving each one
// idle with its lock released; the heap's destruction tells every collector
// still registered while its pages are still there (heapDestroyed), so that
// the collector lets go of what those pages hold before they go.
#pragma once

namespace gc {

// The collector implements it; the heap keeps collectors (its collectors
// list, the entry records' currentGC and collectingGC) only through it.
class HeapCollector {
 public:
  virtual void abort() noexcept = 0;
  // The heap is being destroyed with the collector still registered (after
  // an out-of-memory abort): its pages are still mapped during the call and
  // gone after it.
  virtual void heapDestroyed() noexcept {}

 protected:
  ~HeapCollector() = default;
};

}  // namespace gc
