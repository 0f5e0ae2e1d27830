// The trace levels and listener; see TraceClasses.h.
#include "binding/sampler/TraceClasses.h"

#include "player/core/PlayerAvmDebugger.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

// The player's core makes only this kind of debugger.
PlayerAvmDebugger* TraceClass::debugger() { return static_cast<PlayerAvmDebugger*>(core()->debugger()); }

Atom TraceClass::setLevel(int32_t level, int32_t target) {
  // The conditional picks the field and the assignment writes to it. Targets 0 and 1 and negative
  // ones set the file level, while 2 sets the listener level.
  if (PlayerAvmDebugger* d = debugger()) (target <= 1 ? d->fileTraceLevel : d->listenerTraceLevel) = level;
  return kUndefinedAtom;
}

int32_t TraceClass::getLevel(int32_t target) {
  PlayerAvmDebugger* d = debugger();
  if (!d) return 0;
  return target <= 1 ? d->fileTraceLevel : d->listenerTraceLevel;
}

Atom TraceClass::setListener(ScriptObject* listener) {
  PlayerAvmDebugger* d = debugger();
  // Without a debugger the type check is skipped as well, so a wrong listener raises nothing.
  if (!d) return kUndefinedAtom;
  ClassClosure* function = toplevel()->builtinClassAt(kFunctionClassId);
  // The comparison uses the traits of Function's instances, because the class object's own traits
  // describe the class itself. A null listener skips the test and reaches setTraceListener, which
  // clears the old one. The check comes before the store, so a rejected value leaves the previous
  // listener in place.
  if (listener && !(function && listener->traits()->isSubtypeOf(function->instanceVTable()->traits))) {
    toplevel()->throwArgumentErrorString(kInvalidArgumentValue, core()->internLatin1("Function"));
  }
  d->setTraceListener(listener);
  return kUndefinedAtom;
}

ScriptObject* TraceClass::getListener() {
  PlayerAvmDebugger* d = debugger();
  return d ? d->traceListener() : nullptr;
}

}  // namespace velmora
