// Namespace construction and destruction through the barriers.
#include "vm/core/names/Namespace.h"

#include "gc/barriers/WriteBarrier.h"
#include "vm/core/strings/String.h"

namespace velmora {

Namespace::Namespace(Atom prefix, String* uri, NamespaceKind kind) {
  writeBarrierAtomInit(gc::GC::gcOf(this), this, &m_prefix, prefix);
  // The kind needs the URI's low 3 bits clear: 0x1000 with kind 5 becomes 0x1005.
  gc::writeBarrierRCInit(&m_uriAndKind, reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(uri) | kind));
}

Namespace::~Namespace() {
  // Both releases read their slots, so they must precede the zeroing.
  releaseAtomSlot(&m_prefix);
  gc::releaseRCPointer(&m_uriAndKind);
  m_prefix = 0;
  m_uriAndKind = 0;
  m_apiMask = 0;
}

// Not the Init form used at construction: the slot may already hold a counted prefix.
void Namespace::setPrefix(Atom prefix) { writeBarrierAtom(gc::GC::gcOf(this), this, &m_prefix, prefix); }

}  // namespace velmora
