// The bases of collected objects, allocated with placement new on a
// collector: new (gc) T(...), or new (gc, GCTail{bytes}) T(...) for an
// object with a variable tail of bytes behind its C++ part (zeroed).
//
// What an object holds decides its allocation flags, and the type declares
// it once by its base; a call site never passes them:
// - GCPlainObject / GCFinalizedPlainObject: no collected pointers (the
//   plain set; marking never looks inside);
// - GCTracedObject / GCFinalizedTracedObject: holds collected pointers
//   (the pointer set; marking scans every word);
// - RCObject: counted, and so always scanned (the reference-counted set).
// The roots of the two families, GCObject (no vtable, no destructor) and
// GCFinalizedObject (a vtable whose first entries are the complete and the
// deleting destructor), cannot be allocated themselves: a type that derives
// from them directly, without choosing, does not compile at new (gc) T.
//
// Finalized objects: the destructor runs when the collector frees the
// object, and delete frees it at once through the allocator named in its
// page header. GCFinalizedObject must be the first base of its object, so
// that the object's start is its vtable. A destructor may delete what its
// object owns, but must not touch collected objects that the collector may
// have finalised already. RCObject keeps the 32-bit count word right after
// the vtable pointer (the reference counts use it).
//
// Items are 8-aligned (see gc/alloc/GCAlloc.h); types that need more alignment do
// not belong here. Allocation never returns null (a constructor must never
// run on null): use GC::alloc with kGCMayFail for allocations that may fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "gc/collector/GC.h"

namespace gc {

// The bytes of a variable tail behind an object's C++ part.
struct GCTail {
  size_t bytes;
};

namespace detail {
template <class...>
inline constexpr bool kAlwaysFalse = false;
}  // namespace detail

class GCObject {
 public:
  // Chosen only when the type picked no allocating base.
  template <class... Args>
  static void* operator new(size_t, GC*, Args...) {
    static_assert(detail::kAlwaysFalse<Args...>,
                  "derive from GCPlainObject or GCTracedObject: the base says whether the object holds "
                  "collected pointers");
    throw std::bad_alloc();  // never reached: the assertion fails first
  }
};

class GCFinalizedObject {
 public:
  virtual ~GCFinalizedObject() = default;

  template <class... Args>
  static void* operator new(size_t, GC*, Args...) {
    static_assert(detail::kAlwaysFalse<Args...>,
                  "derive from GCFinalizedPlainObject, GCFinalizedTracedObject or RCObject: the base says "
                  "whether the object holds collected pointers");
    throw std::bad_alloc();  // never reached: the assertion fails first
  }
  static void operator delete(void* p) { GC::freeObject(p); }
};

// The allocating form of a root: its objects take exactly kGCAllocFlags
// (zeroed as well when they have a tail).
template <class Root, int Flags>
class GCAllocatedAs : public Root {
 public:
  static constexpr int kGCAllocFlags = Flags;

  // Always inline, with GC::alloc: the size is then a constant, and the
  // allocator of its class is found without the table.
  [[gnu::always_inline]] static void* operator new(size_t size, GC* gc) { return gc->alloc(size, Flags); }
  static void* operator new(size_t size, GC* gc, GCTail tail) {
    return gc->allocExtra(size, tail.bytes, Flags | kGCZero);
  }
  // Free the memory when the constructor throws.
  static void operator delete(void* p, GC*) { GC::freeObject(p); }
  static void operator delete(void* p, GC*, GCTail) { GC::freeObject(p); }
  static void operator delete(void* p) { GC::freeObject(p); }
};

class GCPlainObject : public GCAllocatedAs<GCObject, 0> {};
class GCTracedObject : public GCAllocatedAs<GCObject, kGCContainsPointers> {};
class GCFinalizedPlainObject : public GCAllocatedAs<GCFinalizedObject, kGCFinalize> {};
class GCFinalizedTracedObject : public GCAllocatedAs<GCFinalizedObject, kGCFinalize | kGCContainsPointers> {};

class RCObject
    : public GCAllocatedAs<GCFinalizedObject, kGCFinalize | kGCReferenceCounted | kGCContainsPointers> {
 public:
  // Leaves the zero-count table when in it; the word becomes 0 (not
  // counted), so counting skips the object from here on.
  ~RCObject() override {
    if (m_countWord & kRCInZCT) GC::gcOf(this)->zct().remove(this, m_countWord);
    // Volatile: the object's lifetime ends here, and the compiler drops a
    // plain store as dead. The barriers read this word of a destroyed
    // object; a stale count would let a release enter it into the table.
    *static_cast<volatile uint32_t*>(&m_countWord) = 0;
  }

  // The family of the object as a key that a layer above chose for its own
  // kind of counted objects (the address of a constant of its own), or
  // null. A hot path that reads a slot that may hold counted objects of
  // several families tells its own by one call, where the C++ run-time type
  // check walks the class chain comparing type names.
  virtual const void* familyKey() const { return nullptr; }

  // Count + 1 in the low byte, the zero-count-table index and the pinned,
  // sticky and in-table bits above; 0 means not counted.
  uint32_t countWord() const { return m_countWord; }
  // The number of counted references of a counted object.
  uint32_t referenceCount() const { return (m_countWord & kRCCountMask) - 1; }
  uint32_t* countWordSlot() { return &m_countWord; }
  // The count word by address, for the barriers: a finalizer run by the
  // sweep may release a referent that the same sweep finalized already
  // (its word is then 0), and a member access of a destroyed object would
  // be undefined. The word follows the vtable pointer (checked by a test).
  static uint32_t* countWordOf(const RCObject* object) { return rcCountWordAt(object); }
  // Makes the count sticky: no release brings it to zero again, so only the
  // collector's sweep frees the object (it leaves the zero-count table).
  void makeSticky() {
    uint32_t word = m_countWord;
    if (word == 0 || (word & kRCSticky)) return;
    if (word & kRCInZCT) {
      GC::gcOf(this)->zct().remove(this, word);
      word &= kRCLeaveMask;
    }
    m_countWord = word | kRCSticky;
  }

 protected:
  // Starts counting a new object: no counted reference yet (word 1), and
  // in the zero-count table, so the next reap destroys it unless a counted
  // store or the stacks keep it.
  void startCounting() {
    m_countWord = 1;
    GC::gcOf(this)->zct().add(this);
  }
  // Starts counting a new object with one counted reference (word 2) that
  // its creator hands to the one counted slot it stores the object into
  // without counting, so the object never enters the table at birth. Left
  // unstored (an abort on the way), it waits for the collector's sweep.
  void startCountingReferenced() { m_countWord = 2; }

  uint32_t m_countWord = 0;
};

}  // namespace gc
