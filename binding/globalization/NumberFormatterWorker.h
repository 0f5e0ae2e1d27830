// The logic of the NumberFormatter and CurrencyFormatter natives: one
// handle of the number-format service and the status of the last
// operation. Properties forward to the service with a fixed selector, texts
// come back through a first fixed buffer and, when that is too small, a
// measured exact one. Arguments are never null here: the binding refuses a
// null String (TypeError 2007 naming the parameter) before it calls in.
//
// Invariant: the status changes with every format, parse and setter call,
// becomes 0 in formattingWithCurrencySymbolIsSafe, and is left alone by the
// getters (except a failed measuring call of a text property).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/icu/IcuNumberFormat.h"
#include "binding/globalization/GlobalizationNatives.h"

namespace player::globalization {

// The text property that is not a symbol.
inline constexpr int32_t kGroupingPatternProperty = -1;

inline constexpr int32_t kNoIndex = 2147483647;

class NumberFormatterWorker
    : public ServiceNative<platform::icu::NumberFormatHandle, platform::icu::numberFormatClose,
                           platform::icu::numberFormatGetLocale> {
 public:
  explicit NumberFormatterWorker(std::string currentLocale = {}) : ServiceNative(std::move(currentLocale)) {}

  // style 1 decimal, 2 currency; a handle that cannot be opened is TypeError
  // 2007 naming "Constructor Failed".
  GlobalizationError init(const std::u16string& requestedLocaleIDName, int32_t style);

  int32_t attribute(int32_t selector) const;
  void setAttribute(int32_t selector, int32_t value);
  // A symbol selector or kGroupingPatternProperty; a failed measuring call
  // is MemoryError 1067 naming "getTextAttributeOrSymbol".
  GlobalizationError getTextAttributeOrSymbol(int32_t selector, std::u16string& out);
  void setTextAttributeOrSymbol(int32_t selector, const std::u16string& value);

  // MemoryError 1000 when the exact buffer cannot be had.
  GlobalizationError formatInt(int32_t value, std::u16string& out);
  GlobalizationError formatUint(uint32_t value, std::u16string& out);
  // "NaN" for NaN, leaving the status alone; useCurrencyCode 1 shows the
  // currency code in place of the symbol.
  std::u16string formatNumber(double value, int32_t useCurrencyCode);

  // NaN unless the number spans the whole text.
  double parseNumber(const std::u16string& text);
  struct NumberParse {
    double value;
    int32_t startIndex;
    int32_t endIndex;
  };
  // Where the first number is: (NaN, kNoIndex, kNoIndex) when there is none.
  NumberParse parse(const std::u16string& text);
  struct CurrencyParse {
    double value;
    std::u16string currencyString;
  };
  // (NaN, "") when there is no amount.
  CurrencyParse parseCurrency(const std::u16string& text);

  // The symbol is set only when the code was accepted without a warning.
  void setCurrency(const std::u16string& currencyISOCode, const std::u16string& currencySymbol);
  GlobalizationError formattingWithCurrencySymbolIsSafe(const std::u16string& requestedISOCode, bool& safe);

  // When a parse result object cannot be made.
  void setStatus(LocaleStatus status) { status_ = status; }

  static GlobalizationError getAvailableLocaleIDNames(const char* methodName,
                                                      std::vector<std::u16string>& names);

 private:
  template <typename Call>
  GlobalizationError textOut(Call call, std::u16string& out);
};

}  // namespace player::globalization
