// String: the virtual machine's only string type. Its code units are 8-bit
// (Latin-1) or 16-bit (UTF-16). The characters live in one of three kinds of
// buffer: own (a collected block freed with the string), static (someone
// else's text: constants, a pool's bytes, a caller's buffer) or dependent (a
// range of a master string's buffer). Appending writes into the spare room
// at the end of an own buffer when the appended string is the only one that
// ends there.
//
// Invariants: a dependent string's master is never itself dependent; every
// read of the characters goes through chars() (master's characters plus the
// offset for the dependent kind); the flags' cache bits only ever record
// facts of the string's own text (the pure-ASCII bit of an owner says
// nothing of units appended after its own), and the integer caches are
// never set on a dependent string (its masterOrIndex word is the master).
// Strings are immutable except for those caches, the interned bit, the
// owner's spare count and the detaching operations, which change the buffer
// but not the text.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/TextView.h"
#include "gc/collector/GC.h"
#include "vm/core/values/Atom.h"
#include "vm/core/values/VelmoraScriptableObject.h"

namespace velmora {

class AvmCore;

// The width argument of the creation routines.
enum StringWidth : int32_t {
  kWidthAuto = -1,  // the narrowest width that holds the text
  kWidth8 = 0,
  kWidth16 = 1,
};

class String final : public VelmoraScriptableObject {
 public:
  // Bits of the flags word.
  static constexpr uint32_t kWidth16Flag = 0x01;
  static constexpr uint32_t kKindMask = 0x06;
  static constexpr uint32_t kOwnKind = 0x00;
  static constexpr uint32_t kStaticKind = 0x02;
  static constexpr uint32_t kDependentKind = 0x04;
  static constexpr uint32_t kPureAscii = 0x08;
  static constexpr uint32_t kInterned = 0x10;
  static constexpr uint32_t kNotInteger = 0x20;
  static constexpr uint32_t kNotIndex = 0x40;
  static constexpr uint32_t kIntegerCached = 0x80;
  static constexpr uint32_t kIndexCached = 0x100;
  static constexpr uint32_t kSpareShift = 9;
  static constexpr uint32_t kMaxSpare = 0x7FFFFF;  // 23 bits

  // A new own string of length units with room for extra more; the
  // characters (in the string's width) are copied when given. Lengths that
  // overflow, or are negative, are the too-large abort.
  static String* createDynamic(gc::GC* gc, const void* chars, int32_t length, int32_t width, bool pureAscii,
                               int32_t extra = 0);
  // From UTF-16 units. Null when strict and a high surrogate lacks its low
  // surrogate, or when width 0 is asked for text that needs 16 bits.
  [[nodiscard]] static String* createUtf16(AvmCore* core, std::u16string_view units,
                                           int32_t width = kWidthAuto, bool staticAllowed = false,
                                           bool strict = false);

  ~String() override;

  Atom asAtom() const override { return reinterpret_cast<Atom>(this) | kStringType; }
  uint64_t byteSize() const override;

  int32_t length() const { return m_length; }
  uint32_t flags() const { return m_flags; }
  bool is8Bit() const { return !(m_flags & kWidth16Flag); }
  int32_t width() const { return static_cast<int32_t>(m_flags & kWidth16Flag); }
  bool isOwn() const { return (m_flags & kKindMask) == kOwnKind; }
  bool isStatic() const { return (m_flags & kKindMask) == kStaticKind; }
  bool isDependent() const { return (m_flags & kKindMask) == kDependentKind; }
  bool isPureAscii() const { return m_flags & kPureAscii; }
  bool isInterned() const { return m_flags & kInterned; }
  void setInterned() { m_flags |= kInterned; }
  // Interned, and found by toIntAtom to name no integer: a table key as it
  // stands.
  bool isInternedNonInteger() const {
    return (m_flags & (kInterned | kNotInteger)) == (kInterned | kNotInteger);
  }
  // Units after the buffer's used units that the next append may fill.
  uint32_t spare() const { return m_flags >> kSpareShift; }
  // The master of a dependent string, else null.
  String* master() const { return isDependent() ? reinterpret_cast<String*>(m_masterOrIndex) : nullptr; }

  const void* chars() const {
    if (isDependent()) return static_cast<const char*>(master()->chars()) + m_buffer;
    return reinterpret_cast<const void*>(m_buffer);
  }
  const uint8_t* chars8() const { return static_cast<const uint8_t*>(chars()); }
  const char16_t* chars16() const { return static_cast<const char16_t*>(chars()); }
  // The units read in place, for the number readers.
  base::TextView textView() const { return {chars(), static_cast<uint32_t>(m_length), !is8Bit()}; }
  // 0 <= index < length.
  uint32_t unitAt(int32_t index) const { return is8Bit() ? chars8()[index] : chars16()[index]; }

