// Character-to-glyph mapping of the font engine: the character map object
// over a font's 'cmap' encoding records, the lookup object of the chosen
// subtable and the variation-selector object of a format 14 subtable.
//
// Invariant: a subtable object reads only its own byte range of the 'cmap'
// bytes, through a range reader that checks every read; the range is held (and
// the bytes so pinned) from set-up until the object is freed.
#pragma once

#include <cstdint>

#include "text/engine/font/FontSource.h"

namespace cts {

struct FCM_EncodingRecord {
  uint16_t platform;
  uint16_t encoding;
  uint32_t offset;  // from the start of 'cmap'
  uint32_t format;  // the 16-bit word at the offset
};

struct FCM_CharMap {
  MemoryServices* memory;
  FCM_TableReader* reader;
  uint32_t recordCount;
  FCM_EncodingRecord* records;
};

struct FCM_CmapSubtable {
  uint32_t (*lookup)(FCM_CmapSubtable* subtable, Status& status, uint32_t code);
  MemoryServices* memory;
  FCM_TableReader* cmap;  // the reader the range was acquired from
  FCM_ByteRange range;
  FCM_TableReader* reader;  // over the range
  uint32_t format;
  // format 4: segment count, format 6: first code, format 8 and 12: group
  // count, format 10: first character.
  uint32_t first;
  // format 6: entry count, format 10: character count.
  uint32_t count;
  // formats 4 and 12: the split indexes of the three-range search.
  int32_t split1;
  int32_t split2;
};

// Called for each selector that maps the character; returning 0 stops.
using FCM_VariationVisitor = int (*)(uint32_t selector, uint32_t glyph, int defaultFlag, void* data);

struct FCM_VariationSubtable {
  MemoryServices* memory;
  FCM_TableReader* cmap;
  FCM_ByteRange range;
  FCM_TableReader* reader;
};

// Builds the character map object from the 'cmap' reader (kind 7 for a wrong
// version or no records).
FCM_CharMap* FCM_NewCharMap(MemoryServices* memory, Status& status, FCM_TableReader* cmap);
void FCM_FreeCharMap(FCM_CharMap* map);
// The index of the record the preference order picks, or -1.
int32_t FCM_ChooseEncoding(const FCM_CharMap& map);
// The index of the last (0, 5) record, or -1.
int32_t FCM_FindVariationRecord(const FCM_CharMap& map);
FCM_CmapSubtable* FCM_NewCmapSubtable(MemoryServices* memory, Status& status, FCM_TableReader* cmap,
                                      uint32_t offset);
void FCM_FreeCmapSubtable(FCM_CmapSubtable* subtable);
FCM_VariationSubtable* FCM_NewVariationSubtable(MemoryServices* memory, Status& status, FCM_TableReader* cmap,
                                                uint32_t offset);
void FCM_FreeVariationSubtable(FCM_VariationSubtable* subtable);
// Visits the selectors that map c, in the order of the selector records.
void FCM_EnumerateVariations(FCM_VariationSubtable* variations, Status& status, FCM_CmapSubtable* base,
                             uint32_t c, FCM_VariationVisitor visitor, void* data);
// The glyph of c with selector, 0 when none.
uint32_t FCM_SelectVariation(FCM_VariationSubtable* variations, Status& status, FCM_CmapSubtable* base,
                             uint32_t c, uint32_t selector);

}  // namespace cts
