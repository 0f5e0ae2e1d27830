// A native (non-collected) object that makes a memory range a root of a
// collector: every object whose start address is stored in the range stays
// alive. Marking scans the range as exact pointers.
//
// Roots are allocated with fixedMalloc (the class's operator new) and are
// linked at the head of their collector's root list under its root lock, so
// they may be made, moved and destroyed on any thread. Once a root is
// removed or moved, marking never reads its old range again, even a marking
// in progress, so that memory may be freed at once. A collector that is
// destroyed first detaches its remaining roots (gc and range cleared).
#pragma once

#include <cstddef>

#include "base/IntrusiveList.h"
#include "gc/alloc/FixedAlloc.h"

namespace gc {

class GC;

class GCRoot {
 public:
  // A root over the object's own memory: the item size of its fixed block,
  // or the size of its whole-page block. The object must come from
  // fixedMalloc (operator new below does that), with GCRoot as its first
  // base.
  explicit GCRoot(GC* gc);
  // A root over an explicit range.
  GCRoot(GC* gc, const void* object, size_t size);
  virtual ~GCRoot();
  GCRoot(const GCRoot&) = delete;
  GCRoot& operator=(const GCRoot&) = delete;

  static void* operator new(size_t size) { return fixedMalloc(size); }
  static void operator delete(void* p) { fixedFree(p); }

  // Changes the range (size 0: none).
  void setRange(const void* start, size_t bytes);
  // Removes the root from its collector's list; later calls do nothing.
  void unlink();

  // Names as the collector keeps them; changed only under the root lock.
  GC* gc;
  base::ListLink<GCRoot> link;
  const void* object;
  size_t size;
};

}  // namespace gc
