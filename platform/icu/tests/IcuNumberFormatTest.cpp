// The number-format service: attributes and symbols accepted and refused,
// the locale's defaults (ICU 72's answers for en-US and de-DE), grouping
// patterns, native digits, the currency text with code or symbol, the
// text-out protocol, and the number and currency parsers' edge cases.
#include "platform/icu/IcuNumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace platform::icu::test {
namespace {

// Owns one handle for the length of a scope. Copying is ruled out, since two owners would close
// the same handle twice. The helpers start from a fresh status in each call, so a code from an
// earlier step cannot reach a later check.
class Formatter {
 public:
  // Both opens report into the same member, which a test can read afterwards. The record is closed
  // at once, so the handle must not need it any more.
  Formatter(const char* name, int32_t style) {
    LocaleRecord* record = localeOpen(name, &openStatus_);
    handle_ = numberFormatOpen(style, record, nullptr, &openStatus_);
    localeClose(record);
  }
  ~Formatter() { numberFormatClose(handle_); }
  Formatter(const Formatter&) = delete;
  Formatter& operator=(const Formatter&) = delete;

  NumberFormatHandle* get() const { return handle_; }
  LocaleStatus openStatus() const { return openStatus_; }

  // Returns the code instead of checking it, because many tests expect a refusal.
  LocaleStatus set(int32_t selector, int32_t value) {
    LocaleStatus status = kNoError;
    numberFormatSetAttribute(handle_, selector, value, &status);
    return status;
  }
  // The status is dropped here; a selector the service does not know shows as the value -1.
  int32_t attribute(int32_t selector) {
    LocaleStatus status = kNoError;
    return numberFormatGetAttribute(handle_, selector, &status);
  }
  // The length goes along with the text, so the view needs no NUL, and an empty view is passed as
  // length 0.
  LocaleStatus setSymbol(int32_t selector, std::u16string_view text) {
    LocaleStatus status = kNoError;
    numberFormatSetSymbol(handle_, selector, text.data(), int32_t(text.size()), &status);
    return status;
  }
  std::u16string symbol(int32_t selector) {
    char16_t buffer[256];
    LocaleStatus status = kNoError;
    numberFormatGetSymbol(handle_, selector, buffer, 256, &status);
    EXPECT_EQ(status, kNoError);
    return buffer;
  }
  LocaleStatus setPattern(std::u16string_view text) {
    LocaleStatus status = kNoError;
    numberFormatSetGroupingPattern(handle_, kGroupingPatternSelector, text.data(), int32_t(text.size()),
                                   &status);
    return status;
  }
  std::u16string pattern() {
    char16_t buffer[64];
    LocaleStatus status = kNoError;
    numberFormatGetGroupingPattern(handle_, kGroupingPatternSelector, buffer, 64, &status);
    EXPECT_EQ(status, kNoError);
    return buffer;
  }
  // Measures with capacity 0, then fills a string of exactly that size and takes the NUL off. Both
  // calls have to get the same useCurrencyCode, because the texts differ in length: 1234.5 takes
  // 12 units with "USD" and 9 with "$".
  std::u16string format(double value, int32_t useCurrencyCode = 1) {
    LocaleStatus status = kNoError;
    const int32_t needed = numberFormatFormatDouble(handle_, value, nullptr, 0, useCurrencyCode, &status);
    std::u16string text(size_t(needed), u'\0');
    numberFormatFormatDouble(handle_, value, text.data(), needed, useCurrencyCode, &status);
    EXPECT_EQ(status, kNoError);
    text.resize(size_t(needed - 1));
    return text;
  }

