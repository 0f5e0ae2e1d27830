// The native half of plumo.printing.PrintJob. This player prints nothing:
// the members are compiled stubs, and the native side only makes the
// instances, bridge objects attached to the movie of the code that makes
// them (SecurityError #2000 when no code runs, with no handle taken).
#pragma once

#include "binding/core/PlayerClassClosure.h"
#include "binding/net/AvmBridgeObject.h"

namespace velmora {

class PrintJobClass final : public PlayerClassClosure {
 public:
  using PlayerClassClosure::PlayerClassClosure;
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

// No fields of its own; nothing attaches a classic peer to a print job.
class PrintJobObject final : public AvmBridgeObject {
 public:
  using AvmBridgeObject::AvmBridgeObject;
};

}  // namespace velmora
