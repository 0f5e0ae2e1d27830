// The restriction pattern compiled into its bitmap. See RestrictSet.h.
#include "textfields/RestrictSet.h"

#include <cstring>

namespace text {

// A set without its bitmap gets a cleared one first.
uint8_t* RestrictSet::ensureBits() {
  if (!bits) bits = std::make_unique<uint8_t[]>(kBytes);
  return bits.get();
}

void RestrictSet::setAllowed(char16_t c, bool allowed) {
  ensureBits();
  // 'A' (65) lands in byte 8, bit 1, the same split that isAllowed reads.
  const uint8_t bit = uint8_t(1u << (c & 7));
  if (allowed) {
    bits[c >> 3] |= bit;
  } else {
    bits[c >> 3] &= uint8_t(~bit);
  }
}

void RestrictSet::fill(bool allowed) { std::memset(ensureBits(), allowed ? 0xFF : 0, kBytes); }

void RestrictSet::compile(std::u16string_view pattern, bool isActive, int32_t compiledMode) {
  mode = compiledMode;
  active = isActive;
  bits.reset();
  if (pattern.empty()) return;
  // A leading '^' starts with everything allowed; the loop then meets that same '^' and flips
  // allow to false, so "^a" refuses only 'a'.
  fill(pattern[0] == u'^');
  bool allow = true, escaped = false, range = false;
  char16_t last = 0;
  for (const char16_t c : pattern) {
    if (!escaped && c == u'\\') {
      escaped = true;
    } else if (!escaped && c == u'^') {
      allow = !allow;
    } else if (!escaped && c == u'-') {
      range = true;
    } else if (range) {
      // The 32-bit counter lets a range ending at 0xFFFF finish, where a char16_t would wrap to 0.
      // A reversed range such as "z-a" changes nothing beyond the 'z' already set.
      for (uint32_t code = last; c >= last && code <= c; ++code) setAllowed(char16_t(code), allow);
      last = 0;
      range = escaped = false;
    } else {
      setAllowed(c, allow);
      escaped = false;
      last = c;
    }
  }
}

}  // namespace text
