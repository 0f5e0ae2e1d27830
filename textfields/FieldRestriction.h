// FieldRestriction: what a text field lets typed input add: at most
// maxChars characters in all (0: no limit) and, when a restriction is set,
// only the characters its pattern admits. The pattern is kept as the 8-bit
// text script gave (code page for version 5 and below, else UTF-8) and
// compiled per insertion. An empty set pattern admits nothing; an unset one
// admits everything.
#pragma once

#include <cstdint>
#include <string>

#include "player/util/PlumoString.h"

namespace text {

class FieldRestriction {
 public:
  int32_t maxChars() const { return m_maxChars; }
  void setMaxChars(int32_t count) { m_maxChars = count; }

  bool isSet() const { return m_set; }
  const player::PlumoString& pattern() const { return m_pattern; }
  // The restrict property's value for a movie of the version: null unsets
  // it up to version 8 and is the empty pattern from 9.
  void set(const char* value, int32_t movieVersion);
  void unset() {
    m_set = false;
    m_pattern.clear();
  }
  // The pattern as UTF-16 units, read by the version's encoding.
  std::u16string pattern16(int32_t movieVersion) const;

 private:
  int32_t m_maxChars = 0;
  player::PlumoString m_pattern;
  bool m_set = false;
};

}  // namespace text
