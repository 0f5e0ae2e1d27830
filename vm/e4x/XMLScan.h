// The scanning that both XML tokenizers share (the E4X one beside this file
// and the classic layer's forgiving one), over a source's 8-bit or 16-bit
// units: a class table for the units that end names and runs of whitespace,
// the search for one unit or the first of two (the "<" or "&" that ends a run
// of text, the quote or "<" that ends an attribute value), sixteen bytes at a
// time with SSE2 and unit by unit elsewhere; the search for a closing
// pattern ("?>", "]]>", "-->"), the end of a document type declaration with
// its nested brackets, and the walk over one tag's name and attributes.
//
// Invariant: no scan reads a unit outside [from, to); the vector loop runs
// only while a whole block lies inside the range, and the plain loop takes
// the rest, so both give the same index for every input (the tests compare
// them on seeded random text).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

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
    return kXMLUnitClasses[static_cast<uint8_t>(c)];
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

// The first index of unit in [from, to), or to.
template <class Char>
inline int32_t xmlFindUnit(const Char* chars, int32_t from, int32_t to, Char unit) {
  if (from >= to) return to;
  if constexpr (sizeof(Char) == 1) {
    // A short range (a name, most attribute values) is searched in line: the
    // library call costs more than the loop there.
    if (to - from < 16) return xmlFindEitherPlain(chars, from, to, unit, unit);
    const void* found = std::memchr(chars + from, static_cast<uint8_t>(unit), size_t(to - from));
    return found ? int32_t(static_cast<const Char*>(found) - chars) : to;
  } else {
    return xmlFindEither(chars, from, to, unit, unit);
  }
}

// Whether the ASCII pattern stands whole at index, below to; with FoldCase
// the text's capitals A-Z also match the pattern's small letters.
template <bool FoldCase = false, class Char>
inline bool xmlMatchesAt(const Char* chars, int32_t index, int32_t to, const char* pattern) {
  for (int32_t i = 0; pattern[i]; ++i) {
    if (index + i >= to) return false;
    uint32_t unit = static_cast<uint32_t>(chars[index + i]) & (sizeof(Char) == 1 ? 0xFFu : 0xFFFFu);
    if (FoldCase && unit - 'A' < 26) unit += 'a' - 'A';
    if (unit != static_cast<uint8_t>(pattern[i])) return false;
  }
  return true;
}

// The first index in [from, to) where the ASCII pattern starts and lies
// whole below to, or -1.
template <class Char>
inline int32_t xmlFindPattern(const Char* chars, int32_t from, int32_t to, const char* pattern) {
  const Char first = Char(pattern[0]);
  for (int32_t i = xmlFindUnit(chars, from, to, first); i < to; i = xmlFindUnit(chars, i + 1, to, first))
    if (xmlMatchesAt(chars, i, to, pattern)) return i;
  return -1;
}

// The index of the ">" that closes a document type declaration whose text
// runs from `from` (after its "<"): each "<" before it opens a bracket that
// a ">" closes. -1 when the text ends first.
template <class Char>
inline int32_t xmlDocTypeEnd(const Char* chars, int32_t from, int32_t to) {
  int32_t depth = 0;
  for (int32_t i = xmlFindEither(chars, from, to, Char('<'), Char('>')); i < to;
       i = xmlFindEither(chars, i + 1, to, Char('<'), Char('>'))) {
    if (chars[i] == '<') {
      ++depth;
    } else if (depth-- == 0) {
      return i;
    }
  }
  return -1;
}

// What xmlScanTag answers (the numbers are those of both tokenizers'
// results).
enum XMLTagScanResult : int32_t {
  kXMLTagScanned = 0,
  kXMLTagMalformed = -6,         // no name, no "=" or quote where one is due, or the text ends
  kXMLTagValueUnterminated = -8  // an attribute value meets "<" (or a line break) or the end first
};

// Walks one start or end tag from `position`, just after its "<": the name
// (up to whitespace, ">" or a "/" before ">"), then attributes, each a name
// (up to whitespace, "=" or ">"), "=" and a value in either quote, with
// whitespace allowed around the "=", then ">" or "/>". A value ends at its
// quote and may hold no "<", nor a line break when lineBreaksEndValues. The
// visitor takes the spans in order: name(start, end) and
// attribute(nameStart, nameEnd, valueStart, valueEnd), each answering 0 or a
// result that ends the walk, and empty() for "/>". Position ends after the
// tag, else where the walk stopped.
template <class Char, class Visitor>
inline int32_t xmlScanTag(const Char* chars, int32_t length, int32_t& position, bool lineBreaksEndValues,
                          Visitor& visitor) {
  const int32_t nameStart = position;
  int32_t at = xmlSkipUntilClass<kXMLTagNameEnd>(chars, nameStart, length);
  // A "/" ends the name only before ">".
  while (at < length && chars[at] == '/' && !(at + 1 < length && chars[at + 1] == '>'))
    at = xmlSkipUntilClass<kXMLTagNameEnd>(chars, at + 1, length);
  position = at;
  if (at >= length || at == nameStart) return kXMLTagMalformed;
  if (const int32_t stop = visitor.name(nameStart, at)) return stop;

  for (;;) {
    at = position = xmlSkipWhileClass<kXMLSpaceUnit>(chars, at, length);
    if (at >= length) return kXMLTagMalformed;
    if (chars[at] == '/' && at + 1 < length && chars[at + 1] == '>') {
      visitor.empty();
      position = at + 2;
      return kXMLTagScanned;
    }
    if (chars[at] == '>') {
      position = at + 1;
      return kXMLTagScanned;
    }
    const int32_t attributeStart = at;
    at = position = xmlSkipUntilClass<kXMLAttributeNameEnd>(chars, at, length);
    if (at >= length || at == attributeStart) return kXMLTagMalformed;
    const int32_t attributeEnd = at;
    at = position = xmlSkipWhileClass<kXMLSpaceUnit>(chars, at, length);
    if (at >= length || chars[at] != '=') return kXMLTagMalformed;
    at = position = xmlSkipWhileClass<kXMLSpaceUnit>(chars, at + 1, length);
    if (at >= length || (chars[at] != '"' && chars[at] != '\'')) return kXMLTagMalformed;
    const Char quote = chars[at];
    const int32_t valueStart = at + 1;
    at = xmlFindEither(chars, valueStart, length, quote, Char('<'));
    if (lineBreaksEndValues) {
      const int32_t feed = xmlFindEither(chars, valueStart, at, Char('\r'), Char('\n'));
      if (feed < at) at = feed;
    }
    position = at;
    if (at >= length || chars[at] != quote) return kXMLTagValueUnterminated;
    if (const int32_t stop = visitor.attribute(attributeStart, attributeEnd, valueStart, at)) return stop;
    position = ++at;
  }
}

}  // namespace velmora
