// The admission of the network natives that only application and runtime
// content may use (datagram and server sockets, network information).
#pragma once

#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "player/security/SecurityContext.h"

namespace velmora {

// SecurityError #3205 unless the running code is application or runtime
// content.
inline void checkApplicationOrRuntimeSandbox(PlayerToplevel* toplevel) {
  const player::SecurityContext* caller = toplevel->currentSecurityContext();
  if (caller && caller->isApplicationOrRuntimeDomain()) return;
  toplevel->throwErrorOfClass(ErrorClass::kSecurityError, kApplicationSandboxContentAccessError);
}

}  // namespace velmora
