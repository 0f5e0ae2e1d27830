// The text-out protocol of the locale services, shared by the identifier,
// collation and case-mapping calls: the answer is the length plus one for
// the NUL, capacity 0 measures, too small a capacity gives
// bufferOverflowError and 0, a null buffer with a capacity is
// illegalArgumentError, and a given buffer starts cleared.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/icu/IcuLocale.h"

namespace platform::icu {

template <typename Unit>
int32_t copyOutText(std::basic_string_view<Unit> text, Unit* buffer, int32_t capacity, LocaleStatus* status) {
  if (capacity < 0 || (!buffer && capacity != 0)) {
    *status = kIllegalArgumentError;
    return 0;
  }
  if (capacity > 0) buffer[0] = 0;
  const int64_t needed = static_cast<int64_t>(text.size()) + 1;
  if (needed > INT32_MAX) {
    *status = kBufferOverflowError;
    return 0;
  }
  if (capacity == 0) return static_cast<int32_t>(needed);
  if (capacity < needed) {
    *status = kBufferOverflowError;
    return 0;
  }
  text.copy(buffer, text.size());
  buffer[text.size()] = 0;
  return static_cast<int32_t>(needed);
}

}  // namespace platform::icu
