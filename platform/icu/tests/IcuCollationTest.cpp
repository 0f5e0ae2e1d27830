// Collation and case mapping: order tables for en, de, sv and tr checked
// both as known orders and against ICU's collator of the locale through
// python3-icu, the compare flags, Turkish dotted and dotless i, and the
// text-out protocol of the case mapper.
#include "platform/icu/IcuCollation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"

namespace platform::icu::test {
namespace {

// A service handle opened for a locale name with the default current locale.
template <typename Handle>
Handle* openForName(Handle* (*open)(const LocaleRecord*, const char*, LocaleStatus*), const char* name) {
  // The slot serves both calls and is then dropped, so a caller learns of a failed open only from
  // the handle it gets back. The record is closed before the handle is first used, which means an
  // open function must take what it needs from the record during the call.
  LocaleStatus status = kNoError;
  LocaleRecord* record = localeOpen(name, &status);
  Handle* handle = open(record, nullptr, &status);
  localeClose(record);
  return handle;
}

// Owns one service handle from construction to destruction. To change locale the whole object is
// replaced, as the node comparison does through its unique_ptr.
class Collator {
 public:
  explicit Collator(const char* name) : handle_(openForName(collatorOpen, name)) {}
  ~Collator() { collatorClose(handle_); }
  CollatorHandle* operator->() const { return handle_; }
  CollatorHandle* get() const { return handle_; }
  // Lengths are passed explicitly, so an empty view arrives as length 0, not -1; the tests that
  // need -1 or a null text call collatorCompare directly. Without a status argument an error code
  // is lost in the scratch slot, and only the order can show that something went wrong.
  int32_t compare(std::u16string_view a, std::u16string_view b, LocaleStatus* status = nullptr) const {
    LocaleStatus scratch = kNoError;
    return collatorCompare(handle_, a.data(), static_cast<int32_t>(a.size()), b.data(),
                           static_cast<int32_t>(b.size()), status ? status : &scratch);
  }

 private:
  CollatorHandle* handle_;
};

// The words stand in their expected ascending order; the test derives its unsorted input from this
// same list.
struct OrderCase {
  const char* locale;
  std::vector<std::u16string> sorted;
};

// The UTF-16 units of a text in hexadecimal, as the reference scripts read
// and print them.
std::string hexOf(const std::u16string& text) {
  // Each unit becomes exactly four digits, so no separator is needed: U+00E4 followed by b gives
  // 00e40062. The fifth char of the buffer is for the NUL.
  std::string hex;
  char digits[5];
  for (char16_t unit : text) {
    std::snprintf(digits, sizeof digits, "%04x", unsigned(unit));
    hex += digits;
  }
  return hex;
}

// Units from the hexadecimal form the reference script prints.
std::u16string unitsFromHex(const std::string& hex) {
  // The inverse of hexOf: 00e40062 is read as 00e4 and 0062. A trailing group of fewer than four
  // digits is ignored, and an empty string gives an empty text.
  std::u16string units;
  for (size_t i = 0; i + 4 <= hex.size(); i += 4)
    units += char16_t(std::stoul(hex.substr(i, 4), nullptr, 16));
  return units;
}

// The known orders, and a shuffled copy sorted both by the service and by
// ICU's collator of the locale through python3-icu (collation_orders.py).
TEST(IcuCollationTest, OrderTablesMatchPythonIcu) {
  // The rows disagree on purpose: U+00E4 sorts between a and b in German but after z in Swedish,
  // and Turkish puts both dotless forms before the dotted ones. A collator that ignored its locale
  // could not satisfy them all.
  const OrderCase cases[] = {
      {"en", {u"a", u"A", u"\u00E4", u"b", u"c", u"\u00E7", u"d", u"z"}},
      {"de", {u"a", u"\u00E4", u"Arzt", u"\u00C4rzte", u"b", u"o", u"\u00F6", u"z"}},
      {"sv", {u"a", u"o", u"z", u"\u00E5", u"\u00E4", u"\u00F6"}},
      {"tr", {u"c", u"\u00E7", u"d", u"h", u"\u0131", u"I", u"i", u"\u0130", u"j", u"s", u"\u015F", u"t"}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.locale);
    Collator collator(c.locale);
    ASSERT_NE(collator.get(), nullptr);
    // Reversing and then rotating by two gives a fixed disorder, so a failure repeats on every
    // run. The Swedish row a o z å ä ö becomes å z o a ö ä. A row needs at least two words, or the
    // rotation point would lie past the end.
    std::vector<std::u16string> shuffled(c.sorted.rbegin(), c.sorted.rend());
    std::rotate(shuffled.begin(), shuffled.begin() + 2, shuffled.end());
    std::vector<std::u16string> ours = shuffled;
    // Stable sorting leaves words that compare equal in their shuffled order, so a tie gives a
    // repeatable result.
    std::stable_sort(ours.begin(), ours.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a, b) < 0; });
    // The words travel as hexadecimal arguments, so the non-ASCII letters do not depend on the
    // encoding of a command line; the answer comes back as one word per line in the same form.
    std::string command =
        "/usr/bin/python3 " PLUMO_TEST_SCRIPTS "/collation_orders.py " + std::string(c.locale);
    for (const std::u16string& word : shuffled) command += " " + hexOf(word);
    std::vector<std::u16string> theirs;
    for (const std::string& line : base::test::runToolLines(command)) theirs.push_back(unitsFromHex(line));
    // Two separate checks: if only the second fails, the service still meets the table and it is
    // the reference collator that orders the words differently.
    EXPECT_EQ(ours, c.sorted);
    EXPECT_EQ(ours, theirs);
  }
}

