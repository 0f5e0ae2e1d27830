// Test helper: a resolved instance traits over a record of the traits
// fixture's block, named by its multiname, with a plain object's size;
// entered in the pool's class table first when asked.
#pragma once

#include "vm/abc/PoolObject.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/traits/Traits.h"

namespace velmora::test {

inline Traits* resolvedClass(PoolObject* pool, Toplevel* toplevel, uint32_t mn, uint32_t record, Traits* base,
                             bool isDynamic, bool enterInPool = false) {
  Traits* t = Traits::create(pool, base, kScriptObjectInstanceSize, kScriptObjectInstanceSize,
                             pool->at(record), kTraitsInstance);
  Multiname m;
  pool->parseMultiname(mn, m);
  t->setNamespace(m.namespaceOrNull());
  t->setName(m.name());
  if (isDynamic) t->setFlag(Traits::kDynamic);
  if (enterInPool) pool->addNamedClass(m.name(), m.namespaceOrNull(), t);
  t->resolveWithBases(toplevel);
  return t;
}

}  // namespace velmora::test
