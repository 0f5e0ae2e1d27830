// The member names' iterator; see MemberIterator.h.
#include "player/classes/sampler/MemberIterator.h"

#include "gc/barriers/WriteBarrier.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/e4x/QNameClass.h"

namespace velmora {

// The field starts null and is then filled through setBindings, so even the first store passes the
// write barrier.
MemberIterator::MemberIterator(VTable* vtable, ScriptObject* prototype, TraitsBindings* bindings)
    : ScriptObject(vtable, prototype), m_bindings(nullptr) {
  setBindings(bindings);
}

void MemberIterator::setBindings(TraitsBindings* bindings) { gc::writeBarrier(&m_bindings, bindings); }

int32_t MemberIterator::nextNameIndex(int32_t index) {
  // Indices count within one table, so stepping to the base restarts at 0. The loop passes over
  // tables with no used entry left, and a null base ends it with 0.
  while (m_bindings) {
    const uint32_t next = m_bindings->bindings.nextIndex(uint32_t(index < 0 ? 0 : index));
    if (next) return int32_t(next);
    setBindings(m_bindings->base);
    index = 0;
  }
  return 0;
}

Atom MemberIterator::nextValue(int32_t index) {
  // The index refers to the table now in hand, which nextNameIndex may just have switched, so read
  // the value before advancing again. Valid indices run from 1 to the capacity inclusive.
  if (!m_bindings || index <= 0 || uint32_t(index) > m_bindings->bindings.capacity()) return kUndefinedAtom;
  const MultinameHashtable::Entry& entry = m_bindings->bindings.entryAt(uint32_t(index));
  if (!entry.name) return kUndefinedAtom;
  auto* qnames = static_cast<QNameClass*>(toplevel()->qnameClass());
  return QNameObject::create(qnames, Multiname(entry.ns, entry.name))->asAtom();
}

Atom MemberIterator::nextName(int32_t) {
  setBindings(nullptr);
  return kUndefinedAtom;
}

}  // namespace velmora