  bool equals(const String* other) const;
  bool equalsLatin1(std::string_view text) const;
  // Whether the text's units are the count units given (8-bit units as
  // Latin-1): the search of a text by its units, with no string made.
  template <class Char>
  bool equalsUnits(const Char* units, int32_t count) const;
  // Whether the Latin-1 text occurs at start; false for a view without data,
  // a start at or past the end, or a text that would run past the last unit.
  bool matchesLatin1(std::string_view text, int32_t start) const;
  // First position in [max(start, 0), min(end, length)) of the text; -1 when
  // absent, for a view without data or an empty range; an empty text gives
  // max(start, 0).
  int32_t indexOfLatin1(std::string_view text, int32_t start, int32_t end) const;
  int32_t indexOfUnit(uint32_t unit, int32_t start, int32_t end) const;
  // First position p >= max(start, 0) where pattern occurs (any mix of
  // widths); an empty pattern gives min(max(start, 0), length); -1 when
  // absent or for a null pattern.
  int32_t indexOf(const String* pattern, int32_t start = 0) const;
  // Greatest such p <= max(start, 0); an empty pattern gives
  // min(max(start, 0), length).
  int32_t lastIndexOf(const String* pattern, int32_t start = 0x7FFFFFFF) const;
  // Every unit tab, line feed, carriage return or space (true when empty).
  bool isWhitespace() const;
  // Orders other's units [start, end) against this string: other's unit
  // minus this string's at the first difference, else the length difference
  // clipped to -1, 0, 1; end < 1 or past other's length means other's length.
  int32_t compare(const String* other, int32_t start = 0, int32_t end = 0) const;

  // True with the value when the text is an array index (a canonical
  // decimal text, no leading zero but "0" itself, at most 4294967294).
  // Caches the answer.
  [[nodiscard]] bool toArrayIndex(uint32_t& index);
  // The integer atom of a canonical decimal text below 2^28, or 0. Caches
  // the answer.
  Atom toIntAtom();
  // ToNumber of the text: 0 when empty, else the decimal reading, else the
  // integer reading with "0x" detection; NaN when neither reads it.
  double toNumber() const;

  // The intern hash of the text: it depends only on the units, never on the
  // width or the buffer kind, so one text hashes alike in every form.
  uint32_t hashCode() const;
  static uint32_t hashUnits(const uint8_t* units, int32_t count);
  static uint32_t hashUnits(const char16_t* units, int32_t count);

  // Units [start, end), both clamped to [0, length]; shares the buffer.
  String* substring(int32_t start, int32_t end);
  // The same text with one counted reference taken for the caller, who
  // stores it into one counted slot without counting (a fresh array's
  // elements): a new string is born so and skips the zero-count table.
  String* substringReferenced(int32_t start, int32_t end);
  // From start (clamped to [0, length]) for count units; a count of
  // 0x7FFFFFF or more takes the rest; a negative end counts back from the end.
  String* substr(int32_t start, int32_t count);
  // The text with every unit upper- or lower-cased (UnicodeCase.h); this
  // string itself when no unit changes. 16-bit when this string is, or when
  // an 8-bit text holds 0xFF, whose upper case needs 16 bits.
  String* caseMap(bool upper);
  String* toUpperCase() { return caseMap(true); }
  String* toLowerCase() { return caseMap(false); }

  // left followed by count units of chars in the given width (0 or 1).
  static String* appendChars(String* left, const void* chars, int32_t count, int32_t width);
  // left when right is null or empty.
  static String* concat(String* left, String* right);
  // right when left is null or empty.
  static String* concatStrings(String* left, String* right);

  // A dependent string shorter than its master by more than 24 (8-bit) or 12
  // (16-bit) units takes its own copy and lets the master go.
  void detachFromMaster();
  // A dependent string, or a static one whose characters lie in the range,
  // takes its own copy (the range is about to be freed); true when it did.
  bool detachFromPool(const void* rangeStart, size_t rangeSize);

  // Set by the UTF-8 copy and the RegExp matcher when they found no unit of
  // 128 or more in this string's own units.
  void setPureAscii() { m_flags |= kPureAscii; }

 private:
  friend String* newConstantString(AvmCore*, std::string_view, int32_t, bool);
  friend String* newStringFromUtf8(AvmCore*, std::string_view, int32_t, bool, bool);

