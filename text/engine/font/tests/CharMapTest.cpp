// The choice of a 'cmap' subtable and the lookups of every supported format,
// on hand-made subtables with a plain model of what each maps.
#include <gtest/gtest.h>

#include <random>

#include "text/engine/font/tests/FontTestSupport.h"

namespace cts {
namespace {

using test::Bytes;
using test::CmapRecord;
using test::Group;
using test::Segment;

// Only the 'cmap' under test and a 'head' table are packed, so a creation that fails in these
// tests can be traced to the map.
std::vector<uint8_t> fontWithCmap(const std::vector<CmapRecord>& records) {
  return test::buildFont({{"cmap", test::cmapTable(records)}, {"head", test::headTable()}});
}

// A format 4 subtable mapping code to glyph g alone.
std::vector<uint8_t> mapOne(uint16_t code, uint16_t glyph) {
  // The delta is taken modulo 65536: code 0xf041 to glyph 3 stores 4034, and 0xf041 + 4034 wraps
  // back to 3. The closing 0xffff segment with delta 1 wraps to glyph 0, so it maps nothing.
  return test::cmapFormat4({{code, code, int16_t(glyph - code), {}}, {0xffff, 0xffff, 1, {}}});
}

// A mixed 8-bit and 16-bit subtable: high byte 0x81 selects sub-header 1 (key 8, the sub-header
// index times 8), and every other high byte has key 0 and selects sub-header 0. Code 0x8240
// therefore looks up its low byte 0x40 in sub-header 0 and gives 0x40 - 0x20 + 1 = 33.
std::vector<uint8_t> format2() {
  Bytes b;
  b.u16(2).u16(0).u16(0);
  for (uint32_t high = 0; high < 256; ++high) b.u16(high == 0x81 ? 8 : 0);
  // An idRangeOffset counts from its own position: sub-headers start at 6 + 512 = 518, so this
  // one's offset word is at 524, and 524 + 10 = 534.
  b.u16(0x20).u16(0x60).u16(0).u16(10);  // sub-header 0, array at 534
  // Here the offset word is at 532, and 532 + 194 = 726, just past the 0x60 glyphs of the first
  // array.
  b.u16(0x40).u16(2).u16(10).u16(194);   // sub-header 1, array at 726
  for (uint32_t i = 0; i < 0x60; ++i) b.u16(i + 1);
  // The delta of 10 applies to nonzero entries only: 0x8140 gives 1 + 10 = 11, while 0x8141 stays
  // 0. Code 0x8142 lies past the count of 2.
  b.u16(1).u16(0);
  b.put16(2, uint32_t(b.size()));
  return b.data;
}

// Codes 32 to 34 map to 4, 0 and 6; the zero in the middle is a hole inside the covered range.
std::vector<uint8_t> format6() {
  Bytes b;
  b.u16(6).u16(16).u16(0).u16(32).u16(3).u16(4).u16(0).u16(6);
  return b.data;
}

// The header with its 8192-byte bitmap and group count takes 8208 bytes, and two 12-byte groups
// follow. A group maps by distance from its start: 0x21 gives 3 + 1 = 4.
std::vector<uint8_t> format8() {
  Bytes b;
  b.u16(8).u16(0).u32(8208 + 24).u32(0).zeros(8192).u32(2);
  b.u32(0x20).u32(0x22).u32(3).u32(0x1f600).u32(0x1f601).u32(100);
  return b.data;
}

// A trimmed array beyond the 16-bit codes: 0x10400 to 0x10402 map to 5, 0 and 7, and 0x103ff and
// 0x10403 fall just outside.
std::vector<uint8_t> format10() {
  Bytes b;
  b.u16(10).u16(0).u32(26).u32(0).u32(0x10400).u32(3).u16(5).u16(0).u16(7);
  return b.data;
}

// Selector 0xfe00 has both a default and a non-default table; 0xfe01 has only a non-default one.
std::vector<uint8_t> format14() {
  Bytes b;
  b.u16(14).u32(0).u32(2);
  // Two records of 11 bytes from 10; tables from 32.
  b.u24(0xfe00).u32(32).u32(40);
  // A zero offset means that the selector has no default table. The offsets 32, 40 and 49 follow
  // from table sizes of 8 and 9 bytes.
  b.u24(0xfe01).u32(0).u32(49);
  // The last byte counts the codes after the first, so 1 covers two codes.
  b.u32(1).u24(0x41).u8(1);    // default: 0x41..0x42
  b.u32(1).u24(0x43).u16(9);   // 0xfe00: 0x43 -> 9
  b.u32(1).u24(0x41).u16(12);  // 0xfe01: 0x41 -> 12
  b.put32(2, uint32_t(b.size()));
  return b.data;
}

struct LookupCase {
  const char* name;
  std::vector<CmapRecord> records;
  std::vector<std::pair<uint32_t, uint32_t>> codes;  // code -> glyph
  // Expected value of the font's symbol field: 1 when the (3,0) record is the one chosen, 0 when
  // another record wins over it.
  uint32_t symbol;
};

TEST(CharMap, LooksUpEveryFormatAndPicksByPreference) {
  // Format 4 array glyphs also take the delta modulo 65536: with delta 5, entry 3 gives 8 and
  // 0xfffe gives 3, but entry 0 stays 0.
  const LookupCase cases[] = {
      {"(3,10) beats (3,1)",
       {{3, 1, mapOne(65, 1)}, {3, 10, test::cmapFormat12({{65, 65, 7}, {0x10000, 0x10000, 8}})}},
       {{65, 7}, {0x10000, 8}},
       0},
      {"the last record of a pair", {{3, 1, mapOne(65, 1)}, {3, 1, mapOne(65, 2)}}, {{65, 2}}, 0},
      {"(0,3) beats (3,0)", {{3, 0, mapOne(65, 1)}, {0, 3, mapOne(65, 2)}}, {{65, 2}}, 0},
      {"a symbol font maps codes as stored", {{3, 0, mapOne(0xf041, 3)}}, {{0xf041, 3}, {0x41, 0}}, 1},
      {"format 0",
       {{0, 0, test::cmapFormat0({{65, 5}, {255, 6}})}},
       {{65, 5}, {255, 6}, {300, 0}, {0x141, 0}},
       0},
      {"format 2",
       {{3, 1, format2()}},
       {{0x41, 34}, {0x20, 1}, {0x7f, 96}, {0x10, 0}, {0x8140, 11}, {0x8141, 0}, {0x8142, 0}, {0x8240, 33}},
       0},
      {"format 4 with idRangeOffset 0 keeps a delta that gives 0",
       {{3, 1,
         test::cmapFormat4({{100, 100, -100, {}}, {200, 202, 5, {0, 3, 0xfffe}}, {0xffff, 0xffff, 1, {}}})}},
       {{100, 0}, {200, 0}, {201, 8}, {202, 3}, {199, 0}, {0xffff, 0}},
       0},
      {"format 6", {{3, 1, format6()}}, {{31, 0}, {32, 4}, {33, 0}, {34, 6}, {35, 0}}, 0},
      {"format 8", {{3, 10, format8()}}, {{0x1f, 0}, {0x21, 4}, {0x1f601, 101}, {0x1f602, 0}}, 0},
      {"format 10", {{3, 10, format10()}}, {{0x10400, 5}, {0x10402, 7}, {0x10403, 0}, {0x103ff, 0}}, 0},
      {"format 12 wraps past the 16-bit glyphs and skips start > end",
       {{3, 10, test::cmapFormat12({{0x41, 0x40, 3}, {0x10000, 0x10001, 65535}, {0x20000, 0x20000, 70000}})}},
       {{0x40, 0}, {0x41, 0}, {0x10000, 65535}, {0x10001, 0}, {0x20000, 70000 - 65536}},
       0},
  };
  for (const auto& c : cases) {
    test::OpenFont open(fontWithCmap(c.records));
    ASSERT_NE(open.font, nullptr) << c.name << " " << std::hex << open.status;
    EXPECT_EQ(open.font->symbol, c.symbol) << c.name;
    for (const auto& [code, glyph] : c.codes) {
      // A fresh status for each code shows that an unmapped code answers glyph 0 without being a
      // failure.
      Status status = 0;
      EXPECT_EQ(FCM_GetGlyphForChar(status, open.font, code), glyph)
          << c.name << " code " << std::hex << code;
      EXPECT_EQ(status, 0u) << c.name;
    }
  }
}

TEST(CharMap, RefusesUnusableMaps) {
  const struct {
    const char* name;
    std::vector<uint8_t> cmap;
    uint32_t kind;
  } cases[] = {
      {"no records", Bytes{}.u16(0).u16(0).data, kUnusableFont},
      {"version 1",
       [] {
         Bytes b{test::cmapTable({{3, 1, mapOne(65, 1)}})};
         b.put16(0, 1);
         return b.data;
       }(),
       kUnusableFont},
      {"no preferred pair", test::cmapTable({{1, 0, mapOne(65, 1)}}), kUnusableFont},
      {"an unsupported format", test::cmapTable({{3, 1, Bytes{}.u16(13).u16(0).u32(16).u32(0).u32(0).data}}),
       kUnsupportedFormat},
      {"a subtable longer than the table",
       [] {
         Bytes b{test::cmapTable({{3, 1, mapOne(65, 1)}})};
         // The header and single record take 12 bytes, so this overwrites the subtable's own
         // length field.
         b.put16(12 + 2, 4000);
         return b.data;
       }(),
       kBadTableRead},
      {"a record past the table", Bytes{}.u16(0).u16(1).u16(3).u16(1).u32(500).data, kBadTableRead},
  };
  for (const auto& c : cases) {
    test::OpenFont open(test::buildFont({{"cmap", c.cmap}, {"head", test::headTable()}}));
    EXPECT_EQ(open.font, nullptr) << c.name;
    EXPECT_EQ(statusKind(open.status), c.kind) << c.name << " " << std::hex << open.status;
    // A refused creation must release all it allocated.
    EXPECT_EQ(open.heap.live, 1u) << c.name;  // only the source
  }
  test::OpenFont noCmap(test::buildFont({{"head", test::headTable()}}));
  EXPECT_EQ(noCmap.font, nullptr);
  EXPECT_EQ(statusKind(noCmap.status), kUnusableFont);
}

struct Seen {
  std::vector<std::tuple<uint32_t, uint32_t, int>> calls;
  // Above the two calls that the test font can produce, so by default the enumeration runs to its
  // end.
  size_t stopAfter = 100;
};

TEST(CharMap, VariationSequencesComeFromFormat14Only) {
  test::OpenFont open(fontWithCmap({{3, 1, mapOne(0x41, 1)}, {0, 5, format14()}}));
  ASSERT_NE(open.font, nullptr) << std::hex << open.status;
  ASSERT_NE(open.font->variations, nullptr);
  Status status = 0;
  EXPECT_EQ(FCM_GetGlyphForVariation(status, open.font, 0x41, 0xfe00), 1u);  // default: the base glyph
  EXPECT_EQ(FCM_GetGlyphForVariation(status, open.font, 0x42, 0xfe00), 0u);  // default, base maps nothing
  EXPECT_EQ(FCM_GetGlyphForVariation(status, open.font, 0x43, 0xfe00), 9u);
  EXPECT_EQ(FCM_GetGlyphForVariation(status, open.font, 0x41, 0xfe01), 12u);
  EXPECT_EQ(FCM_GetGlyphForVariation(status, open.font, 0x44, 0xfe00), 0u);
  EXPECT_EQ(FCM_GetGlyphForVariation(status, open.font, 0x41, 0xfe02), 0u);
  EXPECT_EQ(status, 0u);

  const auto visit = [](uint32_t selector, uint32_t glyph, int isDefault, void* data) {
    auto* seen = static_cast<Seen*>(data);
    seen->calls.emplace_back(selector, glyph, isDefault);
    // The call is recorded before the comparison, so with stopAfter 1 the first call already
    // returns 0 and ends the enumeration.
    return seen->calls.size() < seen->stopAfter ? 1 : 0;
  };
  Seen all;
  FCM_EnumerateGlyphVariations(status, open.font, 0x41, visit, &all);
  const std::vector<std::tuple<uint32_t, uint32_t, int>> expected{{0xfe00, 1, 1}, {0xfe01, 12, 0}};
  EXPECT_EQ(all.calls, expected);
  Seen first;
  first.stopAfter = 1;
  FCM_EnumerateGlyphVariations(status, open.font, 0x41, visit, &first);
  EXPECT_EQ(first.calls.size(), 1u);

  // A (0, 5) record of another format is ignored.
  test::OpenFont other(fontWithCmap({{3, 1, mapOne(0x41, 1)}, {0, 5, mapOne(0x41, 2)}}));
  ASSERT_NE(other.font, nullptr);
  EXPECT_EQ(other.font->variations, nullptr);
  EXPECT_EQ(FCM_GetGlyphForVariation(status, other.font, 0x41, 0xfe00), 0u);
}

// Format 4 and 12 searches (three ranges around the split indexes) against a
// linear scan of random sorted segments over the whole 16-bit range: one
// pass over the segments writes every code's glyph into a table, so each
// code is held against what the segment that holds it maps it to.
// Format 4 segment counts that do not fit the subtable: none at all (the
// header's other words must not be read as a segment), a count past the
// subtable whose first end code stops the split scan (the lookups refuse
// with a failed read), and one whose scan runs past it (creation refuses).
TEST(CharMap, Format4SegmentCountsThatLieAreRefused) {
  // Offset 6 holds twice the segment count and offset 12 is rangeShift, the word just before the
  // end codes at 14. With no segments, an end code at index -1 would be read from offset 12, where
  // 0x100 would pass for a segment end above 'A'.
  const auto withCount = [](std::vector<Segment> segments, uint32_t count, uint32_t rangeShift) {
    Bytes b{test::cmapFormat4(segments)};
    b.put16(6, 2 * count);
    b.put16(12, rangeShift);
    return b.data;
  };
  const struct {
    const char* name;
    std::vector<uint8_t> subtable;
    bool made;
    uint32_t kind;  // of the status after looking up 'A'
  } cases[] = {
      {"no segments", withCount({}, 0, 0x100), true, 0},
      {"a count past the subtable", withCount({{0x100, 0xffff, 1, {}}}, 0x7fff, 0), true, kBadTableRead},
      {"a scan past the subtable", withCount({{65, 65, 1, {}}}, 0x7fff, 0), false, kBadTableRead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::OpenFont open(fontWithCmap({{3, 1, c.subtable}}));
    ASSERT_EQ(open.font != nullptr, c.made) << std::hex << open.status;
    if (!c.made) {
      EXPECT_EQ(statusKind(open.status), c.kind);
      continue;
    }
    Status status = 0;
    EXPECT_EQ(FCM_GetGlyphForChar(status, open.font, 'A'), 0u);
    // A status of 0 has no kind, so success is compared as 0.
    EXPECT_EQ(status == 0 ? 0u : statusKind(status), c.kind);
  }
}

TEST(CharMap, SplitSearchesEqualALinearScan) {
  std::mt19937 random(157);
  for (int round = 0; round < 20; ++round) {
    std::vector<Segment> segments;
    std::vector<Group> groups;
    uint32_t code = random() % 40;
    while (code < 0xfff0) {
      // Odd rounds make ranges of up to 300 codes and even rounds up to 20, which varies the
      // number of segments. The cap at 0xfffe keeps 0xffff for the closing segment.
      const uint32_t end = std::min<uint32_t>(code + random() % (round % 2 ? 300 : 20), 0xfffe);
      segments.push_back({uint16_t(code), uint16_t(end), int16_t(random() % 2000), {}});
      groups.push_back({code, end, uint32_t(random() % 70000)});
      // The gap may be zero, so neighbouring segments can touch; the searches must then still pick
      // the right side of the boundary.
      code = end + 1 + random() % 200;
    }
    segments.push_back({0xffff, 0xffff, 1, {}});
    test::OpenFont four(fontWithCmap({{3, 1, test::cmapFormat4(segments)}}));
    test::OpenFont twelve(fontWithCmap({{3, 10, test::cmapFormat12(groups)}}));
    ASSERT_NE(four.font, nullptr);
    ASSERT_NE(twelve.font, nullptr);
    std::vector<uint32_t> want4(0x10000, 0), want12(0x10000, 0);
    // The closing segment is left out: it has no matching group, and its delta gives 0xffff + 1 =
    // 0 modulo 65536, which the table already holds.
    for (size_t i = 0; i + 1 < segments.size(); ++i) {
      for (uint32_t c = segments[i].start; c <= segments[i].end; ++c) {
        want4[c] = (c + uint32_t(segments[i].idDelta)) & 0xffff;
        // Group glyphs go up to 69999, so the expected value keeps the low 16 bits, as the lookup
        // does.
        want12[c] = (c - groups[i].start + groups[i].glyph) & 0xffff;
      }
    }
    Status status = 0;
    for (uint32_t c = 0; c < 0x10000; ++c) {
      ASSERT_EQ(FCM_GetGlyphForChar(status, four.font, c), want4[c]) << round << " " << c;
      ASSERT_EQ(FCM_GetGlyphForChar(status, twelve.font, c), want12[c]) << round << " " << c;
    }
    EXPECT_EQ(status, 0u);
  }
}

}  // namespace
}  // namespace cts