TEST(IcuCollationTest, CompareFlags) {
  // Pairs of rows show what one flag changes. Without flags a10 sorts before a2 because 1 precedes
  // 2; with kNumericComparison the numbers 10 and 2 are compared and the order becomes 1.
  struct Case {
    int32_t options;
    const char16_t* a;
    const char16_t* b;
    int32_t order;
  } cases[] = {
      {0, u"a", u"A", -1},
      {kIgnoreCase, u"a", u"A", 0},
      {kIgnoreCase, u"a", u"\u00E1", -1},
      {kIgnoreDiacritics, u"a", u"\u00E1", 0},
      {kIgnoreDiacritics, u"a", u"\u00C1", -1},  // case still counts
      {kIgnoreDiacritics | kIgnoreCase, u"a", u"\u00C1", 0},
      {0, u"a10", u"a2", -1},
      {kNumericComparison, u"a10", u"a2", 1},
      {kIgnoreCharacterWidth, u"A", u"\uFF21", 0},
      {kIgnoreCharacterWidth, u"a", u"\uFF21", -1},  // width alone keeps case
      {kIgnoreCharacterWidth | kIgnoreCase, u"a", u"\uFF21", 0},
      {0, u"A", u"\uFF21", -1},
      {kIgnoreKanaType | kIgnoreCase, u"\u3042", u"\u30A2", 0},
  };
  Collator collator("en-US");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    LocaleStatus status = kNoError;
    // One handle serves all rows, and entering sorting mode clears its options, so flags from the
    // previous row cannot leak into this one.
    collatorSetMode(collator.get(), kSortingMode, &status);
    // The setter accepts a single flag per call and rejects combinations such as 3, so the mask is
    // taken apart bit by bit. kNumericComparison has to remain the highest flag for this loop to
    // reach them all.
    for (int32_t bit = 1; bit <= kNumericComparison; bit <<= 1)
      if (c.options & bit) collatorSetOption(collator.get(), bit, true, &status);
    EXPECT_EQ(collator.compare(c.a, c.b, &status), c.order);
    EXPECT_EQ(status, kNoError);
  }
}

// The case, diacritic and numeric flags against node's Intl.Collator over a
// table of locales and pairs (collation_cases.js): ignoreDiacritics alone
// still tells case apart, as the "case" sensitivity does.
TEST(IcuCollationTest, CompareFlagsAgreeWithNodeIntl) {
  const auto lines = base::test::runToolLines("node " PLUMO_TEST_SCRIPTS "/collation_cases.js");
  // Guards against a script that printed little or nothing, where the loop below would pass
  // without comparing anything.
  ASSERT_GT(lines.size(), 500u);
  std::string openLocale;
  std::unique_ptr<Collator> collator;
  for (const std::string& line : lines) {
    // The fields are the locale, the option mask, the two texts in hexadecimal and the expected
    // sign.
    const auto fields = base::test::splitFields(line);
    ASSERT_EQ(fields.size(), 5u) << line;
    SCOPED_TRACE(line);
    // A new collator is opened only when the locale changes. Rows grouped by locale save opens,
    // but the result does not depend on the grouping.
    if (fields[0] != openLocale) {
      openLocale = fields[0];
      collator = std::make_unique<Collator>(openLocale.c_str());
      ASSERT_NE(collator->get(), nullptr);
    }
    const int32_t options = std::stoi(fields[1]);
    LocaleStatus status = kNoError;
    collatorSetMode(collator->get(), kSortingMode, &status);
    for (int32_t bit = 1; bit <= kNumericComparison; bit <<= 1)
      if (options & bit) collatorSetOption(collator->get(), bit, true, &status);
    const int32_t order = collator->compare(unitsFromHex(fields[2]), unitsFromHex(fields[3]), &status);
    // Reduces the order to its sign: a positive value gives 1 - 0 = 1, a negative one 0 - 1 = -1,
    // and zero stays 0.
    EXPECT_EQ((order > 0) - (order < 0), std::stoi(fields[4]));
    EXPECT_EQ(status, kNoError);
  }
}

