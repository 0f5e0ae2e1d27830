// The engine's conversions between UTF-16 runs and 8-bit text.
#include "textfields/Utf16Text.h"

#include "base/UnicodeUtils.h"
#include "player/util/CodePages.h"

namespace text {

namespace {

// The two conversions to UTF-16 take their blocks from withCount, one after gathering units in a
// string and the other after a measuring pass, while the two to 8-bit text append to a
// std::string. A count of zero or below leaves units null, and make_unique zero-fills the extra
// unit, so the terminator needs no write.
Utf16Text withCount(int32_t count) {
  Utf16Text out;
  if (count <= 0) return out;
  out.count = count;
  out.units = std::make_unique<char16_t[]>(size_t(count) + 1);
  return out;
}

}  // namespace

std::string doubleByteText(const char16_t* units, int32_t start, int32_t count) {
  std::string out;
  if (!units || start < 0) return out;
  for (int32_t i = start; i < start + count; ++i) {
    const char16_t u = units[i];
    if (u > 0xFF) out.push_back(char(u >> 8));
    out.push_back(char(u & 0xFF));
  }
  return out;
}

Utf16Text utf16FromDoubleByte(const char* bytes, int32_t length) {
  std::u16string units;
  for (int32_t i = 0; bytes && i < length; ++i) {
    const auto byte = uint8_t(bytes[i]);
    if (!platform::isDbcsLeadByte(byte)) {
      units.push_back(byte);
      continue;
    }
    if (i + 1 >= length) break;
    // If 0x82 is a lead byte, 0x82 0xA0 becomes the unit 0x82A0; the increment keeps the second
    // byte from being read again.
    units.push_back(char16_t(byte << 8 | uint8_t(bytes[++i])));
  }
  Utf16Text out = withCount(int32_t(units.size()));
  if (out.units) units.copy(out.units.get(), units.size());
  return out;
}

std::string utf8FromUtf16(std::u16string_view units) {
  std::string out;
  uint8_t bytes[6];
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t code = units[i];
    if (pairStartsAt(units, i)) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (uint32_t(units[i + 1]) - 0xDC00);
      ++i;
    }
    out.append(reinterpret_cast<const char*>(bytes), size_t(base::utf8Encode(int32_t(code), bytes)));
  }
  return out;
}

Utf16Text utf16FromUtf8(const char* bytes, int32_t length) {
  if (!bytes || length <= 0) return {};
  const auto* data = reinterpret_cast<const uint8_t*>(bytes);
  Utf16Text out = withCount(base::utf8ToUtf16(data, length, nullptr, 0, false));
  if (!out.units) return {};
  // The buffer has room for the measured count only, so a second pass that disagrees yields an
  // empty result.
  if (base::utf8ToUtf16(data, length, out.units.get(), out.count, false) != out.count) return {};
  return out;
}

}  // namespace text
