// C-text and 16-bit-text helpers. The 8-bit and 16-bit forms of the prefix
// tests and of the decimal parser are one template each over the code unit.
#include "player/util/TextHelpers.h"

#include <cstring>
#include <type_traits>

#include "gc/alloc/SystemMemory.h"
#include "player/util/VmUtilities.h"

namespace player {

namespace {

constexpr std::array<uint8_t, 256> makeSequenceLengths() {
  std::array<uint8_t, 256> lengths{};
  // Lead bytes 0xFC to 0xFF share the length 6, and a stray continuation byte such as 0x85 counts
  // as 1, so a loop that steps by this table moves on at each byte.
  for (int b = 0; b < 256; ++b)
    lengths[b] = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF8 ? 4 : b < 0xFC ? 5 : 6;
  return lengths;
}
constexpr std::array<uint8_t, 256> kSequenceLengths = makeSequenceLengths();

// 'A' (0x41) has the entry 0x20 and becomes 0x61, while 'a' and '_' have 0 and stay. The parameter
// is unsigned because a negative char would index before the table.
uint8_t toLower(uint8_t byte) { return byte ^ asciiToLowerXor[byte]; }

// First position where the folded texts differ or both end, within limit.
size_t foldedMismatch(const char* a, const char* b, size_t limit) {
  size_t i = 0;
  for (; i < limit; ++i) {
    const uint8_t x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
    // The zero test runs only on equal bytes, so it means that both texts end here; a shorter text
    // already stops at the first test, its 0 differing from the other's byte.
    if (toLower(x) != toLower(y) || x == 0) break;
  }
  return i;
}

template <typename Unit, bool IgnoreCase>
const Unit* matchPrefix(const Unit* text, const char* prefix) {
  if (!text || !prefix) return nullptr;
  // A text shorter than the prefix fails at its own 0, which differs from the prefix byte, so
  // nothing behind it is read. An empty prefix gives the text itself.
  for (; *prefix; ++prefix, ++text) {
    // Without the unsigned step a signed char 0xE9 would widen to a huge value and be refused
    // below.
    const uint32_t unit = static_cast<std::make_unsigned_t<Unit>>(*text);
    const uint8_t p = static_cast<uint8_t>(*prefix);
    // Must precede the cut to 8 bits: U+0141 would become 0x41 and match 'A'.
    if (unit > 0xFF) return nullptr;
    if (IgnoreCase ? toLower(static_cast<uint8_t>(unit)) != toLower(p) : unit != p) return nullptr;
  }
  return text;
}

template <typename Unit>
int32_t parseDecimal(const Unit* text) {
  auto isDigit = [](Unit u) { return u >= '0' && u <= '9'; };
  const bool negative = text[0] == '-';
  if (negative) ++text;
  uint32_t value = 0;
  // Unsigned arithmetic makes the wrap well defined: "4294967297" gives 1. "-2147483648" also
  // works, as 0 minus 2147483648 wraps to the same bits, the smallest int32_t.
  for (; isDigit(*text); ++text) value = value * 10 + static_cast<uint32_t>(*text - '0');
  return static_cast<int32_t>(negative ? 0u - value : value);
}

}  // namespace

int utf8SequenceLength(uint8_t byte) { return kSequenceLengths[byte]; }

char* copyText(const char* text) { return text ? copyTextN(text, std::strlen(text)) : nullptr; }

char* copyTextN(const char* bytes, size_t n) {
  if (!bytes) return nullptr;
  char* copy = static_cast<char*>(gc::systemNew(n + 1));
  std::memcpy(copy, bytes, n);
  copy[n] = '\0';
  return copy;
}

char* concatText(const char* first, const char* second) {
  if (!first || !second) return nullptr;
  const size_t a = std::strlen(first), b = std::strlen(second);
  char* text = static_cast<char*>(gc::systemNew(a + b + 1));
  std::memcpy(text, first, a);
  std::memcpy(text + a, second, b + 1);
  return text;
}

char* newUtf8TextFromString(velmora::String* string) {
  Utf8StringCopy utf8(string);
  return copyTextN(utf8.c_str(), static_cast<size_t>(utf8.length()));
}

char hexDigitChar(int value) { return "0123456789ABCDEF"[value & 0xF]; }

int hexDigitValue(uint8_t byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  const uint8_t lower = toLower(byte);
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

bool isHexDigit(uint8_t byte) { return hexDigitValue(byte) >= 0; }

int compareIgnoreCase(const char* a, const char* b) {
  const size_t i = foldedMismatch(a, b, SIZE_MAX);
  return int{toLower(static_cast<uint8_t>(a[i]))} - int{toLower(static_cast<uint8_t>(b[i]))};
}

bool equalsIgnoreCase(const char* a, const char* b) { return a && b && compareIgnoreCase(a, b) == 0; }

bool equalsWithCase(const char* a, const char* b, bool caseSensitive) {
  if (!a || !b) return false;
  return caseSensitive ? std::strcmp(a, b) == 0 : compareIgnoreCase(a, b) == 0;
}

int strnicmp8(const char* a, const char* b, size_t n) {
  const size_t i = foldedMismatch(a, b, n);
  // The test of i against n comes first because position n may lie beyond the caller's bytes.
  if (i == n || (a[i] == 0 && b[i] == 0)) return 0;
  // 'a' against 'B' gives 97 - 66 = 31 although a sorts before b, so only a zero result follows
  // the folded order.
  return int{static_cast<int8_t>(a[i])} - int{static_cast<int8_t>(b[i])};
}

const char* startsWith(const char* text, const char* prefix) {
  return matchPrefix<char, false>(text, prefix);
}
const char* startsWithIgnoreCase(const char* text, const char* prefix) {
  return matchPrefix<char, true>(text, prefix);
}
const char16_t* startsWith16(const char16_t* text, const char* prefix) {
  return matchPrefix<char16_t, false>(text, prefix);
}
const char16_t* startsWithIgnoreCase16(const char16_t* text, const char* prefix) {
  return matchPrefix<char16_t, true>(text, prefix);
}

int32_t parseDecimalInt(const char* text) { return parseDecimal(text); }
int32_t parseDecimalInt16(const char16_t* text) { return parseDecimal(text); }

const char* findChar(const char* text, char c) {
  // strlen leaves the terminator out of the search, so a c of 0 gives null, unlike strchr.
  return static_cast<const char*>(std::memchr(text, c, std::strlen(text)));
}

const char* findLastChar(const char* text, char c) {
  const char* last = nullptr;
  for (; *text; ++text)
    if (*text == c) last = text;
  return last;
}

const char* findSubstring(const char* text, const char* pattern) {
  if (!pattern || !*pattern) return text;
  return std::strstr(text, pattern);
}

}  // namespace player
