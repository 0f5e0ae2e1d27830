// Domain lookups, outermost ancestor first.
#include "vm/core/runtime/Domain.h"

#include "vm/core/runtime/AvmCore.h"

namespace velmora {

// Both lookups recurse through base before reading this domain's own table, so a hit in an
// ancestor ends the search.
Domain::Domain(AvmCore* core, Domain* base)
    : base(base), core(core), namedTraits(core->gc(), 0), namedScripts(core->gc(), 0) {}

Traits* Domain::getNamedTraits(String* name, Namespace* ns, bool recursive) const {
  if (recursive && base) {
    if (Traits* found = base->getNamedTraits(name, ns, true)) return found;
  }
  Traits* own = namedTraits.get(name, ns);
  // An ambiguous match becomes null, so a child's recursive search goes on to its own table;
  // getNamedScript passes the marker up instead.
  return own == NamedDefinitionTable<Traits*>::kAmbiguous ? nullptr : own;
}

MethodInfo* Domain::getNamedScript(const Multiname& name) const {
  if (base) {
    if (MethodInfo* found = base->getNamedScript(name)) return found;
  }
  return namedScripts.get(name);
}

}  // namespace velmora
