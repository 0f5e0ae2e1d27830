// A record that the out-of-memory abort undoes before it unwinds the thread:
// chiefly a critical section that must release its lock. Records are linked
// into the abort-unwind list of the thread's heap entry record
// (pushAbortUnwind / popAbortUnwind) while their effect lasts.
#pragma once

#include "base/IntrusiveList.h"

namespace gc {

class AbortUnwindObject {
 public:
  virtual ~AbortUnwindObject() = default;
  // Undoes the object's effect; it may unlink itself. Must not fail.
  virtual void unwind() noexcept = 0;

  base::ListLink<AbortUnwindObject> link;
};

using AbortUnwindList = base::IntrusiveList<AbortUnwindObject, &AbortUnwindObject::link>;

}  // namespace gc