  String(uintptr_t buffer, uintptr_t masterOrIndex, int32_t length, uint32_t flags, bool referenced = false)
      : VelmoraScriptableObject(referenced),
        m_buffer(buffer),
        m_masterOrIndex(masterOrIndex),
        m_length(length),
        m_flags(flags) {}

  static String* createStatic(gc::GC* gc, const void* chars, int32_t length, uint32_t flags);
  static String* createDependent(String* master, int32_t offset, int32_t length, uint32_t flags,
                                 bool referenced = false);
  template <bool Referenced>
  String* substringOf(int32_t start, int32_t end);
  // appendChars; with a source string, chars are its units, read again
  // after the result is allocated: that allocation may reap a source that
  // nothing but this call refers to.
  static String* appendUnits(String* left, const String* source, const void* chars, int32_t count,
                             int32_t width);
  // The core's empty string, or a new empty string without a core.
  static String* emptyString(gc::GC* gc);
  // The core's one-unit string for units below 128, else null.
  static String* cachedChar(gc::GC* gc, uint32_t unit);
  [[nodiscard]] bool readDecimal(uint32_t limit, uint32_t& value) const;
  // Caches an integer or index value (own and static kinds only).
  void cacheValue(uint32_t cachedFlag, uint32_t value);
  // Replaces the buffer by an own copy of the units (detaching).
  void makeOwnCopy();
  gc::GC* collector() const { return gc::GC::gcOf(this); }
  // The characters of an own buffer, for filling it right after creation.
  void* ownChars() const { return reinterpret_cast<void*>(m_buffer); }
  int32_t offsetInMaster() const { return static_cast<int32_t>(m_buffer >> width()); }
  void setSpare(uint32_t spare) { m_flags = (m_flags & ((1u << kSpareShift) - 1)) | (spare << kSpareShift); }

  // Own and static kinds: the first character. Dependent: the byte offset of
  // the first character in the master's buffer.
  uintptr_t m_buffer;
  // Dependent: the master (a counted reference). Else the cached integer or
  // index value, or 0.
  uintptr_t m_masterOrIndex;
  int32_t m_length;
  uint32_t m_flags;
};

// Latin-1 text (a view without data: empty) as an 8-bit string, or widened
// to 16 bits for width 1. With static allowed, an 8-bit result points at the
// caller's text, which must outlive it.
String* newConstantString(AvmCore* core, std::string_view text, int32_t width = kWidth8,
                          bool staticAllowed = false);
// UTF-8 text (a view without data: empty). Null when strict and the text is
// malformed, or when width 0 is asked for text that needs 16 bits. Outside
// strict mode a byte that starts no valid sequence is taken as a Latin-1
// unit.
[[nodiscard]] String* newStringFromUtf8(AvmCore* core, std::string_view text, int32_t width = kWidthAuto,
                                        bool staticAllowed = false, bool strict = false);

// Copies count code units from src (width srcWidth) to dst (width dstWidth),
// widening 8-bit units or keeping the low byte of 16-bit ones.
void copyCodeUnits(void* dst, int32_t dstWidth, const void* src, int32_t srcWidth, int32_t count);

// A text's length as a string length: beyond 2^31 - 1 units it is the
// too-large abort.
int32_t checkedLength(size_t length);

// UTF-8 held as unsigned bytes, as the text view the creators take.
inline std::string_view utf8View(const uint8_t* bytes, size_t count) {
  return {reinterpret_cast<const char*>(bytes), count};
}

// A reader of a string's units that resolves the character address once.
struct StringCharReader {
  const String* string;
  const void* chars;
  bool is8Bit;

