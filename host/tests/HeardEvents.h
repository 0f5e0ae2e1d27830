// A listener for the played tests that keeps every event it hears: a new
// Array and its AS3 push read as a method closure bound to it, so each
// event a target sends is appended in order and the test reads them back
// from the Array.
//
// Invariant: as with every atom of the script harness, the two atoms are
// used only inside the `script` call that made them; keep the Array on the
// document to hold it across calls.
#pragma once

#include "binding/core/PlayerToplevel.h"
#include "host/tests/ScriptHarness.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/VTable.h"

namespace player::test {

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
  velmora::VTable* vtable = static_cast<velmora::ScriptObject*>(velmora::atomPtr(list))->vtable;
  return {list, vtable->toplevel()->getPropertyByBinding(list, &name, vtable)};
}

}  // namespace player::test
