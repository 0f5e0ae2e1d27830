// UTF-8 / UTF-16 converters: one loop per direction serves the counting and
// the writing pass.
#include "base/UnicodeUtils.h"

#include <climits>

namespace base {

int32_t utf16ToUtf8(const char16_t* units, int32_t count, uint8_t* out, int32_t capacity,
                    bool replaceTrailingSurrogate) {
  // One unit can take three bytes, so the total is kept in 64 bits until it has passed the test
  // against INT32_MAX.
  int64_t written = 0;
  int32_t i = 0;
  while (i < count) {
    // Tested before the decoding, which would turn the lone unit into U+FFFD. Only the last
    // position is refused; an unpaired surrogate earlier in the text is still replaced.
    if (i == count - 1 && isHighSurrogate(units[i]) && !replaceTrailingSurrogate) return -1;
    const uint32_t codePoint = utf16NextCodePoint(units, count, i);
    const int32_t length = utf8EncodedLength(codePoint);
    if (out) {
      if (written + length > capacity) return -1;
      // A code point is never negative, so the length is the one counted above.
      (void)utf8Encode(static_cast<int32_t>(codePoint), out + written);
    }
    written += length;
    if (written > INT32_MAX) return -1;
  }
  return static_cast<int32_t>(written);
}

int32_t utf8ToUtf16(const uint8_t* bytes, int32_t count, char16_t* out, int32_t capacity, bool strict) {
  int32_t written = 0;
  int32_t i = 0;
  while (i < count) {
    uint32_t value;
    int32_t length = utf8DecodeSequence(bytes + i, count - i, strict, value);
    if (length == 0) {
      // Only the one bad byte is consumed, so decoding starts afresh at the next: 0xE9 followed by
      // 'a' gives U+00E9 and then 'a'.
      if (strict) return -1;
      value = bytes[i];
      length = 1;
    }
    i += length;
    const int32_t units = value >= 0x10000 ? 2 : 1;
    if (out) {
      if (int64_t{written} + units > capacity) return -1;
      if (units == 1) {
        out[written] = static_cast<char16_t>(value);
      } else {
        // U+1F600 less 0x10000 is 0xF600: its upper ten bits give 0xD83D, its lower ten 0xDE00.
        // The low half needs no subtraction, as 0x10000 has those bits clear.
        out[written] = static_cast<char16_t>(0xD800 | ((value - 0x10000) >> 10));
        out[written + 1] = static_cast<char16_t>(0xDC00 | (value & 0x3FF));
      }
    }
    written += units;  // at most one unit per byte: never beyond count
  }
  return written;
}

int32_t utf8Encode(int32_t codePoint, uint8_t* out) {
  if (codePoint < 0) return 0;
  const auto v = static_cast<uint32_t>(codePoint);
  if (v < 0x80) {
    out[0] = static_cast<uint8_t>(v);
    return 1;
  }
  // Lead byte marks and lengths of the multi-byte forms.
  int32_t length;
  uint8_t lead;
  if (v < 0x800) {
    length = 2, lead = 0xC0;
  } else if (v < 0x10000) {
    length = 3, lead = 0xE0;
  } else if (v < 0x200000) {
    length = 4, lead = 0xF0;
  } else if (v < 0x4000000) {
    length = 5, lead = 0xF8;
  } else {
    length = 6, lead = 0xFC;
  }
  // Continuation bytes are filled from last to first, six bits each, which leaves the lead's own
  // bits in rest: 0x20AC gives 0xAC, then 0x82, then the lead 0xE2.
  uint32_t rest = v;
  for (int32_t i = length - 1; i > 0; --i) {
    out[i] = static_cast<uint8_t>(0x80 | (rest & 0x3F));
    rest >>= 6;
  }
  out[0] = static_cast<uint8_t>(lead | rest);
  return length;
}

int32_t utf16Length(const char16_t* units) {
  int32_t n = 0;
  while (units[n] != 0) ++n;
  return n;
}

int64_t latin1ToUtf8(const uint8_t* chars, int32_t count, uint8_t* out, int64_t capacity) {
  if (!out) {
    int64_t high = 0;
    for (int32_t i = 0; i < count; ++i) high += chars[i] >> 7;
    return count + high;
  }
  int64_t written = 0;
  for (int32_t i = 0; i < count; ++i) {
    // The top bit predicts the length that utf8Encode returns, so 0xE9 with one byte left fails
    // here instead of writing half a sequence.
    if (written + 1 + (chars[i] >> 7) > capacity) return -1;
    written += utf8Encode(chars[i], out + written);
  }
  return written;
}

Utf8UnitCounts countUtf8Units(const uint8_t* bytes, int32_t count, bool strict) {
  Utf8UnitCounts counts;
  for (int32_t i = 0; i < count;) {
    uint32_t value;
    const int32_t sequence = utf8DecodeSequence(bytes + i, count - i, strict, value);
    if (sequence == 0) {
      if (strict) {
        counts.valid = false;
        return counts;
      }
      // Bytes below 0x80 always decode, so a byte that fails is at least 0x80 and belongs to this
      // kind.
      ++counts.latin1, ++i;
      continue;
    }
    if (value < 0x80) ++counts.ascii;
    else if (value < 0x100) ++counts.latin1;
    else if (value < 0x10000) ++counts.wide;
    else ++counts.pairs;
    i += sequence;
  }
  return counts;
}

// Each step writes one byte and consumes at least one, so out needs no more than count bytes. A
// decoded value above 0xFF would lose its high bits in the cast.
int32_t utf8ToLatin1(const uint8_t* bytes, int32_t count, uint8_t* out) {
  uint8_t* p = out;
  for (int32_t i = 0; i < count;) {
    uint32_t value;
    const int32_t sequence = utf8DecodeSequence(bytes + i, count - i, false, value);
    *p++ = static_cast<uint8_t>(sequence ? value : bytes[i]);
    i += sequence ? sequence : 1;
  }
  return static_cast<int32_t>(p - out);
}

void widenLatin1(const uint8_t* chars, int32_t count, char16_t* out) {
  for (int32_t i = 0; i < count; ++i) out[i] = chars[i];
}

void narrowToLatin1(const char16_t* units, int32_t count, uint8_t* out) {
  // Lossless only for units below 0x100: 0x0141 becomes 0x41.
  for (int32_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(units[i]);
}

}  // namespace base
