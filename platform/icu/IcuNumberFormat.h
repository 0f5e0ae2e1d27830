// The number-format service of the globalization classes: decimal and
// currency formatting on an ICU number format opened for the locale the
// service resolved to, with settable separators, symbols, digit counts,
// grouping, native digits and sign formats, and the parsing of numbers and
// currency amounts (the service's own reader, not ICU's parser).
//
// Invariants: a handle's ICU formatter reflects the handle's properties
// after every change (a currency handle's formatter rests with the currency
// code as its currency symbol); a property whose setMask bit is clear is
// read from the locale's own formatter on every get. Calls follow the
// locale services' status and text-out protocol (IcuLocale.h).
#pragma once

#include <cstdint>

#include "platform/icu/IcuLocale.h"

namespace platform::icu {

// ICU's number format handle, UNumberFormat* (unum.h declares UNumberFormat
// as void*), so this header needs no ICU header.
using IcuNumberFormatPointer = void**;

inline constexpr const char* kNumberFormatService = "numberformat";

inline constexpr int32_t kDecimalStyle = 1;
inline constexpr int32_t kCurrencyStyle = 2;

// Attribute selectors.
inline constexpr int32_t kFractionalDigitsAttribute = 0;
inline constexpr int32_t kUseGroupingAttribute = 1;
inline constexpr int32_t kDigitsTypeAttribute = 2;
inline constexpr int32_t kLeadingZeroAttribute = 3;
inline constexpr int32_t kTrailingZerosAttribute = 4;
inline constexpr int32_t kNegativeNumberFormatAttribute = 5;
inline constexpr int32_t kNegativeCurrencyFormatAttribute = 6;
inline constexpr int32_t kPositiveCurrencyFormatAttribute = 7;

// Symbol selectors.
inline constexpr int32_t kDecimalSeparatorSymbol = 0;
inline constexpr int32_t kGroupingSeparatorSymbol = 1;
inline constexpr int32_t kMinusSignSymbol = 2;
inline constexpr int32_t kCurrencyCodeSymbol = 3;
inline constexpr int32_t kCurrencySymbolSymbol = 4;
inline constexpr int32_t kCurrencyDecimalSeparatorSymbol = 5;
inline constexpr int32_t kCurrencyGroupingSeparatorSymbol = 6;
// The only selector of the grouping-pattern pair.
inline constexpr int32_t kGroupingPatternSelector = 1;

struct NumberFormatHandle {
  int32_t switches = 0;  // bit 0 useGrouping, bit 1 leadingZero, bit 2 trailingZeros
  int32_t setMask = 0;   // which properties the caller has set
  int16_t fractionalDigits = -1;
  int32_t digitsType = 0;  // code point of the zero digit
  int32_t negativeNumberFormat = -1;
  int32_t negativeCurrencyFormat = -1;
  int32_t positiveCurrencyFormat = -1;
  ServiceLocales locales;
  int32_t style = 0;
  IcuNumberFormatPointer platformFormatter = nullptr;
  // The locale's own formatters of both styles, never changed: where unset
  // properties are read (opened on first use).
  IcuNumberFormatPointer decimalDefaults = nullptr;
  IcuNumberFormatPointer currencyDefaults = nullptr;
  char16_t decimalSeparator[8] = {};
  char16_t groupingSeparator[8] = {};
  char16_t currencyDecimalSeparator[8] = {};
  char16_t currencyGroupingSeparator[8] = {};
  char16_t currencySymbol[128] = {};
  char16_t currencyCode[8] = {};
  char16_t minusSign[8] = {};
  char16_t groupingPattern[64] = {};
};

// The locales the service resolves against: ICU's number-format locales,
// read once (main thread only).
const AvailableLocaleRegistry& numberFormatLocaleRegistry();

// `currentLocale` is what the caller read as the user's locale (see
// defaultLocaleOpen). A failure while pushing the defaults is reported but
// the handle is still returned.
NumberFormatHandle* numberFormatOpen(int32_t style, const LocaleRecord* locale, const char* currentLocale,
                                     LocaleStatus* status);
void numberFormatClose(NumberFormatHandle* handle);
LocaleRecord* numberFormatGetLocale(const NumberFormatHandle* handle, int32_t type, LocaleStatus* status);
LocaleEnumeration* numberFormatAvailableLocales(LocaleStatus* status);

// The value, or -1 on failure.
int32_t numberFormatGetAttribute(NumberFormatHandle* handle, int32_t selector, LocaleStatus* status);
void numberFormatSetAttribute(NumberFormatHandle* handle, int32_t selector, int32_t value,
                              LocaleStatus* status);

// Texts by the text-out protocol; a length of -1 is counted to the NUL.
int32_t numberFormatGetSymbol(NumberFormatHandle* handle, int32_t selector, char16_t* buffer,
                              int32_t capacity, LocaleStatus* status);
void numberFormatSetSymbol(NumberFormatHandle* handle, int32_t selector, const char16_t* text, int32_t length,
                           LocaleStatus* status);
int32_t numberFormatGetGroupingPattern(NumberFormatHandle* handle, int32_t selector, char16_t* buffer,
                                       int32_t capacity, LocaleStatus* status);
void numberFormatSetGroupingPattern(NumberFormatHandle* handle, int32_t selector, const char16_t* text,
                                    int32_t length, LocaleStatus* status);

// useCurrencyCode 1 shows the currency code where the symbol stands.
int32_t numberFormatFormatDouble(NumberFormatHandle* handle, double value, char16_t* buffer, int32_t capacity,
                                 int32_t useCurrencyCode, LocaleStatus* status);
int32_t numberFormatFormatInt(NumberFormatHandle* handle, int32_t value, char16_t* buffer, int32_t capacity,
                              LocaleStatus* status);
int32_t numberFormatFormatUint(NumberFormatHandle* handle, uint32_t value, char16_t* buffer, int32_t capacity,
                               LocaleStatus* status);

// The first number in the text from *startInOut on. Mode 1 consumes white
// space around the number, mode 0 none. On success *startInOut is where
// the number (its signs and consumed space included) starts and
// *lengthInOut the index just past it; a null or -1 length is counted.
// Success keeps a warning the slot held (the locale substitution of the
// open stays visible), where every other call clears the slot first.
double numberFormatParse(NumberFormatHandle* handle, const char16_t* text, int32_t* startInOut,
                         int32_t* lengthInOut, int32_t mode, LocaleStatus* status);
// A whole currency amount; the currency text found goes to the buffer.
double currencyFormatParse(NumberFormatHandle* handle, const char16_t* text, int32_t length,
                           char16_t* currencyBuffer, int32_t capacity, LocaleStatus* status);

}  // namespace platform::icu
