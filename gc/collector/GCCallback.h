// A listener of one collector's events: before and after a sweep, before
// and after a reap of the zero-count table, for every object reaped, and at
// the out-of-memory abort.
//
// Callbacks are linked at the head of their collector's list when made and
// unlinked when destroyed, without a lock: only the thread inside the
// collector makes, destroys or calls them. A collector destroyed first
// detaches its remaining callbacks (gc cleared).
#pragma once

#include "base/IntrusiveList.h"

namespace gc {

class GC;

class GCCallback {
 public:
  explicit GCCallback(GC* collector);
  virtual ~GCCallback();
  GCCallback(const GCCallback&) = delete;
  GCCallback& operator=(const GCCallback&) = delete;

  virtual void beforeSweep() {}
  virtual void afterSweep() {}
  virtual void beforeReap() {}
  virtual void afterReap() {}
  virtual void beforeReapObject(void* object) { (void)object; }
  // The out-of-memory abort: the heap and every object in it go away with
  // the unwinding, so a listener frees only what it holds outside the heap.
  virtual void abort() noexcept {}

  GC* gc;
  base::ListLink<GCCallback> link;
};

}  // namespace gc
