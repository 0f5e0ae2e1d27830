// Feature and lookup lists of a request, and the coverage, ClassDef and
// 'GDEF' queries. All offsets are into the 'GSUB' or 'GPOS' table unless a
// function names 'GDEF'; sums are formed in 64 bits and read through
// FCM_ReadU16 and friends, which refuse anything past 32 bits.
#include "text/engine/font/LayoutTables.h"

#include <algorithm>
#include <cstring>

#include "text/engine/font/Lookups.h"
#include "text/engine/font/SortedSearch.h"
#include "text/engine/layout/RunBuffer.h"

namespace cts {

namespace {

// Turns a script, a language and feature tags into an ordered list of lookups, and answers the
// glyph queries needed while those lookups run. FCM_ApplyFeatures drives the path: it builds a
// feature list, derives a lookup list from it, prepares the font's cache, hands everything to
// FCM_ApplyLookups and frees both lists. The lists live for one request, while the cache hangs on
// the font and is filled under a budget. The cache is optional: where it is absent or incomplete,
// glyph classes are read from 'GDEF' itself. Coverage and ClassDef searches are shared by the
// 'GDEF' queries below.
enum TableSite : uint32_t {
  // The sites count up from 1 and become part of the failure codes, so a new one belongs at the
  // end: an insertion would renumber those after it.
  kTableSiteBigOffset = 1,
  kTableSiteFeatureArgs,
  kTableSiteFeatureList,
  kTableSiteFeatureItems,
  kTableSiteFeatureLookups,
  kTableSiteTooManyLookups,
  kTableSiteLookupArgs,
  kTableSiteLookupList,
  kTableSiteLookupPairs,
  kTableSiteCoverageFormat,
  kTableSiteClassFormat,
  kTableSiteCaretFormat,
  kTableSiteHasLookupsArgs,
};

Status tableFailure(TableSite site, uint32_t kind) { return failureCode(site, kLayoutModule, kind); }

constexpr uint32_t kDfltScript = fontTag('D', 'F', 'L', 'T');
// This tag is not searched for among the language records; it selects the script's default
// language system directly.
constexpr uint32_t kDfltLanguage = fontTag('d', 'f', 'l', 't');
constexpr uint32_t kVertFeature = fontTag('v', 'e', 'r', 't');

// The check comes before the narrowing cast in FCM_ReadSlow; without it an offset such as
// 0x100000004 would wrap to 4 and read unrelated bytes.
bool fitsIn32(Status& status, uint64_t offset) {
  if (offset <= UINT32_MAX) return true;
  setStatus(status, tableFailure(kTableSiteBigOffset, kBadTableRead));
  return false;
}

// The offset of the record with tag among count 6-byte {tag, offset}
// records at records, or 0 when absent; *found tells a zero offset apart.
uint32_t findTagRecord(FCM_TableReader* table, Status& status, uint64_t records, uint32_t count, uint32_t tag,
                       bool* found) {
  *found = false;
  // A linear scan does not rely on the records being sorted, and the first of several equal tags
  // wins.
  for (uint32_t i = 0; i < count && status == 0; ++i) {
    if (FCM_ReadU32(table, status, records + 6 * uint64_t(i)) != tag) continue;
    *found = status == 0;
    // This read can still fail after *found was set, so callers have to test status as well as
    // *found.
    return FCM_ReadU16(table, status, records + 6 * uint64_t(i) + 4);
  }
  return 0;
}

// The script table's offset for tag (no fallback), 0 when absent.
uint64_t findScriptTable(FCM_TableReader* table, Status& status, uint32_t tag, bool* found) {
  // The header holds the offsets of the script, feature and lookup lists at bytes 4, 6 and 8.
  const uint64_t scriptList = FCM_ReadU16(table, status, 4);
  const uint32_t count = FCM_ReadU16(table, status, scriptList);
  const uint32_t offset = findTagRecord(table, status, scriptList + 2, count, tag, found);
  return status == 0 && *found ? scriptList + offset : 0;
}

// The count must cover filled items only; the slots after it were allocated but hold no lookup
// pointer to release.
void freeFeatureItems(MemoryServices* memory, FCM_FeatureItem* items, int64_t count) {
  for (int64_t i = 0; i < count; ++i) memory->release(memory, items[i].lookups);
  memory->release(memory, items);
}

// Reads feature record index of the FeatureList into item.
bool readFeatureItem(MemoryServices* memory, Status& status, FCM_TableReader* table, uint64_t featureList,
                     uint32_t index, FCM_FeatureItem& item, int64_t& listed) {
  const uint64_t record = featureList + 2 + 6 * uint64_t(index);
  item.tag = FCM_ReadU32(table, status, record);
  const uint64_t feature = featureList + FCM_ReadU16(table, status, record + 4);
  // The lookup count follows a 2-byte parameter offset, which is not used here; the indexes start
  // at byte 4.
  const uint32_t count = FCM_ReadU16(table, status, feature + 2);
  // The last index must lie in the table before anything is allocated.
  if (count != 0) FCM_ReadU16(table, status, feature + 4 + 2 * (uint64_t(count) - 1));
  if (status != 0) return false;
  // The running total spans all features of one request. A language system may name the same
  // feature many times, so a limit per feature would not bound the memory used.
  listed += count;
  if (listed > kMaxListedLookups) {
    setStatus(status, tableFailure(kTableSiteTooManyLookups, kUnusableFont));
    return false;
  }
  item.lookupCount = count;
  item.lookups = nullptr;
  // A feature without lookups is still kept as an item, since its tag counts when the caller looks
  // for 'vert'.
  if (count == 0) return true;
  item.lookups = static_cast<uint16_t*>(allocateBlock(*memory, size_t(count) * sizeof(uint16_t), status,
                                                      tableFailure(kTableSiteFeatureLookups, kOutOfMemory)));
  if (item.lookups == nullptr) return false;
  for (uint32_t k = 0; k < count; ++k)
    item.lookups[k] = uint16_t(FCM_ReadU16(table, status, feature + 4 + 2 * k));
  // Fonts list them ascending; sorting equal 16-bit values in place gives
  // what a stable sort would, without a quadratic worst case.
  if (!std::is_sorted(item.lookups, item.lookups + count)) std::sort(item.lookups, item.lookups + count);
  return status == 0;
}

struct LookupIndexPair {
  uint32_t index;
  uint32_t position;
};

}  // namespace

// A width of 2 reads 16 bits, any other width 32. An offset past 32 bits sets status and answers
// 0.
uint32_t FCM_ReadSlow(FCM_TableReader* table, Status& status, uint64_t offset, uint32_t width) {
  if (!fitsIn32(status, offset)) return 0;
  return width == 2 ? readU16(table, status, uint32_t(offset)) : readU32(table, status, uint32_t(offset));
}

// Resolves script, then language system, then the features it names, in the order listed. The
// result may be an empty list; null means failure. The caller frees the list with
// FCM_FreeFeatureList.
FCM_FeatureList* FCM_BuildFeatureList(MemoryServices* memory, Status& status, FCM_TableReader* table,
                                      uint32_t scriptTag, uint32_t languageTag, int verticalFallback) {
  if (memory == nullptr || table == nullptr) {
    setStatus(status, tableFailure(kTableSiteFeatureArgs, kInvalidInput));
    return nullptr;
  }
  if (status != 0) return nullptr;
  auto* list = static_cast<FCM_FeatureList*>(allocateBlock(
      *memory, sizeof(FCM_FeatureList), status, tableFailure(kTableSiteFeatureList, kOutOfMemory)));
  // Once the record is initialised with no items and a count of 0, each later failure can hand it
  // to FCM_FreeFeatureList.
  if (list == nullptr) return nullptr;
  *list = FCM_FeatureList{memory, FCM_ReadU16(table, status, 8), scriptTag, languageTag, 0, nullptr};

  bool found = false;
  uint64_t script = findScriptTable(table, status, scriptTag, &found);
  // The default script is tried when the wanted one is absent, not when it is present without the
  // language.
  if (!found) script = findScriptTable(table, status, kDfltScript, &found);
  uint64_t langSys = 0;
  if (found && status == 0) {
    if (languageTag != kDfltLanguage) {
      bool languageFound = false;
      const uint32_t count = FCM_ReadU16(table, status, script + 2);
      const uint32_t offset = findTagRecord(table, status, script + 4, count, languageTag, &languageFound);
      // A language record with offset 0 is treated as absent and leads to the script's default
      // language system below.
      if (languageFound && offset != 0) langSys = script + offset;
    }
    if (langSys == 0) {
      const uint32_t offset = FCM_ReadU16(table, status, script);
      if (offset != 0) langSys = script + offset;
    }
  }
  const uint64_t featureList = FCM_ReadU16(table, status, 6);
  const uint32_t featureCount = FCM_ReadU16(table, status, featureList);
  // Without a language system there are no indexes to read, but the list is still built, because
  // the vertical fallback may add an item.
  const uint32_t indexCount = langSys != 0 ? FCM_ReadU16(table, status, langSys + 4) : 0;
  if (status != 0) {
    FCM_FreeFeatureList(list);
    return nullptr;
  }
  // One more item for the vertical fallback.
  const size_t capacity = size_t(indexCount) + (verticalFallback != 0 ? 1 : 0);
  if (capacity != 0) {
    list->items =
        static_cast<FCM_FeatureItem*>(allocateBlock(*memory, capacity * sizeof(FCM_FeatureItem), status,
                                                    tableFailure(kTableSiteFeatureItems, kOutOfMemory)));
    if (list->items == nullptr) {
      FCM_FreeFeatureList(list);
      return nullptr;
    }
  }
  int64_t listed = 0;
  bool hasVertical = false;
  for (uint32_t k = 0; k < indexCount && status == 0; ++k) {
    const uint32_t index = FCM_ReadU16(table, status, langSys + 6 + 2 * uint64_t(k));
    // An index past the FeatureList is skipped, so list->count can lag behind k; items are stored
    // by count to stay contiguous.
    if (status != 0 || index >= featureCount) continue;
    if (!readFeatureItem(memory, status, table, featureList, index, list->items[list->count], listed)) break;
    hasVertical |= list->items[list->count].tag == kVertFeature;
    ++list->count;
  }
  // The fallback ignores script and language: it searches the whole FeatureList and appends the
  // first 'vert' feature, and just when the language system gave none.
  if (status == 0 && verticalFallback != 0 && !hasVertical) {
    for (uint32_t index = 0; index < featureCount && status == 0; ++index) {
      if (FCM_ReadU32(table, status, featureList + 2 + 6 * uint64_t(index)) != kVertFeature) continue;
      if (readFeatureItem(memory, status, table, featureList, index, list->items[list->count], listed))
        ++list->count;
      // Stopping after one item matters: capacity reserved a single slot beyond indexCount.
      break;
    }
  }
  if (status != 0) {
    FCM_FreeFeatureList(list);
    return nullptr;
  }
  return list;
}

void FCM_FreeFeatureList(FCM_FeatureList* list) {
  if (list == nullptr) return;
  freeFeatureItems(list->memory, list->items, list->count);
  list->memory->release(list->memory, list);
}

// Collects (lookup index, request position) pairs, sorts them by index and resolves them to table
// offsets. Lookups run in the order of the table's LookupList, not in the order of the requested
// tags. The caller owns the result and frees it with FCM_FreeLookupList.
FCM_LookupList* FCM_BuildLookupList(MemoryServices* memory, Status& status, FCM_TableReader* table,
                                    const FCM_FeatureList* features, const uint32_t* tags, int64_t tagCount) {
  if (memory == nullptr || table == nullptr || features == nullptr || (tags == nullptr && tagCount > 0) ||
      tagCount < 0) {
    setStatus(status, tableFailure(kTableSiteLookupArgs, kInvalidInput));
    return nullptr;
  }
  if (status != 0) return nullptr;
  // The first item of each requested tag, and the number of pairs.
  int64_t pairCount = 0;
  // Counts the tags that bring at least one lookup. With a single one the pairs are already
  // ascending, because readFeatureItem sorted them, and the sort is skipped.
  int64_t contributing = 0;
  for (int64_t t = 0; t < tagCount; ++t) {
    for (int64_t i = 0; i < features->count; ++i) {
      if (features->items[i].tag != tags[t]) continue;
      pairCount += features->items[i].lookupCount;
      contributing += features->items[i].lookupCount != 0 ? 1 : 0;
      // Only the first item with a tag counts. The collecting loop below must stop at the same
      // item, or n would differ from pairCount and overrun the block.
      break;
    }
  }
  auto* list = static_cast<FCM_LookupList*>(allocateBlock(*memory, sizeof(FCM_LookupList), status,
                                                          tableFailure(kTableSiteLookupList, kOutOfMemory)));
  if (list == nullptr) return nullptr;
  *list = FCM_LookupList{0, nullptr, nullptr, memory, nullptr, nullptr};
  // An empty list is a valid answer, not a failure; its arrays stay null.
  if (pairCount == 0) return list;
  const Status oom = tableFailure(kTableSiteLookupPairs, kOutOfMemory);
  auto* pairs = static_cast<LookupIndexPair*>(
      allocateBlock(*memory, size_t(pairCount) * sizeof(LookupIndexPair), status, oom));
  // Each allocation is skipped once an earlier one failed, so the single test on requestPositions
  // covers all three.
  list->offsets = static_cast<uint32_t*>(
      pairs == nullptr ? nullptr : allocateBlock(*memory, size_t(pairCount) * sizeof(uint32_t), status, oom));
  // The request positions and the indexes share one block.
  list->requestPositions = static_cast<uint32_t*>(
      list->offsets == nullptr
          ? nullptr
          : allocateBlock(*memory, 2 * size_t(pairCount) * sizeof(uint32_t), status, oom));
  if (list->requestPositions == nullptr) {
    memory->release(memory, pairs);
    FCM_FreeLookupList(list);
    return nullptr;
  }
  // indexes points into the middle of the requestPositions block and must not be released on its
  // own.
  list->indexes = list->requestPositions + pairCount;
  int64_t n = 0;
  for (int64_t t = 0; t < tagCount; ++t) {
    for (int64_t i = 0; i < features->count; ++i) {
      const FCM_FeatureItem& item = features->items[i];
      if (item.tag != tags[t]) continue;
      for (int64_t k = 0; k < item.lookupCount; ++k) pairs[n++] = {item.lookups[k], uint32_t(t)};
      break;
    }
  }
  // Ordering by index, then request position, is the stable order of the
  // pairs as collected (each tag's indexes ascending, tags in request order).
  if (contributing > 1) {
    // If tag 0 lists lookups 3 and 7 and tag 1 lists 3, the order becomes (3,0), (3,1), (7,0). The
    // shared lookup keeps one entry per tag, so each request position survives.
    std::sort(pairs, pairs + n, [](const LookupIndexPair& a, const LookupIndexPair& b) {
      return a.index != b.index ? a.index < b.index : a.position < b.position;
    });
  }
  const uint64_t lookupList = FCM_ReadU16(table, status, 8);
  const uint32_t lookupCount = FCM_ReadU16(table, status, lookupList);
  for (int64_t k = 0; k < n && status == 0; ++k) {
    // An index past the LookupList names no lookup: it is left out.
    if (pairs[k].index >= lookupCount) continue;
    const uint64_t offset =
        lookupList + FCM_ReadU16(table, status, lookupList + 2 + 2 * uint64_t(pairs[k].index));
    // The cast loses nothing: the sum of two 16-bit values is at most 131070.
    list->offsets[list->count] = uint32_t(offset);
    list->indexes[list->count] = pairs[k].index;
    list->requestPositions[list->count++] = pairs[k].position;
  }
  memory->release(memory, pairs);
  if (status != 0) {
    FCM_FreeLookupList(list);
    return nullptr;
  }
  return list;
}

// The cache pointer in the list is borrowed from the font and is left alone here.
void FCM_FreeLookupList(FCM_LookupList* list) {
  if (list == nullptr) return;
  list->memory->release(list->memory, list->offsets);
  list->memory->release(list->memory, list->requestPositions);
  list->memory->release(list->memory, list);
}

namespace {

// The index of the 6-byte {start, end, value} record of count at ranges
// that holds glyph, or -1: in place when the reader holds them all.
int32_t searchRanges(FCM_TableReader* table, Status& status, uint64_t ranges, uint32_t count,
                     uint32_t glyph) {
  // Start values lie at held and end values two bytes further, both 6 bytes apart, so one block
  // serves as two key arrays.
  if (const uint8_t* held = FCM_HeldBytes(table, ranges, 6 * uint64_t(count)))
    return FCM_SearchHeld16(held, held + 2, 6, 0, int32_t(count) - 1, glyph);
  // Each probe goes through a checked read here, so the caller has to test status before it trusts
  // the index.
  return FCM_SearchSorted(
      status, 0, int32_t(count) - 1, glyph,
      [&](int32_t k) { return FCM_ReadU16(table, status, ranges + 6 * uint64_t(k)); },
      [&](int32_t k) { return FCM_ReadU16(table, status, ranges + 6 * uint64_t(k) + 2); });
}

}  // namespace

// Answers the glyph's position in the coverage order, which callers use to index parallel arrays.
// Failures answer kNotCovered instead of 0, because 0 is a valid index.
uint32_t FCM_GetCoverageIndex(FCM_TableReader* table, Status& status, uint32_t glyph, uint64_t coverage) {
  const uint32_t format = FCM_ReadU16(table, status, coverage);
  const uint32_t count = FCM_ReadU16(table, status, coverage + 2);
  if (status != 0) return kNotCovered;
  if (format == 1) {
    // When the reader holds the whole glyph array, the search runs on the bytes directly and needs
    // no status test per probe.
    if (const uint8_t* held = FCM_HeldBytes(table, coverage + 4, 2 * uint64_t(count))) {
      const int32_t i = FCM_SearchHeld16(held, held, 2, 0, int32_t(count) - 1, glyph);
      return i < 0 ? kNotCovered : uint32_t(i);
    }
    const int32_t i = FCM_SearchSorted(status, 0, int32_t(count) - 1, glyph, [&](int32_t k) {
      return FCM_ReadU16(table, status, coverage + 4 + 2 * uint64_t(k));
    });
    return i < 0 || status != 0 ? kNotCovered : uint32_t(i);
  }
  if (format == 2) {
    const uint64_t ranges = coverage + 4;
    const int32_t i = searchRanges(table, status, ranges, count, glyph);
    if (i < 0) return kNotCovered;
    const uint64_t range = ranges + 6 * uint64_t(i);
    // A range stores the index of its first glyph: for start 40 and start index 12, glyph 43 gives
    // 12 + 43 - 40 = 15.
    const uint32_t index = FCM_ReadU16(table, status, range + 4) + glyph - FCM_ReadU16(table, status, range);
    return status != 0 ? kNotCovered : index;
  }
  setStatus(status, tableFailure(kTableSiteCoverageFormat, kUnsupportedFormat));
  return kNotCovered;
}

// Class 0 means both "not listed" and "could not be read"; status tells the two apart.
uint32_t FCM_GetClass(FCM_TableReader* table, Status& status, uint32_t glyph, uint64_t classDef) {
  const uint32_t format = FCM_ReadU16(table, status, classDef);
  if (status != 0) return 0;
  if (format == 1) {
    const uint32_t start = FCM_ReadU16(table, status, classDef + 2);
    const uint32_t count = FCM_ReadU16(table, status, classDef + 4);
    // Testing glyph < start first keeps the unsigned subtraction from wrapping. With start 100 and
    // count 5, glyph 104 has an entry and 105 has class 0.
    if (status != 0 || glyph < start || glyph - start >= count) return 0;
    const uint32_t value = FCM_ReadU16(table, status, classDef + 6 + 2 * uint64_t(glyph - start));
    return status != 0 ? 0 : value;
  }
  if (format == 2) {
    const uint32_t count = FCM_ReadU16(table, status, classDef + 2);
    const uint64_t ranges = classDef + 4;
    const int32_t i = searchRanges(table, status, ranges, count, glyph);
    if (i < 0) return 0;
    const uint32_t value = FCM_ReadU16(table, status, ranges + 6 * uint64_t(i) + 4);
    return status != 0 ? 0 : value;
  }
  setStatus(status, tableFailure(kTableSiteClassFormat, kUnsupportedFormat));
  return 0;
}

uint32_t FCM_GetGlyphClass(FCM_TableReader* gdef, Status& status, uint32_t glyph,
                           const FCM_LayoutCache* cache) {
  if (gdef == nullptr) return 0;
  // A ready cache answers without touching the table or status; glyphs at or past the limit are in
  // class 0, as in a search that finds nothing.
  if (cache != nullptr && cache->glyphClassesReady)
    return glyph < cache->glyphClassLimit ? cache->glyphClasses[glyph] : 0;
  const uint32_t classDef = FCM_ReadU16(gdef, status, 4);
  if (status != 0 || classDef == 0) return 0;
  return FCM_GetClass(gdef, status, glyph, classDef);
}

namespace {

// Any tag other than 'GSUB' selects 'GPOS', so the tag has to be checked beforehand, as
// FCM_HasFeatureLookups and FCM_ApplyFeatures do.
FCM_TableReader* layoutTableOf(ZVS_FCM_Font_* font, uint32_t tableTag) {
  return tableTag == kGsubTag ? font->gsub : font->gpos;
}

// Past the 16-bit glyph ids: the entries of groups and inline objects.
constexpr uint32_t kNoGlyphLimit = 0x10001;

// A refused build leaves the budget as it was, so a smaller one may still go ahead later.
bool spendBuild(FCM_LayoutCache& cache, int64_t units) {
  if (cache.budget < units) return false;
  cache.budget -= units;
  return true;
}

// The glyph classes of 'GDEF', when its ClassDef reads cleanly and a search
// over it answers what a table of its entries does (format 2 ranges
// ascending and apart).
void readGlyphClasses(ZVS_FCM_Font_* font, FCM_LayoutCache& cache) {
  FCM_TableReader* gdef = font->gdef;
  if (gdef == nullptr) return;
  // Problems stay in this local status. Returning with glyphClassesReady false makes
  // FCM_GetGlyphClass read the table, which then reports the failure to its own caller.
  Status status = 0;
  const uint64_t classDef = FCM_ReadU16(gdef, status, 4);
  if (status != 0) return;
  // Having no ClassDef is a complete answer: ready with a limit of 0 puts every glyph in class 0.
  if (classDef == 0) {
    cache.glyphClassesReady = true;
    return;
  }
  const uint32_t format = FCM_ReadU16(gdef, status, classDef);
  uint32_t first = 0, count = 0;
  uint32_t limit = 0;
  if (format == 1) {
    first = FCM_ReadU16(gdef, status, classDef + 2);
    count = FCM_ReadU16(gdef, status, classDef + 4);
    // The search answers the glyph past the 16-bit ids too.
    limit = std::min(first + count, kNoGlyphLimit);
  } else if (format == 2) {
    count = FCM_ReadU16(gdef, status, classDef + 2);
    int64_t previousEnd = -1;
    for (uint32_t k = 0; k < count && status == 0; ++k) {
      const uint32_t start = FCM_ReadU16(gdef, status, classDef + 4 + 6 * uint64_t(k));
      const uint32_t end = FCM_ReadU16(gdef, status, classDef + 4 + 6 * uint64_t(k) + 2);
      // After a range 10 to 20, one starting at 15 ends the attempt: the fill loop would let the
      // later range win, while a search might settle on either.
      if (start > end || int64_t(start) <= previousEnd) return;
      previousEnd = end;
    }
    // One past the last range's end; without ranges previousEnd is still -1 and the limit becomes
    // 0.
    limit = uint32_t(previousEnd + 1);
  } else {
    return;
  }
  // The cost is charged before allocating: one unit per table entry and one per slot of the array.
  if (status != 0 || !spendBuild(cache, int64_t(count) + limit)) return;
  Status refused = 0;
  auto* classes =
      static_cast<uint16_t*>(allocateBlock(*font->memory, std::max<size_t>(limit, 1) * sizeof(uint16_t),
                                           refused, tableFailure(kTableSiteLookupList, kOutOfMemory)));
  if (classes == nullptr) return;
  // Glyphs in the gaps between ranges, or before the first one, are never written below and must
  // read as class 0.
  std::memset(classes, 0, std::max<size_t>(limit, 1) * sizeof(uint16_t));
  if (format == 1) {
    for (uint32_t g = first; g < limit && status == 0; ++g)
      classes[g] = uint16_t(FCM_ReadU16(gdef, status, classDef + 6 + 2 * uint64_t(g - first)));
  } else {
    for (uint32_t k = 0; k < count && status == 0; ++k) {
      const uint64_t range = classDef + 4 + 6 * uint64_t(k);
      const uint32_t start = FCM_ReadU16(gdef, status, range);
      const uint32_t end = FCM_ReadU16(gdef, status, range + 2);
      const uint16_t value = uint16_t(FCM_ReadU16(gdef, status, range + 4));
      // The 32-bit counter lets the loop end after glyph 65535; a 16-bit one would wrap to 0.
      for (uint32_t g = start; g <= end && status == 0; ++g) classes[g] = value;
    }
  }
  if (status != 0) {
    font->memory->release(font->memory, classes);
    return;
  }
  // The array is published just after a complete fill, so a partly read ClassDef is never used.
  cache.glyphClasses = classes;
  cache.glyphClassLimit = limit;
  cache.glyphClassesReady = true;
}

}  // namespace

// Creates the cache on first use and stores it on the font, which keeps it for later requests.
// Null means no font or no memory; callers go on without a cache and no failure is reported.
FCM_LayoutCache* FCM_GetLayoutCache(ZVS_FCM_Font_* font) {
  if (font == nullptr) return nullptr;
  if (font->layoutCache != nullptr) return font->layoutCache;
  Status refused = 0;
  auto* cache = static_cast<FCM_LayoutCache*>(allocateBlock(
      *font->memory, sizeof(FCM_LayoutCache), refused, tableFailure(kTableSiteLookupList, kOutOfMemory)));
  if (cache == nullptr) return nullptr;
  *cache = FCM_LayoutCache{false, 0, nullptr, {}, kLayoutCacheBudget};
  // Runs once per cache: if it gives up, the font keeps a cache without glyph classes and does not
  // try again.
  readGlyphClasses(font, *cache);
  font->layoutCache = cache;
  return cache;
}

// Fills in the glyph sets of the lookups about to run. Every obstacle just ends the work early,
// with nothing reported, since the sets are an aid and not a requirement.
void FCM_PrepareLookupSets(ZVS_FCM_Font_* font, FCM_LayoutCache* cache, uint32_t tableTag,
                           const FCM_LookupList* lookups) {
  if (font == nullptr || cache == nullptr || lookups == nullptr || lookups->indexes == nullptr) return;
  FCM_TableReader* table = layoutTableOf(font, tableTag);
  if (table == nullptr) return;
  FCM_LookupSets& sets = cache->tables[tableTag == kGsubTag ? 0 : 1];
  // The array has one slot per lookup in the table and is made once, so later requests with other
  // features add to the same array.
  if (sets.sets == nullptr) {
    Status status = 0;
    const uint32_t count = FCM_ReadU16(table, status, FCM_ReadU16(table, status, 8));
    if (status != 0 || count == 0) return;
    Status refused = 0;
    sets.sets =
        static_cast<const FCM_GlyphSet**>(allocateBlock(*font->memory, count * sizeof(FCM_GlyphSet*), refused,
                                                        tableFailure(kTableSiteLookupList, kOutOfMemory)));
    if (sets.sets == nullptr) return;
    // A null slot means "not built yet" to the loop below and "nothing to free" to
    // FCM_FreeLayoutCache.
    std::memset(static_cast<void*>(sets.sets), 0, count * sizeof(FCM_GlyphSet*));
    sets.count = count;
  }
  for (int64_t i = 0; i < lookups->count; ++i) {
    const uint32_t index = lookups->indexes[i];
    // The bound protects the array, and the null test keeps a set built for an earlier request or
    // an earlier entry of this list.
    if (index < sets.count && sets.sets[index] == nullptr)
      sets.sets[index] =
          FCM_BuildLookupSet(font->memory, table, tableTag, lookups->offsets[i], cache->budget);
  }
}

// The services passed must be the font's own, because the cache, its arrays and its sets were
// allocated from them.
void FCM_FreeLayoutCache(MemoryServices* memory, FCM_LayoutCache* cache) {
  if (cache == nullptr) return;
  for (FCM_LookupSets& sets : cache->tables) {
    // kEveryGlyph is a shared object recognised by its address; releasing it would hand the
    // allocator a block it never gave out.
    for (uint32_t k = 0; k < sets.count; ++k)
      if (sets.sets[k] != nullptr && sets.sets[k] != &kEveryGlyph)
        memory->release(memory, const_cast<FCM_GlyphSet*>(sets.sets[k]));
    memory->release(memory, static_cast<void*>(sets.sets));
  }
  memory->release(memory, cache->glyphClasses);
  memory->release(memory, cache);
}

// Answers 1 when the lookup flags make matching pass over the glyph. The class flags are tested
// first; a mark that survives them must then pass the attachment type and the filtering set, when
// given.
int FCM_IsGlyphSkipped(FCM_TableReader* gdef, Status& status, uint32_t lookupFlag, uint32_t glyph,
                       uint32_t markSet, const FCM_LayoutCache* cache) {
  if (gdef == nullptr) return 0;
  const uint32_t ignored = lookupFlag & (kIgnoreBaseGlyphs | kIgnoreLigatures | kIgnoreMarks);
  // The attachment type is the high byte of the flags: 0x0200 asks for marks of class 2, and 0
  // means no restriction.
  const uint32_t attachType = (lookupFlag & kMarkAttachmentTypeMask) >> 8;
  const bool filtered = (lookupFlag & kUseMarkFilteringSet) != 0 && markSet != kNoMarkSet;
  // Most of the work is avoided here: with no condition in force the glyph's class is not looked
  // up at all.
  if (ignored == 0 && attachType == 0 && !filtered) return 0;
  const uint32_t glyphClass = FCM_GetGlyphClass(gdef, status, glyph, cache);
  if ((glyphClass == kBaseGlyph && (ignored & kIgnoreBaseGlyphs) != 0) ||
      (glyphClass == kLigatureGlyph && (ignored & kIgnoreLigatures) != 0) ||
      (glyphClass == kMarkGlyph && (ignored & kIgnoreMarks) != 0))
    return 1;
  // The two remaining tests concern marks alone, so bases, ligatures and unclassified glyphs are
  // kept.
  if (glyphClass != kMarkGlyph) return 0;
  if (attachType != 0) {
    const uint32_t markClassDef = FCM_ReadU16(gdef, status, 10);
    // Without a mark attachment ClassDef no mark can have the wanted type, so the mark is skipped.
    if (markClassDef == 0 || FCM_GetClass(gdef, status, glyph, markClassDef) != attachType) return 1;
  }
  if (filtered) {
    // Mark glyph sets exist from 'GDEF' version 1.2 on; a mark outside the
    // lookup's set is ignored, and so is every mark when the set is missing.
    const uint64_t sets = FCM_ReadU32(gdef, status, 0) >= 0x00010002 ? FCM_ReadU16(gdef, status, 12) : 0;
    if (sets == 0 || markSet >= FCM_ReadU16(gdef, status, sets + 2)) return 1;
    // Unlike most offsets here, these are 32 bits wide, start at byte 4 of the sets table and are
    // relative to it.
    const uint64_t coverage = sets + FCM_ReadU32(gdef, status, sets + 4 + 4 * uint64_t(markSet));
    if (FCM_GetCoverageIndex(gdef, status, glyph, coverage) == kNotCovered) return 1;
  }
  return 0;
}

// Returns the number of carets, 0 when the glyph has none and -1 on failure. With carets null or
// capacity too small it returns the count and writes nothing, so a caller can ask for the size
// first.
int32_t FCM_GetLigatureCarets(Status& status, ZVS_FCM_Font_* font, uint32_t glyph, int32_t* carets,
                              int32_t capacity) {
  if (status != 0) return -1;
  if (font == nullptr || font->gdef == nullptr) return 0;
  FCM_TableReader* gdef = font->gdef;
  const uint64_t caretList = FCM_ReadU16(gdef, status, 8);
  if (caretList == 0 || status != 0) return status != 0 ? -1 : 0;
  const uint32_t ligatureCount = FCM_ReadU16(gdef, status, caretList + 2);
  if (ligatureCount == 0 || status != 0) return status != 0 ? -1 : 0;
  const uint32_t index =
      FCM_GetCoverageIndex(gdef, status, glyph, caretList + FCM_ReadU16(gdef, status, caretList));
  if (status != 0) return -1;
  // The coverage may list more glyphs than the caret list has entries; an index past the count is
  // treated as no carets.
  if (index == kNotCovered || index >= ligatureCount) return 0;
  const uint64_t ligGlyph = caretList + FCM_ReadU16(gdef, status, caretList + 4 + 2 * uint64_t(index));
  const uint32_t count = FCM_ReadU16(gdef, status, ligGlyph);
  if (status != 0) return -1;
  if (carets == nullptr || int64_t(count) > int64_t(capacity)) return int32_t(count);
  for (uint32_t k = 0; k < count && status == 0; ++k) {
    const uint64_t value = ligGlyph + FCM_ReadU16(gdef, status, ligGlyph + 2 + 2 * uint64_t(k));
    const uint32_t format = FCM_ReadU16(gdef, status, value);
    carets[k] = 0;
    // Formats 1 and 3 both hold the coordinate at byte 2. Another format fails the whole call with
    // -1, though carets before it may already have been written.
    if (format == 1 || format == 3) {
      carets[k] = FCM_ReadS16(gdef, status, value + 2);
    } else {
      setStatus(status, tableFailure(kTableSiteCaretFormat, kUnsupportedFormat));
    }
  }
  return status != 0 ? -1 : int32_t(count);
}

// Looks for the exact tag, without the fallback to the default script. A record whose offset is 0
// still counts as present, because the answer rests on found and not on the offset.
int FCM_HasScript(Status& status, ZVS_FCM_Font_* font, int gsub, uint32_t scriptTag) {
  if (font == nullptr) return 0;
  FCM_TableReader* table = gsub != 0 ? font->gsub : font->gpos;
  if (table == nullptr) return 0;
  bool found = false;
  findScriptTable(table, status, scriptTag, &found);
  return found && status == 0 ? 1 : 0;
}

namespace {

bool wantsVerticalFallback(ZVS_FCM_Font_* font, uint32_t tableTag, const uint32_t* tags, int64_t tagCount) {
  // The fallback is limited to 'GSUB' in fonts with glyph boxes, and to requests that name 'vert'
  // themselves.
  if (tableTag != kGsubTag || font->glyphBoxes == nullptr) return false;
  return std::find(tags, tags + tagCount, kVertFeature) != tags + tagCount;
}

}  // namespace

// Builds the same two lists as FCM_ApplyFeatures and discards them, so its answer follows the same
// script, language and fallback rules. Nothing is applied and no cache is made.
int FCM_HasFeatureLookups(ZVS_FCM_Font_* font, Status& status, uint32_t tableTag, uint32_t scriptTag,
                          uint32_t languageTag, const uint32_t* tags, int64_t tagCount) {
  if (font == nullptr || (tableTag != kGsubTag && tableTag != kGposTag) || tagCount <= 0 || tags == nullptr) {
    setStatus(status, failureCode(kTableSiteHasLookupsArgs, kFontObjectModule, kInvalidInput));
    return 0;
  }
  FCM_TableReader* table = layoutTableOf(font, tableTag);
  if (table == nullptr) return 0;
  FCM_FeatureList* features = FCM_BuildFeatureList(font->memory, status, table, scriptTag, languageTag,
                                                   wantsVerticalFallback(font, tableTag, tags, tagCount));
  // A null feature list needs no test here: FCM_BuildLookupList refuses it and answers null, and
  // both free functions accept null.
  FCM_LookupList* lookups = FCM_BuildLookupList(font->memory, status, table, features, tags, tagCount);
  const int answer = lookups != nullptr && lookups->count > 0 ? 1 : 0;
  FCM_FreeLookupList(lookups);
  FCM_FreeFeatureList(features);
  return answer;
}

// Returns the end of the range after the lookups ran, or rangeEnd unchanged when there was nothing
// to apply. Callers must go on with the returned value.
int64_t FCM_ApplyFeatures(ZVS_FCM_Font_* font, uint32_t tableTag, uint32_t scriptTag, uint32_t languageTag,
                          const uint32_t* tags, int64_t tagCount, RunBuffer& run, int64_t contextStart,
                          int64_t contextEnd, int64_t rangeStart, int64_t rangeEnd,
                          FCM_FeatureFilter* filter) {
  if (font == nullptr || (tableTag != kGsubTag && tableTag != kGposTag)) {
    setStatus(run.status, tableFailure(kTableSiteFeatureArgs, kInvalidInput));
    return rangeEnd;
  }
  FCM_TableReader* table = layoutTableOf(font, tableTag);
  // A run that has already failed is left untouched, as is one whose font lacks the table.
  if (table == nullptr || run.status != 0) return rangeEnd;
  // The lists and the lookups' scratch come from the run's services.
  MemoryServices* memory = run.services;
  Status status = 0;
  FCM_FeatureList* features = FCM_BuildFeatureList(memory, status, table, scriptTag, languageTag,
                                                   wantsVerticalFallback(font, tableTag, tags, tagCount));
  FCM_LookupList* lookups = FCM_BuildLookupList(memory, status, table, features, tags, tagCount);
  int64_t end = rangeEnd;
  if (lookups != nullptr && lookups->count > 0) {
    // The cache comes from the font's services and outlives this call, unlike the lists; it may be
    // null, which FCM_PrepareLookupSets accepts.
    FCM_LayoutCache* cache = FCM_GetLayoutCache(font);
    FCM_PrepareLookupSets(font, cache, tableTag, lookups);
    // Set after preparation, so the lookups find the glyph sets already in place.
    lookups->cache = cache;
    const bool gsub = tableTag == kGsubTag;
    end = FCM_ApplyLookups(memory, &status, &run, tableTag, table, font->gdef, lookups, contextStart,
                           contextEnd, rangeStart, rangeEnd, filter, gsub ? &FCM_TestToolVersion : nullptr,
                           gsub ? font : nullptr);
  }
  // The build and apply steps share a local status, which is carried to the run before the lists
  // are freed.
  setStatus(run.status, status);
  FCM_FreeLookupList(lookups);
  FCM_FreeFeatureList(features);
  return end;
}

}  // namespace cts
