// MemberIterator: what plumo.sampler.getMemberNames answers, an object whose
// enumeration walks a type's bindings table by table from the type up its
// base chain, each value a QName of the binding's name and namespace. It is
// a plain Object to script (its type is Object's instance type); only its
// enumeration is its own.
//
// Invariant: the walk only moves forward; the table in hand is a collected
// pointer stored through the write barrier, so the walk keeps it alive.
#pragma once

#include <cstdint>

#include "vm/core/objects/ScriptObject.h"

namespace velmora {

class TraitsBindings;

class MemberIterator final : public ScriptObject {
 public:
  MemberIterator(VTable* vtable, ScriptObject* prototype, TraitsBindings* bindings);

  // The next used entry of the table in hand, moving to the base's table
  // when it ends; 0 at the end of the chain.
  int32_t nextNameIndex(int32_t index) override;
  // A QName of the entry's name and namespace.
  Atom nextValue(int32_t index) override;
  // Ends the walk; undefined.
  Atom nextName(int32_t index) override;

 private:
  void setBindings(TraitsBindings* bindings);

  TraitsBindings* m_bindings;
};

}  // namespace velmora
