// Weak references and the collector's weak-reference table.
#include "gc/roots/GCWeakRef.h"

#include "gc/alloc/GCAlloc.h"
#include "gc/alloc/GCLargeAlloc.h"

namespace gc {

GCWeakRef::~GCWeakRef() {
  if (m_object) GC::gcOf(this)->clearWeakRef(m_object);
}

GCWeakRef* GC::getWeakRef(const void* object) {
  GC* gc = gcOf(object);
  auto key = reinterpret_cast<uintptr_t>(object);
  if (uintptr_t* found = gc->m_weakRefs.find(key)) {
    auto* ref = reinterpret_cast<GCWeakRef*>(*found);
    // A reference that the last marking found unreferenced waits for a lazy
    // sweep's destructor, which would free it under the caller: marked, the
    // sweep keeps it.
    if (gc->awaitsFinalization(ref)) setObjectBits(ref, kGCMarkBit, kGCLargeMark, true);
    return ref;
  }
  auto ref = new (gc) GCWeakRef(object);
  gc->m_weakRefs.put(key, reinterpret_cast<uintptr_t>(ref));
  setObjectBits(object, kGCWeakRefBit, kGCLargeWeakRef, true);
  if ((key & (kBlockSize - 1)) != kGCLargeHeaderSize) GCAlloc::blockOf(object)->flags |= kGCBlockHasWeakRef;
  return ref;
}

bool GC::hasWeakRef(const void* object) {
  if ((reinterpret_cast<uintptr_t>(object) & (kBlockSize - 1)) == kGCLargeHeaderSize)
    return GCLargeAlloc::blockOf(object)->flags & kGCLargeWeakRef;
  GCBlock* b = GCAlloc::blockOf(object);
  return GCAlloc::bitsAt(b, static_cast<GCAlloc*>(b->header.alloc)->itemIndex(b, object)) & kGCWeakRefBit;
}

void GC::clearWeakRef(const void* object) {
  auto key = reinterpret_cast<uintptr_t>(object);
  uintptr_t* found = m_weakRefs.find(key);
  if (!found) return;
  auto ref = reinterpret_cast<GCWeakRef*>(*found);
  uint32_t liveBefore = m_weakRefs.live();
  (void)m_weakRefs.remove(key);  // found above
  if (uint64_t(liveBefore - 1) * 10 < m_weakRefs.capacity()) m_weakRefs.rebuild(true);
  ref->m_object = nullptr;
  setObjectBits(object, kGCWeakRefBit, kGCLargeWeakRef, false);
}

}  // namespace gc
