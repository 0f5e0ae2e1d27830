// Locale identifiers in three parts (language, script, region): the parser
// that reads what users and systems write ("zh_TW", "en-us", "sr-Latn-RS"),
// fills in the script a language implies, and the formatters that write the
// parts back as the player's language tags ("zh-TW", "zh-Hans", "sr-Cyrl").
// preferredLanguagesList joins the user's languages with ";" for the
// platform player and the resource bundle.
//
// Invariants: after a failed parse all three parts are empty; after a
// successful one the language is lower case, a script is capitalised
// ("Latn") and a region upper case. Only ASCII letters and digits make up
// tokens; the parser never reads past the text's NUL.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "player/util/PlumoString.h"

namespace platform {

struct LocaleIdParts {
  player::PlumoString language;
  player::PlumoString script;
  player::PlumoString region;
};

// Empties the parts, then parses the text when there is one, else clears them.
void initLocaleIdParts(LocaleIdParts& parts, const char* text);
bool parseLocaleId(LocaleIdParts& parts, const char* text);
// The language becomes "", script and region are freed.
void clearLocaleIdParts(LocaleIdParts& parts);
// "az", "bs", "ha", "iu", "sr", "tg", "uz": languages written in more than one script.
bool isMultiScriptLanguage(const LocaleIdParts& parts);
// A multi-script language, or "zh".
bool isScriptTaggedLanguage(const LocaleIdParts& parts);
// The language, then the script for a multi-script language and for "zh"
// without a region, then the region.
void formatLocaleId(player::PlumoString& out, const LocaleIdParts& parts, char separator);
// The language, and the script of a script-tagged language (no region).
void formatLocaleIdForBundle(player::PlumoString& out, const LocaleIdParts& parts, char separator);
// The number of leading ASCII letters and digits; 0 for null or empty text.
size_t countLocaleTokenChars(const char* text);

// Where the user's languages come from. The application descriptor's
// owner overrides userLanguages with the "AppleLanguages" setting; the
// environment stands in when there is none.
class LanguageSettings {
 public:
  virtual ~LanguageSettings() = default;
  // The "AppleLanguages" list; false when the settings hold none.
  virtual bool userLanguages(std::vector<std::string>& languages) const;
  // An environment variable, null when unset.
  virtual const char* environmentValue(const char* name) const;
};

// The user's languages as tags joined by ";" ("en;fr-CA"): the settings'
// list, else the ":"-separated $LANGUAGE, else $LANG. Each item is
// canonicalised, parsed and formatted with "-"; items that do not parse are
// skipped. "en" when nothing parses.
void preferredLanguagesList(player::PlumoString& out, const LanguageSettings& settings);

}  // namespace platform
