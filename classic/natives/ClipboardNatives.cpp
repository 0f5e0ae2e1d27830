// The classic clipboard native (id 1066: setClipboard for trusted callers)
// and the input-method native (id 13: the window view's input-method
// editor), through ClassicWindowHost.
//
// Invariant: a refused clipboard write only logs message 101; nothing is
// reported to the script, and every input-method failure answers false
// ("UNKNOWN" for the conversion mode).
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/ClassicWindowHost.h"
#include "classic/natives/NativeConversions.h"
#include "classic/values/ScriptObject.h"
#include "player/movie/ScriptPlayer.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityDomain.h"

namespace classic {

namespace {

constexpr int32_t kClipboardRefusedMessage = 101;
constexpr int32_t kClipboardRefusedClass = 3;

bool clipboardWriteAllowed(ClassicNativeCall* call, ClassicWindowHost& host) {
  player::SecurityContext* context = host.movieContext(call->timeline);
  const player::SecurityDomain* domain = context ? context->getSecurityDomain(0) : nullptr;
  if (domain && (domain->isApplicationSandbox() || domain->isRuntimeDomain())) return true;
  return host.clipboardWriteGranted();
}

// The argument as text when it is a string value; null otherwise.
char* stringArgumentText(ClassicNativeCall* call) {
  if (call->argc < 1 || !isStringKind(call->arg(0))) return nullptr;
  return call->player->calls().atomToNewText(call->arg(0));
}

}  // namespace

player::SecurityContext* ClassicWindowHost::movieContext(player::ScriptThread* timeline) {
  player::ScriptPlayer* movie = timeline ? timeline->movie() : nullptr;
  auto* object = movie ? dynamic_cast<ScriptObject*>(movie->scriptObject()) : nullptr;
  return object ? object->securityContext() : nullptr;
}

void classicClipboardNative(ClassicNativeCall* call) {
  if (call->methodIndex != 0 || call->argc != 1) return;
  ClassicWindowHost* host = call->player->host().windowHost();
  if (!host) return;
  if (!clipboardWriteAllowed(call, *host)) {
    host->logSecurityMessage(kClipboardRefusedClass, kClipboardRefusedMessage);
    return;
  }
  NativeText text(call->player->calls().atomToNewText(call->arg(0)));
  if (text.text) host->setClipboardText(text.text, call->player->services().codeVersion());
}

void classicImeNative(ClassicNativeCall* call) {
  ClassicWindowHost* host = call->player->host().windowHost();
  ClassicInputMethod* ime = host ? host->inputMethod() : nullptr;
  ClassicPlayerServices& services = call->player->services();
  const ScriptAtom& argument = call->arg(0);
  switch (call->methodIndex) {
    case 0:
      ScriptAtom::setBoolean(call->result, ime && ime->enabled());
      return;
    case 1: {
      // Only the constants true and false: a number is no boolean here.
      const bool boolean = call->argc > 0 && argument.kind() == kAtomFalse;
      ScriptAtom::setBoolean(
          call->result, boolean && ime && ime->setEnabled(call->player->calls().atomToBoolean(argument)));
      return;
    }
    case 2: {
      const std::string mode = ime ? ime->conversionMode() : "UNKNOWN";
      ScriptAtom::setUndefined(call->result);
      ScriptAtom::initStringFromText(call->result, services, mode.c_str(), services.codeVersion());
      return;
    }
    case 3:
    case 4: {
      NativeText text(stringArgumentText(call));
      bool answer = false;
      if (text.text && ime && (call->methodIndex == 3 || ime->hasFocusedTextField()))
        answer =
            call->methodIndex == 3 ? ime->setConversionMode(text.text) : ime->setCompositionString(text.text);
      ScriptAtom::setBoolean(call->result, answer);
      return;
    }
    case 5:
      ScriptAtom::setBoolean(call->result, ime && ime->doConversion());
      return;
    default:
      return;
  }
}

}  // namespace classic
