// VTable: the run-time side of one Traits inside one Toplevel. It holds one
// method environment per dispatch id, so a call by dispatch id from
// compiled code is one indexed load and one indirect call. A class VTable
// also names the instance side's VTable (`ivtable`).
//
// Invariants: the `methods` tail has room for max(1, methodCount) entries of
// the traits' bindings; an entry whose MethodInfo is the base's at the same
// id is the base VTable's MethodEnv object itself (never a copy), so a
// subclass allocates environments only for what it overrides or adds. A
// VTable is linked (`resolve`) at most once and never unlinked.
#pragma once

#include <cstdint>

#include "gc/collector/GCObject.h"

namespace velmora {

class MethodEnv;
class MethodInfo;
class ScopeChain;
class String;
class Toplevel;
class Traits;

class VTable : public gc::GCTracedObject {
 public:
  // A new, unlinked VTable with room for the traits' method count (at
  // least one entry); only toplevel, base and traits are set.
  static VTable* create(gc::GC* gc, Traits* traits, VTable* base, Toplevel* toplevel);

  // Links the VTable once: resolves the traits (with their declaring scope
  // becoming the scope's type chain), creates the initializer environment
  // and one environment per dispatch id (sharing the base's where the
  // method is the same), registering each in the block's method table.
  void resolve(ScopeChain* scope);

  // The class VTable of the type application of this generic class VTable
  // to the element type (Vector.<T>), linked, its instance VTable in
  // `ivtable`. The bases, the shared instance initializer and the scopes
  // come from the object-vector class's record (VectorTemplate).
  struct VectorTemplate {
    VTable* classBase;          // base of the new class VTable
    VTable* instanceBase;       // base of the new instance VTable
    MethodEnv* instanceInit;    // shared by every instance VTable made
    ScopeChain* classScope;     // re-targeted to the new class VTable
    ScopeChain* instanceScope;  // re-targeted to the new instance VTable
  };
  VTable* newParameterizedVTable(Traits* elementType, String* fullName, const VectorTemplate& from);

  // The sampler's size estimate in bytes.
  uint64_t sizeEstimate() const;

  Toplevel* toplevel() const { return m_toplevel; }
  // One entry per dispatch id (null for an empty id).
  MethodEnv** methods() { return reinterpret_cast<MethodEnv**>(this + 1); }
  MethodEnv* const* methods() const { return reinterpret_cast<MethodEnv* const*>(this + 1); }
  MethodEnv* methodAt(uint32_t dispatchId) const { return methods()[dispatchId]; }
  // Entries in the tail.
  uint32_t methodCapacity() const { return m_capacity; }

  // Instance initializer (instance VTable) or static initializer (class
  // VTable); null until linked.
  MethodEnv* init = nullptr;
  VTable* const base;
  // On a class VTable: the instance side's VTable.
  VTable* ivtable = nullptr;
  Traits* const traits;
  bool linked = false;

 private:
  VTable(Toplevel* toplevel, VTable* base, Traits* traits, uint32_t capacity)
      : base(base), traits(traits), m_toplevel(toplevel), m_capacity(capacity) {}

  // A new environment for method under the scope, registered in the
  // block's method table by method id.
  MethodEnv* makeMethodEnv(MethodInfo* method, ScopeChain* scope);
  void setMethod(uint32_t dispatchId, MethodEnv* env);

  Toplevel* const m_toplevel;
  uint32_t m_capacity;
};

}  // namespace velmora
