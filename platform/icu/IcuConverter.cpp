// The converter calls (see the header).
#include "platform/icu/IcuConverter.h"

#include <unicode/ucnv.h>

#include <cstdint>
#include <limits>
#include <memory>

namespace platform::icu {

namespace {

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter openConverter(const char* charset) {
  if (!charset) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(charset, &status));
  if (U_FAILURE(status)) return nullptr;
  return converter;
}

constexpr size_t kMaxIcuLength = std::numeric_limits<int32_t>::max();

// Runs one whole-text conversion (ICU resets the converter first) into
// `out`, sized by a guess; when the guess is short, the first pass measures
// the result and a second converts again. False on any other failure.
template <typename Text, typename Convert>
bool convertWholeText(Text& out, size_t guess, Convert convert) {
  out.resize(guess);
  for (int pass = 0; pass < 2; ++pass) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = convert(out.data(), static_cast<int32_t>(out.size()), status);
    if (status == U_BUFFER_OVERFLOW_ERROR && pass == 0) {
      out.resize(static_cast<size_t>(length));
      continue;
    }
    if (U_FAILURE(status)) break;
    out.resize(static_cast<size_t>(length));
    return true;
  }
  out.clear();
  return false;
}

}  // namespace

bool charsetExists(const char* charset) { return openConverter(charset) != nullptr; }

bool decodeCharset(const char* charset, std::string_view bytes, std::u16string& out) {
  out.clear();
  if (bytes.size() > kMaxIcuLength / 2) return false;
  Converter converter = openConverter(charset);
  if (!converter) return false;
  if (bytes.empty()) return true;
  // Most charsets give at most two units a byte.
  return convertWholeText(out, bytes.size() * 2, [&](char16_t* to, int32_t capacity, UErrorCode& status) {
    return ucnv_toUChars(converter.get(), to, capacity, bytes.data(), static_cast<int32_t>(bytes.size()),
                         &status);
  });
}

bool encodeCharset(const char* charset, std::u16string_view units, std::string& out) {
  out.clear();
  if (units.size() > kMaxIcuLength / 4) return false;
  Converter converter = openConverter(charset);
  if (!converter) return false;
  if (units.empty()) return true;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setSubstChars(converter.get(), "?", 1, &status);
  if (U_FAILURE(status)) return false;
  // Most charsets take at most four bytes a unit; shift sequences may take more.
  return convertWholeText(out, units.size() * 4, [&](char* to, int32_t capacity, UErrorCode& status) {
    return ucnv_fromUChars(converter.get(), to, capacity, units.data(), static_cast<int32_t>(units.size()),
                           &status);
  });
}

}  // namespace platform::icu
