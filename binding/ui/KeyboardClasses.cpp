// The natives of Keyboard and KeyboardEvent (see KeyboardClasses.h).
#include "binding/ui/KeyboardClasses.h"

#include "binding/core/PlayerAvmCore.h"
#include "player/core/KeyInput.h"
#include "player/core/PlayerParts.h"
#include "player/core/PlumoKey.h"
#include "binding/core/PlayerToplevel.h"
#include "player/core/RenderSettings.h"
#include "player/security/SecurityContext.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"

namespace velmora {

namespace {

// The keyboard kinds of the player, first set bit first.
constexpr struct {
  // A mask for one kind, tested against the kinds the player reports. The order of the entries is
  // the order of preference.
  uint32_t bit;
  const char* name;
} kKeyboardKinds[] = {{1, "alphanumeric"}, {2, "keypad"}};
constexpr const char* kNoKeyboard = "none";

}  // namespace

PlayerAvmCore& KeyboardClass::playerCore() const { return *PlayerAvmCore::of(core()); }

AotBool KeyboardClass::capsLock() {
  // Both lock keys go through the same toggle query and differ just in the key code.
  return playerCore().parts().keys.isKeyToggled(kCapsLockKeyCode, kKeyToggledSelector);
}

AotBool KeyboardClass::numLock() {
  return playerCore().parts().keys.isKeyToggled(kNumLockKeyCode, kKeyToggledSelector);
}

AotBool KeyboardClass::hasVirtualKeyboard() { return playerCore().parts().keys.hasVirtualKeyboard(); }

String* KeyboardClass::physicalKeyboardType() {
  const uint32_t kinds = playerCore().parts().keys.physicalKeyboardKinds();
  const char* name = kNoKeyboard;
  // The first match wins: kinds 3 has both bits and gives "alphanumeric", 2 gives "keypad", and 0
  // matches nothing and keeps "none".
  for (const auto& kind : kKeyboardKinds) {
    if (kinds & kind.bit) {
      name = kind.name;
      break;
    }
  }
  return core()->internLatin1(name);
}

AotBool KeyboardClass::isAccessible() {
  // The running context is fetched before the key record is looked at, so a call with no code
  // running fails even when no key has been recorded.
  player::SecurityContext* running = static_cast<PlayerToplevel*>(toplevel())->currentSecurityContext();
  const player::SecurityContext* key = playerCore().parts().keys.lastKey().m_securityContext;
  // This test must precede the one for the running code: with no key recorded, even code without a
  // context gets true.
  if (!key) return true;
  if (!running) return false;
  return running->canAccess(key, 1);
}

void KeyboardEventObject::updateAfterEvent() {
  // This leaves a request with the renderer; nothing is drawn during the call.
  PlayerAvmCore::of(core())->parts().render.requestUpdateAfterEvent();
}

ScriptObject* KeyboardEventClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<KeyboardEventObject>(ivtable, ivtable, prototype);
}

}  // namespace velmora
