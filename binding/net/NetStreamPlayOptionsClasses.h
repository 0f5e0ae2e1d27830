// The native half of plumo.net.NetStreamPlayOptions, the record a script
// hands to NetStream.play2: a bridge object whose properties are declared
// slots of the compiled class, and convertObjectToClassic, which turns
// such a record (or any script value) into the classic object the stream
// command handler reads.
//
// Invariant: a conversion keeps a table of the objects it has converted,
// so an object met twice becomes one classic object and cycles end.
#pragma once

#include "binding/core/PlayerClassClosure.h"
#include "binding/net/AvmBridgeObject.h"

namespace classic {
struct ScriptAtom;
}

namespace velmora {

class NetStreamPlayOptionsClass final : public PlayerClassClosure {
 public:
  using PlayerClassClosure::PlayerClassClosure;
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

class NetStreamPlayOptionsObject final : public AvmBridgeObject {
 public:
  using AvmBridgeObject::AvmBridgeObject;
};

// Into `out` (owned): null and undefined give the classic null, other
// non-objects undefined; an object a new classic object carrying its public
// declared slots, from its class up through its bases, then its dynamic
// properties in enumeration order, each value converted for the bridge
// object with the same table.
void convertObjectToClassic(classic::ScriptAtom& out, AvmBridgeObject* bridge, Atom value);

}  // namespace velmora
