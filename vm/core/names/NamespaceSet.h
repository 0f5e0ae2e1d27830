// NamespaceSet: a collected array of namespaces, the namespace part of a
// multiname that names several. First word: the count shifted left by one
// (bit 0 marks a set holding the unnamed public namespace); then the
// namespaces.
//
// Invariant: a member holds one reference count of its namespace, so the
// zero-count table never frees a namespace that only a set refers to. A set
// has no finalizer; the counts of a dead set are not given back, which only
// keeps its members from an early reclaim: marking still frees them.
#pragma once

#include <cstdint>

#include "gc/collector/GCObject.h"

namespace velmora {

class Namespace;

class NamespaceSet : public gc::GCTracedObject {
 public:
  // count members, all null until set.
  static NamespaceSet* create(gc::GC* gc, uint32_t count);

  uint32_t count() const { return static_cast<uint32_t>(m_countWord >> 1); }
  Namespace* at(uint32_t index) const { return members()[index]; }
  // Sets a member that is still null.
  void initAt(uint32_t index, Namespace* ns);
  // Whether a member has this URI and kind.
  bool containsUriAndKind(uintptr_t uriAndKind) const;
  // Bit 0 of the count word: a member is the unnamed public namespace
  // (kind 0, empty URI). Set by whoever fills the set.
  bool containsUnnamedPublic() const { return m_countWord & 1; }
  void markContainsUnnamedPublic() { m_countWord |= 1; }

 private:
  NamespaceSet() = default;
  Namespace** members() { return reinterpret_cast<Namespace**>(this + 1); }
  Namespace* const* members() const { return reinterpret_cast<Namespace* const*>(this + 1); }

  uintptr_t m_countWord = 0;
};

}  // namespace velmora
