// The restriction's pattern as script sets it and as the input filter
// reads it.
#include "textfields/FieldRestriction.h"

#include "textfields/Utf16Text.h"

namespace text {

void FieldRestriction::set(const char* value, int32_t movieVersion) {
  if (value) {
    m_pattern.replaceText(value);
    m_set = true;
    return;
  }
  if (movieVersion <= 8) {
    if (m_set) unset();
    return;
  }
  m_pattern.replaceText("");
  m_set = true;
}

std::u16string FieldRestriction::pattern16(int32_t movieVersion) const {
  const char* bytes = m_pattern.c_str();
  if (!bytes) return {};
  const int32_t length = int32_t(m_pattern.length());
  const Utf16Text units =
      movieVersion >= 6 ? utf16FromUtf8(bytes, length) : utf16FromDoubleByte(bytes, length);
  return units.units ? std::u16string(units.units.get(), size_t(units.count)) : std::u16string();
}

}  // namespace text
