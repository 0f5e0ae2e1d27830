// Level names (see the header).
#include "player/util/LevelNames.h"

#include "player/util/TextHelpers.h"

namespace player {

namespace {

// The rest of a strict level name: "-"?, digits with at most one ".", up to
// the end or a "/".
bool isLevelNumberText(const char16_t* p) {
  if (*p == '-') ++p;
  bool point = false;
  for (; *p && *p != '/'; ++p) {
    if (*p == '.' && !point) {
      point = true;
    } else if (*p < '0' || *p > '9') {
      return false;
    }
  }
  return true;
}

}  // namespace

int32_t parseLevelNumber(const char16_t* name, bool caseSensitive, bool lenient) {
  if (!name) return -1;
  auto afterPrefix = [&](const char* prefix) {
    return caseSensitive ? startsWith16(name, prefix) : startsWithIgnoreCase16(name, prefix);
  };
  const char16_t* rest = afterPrefix("_plumo");
  if (!rest) rest = afterPrefix("_level");
  if (!rest) return -1;
  if (!lenient && !isLevelNumberText(rest)) return -1;
  return parseDecimalInt16(rest);
}

}  // namespace player
