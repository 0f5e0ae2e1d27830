// The classic value stack (see the header).
#include "classic/values/ActionScriptStack.h"

#include <new>

#include "base/Check.h"
#include "gc/alloc/SystemMemory.h"

namespace classic {

ActionScriptStack::~ActionScriptStack() {
  while (m_size > 0) pop();
  m_root.setRange(nullptr, 0);
  gc::systemDelete(m_slots);
}

void ActionScriptStack::push(const ScriptAtom& value) {
  if (m_size == m_capacity) {
    PLUMO_CHECK(m_capacity <= INT32_MAX / 2 / int32_t(sizeof(ScriptAtom)));
    const int32_t capacity = m_capacity ? m_capacity * 2 : kFirstCapacity;
    auto* slots = static_cast<ScriptAtom*>(gc::systemNew(size_t(capacity) * sizeof(ScriptAtom)));
    for (int32_t i = 0; i < capacity; ++i) new (&slots[i]) ScriptAtom();
    for (int32_t i = 0; i < m_size; ++i) slots[i].m_data = m_slots[i].m_data;  // the counts move along
    // The root covers the new slots before the old ones go.
    m_root.setRange(slots, size_t(capacity) * sizeof(ScriptAtom));
    gc::systemDelete(m_slots);
    m_slots = slots;
    m_capacity = capacity;
  }
  ScriptAtom::assign(m_slots[m_size++], value);
}

void ActionScriptStack::pop() {
  if (m_size == 0) return;
  ScriptAtom::setUndefined(m_slots[--m_size]);
}

}  // namespace classic
