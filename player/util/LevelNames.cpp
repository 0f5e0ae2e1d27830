// Level names (see the header).
#include "player/util/LevelNames.h"

#include "player/util/TextHelpers.h"

namespace player {

namespace {

// Both overloads hand back the text just after the prefix, or null when it does not match;
// parseLevel relies on that null to try its second prefix.
const char* afterPrefix(const char* name, const char* prefix, bool caseSensitive) {
  return caseSensitive ? startsWith(name, prefix) : startsWithIgnoreCase(name, prefix);
}
const char16_t* afterPrefix(const char16_t* name, const char* prefix, bool caseSensitive) {
  return caseSensitive ? startsWith16(name, prefix) : startsWithIgnoreCase16(name, prefix);
}
int32_t decimalValue(const char* text) { return parseDecimalInt(text); }
int32_t decimalValue(const char16_t* text) { return parseDecimalInt16(text); }

// The rest of a strict level name: "-"?, digits with at most one ".", up to
// the end or a "/" that ends the text.
template <class Char>
bool isLevelNumberText(const Char* p) {
  // An empty rest passes, so a bare "_level" goes on to decimalValue even when strict.
  if (*p == '-') ++p;
  bool point = false;
  for (; *p && *p != '/'; ++p) {
    if (*p == '.' && !point) {
      point = true;
    } else if (*p < '0' || *p > '9') {
      return false;
    }
  }
  // The loop ends only at the NUL or a slash, so p[1] is read only after a slash and stays inside
  // the text. "_level2/" passes, "_level2/clip" does not.
  return *p == 0 || p[1] == 0;
}

template <class Char>
int32_t parseLevel(const Char* name, bool caseSensitive, bool lenient) {
  if (!name) return -1;
  const Char* rest = afterPrefix(name, "_plumo", caseSensitive);
  if (!rest) rest = afterPrefix(name, "_level", caseSensitive);
  if (!rest) return -1;
  // Lenient parsing skips this test, so "_level2/clip" gives 2, the digits ending at the slash.
  if (!lenient && !isLevelNumberText(rest)) return -1;
  return decimalValue(rest);
}

}  // namespace

int32_t parseLevelNumber(const char16_t* name, bool caseSensitive, bool lenient) {
  return parseLevel(name, caseSensitive, lenient);
}

int32_t parseLevelNumber(const char* name, bool caseSensitive, bool lenient) {
  return parseLevel(name, caseSensitive, lenient);
}

}  // namespace player
