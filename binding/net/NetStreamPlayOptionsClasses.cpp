// NetStreamPlayOptions' instances and the conversion of script values for
// the stream command handler (see the header).
#include "binding/net/NetStreamPlayOptionsClasses.h"

#include "classic/values/ScriptAtom.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/net/ClassicValueBridge.h"
#include "vm/core/objects/AtomHashtable.h"
#include "vm/core/runtime/AvmCore.h"

namespace velmora {

// Makes the script-visible instances and turns a script value into a classic one, answering null,
// undefined and primitives directly and leaving real objects to copyScriptObjectToClassic.
ScriptObject* NetStreamPlayOptionsClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<NetStreamPlayOptionsObject>(ivtable, ivtable, prototype);
}

void convertObjectToClassic(classic::ScriptAtom& out, AvmBridgeObject* bridge, Atom value) {
  if (atomIsNullOrUndefined(value)) {
    classic::ScriptAtom::setNull(out);
    return;
  }
  if (!atomIsObject(value)) {
    classic::ScriptAtom::setUndefined(out);
    return;
  }
  auto* toplevel = static_cast<PlayerToplevel*>(bridge->toplevel());
  gc::GC* gc = toplevel->core()->gc();
  // The table serves this one conversion and is deleted below, so converting the same object in
  // two calls gives two separate classic objects.
  auto* table = new (gc) HeapHashtable(gc, 2);
  copyScriptObjectToClassic(out, toplevel, static_cast<ScriptObject*>(atomPtr(value)), table, true);
  delete table;
}

}  // namespace velmora
