// The key natives (id 800: the last key's character and code, the key
// state, whether the running code may see the last key) and the
// redraw-region native (id 1021), through ClassicWindowHost.
//
// Invariant: code that may not access the content that received the last
// key learns nothing of it: its answers are 0, 0 and false, whatever the
// key was.
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/ClassicWindowHost.h"
#include "classic/natives/NativeConversions.h"
#include "player/core/PlumoKey.h"
#include "player/core/View.h"
#include "player/security/SecurityContext.h"

namespace classic {

namespace {

// The redraw outlines' colour without a second argument: opaque red.
constexpr uint32_t kDefaultRedrawColor = 0xFFFF0000;

// Whether the running code may see the key: a key without a context is
// everyone's; code without a context sees none of the others.
bool keyAccessible(ClassicNativeCall* call, const PlumoKey& key) {
  if (!key.m_securityContext) return true;
  player::SecurityContext* current = call->player->services().currentSecurityContext();
  return current && current->canAccess(key.m_securityContext, 1);
}

}  // namespace

int32_t ClassicWindowHost::lastKeyCode(const PlumoKey& key) {
  return key.scanValue != -1 ? key.scanValue : key.keyValue;
}

void keyNatives(ClassicNativeCall* call) {
  ClassicWindowHost* host = call->player->host().windowHost();
  const PlumoKey* key = host ? host->lastKey() : nullptr;
  if (!key) return;
  ClassicCalls& calls = call->player->calls();
  ClassicPlayerServices& services = calls.services();
  const int32_t code = call->argc > 0 ? nativeInteger(calls, call->arg(0)) : 0;
  const bool allowed = keyAccessible(call, *key);
  switch (call->methodIndex) {
    case 0:
      ScriptAtom::setNumber(call->result, allowed ? coreplayer::keyCharacterCode(*key) : 0, services);
      return;
    case 1:
      ScriptAtom::setNumber(call->result, allowed ? host->lastKeyCode(*key) : 0, services);
      return;
    case 2:
    case 3:
      ScriptAtom::setBoolean(call->result, allowed && host->keyState(code, call->methodIndex - 2));
      return;
    case 4:
      ScriptAtom::setBoolean(call->result, allowed);
      return;
    default:
      return;
  }
}

void redrawRegionNative(ClassicNativeCall* call) {
  if (call->methodIndex != 1 || call->argc < 1) return;
  ClassicCalls& calls = call->player->calls();
  const bool on = calls.atomToBoolean(call->arg(0));
  ClassicWindowHost* host = call->player->host().windowHost();
  if (!host || !host->redrawRegionSwitch()) return;
  const uint32_t color = call->argc > 1
                             ? 0xFF000000u | (uint32_t(nativeInteger(calls, call->arg(1))) & 0xFFFFFFu)
                             : kDefaultRedrawColor;
  host->showRedrawRegions(on, color);
}

}  // namespace classic
