// The fscommand native; see FSCommandClasses.h.
#include "binding/system/FSCommandClasses.h"

#include <memory>
#include <string>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/net/PlayerRequestHost.h"
#include "player/core/PlayerRequests.h"
#include "player/security/SecurityContext.h"
#include "vm/builtins/ErrorClass.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/Utf8Text.h"

namespace velmora {

bool FSCommandClass::isExemptCommand(std::string_view command) {
  for (std::string_view exempt : {"allowscale", "exec", "quit", "fullscreen", "trapAllKeys"})
    if (command == exempt) return true;
  return false;
}

void FSCommandClass::_fscommand(String* command, String* args) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!command) top->checkNullArgument(kNullObjectAtom, "command");
  PlayerAvmCore* avm = PlayerAvmCore::of(core());
  PlayerRequestHost fallback(avm->parts());
  PlayerRequestHost& host = PlayerRequestHost::of(avm, fallback);
  player::SecurityContext* caller = top->currentSecurityContext();
  const std::string text = toUtf8String(command);
  if (!isExemptCommand(text) && !host.mayScriptHost(caller, false)) {
    AvmCore* c = core();
    top->throwErrorOfClass(
        ErrorClass::kSecurityError, kSecuritySandboxViolationMakeError,
        c->newStringFromUtf8WithLength(caller && caller->urlText() ? caller->urlText() : ""),
        c->newStringFromUtf8WithLength(host.hostPageUrl()),
        c->newStringFromLatin1(avm->parts().embedding.allowScriptAccessName()));
  }
  const std::string argument = args ? toUtf8String(args) : std::string();
  // A C text would end at the NUL and carry another command than the script's.
  if (text.find('\0') != std::string::npos || argument.find('\0') != std::string::npos) return;
  auto request = std::make_unique<player::URLRequest>(avm->parts().requests);
  request->setUrl(("FSCommand:" + text).c_str());
  if (args) request->setTarget(argument.c_str());
  request->securityContext = caller;
  // User-initiated by the calling code's own standing, not the player's.
  request->privileged = avm->parts().requests.privilegedFor(caller);
  // Refused by the request path (a URL above its limit): nothing is sent
  // and the script hears nothing, as for any host command.
  host.startRequest(std::move(request));
}

}  // namespace velmora
