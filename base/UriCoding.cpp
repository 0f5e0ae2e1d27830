// escape, unescape and the URI coders over 16-bit units.
#include "base/UriCoding.h"

#include <cstdint>

#include "base/NumberParsing.h"

namespace base {
namespace {

// No bounds check: callers keep i below length. The unsigned 8-bit read makes 0xE9 come out as
// 233, never negative.
uint32_t unitAt(const TextView& text, uint32_t i) {
  return text.wide ? static_cast<const char16_t*>(text.data)[i] : static_cast<const uint8_t*>(text.data)[i];
}

// Membership of the ASCII sets the coders use.
struct AsciiSet {
  uint64_t bits[2] = {};
  constexpr AsciiSet(const char* members, bool alphanumerics) {
    for (; *members; ++members) add(static_cast<unsigned char>(*members));
    if (!alphanumerics) return;
    for (unsigned c = '0'; c <= '9'; ++c) add(c);
    for (unsigned c = 'A'; c <= 'Z'; ++c) add(c);
    for (unsigned c = 'a'; c <= 'z'; ++c) add(c);
  }
  // The upper bits of c pick the word, the low six the bit: 'A' (65) is bit 1 of bits[1]. A c from
  // 128 up would index past the two words.
  constexpr void add(unsigned c) { bits[c >> 6] |= uint64_t{1} << (c & 63); }
  constexpr bool has(uint32_t c) const { return c < 128 && (bits[c >> 6] >> (c & 63)) & 1; }
};

constexpr AsciiSet kReserved("#$&+,/:;=?@", false);
constexpr AsciiSet kUnreserved("!'()*-._~", true);
constexpr AsciiSet kLeftByEscape("*+-./@_", true);

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

// Writes the lowest places of value, highest first and zero-padded: 0xA with two digits gives
// "0A".
void appendHex(std::u16string& out, uint32_t value, int digits) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHexDigits[(value >> shift) & 0xF];
}

// The value of count hexadecimal digits at i, or -1.
int32_t hexAt(const TextView& text, uint32_t i, int count) {
  int32_t value = 0;
  for (int k = 0; k < count; ++k) {
    const uint32_t digit = radixDigitValue(unitAt(text, i + uint32_t(k)));
    // One test refuses both the 99 of a non-digit and the letters G to Z, worth 16 to 35.
    if (digit >= 16) return -1;
    value = value * 16 + int32_t(digit);
  }
  return value;
}

// The byte of "%XY" at i, or -1 when i does not start one.
int32_t escapedByteAt(const TextView& text, uint32_t i) {
  // The length test comes first, so a text ending in "%4" is refused without a read past its end.
  if (i + 2 >= text.length || unitAt(text, i) != '%') return -1;
  return hexAt(text, i + 1, 2);
}

}  // namespace

std::u16string escapeText(TextView text) {
  std::u16string out;
  out.reserve(text.length);
  for (uint32_t i = 0; i < text.length; ++i) {
    uint32_t u = unitAt(text, i);
    if (kLeftByEscape.has(u)) {
      out += char16_t(u);
    } else if (u < 256) {
      out += u'%';
      appendHex(out, u, 2);
    } else {
      out += u"%u";
      appendHex(out, u, 4);
    }
  }
  return out;
}

std::u16string unescapeText(TextView text) {
  std::u16string out;
  out.reserve(text.length);
  for (uint32_t i = 0; i < text.length; ++i) {
    uint32_t u = unitAt(text, i);
    if (u == '%') {
      const uint32_t left = text.length - i - 1;
      // A "%u" with fewer than five units left is tried as the two-digit form, which fails on the
      // 'u', so the '%' stays literal.
      const bool wide = left >= 5 && unitAt(text, i + 1) == 'u';
      const int digits = wide ? 4 : 2;
      const int32_t value = left >= uint32_t(digits + wide) ? hexAt(text, i + 1 + wide, digits) : -1;
      if (value >= 0) {
        out += char16_t(value);
        i += uint32_t(digits + wide);
        continue;
      }
    }
    // After a failed escape only the '%' is copied and scanning resumes at the next unit: "%%41"
    // gives "%A".
    out += char16_t(u);
  }
  return out;
}

