// KeyInput: the player's key input beside its pointer input
// (PointerInput.h): the record of the last key event, the key-state and
// keyboard questions the scripts ask, and the flag set while a paste event
// is delivered. The player owns the one part and the view's key input
// records each key through it.
//
// Invariant: the last key's security context is a plain pointer; the
// player, a root that is rescanned when marking finishes, holds the part,
// so the stored context stays alive.
#pragma once

#include <cstdint>

#include "player/core/PlumoKey.h"

namespace player {

class KeyInput {
 public:
  KeyInput() = default;
  KeyInput(const KeyInput&) = delete;
  KeyInput& operator=(const KeyInput&) = delete;

  // The last key record; recordKey replaces it.
  const PlumoKey& lastKey() const { return m_lastKey; }
  void recordKey(const PlumoKey& key) { m_lastKey = key; }
  // The key-state source: whether a key is down (selector 0) or toggled on
  // (selector 1). This platform reports no key state, so always false.
  bool isKeyToggled(int32_t /*keyCode*/, int32_t /*selector*/) const { return false; }
  // The device shows a keyboard of its own and has no physical one (bit 0
  // alphanumeric, bit 1 keypad).
  bool hasVirtualKeyboard() const { return true; }
  uint32_t physicalKeyboardKinds() const { return 0; }
  // Set while the player delivers a paste event: the general clipboard may
  // be read meanwhile.
  bool handlingPaste() const { return m_handlingPaste; }
  void setHandlingPaste(bool value) { m_handlingPaste = value; }

 private:
  PlumoKey m_lastKey;
  bool m_handlingPaste = false;
};

}  // namespace player
