// Conversion between UTF-8 and UTF-16, for string creation and copying and
// for the text that the machine writes out.
//
// Invariant: every converter has a counting pass (null output) that follows
// exactly the rules of its writing pass, so a count taken first is always
// the size that the writing pass fills. Nothing here allocates.
#pragma once

#include <cstdint>

namespace base {

constexpr uint32_t kReplacementCharacter = 0xFFFD;

inline bool isHighSurrogate(uint32_t unit) { return unit - 0xD800u < 0x400u; }
inline bool isLowSurrogate(uint32_t unit) { return unit - 0xDC00u < 0x400u; }

// Decodes the UTF-8 sequence at bytes (remaining > 0): its length (1 to 4)
// and its value, or 0 when the bytes start no valid sequence (a stray
// continuation byte, a truncated or over-long sequence, a value above
// U+10FFFF, and in strict mode a lead byte 0xF8-0xFF; outside strict mode
// such a lead reads as a four-byte lead by its low 3 bits). Three-byte forms
// of surrogate values are accepted.
[[nodiscard]] inline int32_t utf8DecodeSequence(const uint8_t* bytes, int32_t remaining, bool strict,
                                                uint32_t& value) {
  const uint32_t lead = bytes[0];
  if (lead < 0x80) {
    value = lead;
    return 1;
  }
  int32_t length;
  uint32_t v;
  uint32_t minimum;
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) {
    length = 2, v = lead & 0x1F, minimum = 0x80;
  } else if (lead < 0xF0) {
    length = 3, v = lead & 0x0F, minimum = 0x800;
  } else {
    if (strict && lead >= 0xF8) return 0;
    length = 4, v = lead & 0x07, minimum = 0x10000;
  }
  if (remaining < length) return 0;
  for (int32_t i = 1; i < length; ++i) {
    const uint32_t b = bytes[i];
    if ((b & 0xC0) != 0x80) return 0;
    v = (v << 6) | (b & 0x3F);
  }
  if (v < minimum || v > 0x10FFFF) return 0;
  value = v;
  return length;
}

// The code point at units[index] (index < count), moving index past it: a
// surrogate pair is one code point; a surrogate without its partner reads
// as U+FFFD and only that unit is consumed.
inline uint32_t utf16NextCodePoint(const char16_t* units, int32_t count, int32_t& index) {
  const uint32_t u = units[index++];
  if (isHighSurrogate(u)) {
    if (index < count && isLowSurrogate(units[index])) {
      return ((u - 0xD800) << 10) + (units[index++] - 0xDC00u) + 0x10000;
    }
    return kReplacementCharacter;
  }
  return isLowSurrogate(u) ? kReplacementCharacter : u;
}

// Bytes of the UTF-8 form of a code point up to U+10FFFF.
inline int32_t utf8EncodedLength(uint32_t codePoint) {
  return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

// UTF-16 to UTF-8. Returns the bytes written, or needed when out is null;
// -1 when out is too small, when the result would exceed 2^31 - 1 bytes, or
// when the last unit is a high surrogate (unless replaceTrailingSurrogate,
// which writes U+FFFD for it like for any other lone surrogate).
[[nodiscard]] int32_t utf16ToUtf8(const char16_t* units, int32_t count, uint8_t* out, int32_t capacity,
                                  bool replaceTrailingSurrogate = false);

// UTF-8 to UTF-16. Returns the units written, or needed when out is null;
// -1 when out is too small or, in strict mode, on the first invalid byte.
// Outside strict mode an invalid byte becomes one unit of its own value.
[[nodiscard]] int32_t utf8ToUtf16(const uint8_t* bytes, int32_t count, char16_t* out, int32_t capacity,
                                  bool strict);

// Writes the 1 to 6 byte form of a non-negative value into out (room for 6
// bytes) and returns its length; 0 for a negative value.
[[nodiscard]] int32_t utf8Encode(int32_t codePoint, uint8_t* out);

// Units before the first zero unit.
int32_t utf16Length(const char16_t* units);

// Latin-1 to UTF-8 (two bytes for each unit from 0x80). Returns the bytes
// written, or needed when out is null; -1 when out is too small, in which
// case nothing is written at or beyond out + capacity.
[[nodiscard]] int64_t latin1ToUtf8(const uint8_t* chars, int32_t count, uint8_t* out, int64_t capacity);

// The UTF-16 units a UTF-8 text decodes to, by kind. Outside strict mode a
// byte that starts no valid sequence counts as one Latin-1 unit; in strict
// mode the first such byte ends the count with valid false.
struct Utf8UnitCounts {
  int32_t ascii = 0;   // below 0x80
  int32_t latin1 = 0;  // 0x80 to 0xFF
  int32_t wide = 0;    // 0x100 to 0xFFFF
  int32_t pairs = 0;   // beyond 0xFFFF: two units each
  bool valid = true;
  bool needs16() const { return wide != 0 || pairs != 0; }
};
[[nodiscard]] Utf8UnitCounts countUtf8Units(const uint8_t* bytes, int32_t count, bool strict);

// UTF-8 to Latin-1 for a text that needs no 16-bit unit (countUtf8Units):
// one byte a code point, a byte that starts no valid sequence taken as it
// is. Returns the bytes written.
int32_t utf8ToLatin1(const uint8_t* bytes, int32_t count, uint8_t* out);

// Copies count units between the widths: widening, or keeping the low byte.
void widenLatin1(const uint8_t* chars, int32_t count, char16_t* out);
void narrowToLatin1(const char16_t* units, int32_t count, uint8_t* out);

}  // namespace base
