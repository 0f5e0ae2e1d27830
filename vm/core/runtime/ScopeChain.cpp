// Scope type chains and scope chains: creation, copying and re-targeting.
// Entries are written once, before the record is handed out.
#include "vm/core/runtime/ScopeChain.h"

#include <algorithm>
#include <cstring>

#include "gc/barriers/WriteBarrier.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

// ---- ScopeTypeChain ----

ScopeTypeChain* ScopeTypeChain::allocate(gc::GC* gc, uint32_t size, uint32_t fullSize, Traits* traits) {
  // The entries lie directly behind the object, where entries() finds them at this + 1; the tail
  // has room for the reserved entry too.
  return new (gc, gc::GCTail{size_t(fullSize) * sizeof(uintptr_t)}) ScopeTypeChain(size, fullSize, traits);
}

ScopeTypeChain* ScopeTypeChain::create(gc::GC* gc, Traits* traits, const ScopeTypeChain* outer,
                                       const uintptr_t* entries, uint32_t count, Traits* appended,
                                       Traits* reserved) {
  const uint32_t outerSize = outer ? outer->size : 0;
  const uint32_t size = outerSize + count + (appended ? 1 : 0);
  // With 2 outer entries, count 3 and both extra types given, size is 6 and fullSize 7: outer at
  // 0-1, entries at 2-4, appended at 5, reserved at 6.
  const uint32_t fullSize = size + (reserved ? 1 : 0);
  ScopeTypeChain* chain = allocate(gc, size, fullSize, traits);
  uintptr_t* out = chain->entries();
  // Only the visible entries of outer are inherited; its reserved one is left behind.
  if (outerSize) std::memcpy(out, outer->entries(), outerSize * sizeof(uintptr_t));
  if (count) std::memcpy(out + outerSize, entries, count * sizeof(uintptr_t));
  uint32_t next = outerSize + count;
  if (appended) out[next++] = reinterpret_cast<uintptr_t>(appended);
  if (reserved) out[next] = reinterpret_cast<uintptr_t>(reserved);
  return chain;
}

ScopeTypeChain* ScopeTypeChain::createFromTypes(AvmCore* core, Traits* traits, const ScopeTypeChain* outer,
                                                Traits* const* types, uint32_t count, uint32_t withCount,
                                                Traits* appended, Traits* reserved) {
  const size_t bytes = size_t(count) * sizeof(uintptr_t);
  uintptr_t stackScratch[kStackScratchLimit / sizeof(uintptr_t)];
  gc::StackMemoryMarker marker{};
  // The comparison is strict: with 8-byte words the array holds 501 entries, but a count of 501
  // (4008 bytes) already goes to the collector's stack.
  const bool onStack = bytes < kStackScratchLimit;
  auto* scratch =
      onStack ? stackScratch : static_cast<uintptr_t*>(core->gc()->allocStackMemory(bytes, &marker));
  // The min keeps the unsigned subtraction from wrapping when withCount exceeds count. For count 5
  // and withCount 2 the result is 3, so entries 3 and 4 get the bit.
  const uint32_t firstWith = count - std::min(count, withCount);
  for (uint32_t i = 0; i < count; ++i) {
    // A null type in a with scope is stored as 1, which typeAt masks back to null.
    scratch[i] = reinterpret_cast<uintptr_t>(types[i]) | (i >= firstWith ? kWithScope : 0);
  }
  ScopeTypeChain* chain = create(core->gc(), traits, outer, scratch, count, appended, reserved);
  // create has copied the entries into the new chain, so the scratch memory can go.
  if (!onStack) marker.gc->freeStackMemory(marker.top);
  return chain;
}

ScopeTypeChain* ScopeTypeChain::createEmpty(gc::GC* gc, Traits* traits) { return allocate(gc, 0, 0, traits); }

ScopeTypeChain* ScopeTypeChain::cloneWithNewTraits(gc::GC* gc, Traits* newTraits) const {
  // Both sizes are kept, so the reserved entry is copied along with the visible ones.
  ScopeTypeChain* chain = allocate(gc, size, fullSize, newTraits);
  if (fullSize) std::memcpy(chain->entries(), entries(), fullSize * sizeof(uintptr_t));
  return chain;
}

// ---- ScopeChain ----

ScopeChain::ScopeChain(VTable* vtable, AbcEnv* abcEnv, const ScopeTypeChain* types, Namespace* dxns)
    : vtable(vtable), abcEnv(abcEnv), scopeTypeChain(types), defaultXmlNamespace(dxns) {
  // The namespace field is set by plain initialization, so the count the chain holds on it is
  // taken here.
  gc::rcIncrement(dxns);
}

ScopeChain* ScopeChain::create(gc::GC* gc, VTable* vtable, AbcEnv* abcEnv,
                               const ScopeTypeChain* scopeTypeChain, const ScopeChain* outer,
                               Namespace* defaultXmlNamespace) {
  const uint32_t size = scopeTypeChain->size;
  auto* chain = new (gc, gc::GCTail{size_t(size) * sizeof(Atom)})
      ScopeChain(vtable, abcEnv, scopeTypeChain, defaultXmlNamespace);
  // Either chain may be the longer one. With 2 outer scopes and a type chain of 3, scopes 0 and 1
  // are copied and scope 2 starts undefined; surplus outer scopes are dropped.
  const uint32_t inherited = outer ? std::min(outer->size(), size) : 0;
  for (uint32_t i = 0; i < size; ++i) {
    writeBarrierAtomInit(gc, chain, &chain->scopes()[i], i < inherited ? outer->scopeAt(i) : kUndefinedAtom);
  }
  return chain;
}

void ScopeChain::setScope(uint32_t i, Atom scope) {
  writeBarrierAtom(gc::GC::gcOf(this), this, &scopes()[i], scope);
}

ScopeChain* ScopeChain::retarget(VTable* newVTable, AbcEnv* newAbcEnv, const ScopeTypeChain* types) {
  // When both are unchanged, a types argument is ignored and no new chain is made.
  if (newVTable == vtable && newAbcEnv == abcEnv) return this;
  gc::GC* gc = gc::GC::gcOf(this);
  if (!types) {
    types = scopeTypeChain->traits == newVTable->traits
                ? scopeTypeChain
                : scopeTypeChain->cloneWithNewTraits(gc, newVTable->traits);
  }
  // Passing this as outer is what carries the current scopes over, up to the size of types.
  return create(gc, newVTable, newAbcEnv, types, this, defaultXmlNamespace);
}

CodeContext* ScopeChain::codeContext() const { return abcEnv ? abcEnv->codeContext : nullptr; }

}  // namespace velmora
