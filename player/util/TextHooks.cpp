// The standard text hooks: the platform utilities' code-page conversion, and
// numbers through the virtual machine's Number-to-String formatter.
#include "player/util/TextHooks.h"

#include "platform/util/CodePages.h"
#include "player/util/TextHelpers.h"
#include "player/util/VmUtilities.h"

namespace player {

char* TextHooks::copyStringAsUTF8(const char* text, uint8_t flag) const {
  return platform::copyStringAsUTF8(text, flag);
}

char* TextHooks::formatScriptNumber(double value) const {
  NumberText text;
  doubleToString(value, DTOSTR_SHORTEST, 15, text);
  return copyTextN(text.data(), text.length());
}

const TextHooks& TextHooks::standard() {
  static const TextHooks hooks;
  return hooks;
}

}  // namespace player