TEST(IcuCollationTest, OptionsAndModes) {
  Collator collator("fr-FR");
  LocaleStatus status = kNoError;
  // Matching mode turns on the five ignore flags together but leaves numeric comparison off.
  collatorSetMode(collator.get(), kMatchingMode, &status);
  EXPECT_EQ(status, kNoError);
  for (int32_t bit : {kIgnoreCase, kIgnoreDiacritics, kIgnoreKanaType, kIgnoreSymbols, kIgnoreCharacterWidth})
    EXPECT_EQ(collatorGetOption(collator.get(), bit, &status), 1);
  EXPECT_EQ(collatorGetOption(collator.get(), kNumericComparison, &status), 0);
  collatorSetMode(collator.get(), 2, &status);
  EXPECT_EQ(status, kIllegalArgumentError);
  collatorSetMode(collator.get(), kSortingMode, &status);
  EXPECT_EQ(collator->options, 0);

  // ignoreSymbols has no ICU counterpart: reported, yet kept.
  collatorSetOption(collator.get(), kIgnoreSymbols, true, &status);
  EXPECT_EQ(status, kUnsupportedError);
  EXPECT_EQ(collatorGetOption(collator.get(), kIgnoreSymbols, &status), 1);
  EXPECT_EQ(status, kNoError);
  // No bit, two bits at once, a single bit outside the known flags, and all bits set: a selector
  // must be exactly one known flag.
  for (int32_t bad : {0, 3, 64, -1}) {
    collatorSetOption(collator.get(), bad, true, &status);
    EXPECT_EQ(status, kIllegalArgumentError);
    EXPECT_EQ(collatorGetOption(collator.get(), bad, &status), 0);
    EXPECT_EQ(status, kIllegalArgumentError);
  }
  // Only the symbol flag set above remains, so the rejected selectors changed nothing.
  EXPECT_EQ(collator->options, kIgnoreSymbols);
}

TEST(IcuCollationTest, CompareEdges) {
  Collator collator("en");
  LocaleStatus status = kNoError;
  EXPECT_EQ(collator.compare(u"", u""), 0);
  EXPECT_EQ(collator.compare(u"", u"a"), -1);
  EXPECT_EQ(collator.compare(u"a", u""), 1);
  EXPECT_EQ(collator.compare(u"a", u"b"), -1);
  EXPECT_EQ(collatorEquals(collator.get(), u"", -1, u"", -1, &status), 1);
  // A length of -1 reads to the NUL; a given length stops at an earlier NUL.
  EXPECT_EQ(collatorCompare(collator.get(), u"ab", -1, u"ab\0c", 4, &status), 0);
  // A null text is an error even with length 0. The returned 0 also means equal, so only the
  // status tells the two apart.
  EXPECT_EQ(collatorCompare(collator.get(), nullptr, 0, u"a", 1, &status), 0);
  EXPECT_EQ(status, kIllegalArgumentError);
  EXPECT_EQ(collatorEquals(nullptr, u"a", 1, u"a", 1, &status), 0);
  EXPECT_EQ(status, kIllegalArgumentError);

  // Type 1 yields the resolved locale, en-US for the requested en. The returned record belongs to
  // the caller, who must close it.
  LocaleRecord* actual = collatorGetLocale(collator.get(), 1, &status);
  EXPECT_EQ(actual->name, "en-US");
  localeClose(actual);
}

