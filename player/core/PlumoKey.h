// PlumoKey: the record of one key event as the player delivers it, kept as
// the last key for the scripts that ask for it. The security context is the
// one fact read back (Keyboard.isAccessible); it is null while no key event
// has been recorded.
#pragma once

#include <cstdint>

namespace player {
class SecurityContext;
}

struct PlumoKey {
  int32_t keyValue = 0;
  int32_t scanValue = 0;
  bool isSpecial = false;
  bool isShifted = false;
  bool isCtrled = false;
  bool isAlt = false;
  bool isCmd = false;
  bool isKeyPad = false;
  bool isToggled = false;
  bool isDown = false;
  uint32_t keyLocation = 0;
  player::SecurityContext* m_securityContext = nullptr;
};
