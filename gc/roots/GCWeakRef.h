// A weak reference: reads the object until the object is collected or
// explicitly freed, null afterwards.
//
// Invariant: an object has at most one GCWeakRef, found through its
// collector's weak-reference table (object -> reference); the object's weak
// bit (item bit 8, or large flag 8) is set exactly while it has an entry.
// The reference itself is a 16-byte item of the plain set, so marking never
// follows its field.
#pragma once

#include "gc/collector/GCObject.h"

namespace gc {

class GCWeakRef final : public GCFinalizedPlainObject {
 public:
  // Destroying the reference removes the object's entry.
  ~GCWeakRef() override;
  // Null also for an object that a lazy sweep has yet to finalise: the
  // program must not reach it again between the sweep's steps.
  void* get() const {
    if (m_object && GC::gcOf(this)->sweepInProgress() && !GC::gcOf(this)->sweeping() &&
        GC::gcOf(this)->awaitsFinalization(m_object)) [[unlikely]] {
      return nullptr;
    }
    return const_cast<void*>(m_object);
  }

 private:
  friend class GC;
  explicit GCWeakRef(const void* object) : m_object(object) {}

  const void* m_object;
};

}  // namespace gc
