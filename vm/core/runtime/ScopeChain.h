// The two records through which a method sees its lexical environment:
// ScopeTypeChain, the static types of the enclosing scopes (shared by every
// closure of one declaration), and ScopeChain, the actual scope objects of
// one closure with the default XML namespace in force when it was made.
// Other layers call them ScopeTypeList and RuntimeScopeChain.
//
// Invariants: a ScopeTypeChain is immutable once made; its first `size`
// entries are visible to code running in it, `fullSize` >= `size` entries
// are stored (the extra one reserved for the method's own pushes). An entry
// is a Traits pointer (null for `*`) with bit 0 set for a `with` scope. A
// ScopeChain holds exactly `scopeTypeChain->size` atoms, outermost first,
// and holds one count on each counted atom and on its namespace.
#pragma once

#include <cstdint>

#include "gc/collector/GCObject.h"
#include "vm/core/values/Atom.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

class AbcEnv;
class CodeContext;
class AvmCore;
class Namespace;
class Toplevel;
class Traits;
class VTable;

class ScopeTypeChain : public gc::GCTracedObject {
 public:
  static constexpr uintptr_t kWithScope = 1;

  // Entries: the outer chain's visible ones, then `entries` (Traits words
  // with their with-bit), then appended when not null (all visible), then
  // reserved when not null (stored only). This is the verifier's form.
  static ScopeTypeChain* create(gc::GC* gc, Traits* traits, const ScopeTypeChain* outer,
                                const uintptr_t* entries, uint32_t count, Traits* appended, Traits* reserved);
  // Compiled code's form: count entry types, the last withCount of them
  // `with` scopes. The tagged entries are built in scratch memory (the
  // machine stack for small arrays, the collector's auxiliary stack else).
  static ScopeTypeChain* createFromTypes(AvmCore* core, Traits* traits, const ScopeTypeChain* outer,
                                         Traits* const* types, uint32_t count, uint32_t withCount,
                                         Traits* appended, Traits* reserved);
  // A chain with no entries serving traits.
  static ScopeTypeChain* createEmpty(gc::GC* gc, Traits* traits);
  // The same entries serving other traits.
  ScopeTypeChain* cloneWithNewTraits(gc::GC* gc, Traits* newTraits) const;

  uintptr_t entryAt(uint32_t i) const { return entries()[i]; }
  Traits* typeAt(uint32_t i) const { return reinterpret_cast<Traits*>(entries()[i] & ~kWithScope); }
  bool isWithAt(uint32_t i) const { return entries()[i] & kWithScope; }

  const uint32_t size;
  const uint32_t fullSize;
  Traits* const traits;

  // Entries larger than this many bytes are copied off the machine stack.
  static constexpr size_t kStackScratchLimit = 4008;

 private:
  ScopeTypeChain(uint32_t size, uint32_t fullSize, Traits* traits)
      : size(size), fullSize(fullSize), traits(traits) {}
  static ScopeTypeChain* allocate(gc::GC* gc, uint32_t size, uint32_t fullSize, Traits* traits);
  uintptr_t* entries() { return reinterpret_cast<uintptr_t*>(this + 1); }
  const uintptr_t* entries() const { return reinterpret_cast<const uintptr_t*>(this + 1); }
};

class ScopeChain : public gc::GCTracedObject {
 public:
  // A chain for code of vtable in block abcEnv: the outer chain's scopes
  // (none without one) followed by undefined up to the type chain's size.
  static ScopeChain* create(gc::GC* gc, VTable* vtable, AbcEnv* abcEnv, const ScopeTypeChain* scopeTypeChain,
                            const ScopeChain* outer, Namespace* defaultXmlNamespace);

  // The same chain when vtable and abcEnv are unchanged; otherwise a new
  // chain with the same namespace and scopes whose type chain is types,
  // else this one's when it serves the new vtable's traits, else a copy of
  // it serving them.
  ScopeChain* retarget(VTable* newVTable, AbcEnv* newAbcEnv, const ScopeTypeChain* types = nullptr);

  // Stores scope i (the creator fills the scopes it adds).
  void setScope(uint32_t i, Atom scope);
  Atom scopeAt(uint32_t i) const { return scopes()[i]; }
  uint32_t size() const { return scopeTypeChain->size; }
  Toplevel* toplevel() const { return vtable ? vtable->toplevel() : nullptr; }
  // The code context of the block the chain's code belongs to, or null.
  CodeContext* codeContext() const;

  VTable* const vtable;
  AbcEnv* const abcEnv;
  const ScopeTypeChain* const scopeTypeChain;
  Namespace* const defaultXmlNamespace;

 private:
  ScopeChain(VTable* vtable, AbcEnv* abcEnv, const ScopeTypeChain* types, Namespace* dxns);
  Atom* scopes() { return reinterpret_cast<Atom*>(this + 1); }
  const Atom* scopes() const { return reinterpret_cast<const Atom*>(this + 1); }
};

// The name the method layer uses.
using RuntimeScopeChain = ScopeChain;

}  // namespace velmora
