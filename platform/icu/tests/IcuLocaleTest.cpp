// The locale-service layer: identifiers read by ICU (ICU 72's answers, and
// ICU's own through python3-icu), the status and buffer protocol, the available-locale
// registry, resolution for a service and the ordering by preference.
#include "platform/icu/IcuLocale.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/tests/ExternalTool.h"

namespace platform::icu::test {
namespace {

// The components are numbered 0 name, 1 language, 2 script, 3 likely script, 4 region, 5 likely
// region and 6 variant. The buffer has room for the longest name a record keeps, 199 bytes.
std::string component(const LocaleRecord* record, int32_t which) {
  char buffer[256];
  LocaleStatus status = kNoError;
  localeGetComponent(record, which, buffer, sizeof buffer, &status);
  EXPECT_EQ(status, kNoError);
  return buffer;
}

// What one input should read as. Script, region and variant are empty unless the input names them,
// while the two default fields hold likely values and may differ from what was named: "zh_TW" has
// region TW but the default region CN.
struct IdentifierCase {
  const char* input;
  const char* name;
  const char* language;
  const char* script;
  const char* region;
  const char* variant;
  const char* defaultScript;
  const char* defaultRegion;
};

// ICU's canonical form with "-" between subtags. Names ICU is not given
// (the "i-default" stand-in, a leading "-", non-ASCII) become a lower-cased
// language over the whole name.
const IdentifierCase kIdentifiers[] = {
    {"EN_us", "en-US", "en", "", "US", "", "Latn", "US"},
    {"en-latn-us", "en-Latn-US", "en", "Latn", "US", "", "Latn", "US"},
    {"de_DE@Collation=Phonebook", "de-DE@collation=Phonebook", "de", "", "DE", "", "Latn", "DE"},
    {"de-DE-1996", "de-DE-1996", "de", "", "DE", "1996", "Latn", "DE"},
    {"zh_TW", "zh-TW", "zh", "", "TW", "", "Hant", "CN"},
    {"sr-latn-rs", "sr-Latn-RS", "sr", "Latn", "RS", "", "Latn", "RS"},
    {"pt_BR.UTF-8", "pt-BR", "pt", "", "BR", "", "Latn", "BR"},
    {"xx", "xx", "xx", "", "", "", "", ""},
    {"i-default", "i-default", "i-default", "", "", "", "", ""},
    {"I-Default", "i-default", "i-default", "", "", "", "", ""},
    {"", "", "", "", "", "", "", ""},
    {"-Xy", "-xy", "-xy", "", "", "", "", ""},
    {"Caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9", "", "", "", "", ""},
};

TEST(IcuLocaleTest, IdentifiersReadByIcu) {
  for (const IdentifierCase& c : kIdentifiers) {
    SCOPED_TRACE(c.input);
    // Starts as a warning on purpose: a localeOpen that succeeds has to reset the code, and one
    // that left it alone would fail the check below.
    LocaleStatus status = kUsingFallbackWarning;
    LocaleRecord* record = localeOpen(c.input, &status);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(status, kNoError);
    EXPECT_EQ(component(record, 0), c.name);
    EXPECT_EQ(component(record, 1), c.language);
    EXPECT_EQ(component(record, 2), c.script);
    EXPECT_EQ(component(record, 4), c.region);
    EXPECT_EQ(component(record, 6), c.variant);
    EXPECT_EQ(component(record, 3), c.defaultScript);
    EXPECT_EQ(component(record, 5), c.defaultRegion);
    localeClose(record);
  }
}

// The rows ICU reads, against ICU's own answers through python3-icu
// (locale_identifiers.py): the ICU name, the components and the likely
// script and region.
TEST(IcuLocaleTest, IdentifiersAgreeWithPythonIcu) {
  std::string command = "/usr/bin/python3 " PLUMO_TEST_SCRIPTS "/locale_identifiers.py";
  // Holds pointers into the static table, in the order of the command's arguments, so line i of
  // the output belongs to entry i.
  std::vector<const IdentifierCase*> read;
  for (const IdentifierCase& c : kIdentifiers) {
    if (std::string_view(c.input).empty() || c.input[0] == '-' ||
        std::string_view(c.input) == "Caf\xC3\xA9" || std::string_view(c.name) == kDefaultLocaleName)
      continue;  // the names ICU is not given
    read.push_back(&c);
    // The quotes keep an input together as one argument, so an input added to the table must not
    // contain a single quote.
    command += " '" + std::string(c.input) + "'";
  }
  const std::vector<std::string> lines = base::test::runToolLines(command);
  // Checked before the loop, which uses one index for both lists.
  ASSERT_EQ(lines.size(), read.size());
  for (size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    std::vector<std::string> fields;
    std::string field;
    // The added "|" closes the last field, which would otherwise never be stored. Empty fields
    // count too: "xx||" turns into "xx" and two empty ones.
    for (char c : lines[i] + "|") {
      if (c != '|') {
        field += c;
        continue;
      }
      fields.push_back(field);
      field.clear();
    }
    ASSERT_EQ(fields.size(), 8u);
    ASSERT_EQ(fields[0], read[i]->input);
    LocaleStatus status = kNoError;
    LocaleRecord* record = localeOpen(read[i]->input, &status);
    ASSERT_NE(record, nullptr);
    // This is the name in ICU's own spelling, with "_" between subtags; component 0 would give the
    // form with "-".
    EXPECT_EQ(record->icuName, fields[1]);
    EXPECT_EQ(component(record, 1), fields[2]);
    EXPECT_EQ(component(record, 2), fields[3]);
    EXPECT_EQ(component(record, 4), fields[4]);
    EXPECT_EQ(component(record, 6), fields[5]);
    EXPECT_EQ(component(record, 3), fields[6]);
    EXPECT_EQ(component(record, 5), fields[7]);
    localeClose(record);
  }
}

TEST(IcuLocaleTest, NullLongAndUnknownInput) {
  LocaleStatus status = kNoError;
  LocaleRecord* record = localeOpen(nullptr, &status);
  // A null name is not an error: it opens the "i-default" record. A null status, two lines down,
  // does stop the call, and no record is made.
  EXPECT_EQ(component(record, 0), "i-default");
  localeClose(record);
  EXPECT_EQ(localeOpen("en", nullptr), nullptr);

  // 199 bytes are kept, 200 become "". ICU writes this variant as
  // "en__AAA…" (200 bytes with the NUL), too long for a record: the name
  // is then kept whole, in lower case, as the language.
  const std::string fits = "en-" + std::string(196, 'A');
  record = localeOpen(fits.c_str(), &status);
  EXPECT_EQ(component(record, 1), "en-" + std::string(196, 'a'));
  localeClose(record);
  // With 153 bytes the result does fit. ICU reads the long subtag as a variant and writes it in
  // upper case, and the empty region in front of it explains the two dashes.
  record = localeOpen(("en-" + std::string(150, 'a')).c_str(), &status);
  EXPECT_EQ(component(record, 0), "en--" + std::string(150, 'A'));
  EXPECT_EQ(component(record, 6), std::string(150, 'A'));
  localeClose(record);
  // One byte over the limit, 3 + 197 = 200. The name becomes empty and the status still says that
  // all went well, so a caller learns of it from the name alone.
  const std::string overlong = "en-" + std::string(197, 'a');
  record = localeOpen(overlong.c_str(), &status);
  EXPECT_EQ(component(record, 0), "");
  EXPECT_EQ(status, kNoError);

  char buffer[8];
  // The numbers 7 and -1 lie just outside the range 0 to 6. The record asked is the one with the
  // empty name, which is still open here.
  EXPECT_EQ(localeGetComponent(record, 7, buffer, sizeof buffer, &status), 0);
  EXPECT_EQ(status, kIllegalArgumentError);
  EXPECT_EQ(localeGetComponent(record, -1, buffer, sizeof buffer, &status), 0);
  EXPECT_EQ(status, kIllegalArgumentError);
  localeClose(record);
  localeClose(nullptr);
}

TEST(IcuLocaleTest, BufferProtocol) {
  LocaleStatus status = kNoError;
  LocaleRecord* record = localeOpen("en_US", &status);
  char buffer[8] = "zzzzzzz";
  // "en-US" has five characters and the NUL makes six, so capacity 5 fails and capacity 6 is
  // exact.
  EXPECT_EQ(localeGetName(record, nullptr, 0, &status), 6);  // measures
  EXPECT_EQ(status, kNoError);
  EXPECT_EQ(localeGetName(record, buffer, 5, &status), 0);  // one unit short
  EXPECT_EQ(status, kBufferOverflowError);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(localeGetName(record, buffer, 6, &status), 6);
  EXPECT_EQ(status, kNoError);
  EXPECT_STREQ(buffer, "en-US");
  // Null with a capacity above 0 is an illegal argument; measuring takes null together with 0.
  EXPECT_EQ(localeGetName(record, nullptr, 4, &status), 0);
  EXPECT_EQ(status, kIllegalArgumentError);
  // Without a status the call does nothing and returns 0, even though the buffer would be large
  // enough.
  EXPECT_EQ(localeGetName(record, buffer, 6, nullptr), 0);

  LocaleStatus clone = kNoError;
  // The copy is a record of its own and is closed apart from the original, which stays usable
  // until its own close.
  LocaleRecord* copy = localeClone(record, &clone);
  EXPECT_EQ(component(copy, 0), "en-US");
  localeClose(copy);
  // Copying null gives a default record and not null, so the result has to be closed like any
  // other.
  copy = localeClone(nullptr, &clone);
  EXPECT_EQ(component(copy, 0), "i-default");
  localeClose(copy);
  localeClose(record);
}

TEST(IcuLocaleTest, StatusWarnings) {
  LocaleStatus status = kNoError;
  // The result tells whether the code was stored. A warning replaces "no error", a higher code
  // replaces a lower one, and an error beats both warnings.
  EXPECT_TRUE(statusSetWarning(&status, kUsingFallbackWarning));
  EXPECT_TRUE(statusSetWarning(&status, kUsingDefaultWarning));  // -126 > -127
  EXPECT_FALSE(statusSetWarning(&status, kUsingFallbackWarning));
  // Zero never overwrites a warning through this function, so a success in a later step cannot
  // hide what an earlier one reported.
  EXPECT_FALSE(statusSetWarning(&status, 0));
  EXPECT_TRUE(statusSetWarning(&status, kUnsupportedError));
  EXPECT_FALSE(statusSetWarning(&status, kUsingDefaultWarning));
  EXPECT_EQ(status, kUnsupportedError);
  EXPECT_FALSE(statusSetWarning(nullptr, kUnsupportedError));
  EXPECT_TRUE(statusIsFailure(&status));
  // A missing status counts as a failure, while a warning, checked last, does not.
  EXPECT_TRUE(statusIsFailure(nullptr));
  status = kUsingDefaultWarning;
  EXPECT_FALSE(statusIsFailure(&status));
}

TEST(IcuLocaleTest, ScriptAndRegionFallBackToLikelyValues) {
  // A value the name itself holds comes with no code, a likely one with the fallback warning.
  // "en-GB" shows both at once: GB is read from the name, Latn is filled in. For "xx" there is no
  // likely value, so the text is empty and the warning stays.
  struct Case {
    const char* name;
    const char* region;
    LocaleStatus regionStatus;
    const char* script;
    LocaleStatus scriptStatus;
  } cases[] = {
      {"en", "US", kUsingFallbackWarning, "Latn", kUsingFallbackWarning},
      {"en-GB", "GB", kNoError, "Latn", kUsingFallbackWarning},
      {"sr-Latn-RS", "RS", kNoError, "Latn", kNoError},
      {"xx", "", kUsingFallbackWarning, "", kUsingFallbackWarning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LocaleStatus status = kNoError;
    LocaleRecord* record = localeOpen(c.name, &status);
    char buffer[8];
    // The count includes the NUL: 3 for "US" and 1 for the empty region of "xx".
    EXPECT_EQ(localeGetRegion(record, buffer, sizeof buffer, &status),
              static_cast<int32_t>(strlen(c.region) + 1));
    EXPECT_STREQ(buffer, c.region);
    EXPECT_EQ(status, c.regionStatus);
    localeGetScript(record, buffer, sizeof buffer, &status);
    EXPECT_STREQ(buffer, c.script);
    EXPECT_EQ(status, c.scriptStatus);
    localeClose(record);
  }
}

TEST(IcuLocaleTest, Keywords) {
  LocaleStatus status = kNoError;
  LocaleRecord* record = localeOpen("de@Collation=phonebook;currency=EUR", &status);
  EXPECT_EQ(localeCountKeywords(record, &status), 2);
  char name[32];
  char value[32];
  std::vector<std::pair<std::string, std::string>> read;
  for (int32_t i = 0; i < 2; ++i) {
    localeGetKeywordName(record, i, name, sizeof name, &status);
    EXPECT_EQ(status, kNoError);
    localeGetKeywordValue(record, name, value, sizeof value, &status);
    EXPECT_EQ(status, kNoError);
    read.emplace_back(name, value);
  }
  // The keyword comes back in lower case although the input wrote "Collation", and its value is
  // found under that spelling.
  EXPECT_EQ(read, (std::vector<std::pair<std::string, std::string>>{{"collation", "phonebook"},
                                                                    {"currency", "EUR"}}));
  // Two keywords have the indexes 0 and 1. A keyword that is not in the name, asked for just
  // below, gets the same code as an index past the end.
  EXPECT_EQ(localeGetKeywordName(record, 2, name, sizeof name, &status), 0);
  EXPECT_EQ(status, kIndexOutOfBoundsError);
  EXPECT_EQ(localeGetKeywordValue(record, "calendar", value, sizeof value, &status), 0);
  EXPECT_EQ(status, kIndexOutOfBoundsError);
  // A value that does not fit gives 0 without a code; measuring still works.
  EXPECT_EQ(localeGetKeywordValue(record, "currency", value, 3, &status), 0);
  EXPECT_EQ(status, kNoError);
  // "EUR" and its NUL take four bytes, which is why the capacity of 3 above was too small.
  EXPECT_EQ(localeGetKeywordValue(record, "currency", nullptr, 0, &status), 4);
  localeClose(record);

  record = localeOpen("en-US", &status);
  EXPECT_EQ(localeCountKeywords(record, &status), 0);
  localeClose(record);
}

// The direction of the likely script: node's Intl for the likely script,
// the Unicode character database for its direction (locale_direction.js).
TEST(IcuLocaleTest, OrientationFollowsTheLikelyScript) {
  const auto lines = base::test::runToolLines("node " PLUMO_TEST_SCRIPTS "/locale_direction.js");
  // Without a lower bound an empty output would pass, as the loop would have nothing to check.
  ASSERT_GT(lines.size(), 30u);
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    const auto fields = base::test::splitFields(line);
    ASSERT_EQ(fields.size(), 3u);
    LocaleStatus status = kUsingFallbackWarning;
    // Starts as a warning, so the check after the two calls shows that they cleared it.
    LocaleRecord* record = localeOpen(fields[0].c_str(), &status);
    const int32_t orientation = localeCharacterOrientation(record, &status);
    EXPECT_EQ(status, kNoError);
    // Mongolian is tested by its script and before the direction column, which can tell right to
    // left (2) from left to right (1) but has no word for vertical text.
    if (fields[1] == "Mong") {
      EXPECT_EQ(orientation, 4);  // top to bottom
    } else {
      EXPECT_EQ(orientation, fields[2] == "rtl" ? 2 : 1);
    }
    localeClose(record);
  }
  // Without a likely script: left to right.
  for (const char* name : {"xx", "i-default", ""}) {
    SCOPED_TRACE(name);
    LocaleStatus status = kNoError;
    LocaleRecord* record = localeOpen(name, &status);
    EXPECT_EQ(localeCharacterOrientation(record, &status), 1);
    localeClose(record);
  }
}

TEST(IcuLocaleTest, MatchScores) {
  // The scores are written as sums so that the rows can be compared. For "fr-CA" with "collation"
  // the same region gives 0xF500 and another region 0xDD00, so the exact match wins. The service
  // matters too: the same pair gives 0xED00 for "userinterface". A missing collation keyword costs
  // one point and leaves 0xECFF, against 0xEF02 when both have it. Different languages score 0.
  struct Case {
    const char* wanted;
    const char* candidate;
    const char* service;
    int32_t score;
  } cases[] = {
      {"en", "fr", nullptr, 0},
      {"fr-CA", "fr_CA", "collation", 0xC100 + 0x2000 + 0x1000 + 0x400},
      {"fr-CA", "fr_FR", "collation", 0xC100 + 0x1000 + 0x400 + 0x800},
      {"fr-CA", "fr_CA", "userinterface", 0xC100 + 0x2000 + 0x400 + 0x800},
      {"en-ZZ", "en_US", "collation", 0xC100 + 0x1000 + 0x400 + 0x800},
      {"sr-Latn", "sr_Cyrl", "collation", 0x8100 + 0x2000 + 0x400 + 0x800},
      {"de@collation=phonebook", "de@collation=phonebook", "collation",
       0xC100 + 0x2000 + 0x400 + 0x800 + 0x200 + 2},
      {"de@collation=phonebook", "de", "collation", 0xC100 + 0x2000 + 0x400 + 0x800 - 1},
      {nullptr, nullptr, nullptr, 0xFE00},
  };
  for (const Case& c : cases) {
    // The last row has null names. They are replaced by a word here, since a string cannot be
    // built from a null pointer.
    SCOPED_TRACE(std::string(c.wanted ? c.wanted : "null") + " / " + (c.candidate ? c.candidate : "null"));
    LocaleStatus status = kNoError;
    EXPECT_EQ(localeMatchScoreByName(c.wanted, c.candidate, c.service, &status), c.score);
  }
}

TEST(IcuLocaleTest, OrderByPreference) {
  // Both lists end with a null pointer, which stands in place of a length.
  const char* wanted[] = {"fr-CA", "en", nullptr};
  const char* available[] = {"en_US", "fr_FR", "fr_CA", "de_DE", nullptr};
  LocaleStatus status = kNoError;
  // The result counts the names that match one of the wanted ones. The array is sorted in place:
  // "fr_CA" and "fr_FR" move ahead for the first wish, "en_US" follows for the second, and
  // "de_DE", which matches neither, goes to the end.
  EXPECT_EQ(localeOrderByPreference(wanted, available, "userinterface", &status), 3);
  EXPECT_EQ(std::vector<std::string>(available, available + 4),
            (std::vector<std::string>{"fr_CA", "fr_FR", "en_US", "de_DE"}));

  const char* none[] = {nullptr};
  // An empty list is a valid question with the answer 0, while a null list is an illegal argument.
  EXPECT_EQ(localeOrderByPreference(none, available, "userinterface", &status), 0);
  EXPECT_EQ(status, kNoError);
  EXPECT_EQ(localeOrderByPreference(nullptr, available, "userinterface", &status), 0);
  EXPECT_EQ(status, kIllegalArgumentError);
}

TEST(IcuLocaleTest, ResolvesForAService) {
  // An unknown language falls to the current locale, or to en-US without one, and carries the
  // default warning. An unknown region is the smaller miss: "en-ZZ" becomes "en-US" with the
  // fallback warning. An empty name means the current locale and gives no warning. Keywords
  // survive and may be rewritten, as "thai-buddhist" becomes "buddhist".
  struct Case {
    const char* requested;
    const char* current;
    const char* actual;
    LocaleStatus status;
  } cases[] = {
      {"fr-CA", nullptr, "fr-CA", kNoError},
      {"xx", nullptr, "en-US", kUsingDefaultWarning},
      {"xx", "de-DE", "de-DE", kUsingDefaultWarning},
      {"en-ZZ", nullptr, "en-US", kUsingFallbackWarning},
      {"", "fr-FR", "fr-FR", kNoError},
      {"de_DE@collation=phonebook", nullptr, "de@collation=phonebook", kNoError},
      {"th-TH@calendar=thai-buddhist", nullptr, "th@calendar=buddhist", kNoError},
      {"ja@calendar=japanese", nullptr, "ja@calendar=japanese", kNoError},
      {"zh-TW@calendar=roc", nullptr, "zh-Hant-TW@calendar=roc", kNoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    LocaleStatus status = kNoError;
    LocaleRecord* requested = localeOpen(c.requested, &status);
    // The result is a record of its own, so it and the requested one are both closed at the end of
    // the round.
    LocaleRecord* actual = resolveServiceLocale(requested, "collation", c.current, &status);
    ASSERT_NE(actual, nullptr);
    EXPECT_EQ(component(actual, 0), c.actual);
    EXPECT_EQ(status, c.status);
    localeClose(actual);
    localeClose(requested);
  }
}

TEST(IcuLocaleTest, ServiceLocalesKeepRequestedAndActual) {
  LocaleStatus status = kNoError;
  ServiceLocales pair;
  // Without a requested locale the pair keeps "i-default" as the request and takes the current
  // locale, "fr-CA", as the actual one.
  ASSERT_TRUE(serviceLocalesInit(pair, nullptr, "collation", "fr-CA", &status));
  EXPECT_EQ(pair.requested->name, "i-default");
  EXPECT_EQ(pair.actual->name, "fr-CA");
  // The pair owns its two records. They are released here because the same variable is filled
  // again below.
  serviceLocalesRelease(pair);

  LocaleRecord* requested = localeOpen("en-ZZ", &status);
  ASSERT_TRUE(serviceLocalesInit(pair, requested, "collation", nullptr, &status));
  EXPECT_EQ(status, kUsingFallbackWarning);
  // Selector 2 gives the requested locale and 1 the actual one. Each call hands out a record for
  // the caller to close, apart from the pair's own.
  LocaleRecord* copy = serviceLocalesGet(&pair, 2, &status);
  EXPECT_EQ(component(copy, 0), "en-ZZ");
  localeClose(copy);
  copy = serviceLocalesGet(&pair, 1, &status);
  EXPECT_EQ(component(copy, 0), "en-US");
  localeClose(copy);
  EXPECT_EQ(serviceLocalesGet(&pair, 3, &status), nullptr);
  EXPECT_EQ(status, kIllegalArgumentError);
  EXPECT_EQ(serviceLocalesGet(nullptr, 1, &status), nullptr);
  serviceLocalesRelease(pair);
  localeClose(requested);
}

TEST(IcuLocaleTest, EnumerationListsLocalesThatResolveToThemselves) {
  LocaleStatus status = kNoError;
  LocaleEnumeration* enumeration = openAvailableLocales("collation", &status);
  std::vector<std::string> names;
  // The end is reported twice, by the result 0 and by a code in the status. The code is therefore
  // expected after the loop, and asking again at the end stays at 0.
  while (enumerationNext(enumeration, &status)) {
    LocaleRecord* record = enumerationCurrent(enumeration, &status);
    names.push_back(record->name);
    localeClose(record);
  }
  EXPECT_EQ(status, kIndexOutOfBoundsError);
  EXPECT_EQ(enumerationNext(enumeration, &status), 0);
  enumerationClose(enumeration);
  auto has = [&](const char* name) { return std::find(names.begin(), names.end(), name) != names.end(); };
  EXPECT_TRUE(has("en-US"));
  EXPECT_TRUE(has("fr-CA"));
  EXPECT_TRUE(has("sr-Latn-RS"));
  EXPECT_FALSE(has("en"));  // resolves to en-US
  EXPECT_GT(names.size(), 50u);
  // The registry also holds names such as "en" that resolve to some other name; the enumeration
  // leaves those out and so comes out shorter.
  EXPECT_LT(names.size(), availableLocaleRegistry().count());

  // With a registry of its own the outcome can be traced: "de" resolves to "de-DE" and is left
  // out, "de_DE" stays, and "fr" stays because this registry has no regional French to lead it to.
  AvailableLocaleRegistry own({"de", "de_DE", "fr"});
  enumeration = openLocaleEnumeration(own, "collation", &status);
  // Before the first step there is no current entry, so the call gives null and an illegal
  // argument.
  EXPECT_EQ(enumerationCurrent(enumeration, &status), nullptr);
  EXPECT_EQ(status, kIllegalArgumentError);
  names.clear();
  while (enumerationNext(enumeration, &status)) names.push_back(enumeration->current->name);
  EXPECT_EQ(names, (std::vector<std::string>{"de-DE", "fr"}));
  enumerationClose(enumeration);
}

}  // namespace
}  // namespace platform::icu::test
