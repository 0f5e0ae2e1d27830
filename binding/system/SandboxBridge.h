// The value copy of the sandbox bridges: values cross from a giving top
// level into a receiving one by value, written in AMF3 by the giver and read
// back by the receiver, so the receiver only ever holds objects of its own
// domain (prototypes, getters and errors included); functions cross as
// proxy functions that make the same journey on every call.
//
// Invariant: nothing a copy returns or throws belongs to the giving top
// level. A copy whose AMF3 bytes would pass kBridgeCopyByteCap is
// MemoryError #1000 of the receiving side, before the reader runs.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "vm/core/values/Atom.h"

namespace velmora {

class Exception;
class Multiname;
class Toplevel;

// The most bytes one copy may serialise.
inline constexpr uint32_t kBridgeCopyByteCap = 64u << 20;

// out[i] is the copy of values[i]: a function becomes a proxy function with
// no receiver whose home is the giving top level; an Error or RegExp
// becomes a new instance of the receiver's own class carrying the copied
// dynamic properties; anything else is what the AMF3 reader makes of it.
void copyBridgeValues(uint32_t count, const Atom* values, Toplevel* giving, Toplevel* receiving, Atom* out);
Atom copyBridgeValue(Atom value, Toplevel* giving, Toplevel* receiving);
// The copy of a thrown value, as an exception record of the receiving core
// ready to be thrown there.
Exception* copyBridgeException(Atom thrown, Toplevel* giving, Toplevel* receiving);
// Null unless function is a function; otherwise the closure that the
// receiving side's Security.createSandboxBridgeProxyFunction makes of the
// function, the receiver and both globals, or null when that fails.
Atom makeBridgeProxyFunction(Atom function, Atom receiver, Toplevel* home, Toplevel* receiving);

// What another sandbox sees of a bridge object: a read-only proxy of the
// top level it was made in. Reads, presence tests, enumeration and calls
// are carried to the wrapped object in its own top level; what comes back
// is a copy (a function, a proxy function bound to the wrapped object), and
// what the other side throws arrives as a copy thrown here. Writes do
// nothing and deletes answer false.
class DoorObject final : public PlayerScriptObject {
 public:
  DoorObject(VTable* ivtable, ScriptObject* prototype, ScriptObject* wrapped);
  ~DoorObject() override;

  ScriptObject* wrapped() const { return m_wrapped; }

  Atom callProperty(const Multiname* name, int32_t argc, Atom* argv) override;
  Atom getAtomProperty(Atom name) override;
  void setAtomProperty(Atom, Atom) override {}
  bool deleteAtomProperty(Atom) override { return false; }
  bool hasAtomProperty(Atom name) override;
  Atom getMultinameProperty(const Multiname* name) override;
  void setMultinameProperty(const Multiname*, Atom) override {}
  bool deleteMultinameProperty(const Multiname*) override { return false; }
  bool hasMultinameProperty(const Multiname* name) override;
  Atom nextName(int32_t index) override;
  Atom nextValue(int32_t index) override;
  int32_t nextNameIndex(int32_t index) override;

 private:
  // A value of the wrapped side as this side receives it.
  Atom received(Atom value);

  ScriptObject* m_wrapped = nullptr;  // counted; of the other top level
};

// A new proxy of object for the receiving top level; every call makes
// another.
DoorObject* makeDoorObject(Toplevel* receiving, ScriptObject* object);

}  // namespace velmora
