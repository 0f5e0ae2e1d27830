// What the natives of the datagram and server sockets and of network
// information share: the admission that only application and runtime
// content passes, and the UTF-8 text of an address argument.
#pragma once

#include <cstdint>
#include <string>

#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "player/security/SecurityContext.h"
#include "vm/core/strings/StringCopies.h"

namespace velmora {

inline constexpr uint32_t kHighestSocketPort = 65535;

// SecurityError #3205 unless the running code is application or runtime
// content.
inline void checkApplicationOrRuntimeSandbox(PlayerToplevel* toplevel) {
  const player::SecurityContext* caller = toplevel->currentSecurityContext();
  if (caller && caller->isApplicationOrRuntimeDomain()) return;
  toplevel->throwErrorOfClass(ErrorClass::kSecurityError, kApplicationSandboxContentAccessError);
}

// The UTF-8 text of an address argument; empty for null.
inline std::string socketAddressText(String* text) {
  if (!text) return std::string();
  const Utf8StringCopy copy(text);
  return std::string(copy.c_str(), size_t(copy.length()));
}

}  // namespace velmora
