// The two text services that the player core calls but others provide: the
// conversion of system code-page text to UTF-8 and the classic text of a
// number. The owner of a platform hands its instance to the operations that
// need one; `TextHooks::standard` converts through the platform utilities
// and prints numbers in the classic 15-digit format (ScriptNumberFormat.h).
#pragma once

#include <cstdint>

namespace player {

class TextHooks {
 public:
  virtual ~TextHooks() = default;

  // New UTF-8 text of a C text (the flag is handed to the conversion), or
  // null when there is nothing to convert with; the caller then keeps its
  // own text. The standard one copies valid UTF-8 and reads other text in
  // the system code page.
  virtual char* copyStringAsUTF8(const char* text, uint8_t flag) const;
  // New text of a number: "NaN", "Infinity", "-Infinity", integers in
  // decimal, others with 15 significant digits.
  virtual char* formatScriptNumber(double value) const;

  static const TextHooks& standard();
};

}  // namespace player
