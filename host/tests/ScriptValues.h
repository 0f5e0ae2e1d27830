// What the component set's played tests read of script values: an atom's
// object, Number, slot (by the block's generated slot id) and class name,
// and a listener that keeps every event it hears: a new Array and its AS3
// push read as a method closure bound to it, so each event a target sends
// is appended in order and the test reads them back from the Array.
//
// Invariant: as with every atom of the script harness, these atoms are
// used only inside the `script` call that made them; keep the Array on the
// document to hold it across calls.
#pragma once

#include <cstdint>
#include <string>

#include "binding/core/PlayerToplevel.h"
#include "host/tests/ScriptHarness.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"

namespace player::test {

inline velmora::ScriptObject* object(velmora::Atom value) {
  return static_cast<velmora::ScriptObject*>(velmora::atomPtr(value));
}
inline double number(velmora::Atom value) { return velmora::atomToNumber(value); }
inline velmora::Atom slotOf(velmora::Atom o, uint32_t slotId) { return object(o)->getSlotAtom(slotId - 1); }
inline std::string className(velmora::Atom value) {
  if (velmora::atomIsNull(value)) return "null";
  return velmora::toUtf8String(object(value)->traits()->name());
}

struct Heard {
  velmora::Atom list;
  velmora::Atom push;
};

inline Heard newHeard(ScriptAccess& s) {
  const velmora::Atom list = s.construct("Array");
  velmora::AvmCore* core = s.toplevel()->core();
  velmora::Namespace* as3 =
      core->internNamespace(core->newNamespace(core->internLatin1("urn:plumo:as3:builtin")));
  const velmora::Multiname name(as3, core->internLatin1("push"));
  velmora::VTable* vtable = object(list)->vtable;
  return {list, vtable->toplevel()->getPropertyByBinding(list, &name, vtable)};
}

}  // namespace player::test
