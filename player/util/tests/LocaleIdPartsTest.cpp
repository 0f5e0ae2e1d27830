// The locale-identifier parser and formatters, and the preferred-languages
// list from settings and environment fixtures.
#include "player/util/LocaleIdParts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace platform::test {
namespace {

// Makes a null string and an empty one look alike, so a test that cares about the difference reads
// c_str() itself.
std::string text(const player::PlumoString& s) { return s.c_str() ? s.c_str() : ""; }

TEST(LocaleIdPartsTest, ParseAndFormat) {
  struct Case {
    const char* text;
    bool parses;
    const char* language;
    const char* script;
    const char* region;
    const char* formatted;
    const char* bundle;
  };
  // For zh the region picks the script: TW and HK give Hant, CN gives Hans even against a written
  // Hant, and no region gives Hans. In these rows zh shows its script only when it has no region,
  // sr shows it with or without one, and pa not at all, so pa-PK has Arab in its parts but not in
  // its text. The bundle form drops the region. An empty token ends the parse, so en--US keeps
  // just en.
  const Case cases[] = {
      {"zh_TW", true, "zh", "Hant", "TW", "zh-TW", "zh-Hant"},
      {"zh", true, "zh", "Hans", "", "zh-Hans", "zh-Hans"},
      {"zh-HK", true, "zh", "Hant", "HK", "zh-HK", "zh-Hant"},
      {"zh-Hant-CN", true, "zh", "Hans", "CN", "zh-CN", "zh-Hans"},
      {"sr", true, "sr", "Cyrl", "", "sr-Cyrl", "sr-Cyrl"},
      {"sr_latn_rs", true, "sr", "Latn", "RS", "sr-Latn-RS", "sr-Latn"},
      {"pa-PK", true, "pa", "Arab", "PK", "pa-PK", "pa"},
      {"pa_IN", true, "pa", "Guru", "IN", "pa-IN", "pa"},
      {"mn_CN", true, "mn", "Mong", "CN", "mn-CN", "mn"},
      {"ha_NE", true, "ha", "Latn", "NE", "ha-Latn-NE", "ha-Latn"},
      {"iu", true, "iu", "Cans", "", "iu-Cans", "iu-Cans"},
      {"en-us", true, "en", "", "US", "en-US", "en"},
      {"EN_us_POSIX", true, "en", "", "US", "en-US", "en"},
      {"en--US", true, "en", "", "", "en", "en"},
      {"fil_PH", true, "fil", "", "PH", "fil-PH", "fil"},
      {"i-default", false, "", "", "", "", ""},
      {"english", false, "", "", "", "", ""},
      {"en-Latin", false, "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    LocaleIdParts parts;
    // A leftover language must not survive a rejected text: i-default has to leave it empty, not
    // stale.
    parts.language.assignText("stale");
    EXPECT_EQ(parseLocaleId(parts, c.text), c.parses) << c.text;
    EXPECT_EQ(text(parts.language), c.language) << c.text;
    EXPECT_EQ(text(parts.script), c.script) << c.text;
    EXPECT_EQ(text(parts.region), c.region) << c.text;
    if (!c.parses) continue;
    player::PlumoString out;
    formatLocaleId(out, parts, '-');
    EXPECT_EQ(text(out), c.formatted) << c.text;
    // The string still holds the first result, so the formatter must replace it and not append.
    formatLocaleIdForBundle(out, parts, '-');
    EXPECT_EQ(text(out), c.bundle) << c.text;
  }
}

TEST(LocaleIdPartsTest, InitClearAndTokens) {
  LocaleIdParts parts;
  initLocaleIdParts(parts, "de_AT");
  EXPECT_EQ(text(parts.region), "AT");
  // Null over filled parts leaves the language an empty string but the region a null one, and the
  // earlier AT must be gone.
  initLocaleIdParts(parts, nullptr);
  ASSERT_NE(parts.language.c_str(), nullptr);
  EXPECT_EQ(text(parts.language), "");
  EXPECT_EQ(parts.region.c_str(), nullptr);
  // Digits count as token characters and the underscore stops the count, hence 3; a byte outside
  // ASCII stops it at once.
  EXPECT_EQ(countLocaleTokenChars("en1_US"), 3u);
  EXPECT_EQ(countLocaleTokenChars("\xC3\xA9t"), 0u);
  EXPECT_EQ(countLocaleTokenChars(""), 0u);
  EXPECT_EQ(countLocaleTokenChars(nullptr), 0u);
  initLocaleIdParts(parts, "uz");
  EXPECT_TRUE(isMultiScriptLanguage(parts));
  initLocaleIdParts(parts, "zh");
  EXPECT_FALSE(isMultiScriptLanguage(parts));
  EXPECT_TRUE(isScriptTaggedLanguage(parts));
}

// Settings with an optional "AppleLanguages" list and a fixed environment.
class FixtureSettings : public LanguageSettings {
 public:
  bool hasList = false;
  std::vector<std::string> list;
  std::map<std::string, std::string> environment;

  // Without a list the caller's vector stays as it was and the result is false. True with an empty
  // list is a different case: it yields en even when LANG names German.
  bool userLanguages(std::vector<std::string>& languages) const override {
    if (hasList) languages = list;
    return hasList;
  }
  // The pointer belongs to the map's string, so it lasts while that entry is unchanged. A missing
  // variable gives null, an empty one an empty string.
  const char* environmentValue(const char* name) const override {
    auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
  }
};

TEST(LocaleIdPartsTest, PreferredLanguages) {
  struct Case {
    const char* name;
    bool hasList;
    std::vector<std::string> list;
    std::map<std::string, std::string> environment;
    const char* expected;
  };
  // LANGUAGE is a list split at colons; LANG is one locale whose encoding and modifier are cut
  // off, so de_DE.UTF-8@euro becomes de-DE. C and POSIX end in the fallback, en.
  const Case cases[] = {
      {"the settings' list", true, {"en", "fr-CA"}, {{"LANG", "de_DE.UTF-8"}}, "en;fr-CA"},
      {"items that do not parse are skipped", true, {"english", "zh_TW", "sr"}, {}, "zh-TW;sr-Cyrl"},
      {"an empty list", true, {}, {{"LANG", "de_DE.UTF-8"}}, "en"},
      {"nothing at all", false, {}, {}, "en"},
      {"$LANGUAGE before $LANG", false, {}, {{"LANGUAGE", "pt_BR:fr"}, {"LANG", "de_DE"}}, "pt-BR;fr"},
      {"$LANG", false, {}, {{"LANG", "de_DE.UTF-8@euro"}}, "de-DE"},
      {"an empty $LANGUAGE", false, {}, {{"LANGUAGE", ""}, {"LANG", "ja_JP.eucJP"}}, "ja-JP"},
      {"the C locale", false, {}, {{"LANG", "C.UTF-8"}}, "en"},
      {"POSIX", false, {}, {{"LANG", "POSIX"}}, "en"},
  };
  for (const Case& c : cases) {
    FixtureSettings settings;
    settings.hasList = c.hasList;
    settings.list = c.list;
    settings.environment = c.environment;
    player::PlumoString out;
    preferredLanguagesList(out, settings);
    EXPECT_EQ(text(out), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace platform::test
