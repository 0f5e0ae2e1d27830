// Domain: the types and scripts that the byte-code blocks loaded into one
// application domain define, by name. Domains form a tree under the system
// domain; every lookup asks the outermost ancestor first, so a definition
// in a parent domain shadows one of the same name in a child domain.
//
// Invariant: definitions are only added, never replaced or removed.
#pragma once

#include "gc/collector/GCObject.h"
#include "vm/core/names/NamedDefinitionTable.h"

namespace velmora {

class AvmCore;
class MethodInfo;
class Traits;

class Domain : public gc::GCFinalizedTracedObject {
 public:
  Domain(AvmCore* core, Domain* base);

  // With recursive, the ancestors are searched first (outermost first),
  // then this domain's own types.
  [[nodiscard]] Traits* getNamedTraits(String* name, Namespace* ns, bool recursive) const;
  // The script defining the name: outermost ancestor first, this domain
  // last; null when none, NamedDefinitionTable::kAmbiguous when a namespace
  // set matches several.
  [[nodiscard]] MethodInfo* getNamedScript(const Multiname& name) const;
  MethodInfo* getNamedScript(String* name, Namespace* ns) const {
    return getNamedScript(Multiname(ns, name));
  }

  void addNamedTraits(String* name, Namespace* ns, Traits* traits) { namedTraits.add(name, ns, traits); }
  void addNamedScript(String* name, Namespace* ns, MethodInfo* script) { namedScripts.add(name, ns, script); }

  Domain* const base;
  AvmCore* const core;
  NamedDefinitionTable<Traits*> namedTraits;
  NamedDefinitionTable<MethodInfo*> namedScripts;
};

}  // namespace velmora
