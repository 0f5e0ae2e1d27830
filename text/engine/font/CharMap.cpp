// The 'cmap' encoding records, the choice of one subtable and the lookups of
// formats 0, 2, 4, 6, 8, 10, 12 and 14.
//
// Every lookup reads through the subtable's range reader, so counts and
// offsets that lie about the subtable's size end in kind 6 and glyph 0.
#include "text/engine/font/CharMap.h"

#include "text/engine/font/SortedSearch.h"

namespace cts {
namespace {

// Reads the encoding records of a 'cmap' table, picks one subtable by preference and maps
// characters to glyphs through a lookup function chosen by the subtable's format. Making a
// subtable holds its byte range and stores the header values that the lookups need on every call.
// Variation subtables are held the same way and use a base subtable for default glyphs. A failed
// read sets the passed status and yields 0, so a value counts only while status is 0. Subtables
// borrow the 'cmap' reader and hand their range back to it, so they must be freed before it.
Status charMapFailure(uint32_t site, uint32_t kind) { return failureCode(site, kCharMapModule, kind); }

// The lookups read the subtable's held range directly, with the range
// reader's bounds test inlined: they run once for every character laid out.
struct HeldBytes {
  // Borrowed from the subtable's range, so it must not be used after the subtable is freed.
  const uint8_t* bytes;
  uint32_t length;
};

HeldBytes held(const FCM_CmapSubtable* t) { return {t->range.pointer, uint32_t(t->range.length)}; }
HeldBytes held(const FCM_VariationSubtable* v) { return {v->range.pointer, uint32_t(v->range.length)}; }

inline const uint8_t* at(const HeldBytes& h, Status& status, uint32_t offset, uint32_t width) {
  // Added in 64 bits, since a 32-bit sum could wrap: offset 0xFFFFFFFE with width 4 would come out
  // as 2 and pass.
  if (uint64_t(offset) + width > h.length) {
    setStatus(status, failureCode(11, kTableReaderModule, kBadTableRead));
    return nullptr;
  }
  return h.bytes + offset;
}
inline uint32_t readU8(const HeldBytes& h, Status& status, uint32_t offset) {
  const uint8_t* p = at(h, status, offset, 1);
  // A failed read and a stored 0 look alike here; only status tells them apart.
  return p == nullptr ? 0 : p[0];
}
inline uint32_t readU16(const HeldBytes& h, Status& status, uint32_t offset) {
  const uint8_t* p = at(h, status, offset, 2);
  return p == nullptr ? 0 : uint32_t(p[0]) << 8 | p[1];
}
inline int32_t readS16(const HeldBytes& h, Status& status, uint32_t offset) {
  // The cast to 16 bits brings the sign back: 0xFFFF reads as -1.
  return int16_t(readU16(h, status, offset));
}
inline uint32_t readU24(const HeldBytes& h, Status& status, uint32_t offset) {
  const uint8_t* p = at(h, status, offset, 3);
  return p == nullptr ? 0 : uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}
inline uint32_t readU32(const HeldBytes& h, Status& status, uint32_t offset) {
  const uint8_t* p = at(h, status, offset, 4);
  return p == nullptr ? 0 : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The (platform, encoding) pairs in the order of preference.
constexpr uint16_t kPreference[][2] = {{3, 10}, {0, 4}, {3, 1}, {0, 3}, {0, 2}, {0, 1}, {0, 0}, {3, 0}};

// Does not stop at a match, so of several equal records the last one wins; -1 means there is none.
int32_t findLastRecord(const FCM_CharMap& map, uint16_t platform, uint16_t encoding) {
  int32_t found = -1;
  for (uint32_t i = 0; i < map.recordCount; ++i)
    if (map.records[i].platform == platform && map.records[i].encoding == encoding) found = int32_t(i);
  return found;
}

uint32_t lookupFormat0(FCM_CmapSubtable* t, Status& status, uint32_t c) {
  // One glyph byte for each code follows the 6-byte header. A code above 255 is simply unmapped,
  // which is no failure.
  return c < 256 ? readU8(held(t), status, 6 + c) : 0;
}

uint32_t lookupFormat2(FCM_CmapSubtable* t, Status& status, uint32_t c) {
  const HeldBytes r = held(t);
  const uint32_t low = c & 0xff;
  const uint32_t high = (c >> 8) & 0xff;
  uint32_t k = readU16(r, status, 6 + 2 * low);
  // A code above 255 takes its key from the high byte: 0x8140 reads it at 6 + 2 * 0x81 = 264.
  if (k != 0 || c > 255) k = readU16(r, status, 6 + 2 * high);
  // The 256 two-byte keys end at 6 + 512 = 518, where the subheaders start; the key is used as a
  // byte offset into them.
  const uint32_t header = 518 + k;
  const uint32_t firstCode = readU16(r, status, header);
  const uint32_t entryCount = readU16(r, status, header + 2);
  const int32_t idDelta = readS16(r, status, header + 4);
  const uint32_t idRangeOffset = readU16(r, status, header + 6);
  if (low < firstCode || low >= firstCode + entryCount) return 0;
  // The range offset counts from its own position, which is 6 bytes into the subheader and so at k
  // + 524.
  const uint32_t g = readU16(r, status, k + 524 + idRangeOffset + 2 * (low - firstCode));
  // Glyph 0 must leave before the delta is added, or an unmapped code would turn into a real
  // glyph.
  if (status != 0 || g == 0) return 0;
  return uint32_t(int32_t(g) + idDelta) & 0xffff;
}

// The three-range search of formats 4 and 12: [0, split1], [split1 + 1,
// split2], [split2 + 1, last], empty ranges skipped, and no range reaching
// below the first entry (a subtable of no entries has split values below
// -1), so the search finds what one search of every entry finds.
// search(lo, hi) searches one range.
template <typename Search>
int32_t searchSplit(FCM_CmapSubtable* t, Status& status, uint32_t count, Search search) {
  // No entries give -1, and then all three ranges come out empty.
  const int32_t last = int32_t(count) - 1;
  const int32_t bounds[3][2] = {{0, t->split1}, {t->split1 + 1, t->split2}, {t->split2 + 1, last}};
  for (const auto& range : bounds) {
    const int32_t lo = range[0] < 0 ? 0 : range[0];
    const int32_t hi = range[1] < last ? range[1] : last;
    if (lo > hi) continue;
    const int32_t found = search(lo, hi);
    // A failure ends the search as a hit does; the remaining ranges are not tried with a set
    // status.
    if (found >= 0 || status != 0) return found;
  }
  return -1;
}
template <typename Start, typename End>
int32_t searchSplit(FCM_CmapSubtable* t, Status& status, uint32_t count, uint32_t c, Start start, End end) {
  return searchSplit(t, status, count,
                     [&](int32_t lo, int32_t hi) { return FCM_SearchSorted(status, lo, hi, c, start, end); });
}

uint32_t lookupFormat4(FCM_CmapSubtable* t, Status& status, uint32_t c) {
  // No 16-bit segment holds a larger code.
  if (c > 0xffff) return 0;
  const HeldBytes r = held(t);
  // For format 4, first holds the number of segments. With 3 segments the end codes start at 14,
  // the start codes at 22, the deltas at 28 and the range offsets at 34.
  const uint32_t s = t->first;
  // Segment arrays inside the held bytes are searched in place; others
  // through the checked reads, which fail past the subtable.
  const auto start = [&](int32_t k) { return readU16(r, status, 16 + 2 * s + 2 * uint32_t(k)); };
  const auto end = [&](int32_t k) { return readU16(r, status, 14 + 2 * uint32_t(k)); };
  // The start codes end at 16 + 4 * s and lie behind the end codes, so one test covers both
  // arrays.
  const int32_t i =
      16 + 4 * uint64_t(s) <= r.length
          ? searchSplit(t, status, s,
                        [&](int32_t lo, int32_t hi) {
                          return FCM_SearchHeld16(r.bytes + 16 + 2 * s, r.bytes + 14, 2, lo, hi, c);
                        })
          : searchSplit(t, status, s, c, start, end);
  if (i < 0 || status != 0) return 0;
  const uint32_t startCode = readU16(r, status, 16 + 2 * s + 2 * uint32_t(i));
  const int32_t idDelta = readS16(r, status, 16 + 4 * s + 2 * uint32_t(i));
  const uint32_t rangeAt = 16 + 6 * s + 2 * uint32_t(i);
  const uint32_t idRangeOffset = readU16(r, status, rangeAt);
  uint32_t glyph;
  if (idRangeOffset == 0) {
    // The sum wraps at 16 bits: code 65 with delta -29 gives glyph 36, and code 5 with delta -10
    // gives 65531.
    glyph = uint32_t(int32_t(c) + idDelta) & 0xffff;
  } else {
    // The offset counts from the range offset word itself. With 3 segments, segment 1 has that
    // word at 36; an offset of 4 and a code 2 past the start read the glyph at 36 + 4 + 4 = 44.
    const uint32_t g = readU16(r, status, rangeAt + idRangeOffset + 2 * (c - startCode));
    // A stored 0 means no glyph and gets no delta.
    glyph = g == 0 ? 0 : uint32_t(int32_t(g) + idDelta) & 0xffff;
  }
  return status != 0 ? 0 : glyph;
}

uint32_t lookupFormat6(FCM_CmapSubtable* t, Status& status, uint32_t c) {
  // The first test keeps the subtraction from wrapping. With first 32 and count 95, code 126 gives
  // index 94 and is read at 198; code 127 gives 95 and is refused.
  if (c < t->first || c - t->first >= t->count) return 0;
  const uint32_t g = readU16(held(t), status, 10 + 2 * (c - t->first));
  return status != 0 ? 0 : g;
}

// Serves formats 8 and 12, whose 12-byte groups hold a start code, an end code and the glyph of
// the start code. For both, first holds the number of groups.
uint32_t lookupGroups(FCM_CmapSubtable* t, Status& status, uint32_t c, uint32_t groupsAt, bool split) {
  const HeldBytes r = held(t);
  const auto start = [&](int32_t k) { return readU32(r, status, groupsAt + 12 * uint32_t(k)); };
  const auto end = [&](int32_t k) { return readU32(r, status, groupsAt + 12 * uint32_t(k) + 4); };
  // The search uses signed indexes, so a larger count is cut to the largest one.
  const int32_t count = t->first > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(t->first);
  const int32_t i = split ? searchSplit(t, status, uint32_t(count), c, start, end)
                          : FCM_SearchSorted(status, 0, count - 1, c, start, end);
  if (i < 0 || status != 0) return 0;
  // Glyphs run on with the codes: a group from 0x4E00 with glyph 100 gives 105 for 0x4E05. Only
  // the low 16 bits are kept.
  const uint32_t glyph = (c - start(i) + readU32(r, status, groupsAt + 12 * uint32_t(i) + 8)) & 0xffff;
  return status != 0 ? 0 : glyph;
}

uint32_t lookupFormat8(FCM_CmapSubtable* t, Status& status, uint32_t c) {
  // The group count sits at 8204 and the groups right behind it. No split values are worked out
  // for this format, so the whole list is searched at once.
  return lookupGroups(t, status, c, 8208, false);
}

uint32_t lookupFormat12(FCM_CmapSubtable* t, Status& status, uint32_t c) {
  return lookupGroups(t, status, c, 16, true);
}

uint32_t lookupFormat10(FCM_CmapSubtable* t, Status& status, uint32_t c) {
  // Compares the distance from first, not first + count, because that sum of two 32-bit values
  // could wrap.
  if (c < t->first || c - t->first >= t->count) return 0;
  const uint32_t g = readU16(held(t), status, 20 + 2 * (c - t->first));
  return status != 0 ? 0 : g;
}

// The split indexes: the scan stops at the first entry whose end code exceeds
// 254 (the second index); the first is the last one seen above 126.
void findSplits(FCM_CmapSubtable* t, Status& status, uint32_t count, uint32_t endAt, uint32_t stride,
                bool wide) {
  // End codes 90, 122, 200 and 300 give split1 = 2 and split2 = 3, so the ranges searched are [0,
  // 2] and [3, 3], and the third is empty. If no end exceeds 254, split2 stays at the last entry.
  t->split1 = -1;
  t->split2 = int32_t(count) - 1;
  // The end codes are walked from 14 in steps of 2 for format 4, and from 20 in steps of 12 for
  // format 12, where the end is a group's second word.
  for (uint32_t i = 0; i < count && status == 0; ++i) {
    const uint32_t end = wide ? readU32(t->reader, status, endAt + stride * i)
                              : readU16(t->reader, status, endAt + stride * i);
    if (end > 254) {
      t->split2 = int32_t(i);
      break;
    }
    if (end > 126) t->split1 = int32_t(i);
  }
  // Keeps split1 below split2: a single entry ending at 200 sets both to 0, and split1 becomes -1.
  if (t->split1 >= t->split2) t->split1 = t->split2 - 1;
}

// Acquires a range of length at offset of the 'cmap' reader and makes a range
// reader over it; the range must be granted in full.
bool holdRange(MemoryServices* memory, Status& status, FCM_TableReader* cmap, uint32_t offset,
               uint32_t length, FCM_ByteRange& range, FCM_TableReader*& reader) {
  // The range stores a signed length, so a larger value could not be expressed in it.
  if (length > uint32_t(INT32_MAX)) {
    setStatus(status, charMapFailure(1, kBadTableRead));
    return false;
  }
  range.offset = offset;
  range.length = int32_t(length);
  cmap->acquireRange(cmap, status, range);
  // The reader may write back a shorter length; a partial grant is refused. Whatever was acquired
  // stays in range, and the caller's free function returns it.
  if (status != 0 || uint32_t(range.length) != length) {
    setStatus(status, charMapFailure(2, kBadTableRead));
    return false;
  }
  reader = FCM_NewRangeReader(memory, status, range.pointer, range.length);
  return reader != nullptr;
}

void dropRange(FCM_TableReader* cmap, FCM_ByteRange& range, FCM_TableReader*& reader) {
  // The range reader goes first, as it reads the bytes that the next step gives back.
  releaseReader(reader);
  if (cmap != nullptr) cmap->releaseRange(cmap, range);
}

}  // namespace

FCM_CharMap* FCM_NewCharMap(MemoryServices* memory, Status& status, FCM_TableReader* cmap) {
  if (status != 0) return nullptr;
  if (cmap == nullptr) {
    setStatus(status, charMapFailure(3, kUnusableFont));
    return nullptr;
  }
  const uint32_t version = readU16(cmap, status, 0);
  const uint32_t count = readU16(cmap, status, 2);
  if (status != 0 || version != 0 || count == 0) {
    setStatus(status, charMapFailure(4, kUnusableFont));
    return nullptr;
  }
  auto* map = static_cast<FCM_CharMap*>(
      allocateBlock(*memory, sizeof(FCM_CharMap), status, charMapFailure(5, kOutOfMemory)));
  if (map == nullptr) return nullptr;
  *map = FCM_CharMap{memory, cmap, count, nullptr};
  // The count comes from a 16-bit field, so the product cannot overflow.
  map->records = static_cast<FCM_EncodingRecord*>(
      allocateBlock(*memory, sizeof(FCM_EncodingRecord) * count, status, charMapFailure(6, kOutOfMemory)));
  for (uint32_t i = 0; map->records != nullptr && i < count && status == 0; ++i) {
    FCM_EncodingRecord& record = map->records[i];
    record.platform = uint16_t(readU16(cmap, status, 4 + 8 * i));
    record.encoding = uint16_t(readU16(cmap, status, 6 + 8 * i));
    record.offset = readU32(cmap, status, 8 + 8 * i);
    // Read from the start of the subtable itself, so a single record whose offset lies outside the
    // table fails the whole map.
    record.format = readU16(cmap, status, record.offset);
  }
  if (status != 0) {
    FCM_FreeCharMap(map);
    return nullptr;
  }
  return map;
}

// The 'cmap' reader is only borrowed and is not released here.
void FCM_FreeCharMap(FCM_CharMap* map) {
  if (map == nullptr) return;
  map->memory->release(map->memory, map->records);
  map->memory->release(map->memory, map);
}

int32_t FCM_ChooseEncoding(const FCM_CharMap& map) {
  // The pair order decides, not the record order: a table with (0, 3) ahead of (3, 1) still yields
  // (3, 1). Variation records, (0, 5), are not in the list and so are never chosen.
  for (const auto& pair : kPreference) {
    const int32_t found = findLastRecord(map, pair[0], pair[1]);
    if (found >= 0) return found;
  }
  return -1;
}

int32_t FCM_FindVariationRecord(const FCM_CharMap& map) { return findLastRecord(map, 0, 5); }

FCM_CmapSubtable* FCM_NewCmapSubtable(MemoryServices* memory, Status& status, FCM_TableReader* cmap,
                                      uint32_t offset) {
  if (status != 0) return nullptr;
  const uint32_t format = readU16(cmap, status, offset);
  uint32_t length = 0;
  uint32_t (*lookup)(FCM_CmapSubtable*, Status&, uint32_t) = nullptr;
  switch (format) {
    case 0:
      lookup = &lookupFormat0;
      break;
    case 2:
      lookup = &lookupFormat2;
      break;
    case 4:
      lookup = &lookupFormat4;
      break;
    case 6:
      lookup = &lookupFormat6;
      break;
    case 8:
      lookup = &lookupFormat8;
      break;
    case 10:
      lookup = &lookupFormat10;
      break;
    case 12:
      lookup = &lookupFormat12;
      break;
    default:
      setStatus(status, charMapFailure(7, kUnsupportedFormat));
      return nullptr;
  }
  // Formats up to 6 have a 16-bit length at offset 2, the later ones a 32-bit length at offset 4.
  length = format <= 6 ? readU16(cmap, status, offset + 2) : readU32(cmap, status, offset + 4);
  // Also catches a failed format read, which yields 0 and so went through the switch as format 0.
  if (status != 0) return nullptr;
  auto* t = static_cast<FCM_CmapSubtable*>(
      allocateBlock(*memory, sizeof(FCM_CmapSubtable), status, charMapFailure(8, kOutOfMemory)));
  if (t == nullptr) return nullptr;
  *t = FCM_CmapSubtable{lookup, memory, cmap, FCM_ByteRange{}, nullptr, format, 0, 0, -1, -1};
  if (!holdRange(memory, status, cmap, offset, length, t->range, t->reader)) {
    FCM_FreeCmapSubtable(t);
    return nullptr;
  }
  FCM_TableReader* r = t->reader;
  switch (format) {
    case 4:
      // The header stores twice the number of segments: 6 means 3.
      t->first = readU16(r, status, 6) / 2;
      findSplits(t, status, t->first, 14, 2, false);
      break;
    case 6:
      t->first = readU16(r, status, 6);
      t->count = readU16(r, status, 8);
      break;
    case 8:
      t->first = readU32(r, status, 8204);
      break;
    case 10:
      t->first = readU32(r, status, 12);
      t->count = readU32(r, status, 16);
      break;
    case 12:
      t->first = readU32(r, status, 12);
      findSplits(t, status, t->first, 20, 12, true);
      break;
    default:
      break;
  }
  // A failed header or split read refuses the subtable here, before a lookup can use its values.
  if (status != 0) {
    FCM_FreeCmapSubtable(t);
    return nullptr;
  }
  return t;
}

void FCM_FreeCmapSubtable(FCM_CmapSubtable* subtable) {
  if (subtable == nullptr) return;
  dropRange(subtable->cmap, subtable->range, subtable->reader);
  subtable->memory->release(subtable->memory, subtable);
}

FCM_VariationSubtable* FCM_NewVariationSubtable(MemoryServices* memory, Status& status, FCM_TableReader* cmap,
                                                uint32_t offset) {
  // Another format gives null with status still 0, so a caller must look at status to tell that
  // from a failure.
  if (status != 0 || readU16(cmap, status, offset) != 14) return nullptr;
  // Format 14 has its 32-bit length right behind the format, at 2 and not at 4.
  const uint32_t length = readU32(cmap, status, offset + 2);
  if (status != 0) return nullptr;
  auto* v = static_cast<FCM_VariationSubtable*>(
      allocateBlock(*memory, sizeof(FCM_VariationSubtable), status, charMapFailure(9, kOutOfMemory)));
  if (v == nullptr) return nullptr;
  *v = FCM_VariationSubtable{memory, cmap, FCM_ByteRange{}, nullptr};
  if (!holdRange(memory, status, cmap, offset, length, v->range, v->reader)) {
    FCM_FreeVariationSubtable(v);
    return nullptr;
  }
  return v;
}

void FCM_FreeVariationSubtable(FCM_VariationSubtable* subtable) {
  if (subtable == nullptr) return;
  dropRange(subtable->cmap, subtable->range, subtable->reader);
  subtable->memory->release(subtable->memory, subtable);
}

// Reports the selectors that have an entry for c, in table order. The visitor gets 1 with a
// default glyph and 0 with an explicit one, and ends the walk by returning 0.
void FCM_EnumerateVariations(FCM_VariationSubtable* variations, Status& status, FCM_CmapSubtable* base,
                             uint32_t c, FCM_VariationVisitor visitor, void* data) {
  if (variations == nullptr || visitor == nullptr) return;
  const HeldBytes r = held(variations);
  const uint32_t count = readU32(r, status, 6);
  for (uint32_t i = 0; i < count && status == 0; ++i) {
    // A record has 11 bytes: a 3-byte selector and two 4-byte offsets. The second record is at 21.
    // An offset of 0 means that the selector lacks that list.
    const uint32_t record = 10 + 11 * i;
    const uint32_t selector = readU24(r, status, record);
    const uint32_t defaultAt = readU32(r, status, record + 3);
    const uint32_t explicitAt = readU32(r, status, record + 7);
    if (status != 0) return;
    if (defaultAt != 0) {
      const uint32_t ranges = readU32(r, status, defaultAt);
      const int32_t last = FCM_LastIndex(ranges);
      const int32_t hit = FCM_SearchSorted(
          status, 0, last, c, [&](int32_t k) { return readU24(r, status, defaultAt + 4 + 4 * uint32_t(k)); },
          [&](int32_t k) {
            const uint32_t at = defaultAt + 4 + 4 * uint32_t(k);
            // A default range stores how many codes follow its start: 0x4E00 with 3 ends at
            // 0x4E03.
            return readU24(r, status, at) + readU8(r, status, at + 3);
          });
      if (hit >= 0 && status == 0) {
        // A default sequence uses the glyph of the plain character; without a base subtable the
        // visitor still hears of it, with glyph 0.
        const uint32_t glyph = base != nullptr ? base->lookup(base, status, c) : 0;
        if (status != 0 || visitor(selector, glyph, 1, data) == 0) return;
      }
    }
    if (explicitAt != 0) {
      const uint32_t mappings = readU32(r, status, explicitAt);
      const int32_t last = FCM_LastIndex(mappings);
      const auto value = [&](int32_t k) { return readU24(r, status, explicitAt + 4 + 5 * uint32_t(k)); };
      // The same function serves as start and end, so each mapping is a range of one code and only
      // an exact match hits.
      const int32_t hit = FCM_SearchSorted(status, 0, last, c, value, value);
      if (hit >= 0 && status == 0) {
        // A mapping has 5 bytes, a 3-byte code and then the glyph, so hit 2 reads at explicitAt +
        // 4 + 10 + 3.
        const uint32_t glyph = readU16(r, status, explicitAt + 4 + 5 * uint32_t(hit) + 3);
        if (status != 0 || visitor(selector, glyph, 0, data) == 0) return;
      }
    }
  }
}

uint32_t FCM_SelectVariation(FCM_VariationSubtable* variations, Status& status, FCM_CmapSubtable* base,
                             uint32_t c, uint32_t selector) {
  // Passed through the data pointer, because the visitor is a lambda without captures.
  struct Wanted {
    uint32_t selector;
    uint32_t glyph;
  } wanted{selector, 0};
  FCM_EnumerateVariations(
      variations, status, base, c,
      [](uint32_t found, uint32_t glyph, int, void* data) {
        auto* w = static_cast<Wanted*>(data);
        // Returning 1 goes on to the next entry. The first match returns 0 and ends the walk, so a
        // default entry wins over an explicit one of the same selector.
        if (found != w->selector) return 1;
        w->glyph = glyph;
        return 0;
      },
      &wanted);
  // 0 stands for a sequence not found as well as for a failure; status tells which.
  return status != 0 ? 0 : wanted.glyph;
}

}  // namespace cts
