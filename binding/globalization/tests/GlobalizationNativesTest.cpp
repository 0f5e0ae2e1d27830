// The globalization natives: the errors they throw (2007 with the parameter
// name, 1508, 1067, 1000), the status they report, matching mode, case
// conversion, LocaleID's components and keywords, the preference ordering and
// the available names.
#include "binding/globalization/GlobalizationNatives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace player::globalization::test {
namespace {

namespace icu = platform::icu;
using namespace std::string_literals;
using Class = GlobalizationErrorClass;

// Checks class, number and argument with separate non-fatal expectations, so one mismatch does not
// hide the others. Success goes through the same helper as kNone, 0 and an empty argument.
void expectError(const GlobalizationError& error, Class errorClass, int32_t number, const char* argument) {
  EXPECT_EQ(error.errorClass, errorClass);
  EXPECT_EQ(error.number, number);
  EXPECT_EQ(error.argument, argument);
}

TEST(GlobalizationNativesTest, StatusStrings) {
  EXPECT_STREQ(lastOperationStatusString(0), "noError");
  EXPECT_STREQ(lastOperationStatusString(12), "unsupportedError");
  EXPECT_STREQ(lastOperationStatusString(-127), "usingFallbackWarning");
  EXPECT_STREQ(lastOperationStatusString(-126), "usingDefaultWarning");
  // 1 and -1 sit on either side of noError and have no name of their own; such codes must still
  // give a printable text, whichever sign they have.
  EXPECT_STREQ(lastOperationStatusString(1), "errorCodeUnknown");
  EXPECT_STREQ(lastOperationStatusString(-1), "errorCodeUnknown");
}

TEST(GlobalizationNativesTest, CurrentLocaleIsTheFirstPreferredLanguage) {
  EXPECT_EQ(currentLocaleName("fr-CA;en"), "fr-CA");
  EXPECT_EQ(currentLocaleName("de"), "de");
  // The preference list is cut at the semicolon and only its first entry counts. An empty first
  // entry is not skipped, so ";fr" gives en-US just as the empty list does, not fr.
  EXPECT_EQ(currentLocaleName(""), "en-US");
  EXPECT_EQ(currentLocaleName(";fr"), "en-US");
}

TEST(GlobalizationNativesTest, CollatorConstructorErrors) {
  const std::u16string fr = u"fr-FR";
  const std::u16string sorting = u"sorting";
  const std::u16string other = u"ordering";
  // The strings are held by pointer so that null can stand for a missing argument, which is a
  // TypeError naming that parameter. A mode that is present but not accepted is an ArgumentError
  // instead.
  struct Case {
    const std::u16string* name;
    const std::u16string* mode;
    Class errorClass;
    int32_t number;
    const char* argument;
  } cases[] = {
      {nullptr, &sorting, Class::kTypeError, 2007, "requestedLocaleIDName"},
      {&fr, nullptr, Class::kTypeError, 2007, "initialMode"},
      {&fr, &other, Class::kArgumentError, 1508, "initialMode"},
      {&fr, &sorting, Class::kNone, 0, ""},
  };
  for (const Case& c : cases) {
    CollatorNative collator;
    expectError(collator.construct(c.name, c.mode), c.errorClass, c.number, c.argument);
  }
}

TEST(GlobalizationNativesTest, CollatorMatchingModeAndOptions) {
  CollatorNative collator;
  const std::u16string name = u"fr-FR";
  const std::u16string matching = u"matching";
  // The returned error tests false when there is none. A failure here must end the test, because
  // everything below reads the opened collator.
  ASSERT_FALSE(collator.construct(&name, &matching));
  // Matching mode alone switches on these five options, with no setOption call; numeric comparison
  // is not part of it and stays off.
  for (int32_t bit : {icu::kIgnoreCase, icu::kIgnoreDiacritics, icu::kIgnoreKanaType, icu::kIgnoreSymbols,
                      icu::kIgnoreCharacterWidth})
    EXPECT_TRUE(collator.option(bit));
  EXPECT_FALSE(collator.option(icu::kNumericComparison));
  // ICU's collation list has fr but no fr_FR; France is fr's likely region.
  EXPECT_STREQ(collator.lastOperationStatus(), "noError");
  EXPECT_EQ(collator.requestedLocaleIDName(), u"fr-FR");
  EXPECT_EQ(collator.actualLocaleIDName(), u"fr");
  // For fr-CH there is only a weaker match; an entry with a region of its
  // own (fr_CA) scores above the bare language.
  CollatorNative swiss;
  const std::u16string ch = u"fr-CH";
  ASSERT_FALSE(swiss.construct(&ch, &matching));
  EXPECT_STREQ(swiss.lastOperationStatus(), "usingFallbackWarning");
  EXPECT_EQ(swiss.actualLocaleIDName(), u"fr-CA");

  // Starts as the opposite of the expected answer, so the check below fails if equals never writes
  // its result.
  bool equal = false;
  const std::u16string plain = u"resume";
  // Differs from the plain word in both case and accents, so equality needs kIgnoreCase and
  // kIgnoreDiacritics to work together.
  const std::u16string accented = u"R\u00C9SUM\u00C9";
  EXPECT_FALSE(collator.equals(&plain, &accented, equal));
  EXPECT_TRUE(equal);

  // The option is already on from matching mode, yet setting it to the same value still reports
  // unsupportedError and leaves it on. The refusal shows only in the status, since setOption
  // returns no error here.
  collator.setOption(icu::kIgnoreSymbols, true);
  EXPECT_STREQ(collator.lastOperationStatus(), "unsupportedError");
  EXPECT_TRUE(collator.option(icu::kIgnoreSymbols));
  // An accepted option replaces the earlier failure in the status.
  collator.setOption(icu::kIgnoreCase, false);
  EXPECT_STREQ(collator.lastOperationStatus(), "noError");
}

TEST(GlobalizationNativesTest, CollatorCompare) {
  CollatorNative collator;
  const std::u16string name = u"en-US";
  const std::u16string sorting = u"sorting";
  ASSERT_FALSE(collator.construct(&name, &sorting));
  EXPECT_STREQ(collator.lastOperationStatus(), "noError");
  const std::u16string empty;
  const std::u16string a = u"a";
  const std::u16string b = u"b";
  // 7 is neither of the results expected below, so a compare that leaves the output untouched is
  // noticed.
  int32_t order = 7;
  EXPECT_FALSE(collator.compare(&empty, &empty, order));
  EXPECT_EQ(order, 0);
  bool equal = false;
  EXPECT_FALSE(collator.equals(&empty, &empty, equal));
  EXPECT_TRUE(equal);
  EXPECT_FALSE(collator.compare(&a, &b, order));
  EXPECT_EQ(order, -1);
  // Null is an error while an empty string is a valid operand, equal to itself. The error names
  // the operand by position.
  expectError(collator.compare(nullptr, &b, order), Class::kTypeError, 2007, "string1");
  expectError(collator.equals(&a, nullptr, equal), Class::kTypeError, 2007, "string2");
}

TEST(GlobalizationNativesTest, UnknownAndUnsafeNamesOnlySetTheStatus) {
  const std::u16string sorting = u"sorting";
  // None of these names makes construct fail; the outcome shows in the status and in the actual
  // locale. The s suffix on the name with an embedded zero keeps all five characters, where a
  // plain literal would stop at "en".
  struct Case {
    std::u16string name;
    const char* status;
    const char16_t* actual;
  } cases[] = {
      {u"xx", "usingDefaultWarning", u"de-DE"},  {u"", "noError", u"de-DE"},
      {u"-en", "usingDefaultWarning", u"de-DE"}, {u"caf\u00E9", "usingDefaultWarning", u"de-DE"},
      {u"en\0US"s, "noError", u"en-US"},         {std::u16string(200, u'e'), "noError", u"de-DE"},
      {u"i-default", "noError", u"de-DE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // The constructor's argument is the default locale. It differs from en-US, so a name that
    // falls back to it can be told from one that resolved.
    CollatorNative collator("de-DE");
    EXPECT_FALSE(collator.construct(&c.name, &sorting));
    EXPECT_STREQ(collator.lastOperationStatus(), c.status);
    EXPECT_EQ(collator.actualLocaleIDName(), c.actual);
    // The string tools must settle on the same locale as the collator for each name; their status
    // is not compared here.
    StringToolsNative tools("de-DE");
    EXPECT_FALSE(tools.construct(&c.name));
    EXPECT_EQ(tools.actualLocaleIDName(), c.actual);
  }
}

TEST(GlobalizationNativesTest, StringToolsCaseConversion) {
  StringToolsNative turkish;
  const std::u16string tr = u"tr";
  ASSERT_FALSE(turkish.construct(&tr));
  std::u16string out;
  const std::u16string text = u"i\u0131I";
  EXPECT_FALSE(turkish.toUpperCase(&text, out));
  EXPECT_EQ(out, u"\u0130II");
  EXPECT_FALSE(turkish.toLowerCase(&text, out));
  EXPECT_EQ(out, u"i\u0131\u0131");
  const std::u16string empty;
  // The output still holds the previous conversion, so this also shows that an empty input
  // overwrites it.
  EXPECT_FALSE(turkish.toLowerCase(&empty, out));
  EXPECT_EQ(out, u"");
  EXPECT_STREQ(turkish.lastOperationStatus(), "noError");
  expectError(turkish.toUpperCase(nullptr, out), Class::kTypeError, 2007, "s");

  StringToolsNative tools;
  expectError(tools.construct(nullptr), Class::kTypeError, 2007, "requestedLocaleIDName");
}

TEST(GlobalizationNativesTest, LocaleIdComponents) {
  // regionStatus is what getRegion leaves: noError when the name carries a region, and
  // usingFallbackWarning when the region is derived from the language, as DE is from de.
  struct Case {
    const char16_t* input;
    const char16_t* name;
    const char16_t* region;
    const char* regionStatus;
    bool rightToLeft;
  } cases[] = {
      {u"en_us", u"en-US", u"US", "noError", false},
      {u"de", u"de", u"DE", "usingFallbackWarning", false},
      {u"ar", u"ar", u"EG", "usingFallbackWarning", true},
      {u"he", u"he", u"IL", "usingFallbackWarning", true},
  };
  for (const Case& c : cases) {
    LocaleIDNative id;
    const std::u16string input = c.input;
    ASSERT_FALSE(id.construct(&input));
    EXPECT_EQ(id.name(), c.name);
    EXPECT_EQ(id.getRegion(), c.region);
    // Must be read before isRightToLeft, which sets the status back to noError.
    EXPECT_STREQ(id.lastOperationStatus(), c.regionStatus);
    EXPECT_EQ(id.isRightToLeft(), c.rightToLeft);
    EXPECT_STREQ(id.lastOperationStatus(), "noError");
  }
  LocaleIDNative id;
  expectError(id.construct(nullptr), Class::kTypeError, 2007, "name");
}

TEST(GlobalizationNativesTest, LocaleIdKeysAndValues) {
  LocaleIDNative id;
  const std::u16string name = u"de@Collation=phonebook;currency=EUR";
  ASSERT_FALSE(id.construct(&name));
  using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;
  // The key comes back in lower case, Collation as collation, while the value EUR keeps its
  // capitals.
  EXPECT_EQ(id.getKeysAndValues(), (Pairs{{u"collation", u"phonebook"}, {u"currency", u"EUR"}}));
  LocaleIDNative plain;
  const std::u16string en = u"en";
  ASSERT_FALSE(plain.construct(&en));
  EXPECT_TRUE(plain.getKeysAndValues().empty());
}

TEST(GlobalizationNativesTest, DeterminePreferredLocales) {
  const std::vector<std::u16string> want = {u"fr-CA", u"en"};
  const std::vector<std::u16string> have = {u"en_US", u"fr_FR", u"fr_CA", u"de_DE"};
  const std::u16string keyword = u"userinterface";
  std::vector<std::u16string> out;
  EXPECT_FALSE(LocaleIDNative::determinePreferredLocales(&want, &have, &keyword, out));
  // The order follows the wanted list: fr-CA takes its exact match fr_CA, then fr_FR of the same
  // language, and en takes en_US. de_DE serves neither wish and is dropped. Results keep the
  // underscore spelling of the have list.
  EXPECT_EQ(out, (std::vector<std::u16string>{u"fr_CA", u"fr_FR", u"en_US"}));
  expectError(LocaleIDNative::determinePreferredLocales(nullptr, &have, &keyword, out), Class::kTypeError,
              2007, "want");
  expectError(LocaleIDNative::determinePreferredLocales(&want, nullptr, &keyword, out), Class::kTypeError,
              2007, "have");
  expectError(LocaleIDNative::determinePreferredLocales(&want, &have, nullptr, out), Class::kTypeError, 2007,
              "keyword");
  // An empty wanted list is valid, unlike a null one, and gives an empty result.
  const std::vector<std::u16string> none;
  EXPECT_FALSE(LocaleIDNative::determinePreferredLocales(&none, &have, &keyword, out));
  EXPECT_TRUE(out.empty());
}

TEST(GlobalizationNativesTest, AvailableNames) {
  std::vector<std::u16string> collation;
  std::vector<std::u16string> tools;
  EXPECT_FALSE(CollatorNative::getAvailableLocaleIDNames(collation));
  EXPECT_FALSE(StringToolsNative::getAvailableLocaleIDNames(tools));
  EXPECT_EQ(collation, tools);
  EXPECT_NE(std::find(collation.begin(), collation.end(), u"en-US"), collation.end());

  // A listed name of 32 bytes or more does not fit the name buffer.
  icu::AvailableLocaleRegistry registry({"en_US", "de_DE@collation=phonebook;currency=EUR"});
  icu::LocaleStatus status = icu::kNoError;
  std::vector<std::u16string> names;
  // The first entry fits, but the second has 38 characters, and that one entry fails the whole
  // listing with 1000.
  expectError(availableLocaleIdNames(icu::openLocaleEnumeration(registry, "collation", &status), "Collator.x",
                                     status, names),
              Class::kIllegalOperationError, 1000, "Collator.x");
  // A missing enumeration gives 1067 even though the status passed with it is noError.
  expectError(availableLocaleIdNames(nullptr, "StringTools.y", icu::kNoError, names),
              Class::kIllegalOperationError, 1067, "StringTools.y");
  // The failing status decides here: the same registry that gave 1000 above now gives 1067, so the
  // status is judged before the names are copied.
  expectError(availableLocaleIdNames(icu::openLocaleEnumeration(registry, "collation", &status), "Collator.x",
                                     icu::kMemoryAllocationError, names),
              Class::kIllegalOperationError, 1067, "Collator.x");
}

}  // namespace
}  // namespace player::globalization::test
