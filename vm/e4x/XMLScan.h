// The XML tokenizer's inner scans over a source's 8-bit or 16-bit units: a
// class table for the units that end names and runs of whitespace, and the
// search for the first of two delimiters (the "<" or "&" that ends a run of
// text, the quote or "<" that ends an attribute value), sixteen bytes at a
// time with SSE2 and unit by unit elsewhere.
//
// Invariant: no scan reads a unit outside [from, to); the vector loop runs
// only while a whole block lies inside the range, and the plain loop takes
// the rest, so both give the same index for every input (the tests compare
// them on seeded random text).
#pragma once

#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmora {

// What a unit below 256 ends: a bit set per role. Units from 256 up end
// nothing.
enum XMLUnitClass : uint8_t {
  kXMLSpaceUnit = 1,         // tab, line feed, carriage return, space
  kXMLTagNameEnd = 2,        // whitespace, ">", "/" (which ends a name only before ">")
  kXMLAttributeNameEnd = 4,  // whitespace, "=", ">"
};

inline constexpr std::array<uint8_t, 256> kXMLUnitClasses = [] {
  std::array<uint8_t, 256> classes{};
  for (const char c : {' ', '\t', '\n', '\r'})
    classes[uint8_t(c)] = kXMLSpaceUnit | kXMLTagNameEnd | kXMLAttributeNameEnd;
  classes['>'] = kXMLTagNameEnd | kXMLAttributeNameEnd;
  classes['/'] = kXMLTagNameEnd;
  classes['='] = kXMLAttributeNameEnd;
  return classes;
}();

template <class Char>
inline uint8_t xmlUnitClass(Char c) {
  if constexpr (sizeof(Char) == 1) {
    return kXMLUnitClasses[c];
  } else {
    return c < 256 ? kXMLUnitClasses[c] : 0;
  }
}

// The first index in [from, to) whose unit has one of the class bits
// (Ends), or to: the reference loop.
template <uint8_t Ends, class Char>
inline int32_t xmlSkipUntilClassPlain(const Char* chars, int32_t from, int32_t to) {
  while (from < to && !(xmlUnitClass(chars[from]) & Ends)) ++from;
  return from;
}

// The first index in [from, to) whose unit has none of the class bits
// (Skipped), or to: the reference loop.
template <uint8_t Skipped, class Char>
inline int32_t xmlSkipWhileClassPlain(const Char* chars, int32_t from, int32_t to) {
  while (from < to && (xmlUnitClass(chars[from]) & Skipped)) ++from;
  return from;
}

#if defined(__SSE2__)
// One mask bit a byte of the block (two a 16-bit unit) for the units that
// have one of the class bits.
template <uint8_t Bits, class Char>
inline int xmlClassMask(__m128i block) {
  auto equal = [block](char unit) {
    return sizeof(Char) == 1 ? _mm_cmpeq_epi8(block, _mm_set1_epi8(unit))
                             : _mm_cmpeq_epi16(block, _mm_set1_epi16(short(unit)));
  };
  __m128i hits = _mm_setzero_si128();
  if (Bits & (kXMLSpaceUnit | kXMLTagNameEnd | kXMLAttributeNameEnd))
    hits = _mm_or_si128(_mm_or_si128(equal(' '), equal('\t')), _mm_or_si128(equal('\n'), equal('\r')));
  if (Bits & (kXMLTagNameEnd | kXMLAttributeNameEnd)) hits = _mm_or_si128(hits, equal('>'));
  if (Bits & kXMLTagNameEnd) hits = _mm_or_si128(hits, equal('/'));
  if (Bits & kXMLAttributeNameEnd) hits = _mm_or_si128(hits, equal('='));
  return _mm_movemask_epi8(hits);
}

// The first index from `from` on, in whole blocks while they fit below to,
// where the mask of the block (flipped when Skip) has a bit; from at the
// block where the blocks ran out otherwise.
template <uint8_t Bits, bool Skip, class Char>
inline bool xmlScanBlocks(const Char* chars, int32_t& from, int32_t to) {
  constexpr int32_t kBlockUnits = int32_t(16 / sizeof(Char));
  for (; to - from >= kBlockUnits; from += kBlockUnits) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + from));
    int mask = xmlClassMask<Bits, Char>(block);
    if (Skip) mask ^= 0xFFFF;
    if (mask) {
      from += int32_t(__builtin_ctz(unsigned(mask)) / sizeof(Char));
      return true;
    }
  }
  return false;
}
#endif

// xmlSkipUntilClassPlain, sixteen bytes at a time where SSE2 is there.
template <uint8_t Ends, class Char>
inline int32_t xmlSkipUntilClass(const Char* chars, int32_t from, int32_t to) {
#if defined(__SSE2__)
  if (xmlScanBlocks<Ends, false>(chars, from, to)) return from;
#endif
  return xmlSkipUntilClassPlain<Ends>(chars, from, to);
}

// xmlSkipWhileClassPlain, sixteen bytes at a time where SSE2 is there.
template <uint8_t Skipped, class Char>
inline int32_t xmlSkipWhileClass(const Char* chars, int32_t from, int32_t to) {
  // Most runs of whitespace in markup are empty or one space: those are
  // settled before a block is loaded.
  for (int32_t i = 0; i < 2; ++i, ++from)
    if (from >= to || !(xmlUnitClass(chars[from]) & Skipped)) return from;
#if defined(__SSE2__)
  if (xmlScanBlocks<Skipped, true>(chars, from, to)) return from;
#endif
  return xmlSkipWhileClassPlain<Skipped>(chars, from, to);
}

// The first index in [from, to) of unit a or unit b, or to: the reference
// loop.
template <class Char>
inline int32_t xmlFindEitherPlain(const Char* chars, int32_t from, int32_t to, Char a, Char b) {
  while (from < to && chars[from] != a && chars[from] != b) ++from;
  return from;
}

// xmlFindEitherPlain, a block of sixteen bytes at a time where SSE2 is
// there.
template <class Char>
inline int32_t xmlFindEither(const Char* chars, int32_t from, int32_t to, Char a, Char b) {
#if defined(__SSE2__)
  constexpr int32_t kBlockUnits = int32_t(16 / sizeof(Char));
  const __m128i wantA = sizeof(Char) == 1 ? _mm_set1_epi8(char(a)) : _mm_set1_epi16(short(a));
  const __m128i wantB = sizeof(Char) == 1 ? _mm_set1_epi8(char(b)) : _mm_set1_epi16(short(b));
  for (; to - from >= kBlockUnits; from += kBlockUnits) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + from));
    const __m128i hits = sizeof(Char) == 1
                             ? _mm_or_si128(_mm_cmpeq_epi8(block, wantA), _mm_cmpeq_epi8(block, wantB))
                             : _mm_or_si128(_mm_cmpeq_epi16(block, wantA), _mm_cmpeq_epi16(block, wantB));
    // One mask bit a byte: a 16-bit unit's hit sets two.
    if (const int mask = _mm_movemask_epi8(hits))
      return from + int32_t(__builtin_ctz(unsigned(mask)) / sizeof(Char));
  }
#endif
  return xmlFindEitherPlain(chars, from, to, a, b);
}

}  // namespace velmora
