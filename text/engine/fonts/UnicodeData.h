// The Unicode character properties of the layout core: line-break, word and
// grapheme classes, bidirectional classes and mirrors, scripts, general
// category, East Asian width, joining types, white space and ignorables, case
// mappings, Hangul and canonical composition, UTF-16 decoding, and the
// OpenType language system tag of a locale.
//
// The tables are generated at build time from the Unicode Character Database
// by make_ucd_tables.py, which also fixes the value numbering (the generated
// UnicodeValues.h); other parts of the engine store and compare these
// numbers. Every lookup is a binary search of one window of a read-only
// table, so the lookups are safe from any thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/engine/fonts/UnicodeValues.h"

namespace cts {

// A range table: sorted 32-bit entries with a starting code point in the low
// 21 bits and the value in the high 11; an entry covers code points up to the
// next entry's start. The windows end where the entries for code points
// below 128 and below 256 end; each later window starts one entry before.
// The entries of the first 256 code points are also listed one a code
// point, so text of those reads them without a search, and the BMP is cut
// into blocks of 64 code points with the index of the entry covering each
// block's first code point, so a lookup there searches only the entries that
// start inside its block.
inline constexpr uint32_t kRangeStartMask = 0x1FFFFF;
inline constexpr uint32_t kRangeBlockShift = 6;
inline constexpr uint32_t kRangeBlocks = 0x10000 >> kRangeBlockShift;
struct RangeTable {
  const uint32_t* entries;
  int32_t firstWindowEnd;
  int32_t secondWindowEnd;
  int32_t count;
  const uint32_t* latin1;  // the entries of code points 0 to 255, or null
  const uint16_t* blocks;  // kRangeBlocks + 1 entry indexes (the last for U+10000), or null
};

// The entry covering the code point, 0 when none does.
uint32_t UCD_RangeLookup(const uint32_t* table, int32_t firstWindowEnd, int32_t secondWindowEnd,
                         int32_t count, uint32_t codePoint);
// By binary search the word w with (w & mask) == key in an array sorted by
// w & mask, else the default.
uint32_t UCD_FindMasked(const uint32_t* words, int32_t count, uint32_t mask, uint32_t key,
                        uint32_t defaultValue);
// A pass-through conversion for callers that need none.
inline uint32_t UCD_Identity(uint32_t value) { return value; }

uint32_t UCD_GeneralCategory(uint32_t codePoint);
int32_t UCD_IsNonspacingMark(uint32_t codePoint);
uint32_t UCD_LineBreakClass(uint32_t codePoint);  // 0 to 35
uint32_t UCD_WordBreakClass(uint32_t codePoint);
uint32_t UCD_GraphemeBreakClass(uint32_t codePoint);
uint32_t UCD_ScriptCode(uint32_t codePoint);
uint32_t UCD_BidiClass(uint32_t codePoint);
uint32_t UCD_JoiningType(uint32_t codePoint);
int32_t UCD_IsWide(uint32_t codePoint);  // East_Asian_Width W or F
int32_t UCD_IsWhiteSpace(uint32_t codePoint);
int32_t UCD_IsIgnorable(uint32_t codePoint);  // default-ignorable, variation selectors too
int32_t UCD_IsVariationSelector(uint32_t codePoint);
// The Bidi_Mirroring_Glyph of a code point, or the code point itself.
uint32_t UCD_MirroredChar(uint32_t codePoint);

// The upper- and lower-case mappings of one code point into out (up to three
// code points) under the CaseCondition bits: kCaseFullMappings gives the
// multi-character mappings (U+00DF uppercases to "SS"), kCaseTurkic the
// dotted and dotless i of Turkish and Azerbaijani. The answer is the number
// of code points written; an unchanged code point is written as itself, and 0
// means the table holds no mapping.
int32_t UCD_ToUpper(uint32_t codePoint, uint32_t conditions, uint32_t out[3]);
int32_t UCD_ToLower(uint32_t codePoint, uint32_t conditions, uint32_t out[3]);

// The Hangul syllable of L V (T) or LV T jamo, or -1.
int32_t UCD_ComposeHangul(const uint32_t* codePoints, int32_t count);
// The canonical composite of a base and its marks (in their canonical order,
// either fully decomposed or with the base precomposed in part), else the
// Hangul result.
int32_t UCD_Compose(const uint32_t* codePoints, int32_t count);

// Decoder results besides code points.
inline constexpr uint32_t kEndOfText = 0xFFFFFFFF;
inline constexpr uint32_t kMalformedText = 0xFFFFFFFE;
// The code point at position, which moves past it. A surrogate pair decodes
// to its supplementary code point; a lone surrogate is malformed, and so are
// the low surrogates that follow it, consumed with it.
uint32_t UCD_NextCodePoint(const char16_t* text, int32_t* position, int32_t end);

// What the break walks read: a record whose first field gives the class at a
// text position. Callers embed it at the start of their own record.
struct ClassSource {
  uint32_t (*classAt)(const ClassSource* source, int32_t position);
};

// The source's line-break class at position with AI, SA, SG and XX read as AL.
uint32_t UCD_ResolvedLineBreakClass(const ClassSource* source, int32_t position);

// Kinds of the breaks UCD_NextLineBreak reports.
enum LineBreakKind : int32_t { kMandatoryBreak = 1, kAllowedBreak = 2 };
// The position of the next break after start, over resolved line-break
// classes; kind receives kMandatoryBreak for a hard line end or the end of
// the text, kAllowedBreak for a break opportunity.
int32_t UCD_NextLineBreak(int32_t start, int32_t end, const ClassSource* source, int32_t* kind);
// The position of the next word boundary after start, over word-break classes.
int32_t UCD_NextWordBoundary(int32_t start, int32_t end, const ClassSource* source);

// One row of the locale table: language (up to three letters), region (two
// letters or empty), flags and the OpenType language system tag.
enum LocaleFlags : uint8_t { kLocaleRightToLeft = 1, kLocaleTurkicCasing = 2 };
struct LocaleRow {
  char language[4];
  char region[3];
  uint8_t flags;
  uint32_t tag;  // four characters, big-endian, padded with spaces
};
inline constexpr uint32_t kDefaultLanguageTag = 0x64666C74;  // 'dflt'

// The row of a locale identifier (language, an optional four-letter script
// subtag that is skipped, an optional region; '-' or '_' between them, letters
// in any case), or the default row. A caller that finds the default row for a
// locale with a region asks again for the language alone.
const LocaleRow* UCD_FindLocale(std::string_view locale);
// The row of a row's language without region; null for null or the default
// row, the default row for a row without region.
const LocaleRow* UCD_LanguageOnlyLocale(const LocaleRow* row);
uint32_t UCD_LocaleLanguageTag(const LocaleRow* row);
int32_t UCD_LocaleIsTurkic(const LocaleRow* row);

}  // namespace cts
