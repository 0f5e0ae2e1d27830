// A string's text as a UTF-8 std::string, for code that builds messages,
// log lines and requests in std::string: Utf8StringCopy's rules (unpaired
// surrogates become U+FFFD); a null string gives an empty one.
#pragma once

#include <cstddef>
#include <string>

#include "vm/core/strings/StringCopies.h"

namespace velmora {

inline std::string toUtf8String(String* string) {
  if (!string) return {};
  const Utf8StringCopy copy(string);
  return std::string(copy.c_str(), size_t(copy.length()));
}

}  // namespace velmora
