// The classic text converters and the wide text buffer.
//
// Invariant: decoding is pure arithmetic on the bytes of each sequence, the
// lead byte deciding the length; no continuation byte is checked, and no
// byte past the given length is read.
#include "player/util/TextConversions.h"

#include <cstring>

#include "base/UnicodeUtils.h"
#include "gc/alloc/SystemMemory.h"
#include "player/util/CodePages.h"
#include "player/util/TextHelpers.h"
#include "vm/core/strings/UnicodeCase.h"

namespace classic {

namespace {

// What the summed bytes of an n-byte sequence carry above the code point:
// the lead marker and the 0x80 of each continuation byte, all shifted in.
constexpr uint32_t kSequenceOffsets[6] = {0, 0x3080, 0xE2080, 0x3C82080, 0xFA082080, 0x82082080};
constexpr char16_t kReplacement = 0xFFFD;

char* newEmptyText() { return static_cast<char*>(gc::systemNew(1, gc::kSystemZero)); }

char* newTextCopy(const char* text) {
  size_t n = std::strlen(text);
  char* copy = static_cast<char*>(gc::systemNew(n + 1));
  std::memcpy(copy, text, n + 1);
  return copy;
}

using base::isHighSurrogate;
using base::isLowSurrogate;

}  // namespace

int64_t decodeUtf8(const char* text, int64_t length, char16_t* out, int64_t capacity) {
  if (!text || length <= 0) return 0;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  const uint8_t* end = p + length;
  int64_t n = 0;
  while (p < end) {
    int len = player::utf8SequenceLength(*p);
    if (len > end - p) {
      if (!out) return 0;
      if (capacity >= 2) {
        out[n] = 0;
        return n + 1;
      }
      out[0] = 0;
      return 0;
    }
    uint32_t c = 0;
    for (int i = 0; i < len; ++i) c = (c << 6) + p[i];
    c -= kSequenceOffsets[len - 1];
    p += len;
    char16_t units[2];
    int k = 1;
    if (c <= 0xFFFF) {
      units[0] = (c >= 0xD800 && c <= 0xDFFF) ? kReplacement : static_cast<char16_t>(c);
    } else if (c <= 0x10FFFF) {
      units[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units[1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      k = 2;
    } else {
      units[0] = kReplacement;
    }
    if (out) {
      if (n + k > capacity) {
        out[0] = 0;
        return 0;
      }
      out[n] = units[0];
      if (k == 2) out[n + 1] = units[1];
    }
    n += k;
  }
  return n;
}

char16_t* utf8ToUtf16Copy(const char* text) {
  size_t len = text ? std::strlen(text) : 0;
  auto* out = static_cast<char16_t*>(gc::systemNew((len + 1) * sizeof(char16_t)));
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  size_t i = 0;
  while (i < len && bytes[i] < 0xC0) {
    out[i] = bytes[i];
    ++i;
  }
  if (i == len) {
    out[len] = 0;
    return out;
  }
  int64_t total = static_cast<int64_t>(i) +
                  decodeUtf8(text + i, static_cast<int64_t>(len - i), out + i, static_cast<int64_t>(len - i));
  if (total == 0) {
    gc::systemDelete(out);
    return nullptr;
  }
  if (static_cast<int64_t>(len) - total > 128) {
    auto* exact = static_cast<char16_t*>(gc::systemNew((total + 1) * sizeof(char16_t)));
    std::memcpy(exact, out, total * sizeof(char16_t));
    gc::systemDelete(out);
    out = exact;
  }
  out[total] = 0;
  return out;
}

int encodeUtf8Char(char16_t unit, char16_t nextUnit, char* out, char* outEnd) {
  uint32_t c = unit;
  int used = 0;
  if (isHighSurrogate(c)) {
    if (isLowSurrogate(nextUnit)) {
      c = 0x10000 + ((c - 0xD800) << 10) + (nextUnit - 0xDC00u);
    } else {
      c = kReplacement;
    }
  }
  int bytes = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  if (outEnd - out < bytes) return 0;
  auto* o = reinterpret_cast<uint8_t*>(out);
  switch (bytes) {
    case 1:
      o[0] = static_cast<uint8_t>(c);
      break;
    case 2:
      o[0] = static_cast<uint8_t>(0xC0 | (c >> 6));
      o[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
      break;
    case 3:
      o[0] = static_cast<uint8_t>(0xE0 | (c >> 12));
      o[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
      o[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
      break;
    default:
      o[0] = static_cast<uint8_t>(0xF0 | (c >> 18));
      o[1] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
      o[2] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
      o[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
      break;
  }
  used = bytes;
  return used;
}

int64_t utf16ToUtf8(const char16_t* units, int64_t count, char* out, int64_t capacity) {
  if (!units || count <= 0) return 0;
  int64_t n = 0;
  if (!out) {
    for (int64_t i = 0; i < count; ++i) n += units[i] < 0x80 ? 1 : units[i] < 0x800 ? 2 : 3;
    return n;
  }
  char* end = out + capacity;
  for (int64_t i = 0; i < count; ++i) {
    char16_t next = i + 1 < count ? units[i + 1] : 0;
    int written = encodeUtf8Char(units[i], next, out + n, end);
    if (written == 0) {
      out[0] = 0;
      return 0;
    }
    if (written == 4) ++i;
    n += written;
  }
  return n;
}

char* utf16ToUtf8Copy(const char16_t* units, bool swap) {
  if (!units || !units[0]) return newEmptyText();
  int64_t length = wideStringLength(units);
  char16_t* swapped = nullptr;
  if (swap) {
    swapped = static_cast<char16_t*>(gc::systemNew((length + 1) * sizeof(char16_t)));
    for (int64_t i = 0; i < length; ++i)
      swapped[i] = static_cast<char16_t>((units[i] << 8) | (units[i] >> 8));
    units = swapped;
  }
  int64_t count = utf16ToUtf8(units, length, nullptr, 0);
  char* out = static_cast<char*>(gc::systemNew(count + 1));
  int64_t n = utf16ToUtf8(units, length, out, count);
  if (swapped) gc::systemDelete(swapped);
  if (n == 0) {
    gc::systemDelete(out);
    return nullptr;
  }
  out[n] = 0;
  return out;
}

int detectByteOrderMark(const uint8_t* bytes) {
  if (!bytes || bytes[0] == 0 || bytes[1] == 0) return kEncodingSystemCodePage;
  if (bytes[0] == 0xFE && bytes[1] == 0xFF) return kEncodingUtf16Swapped;
  if (bytes[0] == 0xFF && bytes[1] == 0xFE) return kEncodingUtf16Native;
  if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return kEncodingUtf8;
  return kEncodingSystemCodePage;
}

char* convertTextToUtf8(const char* text, int encoding, int flag, int extra) {
  if (!text) return newEmptyText();
  switch (encoding) {
    case kEncodingUtf8:
      return text[0] ? newTextCopy(text) : newEmptyText();
    case kEncodingUtf16Swapped:
    case kEncodingUtf16Native: {
      if (text[0] == 0 && text[1] == 0) return newEmptyText();
      // The bytes need not be aligned for 16-bit reads: copy the units out.
      size_t pairs = 0;
      while (text[2 * pairs] != 0 || text[2 * pairs + 1] != 0) ++pairs;
      auto* units = static_cast<char16_t*>(gc::systemNew((pairs + 1) * sizeof(char16_t)));
      std::memcpy(units, text, pairs * sizeof(char16_t));
      units[pairs] = 0;
      char* result = utf16ToUtf8Copy(units, encoding == kEncodingUtf16Swapped);
      gc::systemDelete(units);
      return result;
    }
    case kEncodingPlatform3:
    case kEncodingPlatform4:
    case kEncodingPlatform5:
    case kEncodingSystemCodePage:
      return text[0] ? platform::textKindToUtf8(text, encoding, flag, extra) : newEmptyText();
    default:
      return newEmptyText();
  }
}

char* convertTextForMovieVersion(const char* text, int version, int encoding, int flag) {
  if (!text) return nullptr;
  if (version <= 5) return newTextCopy(text);
  return convertTextToUtf8(text, encoding, flag, 0);
}

char* legacyTextToUtf8(const char* text, int version, int flag) {
  (void)flag;
  if (!text) return nullptr;
  if (version >= 6) return newTextCopy(text);
  return platform::copyStringAsUTF8(text, 0);
}

char* hostTextToUtf8(const char* text, int version, int flag) {
  if (!text) return newEmptyText();
  char* result;
  if (isAsciiText(text) || version <= 5 || !flag) {
    result = newTextCopy(text);
  } else {
    result = convertTextForMovieVersion(text, version, kEncodingSystemCodePage, 1);
  }
  return result ? result : newEmptyText();
}

bool isAsciiText(const char* text) {
  if (!text) return true;
  for (const auto* p = reinterpret_cast<const uint8_t*>(text); *p; ++p)
    if (*p >= 0x80) return false;
  return true;
}

bool isAsciiWide(const char16_t* units, int64_t count) {
  if (!units) return true;
  for (int64_t i = 0; (count < 0 || i < count) && units[i]; ++i)
    if (units[i] >= 128) return false;
  return true;
}

int64_t wideStringLength(const char16_t* units) {
  int64_t n = 0;
  while (units[n]) ++n;
  return n;
}

int wideCompare(const char16_t* a, const char16_t* b) {
  while (*a && *a == *b) ++a, ++b;
  return static_cast<int>(*a) - static_cast<int>(*b);
}

int wideCompareN(const char16_t* a, const char16_t* b, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
    if (!a[i]) break;
  }
  return 0;
}

int wideCompareNoCase(const char16_t* a, const char16_t* b, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    const char16_t x = velmora::unicodeToLower(a[i]), y = velmora::unicodeToLower(b[i]);
    if (x != y) return static_cast<int>(x) - static_cast<int>(y);
    if (!a[i]) break;
  }
  return 0;
}

void wideToLower(char16_t* units) {
  for (; *units; ++units) *units = velmora::unicodeToLower(*units);
}

void wideToUpper(char16_t* units) {
  for (; *units; ++units) *units = velmora::unicodeToUpper(*units);
}

char16_t* wideCopy(char16_t* to, const char16_t* from) {
  char16_t* p = to;
  while ((*p++ = *from++) != 0) {
  }
  return to;
}

WideTextBuffer::~WideTextBuffer() { gc::systemDelete(m_units); }

void WideTextBuffer::init(int64_t capacity) {
  m_count = 0;
  reserve(capacity < 1 ? 1 : capacity);
}

void WideTextBuffer::reserve(int64_t capacity) {
  auto* grown = static_cast<char16_t*>(gc::systemNew(capacity * sizeof(char16_t), gc::kSystemZero));
  if (m_units) {
    std::memcpy(grown, m_units, m_count * sizeof(char16_t));
    gc::systemDelete(m_units);
  }
  m_units = grown;
  m_capacity = capacity;
}

void WideTextBuffer::append(const char16_t* units, int64_t n) {
  if (n <= 0) return;
  if (m_count + n >= m_capacity) reserve(n + 2 * m_capacity);
  std::memcpy(m_units + m_count, units, n * sizeof(char16_t));
  m_count += n;
}

void WideTextBuffer::appendUnit(char16_t unit) {
  if (m_count + 1 >= m_capacity) reserve(2 * m_capacity);
  m_units[m_count++] = unit;
}

}  // namespace classic
