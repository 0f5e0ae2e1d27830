// The player's small shared rules; see PlayerUtilities.h.
#include "player/core/PlayerUtilities.h"

#include <strings.h>

#include <cmath>
#include <iterator>

#include "player/util/NumberText.h"
#include "player/util/TextHelpers.h"

namespace player {

// Converts script numbers to words and text, and answers yes or no questions about window names,
// URLs, commands and settings text. The prefix tests go through startsWithAny, which ignores case
// and answers false for null text; the navigation test first picks its list by sandbox kind. In
// the number conversion, -1.5 floors to 1, becomes -1 and is raised by 2^32 to 4294967295, while
// 4294967301 reduces to 5.
uint32_t scriptNumberToInt32(double value) {
  if (std::isnan(value) || std::isinf(value)) return 0;
  double magnitude = std::floor(std::fabs(value));
  if (value < 0) magnitude = -magnitude;
  constexpr double kTwo32 = 4294967296.0;
  double reduced = std::fmod(magnitude, kTwo32);
  if (reduced < 0) reduced += kTwo32;
  return static_cast<uint32_t>(static_cast<uint64_t>(reduced));
}

size_t numberToClassicText(double value, char16_t (&out)[kScriptNumberTextSize]) {
  char text[kScriptNumberTextSize];
  // The loop below runs to length inclusive so that the closing 0 is copied too.
  const size_t length = formatScriptNumberInto(value, text);
  // The text is ASCII: each byte widens to its unit.
  for (size_t i = 0; i <= length; ++i) out[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
  return length;
}

namespace {

bool startsWithAny(const char* text, std::span<const char* const> prefixes) {
  if (!text) return false;
  for (const char* prefix : prefixes) {
    if (startsWithIgnoreCase(text, prefix)) return true;
  }
  return false;
}

// The empty entry is compared whole; used as a prefix it would match every name.
constexpr const char* kSameWindowNames[] = {"", "_self", "_parent", "_top"};
constexpr const char* kNetworkSchemes[] = {"http://", "https://", "ftp://", "rtmp://"};
constexpr const char* kPrintCommands[] = {"Print:", "PrintAsBitmap:"};

constexpr const char* kWebAndMail[] = {"http:/", "https:/", "mailto:"};
constexpr const char* kFileAndMail[] = {"file:/", "mailto:"};
// "file:" has no slash here, so "file:name" matches this list but not the next one.
constexpr const char* kWebFileAndMail[] = {"http:/", "https:/", "file:", "mailto:"};
constexpr const char* kWebFilePathAndMail[] = {"http:/", "https:/", "file:/", "mailto:"};
constexpr const char* kEverything[] = {"*"};
constexpr const char* kApplication[] = {
    "http:/", "https:/", "file:/", "mailto:", "app:/", "app-storage:/", "tel:", "sms:"};

struct NavigationLists {
  std::span<const char* const> first;
  std::span<const char* const> second;
};
// The sandbox kind is the index, so the order matters. Kinds 0 to 3 have an empty first list and
// match nothing there.
constexpr NavigationLists kNavigationLists[] = {
    {{}, kWebAndMail},         {{}, kFileAndMail},         {{}, kWebFileAndMail},
    {{}, kWebFilePathAndMail}, {kEverything, kEverything}, {kApplication, kApplication},
};

}  // namespace

bool isSameWindowName(const char* name) {
  if (!name) return false;
  for (const char* same : kSameWindowNames) {
    if (strcasecmp(name, same) == 0) return true;
  }
  return false;
}

bool isNetworkUrl(const char* url) { return startsWithAny(url, kNetworkSchemes); }

bool isPrintCommand(const char* command) { return startsWithAny(command, kPrintCommands); }

bool parseBooleanText(const char* text) {
  if (!text) return false;
  double value = 0;
  // A number decides before the words are tried: "2" is true and "0" is false.
  if (parseDecimalNumber(text, &value, false)) return value != 0;
  return strcasecmp(text, "true") == 0 || strcasecmp(text, "yes") == 0;
}

std::span<const char* const> navigationPrefixes(int32_t sandboxKind, bool secondTable) {
  // The range check keeps a negative or too large kind from indexing outside the table.
  if (sandboxKind < 0 || sandboxKind >= static_cast<int32_t>(std::size(kNavigationLists))) return {};
  const NavigationLists& lists = kNavigationLists[sandboxKind];
  return secondTable ? lists.second : lists.first;
}

bool urlMatchesNavigationPrefixes(const char* resolvedUrl, int32_t sandboxKind, bool secondTable) {
  const std::span<const char* const> prefixes = navigationPrefixes(sandboxKind, secondTable);
  for (const char* prefix : prefixes) {
    // "*" must be the whole entry and is looked for before the URL is read, so even a null URL
    // passes.
    if (prefix[0] == '*' && prefix[1] == 0) return true;
  }
  return startsWithAny(resolvedUrl, prefixes);
}

}  // namespace player