bool encodeUriText(TextView text, bool component, std::u16string& out) {
  out.clear();
  for (uint32_t i = 0; i < text.length; ++i) {
    uint32_t u = unitAt(text, i);
    if (kUnreserved.has(u) || (!component && kReserved.has(u))) {
      out += char16_t(u);
      continue;
    }
    uint32_t c = u;
    if (u >= 0xDC00 && u <= 0xDFFF) return false;
    if (u >= 0xD800 && u <= 0xDBFF) {
      uint32_t low = i + 1 < text.length ? unitAt(text, i + 1) : 0;
      if (low < 0xDC00 || low > 0xDFFF) return false;
      // 0xD83D 0xDE00 gives 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, written below as
      // %F0%9F%98%80.
      c = 0x10000 + (u - 0xD800) * 0x400 + (low - 0xDC00);
      ++i;
    }
    uint8_t bytes[4];
    int n;
    if (c < 0x80) {
      bytes[0] = uint8_t(c), n = 1;
    } else if (c < 0x800) {
      bytes[0] = uint8_t(0xC0 | c >> 6), bytes[1] = uint8_t(0x80 | (c & 0x3F)), n = 2;
    } else if (c < 0x10000) {
      bytes[0] = uint8_t(0xE0 | c >> 12), bytes[1] = uint8_t(0x80 | ((c >> 6) & 0x3F));
      bytes[2] = uint8_t(0x80 | (c & 0x3F)), n = 3;
    } else {
      bytes[0] = uint8_t(0xF0 | c >> 18), bytes[1] = uint8_t(0x80 | ((c >> 12) & 0x3F));
      bytes[2] = uint8_t(0x80 | ((c >> 6) & 0x3F)), bytes[3] = uint8_t(0x80 | (c & 0x3F)), n = 4;
    }
    for (int k = 0; k < n; ++k) {
      out += u'%';
      appendHex(out, bytes[k], 2);
    }
  }
  return true;
}

bool decodeUriText(TextView text, bool component, std::u16string& out) {
  // On a false return out keeps what was decoded before the bad escape, so callers must go by the
  // result and not by out.
  out.clear();
  for (uint32_t i = 0; i < text.length; ++i) {
    uint32_t u = unitAt(text, i);
    if (u != '%') {
      out += char16_t(u);
      continue;
    }
    const int32_t b = escapedByteAt(text, i);
    if (b < 0) return false;
    if (b < 0x80) {
      if (!component && kReserved.has(uint32_t(b))) {
        // The escape is copied from the source, not rebuilt, so the case of its digits survives:
        // "%2f" stays "%2f".
        for (uint32_t k = 0; k < 3; ++k) out += char16_t(unitAt(text, i + k));
      } else {
        out += char16_t(b);
      }
      i += 2;
      continue;
    }
    // Inverting turns leading ones into leading zeros. The low 24 bits become ones, so the
    // argument is never 0, for which the builtin is undefined. 0xE2 gives 3.
    const int n = __builtin_clz(~(uint32_t(b) << 24));  // leading one bits of the byte
    // A count of 1 is a continuation byte without a lead; 0 cannot occur here, as bytes below 0x80
    // were handled above.
    if (n < 2 || n > 4) return false;
    uint32_t c = uint32_t(b) & (0x7Fu >> n);
    uint32_t at = i + 3;
    for (int k = 1; k < n; ++k, at += 3) {
      const int32_t next = escapedByteAt(text, at);
      if (next < 0 || (next & 0xC0) != 0x80) return false;
      c = c << 6 | uint32_t(next & 0x3F);
    }
    static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // The smallest value for each length refuses over-long forms: %C0%80 yields 0, which is below
    // 0x80.
    if (c < kSmallest[n] || c > 0x10FFFF) return false;
    if (c > 0xFFFF) {
      out += char16_t(0xD800 + ((c - 0x10000) >> 10));
      out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += char16_t(c);
    }
    // Here at is just past the last escape; the loop's own increment makes up the one taken off.
    i = at - 1;
  }
  return true;
}

}  // namespace base
