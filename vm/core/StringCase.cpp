// Case mapping of whole strings over the unit mapping of UnicodeCase.h.
//
// Invariant: the result holds exactly the mapped units of the source; the
// source is returned, and the scratch string dropped, when they are equal.
#include "vm/core/String.h"
#include "vm/core/UnicodeCase.h"

namespace velmora {

String* String::caseMap(bool upper) {
  const int32_t n = m_length;
  if (n == 0) return this;
  const bool wide = !is8Bit() || (upper && indexOfUnit(0xFF, 0, n) >= 0);
  String* out = createDynamic(collector(), nullptr, n, wide ? kWidth16 : kWidth8, isPureAscii());
  // The source's characters are resolved after the allocation, as every
  // read of them goes through chars().
  bool changed = false;
  if (!is8Bit()) {
    changed = caseMapUnits(chars16(), static_cast<char16_t*>(out->ownChars()), n, upper);
  } else {
    const uint8_t* from = chars8();
    for (int32_t i = 0; i < n; ++i) {
      const char16_t mapped = upper ? unicodeToUpper(from[i]) : unicodeToLower(from[i]);
      changed |= mapped != from[i];
      if (wide) static_cast<char16_t*>(out->ownChars())[i] = mapped;
      else static_cast<uint8_t*>(out->ownChars())[i] = uint8_t(mapped);
    }
  }
  return changed ? out : this;
}

}  // namespace velmora
