// The class vtable of one of the builtin block's classes for a benchmark's
// top level, with its instance vtable resolved (instance natives such as
// Array's length getter are reached through it). Invariant: every object
// made is handed to `keep`, which must hold it for as long as the class is
// used.
#pragma once

#include <cstdint>

#include "vm/abc/PoolObject.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"

namespace bench {

template <class Keep>
velmora::VTable* builtinClassVTable(gc::GC* gc, velmora::Toplevel* top, velmora::PoolObject* pool,
                                    int32_t classId, Keep keep) {
  using namespace velmora;
  Traits* ctraits = pool->classes[classId];
  VTable* ivtable = keep(VTable::create(gc, ctraits->itraits, top->objectInstanceVTable(), top));
  ivtable->resolve(
      keep(ScopeChain::create(gc, ivtable, top->abcEnv(),
                              keep(ScopeTypeChain::createEmpty(gc, ctraits->itraits)), nullptr, nullptr)));
  VTable* cvtable = keep(VTable::create(gc, ctraits, nullptr, top));
  cvtable->ivtable = ivtable;
  return cvtable;
}

}  // namespace bench
