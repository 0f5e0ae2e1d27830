// The classic layer's text converters between UTF-8, UTF-16 and the numbered
// text encodings, the 16-bit counterparts of the C text functions, and
// WideTextBuffer, the growable run of 16-bit units that classic writers fill.
//
// Invariants: the decoders never read past the length they are given and
// never reject input: every byte sequence decodes by fixed arithmetic
// (overlong forms are accepted, surrogate and out-of-range code points become
// U+FFFD), so filters must look at decoded text only. A converter that runs
// out of room gives 0 with the first output unit or byte set to 0. "New
// text" is a NUL-terminated block from systemNew that the caller frees with
// systemDelete.
#pragma once

#include <cstddef>
#include <cstdint>

namespace classic {

// Encoding codes of convertTextToUtf8 and detectByteOrderMark.
enum TextEncoding : int {
  kEncodingUtf8 = 0,
  kEncodingUtf16Swapped = 1,  // big-endian on this machine: units are byte-swapped
  kEncodingUtf16Native = 2,
  kEncodingPlatform3 = 3,
  kEncodingPlatform4 = 4,
  kEncodingPlatform5 = 5,
  kEncodingSystemCodePage = 6,
};

// Decodes `length` bytes into `out` (at most `capacity` units plus one unit
// for the terminator of a cut sequence) and gives the number of units; with
// `out` null it only counts. A sequence that would end past `length` stops
// the decoding: a 0 unit is written after the units so far and counted.
int64_t decodeUtf8(const char* text, int64_t length, char16_t* out, int64_t capacity);
// New NUL-terminated 16-bit text, or null when a non-empty text gives no units.
char16_t* utf8ToUtf16Copy(const char* text);
// Encodes `count` units; gives the bytes written (no terminator), or with
// `out` null an upper bound of them.
int64_t utf16ToUtf8(const char16_t* units, int64_t count, char* out, int64_t capacity);
// One character: a high surrogate followed by a low one takes both (4 bytes);
// a lone high surrogate becomes U+FFFD; every other unit is its own value.
// Gives the bytes written, 0 when they do not fit before `outEnd`.
int encodeUtf8Char(char16_t unit, char16_t nextUnit, char* out, char* outEnd);
// New UTF-8 text of NUL-terminated units, byte-swapped first when `swap`;
// new empty text for null or empty units, null when nothing converts.
char* utf16ToUtf8Copy(const char16_t* units, bool swap);

// The encoding that a byte-order mark names, kEncodingSystemCodePage when none.
int detectByteOrderMark(const uint8_t* bytes);
// New UTF-8 text of a text in an encoding; encodings 3 to 6 go to the
// platform converter with `flag` and `extra`. Unknown encodings give new
// empty text.
char* convertTextToUtf8(const char* text, int encoding, int flag, int extra);
// Text handed over by the host, as new UTF-8 text (never null).
char* hostTextToUtf8(const char* text, int version, int flag);
char* convertTextForMovieVersion(const char* text, int version, int encoding, int flag);
char* legacyTextToUtf8(const char* text, int version, int flag);

bool isAsciiText(const char* text);
// Units below 128 up to `count` units or the terminating 0 (count -1: to the 0).
bool isAsciiWide(const char16_t* units, int64_t count);

int64_t wideStringLength(const char16_t* units);
int wideCompare(const char16_t* a, const char16_t* b);
int wideCompareN(const char16_t* a, const char16_t* b, int64_t n);
// wideCompareN of the units' lower-case forms (the machine's Unicode mapping).
int wideCompareNoCase(const char16_t* a, const char16_t* b, int64_t n);
// Maps every unit up to the 0 in place through the machine's Unicode mapping.
void wideToLower(char16_t* units);
void wideToUpper(char16_t* units);
char16_t* wideCopy(char16_t* to, const char16_t* from);

// A growable array of 16-bit units in heap memory. The capacity is always
// larger than the count, so a terminator can follow the units.
class WideTextBuffer {
 public:
  explicit WideTextBuffer(int64_t capacity = 16) { init(capacity); }
  ~WideTextBuffer();
  WideTextBuffer(const WideTextBuffer&) = delete;
  WideTextBuffer& operator=(const WideTextBuffer&) = delete;

  void init(int64_t capacity);
  void reserve(int64_t capacity);
  void append(const char16_t* units, int64_t n);
  void appendUnit(char16_t unit);

  const char16_t* units() const { return m_units; }
  int64_t count() const { return m_count; }
  int64_t capacity() const { return m_capacity; }

 private:
  char16_t* m_units = nullptr;
  int64_t m_capacity = 0;
  int64_t m_count = 0;
};

}  // namespace classic
