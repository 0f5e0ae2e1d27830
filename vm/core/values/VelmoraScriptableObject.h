// The counted base of every value object of the virtual machine: strings,
// namespaces and script objects. A new object starts with no counted
// reference (count word 1) and is reclaimed early by the zero-count table
// unless a counted store or the native stack keeps it.
//
// Invariant: the dispatch table of every such object has, after the two
// destructors and the counted base's family key, asAtom (the object's own
// tagged atom) and byteSize (the sampler's size estimate), in that order.
#pragma once

#include <cstdint>

#include "gc/collector/GCObject.h"
#include "vm/core/values/Atom.h"

namespace velmora {

class VelmoraScriptableObject : public gc::RCObject {
 public:
  // Count word 1 (no counted reference yet) and an entry in the zero-count
  // table. Script objects tell the sampler of themselves with their traits
  // (ScriptObject's constructor), since only they know their type here.
  VelmoraScriptableObject() : VelmoraScriptableObject(false) {}
  // Born referenced (RCObject::startCountingReferenced) when referenced.
  explicit VelmoraScriptableObject(bool referenced) {
    if (referenced) startCountingReferenced();
    else startCounting();
  }

  virtual Atom asAtom() const = 0;
  virtual uint64_t byteSize() const = 0;
};

}  // namespace velmora
