// The locale-identifier parser and formatters (see the header).
#include "player/util/LocaleIdParts.h"

#include <cstdlib>
#include <cstring>

#include "platform/icu/IcuLocale.h"

namespace platform {

namespace {

// Plain ASCII ranges, so the C locale has no influence; the NUL and bytes of multi-byte characters
// end a token.
bool isTokenChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool languageIsOneOf(const LocaleIdParts& parts, std::initializer_list<const char*> languages) {
  for (const char* language : languages)
    if (parts.language.equalsText(language)) return true;
  return false;
}

bool regionIsOneOf(const LocaleIdParts& parts, std::initializer_list<const char*> regions) {
  for (const char* region : regions)
    if (parts.region.equalsText(region)) return true;
  return false;
}

// Keeps a script that is already set, so the region rules below, which assign outright, have to
// run before it or override what was written.
void setScriptWhenNone(LocaleIdParts& parts, const char* script) {
  if (parts.script.length() == 0) parts.script.assignText(script);
}

// The scripts that a language implies, by region or when none was given.
void addImpliedScript(LocaleIdParts& parts) {
  if (languageIsOneOf(parts, {"az", "bs", "sr", "tg", "uz"})) setScriptWhenNone(parts, "Cyrl");
  if (parts.language.equalsText("iu")) setScriptWhenNone(parts, "Cans");
  if (parts.language.equalsText("ha")) {
    // The region outranks a written script: "ha-Arab-NE" becomes Latn, while "ha-Arab" keeps Arab.
    if (regionIsOneOf(parts, {"GH", "NE"})) parts.script.assignText("Latn");
    setScriptWhenNone(parts, "Latn");
  }
  if (parts.language.equalsText("zh")) {
    // "zh-Hans-TW" ends up as Hant because the region decides; only without a script and without
    // one of these regions does the Hans default apply.
    if (regionIsOneOf(parts, {"CN", "SG"})) parts.script.assignText("Hans");
    if (regionIsOneOf(parts, {"TW", "HK", "MO"})) parts.script.assignText("Hant");
    setScriptWhenNone(parts, "Hans");
  }
  if (parts.language.equalsText("mn")) {
    if (parts.region.equalsText("CN")) parts.script.assignText("Mong");
    if (parts.region.equalsText("SG")) parts.script.assignText("Cyrl");
  }
  if (parts.language.equalsText("pa")) {
    if (parts.region.equalsText("PK")) parts.script.assignText("Arab");
    if (parts.region.equalsText("IN")) parts.script.assignText("Guru");
  }
}

void emptyParts(LocaleIdParts& parts) {
  parts.language.clear();
  parts.script.clear();
  parts.region.clear();
}

void appendPart(player::PlumoString& out, char separator, const player::PlumoString& part) {
  if (part.length() == 0) return;
  out.appendChar(separator);
  out.append(part.c_str());
}

void appendTag(player::PlumoString& list, const char* identifier) {
  std::string canonical;
  // An item that fails here or at the parse leaves the list untouched, separator included.
  if (!icu::canonicalizeLocale(identifier, canonical)) return;
  LocaleIdParts parts;
  // The parser also succeeds on text without a leading token, leaving the language empty, so its
  // result alone is not enough.
  if (!parseLocaleId(parts, canonical.c_str()) || parts.language.length() == 0) return;
  player::PlumoString tag;
  formatLocaleId(tag, parts, '-');
  if (list.length() > 0) list.appendChar(';');
  list.append(tag.c_str());
}

// The items of a list separated by `separator`, empty items dropped.
std::vector<std::string> splitList(const char* text, char separator) {
  std::vector<std::string> items;
  // An unset environment variable arrives here as null and counts as an empty list.
  if (!text) return items;
  for (const char* p = text;;) {
    const char* end = std::strchr(p, separator);
    size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
    // "en::fr" gives "en" and "fr"; the zero-length item between the colons is dropped.
    if (n > 0) items.emplace_back(p, n);
    if (!end) break;
    p = end + 1;
  }
  return items;
}

}  // namespace

void initLocaleIdParts(LocaleIdParts& parts, const char* text) {
  emptyParts(parts);
  if (text) {
    // The result can be ignored because a failed parse leaves the parts empty.
    parseLocaleId(parts, text);
  } else {
    clearLocaleIdParts(parts);
  }
}

// Each token is classified by its length and by what came before it. "sr-Latn-RS" runs 2, 4, 2
// characters: language, script, region. The region ends the loop, so in "en_US.UTF-8" everything
// after "US" is ignored.
bool parseLocaleId(LocaleIdParts& parts, const char* text) {
  emptyParts(parts);
  if (!text) return false;
  enum State { kStart, kAfterLanguage, kAfterScript, kDone };
  State state = kStart;
  const char* p = text;
  while (state != kDone) {
    const size_t n = countLocaleTokenChars(p);
    // Also reached with two separators in a row: "en--US" stops after "en" and still succeeds,
    // without a region.
    if (n == 0) break;
    if (state == kStart && (n == 2 || n == 3)) {
      parts.language.assignPrefix(p, n);
      state = kAfterLanguage;
    } else if (state == kAfterLanguage && n == 4) {
      parts.script.assignPrefix(p, n);
      state = kAfterScript;
    } else if ((state == kAfterLanguage || state == kAfterScript) && (n == 2 || n == 3)) {
      parts.region.assignPrefix(p, n);
      state = kDone;
    } else {
      // Earlier tokens may already be stored: "en-x" has set the language before the one-letter
      // token fails.
      emptyParts(parts);
      return false;
    }
    p += n;
    // Tested before stepping over the separator, so p never moves past the NUL.
    if (*p == 0) break;
    ++p;  // the separator, whatever it is
  }
  parts.language.toLowerCase();
  if (parts.script.length() > 0) {
    parts.script.toLowerCase();
    std::string script = parts.script.c_str();
    // The rest is already lower case, so "LATN" becomes "Latn". A script has exactly four
    // characters, so script[0] exists; a leading digit stays as it is.
    if (script[0] >= 'a' && script[0] <= 'z') script[0] = static_cast<char>(script[0] - 'a' + 'A');
    parts.script.assignText(script.c_str());
  }
  parts.region.toUpperCase();
  // Runs after the case changes, since its tables hold lower-case languages and upper-case
  // regions.
  addImpliedScript(parts);
  return true;
}

void clearLocaleIdParts(LocaleIdParts& parts) {
  parts.language.assignText("");
  parts.script.clear();
  parts.region.clear();
}

bool isMultiScriptLanguage(const LocaleIdParts& parts) {
  return languageIsOneOf(parts, {"az", "bs", "ha", "iu", "sr", "tg", "uz"});
}

bool isScriptTaggedLanguage(const LocaleIdParts& parts) {
  return isMultiScriptLanguage(parts) || parts.language.equalsText("zh");
}

// "sr-RS" gets the implied Cyrl and is written "sr-Cyrl-RS". "zh-TW" leaves out its Hant, as the
// region already tells it, while plain "zh" becomes "zh-Hans".
void formatLocaleId(player::PlumoString& out, const LocaleIdParts& parts, char separator) {
  out.assignText(parts.language.c_str() ? parts.language.c_str() : "");
  const bool zhWithoutRegion = parts.language.equalsText("zh") && parts.region.length() == 0;
  if (isMultiScriptLanguage(parts) || zhWithoutRegion) appendPart(out, separator, parts.script);
  appendPart(out, separator, parts.region);
}

// Without the region the script must carry the difference, so "zh-TW" gives "zh-Hant" here, and
// "en-US" just "en".
void formatLocaleIdForBundle(player::PlumoString& out, const LocaleIdParts& parts, char separator) {
  out.assignText(parts.language.c_str() ? parts.language.c_str() : "");
  if (isScriptTaggedLanguage(parts)) appendPart(out, separator, parts.script);
}

size_t countLocaleTokenChars(const char* text) {
  if (!text) return 0;
  size_t n = 0;
  while (isTokenChar(text[n])) ++n;
  return n;
}

bool LanguageSettings::userLanguages(std::vector<std::string>&) const { return false; }

// The pointer belongs to the environment and may not outlast a later change to it; splitList
// copies the items at once.
const char* LanguageSettings::environmentValue(const char* name) const { return std::getenv(name); }

void preferredLanguagesList(player::PlumoString& out, const LanguageSettings& settings) {
  out.assignText("");
  std::vector<std::string> items;
  // A true answer with an empty list does not fall back to the environment; the result is then
  // "en".
  if (!settings.userLanguages(items)) {
    items = splitList(settings.environmentValue("LANGUAGE"), ':');
    // Consulted only when LANGUAGE is unset or holds no items. Items there that fail to parse do
    // not bring LANG into play.
    if (items.empty()) items = splitList(settings.environmentValue("LANG"), ':');
  }
  // The order of preference is kept, and duplicates are not removed.
  for (const std::string& item : items) appendTag(out, item.c_str());
  if (out.length() == 0) out.assignText("en");
}

}  // namespace platform
