// The standard text hooks: the platform utilities' code-page conversion, and
// numbers in the classic 15-digit format.
#include "player/util/TextHooks.h"

#include "player/util/CodePages.h"
#include "player/util/ScriptNumberFormat.h"

namespace player {

char* TextHooks::copyStringAsUTF8(const char* text, uint8_t flag) const {
  return platform::copyStringAsUTF8(text, flag);
}

char* TextHooks::formatScriptNumber(double value) const { return player::formatScriptNumber(value); }

const TextHooks& TextHooks::standard() {
  static const TextHooks hooks;
  return hooks;
}

}  // namespace player
