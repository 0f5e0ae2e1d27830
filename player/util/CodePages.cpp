// The code-page conversions (see the header). Intermediate UTF-16 lives in
// std::u16string; every answer is copied into one block from systemNew.
#include "player/util/CodePages.h"

#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "base/UnicodeUtils.h"
#include "gc/alloc/SystemMemory.h"
#include "platform/icu/IcuConverter.h"
#include "player/util/TextHelpers.h"

namespace platform {

namespace {

constexpr const char* kMacRomanCharset = "macintosh";
constexpr const char* kWindowsLatin1Charset = "windows-1252";

// Windows-1252 at 0x80 to 0x9F; the five positions it leaves unassigned
// keep their C1 control values.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Sizes are checked in 64 bits before they reach an allocation or a 32-bit
// converter.
constexpr int64_t kMaxTextLength = std::numeric_limits<int32_t>::max() / 4;

char* newText(std::string_view bytes) {
  char* text = static_cast<char*>(gc::systemNew(bytes.size() + 1));
  if (!bytes.empty()) std::memcpy(text, bytes.data(), bytes.size());
  text[bytes.size()] = 0;
  return text;
}

char* newEmptyText() { return newText({}); }

char16_t* newUnits(std::u16string_view units) {
  auto* out = static_cast<char16_t*>(gc::systemNew((units.size() + 1) * sizeof(char16_t)));
  if (!units.empty()) std::memcpy(out, units.data(), units.size() * sizeof(char16_t));
  out[units.size()] = 0;
  return out;
}

bool isPureAscii(std::string_view bytes) {
  for (char c : bytes)
    if (static_cast<uint8_t>(c) >= 0x80) return false;
  return true;
}

bool isValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t left = bytes.size();
  while (left > 0) {
    uint32_t value;
    int32_t n = base::utf8DecodeSequence(p, static_cast<int32_t>(std::min<size_t>(left, 4)), true, value);
    if (n == 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

const char* charsetOf(TextKindEncoding encoding) {
  return encoding == TextKindEncoding::kWindowsLatin1 ? kWindowsLatin1Charset : kMacRomanCharset;
}

// New UTF-8 text of UTF-16 units: lone surrogates become U+FFFD. The block
// holds three bytes a unit and two more, sized in 64 bits.
char* utf16ToNewUtf8(std::u16string_view units) {
  if (static_cast<int64_t>(units.size()) > kMaxTextLength) return newEmptyText();
  const int64_t capacity = 3 * static_cast<int64_t>(units.size()) + 2;
  char* out = static_cast<char*>(gc::systemNew(static_cast<size_t>(capacity)));
  int32_t n = base::utf16ToUtf8(units.data(), static_cast<int32_t>(units.size()),
                                reinterpret_cast<uint8_t*>(out), static_cast<int32_t>(capacity - 1), true);
  out[n < 0 ? 0 : n] = 0;
  return out;
}

// UTF-8 decoded sequence by sequence: a byte that starts no valid sequence
// (a cut one included) and the forms of surrogates become U+FFFD each, so
// a code page writes "?" for them.
std::u16string utf8ToUnits(std::string_view bytes) {
  std::u16string units;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t left = bytes.size();
  while (left > 0) {
    uint32_t value = 0;
    int32_t n = base::utf8DecodeSequence(p, static_cast<int32_t>(std::min<size_t>(left, 4)), true, value);
    if (n == 0 || (value >= 0xD800 && value <= 0xDFFF)) {
      value = base::kReplacementCharacter;
      n = n == 0 ? 1 : n;
    }
    if (value >= 0x10000) {
      units.push_back(static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(value));
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return units;
}

// Calls convert(name) with the code page's charset names in list order,
// then with Mac Roman, until one answers true; false when none does.
template <typename Convert>
bool forEachCharsetOf(int codePage, const CharsetNames& names, Convert convert) {
  for (int index = 0;; ++index) {
    const char* name = names.charsetName(codePage, index);
    if (!name) break;
    if (icu::charsetExists(name)) return convert(name);
  }
  return convert(kMacRomanCharset);
}

// UTF-8 to Windows Latin 1 by the system's own rule: bytes below 0xC1 are
// copied, two-byte forms led by 0xC1 to 0xC3 give their Latin-1 byte, and
// longer forms give the Windows-1252 byte of 0x80 to 0x9F they encode, else
// "?". Never longer than the input.
char* utf8ToWindowsLatin1(std::string_view bytes) {
  char* out = static_cast<char*>(gc::systemNew(bytes.size() + 1));
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto* end = p + bytes.size();
  size_t n = 0;
  while (p < end) {
    const uint8_t lead = *p;
    if (lead < 0xC1) {
      out[n++] = static_cast<char>(lead);
      ++p;
      continue;
    }
    if (lead <= 0xC3) {
      if (end - p < 2 || (p[1] & 0xC0) != 0x80) {
        out[n++] = '?';
        ++p;
        continue;
      }
      out[n++] = static_cast<char>((lead << 6) | (p[1] & 0x3F));
      p += 2;
      continue;
    }
    const ptrdiff_t length = std::min<ptrdiff_t>(player::utf8SequenceLength(lead), end - p);
    char result = '?';
    for (int i = 0; i < 32; ++i) {
      uint8_t form[4];
      int32_t formLength = base::utf8Encode(kWindows1252High[i], form);
      if (formLength == length && std::memcmp(form, p, static_cast<size_t>(length)) == 0) {
        result = static_cast<char>(0x80 + i);
        break;
      }
    }
    out[n++] = result;
    p += length;
  }
  out[n] = 0;
  return out;
}

// Windows-1252 to UTF-8 by the table above: three bytes a byte at most.
char* windows1252ToUtf8(std::string_view bytes) {
  std::u16string units(bytes.size(), u'\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t byte = static_cast<uint8_t>(bytes[i]);
    units[i] = byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte;
  }
  return utf16ToNewUtf8(units);
}

std::string_view textView(const char* text) { return text ? std::string_view(text) : std::string_view(); }

}  // namespace

TextKindEncoding textKindEncoding(int kind, int flag) {
  return flag || kind == 3 || kind == 5 ? TextKindEncoding::kWindowsLatin1 : TextKindEncoding::kMacRoman;
}

char16_t* codePageTextToUtf16(const char* text, int32_t* length, int kind, int flag) {
  std::string_view bytes = textView(text);
  std::u16string units;
  if (!bytes.empty() && !icu::decodeCharset(charsetOf(textKindEncoding(kind, flag)), bytes, units))
    units.clear();
  // Both charsets have one unit a byte.
  if (units.size() > bytes.size()) units.resize(bytes.size());
  if (length) *length = static_cast<int32_t>(units.size());
  return newUnits(units);
}

char* codePageTextToUtf8(const char* text, int kind, int flag) {
  std::string_view bytes = textView(text);
  if (isPureAscii(bytes)) return newText(bytes);
  std::u16string units;
  if (!icu::decodeCharset(charsetOf(textKindEncoding(kind, flag)), bytes, units)) return newEmptyText();
  return utf16ToNewUtf8(units);
}

int systemCodePage() { return kCodePageMacRoman; }

bool isMultibyteCodePage(int encoding) {
  return encoding == kTextEncodingJapanese || encoding == kTextEncodingTraditionalChinese ||
         encoding == kTextEncodingKorean || encoding == kTextEncodingSimplifiedChinese;
}

bool isDbcsLeadByte(uint8_t byte, int encoding) {
  switch (encoding) {
    case kTextEncodingJapanese:  // Shift-JIS leaves 0xA0-0xDF to single-byte katakana
      return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case kTextEncodingTraditionalChinese:
    case kTextEncodingKorean:
    case kTextEncodingSimplifiedChinese:
      return byte >= 0x81 && byte <= 0xFE;
    default:
      return false;
  }
}

bool isUtf16CodePage(int codePage) { return codePage == kCodePageUtf16LE || codePage == kCodePageUtf16BE; }

char16_t* textToUtf16InCodePage(const char* text, int codePage, const CharsetNames& names) {
  if (isUtf16CodePage(codePage)) return copyUtf16Units(text, codePage == kCodePageUtf16BE);
  std::string_view bytes = textView(text);
  std::u16string units;
  bool decoded = forEachCharsetOf(
      codePage, names, [&](const char* charset) { return icu::decodeCharset(charset, bytes, units); });
  return newUnits(decoded ? units : utf8ToUnits(bytes));
}

char* utf16ToTextInCodePage(const char16_t* units, int codePage, const CharsetNames& names) {
  if (isUtf16CodePage(codePage)) {
    return reinterpret_cast<char*>(copyUtf16Units(units, codePage == kCodePageUtf16BE));
  }
  std::u16string_view view = units ? std::u16string_view(units) : std::u16string_view();
  std::string bytes;
  bool encoded = forEachCharsetOf(
      codePage, names, [&](const char* charset) { return icu::encodeCharset(charset, view, bytes); });
  if (encoded && !bytes.empty()) return newText(bytes);
  return utf16ToNewUtf8(view);
}

char* textKindToUtf8(const char* text, int kind, int flag, int extra) {
  (void)extra;
  std::string_view bytes = textView(text);
  if (bytes.empty()) return newEmptyText();
  switch (kind) {
    case 3:
      return windows1252ToUtf8(bytes);
    case 4:
      return codePageTextToUtf8(text, 4, 0);
    case 5:
      return codePageTextToUtf8(text, 5, 0);
    case 6:
      return codePageTextToUtf8(text, 6, flag);
    default:
      return newEmptyText();
  }
}

char* utf8ToTextKind(const char* text, int kind, int flag) {
  std::string_view bytes = textView(text);
  if (textKindEncoding(kind, flag) == TextKindEncoding::kWindowsLatin1) return utf8ToWindowsLatin1(bytes);
  std::string encoded;
  if (!icu::encodeCharset(kMacRomanCharset, utf8ToUnits(bytes), encoded)) return newEmptyText();
  // Mac Roman has one byte a character, so the text never grows.
  if (encoded.size() > bytes.size()) encoded.resize(bytes.size());
  return newText(encoded);
}

char* copyTextToSystemCodePage(const char* text, int flag) {
  std::string_view bytes = textView(text);
  if (isPureAscii(bytes)) return newText(bytes);
  return utf8ToTextKind(text, 6, flag);
}

char* copyStringAsUTF8(const char* text, uint8_t flag) {
  std::string_view bytes = textView(text);
  if (isValidUtf8(bytes)) return newText(bytes);
  return codePageTextToUtf8(text, 6, flag);
}

char16_t* copyUtf16Units(const void* bytes, bool swap) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  size_t count = 0;
  if (p) {
    while (p[2 * count] != 0 || p[2 * count + 1] != 0) ++count;
  }
  auto* out = static_cast<char16_t*>(gc::systemNew((count + 1) * sizeof(char16_t)));
  if (count) std::memcpy(out, p, count * sizeof(char16_t));
  if (swap) {
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<char16_t>((out[i] << 8) | (out[i] >> 8));
  }
  out[count] = 0;
  return out;
}

void releaseRecordBuffer(void** record) {
  if (!record || !*record) return;
  gc::systemDelete(*record);
  *record = nullptr;
}

}  // namespace platform