class CaseMapperFixture {
 public:
  explicit CaseMapperFixture(const char* name) : mapper(openForName(caseMapperOpen, name)) {}
  ~CaseMapperFixture() { caseMapperClose(mapper); }
  // Measures first, then fills a buffer of exactly that size: for straße the answer is 8, seven
  // letters of STRASSE plus the NUL, and the result is cut back to 7. A failed measurement returns
  // an empty text, which is also a valid mapping, so callers must check the status.
  std::u16string map(bool upper, std::u16string_view text, LocaleStatus& status) const {
    auto function = upper ? toUpperCaseLocalized : toLowerCaseLocalized;
    const int32_t length = static_cast<int32_t>(text.size());
    const int32_t needed = function(mapper, nullptr, 0, text.data(), length, &status);
    if (status != kNoError) return {};
    // The x filler makes any text unit the mapper fails to write visible in the comparison.
    std::u16string out(static_cast<size_t>(needed), u'x');
    EXPECT_EQ(function(mapper, out.data(), needed, text.data(), length, &status), needed);
    out.resize(static_cast<size_t>(needed - 1));
    return out;
  }
  CaseMapper* mapper;
};

TEST(IcuCollationTest, CaseMappingFollowsTheLocale) {
  // Mapping can change the length: ß becomes two letters, and the Lithuanian row turns one unit
  // into three. Output must therefore be measured, never sized from the input.
  struct Case {
    const char* locale;
    bool upper;
    const char16_t* text;
    const char16_t* mapped;
  } cases[] = {
      {"tr", true, u"i", u"\u0130"},
      {"tr", false, u"I", u"\u0131"},
      {"en", true, u"i", u"I"},
      {"en", false, u"I", u"i"},
      {"de", true, u"stra\u00DFe", u"STRASSE"},
      {"az", true, u"i", u"\u0130"},
      {"lt", false, u"\u00CC", u"i\u0307\u0300"},
      {"el", true, u"\u03AC", u"\u0391"},
      {"en", false, u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    CaseMapperFixture fixture(c.locale);
    // Starting with a warning in the slot lets the final check prove that the mapping calls clear
    // it.
    LocaleStatus status = kUsingFallbackWarning;
    EXPECT_EQ(fixture.map(c.upper, c.text, status), c.mapped);
    EXPECT_EQ(status, kNoError);
  }
}

TEST(IcuCollationTest, CaseMappingBuffers) {
  CaseMapperFixture german("de");
  LocaleStatus status = kNoError;
  const char16_t* text = u"stra\u00DFe";
  char16_t buffer[8];
  EXPECT_EQ(toUpperCaseLocalized(german.mapper, nullptr, 0, text, -1, &status), 8);
  EXPECT_EQ(toUpperCaseLocalized(german.mapper, buffer, 7, text, -1, &status), 0);  // one unit short
  EXPECT_EQ(status, kBufferOverflowError);
  EXPECT_EQ(buffer[0], u'\0');
  EXPECT_EQ(toUpperCaseLocalized(german.mapper, buffer, 8, text, -1, &status), 8);
  EXPECT_EQ(std::u16string(buffer), u"STRASSE");
  // A negative capacity is reported as a number overflow here, whereas copyOutText answers it with
  // kIllegalArgumentError.
  EXPECT_EQ(toLowerCaseLocalized(german.mapper, buffer, -1, text, -1, &status), 0);
  EXPECT_EQ(status, kNumberOverflowError);
  EXPECT_EQ(toLowerCaseLocalized(german.mapper, nullptr, 4, text, -1, &status), 0);
  EXPECT_EQ(status, kIllegalArgumentError);
  EXPECT_EQ(toLowerCaseLocalized(german.mapper, buffer, 8, nullptr, -1, &status), 0);
  EXPECT_EQ(status, kIllegalArgumentError);
  EXPECT_EQ(toLowerCaseLocalized(nullptr, buffer, 8, text, -1, &status), 0);
  EXPECT_EQ(status, kIllegalArgumentError);
  // Empty input is valid and yields 1, the NUL alone; the error left by the preceding call is
  // cleared.
  EXPECT_EQ(toLowerCaseLocalized(german.mapper, buffer, 8, u"", 0, &status), 1);
  EXPECT_EQ(status, kNoError);

  LocaleRecord* requested = caseMapperGetLocale(german.mapper, 2, &status);
  EXPECT_EQ(requested->name, "de");
  localeClose(requested);
}

}  // namespace
}  // namespace platform::icu::test
