// The network-information object of the core (see NetworkInfoClasses.h).
#include "binding/net/NetworkInfoClasses.h"

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/net/SocketNativeChecks.h"

namespace velmora {

// Gives out the core's single network-information object: getInstance asks the core for it, and
// the constructor refuses callers that may not have one.
ScriptObject* NetworkInfoClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<NetworkInfoObject>(ivtable, ivtable, prototype);
}

ScriptObject* NetworkInfoClass::getInstance() {
  return PlayerAvmCore::of(core())->networkInfo(static_cast<PlayerToplevel*>(toplevel()));
}

NetworkInfoObject::NetworkInfoObject(VTable* ivtable, ScriptObject* prototype)
    : EventDispatcherObject(ivtable, prototype) {
  // The construction check runs first, so a script's own new meets #2012 before its sandbox is
  // looked at.
  PlayerAvmCore::of(core())->checkNativeConstruction(toplevel(), traits());
  checkApplicationOrRuntimeSandbox(static_cast<PlayerToplevel*>(toplevel()));
}

}  // namespace velmora
