/*
 * Converts text to percent escapes and back one byte at a time, so a character of several UTF-8
 * bytes becomes several escapes ("é" is "%C3%A9"), and decoding joins the bytes again without
 * checking that they form valid UTF-8.
 */
#include "player/classes/utils/MultiByteEscapes.h"

namespace velmora {
namespace {

// Explicit ranges keep the result independent of the C locale, unlike isalnum.
bool isAsciiAlphanumeric(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string escapeMultiByteText(std::string_view utf8) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size());
  for (const char ch : utf8) {
    // Where char is signed, a byte from 0x80 up would be negative and index before the digit
    // table; as unsigned, 0xC3 gives digits 12 and 3.
    const auto byte = static_cast<unsigned char>(ch);
    if (isAsciiAlphanumeric(byte)) {
      out += ch;
    } else {
      out += '%';
      out += kDigits[byte >> 4];
      out += kDigits[byte & 15];
    }
  }
  return out;
}

std::string unescapeMultiByteText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      out += text[i++];
      continue;
    }
    // A run of escapes; a malformed one ends it and drops what it read.
    while (i < text.size() && text[i] == '%') {
      const int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
      if (high < 0) {
        // "%G1" loses "%G" and keeps "1"; a lone "%" at the end loses just itself.
        i += i + 1 < text.size() ? 2 : 1;
        break;
      }
      const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
      if (low < 0) {
        // "%4G" is dropped whole, while "%4" at the end of the text advances by two so the index
        // stops at the size.
        i += i + 2 < text.size() ? 3 : 2;
        break;
      }
      out += static_cast<char>(high * 16 + low);
      i += 3;
    }
  }
  return out;
}

}  // namespace velmora
