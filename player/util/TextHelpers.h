// Functions on plain NUL-terminated C text and on 16-bit text (code units
// ended by a 0 unit), and the two ASCII case tables they share with the
// text-keyed hash table.
//
// Invariant: case folding touches only ASCII letters: a byte is converted by
// XOR-ing it with its table entry, which is 0x20 for the letters of the
// other case and 0 for every other byte. "New text" is a NUL-terminated block
// from systemNew that the caller frees with systemDelete.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmora {
class String;
}

namespace player {

namespace detail {
constexpr std::array<uint8_t, 512> makeAsciiCaseTables() {
  std::array<uint8_t, 512> tables{};
  for (int c = 'A'; c <= 'Z'; ++c) tables[c] = 0x20;
  for (int c = 'a'; c <= 'z'; ++c) tables[256 + c] = 0x20;
  return tables;
}
}  // namespace detail

// asciiToLowerXor (0x20 at 'A'-'Z') followed directly by asciiToUpperXor
// (0x20 at 'a'-'z'), 256 entries each.
inline constexpr std::array<uint8_t, 512> asciiCaseTables = detail::makeAsciiCaseTables();
inline constexpr const uint8_t* asciiToLowerXor = asciiCaseTables.data();
inline constexpr const uint8_t* asciiToUpperXor = asciiCaseTables.data() + 256;

// The byte in ASCII lower (upper) case; every byte but an ASCII letter as it is.
inline char asciiLower(char c) { return char(uint8_t(c) ^ asciiToLowerXor[uint8_t(c)]); }
inline char asciiUpper(char c) { return char(uint8_t(c) ^ asciiToUpperXor[uint8_t(c)]); }

// Length of the UTF-8 sequence that a byte starts, from the classic
// converters' table: 1 for 0x00-0xBF (continuation bytes included), 2 to 6
// for the lead bytes; never 0.
int utf8SequenceLength(uint8_t byte);

char* copyText(const char* text);                         // null for null
char* copyTextN(const char* bytes, size_t n);             // n bytes and a NUL; null for null
char* concatText(const char* first, const char* second);  // null when either is null
// The string's UTF-8 text as new text.
char* newUtf8TextFromString(velmora::String* string);

char hexDigitChar(int value);     // low four bits as '0'-'9', 'A'-'F'
int hexDigitValue(uint8_t byte);  // 0-15, or -1
bool isHexDigit(uint8_t byte);

// Difference of the first bytes that differ after folding to lower case (as
// unsigned bytes); 0 when both end together. Neither may be null.
int compareIgnoreCase(const char* a, const char* b);
bool equalsIgnoreCase(const char* a, const char* b);  // false when either is null
// Byte-wise equality when caseSensitive, else equalsIgnoreCase.
bool equalsWithCase(const char* a, const char* b, bool caseSensitive);
// Compares at most n bytes ignoring case; at the first difference gives the
// difference of the unfolded bytes read as signed 8-bit values.
int strnicmp8(const char* a, const char* b, size_t n);

// The position just after the prefix when the text starts with it, else
// null (also when either is null). The 16-bit forms point into the 16-bit
// text; code units above 0xFF never match.
const char* startsWith(const char* text, const char* prefix);
const char* startsWithIgnoreCase(const char* text, const char* prefix);
const char16_t* startsWith16(const char16_t* text, const char* prefix);
const char16_t* startsWithIgnoreCase16(const char16_t* text, const char* prefix);

// An optional '-' and decimal digits up to the first non-digit; 0 when the
// text starts otherwise. The value wraps modulo 2^32.
int32_t parseDecimalInt(const char* text);
int32_t parseDecimalInt16(const char16_t* text);

const char* findChar(const char* text, char c);      // first, or null
const char* findLastChar(const char* text, char c);  // last, or null
// The first occurrence, or null; a null or empty pattern gives the text.
const char* findSubstring(const char* text, const char* pattern);
// The last occurrence of a or b, or null (also for empty text); the wide
// form tells which of the two it found.
const char* findLastOfTwo(char a, char b, const char* text);
const char16_t* findLastOfTwoWide(char16_t a, char16_t b, const char16_t* text, char16_t* found);

// Copies every byte as one 16-bit unit, then the terminator; the buffer
// holds strlen(text) + 1 units.
void widenText(const char* text, char16_t* wide);
// A read position in a block of NUL-terminated texts (the names of a classic
// function definition).
struct TextCursor {
  const uint8_t* bytes;
  int32_t position;
};
// Advances the position one past the next zero byte.
void skipString(TextCursor& cursor);

// The interned-name hash over 16-bit text up to its 0 unit: h := (h >> 28,
// arithmetic) ^ (h << 4) ^ unit; the empty text hashes to 0.
uint32_t hashWideName(const char16_t* text);

}  // namespace player
