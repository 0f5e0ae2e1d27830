// The OpenType layout tables of a font: a request (table 'GSUB' or 'GPOS',
// script, language, feature tags) becomes a feature list and then an ordered
// lookup list, and the small queries every lookup needs are answered here:
// coverage indexes, ClassDef classes, the 'GDEF' glyph and mark classes with
// the lookup-flag filter built on them, and ligature caret positions.
//
// Invariant: every read goes through a bounds-checked table reader at an
// offset computed in 64 bits, and every loop over a count read from the font
// stops at the first failure, so a lying count or offset costs one failed
// read. The lists are built per request and freed through the memory services
// they were made with.
#pragma once

#include <cstdint>

#include "text/engine/font/Font.h"

namespace cts {

struct RunBuffer;

inline constexpr uint32_t kNotCovered = 0xFFFF;

// The callback of a caller's filter record: (the record, the run, the
// positions an application would touch, their count, the request positions
// of the lookup being applied, their count); nonzero allows the application.
using FCM_FilterCallback = int (*)(void* record, RunBuffer& run, const int64_t* positions, int64_t count,
                                   const uint32_t* requestPositions, int64_t requestCount);
// A filter record starts with its callback; callers extend it with their own
// fields and the record itself is the callback's first argument.
struct FCM_FeatureFilter {
  FCM_FilterCallback callback;
};

// One feature of the chosen language system: its tag and its lookup indexes,
// sorted ascending.
struct FCM_FeatureItem {
  uint32_t tag;
  int64_t lookupCount;
  uint16_t* lookups;
};

struct FCM_FeatureList {
  MemoryServices* memory;
  uint32_t lookupListOffset;
  uint32_t script;
  uint32_t language;
  int64_t count;
  FCM_FeatureItem* items;
};

// The lookups of a request in application order: each entry's lookup table
// offset (into the table) and the position of the requested tag that
// contributed it. A lookup asked for through two tags stands twice, side by
// side.
struct FCM_LookupList {
  int64_t count;
  uint32_t* offsets;
  uint32_t* requestPositions;
  MemoryServices* memory;
  uint32_t* indexes;  // each entry's index in the LookupList
  // The font's cache when the list is applied to a font (FCM_ApplyFeatures),
  // else null and every query searches the tables.
  const struct FCM_LayoutCache* cache;
};

// The values the coverage or ClassDef at offset answers for the glyphs
// first .. first + count - 1, and outside for every other glyph.
struct FCM_GlyphRow {
  uint64_t offset;
  uint32_t first;
  uint32_t count;
  const uint16_t* values;  // null: the table is searched
  uint32_t outside;
};
inline uint32_t FCM_RowValue(const FCM_GlyphRow& row, uint32_t glyph) {
  return glyph - row.first < row.count ? row.values[glyph - row.first] : row.outside;
}
// A subtable's rows: its coverage's indexes (not for format-3 rules), and
// the classes of its first two ClassDefs (a pair adjustment's two, a
// context rule's input classes first).
struct FCM_SubtableRows {
  FCM_GlyphRow coverage;
  FCM_GlyphRow classes[2];
};

// A set of glyph ids: every holds them all, else a glyph is held when it
// lies below limit and its bit is set. A lookup's set may also keep one for
// each of its subtables, subtableCount rows of the same width after words,
// and the rows of each subtable.
struct FCM_GlyphSet {
  uint32_t limit;
  bool every;
  const uint64_t* words;
  uint32_t subtableCount;
  const uint64_t* subtableWords;  // null: none kept
  uint32_t rowCount;
  const FCM_SubtableRows* rows;  // rowCount of them, by subtable
};
inline constexpr FCM_GlyphSet kEveryGlyph{0, true, nullptr, 0, nullptr, 0, nullptr};
inline bool FCM_SetHolds(const FCM_GlyphSet& set, uint32_t glyph) {
  return set.every || (glyph < set.limit && ((set.words[glyph >> 6] >> (glyph & 63)) & 1) != 0);
}

// One table's lookup sets, by LookupList index: the glyphs some subtable of
// the lookup covers first (the current glyph's coverage, or a format-3
// rule's first input coverage), so a glyph outside cannot start an
// application of it. Null until built.
struct FCM_LookupSets {
  uint32_t count;
  const FCM_GlyphSet** sets;
};

// What a font keeps of its layout tables so the lookups' hot queries need no
// search: the 'GDEF' glyph class of each glyph and the lookup sets of 'GSUB'
// (tables[0]) and 'GPOS' (tables[1]). Built on first use, under the caller's
// core lock like the rest of the font's lazy state. A part that does not
// read cleanly, or would pass the build budget, is left to the searches (a
// lookup then gets kEveryGlyph), so answers and failures stay those of the
// tables; memory refused only leaves the part to be built on a later call.
struct FCM_LayoutCache {
  bool glyphClassesReady;  // glyphClasses answers every glyph
  uint32_t glyphClassLimit;
  uint16_t* glyphClasses;  // classes of glyphs below the limit; the rest 0
  FCM_LookupSets tables[2];
  int64_t budget;  // coverage entries and set words the builds may still spend
};
inline constexpr int64_t kLayoutCacheBudget = int64_t(1) << 22;

// The font's cache, made on first use; null when memory is refused.
FCM_LayoutCache* FCM_GetLayoutCache(ZVS_FCM_Font_* font);
// Builds the sets of the list's lookups that are not built yet.
void FCM_PrepareLookupSets(ZVS_FCM_Font_* font, FCM_LayoutCache* cache, uint32_t tableTag,
                           const FCM_LookupList* lookups);
void FCM_FreeLayoutCache(MemoryServices* memory, FCM_LayoutCache* cache);

inline constexpr uint32_t kGsubTag = fontTag('G', 'S', 'U', 'B');
inline constexpr uint32_t kGposTag = fontTag('G', 'P', 'O', 'S');
// A feature list holds at most this many lookup indexes in all; a language
// system that names more (a crafted font whose feature records share one
// huge Feature table) is refused as an unusable font.
inline constexpr int64_t kMaxListedLookups = int64_t(1) << 20;

// The GDEF glyph classes.
enum FCM_GlyphClass : uint32_t {
  kBaseGlyph = 1,
  kLigatureGlyph = 2,
  kMarkGlyph = 3,
  kComponentGlyph = 4,
};

// Lookup flag bits.
enum FCM_LookupFlag : uint32_t {
  kRightToLeft = 0x1,
  kIgnoreBaseGlyphs = 0x2,
  kIgnoreLigatures = 0x4,
  kIgnoreMarks = 0x8,
  kUseMarkFilteringSet = 0x10,
  kMarkAttachmentTypeMask = 0xFF00,
};
// No mark filtering set.
inline constexpr uint32_t kNoMarkSet = 0xFFFFFFFF;

// Applies the lookups of the requested features to entries rangeStart ..
// rangeEnd - 1 of run, with backtrack and base searches reaching down to
// contextStart and look-ahead up to contextEnd. Answers the new range end;
// failures go to the run's status.
int64_t FCM_ApplyFeatures(ZVS_FCM_Font_* font, uint32_t tableTag, uint32_t scriptTag, uint32_t languageTag,
                          const uint32_t* tags, int64_t tagCount, RunBuffer& run, int64_t contextStart,
                          int64_t contextEnd, int64_t rangeStart, int64_t rangeEnd,
                          FCM_FeatureFilter* filter);
int FCM_HasFeatureLookups(ZVS_FCM_Font_* font, Status& status, uint32_t tableTag, uint32_t scriptTag,
                          uint32_t languageTag, const uint32_t* tags, int64_t tagCount);
// 1 when the ScriptList of 'GSUB' (gsub nonzero) or 'GPOS' has the tag, with
// no 'DFLT' fallback.
int FCM_HasScript(Status& status, ZVS_FCM_Font_* font, int gsub, uint32_t scriptTag);
// The caret count of a ligature glyph, storing the carets when they fit in
// capacity; -1 when the status word was set.
int32_t FCM_GetLigatureCarets(Status& status, ZVS_FCM_Font_* font, uint32_t glyph, int32_t* carets,
                              int32_t capacity);

FCM_FeatureList* FCM_BuildFeatureList(MemoryServices* memory, Status& status, FCM_TableReader* table,
                                      uint32_t scriptTag, uint32_t languageTag, int verticalFallback);
FCM_LookupList* FCM_BuildLookupList(MemoryServices* memory, Status& status, FCM_TableReader* table,
                                    const FCM_FeatureList* features, const uint32_t* tags, int64_t tagCount);
void FCM_FreeFeatureList(FCM_FeatureList* list);
void FCM_FreeLookupList(FCM_LookupList* list);

uint32_t FCM_GetCoverageIndex(FCM_TableReader* table, Status& status, uint32_t glyph, uint64_t coverage);
uint32_t FCM_GetClass(FCM_TableReader* table, Status& status, uint32_t glyph, uint64_t classDef);
uint32_t FCM_GetGlyphClass(FCM_TableReader* gdef, Status& status, uint32_t glyph,
                           const FCM_LayoutCache* cache = nullptr);
// markSet is a lookup's mark filtering set index (with the flag's 0x10 bit),
// or kNoMarkSet. A cache (may be null) answers the glyph class.
int FCM_IsGlyphSkipped(FCM_TableReader* gdef, Status& status, uint32_t lookupFlag, uint32_t glyph,
                       uint32_t markSet = kNoMarkSet, const FCM_LayoutCache* cache = nullptr);

// Reads at offsets computed in 64 bits, the lookups' hot path: bytes the
// reader has loaded are read in place when the value lies inside them; the
// first read and every other one go through the reader's slot, where an
// offset past 32 bits is a bad read (kind 6) answering 0 and the rest is the
// reader's own check.
uint32_t FCM_ReadSlow(FCM_TableReader* table, Status& status, uint64_t offset, uint32_t width);
inline uint32_t FCM_ReadWord(FCM_TableReader* table, Status& status, uint64_t offset, uint32_t width) {
  if (table->bytes == nullptr || table->length < 0 || offset + width > uint64_t(table->length))
    return FCM_ReadSlow(table, status, offset, width);
  const uint8_t* p = table->bytes + offset;
  return width == 2 ? uint32_t(p[0]) << 8 | p[1]
                    : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
// The bytes offset .. offset + size - 1 when the reader has loaded them all
// (so reading them in place answers what the reads would), else null.
inline const uint8_t* FCM_HeldBytes(const FCM_TableReader* table, uint64_t offset, uint64_t size) {
  if (table->bytes == nullptr || table->length < 0 || offset + size > uint64_t(table->length)) return nullptr;
  return table->bytes + offset;
}
inline uint32_t FCM_ReadU16(FCM_TableReader* table, Status& status, uint64_t offset) {
  return FCM_ReadWord(table, status, offset, 2);
}
inline int32_t FCM_ReadS16(FCM_TableReader* table, Status& status, uint64_t offset) {
  return int16_t(FCM_ReadWord(table, status, offset, 2));
}
inline uint32_t FCM_ReadU32(FCM_TableReader* table, Status& status, uint64_t offset) {
  return FCM_ReadWord(table, status, offset, 4);
}

}  // namespace cts
