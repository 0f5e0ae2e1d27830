// NamespaceSet allocation and member stores.
#include "vm/core/names/NamespaceSet.h"

#include <new>

#include "gc/barriers/WriteBarrier.h"
#include "vm/core/names/Namespace.h"

namespace velmora {

NamespaceSet* NamespaceSet::create(gc::GC* gc, uint32_t count) {
  auto* set = new (gc, gc::GCTail{size_t(count) * sizeof(Namespace*)}) NamespaceSet();
  set->m_countWord = uintptr_t{count} << 1;
  return set;
}

// The explicit-container form: a large set's later pages hold no page header.
void NamespaceSet::initAt(uint32_t index, Namespace* ns) {
  gc::GC::writeBarrierRC(gc::GC::gcOf(this), this, &members()[index], ns);
}

bool NamespaceSet::containsUriAndKind(uintptr_t uriAndKind) const {
  for (uint32_t i = 0; i < count(); ++i) {
    if (at(i) && at(i)->uriAndKind() == uriAndKind) return true;
  }
  return false;
}

}  // namespace velmora
