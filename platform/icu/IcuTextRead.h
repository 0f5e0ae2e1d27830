// Reading a text out of an ICU call that fills a caller's buffer: a first
// try into 128 units on the stack, then, when ICU reports the buffer too
// small, one exact buffer of the length it measured. Shared by the number-
// and date-format services, so no ICU answer is copied past its buffer.
#pragma once

#include <unicode/utypes.h>

#include <cstdint>
#include <iterator>
#include <string>

namespace platform::icu {

// `read(buffer, capacity, &error)` returns the text's length as ICU calls
// do; false (and `out` empty) when ICU fails.
template <typename Reader>
bool readIcuText(Reader read, std::u16string& out) {
  char16_t buffer[128];
  UErrorCode error = U_ZERO_ERROR;
  int32_t length = read(buffer, int32_t(std::size(buffer)), &error);
  if (error == U_BUFFER_OVERFLOW_ERROR && length > 0) {
    out.assign(size_t(length), u'\0');
    error = U_ZERO_ERROR;
    length = read(out.data(), length, &error);
  } else if (U_SUCCESS(error) && length >= 0 && length <= int32_t(std::size(buffer))) {
    out.assign(buffer, size_t(length));
  }
  if (U_FAILURE(error) || length < 0 || size_t(length) > out.size()) {
    out.clear();
    return false;
  }
  out.resize(size_t(length));
  return true;
}

}  // namespace platform::icu
