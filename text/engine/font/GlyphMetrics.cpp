// Metrics objects, glyph boxes and the 'VORG', 'hdmx' and 'BASE' lookups.
#include "text/engine/font/GlyphMetrics.h"

#include "text/engine/font/SortedSearch.h"

namespace cts {
namespace {

// Answers per-glyph questions by computing byte offsets into open tables and reading them through
// FCM_TableReader. The metrics object is the one piece of state kept between calls: it borrows a
// reader, caches the last long advance when built, and later serves the advance and side bearing
// lookups. The other functions are stateless, and take their readers directly or in an
// FCM_GlyphBoxes. Most report through the caller's status; the device width lookup keeps its own
// and answers -1 instead.
constexpr uint32_t kDefaultScriptTag = fontTag('D', 'F', 'L', 'T');

}  // namespace

// The table borrows the reader: FCM_FreeMetricsTable frees just the block, so the reader must
// outlive the table and be released separately. A failed advance read sets status, yet the table
// is still returned and still has to be freed.
FCM_MetricsTable* FCM_NewMetricsTable(MemoryServices* memory, Status& status, FCM_TableReader* reader,
                                      uint32_t longCount) {
  auto* table = static_cast<FCM_MetricsTable*>(
      allocateBlock(*memory, sizeof(FCM_MetricsTable), status, failureCode(1, kMetricsModule, kOutOfMemory)));
  if (table == nullptr) return nullptr;
  *table = FCM_MetricsTable{memory, reader, longCount, 0};
  // Long metrics are 4 bytes, advance then side bearing; with longCount 3 the last advance sits at
  // byte 8.
  if (longCount > 0 && reader != nullptr) table->lastAdvance = readU16(reader, status, 4 * (longCount - 1));
  return table;
}

void FCM_FreeMetricsTable(FCM_MetricsTable* table) {
  if (table != nullptr) table->memory->release(table->memory, table);
}

uint32_t FCM_MetricsAdvance(FCM_MetricsTable* table, Status& status, uint32_t glyph) {
  if (table == nullptr || table->reader == nullptr) return 0;
  // Glyphs from longCount on have no advance of their own and share the last one, which costs no
  // read.
  return glyph < table->longCount ? readU16(table->reader, status, 4 * glyph) : table->lastAdvance;
}

int32_t FCM_MetricsSideBearing(FCM_MetricsTable* table, Status& status, uint32_t glyph) {
  if (table == nullptr || table->reader == nullptr) return 0;
  if (glyph < table->longCount) return readS16(table->reader, status, 4 * glyph + 2);
  // The bare 2-byte bearings follow the long metrics: with longCount 3, glyph 5 reads at 2 * (5 +
  // 3) = 16, which is 12 bytes of long metrics plus two bearings.
  return readS16(table->reader, status, 2 * (glyph + table->longCount));
}

void FCM_GetGlyphBox(Status& status, FCM_GlyphBoxes* boxes, int longOffsets, uint32_t glyph, int32_t* xMin,
                     int32_t* yMin, int32_t* xMax, int32_t* yMax) {
  *xMin = *yMin = *xMax = *yMax = 0;
  if (boxes == nullptr) {
    setStatus(status, failureCode(1, kGlyphBoxModule, kInvalidInput));
    return;
  }
  uint32_t start, end;
  if (longOffsets != 0) {
    start = readU32(boxes->loca, status, 4 * glyph);
    end = readU32(boxes->loca, status, 4 * glyph + 4);
  } else {
    // The short form stores half the byte offset, so an entry of 50 means byte 100 of 'glyf'.
    start = 2 * readU16(boxes->loca, status, 2 * glyph);
    end = 2 * readU16(boxes->loca, status, 2 * glyph + 2);
  }
  // Equal neighbours mean a glyph without an outline, such as a space; its box stays 0 and is no
  // failure.
  if (status != 0 || start == end) return;
  // The box follows the 2-byte contour count. Reading into a local array first keeps the outputs
  // at 0 when one of the four reads fails.
  const int32_t values[4] = {readS16(boxes->glyf, status, start + 2), readS16(boxes->glyf, status, start + 4),
                             readS16(boxes->glyf, status, start + 6),
                             readS16(boxes->glyf, status, start + 8)};
  if (status != 0) return;
  *xMin = values[0];
  *yMin = values[1];
  *xMax = values[2];
  *yMax = values[3];
}

int32_t FCM_LookupVertOrigin(FCM_TableReader* vorg, Status& status, uint32_t glyph) {
  if (vorg == nullptr) {
    setStatus(status, failureCode(1, kVorgModule, kInvalidInput));
    return 0;
  }
  if (readU16(vorg, status, 0) != 1) setStatus(status, failureCode(2, kVorgModule, kUnusableFont));
  const int32_t defaultOrigin = readS16(vorg, status, 4);
  const uint32_t count = readU16(vorg, status, 6);
  // Entries are 4 bytes, glyph then origin, from byte 8; a count of 0 gives an upper bound of -1,
  // an empty search.
  const int32_t hit = FCM_SearchSorted(status, 0, int32_t(count) - 1, glyph,
                                       [&](int32_t k) { return readU16(vorg, status, 8 + 4 * uint32_t(k)); });
  if (hit >= 0) return readS16(vorg, status, 8 + 4 * uint32_t(hit) + 2);
  return defaultOrigin;
}

// Failures stay in a local status, so a bad 'hdmx' table means -1 and the caller can fall back to
// scaled advances.
int32_t FCM_LookupDeviceWidth(FCM_TableReader* hdmx, uint32_t glyph, uint32_t pixelsPerEm) {
  if (hdmx == nullptr) return -1;
  Status status = 0;
  if (readU16(hdmx, status, 0) != 0) return -1;
  const int32_t records = readS16(hdmx, status, 2);
  const int32_t recordSize = readS32(hdmx, status, 4);
  // A record holds two bytes before its widths: with recordSize 100, glyph 97 is the last one
  // accepted. Sizes of 2 or less, negative ones included, refuse every glyph.
  if (status != 0 || records < 1 || int64_t(glyph) >= int64_t(recordSize) - 2) return -1;
  // Offsets past 2^32 saturate, so their reads fail the bounds test.
  const auto recordAt = [&](int32_t k, uint64_t plus) {
    const uint64_t at = 8 + uint64_t(recordSize) * uint64_t(k) + plus;
    return at > UINT32_MAX ? UINT32_MAX : uint32_t(at);
  };
  const int32_t hit = FCM_SearchSorted(status, 0, records - 1, pixelsPerEm,
                                       [&](int32_t k) { return readU8(hdmx, status, recordAt(k, 0)); });
  if (hit < 0) return -1;
  const uint32_t width = readU8(hdmx, status, recordAt(hit, 2 + uint64_t(glyph)));
  return status != 0 ? -1 : int32_t(width);
}

int FCM_FindBaseCoordinate(MemoryServices*, Status& status, FCM_TableReader* base, uint32_t scriptTag,
                           uint32_t baselineTag, int vertical, int32_t* coordinate) {
  *coordinate = 0;
  if (base == nullptr) {
    setStatus(status, failureCode(1, kBaseModule, kInvalidInput));
    return 0;
  }
  if (readU16(base, status, 0) != 1) {
    setStatus(status, failureCode(2, kBaseModule, kUnusableFont));
    return 0;
  }
  const uint32_t axis = readU16(base, status, vertical != 0 ? 6 : 4);
  if (axis == 0 || status != 0) return 0;

  const uint32_t tagListOffset = readU16(base, status, axis);
  if (tagListOffset == 0 || status != 0) return 0;
  const uint32_t tagList = axis + tagListOffset;
  const uint32_t tagCount = readU16(base, status, tagList);
  // The position of the baseline tag in this list is also the index of its coordinate in the
  // script's values.
  int64_t tagIndex = -1;
  for (uint32_t i = 0; i < tagCount && status == 0; ++i) {
    if (readU32(base, status, tagList + 2 + 4 * i) == baselineTag) {
      tagIndex = i;
      break;
    }
  }
  if (tagIndex < 0 || status != 0) return 0;

  const uint32_t scriptListOffset = readU16(base, status, axis + 2);
  if (scriptListOffset == 0 || status != 0) return 0;
  const uint32_t scriptList = axis + scriptListOffset;
  const uint32_t scriptCount = readU16(base, status, scriptList);
  uint32_t script = 0;
  uint32_t fallback = 0;
  for (uint32_t i = 0; i < scriptCount && status == 0; ++i) {
    const uint32_t record = scriptList + 2 + 6 * i;
    const uint32_t tag = readU32(base, status, record);
    const uint32_t at = scriptList + readU16(base, status, record + 4);
    // A request for the default script takes the first record, whatever its tag. Otherwise the
    // first 'DFLT' record is remembered in case no tag matches.
    if (scriptTag == kDefaultScriptTag || tag == scriptTag) {
      script = at;
      break;
    }
    if (tag == kDefaultScriptTag && fallback == 0) fallback = at;
  }
  // Zero can stand for "none", because a script offset includes the non-zero axis and script list
  // offsets.
  if (script == 0) script = fallback;
  if (script == 0 || status != 0) return 0;

  const uint32_t valuesOffset = readU16(base, status, script);
  if (valuesOffset == 0 || status != 0) return 0;
  const uint32_t values = script + valuesOffset;
  // The coordinate offsets start after two 16-bit fields, so tag index 2 reads at values + 8.
  const uint32_t coordOffset = readU16(base, status, values + 4 + 2 * uint32_t(tagIndex));
  if (status != 0) return 0;
  if (coordOffset == 0) {
    setStatus(status, failureCode(3, kBaseModule, kUnusableFont));
    return 0;
  }
  const uint32_t coord = values + coordOffset;
  const uint32_t format = readU16(base, status, coord);
  if (status != 0) return 0;
  // Formats 1 to 3 share the coordinate at byte 2; what formats 2 and 3 add after it is not read.
  if (format < 1 || format > 3) {
    setStatus(status, failureCode(4, kBaseModule, kUnusableFont));
    return 1;
  }
  *coordinate = readS16(base, status, coord + 2);
  return status != 0 ? 0 : 1;
}

}  // namespace cts
