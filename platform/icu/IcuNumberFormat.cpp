// The number-format service (see the header). The handle's properties map
// onto an ICU number format: attributes (fraction and integer digits,
// grouping, grouping sizes, rounding increment), symbols (separators,
// minus sign, zero digit, currency symbol) and text attributes (currency
// code, positive and negative prefix and suffix). Sign formats are rows of
// one table of patterns, applied to ICU as literal prefixes and suffixes;
// the parsers read the text themselves, with the characters normalised
// (spaces, signs, full-width forms and the digits of 30 scripts).
#include "platform/icu/IcuNumberFormat.h"

#include <unicode/uchar.h>
#include <unicode/unum.h>

#include <charconv>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/icu/IcuTextRead.h"
#include "platform/icu/LocaleText.h"

namespace platform::icu {

// defaultsFormat binds a UNumberFormat*& straight to the handle's fields, which needs the exact
// type. The build stops here if the header's pointer alias is ever anything else.
static_assert(std::is_same_v<UNumberFormat*, IcuNumberFormatPointer>);

namespace {

// setMask bits.
constexpr int32_t kFractionalDigitsBit = 0x1;
// A set bit means the caller supplied that property and the handle's own field holds it. A clear
// bit sends the readers to the locale's default formatter instead, so a new property needs both a
// field and a bit here.
constexpr int32_t kUseGroupingBit = 0x2;
constexpr int32_t kDigitsTypeBit = 0x4;
constexpr int32_t kNegativeNumberFormatBit = 0x8;
constexpr int32_t kDecimalSeparatorBit = 0x10;
constexpr int32_t kGroupingSeparatorBit = 0x20;
constexpr int32_t kCurrencySymbolBit = 0x40;
constexpr int32_t kGroupingPatternBit = 0x80;
constexpr int32_t kCurrencyDecimalSeparatorBit = 0x100;
constexpr int32_t kCurrencyGroupingSeparatorBit = 0x200;
constexpr int32_t kMinusSignBit = 0x400;
constexpr int32_t kNegativeCurrencyFormatBit = 0x800;
constexpr int32_t kPositiveCurrencyFormatBit = 0x1000;
constexpr int32_t kLeadingZeroBit = 0x2000;
constexpr int32_t kTrailingZerosBit = 0x4000;
constexpr int32_t kCurrencyCodeBit = 0x8000;

// switches bits.
constexpr int32_t kUseGroupingSwitch = 1;
// The value of a switch is kept apart from whether it was set. Turning the leading zero off leaves
// kLeadingZeroBit set in setMask with this bit clear; a clear mask bit would mean "ask the
// locale".
constexpr int32_t kLeadingZeroSwitch = 2;
constexpr int32_t kTrailingZerosSwitch = 4;

constexpr char16_t kCurrencySign[] = u"\u00A4";
constexpr char16_t kUnknownCurrencyCode[] = u"XXX";

// ---- sign patterns ----

constexpr int32_t kNegativeCurrencyKind = 1;
constexpr int32_t kPositiveCurrencyKind = 2;
// The bare "#" row at the end of the table has kind 4, for which there is no constant. It is
// reached by its text, not by patternByIndex, and stands for an amount without sign or currency.
constexpr int32_t kNegativeNumberKind = 3;

// "#" the number, "$" the currency text, "-" the minus sign, " " a space.
struct SignPattern {
  std::string_view text;
  // The format number that callers set and read. It is unique only within a kind, and three rows
  // of kind 3 share index 0.
  int32_t index;
  int32_t kind;
  int32_t bits;  // rows that share a bit accept each other's amounts
};
// The bits group the rows that currencyFormatParse treats as interchangeable. "$#" and "$ #" both
// have 256, so an amount written either way is accepted when the other is in force. Rows without a
// currency carry the bits of several groups: "(#)" has 3 = 1 | 2 and so fits both "($#)" and
// "(#$)", and "#" has 768 = 256 | 512 and fits each positive format.
constexpr SignPattern kSignPatterns[] = {
    {"($#)", 0, 1, 1},   {"-$#", 1, 1, 32},  {"$-#", 2, 1, 64},   {"$#-", 3, 1, 4},    {"(#$)", 4, 1, 2},
    {"-#$", 5, 1, 128},  {"#-$", 6, 1, 16},  {"#$-", 7, 1, 8},    {"-# $", 8, 1, 128}, {"-$ #", 9, 1, 32},
    {"# $-", 10, 1, 8},  {"$ #-", 11, 1, 4}, {"$ -#", 12, 1, 64}, {"#- $", 13, 1, 16}, {"($ #)", 14, 1, 1},
    {"(# $)", 15, 1, 2}, {"$#", 0, 2, 256},  {"#$", 1, 2, 512},   {"$ #", 2, 2, 256},  {"# $", 3, 2, 512},
    {"(#)", 0, 3, 3},    {"(# )", 0, 3, 3},  {"( #)", 0, 3, 3},   {"-#", 1, 3, 224},   {"- #", 2, 3, 224},
    {"#-", 3, 3, 28},    {"# -", 4, 3, 28},  {"#", 0, 4, 768},
};

// The match is exact and each text occurs once in the table, so a hit identifies one row. Text
// that encodes to a shape without a row, such as "$#$", gives null.
const SignPattern* patternByText(std::string_view text) {
  for (const SignPattern& row : kSignPatterns)
    if (row.text == text) return &row;
  return nullptr;
}

// The first row wins where an index is shared: kind 3 with index 0 gives "(#)", which is why that
// row must stay ahead of "(# )" and "( #)". An index outside the kind gives null.
const SignPattern* patternByIndex(int32_t kind, int32_t index) {
  for (const SignPattern& row : kSignPatterns)
    if (row.kind == kind && row.index == index) return &row;
  return nullptr;
}

// ---- characters ----

struct DigitBlock {
  char32_t zero;
  // With a span of 16 the code points after the ninth digit land past '9': U+0F2A becomes '0' +
  // 10, which is ':'. NumberReader::digitAt checks the upper end again for that reason.
  char32_t span;
};
// Tibetan, Myanmar and Mongolian are read over 16 code points.
constexpr DigitBlock kDigitBlocks[] = {
    {0x0660, 10}, {0x06F0, 10}, {0x07C0, 10}, {0x0966, 10}, {0x09E6, 10}, {0x0A66, 10},
    {0x0AE6, 10}, {0x0B66, 10}, {0x0BE6, 10}, {0x0C66, 10}, {0x0CE6, 10}, {0x0D66, 10},
    {0x0E50, 10}, {0x0ED0, 10}, {0x0F20, 16}, {0x1040, 16}, {0x1090, 10}, {0x17E0, 10},
    {0x1810, 16}, {0x1946, 10}, {0x19D0, 10}, {0x1B50, 10}, {0x1BB0, 10}, {0x1C40, 10},
    {0x1C50, 10}, {0xA620, 10}, {0xA8D0, 10}, {0xA900, 10}, {0xAA50, 10}, {0x104A0, 10},
};

// Used for comparing, not for output: matchSign folds both the text and the sign, so a typed "-"
// matches a locale whose minus is U+2212, and a plain space matches a grouping separator of U+00A0
// or U+202F.
char32_t normalizeCodePoint(char32_t c) {
  if (c == 0x00A0 || c == 0x202F || c == 0x3000) return U' ';
  if (c == 0x2212 || c == 0xFE63 || c == 0xFF0D) return U'-';
  if (c == 0xFB29 || c == 0xFE62 || c == 0xFF0B) return U'+';
  // The full-width forms lie in the same order as ASCII, 0xFEE0 higher: U+FF11 becomes U+0031, the
  // digit 1.
  if (c >= 0xFF01 && c <= 0xFF5E) return c - 0xFEE0;
  for (const DigitBlock& block : kDigitBlocks)
    if (c >= block.zero && c < block.zero + block.span) return U'0' + (c - block.zero);
  return c;
}

// Each of these takes one UTF-16 unit, which lets skipWhiteSpace and the trimming in
// currencyFormatParse move by single units. The set is wider than the spaces normalizeCodePoint
// folds: U+2003 is skipped around a number but does not count as a space inside sign text.
bool isParseWhiteSpace(char32_t c) {
  return c == 0x20 || c == 0xA0 || c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

// The embedding and override marks skipped before a sign text.
bool isSignDirectionMark(char32_t c) { return c >= 0x202A && c <= 0x202D; }
// What ICU's affixes may begin with as well: the left-to-right, right-to-left
// and Arabic letter marks.
bool isAffixDirectionMark(char32_t c) {
  return isSignDirectionMark(c) || c == 0x200E || c == 0x200F || c == 0x061C;
}

// The code point at `i` and how many units it takes.
char32_t codePointAt(std::u16string_view text, size_t i, size_t* units) {
  // The index must be inside the text. A surrogate without its partner comes back as itself with a
  // length of one unit, so a loop that advances by `units` makes progress on malformed text too.
  const char16_t lead = text[i];
  if (lead >= 0xD800 && lead <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
      text[i + 1] <= 0xDFFF) {
    *units = 2;
    // For the pair D801 DCA0 this gives 0x10000 + (1 << 10) + 0xA0 = 0x104A0, the zero of the last
    // block in kDigitBlocks.
    return 0x10000 + ((char32_t(lead) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
  }
  *units = 1;
  return lead;
}

void appendCodePoint(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(char16_t(c));
    return;
  }
  // The reverse of codePointAt: 0x104A0 leaves 0x4A0, whose upper part 1 gives D801 and whose
  // lower ten bits 0xA0 give DCA0.
  c -= 0x10000;
  out.push_back(char16_t(0xD800 + (c >> 10)));
  out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
}

char32_t firstCodePoint(std::u16string_view text) {
  // 0 stands for "no character", so callers that need a real one check for empty text first.
  if (text.empty()) return 0;
  size_t units = 0;
  return codePointAt(text, 0, &units);
}

// The units of `text` from `i` that spell `sign` once both are normalised;
// 0 when they do not (or the sign is empty).
size_t matchSign(std::u16string_view text, size_t i, std::u16string_view sign) {
  // The text and the sign have separate positions because characters that compare equal may differ
  // in length, for example a digit outside the basic plane and its ASCII form. The result counts
  // units of the text, which is what a caller must add to its own position.
  size_t at = i, in = 0;
  while (in < sign.size()) {
    if (at >= text.size()) return 0;
    size_t textUnits = 0, signUnits = 0;
    if (normalizeCodePoint(codePointAt(text, at, &textUnits)) !=
        normalizeCodePoint(codePointAt(sign, in, &signUnits)))
      return 0;
    at += textUnits;
    in += signUnits;
  }
  return at - i;
}

// Some locales put a direction mark in front of their minus sign. encodeSignText steps over a mark
// at the start of the text, so the sign it looks for has to lose its marks too, or the two would
// not match.
std::u16string_view withoutLeadingMarks(std::u16string_view text) {
  while (!text.empty() && isAffixDirectionMark(text[0])) text.remove_prefix(1);
  return text;
}

// ---- sign-text encoding ----

struct EncodedSign {
  std::string pattern;
  size_t runStart = 0;  // the first run that became "$"
  // The offsets count from the start of the text that was encoded, including a skipped direction
  // mark, so currencyFormatParse can cut the currency out of the same prefix or suffix with them.
  size_t runLength = 0;
  bool hasRun = false;
};

// A prefix or suffix as pattern characters: "(" and ")" at its ends, the
// minus sign at either end or after another sign, a space at either end or
// next to a sign, and each other run of characters as "$".
EncodedSign encodeSignText(std::u16string_view text, std::u16string_view minusSign) {
  // Each turn of the loop below tries parenthesis, minus and space in that order, and what is left
  // starts a run. With minus "-", the text "-US $" becomes "-$": the hyphen is at the start, and
  // the space inside "US $" touches neither an end nor a sign, so it stays in the run.
  EncodedSign encoded;
  const std::u16string_view minus = withoutLeadingMarks(minusSign);
  size_t first = 0;
  // `first` takes the place of 0 in the tests for the start of the text, so a minus or "(" that
  // follows one direction mark still counts as being at the beginning.
  if (!text.empty() && isAffixDirectionMark(text[0])) first = 1;
  const size_t end = text.size();
  auto parenAt = [&](size_t i) {
    return (text[i] == u'(' && i == first) || (text[i] == u')' && i + 1 == end);
  };
  auto minusAt = [&](size_t i, bool afterSign) -> size_t {
    const size_t units = matchSign(text, i, minus);
    if (units == 0) return 0;
    // A minus in the middle of other text is not a sign: "A-B" encodes to a single "$". It counts
    // at either end, or straight after another sign.
    return (i == first || i + units == end || afterSign) ? units : 0;
  };
  auto signAt = [&](size_t i) { return i < end && (parenAt(i) || matchSign(text, i, minus) != 0); };
  auto spaceAt = [&](size_t i, bool afterSign) {
    // The look ahead with signAt keeps the space of "$ -" out of the currency run, which gives the
    // three pattern characters that the row "$ -#" needs.
    return normalizeCodePoint(text[i]) == U' ' && (i == first || i + 1 == end || afterSign || signAt(i + 1));
  };
  bool afterSign = false;
  size_t i = first;
  while (i < end) {
    if (parenAt(i)) {
      encoded.pattern.push_back(char(text[i]));
      afterSign = true;
      ++i;
      continue;
    }
    if (const size_t units = minusAt(i, afterSign)) {
      encoded.pattern.push_back('-');
      afterSign = true;
      i += units;
      continue;
    }
    if (spaceAt(i, afterSign)) {
      encoded.pattern.push_back(' ');
      afterSign = false;
      ++i;
      continue;
    }
    const size_t start = i;
    // The first character has already failed the three tests, so it is taken without asking again,
    // which also guarantees that the outer loop advances. The later tests pass false for afterSign
    // because the character before them belongs to the run.
    do ++i;
    while (i < end && !parenAt(i) && !minusAt(i, false) && !spaceAt(i, false));
    encoded.pattern.push_back('$');
    // Only the first run is remembered. A second one still adds its "$" to the pattern, and since
    // no row of the table has two, the lookup then fails.
    if (!encoded.hasRun) {
      encoded.hasRun = true;
      encoded.runStart = start;
      encoded.runLength = i - start;
    }
    afterSign = false;
  }
  return encoded;
}

// ---- ICU ----

UNumberFormat* openIcuFormat(int32_t style, const LocaleRecord& locale) {
  // The caller owns the formatter, and numberFormatClose ends those kept in a handle. A style
  // other than currency opens a decimal one. If ICU reports a failure and still hands out a
  // formatter, it is closed here, so null is the single sign of failure.
  UErrorCode error = U_ZERO_ERROR;
  UNumberFormat* format = unum_open(style == kCurrencyStyle ? UNUM_CURRENCY : UNUM_DECIMAL, nullptr, 0,
                                    locale.icuName.c_str(), nullptr, &error);
  if (U_FAILURE(error)) {
    if (format) unum_close(format);
    return nullptr;
  }
  return format;
}

// The locale's own formatter of a style, opened once per handle.
UNumberFormat* defaultsFormat(NumberFormatHandle& handle, int32_t style) {
  // The slot is a reference to the handle's field, so opening fills the handle. A failed open
  // leaves null and the next call tries again. Properties are pushed to platformFormatter and not
  // to these two, which is why they go on answering with the locale's own values.
  UNumberFormat*& slot = style == kCurrencyStyle ? handle.currencyDefaults : handle.decimalDefaults;
  if (!slot) slot = openIcuFormat(style, *handle.locales.actual);
  return slot;
}

// A null formatter gives false, so callers can pass the result of defaultsFormat without testing
// it.
bool icuSymbol(const UNumberFormat* format, UNumberFormatSymbol symbol, std::u16string& out) {
  return format && readIcuText(
                       [&](char16_t* buffer, int32_t capacity, UErrorCode* error) {
                         return unum_getSymbol(format, symbol, buffer, capacity, error);
                       },
                       out);
}

bool icuTextAttribute(const UNumberFormat* format, UNumberFormatTextAttribute attribute,
                      std::u16string& out) {
  return format && readIcuText(
                       [&](char16_t* buffer, int32_t capacity, UErrorCode* error) {
                         return unum_getTextAttribute(format, attribute, buffer, capacity, error);
                       },
                       out);
}

// Collects the first failure of a series of ICU setters.
class IcuSetter {
 public:
  explicit IcuSetter(UNumberFormat* format) : format_(format) {}
  // ICU's numeric setters report no error, so they run even after a failure. The symbol and text
  // setters below stop at the first failure, whose code is kept until status() turns it into
  // kPlatformAPIFailed.
  void attribute(UNumberFormatAttribute attribute, int32_t value) {
    unum_setAttribute(format_, attribute, value);
  }
  void doubleAttribute(UNumberFormatAttribute attribute, double value) {
    unum_setDoubleAttribute(format_, attribute, value);
  }
  void symbol(UNumberFormatSymbol symbol, std::u16string_view text) {
    if (U_FAILURE(error_)) return;
    unum_setSymbol(format_, symbol, text.data(), int32_t(text.size()), &error_);
  }
  void textAttribute(UNumberFormatTextAttribute attribute, std::u16string_view text) {
    if (U_FAILURE(error_)) return;
    unum_setTextAttribute(format_, attribute, text.data(), int32_t(text.size()), &error_);
  }
  LocaleStatus status() const { return U_FAILURE(error_) ? kPlatformAPIFailed : kNoError; }

 private:
  UNumberFormat* format_;
  UErrorCode error_ = U_ZERO_ERROR;
};

// ---- properties ----

// The stored text of a symbol selector, or null for an unknown selector.
char16_t* symbolStorage(NumberFormatHandle& handle, int32_t selector, int32_t* bit, size_t* minUnits,
                        size_t* maxUnits) {
  struct Row {
    int32_t bit;
    char16_t* text;
    // The limits count units without the terminating NUL, which storeText adds, so each field in
    // the handle needs room for one unit more than maxUnits.
    size_t minUnits;
    size_t maxUnits;
  };
  // The position of a row is its selector number, so the order here must follow the symbol
  // constants that platformSymbol switches on. The table is built on each call because it points
  // into this one handle.
  const Row rows[] = {
      {kDecimalSeparatorBit, handle.decimalSeparator, 1, 3},
      {kGroupingSeparatorBit, handle.groupingSeparator, 1, 3},
      {kMinusSignBit, handle.minusSign, 1, 3},
      {kCurrencyCodeBit, handle.currencyCode, 3, 3},
      {kCurrencySymbolBit, handle.currencySymbol, 1, 127},
      {kCurrencyDecimalSeparatorBit, handle.currencyDecimalSeparator, 1, 3},
      {kCurrencyGroupingSeparatorBit, handle.currencyGroupingSeparator, 1, 3},
  };
  // For an unknown selector the three output values are left untouched; callers must look at the
  // returned pointer first.
  if (selector < 0 || selector >= int32_t(std::size(rows))) return nullptr;
  const Row& row = rows[selector];
  *bit = row.bit;
  *minUnits = row.minUnits;
  *maxUnits = row.maxUnits;
  return row.text;
}

// The locale's text of a symbol selector.
bool platformSymbol(NumberFormatHandle& handle, int32_t selector, std::u16string& out) {
  // This asks the default formatter and not platformFormatter, whose symbols pushProperties
  // overwrites, with the currency code standing in for the currency symbol between calls.
  const UNumberFormat* format = defaultsFormat(handle, handle.style);
  if (!format) return false;
  switch (selector) {
    case kDecimalSeparatorSymbol:
      return icuSymbol(format, UNUM_DECIMAL_SEPARATOR_SYMBOL, out);
    case kGroupingSeparatorSymbol:
      return icuSymbol(format, UNUM_GROUPING_SEPARATOR_SYMBOL, out);
    case kMinusSignSymbol:
      return icuSymbol(format, UNUM_MINUS_SIGN_SYMBOL, out);
    case kCurrencyCodeSymbol:
      return icuTextAttribute(format, UNUM_CURRENCY_CODE, out);
    case kCurrencySymbolSymbol:
      return icuSymbol(format, UNUM_CURRENCY_SYMBOL, out);
    case kCurrencyDecimalSeparatorSymbol:
      return icuSymbol(format, UNUM_MONETARY_SEPARATOR_SYMBOL, out);
    case kCurrencyGroupingSeparatorSymbol:
      return icuSymbol(format, UNUM_MONETARY_GROUPING_SEPARATOR_SYMBOL, out);
    default:
      return false;
  }
}

void storeText(char16_t* field, std::u16string_view text) {
  // Nothing is checked here: the field must hold the text and its NUL. The setters compare the
  // length with the limits before they call, and the fallback texts in symbolText are one and
  // three units long.
  text.copy(field, text.size());
  field[text.size()] = 0;
}

// A symbol's text in force: the set one, else the locale's (with the
// currency sign and "XXX" where the locale gives no currency).
LocaleStatus symbolText(NumberFormatHandle& handle, int32_t selector, std::u16string& out) {
  int32_t bit = 0;
  size_t minUnits = 0, maxUnits = 0;
  char16_t* stored = symbolStorage(handle, selector, &bit, &minUnits, &maxUnits);
  if (!stored) return kIllegalArgumentError;
  if (handle.setMask & bit) {
    out.assign(stored);
    return kNoError;
  }
  if (!platformSymbol(handle, selector, out)) return kPlatformAPIFailed;
  if (out.empty() && (selector == kCurrencySymbolSymbol || selector == kCurrencyCodeSymbol)) {
    out = selector == kCurrencySymbolSymbol ? kCurrencySign : kUnknownCurrencyCode;
    // The fallback is written to the field but its setMask bit stays clear. The next call
    // therefore asks the locale again, and pushProperties does not hand "XXX" to ICU as a currency
    // code the caller chose.
    storeText(stored, out);
  }
  return kNoError;
}

// For pushing and parsing, which have no status to report a missing symbol through. An empty sign
// matches nothing in matchSign, so a parser simply does not find it.
std::u16string symbolTextOrEmpty(NumberFormatHandle& handle, int32_t selector) {
  std::u16string text;
  symbolText(handle, selector, text);
  return text;
}

// The zero digit of the locale: its zero symbol, else the first code point
// of 0 formatted by a decimal formatter.
char32_t platformZeroDigit(NumberFormatHandle& handle) {
  std::u16string zero;
  if (icuSymbol(defaultsFormat(handle, handle.style), UNUM_ZERO_DIGIT_SYMBOL, zero) && !zero.empty())
    return firstCodePoint(zero);
  const UNumberFormat* decimal = defaultsFormat(handle, kDecimalStyle);
  // ASCII zero is the last resort here and below, so a caller that counts digits from the result
  // gets a usable base even when ICU gives no answer.
  if (!decimal) return U'0';
  char16_t buffer[16];
  UErrorCode error = U_ZERO_ERROR;
  const int32_t length = unum_formatInt64(decimal, 0, buffer, int32_t(std::size(buffer)), nullptr, &error);
  if (U_FAILURE(error) || length <= 0) return U'0';
  return firstCodePoint(std::u16string_view(buffer, size_t(length)));
}

// The default of a sign format: the locale's prefix and suffix encoded and
// looked up in the table; unsupportedError and 1 when no row has them.
int32_t platformSignFormat(NumberFormatHandle& handle, int32_t selector, LocaleStatus* status) {
  // The formatter is picked by the selector and not by the handle's style: a currency handle still
  // reports the decimal style's negative number format, and a decimal handle the currency style's
  // formats.
  const UNumberFormat* format =
      defaultsFormat(handle, selector == kNegativeNumberFormatAttribute ? kDecimalStyle : kCurrencyStyle);
  const bool positive = selector == kPositiveCurrencyFormatAttribute;
  std::u16string prefix, suffix, minus;
  if (!icuTextAttribute(format, positive ? UNUM_POSITIVE_PREFIX : UNUM_NEGATIVE_PREFIX, prefix) ||
      !icuTextAttribute(format, positive ? UNUM_POSITIVE_SUFFIX : UNUM_NEGATIVE_SUFFIX, suffix) ||
      !icuSymbol(format, UNUM_MINUS_SIGN_SYMBOL, minus)) {
    *status = kPlatformAPIFailed;
    return -1;
  }
  // For a locale that writes -$5 the prefix "-$" and the empty suffix give "-$#", whose row has
  // index 1.
  const std::string pattern =
      encodeSignText(prefix, minus).pattern + "#" + encodeSignText(suffix, minus).pattern;
  if (const SignPattern* row = patternByText(pattern)) return row->index;
  *status = kUnsupportedError;
  return 1;
}

// A failure gives -1 with a status, except that a sign format without a row in the table gives 1
// with kUnsupportedError. Each case looks at its setMask bit first and falls back to the default
// formatter.
int32_t attributeValue(NumberFormatHandle& handle, int32_t selector, LocaleStatus* status) {
  const UNumberFormat* own = defaultsFormat(handle, handle.style);
  // The default formatter has to open even for a property that was set, because this test comes
  // before the selector is looked at.
  if (!own) {
    *status = kPlatformAPIFailed;
    return -1;
  }
  switch (selector) {
    case kFractionalDigitsAttribute:
      if (handle.setMask & kFractionalDigitsBit) return handle.fractionalDigits;
      return unum_getAttribute(own, UNUM_MAX_FRACTION_DIGITS);
    case kUseGroupingAttribute:
      if (handle.setMask & kUseGroupingBit) return (handle.switches & kUseGroupingSwitch) ? 1 : 0;
      return unum_getAttribute(own, UNUM_GROUPING_USED) != 0 ? 1 : 0;
    case kDigitsTypeAttribute:
      if (handle.setMask & kDigitsTypeBit) return handle.digitsType;
      // A digits type is the code point of the digit zero, for example 0x30 for ASCII or 0x0660
      // for Arabic-Indic digits.
      return int32_t(platformZeroDigit(handle));
    case kLeadingZeroAttribute:
      if (handle.setMask & kLeadingZeroBit) return (handle.switches & kLeadingZeroSwitch) ? 1 : 0;
      return unum_getAttribute(own, UNUM_MIN_INTEGER_DIGITS) != 0 ? 1 : 0;
    case kTrailingZerosAttribute:
      if (handle.setMask & kTrailingZerosBit) return (handle.switches & kTrailingZerosSwitch) ? 1 : 0;
      // A locale is taken to show trailing zeros when its least and greatest fraction digits
      // agree: 2 and 2 give 1, while 0 and 3 give 0.
      return unum_getAttribute(own, UNUM_MAX_FRACTION_DIGITS) ==
                     unum_getAttribute(own, UNUM_MIN_FRACTION_DIGITS)
                 ? 1
                 : 0;
    case kNegativeNumberFormatAttribute:
      if (handle.setMask & kNegativeNumberFormatBit) return handle.negativeNumberFormat;
      return platformSignFormat(handle, selector, status);
    case kNegativeCurrencyFormatAttribute:
      if (handle.setMask & kNegativeCurrencyFormatBit) return handle.negativeCurrencyFormat;
      return platformSignFormat(handle, selector, status);
    case kPositiveCurrencyFormatAttribute:
      if (handle.setMask & kPositiveCurrencyFormatBit) return handle.positiveCurrencyFormat;
      return platformSignFormat(handle, selector, status);
    default:
      *status = kIllegalArgumentError;
      return -1;
  }
}

// For internal use, where no status can be reported: a failure of -1 becomes 0. The 1 that stands
// for an unsupported sign format passes through, so numberFormatParse then expects a minus in
// front.
int32_t attributeOrZero(NumberFormatHandle& handle, int32_t selector) {
  LocaleStatus scratch = kNoError;
  const int32_t value = attributeValue(handle, selector, &scratch);
  return value < 0 ? 0 : value;
}

// The grouping pattern in force: the set one, else the locale's grouping
// sizes ("3;*" for groups of three, "3;2;*" for three then twos).
std::u16string groupingPatternText(NumberFormatHandle& handle) {
  if (handle.setMask & kGroupingPatternBit) return handle.groupingPattern;
  const UNumberFormat* own = defaultsFormat(handle, handle.style);
  const int32_t size = own ? unum_getAttribute(own, UNUM_GROUPING_SIZE) : 3;
  const int32_t secondary = own ? unum_getAttribute(own, UNUM_SECONDARY_GROUPING_SIZE) : 0;
  // A size that does not fit one digit is written as "0", which keeps each entry one character
  // wide, as pushCommonProperties relies on when it reads positions 0 and 2.
  auto digit = [](int32_t value) { return char16_t(u'0' + (value >= 0 && value <= 9 ? value : 0)); };
  std::u16string pattern(1, digit(size));
  if (secondary > 0) {
    pattern += u';';
    pattern += digit(secondary);
  }
  pattern += u";*";
  return pattern;
}

// Digits 1 to 9 separated by ";", optionally ending in "*" (also alone).
bool isGroupingPattern(std::u16string_view text) {
  // Nine units are five entries with four separators, as in "3;3;3;3;3". This is also the bound
  // that numberFormatSetGroupingPattern depends on before it stores the text.
  if (text.empty() || text.size() > 9) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (i % 2 == 1) {
      // Odd positions hold the separators, and none may come last: "3;" is refused. By the test
      // below "*" must be the final character, so "3;*;2" is refused as well.
      if (c != u';' || i + 1 == text.size()) return false;
    } else if (c == u'*') {
      if (i + 1 != text.size()) return false;
    } else if (c < u'1' || c > u'9') {
      return false;
    }
  }
  return true;
}

bool isScalarDigitZero(int32_t value) {
  // The upper limit is nine below 0x10FFFF, so the digit nine is still a code point. A value need
  // not be a digit at all; pushCommonProperties and formatValue handle one that ICU cannot use as
  // a zero. Negative values must be ruled out before the call.
  return value <= 0x10FFF6 && !(value >= 0xD800 && value <= 0xDFFF) && value != 0xFFFE && value != 0xFFFF;
}

// A row of the table as ICU prefix and suffix: "$" the currency text, "-"
// the minus sign, the parentheses and the space as themselves.
void applySignPattern(NumberFormatHandle& handle, IcuSetter& setter, int32_t kind, int32_t index,
                      std::u16string_view currencyText) {
  // The affixes are literal text with the currency already filled in, so ICU does not change them
  // when the symbol changes. Each switch between symbol and code has to come through here again.
  const SignPattern* row = patternByIndex(kind, index);
  if (!row) return;
  const std::u16string minus = symbolTextOrEmpty(handle, kMinusSignSymbol);
  auto expand = [&](std::string_view part) {
    std::u16string out;
    for (const char c : part) {
      if (c == '(' || c == ')' || c == ' ') out.push_back(char16_t(c));
      else if (c == '$') out.append(currencyText);
      else if (c == '-') out.append(minus);
    }
    return out;
  };
  // Each row contains "#", so the split always succeeds. Kind 1 with index 8 is "-# $": the prefix
  // is the minus sign, and the suffix is a space and the currency text.
  const size_t number = row->text.find('#');
  const std::u16string prefix = expand(row->text.substr(0, number));
  const std::u16string suffix = expand(row->text.substr(number + 1));
  const bool positive = kind == kPositiveCurrencyKind;
  setter.textAttribute(positive ? UNUM_POSITIVE_PREFIX : UNUM_NEGATIVE_PREFIX, prefix);
  setter.textAttribute(positive ? UNUM_POSITIVE_SUFFIX : UNUM_NEGATIVE_SUFFIX, suffix);
}

void pushCommonProperties(NumberFormatHandle& handle, IcuSetter& setter) {
  // The values come from the handle and the default formatters, not from the formatter being
  // changed, so what was pushed earlier does not influence what is read here.
  setter.attribute(UNUM_GROUPING_USED, attributeOrZero(handle, kUseGroupingAttribute));
  if (handle.setMask & kMinusSignBit) setter.symbol(UNUM_MINUS_SIGN_SYMBOL, handle.minusSign);
  const int32_t fractionalDigits = attributeOrZero(handle, kFractionalDigitsAttribute);
  setter.attribute(UNUM_MAX_FRACTION_DIGITS, fractionalDigits);
  // A minimum of one integer digit writes one half as "0.5"; a minimum of zero writes ".5".
  setter.attribute(UNUM_MIN_INTEGER_DIGITS, attributeOrZero(handle, kLeadingZeroAttribute) ? 1 : 0);
  // The minimum follows the maximum set above: with two fraction digits, 1.5 is written "1.50"
  // with trailing zeros and "1.5" without them.
  setter.attribute(UNUM_MIN_FRACTION_DIGITS,
                   attributeOrZero(handle, kTrailingZerosAttribute) ? fractionalDigits : 0);
  // ICU derives the other nine digits only from a true digit zero; for any
  // other zero it keeps the locale's digits, which formatting then replaces.
  const int32_t digitsType = attributeOrZero(handle, kDigitsTypeAttribute);
  // 0x0660 has the digit value 0 and goes to ICU as it is. The letter "A" has none, so ICU gets
  // the locale's zero and formatValue exchanges the digits afterwards.
  const char32_t zero =
      u_charDigitValue(UChar32(digitsType)) == 0 ? char32_t(digitsType) : platformZeroDigit(handle);
  std::u16string zeroText;
  appendCodePoint(zeroText, zero);
  setter.symbol(UNUM_ZERO_DIGIT_SYMBOL, zeroText);
  const std::u16string pattern = groupingPatternText(handle);
  // A pattern that is just "*" names no size, so the formatter's group sizes stay as they are.
  if (pattern[0] >= u'1' && pattern[0] <= u'9') {
    const int32_t size = pattern[0] - u'0';
    setter.attribute(UNUM_GROUPING_SIZE, size);
    int32_t secondary = 1024;  // more digits than any number has: no further groups
    // "3;*" repeats the first size and writes 1234567 as "1,234,567"; "3;2;*" gives "12,34,567"; a
    // plain "3" keeps 1024 and gives "1234,567".
    if (pattern.size() > 2) secondary = pattern[2] == u'*' ? size : pattern[2] - u'0';
    setter.attribute(UNUM_SECONDARY_GROUPING_SIZE, secondary);
  }
}

// Makes the ICU formatter reflect the handle; useCurrencyCode puts the code
// where the currency symbol stands.
LocaleStatus pushProperties(NumberFormatHandle& handle, bool useCurrencyCode) {
  IcuSetter setter(handle.platformFormatter);
  if (handle.style == kCurrencyStyle) {
    // ICU's currency code resets its currency symbols: it goes first.
    if (handle.setMask & kCurrencyCodeBit) setter.textAttribute(UNUM_CURRENCY_CODE, handle.currencyCode);
    // The same text serves as ICU's currency symbol and as the "$" of the sign patterns. Both are
    // needed: without a sign format set, the affixes stay ICU's own and pick up the symbol.
    const std::u16string currencyText =
        symbolTextOrEmpty(handle, useCurrencyCode ? kCurrencyCodeSymbol : kCurrencySymbolSymbol);
    setter.symbol(UNUM_CURRENCY_SYMBOL, currencyText);
    if (handle.setMask & kNegativeCurrencyFormatBit)
      applySignPattern(handle, setter, kNegativeCurrencyKind, handle.negativeCurrencyFormat, currencyText);
    if (handle.setMask & kPositiveCurrencyFormatBit)
      applySignPattern(handle, setter, kPositiveCurrencyKind, handle.positiveCurrencyFormat, currencyText);
    if (handle.setMask & kCurrencyDecimalSeparatorBit)
      setter.symbol(UNUM_MONETARY_SEPARATOR_SYMBOL, handle.currencyDecimalSeparator);
    if (handle.setMask & kCurrencyGroupingSeparatorBit)
      setter.symbol(UNUM_MONETARY_GROUPING_SEPARATOR_SYMBOL, handle.currencyGroupingSeparator);
    pushCommonProperties(handle, setter);
    // With an increment of 0 the number of fraction digits alone decides the rounding. It comes
    // after the currency code, since setting a currency in ICU can bring that currency's own
    // increment with it.
    setter.doubleAttribute(UNUM_ROUNDING_INCREMENT, 0);
  } else {
    // The rows of this kind contain no "$", so the currency text may be empty.
    if (handle.setMask & kNegativeNumberFormatBit)
      applySignPattern(handle, setter, kNegativeNumberKind, handle.negativeNumberFormat, {});
    if (handle.setMask & kDecimalSeparatorBit)
      setter.symbol(UNUM_DECIMAL_SEPARATOR_SYMBOL, handle.decimalSeparator);
    if (handle.setMask & kGroupingSeparatorBit)
      setter.symbol(UNUM_GROUPING_SEPARATOR_SYMBOL, handle.groupingSeparator);
    pushCommonProperties(handle, setter);
  }
  return setter.status();
}

// The test is on the resolved locale, by its exact name with "-". For these five
// numberFormatSetAttribute refuses the three sign formats, while reading them still works.
bool isRestrictedSignLocale(const NumberFormatHandle& handle) {
  static constexpr std::string_view kNames[] = {"or-IN", "en-IN", "ml-IN", "kn-IN", "ur-IN"};
  const std::string& name = handle.locales.actual->name;
  for (std::string_view restricted : kNames)
    if (name == restricted) return true;
  return false;
}

// ---- formatting ----

int32_t formatValue(NumberFormatHandle* handle, char16_t* buffer, int32_t capacity, bool useCurrencyCode,
                    LocaleStatus* status,
                    int32_t (*format)(const UNumberFormat*, double, int64_t, char16_t*, int32_t, UErrorCode*),
                    double value, int64_t integer) {
  if (!status) return 0;
  *status = kNoError;
  if (!handle || capacity < 0 || (!buffer && capacity != 0)) {
    *status = kIllegalArgumentError;
    return 0;
  }
  if (capacity > 0) buffer[0] = 0;
  // Between calls a currency formatter holds the currency code in place of the symbol. Writing the
  // symbol therefore means pushing the properties twice, before and after formatting, and the
  // handle must not be used by two threads at once.
  const bool withSymbol = handle->style == kCurrencyStyle && !useCurrencyCode;
  if (withSymbol) pushProperties(*handle, false);
  std::u16string text;
  UErrorCode error = U_ZERO_ERROR;
  // The first call only measures. ICU reports an overflow for a capacity of 0, which is the
  // expected answer here and not a failure.
  const int32_t length = format(handle->platformFormatter, value, integer, nullptr, 0, &error);
  if (error == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(error)) {
    // The extra unit takes the NUL that ICU writes in the second call; the resize below drops it
    // again.
    text.assign(size_t(length) + 1, u'\0');
    error = U_ZERO_ERROR;
    format(handle->platformFormatter, value, integer, text.data(), length + 1, &error);
    text.resize(size_t(length));
  }
  // The code is put back before the error is looked at, so a failed format leaves the handle in
  // its usual state too.
  if (withSymbol) pushProperties(*handle, true);
  if (U_FAILURE(error)) {
    *status = kPlatformAPIFailed;
    return 0;
  }
  if (handle->setMask & kDigitsTypeBit) {
    const char32_t platformZero = platformZeroDigit(*handle);
    const auto digitsType = char32_t(handle->digitsType);
    // If the chosen zero is a true digit, ICU has already written digits of that script, which lie
    // outside the locale's ten and pass through the loop unchanged. Otherwise each digit moves by
    // its distance from zero: with "A" as zero, "120" becomes "BCA".
    if (digitsType != platformZero) {
      std::u16string replaced;
      for (size_t i = 0; i < text.size();) {
        size_t units = 0;
        const char32_t c = codePointAt(text, i, &units);
        appendCodePoint(replaced,
                        c >= platformZero && c <= platformZero + 9 ? digitsType + (c - platformZero) : c);
        i += units;
      }
      text = std::move(replaced);
    }
  }
  return copyOutText<char16_t>(text, buffer, capacity, status);
}

// This and icuFormatInt64 share one signature so that formatValue can take either as a function
// pointer; each ignores the argument meant for the other.
int32_t icuFormatDouble(const UNumberFormat* format, double value, int64_t, char16_t* buffer,
                        int32_t capacity, UErrorCode* error) {
  return unum_formatDouble(format, value, buffer, capacity, nullptr, error);
}

int32_t icuFormatInt64(const UNumberFormat* format, double, int64_t value, char16_t* buffer, int32_t capacity,
                       UErrorCode* error) {
  return unum_formatInt64(format, value, buffer, capacity, nullptr, error);
}

// ---- parsing ----

struct ParseSymbols {
  std::u16string minus;
  std::u16string groupingSeparator;
  std::u16string decimalSeparator;
  char32_t zero = U'0';
  int32_t negativeNumberFormat = 1;
};

ParseSymbols parseSymbols(NumberFormatHandle& handle) {
  // A currency handle reads the monetary separators, which may differ from the decimal ones in the
  // same locale.
  const bool currency = handle.style == kCurrencyStyle;
  ParseSymbols symbols;
  symbols.minus = symbolTextOrEmpty(handle, kMinusSignSymbol);
  symbols.groupingSeparator =
      symbolTextOrEmpty(handle, currency ? kCurrencyGroupingSeparatorSymbol : kGroupingSeparatorSymbol);
  symbols.decimalSeparator =
      symbolTextOrEmpty(handle, currency ? kCurrencyDecimalSeparatorSymbol : kDecimalSeparatorSymbol);
  symbols.zero = char32_t(attributeOrZero(handle, kDigitsTypeAttribute));
  symbols.negativeNumberFormat = attributeOrZero(handle, kNegativeNumberFormatAttribute);
  return symbols;
}

class NumberReader {
 public:
  // The reader keeps a view of the text and a reference to the symbols, so both must outlive it.
  // In the two parsers they are locals declared before it or the caller's own buffer.
  NumberReader(std::u16string_view text, const ParseSymbols& symbols) : text_(text), symbols_(symbols) {}

  // The digit at i ('0'-'9') and its units, or 0.
  char digitAt(size_t i, size_t* units) const {
    // Past the end the answer is 0 and `units` is not written, so a caller may use `units` only
    // after a nonzero result. The digit zero comes back as the character '0', which is nonzero, so
    // the result can be tested directly.
    if (i >= text_.size()) return 0;
    const char32_t c = codePointAt(text_, i, units);
    // The digits in force are tried first, because a zero set by the caller need not belong to a
    // known script. After that the digits of ASCII and the listed scripts are accepted as well,
    // whatever the handle uses.
    if (c >= symbols_.zero && c <= symbols_.zero + 9) return char('0' + (c - symbols_.zero));
    const char32_t normal = normalizeCodePoint(c);
    return normal >= U'0' && normal <= U'9' ? char(normal) : 0;
  }
  bool spaceAt(size_t i) const {
    size_t units = 0;
    return i < text_.size() && isParseWhiteSpace(codePointAt(text_, i, &units));
  }
  size_t skipWhiteSpace(size_t i) const {
    while (spaceAt(i)) ++i;
    return i;
  }
  // The units of the sign text at i, after any direction marks; 0 if none.
  size_t signAt(size_t i, std::u16string_view sign) const {
    // The marks count in the result, so a caller adds it to `i` and stands just behind the sign:
    // U+202A followed by "-" gives 2.
    size_t at = i;
    while (at < text_.size() && isSignDirectionMark(text_[at])) ++at;
    const size_t units = matchSign(text_, at, sign);
    return units ? at + units - i : 0;
  }
  bool singleSpaceAt(size_t i) const { return i < text_.size() && normalizeCodePoint(text_[i]) == U' '; }

  // Digits with their grouping separators, then a decimal separator and the
  // fraction; the ASCII number goes to `number`. Returns the end.
  size_t readDigits(size_t i, std::string& number, bool* anyDigit) const {
    size_t units = 0;
    bool endedOnDigit = true;
    while (i < text_.size()) {
      if (const char d = digitAt(i, &units)) {
        number.push_back(d);
        i += units;
        endedOnDigit = true;
        continue;
      }
      const size_t separator = matchSign(text_, i, symbols_.groupingSeparator);
      // A grouping separator counts only between two digits: "1,234" gives "1234", while "1,,2"
      // ends after the 1. The size of the groups is not checked, so "1,2,3" gives "123".
      if (separator && !number.empty() && endedOnDigit && digitAt(i + separator, &units)) {
        i += separator;
        endedOnDigit = false;
        continue;
      }
      break;
    }
    *anyDigit = !number.empty();
    if (endedOnDigit) {
      // The separator is consumed even if no digit follows: "5." yields "5" and an end behind the
      // point. ".5" yields ".5" with anyDigit true, and a separator on its own leaves anyDigit
      // false.
      if (const size_t separator = matchSign(text_, i, symbols_.decimalSeparator)) {
        i += separator;
        std::string fraction;
        while (const char d = digitAt(i, &units)) {
          fraction.push_back(d);
          i += units;
        }
        if (!fraction.empty()) {
          *anyDigit = true;
          number += '.';
          number += fraction;
        }
      }
    }
    return i;
  }

  size_t size() const { return text_.size(); }

 private:
  std::u16string_view text_;
  const ParseSymbols& symbols_;
};

double numberValue(const std::string& number) {
  // std::from_chars reads the period that readDigits writes whatever the process locale is. The
  // added zero turns ".5" into "0.5".
  const std::string text = number.empty() || number[0] == '.' ? "0" + number : number;
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Serves the length -1, which promises NUL-terminated text; the pointer must not be null.
size_t countUnits(const char16_t* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

}  // namespace

const AvailableLocaleRegistry& numberFormatLocaleRegistry() {
  // Unlike the collation list it has the regional locales, whose
  // currencies and separators differ.
  return icuServiceRegistry<unum_countAvailable, unum_getAvailable>();
}

NumberFormatHandle* numberFormatOpen(int32_t style, const LocaleRecord* locale, const char* currentLocale,
                                     LocaleStatus* status) {
  if (!status) return nullptr;
  *status = kNoError;
  if (style != kDecimalStyle && style != kCurrencyStyle) {
    *status = kIllegalArgumentError;
    return nullptr;
  }
  auto* handle = new (std::nothrow) NumberFormatHandle;
  if (!handle) {
    *status = kMemoryAllocationError;
    return nullptr;
  }
  handle->style = style;
  if (!serviceLocalesInitIn(numberFormatLocaleRegistry(), handle->locales, locale, kNumberFormatService,
                            currentLocale, status)) {
    // The handle is only partly built here. numberFormatClose skips formatters that were not
    // opened, so it serves the failure paths as well; the status is the one serviceLocalesInitIn
    // set.
    numberFormatClose(handle);
    return nullptr;
  }
  handle->platformFormatter = openIcuFormat(style, *handle->locales.actual);
  if (!handle->platformFormatter) {
    *status = kPlatformAPIFailed;
    numberFormatClose(handle);
    return nullptr;
  }
  if (style == kCurrencyStyle) unum_setDoubleAttribute(handle->platformFormatter, UNUM_ROUNDING_INCREMENT, 0);
  const LocaleStatus pushed = pushProperties(*handle, true);
  // A failed push is reported but the handle is still returned, so the caller has to close it even
  // when the status is a failure. On success the status left by the locale resolution is kept.
  if (pushed != kNoError) *status = pushed;
  return handle;
}

void numberFormatClose(NumberFormatHandle* handle) {
  if (!handle) return;
  // The default formatters exist only if something asked for them, hence the test on each.
  for (UNumberFormat* format : {handle->platformFormatter, handle->decimalDefaults, handle->currencyDefaults})
    if (format) unum_close(format);
  serviceLocalesRelease(handle->locales);
  delete handle;
}

LocaleRecord* numberFormatGetLocale(const NumberFormatHandle* handle, int32_t type, LocaleStatus* status) {
  return serviceLocalesGet(handle ? &handle->locales : nullptr, type, status);
}

LocaleEnumeration* numberFormatAvailableLocales(LocaleStatus* status) {
  // Lists the same registry that numberFormatOpen resolves against.
  return openLocaleEnumeration(numberFormatLocaleRegistry(), kNumberFormatService, status);
}

int32_t numberFormatGetAttribute(NumberFormatHandle* handle, int32_t selector, LocaleStatus* status) {
  if (!status) return -1;
  *status = kNoError;
  if (!handle) {
    *status = kIllegalArgumentError;
    return -1;
  }
  return attributeValue(*handle, selector, status);
}

void numberFormatSetAttribute(NumberFormatHandle* handle, int32_t selector, int32_t value,
                              LocaleStatus* status) {
  if (!status) return;
  *status = kNoError;
  // Negative values are refused for each selector, which isScalarDigitZero and the limits in the
  // sign format table below rely on. The range test needs the attribute constants to be
  // consecutive.
  if (!handle || value < 0 || selector < kFractionalDigitsAttribute ||
      selector > kPositiveCurrencyFormatAttribute) {
    *status = kIllegalArgumentError;
    return;
  }
  // The three sign formats are the last selectors, so one comparison covers them.
  if (selector >= kNegativeNumberFormatAttribute && isRestrictedSignLocale(*handle)) {
    *status = kUnsupportedError;
    return;
  }
  auto setSwitch = [&](int32_t bit, int32_t maskBit) {
    // Any nonzero value turns the switch on. The mask bit is set in both directions, so that "off"
    // overrides the locale as well.
    handle->switches = value ? (handle->switches | bit) : (handle->switches & ~bit);
    handle->setMask |= maskBit;
  };
  switch (selector) {
    case kFractionalDigitsAttribute:
      // The field is 16 bits wide: a larger count would be stored wrapped.
      if (value > INT16_MAX) {
        *status = kInvalidAttrValue;
        return;
      }
      handle->fractionalDigits = int16_t(value);
      handle->setMask |= kFractionalDigitsBit;
      break;
    case kUseGroupingAttribute:
      setSwitch(kUseGroupingSwitch, kUseGroupingBit);
      break;
    case kDigitsTypeAttribute:
      if (!isScalarDigitZero(value)) {
        *status = kInvalidAttrValue;
        return;
      }
      handle->digitsType = value;
      handle->setMask |= kDigitsTypeBit;
      break;
    case kLeadingZeroAttribute:
      setSwitch(kLeadingZeroSwitch, kLeadingZeroBit);
      break;
    case kTrailingZerosAttribute:
      setSwitch(kTrailingZerosSwitch, kTrailingZerosBit);
      break;
    default: {
      struct Format {
        int32_t limit;
        int32_t NumberFormatHandle::*field;
        int32_t bit;
      };
      // The rows follow the order of the three sign selectors, and each limit is the highest index
      // of that kind in kSignPatterns: 4, 15 and 3. A new row in that table needs its limit raised
      // here.
      static constexpr Format kFormats[] = {
          {4, &NumberFormatHandle::negativeNumberFormat, kNegativeNumberFormatBit},
          {15, &NumberFormatHandle::negativeCurrencyFormat, kNegativeCurrencyFormatBit},
          {3, &NumberFormatHandle::positiveCurrencyFormat, kPositiveCurrencyFormatBit},
      };
      const Format& format = kFormats[selector - kNegativeNumberFormatAttribute];
      if (value > format.limit) {
        *status = kInvalidAttrValue;
        return;
      }
      // The field and its bit are set before the push below because pushProperties reads both from
      // the handle. If the push fails, the new value stays stored.
      handle->*format.field = value;
      handle->setMask |= format.bit;
    }
  }
  *status = pushProperties(*handle, true);
}

int32_t numberFormatGetSymbol(NumberFormatHandle* handle, int32_t selector, char16_t* buffer,
                              int32_t capacity, LocaleStatus* status) {
  if (!status) return 0;
  *status = kNoError;
  if (!handle || capacity < 0 || (!buffer && capacity != 0)) {
    *status = kIllegalArgumentError;
    return 0;
  }
  if (capacity > 0) buffer[0] = 0;
  std::u16string text;
  *status = symbolText(*handle, selector, text);
  if (*status != kNoError) return 0;
  return copyOutText<char16_t>(text, buffer, capacity, status);
}

void numberFormatSetSymbol(NumberFormatHandle* handle, int32_t selector, const char16_t* text, int32_t length,
                           LocaleStatus* status) {
  if (!status) return;
  *status = kNoError;
  int32_t bit = 0;
  size_t minUnits = 0, maxUnits = 0;
  // A null handle and an unknown selector both end as a null pointer, so the next test covers the
  // two together.
  char16_t* stored = handle ? symbolStorage(*handle, selector, &bit, &minUnits, &maxUnits) : nullptr;
  if (!stored || !text || length < -1) {
    *status = kIllegalArgumentError;
    return;
  }
  const std::u16string_view value(text, length == -1 ? countUnits(text) : size_t(length));
  bool valid = value.size() >= minUnits && value.size() <= maxUnits;
  // A currency code must be exactly three letters from A to Z; lower case is refused and not
  // converted.
  if (selector == kCurrencyCodeSymbol)
    for (const char16_t c : value) valid = valid && c >= u'A' && c <= u'Z';
  if (!valid) {
    *status = kIllegalArgumentError;
    return;
  }
  // Nothing is stored until the text has passed its checks, so a refused symbol leaves the handle
  // as it was.
  storeText(stored, value);
  handle->setMask |= bit;
  *status = pushProperties(*handle, true);
}

int32_t numberFormatGetGroupingPattern(NumberFormatHandle* handle, int32_t selector, char16_t* buffer,
                                       int32_t capacity, LocaleStatus* status) {
  if (!status) return 0;
  *status = kNoError;
  if (!handle || selector != kGroupingPatternSelector || capacity < 0 || (!buffer && capacity != 0)) {
    *status = kIllegalArgumentError;
    return 0;
  }
  // For "3;*" the answer is 4, three units and the NUL, and a capacity of 4 is enough.
  return copyOutText<char16_t>(groupingPatternText(*handle), buffer, capacity, status);
}

void numberFormatSetGroupingPattern(NumberFormatHandle* handle, int32_t selector, const char16_t* text,
                                    int32_t length, LocaleStatus* status) {
  if (!status) return;
  *status = kNoError;
  if (!handle || selector != kGroupingPatternSelector || !text || length < -1) {
    *status = kIllegalArgumentError;
    return;
  }
  const std::u16string_view value(text, length == -1 ? countUnits(text) : size_t(length));
  if (!isGroupingPattern(value)) {
    *status = kIllegalArgumentError;
    return;
  }
  storeText(handle->groupingPattern, value);
  handle->setMask |= kGroupingPatternBit;
  *status = pushProperties(*handle, true);
}

int32_t numberFormatFormatDouble(NumberFormatHandle* handle, double value, char16_t* buffer, int32_t capacity,
                                 int32_t useCurrencyCode, LocaleStatus* status) {
  // Only the value 1 selects the currency code; any other writes the symbol.
  return formatValue(handle, buffer, capacity, useCurrencyCode == 1, status, icuFormatDouble, value, 0);
}

int32_t numberFormatFormatInt(NumberFormatHandle* handle, int32_t value, char16_t* buffer, int32_t capacity,
                              LocaleStatus* status) {
  // Passing true leaves the formatter as it stands between calls, so a currency handle writes its
  // code with an integer and no properties are pushed.
  return formatValue(handle, buffer, capacity, true, status, icuFormatInt64, 0, value);
}

int32_t numberFormatFormatUint(NumberFormatHandle* handle, uint32_t value, char16_t* buffer, int32_t capacity,
                               LocaleStatus* status) {
  // The value widens to 64 bits without loss, so 4294967295 does not turn negative.
  return formatValue(handle, buffer, capacity, true, status, icuFormatInt64, 0, value);
}

double numberFormatParse(NumberFormatHandle* handle, const char16_t* text, int32_t* startInOut,
                         int32_t* lengthInOut, int32_t mode, LocaleStatus* status) {
  if (!status) return 0;
  // A warning the caller passes in is kept aside and handed back when the parse succeeds. A
  // failure replaces it.
  const LocaleStatus warning = *status < 0 ? *status : kNoError;
  *status = kNoError;
  if (!handle || !text) {
    *status = kIllegalArgumentError;
    return 0;
  }
  // Without a length pointer the text must be NUL-terminated. A given length of 0 is an illegal
  // argument, while terminated text that turns out empty is a parse error.
  const int32_t given = lengthInOut ? *lengthInOut : -1;
  if (given == 0 || given < -1) {
    *status = kIllegalArgumentError;
    return 0;
  }
  const size_t length = given == -1 ? countUnits(text) : size_t(given);
  const size_t start = startInOut ? size_t(*startInOut < 0 ? 0 : *startInOut) : 0;
  if (length == 0) {
    *status = kParseError;
    return 0;
  }
  if (start >= length) {
    *status = kIllegalArgumentError;
    return 0;
  }
  const ParseSymbols symbols = parseSymbols(*handle);
  const NumberReader reader(std::u16string_view(text, length), symbols);
  const bool parenthesised = symbols.negativeNumberFormat == 0;
  const bool minusBefore = symbols.negativeNumberFormat == 1 || symbols.negativeNumberFormat == 2;
  const bool minusAfter = symbols.negativeNumberFormat == 3 || symbols.negativeNumberFormat == 4;
  // The number may begin anywhere from `start` on: each position is tried until one parses. In
  // "abc12" the first three fail and the fourth gives 12, with 3 stored as the start and 5 as the
  // end.
  for (size_t p = start; p < length; ++p) {
    size_t i = mode == 1 ? reader.skipWhiteSpace(p) : p;
    // The sum of the two decides the sign. No sign gives 1 + 1 = 2, a pair of parentheses -1 - 1 =
    // -2, and a minus on either side -2 + 1 = -1. An opening parenthesis alone would give 0 and is
    // refused below.
    int32_t prefixValue = 1, suffixValue = 1;
    if (parenthesised) {
      if (const size_t units = reader.signAt(i, u"(")) {
        prefixValue = -1;
        i += units;
      }
    } else if (minusBefore) {
      if (const size_t units = reader.signAt(i, symbols.minus)) {
        prefixValue = -2;
        i += units;
        // One space may stand between the minus and the digits, whichever of the formats 1 and 2
        // is in force. It is left alone if a further minus sign is read at that point.
        if (reader.singleSpaceAt(i) && !reader.signAt(i, symbols.minus)) ++i;
      }
    }
    std::string number;
    bool anyDigit = false;
    i = reader.readDigits(i, number, &anyDigit);
    if (parenthesised && prefixValue < 0) {
      if (const size_t units = reader.signAt(i, u")")) {
        suffixValue = -1;
        i += units;
      }
    } else if (minusAfter) {
      const size_t spaced = reader.singleSpaceAt(i) ? 1 : 0;
      // The sign is looked for behind one space first and then directly, so "5 -" and "5-" are
      // both negative under formats 3 and 4.
      if (const size_t units = reader.signAt(i + spaced, symbols.minus)) {
        suffixValue = -2;
        i += spaced + units;
      } else if (const size_t plain = reader.signAt(i, symbols.minus)) {
        suffixValue = -2;
        i += plain;
      }
    }
    if (mode == 1) i = reader.skipWhiteSpace(i);
    // The status set here holds only if each later position fails too; a success puts the warning
    // in its place.
    if (!anyDigit || (prefixValue == -1 && suffixValue != -1)) {
      *status = kParseError;
      continue;
    }
    *status = warning;
    const double value = numberValue(number);
    if (startInOut) *startInOut = int32_t(p);
    // The second output is the end position counted from the start of the text, not the number of
    // units used. In mode 1 it includes the white space behind the number.
    if (lengthInOut) *lengthInOut = int32_t(i);
    return prefixValue + suffixValue < 0 ? -value : value;
  }
  // Reached after the last position has failed, with kParseError in the status.
  return 0;
}

double currencyFormatParse(NumberFormatHandle* handle, const char16_t* text, int32_t length,
                           char16_t* currencyBuffer, int32_t capacity, LocaleStatus* status) {
  if (!status) return 0;
  *status = kNoError;
  if (!handle || !text || !currencyBuffer || capacity <= 0 || length < -1) {
    *status = kIllegalArgumentError;
    return 0;
  }
  currencyBuffer[0] = 0;
  std::u16string_view whole(text, length == -1 ? countUnits(text) : size_t(length));
  const ParseSymbols symbols = parseSymbols(*handle);
  {
    // A reader is bound to the text it was made with, so the trimming uses one of its own and the
    // parsing below starts a new one on the shortened text.
    const NumberReader trim(whole, symbols);
    size_t first = trim.skipWhiteSpace(0);
    size_t last = whole.size();
    while (last > first && trim.spaceAt(last - 1)) --last;
    whole = whole.substr(first, last - first);
  }
  const NumberReader reader(whole, symbols);
  // The number starts at the first digit, or at a decimal separator that a
  // digit follows.
  size_t numberStart = whole.size();
  for (size_t i = 0; i < whole.size(); ++i) {
    size_t units = 0;
    if (reader.digitAt(i, &units)) {
      numberStart = i;
      break;
    }
    const size_t separator = matchSign(whole, i, symbols.decimalSeparator);
    if (separator && reader.digitAt(i + separator, &units)) {
      numberStart = i;
      break;
    }
  }
  std::string number;
  bool anyDigit = false;
  // Blank text, or text without a digit, leaves numberStart at the end. No digits are read then,
  // and anyDigit stays false.
  const size_t numberEnd = numberStart < whole.size() ? reader.readDigits(numberStart, number, &anyDigit) : 0;
  if (!anyDigit) {
    *status = kParseError;
    return 0;
  }
  // What surrounds the number must form a known sign pattern. "-$1,234.50" splits into "-$", the
  // number and an empty suffix, which gives "-$#", a negative amount.
  const std::u16string_view prefix = whole.substr(0, numberStart);
  const std::u16string_view suffix = whole.substr(numberEnd);
  const EncodedSign before = encodeSignText(prefix, symbols.minus);
  const EncodedSign after = encodeSignText(suffix, symbols.minus);
  const SignPattern* row = patternByText(before.pattern + "#" + after.pattern);
  if (!row) {
    *status = kParseError;
    return 0;
  }
  const bool negative = row->kind == kNegativeCurrencyKind || row->kind == kNegativeNumberKind;
  // The text tells whether the amount is negative, and the handle tells which format such an
  // amount should have.
  const SignPattern* expected =
      negative
          ? patternByIndex(kNegativeCurrencyKind, attributeOrZero(*handle, kNegativeCurrencyFormatAttribute))
          : patternByIndex(kPositiveCurrencyKind, attributeOrZero(*handle, kPositiveCurrencyFormatAttribute));
  // The formats need not be equal, only share a bit: with "-$#" in force, "-$ 5" is accepted
  // because both rows have 32, while "$-5" with 64 is refused.
  if (!expected || (expected->bits & row->bits) == 0) {
    *status = kParseError;
    return 0;
  }
  std::u16string_view currency;
  // No row has a "$" on both sides of the number, so at most one of the two has a run. With
  // neither, the currency is returned as empty text.
  if (before.hasRun) currency = prefix.substr(before.runStart, before.runLength);
  else if (after.hasRun) currency = suffix.substr(after.runStart, after.runLength);
  // Even empty text gives 1 when it fits, for the NUL, so 0 means that the copy failed and the
  // status already says why.
  if (copyOutText<char16_t>(currency, currencyBuffer, capacity, status) == 0) return 0;
  const double value = numberValue(number);
  return negative ? -value : value;
}

}  // namespace platform::icu
