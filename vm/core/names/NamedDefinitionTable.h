// NamedDefinitionTable: a table from {name, namespace} to a collected
// pointer (a type, a script, a script environment), for the domains and
// block environments. The name table stores 1 + the position of the value
// in a pointer list, since its binding words are 32 bits wide.
//
// Invariant: values are never removed, so a stored position stays valid;
// a namespace-set lookup that matches several definitions answers
// kAmbiguous (the pointer -1), which callers pass on as error #1008.
#pragma once

#include <cstdint>

#include "gc/containers/List.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/MultinameHashtable.h"

namespace velmora {

template <class T>
class NamedDefinitionTable {
 public:
  // Each library and program holds a copy of its own (hidden): a constant
  // that one translation unit initializes as it starts and another compiled
  // into read-only data would otherwise be one object across the shared
  // libraries of the build trees, and the start of a library would write
  // into a program's read-only copy.
  [[gnu::visibility("hidden")]] static inline T const kAmbiguous = reinterpret_cast<T>(~uintptr_t(0));

  NamedDefinitionTable(gc::GC* gc, uint32_t expectedCount) : m_names(gc), m_values(gc) {
    if (expectedCount) m_names.init(expectedCount);
  }

  void add(String* name, Namespace* ns, T value) {
    m_values.add(value);
    m_names.add(name, ns, m_values.length());
  }
  // The value, null when absent, kAmbiguous for a set with several matches.
  T get(const Multiname& name) const { return valueOf(m_names.getByMultiname(name)); }
  T get(String* name, Namespace* ns) const { return get(Multiname(ns, name)); }
  uint32_t count() const { return m_values.length(); }
  const MultinameHashtable& names() const { return m_names; }

 private:
  T valueOf(uint32_t binding) const {
    if (binding == MultinameHashtable::kNoBinding) return nullptr;
    if (binding == MultinameHashtable::kAmbiguousBinding) return kAmbiguous;
    return m_values[binding - 1];
  }

  MultinameHashtable m_names;
  gc::PointerList<T> m_values;
};

}  // namespace velmora
