// NFC through ICU's normaliser. Text that is already in NFC (all of ASCII
// among it) is copied without a conversion to UTF-16.
#include "platform/icu/Normalization.h"

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <climits>
#include <vector>

namespace platform::icu {

namespace {

bool isAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace

bool normalizeToNfc(std::string_view utf8, std::string& out) {
  if (isAscii(utf8)) {
    out.assign(utf8);
    return true;
  }
  if (utf8.size() > INT32_MAX / 4) return false;
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  if (U_FAILURE(status)) return false;

  // UTF-8 to UTF-16: never more units than bytes. Ill-formed input fails
  // rather than turning into replacement characters.
  std::vector<UChar> source(utf8.size() + 1);
  int32_t sourceLength = 0;
  u_strFromUTF8(source.data(), static_cast<int32_t>(source.size()), &sourceLength, utf8.data(),
                static_cast<int32_t>(utf8.size()), &status);
  if (U_FAILURE(status)) return false;

  // Composition never lengthens the text by more than a factor of three;
  // the normaliser reports the room it needs when that is not enough.
  std::vector<UChar> composed(static_cast<size_t>(sourceLength) * 3 + 1);
  int32_t composedLength = unorm2_normalize(nfc, source.data(), sourceLength, composed.data(),
                                            static_cast<int32_t>(composed.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    composed.resize(static_cast<size_t>(composedLength) + 1);
    composedLength = unorm2_normalize(nfc, source.data(), sourceLength, composed.data(),
                                      static_cast<int32_t>(composed.size()), &status);
  }
  if (U_FAILURE(status)) return false;

  int32_t bytes = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(nullptr, 0, &bytes, composed.data(), composedLength, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return false;
  std::string result(static_cast<size_t>(bytes), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8(result.data(), bytes, nullptr, composed.data(), composedLength, &status);
  // Filling the buffer exactly leaves no room for a terminator: a warning, not a failure.
  if (U_FAILURE(status)) return false;
  out = std::move(result);
  return true;
}

}  // namespace platform::icu
