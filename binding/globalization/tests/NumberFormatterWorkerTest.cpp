// The formatter natives' logic over the number-format service: the status
// each call leaves (getters leave it, setters and formatting set it),
// "NaN", texts longer than the first buffer, the whole-text rule of
// parseNumber against the spans of parse, the currency setters and the
// available names. Expected texts are ICU 72's for en-US.
#include "binding/globalization/NumberFormatterWorker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace player::globalization::test {
namespace {

namespace icu = platform::icu;

// Opens a formatter for one style. The check in the constructor is non-fatal, so a failed open is
// reported but the test body still runs.
struct Worker {
  explicit Worker(int32_t style, const char16_t* name = u"en-US") {
    EXPECT_FALSE(worker.init(name, style)) << "opens";
  }
  // Returned as std::string so that EXPECT_EQ against a literal compares characters, not
  // addresses.
  std::string status() const { return worker.lastOperationStatus(); }
  std::u16string text(int32_t selector) {
    std::u16string out;
    EXPECT_FALSE(worker.getTextAttributeOrSymbol(selector, out));
    return out;
  }
  NumberFormatterWorker worker;
};

TEST(NumberFormatterWorkerTest, GettersLeaveTheStatusAndSettersReportIntoIt) {
  Worker number(icu::kDecimalStyle);
  EXPECT_EQ(number.status(), "noError");
  // 5 is refused for this attribute: the status changes and the old value 1 stays. The getters
  // below then run with a failure in place, which shows that they leave it alone.
  number.worker.setAttribute(icu::kNegativeNumberFormatAttribute, 5);
  EXPECT_EQ(number.status(), "invalidAttrValue");
  EXPECT_EQ(number.worker.attribute(icu::kNegativeNumberFormatAttribute), 1) << "the value stays";
  EXPECT_EQ(number.text(icu::kDecimalSeparatorSymbol), u".");
  EXPECT_EQ(number.text(kGroupingPatternProperty), u"3;*");
  EXPECT_EQ(number.worker.attribute(icu::kFractionalDigitsAttribute), 3);
  EXPECT_EQ(number.status(), "invalidAttrValue") << "getters do not change it";
  // A pattern that stops after the semicolon is refused as a whole, so the previous one stays in
  // force.
  number.worker.setTextAttributeOrSymbol(kGroupingPatternProperty, u"3;");
  EXPECT_EQ(number.status(), "illegalArgumentError");
  EXPECT_EQ(number.text(kGroupingPatternProperty), u"3;*");
  // The group nearest the point has three digits and the ones before it repeat with two, so
  // 1234567 splits from the right into 567, 34 and 12.
  number.worker.setTextAttributeOrSymbol(kGroupingPatternProperty, u"3;2;*");
  EXPECT_EQ(number.status(), "noError");
  std::u16string out;
  EXPECT_FALSE(number.worker.formatInt(1234567, out));
  EXPECT_EQ(out, u"12,34,567");
  // 4000000000 is above the largest int32_t, 2147483647, so a path through the signed type would
  // print a negative number.
  EXPECT_FALSE(number.worker.formatUint(4000000000u, out));
  EXPECT_EQ(out, u"4,00,00,00,000");
  // The attribute is the code point of the digit zero; the others follow from it, so 12 comes out
  // as 0x0660 + 1 and 0x0660 + 2.
  number.worker.setAttribute(icu::kDigitsTypeAttribute, 0x0660);
  EXPECT_EQ(number.worker.formatNumber(12, 0), u"\u0661\u0662");
}

TEST(NumberFormatterWorkerTest, NaNLeavesTheStatusAndLongTextsComeBackWhole) {
  Worker number(icu::kDecimalStyle);
  number.worker.setAttribute(icu::kTrailingZerosAttribute, 1);
  // Refused on purpose, to leave a failure in the status that formatting NaN must not clear.
  number.worker.setAttribute(icu::kFractionalDigitsAttribute, -1);
  ASSERT_EQ(number.status(), "illegalArgumentError");
  EXPECT_EQ(number.worker.formatNumber(std::nan(""), 0), u"NaN");
  EXPECT_EQ(number.status(), "illegalArgumentError");
  number.worker.setAttribute(icu::kFractionalDigitsAttribute, 900);
  const std::u16string text = number.worker.formatNumber(1e300, 0);
  EXPECT_EQ(text.size(), 1302u) << "301 digits, 100 separators, the point and 900 zeros";
  EXPECT_EQ(text.substr(text.size() - 3), u"000");
  EXPECT_EQ(number.status(), "noError");
  std::u16string out;
  EXPECT_FALSE(number.worker.formatInt(-1, out));
  // Integers use the fraction settings too: two characters for "-1", one for the point and 900
  // zeros.
  EXPECT_EQ(out.size(), 903u);
}

TEST(NumberFormatterWorkerTest, ParseNumberNeedsTheWholeTextAndParseGivesTheSpan) {
  Worker number(icu::kDecimalStyle);
  // The span is half-open and counts from the start of the untrimmed text: "  12  " gives 2 to 4.
  // With "12 apples", parseNumber fails on the rest while parse returns 12 with the span 0 to 2.
  // Empty text has its own status, apart from text without a number.
  struct Case {
    std::u16string text;
    double whole;  // parseNumber; NaN for none
    const char* wholeStatus;
    double value;  // parse
    int32_t start;
    int32_t end;
  } cases[] = {
      {u"  12  ", 12, "noError", 12, 2, 4},
      {u"-1,234.5", -1234.5, "noError", -1234.5, 0, 8},
      {u"12 apples", NAN, "parseError", 12, 0, 2},
      {u"abc", NAN, "parseError", NAN, kNoIndex, kNoIndex},
      {u"", NAN, "illegalArgumentError", NAN, kNoIndex, kNoIndex},
  };
  for (const Case& c : cases) {
    // The texts are plain ASCII, so narrowing each char16_t loses nothing.
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    const double whole = number.worker.parseNumber(c.text);
    // NaN never equals itself, so whether there is a value is compared first and the value only
    // when one is expected.
    EXPECT_EQ(std::isnan(whole), std::isnan(c.whole));
    if (!std::isnan(c.whole)) {
      EXPECT_EQ(whole, c.whole);
    }
    // This is the status of parseNumber, so it is read before parse is called on the same
    // formatter.
    EXPECT_EQ(number.status(), c.wholeStatus);
    const NumberFormatterWorker::NumberParse found = number.worker.parse(c.text);
    EXPECT_EQ(std::isnan(found.value), std::isnan(c.value));
    if (!std::isnan(c.value)) {
      EXPECT_EQ(found.value, c.value);
    }
    EXPECT_EQ(found.startIndex, c.start);
    EXPECT_EQ(found.endIndex, c.end);
  }
}

TEST(NumberFormatterWorkerTest, CurrencyCodeSymbolAndParse) {
  Worker currency(icu::kCurrencyStyle);
  // The second argument picks the form: nonzero writes the currency code and a no-break space,
  // zero writes the symbol.
  EXPECT_EQ(currency.worker.formatNumber(1234.5, 1), u"USD\u00A01,234.50");
  EXPECT_EQ(currency.worker.formatNumber(1234.5, 0), u"$1,234.50");
  currency.worker.setCurrency(u"eur", u"\u20AC");
  EXPECT_EQ(currency.status(), "illegalArgumentError");
  EXPECT_EQ(currency.text(icu::kCurrencySymbolSymbol), u"$") << "a refused code leaves the symbol";
  currency.worker.setCurrency(u"EUR", u"\u20AC");
  EXPECT_EQ(currency.status(), "noError");
  EXPECT_EQ(currency.text(icu::kCurrencyCodeSymbol), u"EUR");
  EXPECT_EQ(currency.worker.formatNumber(2, 0), u"\u20AC2.00");

  const std::u16string longSymbol(100, u'x');
  currency.worker.setTextAttributeOrSymbol(icu::kCurrencySymbolSymbol, longSymbol);
  ASSERT_EQ(currency.status(), "noError");
  EXPECT_EQ(currency.text(icu::kCurrencySymbolSymbol), longSymbol) << "read through an exact buffer";
  // Another deliberate failure, so that noError after the next call can only come from that call.
  currency.worker.setAttribute(icu::kNegativeNumberFormatAttribute, 9);
  ASSERT_EQ(currency.status(), "invalidAttrValue");
  bool safe = false;
  // The answer comes through the second argument; the return value is only the error. The code is
  // compared with EUR, set above, so "eur" is a valid question with the answer no.
  EXPECT_FALSE(currency.worker.formattingWithCurrencySymbolIsSafe(u"eur", safe));
  EXPECT_FALSE(safe) << "case-sensitive";
  EXPECT_EQ(currency.status(), "noError");
  EXPECT_FALSE(currency.worker.formattingWithCurrencySymbolIsSafe(u"EUR", safe));
  EXPECT_TRUE(safe);

  // The symbol is still the hundred x characters, so the amount is recognised by its code. Spaces
  // around the text and between code and number are accepted and left out of the returned string.
  const NumberFormatterWorker::CurrencyParse amount = currency.worker.parseCurrency(u" EUR 12.5 ");
  EXPECT_EQ(amount.value, 12.5);
  EXPECT_EQ(amount.currencyString, u"EUR");
  // Without an amount the value is NaN and the currency string is empty, with parseError in the
  // status.
  const NumberFormatterWorker::CurrencyParse none = currency.worker.parseCurrency(u"none");
  EXPECT_TRUE(std::isnan(none.value));
  EXPECT_EQ(none.currencyString, u"");
  EXPECT_EQ(currency.status(), "parseError");
}

TEST(NumberFormatterWorkerTest, LocalesAndAvailableNames) {
  // en-ZZ is replaced by en-US, which leaves a warning, not an error. The order of the parses
  // below matters: the warning survives a success, but once a parse has failed, the next success
  // reports noError.
  Worker number(icu::kDecimalStyle, u"en-ZZ");
  EXPECT_EQ(number.status(), "usingFallbackWarning");
  EXPECT_EQ(number.worker.parseNumber(u" 12 "), 12);
  EXPECT_EQ(number.status(), "usingFallbackWarning") << "a whole-text match keeps the substitution's warning";
  EXPECT_TRUE(std::isnan(number.worker.parseNumber(u"x")));
  EXPECT_EQ(number.status(), "parseError");
  EXPECT_EQ(number.worker.parseNumber(u"12"), 12);
  EXPECT_EQ(number.status(), "noError") << "a failure is not kept";
  EXPECT_EQ(number.worker.requestedLocaleIDName(), u"en-ZZ");
  EXPECT_EQ(number.worker.actualLocaleIDName(), u"en-US");
  std::vector<std::u16string> numberNames, currencyNames;
  EXPECT_FALSE(NumberFormatterWorker::getAvailableLocaleIDNames(" NumberFormatter.getAvailableLocaleIDNames",
                                                                numberNames));
  EXPECT_FALSE(NumberFormatterWorker::getAvailableLocaleIDNames(
      " CurrencyFormatter.getAvailableLocaleIDNames", currencyNames));
  // The two callers differ only in the name they pass, which must not affect the list.
  EXPECT_EQ(numberNames, currencyNames);
  EXPECT_NE(std::find(numberNames.begin(), numberNames.end(), u"en-US"), numberNames.end());
}

}  // namespace
}  // namespace player::globalization::test