  uint32_t operator[](int32_t index) const {
    return is8Bit ? static_cast<const uint8_t*>(chars)[index] : static_cast<const char16_t*>(chars)[index];
  }
};

inline void stringCharReaderInit(StringCharReader& reader, const String* string) {
  reader.string = string;
  reader.chars = string->chars();
  reader.is8Bit = string->is8Bit();
}

// ---- the intern hash ----
//
// A text whose units all lie below 256 is hashed as its bytes, eight to a
// 64-bit block (low unit first; both hosts are little-endian); any other
// text as its 16-bit units, four to a block. Such a text has no 8-bit form,
// so the two kinds never need to agree, and every form of one text - 8-bit,
// 16-bit, own, static or dependent - hashes alike. A short tail fills the
// low end of a last block with zeros above. Each block is xored into the
// state, which is then replaced by the folded product (the high and low
// halves of its 128-bit product with an odd constant, xored: the well-known
// folded multiply, in which every bit of the state reaches the middle of the
// product). The count is folded in last the same way, so every bit of the
// result depends on every unit and its low bits alone make a good index.
static_assert(std::endian::native == std::endian::little, "blocks are read from the text in place");

namespace stringhash {

constexpr uint64_t kSeed = 0x243F6A8885A308D3ull;
constexpr uint64_t kBlockMultiplier = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kFinishMultiplier = 0xD6E8FEB86659FD93ull;

inline uint64_t foldedMultiply(uint64_t a, uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

inline uint64_t foldBlock(uint64_t state, uint64_t block) {
  return foldedMultiply(state ^ block, kBlockMultiplier);
}

inline uint32_t finish(uint64_t state, int32_t count) {
  return static_cast<uint32_t>(foldedMultiply(state ^ static_cast<uint32_t>(count), kFinishMultiplier));
}

inline uint64_t load64(const void* at) {
  uint64_t word;
  std::memcpy(&word, at, 8);
  return word;
}

inline uint64_t load32(const void* at) {
  uint32_t word;
  std::memcpy(&word, at, 4);
  return word;
}

}  // namespace stringhash

// Spreads every bit of a 64-bit word over the low 32 bits of the result.
inline uint32_t avalancheHash(uint64_t word) { return stringhash::finish(word, 0); }

inline uint32_t String::hashUnits(const uint8_t* units, int32_t count) {
  using namespace stringhash;
  uint64_t state = kSeed;
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) state = foldBlock(state, load64(units + i));
  const int32_t rest = count - i;
  if (rest == 0) return finish(state, count);
  // The last rest bytes without reading outside the text: an overlapping
  // load shifted down, else two overlapping halves, else three single bytes.
  uint64_t tail;
  if (count >= 8) {
    tail = load64(units + count - 8) >> (64 - 8 * rest);
  } else if (rest >= 4) {
    tail = load32(units + i) | load32(units + i + rest - 4) << (8 * (rest - 4));
  } else {
    tail = uint64_t{units[i]} | uint64_t{units[i + rest / 2]} << (8 * (rest / 2)) |
           uint64_t{units[i + rest - 1]} << (8 * (rest - 1));
  }
  return finish(foldBlock(state, tail), count);
}

inline uint32_t String::hashUnits(const char16_t* units, int32_t count) {
  using namespace stringhash;
  char16_t wide = 0;
  for (int32_t i = 0; i < count; ++i) wide |= units[i];
  const bool narrow = wide < 256;
  const int shift = narrow ? 8 : 16;
  const int32_t perBlock = narrow ? 8 : 4;
  uint64_t state = kSeed;
  for (int32_t i = 0; i < count; i += perBlock) {
    const int32_t end = std::min(count, i + perBlock);
    uint64_t block = 0;
    for (int32_t k = i; k < end; ++k) block |= uint64_t{units[k]} << (shift * (k - i));
    state = foldBlock(state, block);
  }
  return finish(state, count);
}

namespace stringunits {

template <class Word>
Word loadWord(const uint8_t* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Whether count bytes agree: names are short, so a word at a time inline
// rather than a library call, the last word overlapping the one before it
// rather than reading past the end.
inline bool sameBytes(const uint8_t* a, const uint8_t* b, int32_t count) {
  if (count >= 8) {
    for (int32_t i = 0; i + 8 < count; i += 8)
      if (loadWord<uint64_t>(a + i) != loadWord<uint64_t>(b + i)) return false;
    return loadWord<uint64_t>(a + count - 8) == loadWord<uint64_t>(b + count - 8);
  }
  if (count >= 4)
    return loadWord<uint32_t>(a) == loadWord<uint32_t>(b) &&
           loadWord<uint32_t>(a + count - 4) == loadWord<uint32_t>(b + count - 4);
  for (int32_t i = 0; i < count; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

template <class A, class B>
bool sameUnits(const A* a, const B* b, int32_t count) {
  if constexpr (sizeof(A) == 1 && sizeof(B) == 1) {
    return sameBytes(reinterpret_cast<const uint8_t*>(a), reinterpret_cast<const uint8_t*>(b), count);
  } else {
    for (int32_t i = 0; i < count; ++i)
      if (uint32_t(a[i]) != uint32_t(b[i])) return false;
    return true;
  }
}

}  // namespace stringunits

template <class Char>
inline bool String::equalsUnits(const Char* units, int32_t count) const {
  if (m_length != count) return false;
  return is8Bit() ? stringunits::sameUnits(chars8(), units, count)
                  : stringunits::sameUnits(chars16(), units, count);
}

inline uint32_t String::hashCode() const {
  return is8Bit() ? hashUnits(chars8(), m_length) : hashUnits(chars16(), m_length);
}

}  // namespace velmora
