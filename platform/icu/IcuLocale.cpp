// The locale calls (see the header).
#include "platform/icu/IcuLocale.h"

#include <unicode/uloc.h>

namespace platform::icu {

bool canonicalizeLocale(const char* identifier, std::string& out) {
  out.clear();
  if (!identifier) return false;
  char buffer[ULOC_FULLNAME_CAPACITY];
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = uloc_canonicalize(identifier, buffer, sizeof buffer, &status);
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || length >= ULOC_FULLNAME_CAPACITY)
    return false;
  out.assign(buffer, static_cast<size_t>(length));
  return true;
}

}  // namespace platform::icu