 private:
  LocaleStatus openStatus_ = kNoError;
  NumberFormatHandle* handle_ = nullptr;
};

TEST(IcuNumberFormatTest, OpenRefusesUnknownStylesAndResolvesTheLocale) {
  LocaleStatus status = kNoError;
  EXPECT_EQ(numberFormatOpen(3, nullptr, nullptr, &status), nullptr);
  EXPECT_EQ(status, kIllegalArgumentError);
  Formatter english("en-US", kDecimalStyle);
  ASSERT_NE(english.get(), nullptr);
  // Copied because the check takes a pointer. A warning from the opening would pass; a failure
  // would not.
  status = english.openStatus();
  EXPECT_FALSE(statusIsFailure(&status));
  LocaleRecord* requested = numberFormatGetLocale(english.get(), 2, &status);
  ASSERT_NE(requested, nullptr);
  EXPECT_EQ(requested->name, "en-US");
  localeClose(requested);
}

// What ICU 72 gives en-US and de-DE.
TEST(IcuNumberFormatTest, UnsetPropertiesReadTheLocalesDefaults) {
  Formatter decimal("en-US", kDecimalStyle);
  Formatter currency("en-US", kCurrencyStyle);
  Formatter german("de-DE", kCurrencyStyle);
  // The rows refer to formatters that live outside the table, so one handle serves several rows.
  // That works because reading an attribute changes nothing.
  struct Case {
    Formatter& formatter;
    int32_t selector;
    int32_t value;
  } attributes[] = {
      {decimal, kFractionalDigitsAttribute, 3},
      {currency, kFractionalDigitsAttribute, 2},
      {decimal, kUseGroupingAttribute, 1},
      {decimal, kDigitsTypeAttribute, 0x30},
      {decimal, kLeadingZeroAttribute, 1},
      {decimal, kTrailingZerosAttribute, 0},
      {currency, kTrailingZerosAttribute, 1},
      {decimal, kNegativeNumberFormatAttribute, 1},
      {currency, kNegativeCurrencyFormatAttribute, 1},
      {currency, kPositiveCurrencyFormatAttribute, 0},
      {german, kNegativeCurrencyFormatAttribute, 8},
      {german, kPositiveCurrencyFormatAttribute, 3},
  };
  for (const Case& c : attributes) EXPECT_EQ(c.formatter.attribute(c.selector), c.value) << c.selector;
  EXPECT_EQ(decimal.symbol(kDecimalSeparatorSymbol), u".");
  EXPECT_EQ(decimal.symbol(kGroupingSeparatorSymbol), u",");
  EXPECT_EQ(decimal.symbol(kMinusSignSymbol), u"-");
  EXPECT_EQ(currency.symbol(kCurrencyCodeSymbol), u"USD");
  EXPECT_EQ(currency.symbol(kCurrencySymbolSymbol), u"$");
  // The separators for currency amounts have selectors of their own, apart from those for plain
  // numbers.
  EXPECT_EQ(german.symbol(kCurrencyDecimalSeparatorSymbol), u",");
  EXPECT_EQ(german.symbol(kCurrencyGroupingSeparatorSymbol), u".");
  EXPECT_EQ(german.symbol(kCurrencySymbolSymbol), u"\u20AC");
  EXPECT_EQ(german.symbol(kCurrencyCodeSymbol), u"EUR") << "resolved to the regional locale";
  // The pattern reads from the right: a group of three digits, and "*" repeats it.
  EXPECT_EQ(decimal.pattern(), u"3;*");
}

TEST(IcuNumberFormatTest, AttributesAcceptedAndRefused) {
  // After a refusal the old value reads back. A digit zero needs nine more code points after it:
  // 0x10FFF6 + 9 is 0x10FFFF, the last there is, so 0x10FFF7 is refused, as are a surrogate and
  // 0xFFFE. The switches turn any nonzero value into 1. The sign formats run from 0 to 4, 15 and
  // 3, and selector 8 does not exist.
  struct Case {
    int32_t selector;
    int32_t value;
    LocaleStatus status;
    int32_t readBack;
  } cases[] = {
      {kFractionalDigitsAttribute, 0, kNoError, 0},
      {kFractionalDigitsAttribute, 7, kNoError, 7},
      {kFractionalDigitsAttribute, -1, kIllegalArgumentError, 3},
      {kFractionalDigitsAttribute, 40000, kInvalidAttrValue, 3},
      {kUseGroupingAttribute, 5, kNoError, 1},
      {kUseGroupingAttribute, 0, kNoError, 0},
      {kDigitsTypeAttribute, 0x0660, kNoError, 0x0660},
      {kDigitsTypeAttribute, 0xD800, kInvalidAttrValue, 0x30},
      {kDigitsTypeAttribute, 0xFFFE, kInvalidAttrValue, 0x30},
      {kDigitsTypeAttribute, 0x10FFF7, kInvalidAttrValue, 0x30},
      {kDigitsTypeAttribute, 0x10FFF6, kNoError, 0x10FFF6},
      {kLeadingZeroAttribute, 0, kNoError, 0},
      {kTrailingZerosAttribute, 3, kNoError, 1},
      {kNegativeNumberFormatAttribute, 4, kNoError, 4},
      {kNegativeNumberFormatAttribute, 5, kInvalidAttrValue, 1},
      {kNegativeCurrencyFormatAttribute, 15, kNoError, 15},
      {kNegativeCurrencyFormatAttribute, 16, kInvalidAttrValue, 1},
      {kPositiveCurrencyFormatAttribute, 3, kNoError, 3},
      {kPositiveCurrencyFormatAttribute, 4, kInvalidAttrValue, 0},
      {8, 0, kIllegalArgumentError, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.selector << " := " << c.value);
    Formatter formatter("en-US", kCurrencyStyle);
    // The currency default is 2 digits. Setting 3 first makes the value after a refusal
    // recognisable as the one set before, not the locale's.
    if (c.selector == kFractionalDigitsAttribute && c.status != kNoError) formatter.set(c.selector, 3);
    EXPECT_EQ(formatter.set(c.selector, c.value), c.status);
    EXPECT_EQ(formatter.attribute(c.selector), c.readBack);
  }
}

TEST(IcuNumberFormatTest, SignFormatsAreRefusedForTheIndianLocalesThatRestrictThem) {
  Formatter indian("en-IN", kCurrencyStyle);
  LocaleStatus status = kNoError;
  LocaleRecord* actual = numberFormatGetLocale(indian.get(), 1, &status);
  // The refusals below depend on the locale that was resolved, so the test stops if that is not
  // "en-IN".
  ASSERT_EQ(actual->name, "en-IN");
  localeClose(actual);
  for (int32_t selector :
       {kNegativeNumberFormatAttribute, kNegativeCurrencyFormatAttribute, kPositiveCurrencyFormatAttribute})
    EXPECT_EQ(indian.set(selector, 1), kUnsupportedError) << selector;
  EXPECT_EQ(indian.set(kFractionalDigitsAttribute, 1), kNoError);
  // Three digits at the right end, then groups of two.
  EXPECT_EQ(indian.pattern(), u"3;2;*") << "the locale's secondary grouping";
}

TEST(IcuNumberFormatTest, SymbolsAcceptedAndRefused) {
  // A currency code is exactly three upper-case letters, a separator has one to three units, and a
  // currency symbol has at most 127. A refused text leaves the symbol that was there, which is the
  // locale's since each round has a new handle.
  struct Case {
    int32_t selector;
    std::u16string text;
    LocaleStatus status;
    std::u16string readBack;
  } cases[] = {
      {kCurrencyCodeSymbol, u"usd", kIllegalArgumentError, u"USD"},
      {kCurrencyCodeSymbol, u"US", kIllegalArgumentError, u"USD"},
      {kCurrencyCodeSymbol, u"EURO", kIllegalArgumentError, u"USD"},
      {kCurrencyCodeSymbol, u"EUR", kNoError, u"EUR"},
      {kDecimalSeparatorSymbol, u"", kIllegalArgumentError, u"."},
      {kDecimalSeparatorSymbol, u"::::", kIllegalArgumentError, u"."},
      {kDecimalSeparatorSymbol, u":::", kNoError, u":::"},
      {kMinusSignSymbol, u"\u2212", kNoError, u"\u2212"},
      {kCurrencySymbolSymbol, std::u16string(127, u'x'), kNoError, std::u16string(127, u'x')},
      {kCurrencySymbolSymbol, std::u16string(128, u'x'), kIllegalArgumentError, u"$"},
      {kCurrencyGroupingSeparatorSymbol, u"'", kNoError, u"'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.selector << " := " << c.text.size() << " units");
    Formatter formatter("en-US", kCurrencyStyle);
    EXPECT_EQ(formatter.setSymbol(c.selector, c.text), c.status);
    EXPECT_EQ(formatter.symbol(c.selector), c.readBack);
  }
  Formatter formatter("en-US", kDecimalStyle);
  LocaleStatus status = kNoError;
  numberFormatSetSymbol(formatter.get(), 7, u".", 1, &status);
  EXPECT_EQ(status, kIllegalArgumentError);
  // A null text with a length above 0 is refused and the point stays. The next call then replaces
  // it and clears the code left in the status.
  numberFormatSetSymbol(formatter.get(), kDecimalSeparatorSymbol, nullptr, 1, &status);
  EXPECT_EQ(status, kIllegalArgumentError);
  numberFormatSetSymbol(formatter.get(), kDecimalSeparatorSymbol, u"!", -1, &status);
  EXPECT_EQ(status, kNoError) << "a length of -1 is counted";
  EXPECT_EQ(formatter.format(1.5), u"1!5");
}

TEST(IcuNumberFormatTest, GroupingPatterns) {
  // Sizes count from the right, and "*" repeats the last one. Without it "3" makes a single group:
  // 1234,567. Of "1;2;3;4;5" the first two sizes show, the second repeating: 7, then 56, 34 and
  // 12. Sizes have one digit from 1 to 9 with ";" between them, so "12", "0;3", a ";" at the end,
  // "3*" and "*" in front are refused.
  struct Case {
    std::u16string pattern;
    LocaleStatus status;
    std::u16string formatted;  // 1234567 in en-US
  } cases[] = {
      {u"3;2;*", kNoError, u"12,34,567"},
      {u"3;*", kNoError, u"1,234,567"},
      {u"3", kNoError, u"1234,567"},
      {u"2;*", kNoError, u"1,23,45,67"},
      {u"*", kNoError, u"1,234,567"},
      {u"1;2;3;4;5", kNoError, u"12,34,56,7"},
      {u"3;", kIllegalArgumentError, u"1,234,567"},
      {u"0;3", kIllegalArgumentError, u"1,234,567"},
      {u"12", kIllegalArgumentError, u"1,234,567"},
      {u"3*", kIllegalArgumentError, u"1,234,567"},
      {u"*;3", kIllegalArgumentError, u"1,234,567"},
      {u"", kIllegalArgumentError, u"1,234,567"},
      {u"1;2;3;4;5;", kIllegalArgumentError, u"1,234,567"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern.begin(), c.pattern.end()));
    Formatter formatter("en-US", kDecimalStyle);
    EXPECT_EQ(formatter.setPattern(c.pattern), c.status);
    // An accepted pattern reads back as it was written, even where the text does not use all of
    // its sizes. A refused one leaves the locale's.
    EXPECT_EQ(formatter.pattern(), c.status == kNoError ? c.pattern : u"3;*");
    EXPECT_EQ(formatter.format(1234567), c.formatted);
  }
  Formatter formatter("en-US", kDecimalStyle);
  LocaleStatus status = kNoError;
  numberFormatSetGroupingPattern(formatter.get(), 0, u"3;*", 3, &status);
  EXPECT_EQ(status, kIllegalArgumentError) << "the only selector is 1";
}

TEST(IcuNumberFormatTest, NativeDigitsReplaceTheLocalesDigits) {
  // The digits type is the code point of the zero, and digit n is that plus n: 0x0660 makes 12
  // into U+0661 U+0662, and 0x41 makes 109 into "BAJ". For 0x104A0 each digit is a surrogate pair.
  // The sign and the decimal separator stay the locale's.
  struct Case {
    int32_t digitsType;
    double value;
    std::u16string formatted;
  } cases[] = {
      {0x0660, 12, u"\u0661\u0662"},
      {0x0966, -105.5, u"-\u0967\u0966\u096B.\u096B"},
      {0x104A0, 7, u"\U000104A7"},
      {0x41, 109, u"BAJ"},  // not a digit zero: the locale's digits are replaced
      {0x30, 12, u"12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digitsType);
    Formatter formatter("en-US", kDecimalStyle);
    ASSERT_EQ(formatter.set(kDigitsTypeAttribute, c.digitsType), kNoError);
    EXPECT_EQ(formatter.format(c.value), c.formatted);
  }
}

TEST(IcuNumberFormatTest, DigitCountsAndSignFormatsShapeTheText) {
  Formatter formatter("en-US", kDecimalStyle);
  // The settings below build on each other, so the order of the lines matters. This first text
  // still has the defaults: three fraction digits, which round .5678 to .568, and grouping.
  EXPECT_EQ(formatter.format(-1234.5678), u"-1,234.568");
  formatter.set(kFractionalDigitsAttribute, 2);
  formatter.set(kTrailingZerosAttribute, 1);
  formatter.set(kLeadingZeroAttribute, 0);
  formatter.set(kUseGroupingAttribute, 0);
  EXPECT_EQ(formatter.format(1234.5), u"1234.50");
  EXPECT_EQ(formatter.format(0.5), u".50");
  const std::u16string negative[] = {u"(1234.50)", u"-1234.50", u"- 1234.50", u"1234.50-", u"1234.50 -"};
  // The loop leaves the handle at format 4, the minus at the end after a space. The texts with "~"
  // below depend on that.
  for (int32_t index = 0; index < 5; ++index) {
    ASSERT_EQ(formatter.set(kNegativeNumberFormatAttribute, index), kNoError);
    EXPECT_EQ(formatter.format(-1234.5), negative[index]) << index;
  }
  formatter.setSymbol(kMinusSignSymbol, u"~");
  EXPECT_EQ(formatter.format(-2), u"2.00 ~");
  LocaleStatus status = kNoError;
  char16_t buffer[8];
  // "7.00 ~" has six units and the NUL makes seven, so eight are enough.
  EXPECT_EQ(numberFormatFormatInt(formatter.get(), -7, buffer, 8, &status), 7);
  EXPECT_EQ(std::u16string(buffer), u"7.00 ~");
  // The value is above the signed 32-bit range, so it has to go through the unsigned call.
  // "4000000000.00" has 13 units and needs 14 with the NUL, too many for this buffer.
  EXPECT_EQ(numberFormatFormatUint(formatter.get(), 4000000000u, buffer, 8, &status), 0);
  EXPECT_EQ(status, kBufferOverflowError);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(numberFormatFormatUint(formatter.get(), 4000000000u, nullptr, 0, &status), 14);
  EXPECT_EQ(status, kNoError) << "capacity 0 measures";
  numberFormatFormatDouble(formatter.get(), 1, nullptr, 4, 1, &status);
  EXPECT_EQ(status, kIllegalArgumentError);
}

// ICU puts a no-break space between a currency code and the digits.
TEST(IcuNumberFormatTest, CurrencyTextIsTheCodeOrTheSymbol) {
  Formatter formatter("en-US", kCurrencyStyle);
  EXPECT_EQ(formatter.format(1234.5, 1), u"USD\u00A01,234.50");
  EXPECT_EQ(formatter.format(1234.5, 0), u"$1,234.50");
  // Formatting with the symbol must leave nothing behind on the handle: the next text with the
  // code equals the first one.
  EXPECT_EQ(formatter.format(1234.5, 1), u"USD\u00A01,234.50") << "rests with the code";
  // From here the handle keeps its settings. Format 14 puts the amount in brackets with the symbol
  // in front, and format 3 puts the symbol behind a positive amount.
  ASSERT_EQ(formatter.set(kNegativeCurrencyFormatAttribute, 14), kNoError);
  EXPECT_EQ(formatter.format(-3, 0), u"($ 3.00)");
  ASSERT_EQ(formatter.set(kPositiveCurrencyFormatAttribute, 3), kNoError);
  EXPECT_EQ(formatter.format(3, 1), u"3.00 USD");
  ASSERT_EQ(formatter.setSymbol(kCurrencyCodeSymbol, u"EUR"), kNoError);
  ASSERT_EQ(formatter.setSymbol(kCurrencySymbolSymbol, u"\u20AC"), kNoError);
  ASSERT_EQ(formatter.setSymbol(kCurrencyDecimalSeparatorSymbol, u","), kNoError);
  EXPECT_EQ(formatter.format(3.25, 0), u"3,25 \u20AC");
  // The sign format holds for the code as well as for the symbol, and the separator set for
  // currency amounts is used in both.
  EXPECT_EQ(formatter.format(-3.25, 1), u"(EUR 3,25)");
}

TEST(IcuNumberFormatTest, LongTextsGoThroughTheMeasuringCall) {
  Formatter formatter("en-US", kDecimalStyle);
  formatter.set(kFractionalDigitsAttribute, 900);
  formatter.set(kTrailingZerosAttribute, 1);
  const std::u16string text = formatter.format(1e300);
  // 1e300 has 301 digits before the point. They take 100 separators, then come the point and 900
  // zeros, 1302 units in all. Since 301 leaves 1 when divided by 3, the first group is a single
  // digit.
  EXPECT_EQ(text.size(), 301u + 100u + 1u + 900u);
  EXPECT_EQ(text.substr(0, 4), u"1,00");
}

// One text with the result expected. The positions count UTF-16 units and end lies just past the
// last one used; they are not compared for a text that fails.
struct ParseCase {
  std::u16string text;
  int32_t mode;
  int32_t negativeNumberFormat;  // -1: the locale's
  LocaleStatus status;
  double value;
  int32_t start;
  int32_t end;
};

TEST(IcuNumberFormatTest, ParseFindsTheFirstNumber) {
  // Mode 1 takes the blanks around the number into the range, mode 0 leaves them out: 3 to 7
  // against 4 to 6 in "abc 42 def". A sign counts only in the handle's own format, so "(12"
  // without its bracket is plain 12 from position 1. A second separator in a row ends the number,
  // as in "1,,2". A decimal point at the end is taken in, a grouping separator is not.
  const ParseCase cases[] = {
      {u"  -1,234.5", 1, 1, kNoError, -1234.5, 0, 10},
      {u"  -1,234.5", 0, 1, kNoError, -1234.5, 2, 10},
      {u"abc 42 def", 1, -1, kNoError, 42, 3, 7},
      {u"abc 42 def", 0, -1, kNoError, 42, 4, 6},
      {u"(12", 1, 0, kNoError, 12, 1, 3},
      {u"(12", 0, 0, kNoError, 12, 1, 3},
      {u"(12)", 0, 0, kNoError, -12, 0, 4},
      {u"  12  ", 1, -1, kNoError, 12, 0, 6},
      {u"  12  ", 0, -1, kNoError, 12, 2, 4},
      {u"12 -", 0, 4, kNoError, -12, 0, 4},
      {u"12-", 0, 3, kNoError, -12, 0, 3},
      {u"- 5", 0, 2, kNoError, -5, 0, 3},
      {u"1,2,3", 0, -1, kNoError, 123, 0, 5},
      {u"1,,2", 0, -1, kNoError, 1, 0, 1},
      {u"12,", 0, -1, kNoError, 12, 0, 2},
      {u".5", 0, -1, kNoError, 0.5, 0, 2},
      {u"7.", 0, -1, kNoError, 7, 0, 2},
      {u"\uFF11\uFF12", 0, -1, kNoError, 12, 0, 2},
      {u"\u0663\u0664", 0, -1, kNoError, 34, 0, 2},
      {u"\u2212\u0033", 0, 1, kNoError, -3, 0, 2},
      {u"\u202A-4", 0, 1, kNoError, -4, 0, 3},
      {u"abc", 0, -1, kParseError, 0, 0, 3},
      {u"-", 1, 1, kParseError, 0, 0, 1},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.text.begin(), c.text.end()) << " mode " << c.mode
                                    << " format " << c.negativeNumberFormat);
    Formatter formatter("en-US", kDecimalStyle);
    if (c.negativeNumberFormat >= 0) formatter.set(kNegativeNumberFormatAttribute, c.negativeNumberFormat);
    // On the way in end is the length of the text; on the way out it is the position past the
    // number.
    int32_t start = 0, end = int32_t(c.text.size());
    LocaleStatus status = kNoError;
    const double value = numberFormatParse(formatter.get(), c.text.data(), &start, &end, c.mode, &status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(value, c.value);
    // The code and the value 0 have been checked by now; the positions have no number to describe
    // after a failure.
    if (c.status != kNoError) continue;
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
  }
}

TEST(IcuNumberFormatTest, ParseRefusesBadArgumentsAndReadsTheHandlesSymbols) {
  Formatter formatter("en-US", kDecimalStyle);
  LocaleStatus status = kNoError;
  // With both at 0 there is no text to read, even though a character is passed.
  int32_t start = 0, length = 0;
  numberFormatParse(formatter.get(), u"1", &start, &length, 0, &status);
  EXPECT_EQ(status, kIllegalArgumentError) << "length 0";
  start = 3, length = 3;
  numberFormatParse(formatter.get(), u"123", &start, &length, 0, &status);
  EXPECT_EQ(status, kIllegalArgumentError) << "start at the end";
  numberFormatParse(nullptr, u"1", nullptr, nullptr, 0, &status);
  EXPECT_EQ(status, kIllegalArgumentError);
  // With -1 the text is measured up to its NUL, and the variable then receives the end of the
  // number, here 2.
  start = 0, length = -1;
  EXPECT_EQ(numberFormatParse(formatter.get(), u"x9", &start, &length, 0, &status), 9);
  EXPECT_EQ(length, 2) << "a length of -1 is counted";

  // With "A" as zero, "BAC" reads as 102, and ordinary digits are still understood next to it.
  // "1'BAC::5" is therefore 1, a group, 102, the two-unit decimal separator and 5: 1102.5 over all
  // eight units.
  formatter.set(kDigitsTypeAttribute, 0x41);
  formatter.setSymbol(kGroupingSeparatorSymbol, u"'");
  formatter.setSymbol(kDecimalSeparatorSymbol, u"::");
  start = 0, length = -1;
  EXPECT_EQ(numberFormatParse(formatter.get(), u"1'BAC::5", &start, &length, 0, &status), 1102.5);
  EXPECT_EQ(length, 8);
}

TEST(IcuNumberFormatTest, CurrencyParseMatchesTheHandlesSignFormats) {
  // The text has to fit one of the handle's two sign formats, for en-US "$3" and "-$3", so
  // brackets or a currency behind the number fail. Blanks outside are skipped, and the currency
  // may be missing. It is handed back as written, "$" or "USD".
  struct Case {
    std::u16string text;
    LocaleStatus status;
    double value;
    std::u16string currency;
  } cases[] = {
      {u"$12.50", kNoError, 12.5, u"$"}, {u"  USD 1,234  ", kNoError, 1234, u"USD"},
      {u"-$3", kNoError, -3, u"$"},      {u"12", kNoError, 12, u""},
      {u"12 USD", kParseError, 0, u""},  // "# $" is not compatible with "$#"
      {u"($3)", kParseError, 0, u""},    {u"abc", kParseError, 0, u""},
      {u"", kParseError, 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    Formatter formatter("en-US", kCurrencyStyle);
    char16_t currency[32];
    LocaleStatus status = kNoError;
    const double value =
        currencyFormatParse(formatter.get(), c.text.data(), int32_t(c.text.size()), currency, 32, &status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(value, c.value);
    // A failed parse is compared here too, so the buffer must then hold an empty text.
    EXPECT_EQ(std::u16string(currency), c.currency);
  }
  Formatter formatter("en-US", kCurrencyStyle);
  formatter.set(kNegativeCurrencyFormatAttribute, 14);
  formatter.set(kPositiveCurrencyFormatAttribute, 3);
  // Four units are just enough for a code of three letters and the NUL. "EURO" needs five, so its
  // parse gives 0 and an overflow although the number itself can be read.
  char16_t currency[4];
  LocaleStatus status = kNoError;
  EXPECT_EQ(currencyFormatParse(formatter.get(), u"(EUR 2)", 7, currency, 4, &status), -2);
  EXPECT_EQ(status, kNoError);
  EXPECT_EQ(currencyFormatParse(formatter.get(), u"2 EUR", 5, currency, 4, &status), 2);
  EXPECT_EQ(currencyFormatParse(formatter.get(), u"2 EURO", 6, currency, 4, &status), 0);
  EXPECT_EQ(status, kBufferOverflowError);
  // Capacity 0 does not measure in this function: it is an illegal argument.
  currencyFormatParse(formatter.get(), u"2", 1, currency, 0, &status);
  EXPECT_EQ(status, kIllegalArgumentError);
}

}  // namespace
}  // namespace platform::icu::test
