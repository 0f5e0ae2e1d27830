// The formatter natives' logic (see the header).
#include "binding/globalization/NumberFormatterWorker.h"

#include <cmath>
#include <limits>
#include <memory>
#include <new>

namespace player::globalization {

namespace icu = platform::icu;

namespace {

// The first buffer of formatting, and the one of the text properties.
constexpr int32_t kFormatBufferUnits = 1024;
// First-try size for symbols and the grouping pattern; longer texts take the measured path in
// getTextAttributeOrSymbol.
constexpr int32_t kPropertyBufferUnits = 32;

// The two warnings mean that another locale's data was used, so the parsed value still counts. The
// parse methods use this test to choose between their result and NaN.
bool isSuccessOrWarning(LocaleStatus status) {
  return status == icu::kNoError || status == icu::kUsingFallbackWarning ||
         status == icu::kUsingDefaultWarning;
}

int32_t unitCount(const std::u16string& text) { return static_cast<int32_t>(text.size()); }

}  // namespace

// May be called again: the previous formatter is closed before handle_ is replaced. The locale
// record is needed only for opening and is released whether or not that succeeds. A failed open
// returns TypeError 2007 with the constructor text in place of a parameter name.
GlobalizationError NumberFormatterWorker::init(const std::u16string& requestedLocaleIDName, int32_t style) {
  icu::LocaleRecord* record = localeRecordFromString(&requestedLocaleIDName, &status_);
  icu::numberFormatClose(handle_);
  handle_ = icu::numberFormatOpen(style, record, currentLocale_.c_str(), &status_);
  icu::localeClose(record);
  if (!handle_) return {GlobalizationErrorClass::kTypeError, kNullParameterError, kConstructorFailed};
  return {};
}

// Uses a scratch status, so reading an attribute does not disturb lastOperationStatus;
// setAttribute reports into status_.
int32_t NumberFormatterWorker::attribute(int32_t selector) const {
  LocaleStatus scratch = icu::kNoError;
  return icu::numberFormatGetAttribute(handle_, selector, &scratch);
}

void NumberFormatterWorker::setAttribute(int32_t selector, int32_t value) {
  icu::numberFormatSetAttribute(handle_, selector, value, &status_);
}

// A service call into a buffer by the text-out protocol: first the fixed
// buffer, then, when it overflowed, a measured exact one.
template <typename Call>
GlobalizationError NumberFormatterWorker::textOut(Call call, std::u16string& out) {
  char16_t buffer[kFormatBufferUnits];
  buffer[0] = 0;
  // Kept local so that an overflow of the first buffer, which the second attempt can resolve, is
  // not reported as the operation's status.
  LocaleStatus status = icu::kNoError;
  call(buffer, kFormatBufferUnits, &status);
  if (status == icu::kBufferOverflowError) {
    LocaleStatus measuring = icu::kNoError;
    // With no buffer the call only measures. A result of 1500 units, for example, overflows the
    // 1024 of the first attempt and is then formatted again into an allocation of the size
    // returned here.
    const int32_t needed = call(nullptr, 0, &measuring);
    if (needed != 0 && measuring == icu::kNoError) {
      // The nothrow form returns null when memory runs out, which becomes error 1000 instead of a
      // C++ exception. In that case status_ keeps its earlier value.
      std::unique_ptr<char16_t[]> exact(new (std::nothrow) char16_t[size_t(needed)]);
      if (!exact) return {GlobalizationErrorClass::kMemoryError, kOutOfMemoryError, ""};
      call(exact.get(), needed, &status_);
      out.assign(exact.get());
      return {};
    }
    status = measuring;
  }
  status_ = status;
  out.assign(buffer);
  return {};
}

// Reads into a small buffer first and measures only on overflow. With any other status the
// buffer's text is returned as it stands and status_ is not touched, so a failed short read shows
// up neither as an error nor in lastOperationStatus.
GlobalizationError NumberFormatterWorker::getTextAttributeOrSymbol(int32_t selector, std::u16string& out) {
  auto read = [&](char16_t* buffer, int32_t capacity, LocaleStatus* status) {
    // The grouping pattern shares this entry point with the symbols but has its own service call,
    // so its property number is caught here and never passed on as a symbol selector.
    if (selector == kGroupingPatternProperty)
      return icu::numberFormatGetGroupingPattern(handle_, icu::kGroupingPatternSelector, buffer, capacity,
                                                 status);
    return icu::numberFormatGetSymbol(handle_, selector, buffer, capacity, status);
  };
  char16_t buffer[kPropertyBufferUnits];
  buffer[0] = 0;
  LocaleStatus status = icu::kNoError;
  read(buffer, kPropertyBufferUnits, &status);
  if (status != icu::kBufferOverflowError) {
    out.assign(buffer);
    return {};
  }
  LocaleStatus measuring = icu::kNoError;
  const int32_t needed = read(nullptr, 0, &measuring);
  // A failed or empty measurement is the one case that is recorded in status_ and also returned as
  // an error.
  if (measuring != icu::kNoError || needed <= 0) {
    status_ = measuring;
    return {GlobalizationErrorClass::kMemoryError, kIllegalMethodBodyError, "getTextAttributeOrSymbol"};
  }
  // The string keeps a terminator behind its last unit, so the c_str() below ends properly even
  // when the text fills all the units.
  std::u16string exact(size_t(needed), u'\0');
  read(exact.data(), needed, &status);
  out.assign(exact.c_str());
  return {};
}

void NumberFormatterWorker::setTextAttributeOrSymbol(int32_t selector, const std::u16string& value) {
  if (selector == kGroupingPatternProperty) {
    icu::numberFormatSetGroupingPattern(handle_, icu::kGroupingPatternSelector, value.data(),
                                        unitCount(value), &status_);
    return;
  }
  icu::numberFormatSetSymbol(handle_, selector, value.data(), unitCount(value), &status_);
}

GlobalizationError NumberFormatterWorker::formatInt(int32_t value, std::u16string& out) {
  return textOut(
      [&](char16_t* buffer, int32_t capacity, LocaleStatus* status) {
        return icu::numberFormatFormatInt(handle_, value, buffer, capacity, status);
      },
      out);
}

GlobalizationError NumberFormatterWorker::formatUint(uint32_t value, std::u16string& out) {
  return textOut(
      [&](char16_t* buffer, int32_t capacity, LocaleStatus* status) {
        return icu::numberFormatFormatUint(handle_, value, buffer, capacity, status);
      },
      out);
}

// NaN is answered here without calling the service, so status_ keeps the value of the previous
// operation.
std::u16string NumberFormatterWorker::formatNumber(double value, int32_t useCurrencyCode) {
  if (std::isnan(value)) return u"NaN";
  std::u16string out;
  // The exact buffer comes from the allocator that aborts on exhaustion.
  textOut(
      [&](char16_t* buffer, int32_t capacity, LocaleStatus* status) {
        return icu::numberFormatFormatDouble(handle_, value, buffer, capacity, useCurrencyCode, status);
      },
      out);
  return out;
}

// Strict parsing: the number must span the whole text. If the service reports start 0 and end 2
// for a text of 5 units, the value is dropped, the status becomes kParseError and NaN is returned.
double NumberFormatterWorker::parseNumber(const std::u16string& text) {
  const int32_t length = unitCount(text);
  // In and out values: they go in as the range to parse and come back as the range the number
  // occupied.
  int32_t start = 0, end = length;
  const double value = icu::numberFormatParse(handle_, text.data(), &start, &end, 1, &status_);
  if (!isSuccessOrWarning(status_)) return std::numeric_limits<double>::quiet_NaN();
  if (start == 0 && end == length) return value;
  status_ = icu::kParseError;
  return std::numeric_limits<double>::quiet_NaN();
}

// The lenient counterpart of parseNumber: text around the number is accepted, and the caller
// learns its position from the returned start and end. On failure both are kNoIndex and the value
// is NaN.
NumberFormatterWorker::NumberParse NumberFormatterWorker::parse(const std::u16string& text) {
  int32_t start = 0, end = unitCount(text);
  const double value = icu::numberFormatParse(handle_, text.data(), &start, &end, 0, &status_);
  if (isSuccessOrWarning(status_)) return {value, start, end};
  return {std::numeric_limits<double>::quiet_NaN(), kNoIndex, kNoIndex};
}

NumberFormatterWorker::CurrencyParse NumberFormatterWorker::parseCurrency(const std::u16string& text) {
  const int32_t length = unitCount(text);
  // One unit longer than the input, so a 6-unit text gets 7 and there is room for a terminator
  // even if the whole text came back as the currency.
  std::u16string currency(size_t(length) + 1, u'\0');
  const double value =
      icu::currencyFormatParse(handle_, text.data(), length, currency.data(), length + 1, &status_);
  // Rebuilding from c_str() cuts the string at the terminator; returning the buffer itself would
  // carry its zero padding along.
  if (isSuccessOrWarning(status_)) return {value, std::u16string(currency.c_str())};
  return {std::numeric_limits<double>::quiet_NaN(), std::u16string()};
}

void NumberFormatterWorker::setCurrency(const std::u16string& currencyISOCode,
                                        const std::u16string& currencySymbol) {
  setTextAttributeOrSymbol(icu::kCurrencyCodeSymbol, currencyISOCode);
  // The symbol is set only after the code was accepted without even a warning. Otherwise the old
  // symbol stays and status_ still tells why the code was not taken cleanly.
  if (status_ == icu::kNoError) setTextAttributeOrSymbol(icu::kCurrencySymbolSymbol, currencySymbol);
}

// Compares the formatter's current currency code with the requested one, unit by unit, so "usd"
// does not match "USD". If the code cannot be read, the answer stays false and the getter's error
// is passed on.
GlobalizationError NumberFormatterWorker::formattingWithCurrencySymbolIsSafe(
    const std::u16string& requestedISOCode, bool& safe) {
  safe = false;
  std::u16string code;
  if (GlobalizationError failure = getTextAttributeOrSymbol(icu::kCurrencyCodeSymbol, code)) return failure;
  // Needed because the getter leaves status_ alone on its short path; without this line an older
  // failure would still be reported after a successful check.
  status_ = icu::kNoError;
  safe = code == requestedISOCode;
  return {};
}

// The caller supplies the method name because it becomes the text of the error. The enumeration is
// handed over to availableLocaleIdNames, which closes it.
GlobalizationError NumberFormatterWorker::getAvailableLocaleIDNames(const char* methodName,
                                                                    std::vector<std::u16string>& names) {
  LocaleStatus status = icu::kNoError;
  icu::LocaleEnumeration* enumeration = icu::numberFormatAvailableLocales(&status);
  return availableLocaleIdNames(enumeration, methodName, status, names);
}

}  // namespace player::globalization
