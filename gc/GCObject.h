// The bases of collected objects, allocated with placement new on a
// collector: new (gc, flags) T(...).
//
// - GCObject: no vtable, no destructor.
// - GCFinalizedObject: a vtable whose first entries are the complete and the
//   deleting destructor; the destructor runs when the collector frees the
//   object, and delete frees it at once through the allocator named in its
//   page header. It must be the first base of its object, so that the
//   object's start is its vtable. A destructor may delete what its object
//   owns, but must not touch collected objects that the collector may have
//   finalised already.
// - RCObject: a GCFinalizedObject with the 32-bit count word right after
//   the vtable pointer (the reference counts use it); allocated from the
//   reference-counted set.
//
// operator new strips kGCMayFail: a constructor must never run on null. Use
// GC::alloc directly for allocations that may fail. Items are 8-aligned
// (see gc/GCAlloc.h); types that need more alignment do not belong here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gc/GC.h"

namespace gc {

class GCObject {
 public:
  static void* operator new(size_t size, GC* gc, int flags = 0) {
    return gc->alloc(size, flags & ~kGCMayFail);
  }
  // Frees the memory when the constructor throws.
  static void operator delete(void* p, GC*, int) { GC::freeObject(p); }
  static void operator delete(void* p) { GC::freeObject(p); }
};

class GCFinalizedObject {
 public:
  virtual ~GCFinalizedObject() = default;

  static void* operator new(size_t size, GC* gc, int flags = 0) {
    return gc->alloc(size, (flags | kGCFinalize) & ~kGCMayFail);
  }
  static void operator delete(void* p, GC*, int) { GC::freeObject(p); }
  static void operator delete(void* p) { GC::freeObject(p); }
};

class RCObject : public GCFinalizedObject {
 public:
  static void* operator new(size_t size, GC* gc, int flags = 0) {
    return gc->alloc(size, (flags | kGCFinalize | kGCReferenceCounted) & ~kGCMayFail);
  }
  // Declared here (not taken over by using) so that new and delete of a
  // counted class are found in the same class.
  static void operator delete(void* p, GC*, int) { GC::freeObject(p); }
  static void operator delete(void* p) { GC::freeObject(p); }

  // Leaves the zero-count table when in it; the word becomes 0 (not
  // counted), so counting skips the object from here on.
  ~RCObject() override {
    if (m_countWord & kRCInZCT) GC::gcOf(this)->zct().remove(this, m_countWord);
    m_countWord = 0;
  }

  // Count + 1 in the low byte, the zero-count-table index and the pinned,
  // sticky and in-table bits above; 0 means not counted.
  uint32_t countWord() const { return m_countWord; }
  uint32_t* countWordSlot() { return &m_countWord; }
  // The count word by address, for the barriers: a finalizer run by the
  // sweep may release a referent that the same sweep finalized already
  // (its word is then 0), and a member access of a destroyed object would
  // be undefined. The word follows the vtable pointer (checked by a test).
  static uint32_t* countWordOf(const RCObject* object) { return rcCountWordAt(object); }

 protected:
  // Starts counting a new object: no counted reference yet (word 1), and
  // in the zero-count table, so the next reap destroys it unless a counted
  // store or the stacks keep it.
  void startCounting() {
    m_countWord = 1;
    GC::gcOf(this)->zct().add(this);
  }

  uint32_t m_countWord = 0;
};

}  // namespace gc
