// Utf16Text: a counted run of UTF-16 units that the text-field engine
// hands between its text and the classic and HTML layers, and the
// conversions of the engine between it and 8-bit text: the double-byte
// form of the system code page (a unit above 0xFF as two bytes, high
// first) and UTF-8.
//
// Invariant: units is null exactly when count is 0; when units is set it
// holds one zero unit past count.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace text {

struct Utf16Text {
  int32_t count = 0;
  std::unique_ptr<char16_t[]> units;
};

// Units [start, start + count) as 8-bit text: a unit up to 0xFF one byte,
// any other two bytes (high, then low).
std::string doubleByteText(const char16_t* units, int32_t start, int32_t count);
// 8-bit text of a length as units: a lead byte of the system's double-byte
// code page joins the next byte into one unit (high first), a lead byte as
// the last byte ends the text, any other byte is one unit.
Utf16Text utf16FromDoubleByte(const char* bytes, int32_t length);
// Units as UTF-8: a surrogate pair as one four-byte sequence, any other
// unit (a lone surrogate too) as its own sequence.
std::string utf8FromUtf16(std::u16string_view units);
// A high surrogate followed by a low one starts at units[i].
inline bool pairStartsAt(std::u16string_view units, size_t i) {
  return i + 1 < units.size() && units[i] >= 0xD800 && units[i] < 0xDC00 && units[i + 1] >= 0xDC00 &&
         units[i + 1] < 0xE000;
}
// UTF-8 text of a length as units (an invalid byte one unit of its value).
Utf16Text utf16FromUtf8(const char* bytes, int32_t length);

}  // namespace text
