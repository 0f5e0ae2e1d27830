// The string operations of the String natives: searching for a string in
// a string (any mix of widths) and case mapping over the unit mapping of
// UnicodeCase.h.
//
// Invariant: case mapping returns the source, and drops the scratch string,
// when no unit changes; searches never read outside either string.
#include <algorithm>

#include "vm/core/strings/String.h"
#include "vm/core/strings/UnicodeCase.h"

namespace velmora {

namespace {

template <class H, class N>
bool unitsEqualAt(const H* hay, const N* needle, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (hay[i] != needle[i]) return false;
  }
  return true;
}

// Positions from `from` towards `to` (inclusive, in the direction of step)
// where the needle's units equal the haystack's.
template <class H, class N>
int32_t findUnits(const H* hay, const N* needle, int32_t count, int32_t from, int32_t to, int32_t step) {
  for (int32_t p = from; step > 0 ? p <= to : p >= to; p += step) {
    if (hay[p] == needle[0] && unitsEqualAt(hay + p, needle, count)) return p;
  }
  return -1;
}

int32_t findIn(const String* hay, const String* needle, int32_t from, int32_t to, int32_t step) {
  const int32_t n = needle->length();
  if (hay->is8Bit()) {
    return needle->is8Bit() ? findUnits(hay->chars8(), needle->chars8(), n, from, to, step)
                            : findUnits(hay->chars8(), needle->chars16(), n, from, to, step);
  }
  return needle->is8Bit() ? findUnits(hay->chars16(), needle->chars8(), n, from, to, step)
                          : findUnits(hay->chars16(), needle->chars16(), n, from, to, step);
}

}  // namespace

int32_t String::indexOf(const String* pattern, int32_t start) const {
  if (!pattern) return -1;
  const int32_t from = std::min(std::max(start, 0), m_length);
  if (pattern->length() == 0) return from;
  const int32_t last = m_length - pattern->length();
  if (last < from) return -1;
  return findIn(this, pattern, from, last, 1);
}

int32_t String::lastIndexOf(const String* pattern, int32_t start) const {
  if (!pattern) return -1;
  const int32_t from = std::max(start, 0);
  if (pattern->length() == 0) return std::min(from, m_length);
  const int32_t first = std::min(from, m_length - pattern->length());
  if (first < 0) return -1;
  return findIn(this, pattern, first, 0, -1);
}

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
