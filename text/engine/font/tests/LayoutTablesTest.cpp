// Feature and lookup lists, the GDEF filter and carets on fixture fonts that
// feaLib compiles at test time, the odd table formats on hand-made bytes, and
// coverage and class answers for every glyph of DejaVu Sans, Noto Sans and
// Noto Naskh Arabic against python3-fonttools' parsed tables
// (layout_reference.py).
#include <gtest/gtest.h>

#include "text/engine/font/tests/LayoutTestSupport.h"

namespace cts {
namespace {

using test::GlyphRun;
using test::LayoutFixtures;
using test::OpenFont;

// The bytes are the caller's own copy, so a test may patch them without touching the fixture that
// other tests read.
std::vector<uint8_t> fixtureBytes(const std::string& name) {
  return test::readFile(LayoutFixtures::get().path(name));
}

// The table's offset and length in a font file (0, 0 when absent).
std::pair<size_t, size_t> tableSpan(const std::vector<uint8_t>& font, const char* name) {
  // Reads big-endian values. The directory has its table count at byte 4 and 16-byte records from
  // byte 12, each with the tag first, the offset at +8 and the length at +12. Only four characters
  // of the name are compared, and no bounds are checked, so the font must hold a whole directory.
  const auto u16 = [&](size_t at) { return size_t(font[at] << 8 | font[at + 1]); };
  const auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
  for (size_t i = 0; i < u16(4); ++i) {
    const size_t record = 12 + 16 * i;
    if (std::equal(name, name + 4, font.begin() + long(record))) return {u32(record + 8), u32(record + 12)};
  }
  return {0, 0};
}

// The glyph at run position 0 after applying the request to a run of "a".
uint32_t firstGlyphAfter(const std::vector<uint8_t>& bytes, uint32_t script, uint32_t language,
                         std::vector<uint32_t> tags) {
  OpenFont font(bytes);
  EXPECT_EQ(font.status, 0u);
  // The run is the single glyph "a", so an answer of "a" means that no lookup changed it.
  GlyphRun run({LayoutFixtures::get()["a"]});
  FCM_ApplyFeatures(font.font, kGsubTag, script, language, tags.data(), int64_t(tags.size()), *run.run, 0, 1,
                    0, 1, nullptr);
  EXPECT_EQ(run.run->status, 0u);
  return run.run->entries[0].code;
}

// Each LangSys of the fixture turns "a" into a different glyph under 'liga', so the resulting
// glyph tells which LangSys was chosen.
TEST(LayoutFeatureList, ScriptAndLanguageFallBackToDfltAndTheDefaultLangSys) {
  const auto& g = LayoutFixtures::get();
  std::vector<uint8_t> bytes = fixtureBytes("langsys");
  struct Row {
    const char* script;
    const char* language;
    const char* expected;
  } rows[] = {
      {"cyrl", "dflt", "b"},  // no cyrl script: DFLT
      {"latn", "dflt", "c"},  // latn's default LangSys
      {"latn", "DEU ", "c"},  // a language latn lacks: the default LangSys
      {"latn", "TRK ", "d"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.script) + "/" + r.language);
    EXPECT_EQ(firstGlyphAfter(bytes, test::tagOf(r.script), test::tagOf(r.language), {test::tagOf("liga")}),
              g[r.expected]);
  }
  // The TRK LangSysRecord with its offset zeroed falls back to the default.
  const auto [gsub, length] = tableSpan(bytes, "GSUB");
  // A LangSysRecord is a 4-byte tag and a 2-byte offset. The search stays within 'GSUB', so the
  // same four bytes elsewhere in the font cannot match.
  const uint8_t trk[] = {'T', 'R', 'K', ' '};
  const auto at = std::search(bytes.begin() + long(gsub), bytes.begin() + long(gsub + length), trk, trk + 4);
  ASSERT_NE(at, bytes.begin() + long(gsub + length));
  // Clears the offset behind the tag. The record is still found by its tag but leads to no
  // LangSys, so the answer changes from "d" to "c".
  at[4] = at[5] = 0;
  EXPECT_EQ(firstGlyphAfter(bytes, test::tagOf("latn"), test::tagOf("TRK "), {test::tagOf("liga")}), g["c"]);
}

TEST(LayoutFeatureList, VertFallsBackToTheFirstVertFeatureOnTrueTypeOnly) {
  const auto& g = LayoutFixtures::get();
  // latn's LangSys has no 'vert'; the TrueType font still takes DFLT's.
  EXPECT_EQ(
      firstGlyphAfter(fixtureBytes("vert"), test::tagOf("latn"), test::tagOf("dflt"), {test::tagOf("vert")}),
      g["v"]);
  // The same request on the CFF font leaves "a" alone: the fallback depends on the kind of
  // outlines.
  EXPECT_EQ(firstGlyphAfter(fixtureBytes("vert-cff"), test::tagOf("latn"), test::tagOf("dflt"),
                            {test::tagOf("vert")}),
            g["a"]);
  // Asking for DFLT directly does give "v", so the CFF font has the feature and the "a" above
  // comes from the missing fallback.
  EXPECT_EQ(firstGlyphAfter(fixtureBytes("vert-cff"), test::tagOf("DFLT"), test::tagOf("dflt"),
                            {test::tagOf("vert")}),
            g["v"]);
  // No fallback for other tables or other features.
  EXPECT_EQ(
      firstGlyphAfter(fixtureBytes("vert"), test::tagOf("latn"), test::tagOf("dflt"), {test::tagOf("liga")}),
      g["a"]);
}

// Checks the two lists stage by stage and then the application as a whole: features are collected
// for a script, their lookups are put in order for the requested tags, and a lookup wanted by two
// tags must run once on behalf of both.
TEST(LayoutLookupList, SharedLookupStandsTwiceSideBySideAndRunsOnceWithBothRequests) {
  OpenFont font(fixtureBytes("shared"));
  ASSERT_EQ(font.status, 0u);
  FCM_TableReader* gsub = font.font->gsub;
  Status status = 0;
  // The offset of the LookupList stands at byte 8 of the table. The list starts with a 16-bit
  // count, followed by offsets counted from the list itself, hence the added 2 and the added list
  // start.
  const auto lookupOffset = [&](uint32_t index) {
    const uint32_t list = readU16(gsub, status, 8);
    return list + readU16(gsub, status, list + 2 + 2 * index);
  };
  // This font has no 'latn' script, so the list is built from DFLT.
  FCM_FeatureList* features =
      FCM_BuildFeatureList(&font.heap.services, status, gsub, test::tagOf("latn"), test::tagOf("dflt"), 0);
  ASSERT_NE(features, nullptr);
  // liga lists lookups 5 and 1 in that order: the item holds them sorted.
  const FCM_FeatureItem* liga = nullptr;
  for (int64_t i = 0; i < features->count; ++i)
    if (features->items[i].tag == test::tagOf("liga")) liga = &features->items[i];
  ASSERT_NE(liga, nullptr);
  ASSERT_EQ(liga->lookupCount, 2);
  EXPECT_EQ(liga->lookups[0], 1);
  EXPECT_EQ(liga->lookups[1], 5);
  const uint32_t tags[] = {test::tagOf("liga"), test::tagOf("clig")};
  FCM_LookupList* lookups = FCM_BuildLookupList(&font.heap.services, status, gsub, features, tags, 2);
  ASSERT_NE(lookups, nullptr);
  // 'liga' brings lookups 1 and 5 and 'clig' brings 5 again, which makes three entries. Equal
  // offsets stand next to each other, so the applying code can merge them in one pass.
  ASSERT_EQ(lookups->count, 3);
  EXPECT_EQ(lookups->offsets[0], lookupOffset(1));
  EXPECT_EQ(lookups->offsets[1], lookupOffset(5));
  EXPECT_EQ(lookups->offsets[2], lookupOffset(5));
  // Each position is an index into the tags array: 0 for 'liga', 1 for 'clig'. Lookup 5 appears
  // once under each.
  EXPECT_EQ(std::vector<uint32_t>(lookups->requestPositions, lookups->requestPositions + 3),
            (std::vector<uint32_t>{0, 0, 1}));
  EXPECT_EQ(status, 0u);
  // Both lists were allocated through the font's heap services, so they have to be freed while the
  // font object is still alive.
  FCM_FreeLookupList(lookups);
  FCM_FreeFeatureList(features);

  const auto& g = LayoutFixtures::get();
  test::RecordingFilter filter;
  GlyphRun run({g["f"], g["i"]});
  const int64_t end = FCM_ApplyFeatures(font.font, kGsubTag, test::tagOf("DFLT"), test::tagOf("dflt"), tags,
                                        2, *run.run, 0, 2, 0, 2, &filter.base);
  // The returned end follows the run as it shrinks: two glyphs became one ligature, so the range
  // end moves from 2 to 1.
  EXPECT_EQ(end, 1);
  EXPECT_EQ(run.glyphs(), std::vector<uint32_t>{g["f_i"]});
  ASSERT_EQ(filter.requests.size(), 1u);  // the ligature, asked once for both tags
  EXPECT_EQ(filter.requests[0], (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(filter.positions[0], (std::vector<int64_t>{0, 1}));
}

TEST(LayoutQueries, HasScriptAndHasFeatureLookups) {
  OpenFont font(fixtureBytes("shared"));
  Status status = 0;
  // The third argument picks the table: 1 for 'GSUB', 0 for 'GPOS'.
  EXPECT_EQ(FCM_HasScript(status, font.font, 1, test::tagOf("DFLT")), 1);
  EXPECT_EQ(FCM_HasScript(status, font.font, 1, test::tagOf("latn")), 0);  // no fallback here
  EXPECT_EQ(FCM_HasScript(status, font.font, 0, test::tagOf("DFLT")), 0);  // no 'GPOS'
  const uint32_t liga = test::tagOf("liga"), smcp = test::tagOf("smcp");
  // Unlike FCM_HasScript, this query falls back from the absent 'latn' to DFLT and so finds
  // 'liga'.
  EXPECT_EQ(
      FCM_HasFeatureLookups(font.font, status, kGsubTag, test::tagOf("latn"), test::tagOf("dflt"), &liga, 1),
      1);
  EXPECT_EQ(
      FCM_HasFeatureLookups(font.font, status, kGsubTag, test::tagOf("latn"), test::tagOf("dflt"), &smcp, 1),
      0);
  // An absent table is a plain no and leaves the status at 0, which the check below confirms.
  EXPECT_EQ(
      FCM_HasFeatureLookups(font.font, status, kGposTag, test::tagOf("latn"), test::tagOf("dflt"), &liga, 1),
      0);
  EXPECT_EQ(status, 0u);
  // An empty tag list counts as a caller's mistake: the answer is 0 too, but the status becomes
  // invalid input.
  EXPECT_EQ(
      FCM_HasFeatureLookups(font.font, status, kGsubTag, test::tagOf("latn"), test::tagOf("dflt"), &liga, 0),
      0);
  EXPECT_EQ(statusKind(status), kInvalidInput);
  EXPECT_EQ(statusComponent(status), kFontObjectModule);
}

// Flag bits 0x0002, 0x0004 and 0x0008 skip bases, ligatures and marks. 0x0010 skips marks outside
// the given filtering set. The high byte, when not 0, skips marks of any other attachment class.
// 0x0001 is about direction and skips nothing.
TEST(LayoutGdef, LookupFlagsSkipByGlyphClassMarkAttachmentTypeAndMarkSet) {
  const auto& g = LayoutFixtures::get();
  OpenFont withTypes(fixtureBytes("ligmarks"));
  OpenFont withoutTypes(fixtureBytes("marks"));  // no MarkAttachClassDef
  struct Row {
    OpenFont* font;
    uint32_t flag;
    const char* glyph;
    int skipped;
    // Rows that leave this out ask without a filtering set; only the 0x0010 rows name one.
    uint32_t markSet = kNoMarkSet;
  } rows[] = {
      {&withTypes, 0x0000, "acute", 0},
      {&withTypes, 0x0002, "a", 1},
      {&withTypes, 0x0002, "f_i", 0},
      {&withTypes, 0x0004, "f_i", 1},
      {&withTypes, 0x0008, "grave", 1},
      {&withTypes, 0x0008, "a", 0},
      {&withTypes, 0x0200, "grave", 1},  // mark class 1
      {&withTypes, 0x0200, "acute", 0},
      {&withTypes, 0x0200, "dot", 0},
      {&withTypes, 0x0200, "a", 0},
      {&withTypes, 0x0100, "acute", 1},
      {&withTypes, 0x0100, "grave", 0},
      {&withTypes, 0x0001, "acute", 0},
      {&withoutTypes, 0x0200, "acute", 1},  // no classes: every mark
      {&withoutTypes, 0x0200, "a", 0},
      // Mark filtering set 0 holds acute; a set the font lacks holds none.
      {&withTypes, 0x0010, "acute", 0, 0},
      {&withTypes, 0x0010, "grave", 1, 0},
      {&withTypes, 0x0010, "a", 0, 0},
      {&withTypes, 0x0010, "acute", 1, 5},
      {&withoutTypes, 0x0010, "acute", 1, 0},
  };
  // With 0x0200 only marks of class 2 stay, so "grave" of class 1 is skipped while "acute" and
  // "dot" are kept; 0x0100 turns that round. The base "a" is kept in both directions, because the
  // class test and the filtering set concern marks alone.
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.flag) + " " + r.glyph);
    Status status = 0;
    EXPECT_EQ(FCM_IsGlyphSkipped(r.font->font->gdef, status, r.flag, g[r.glyph], r.markSet), r.skipped);
    EXPECT_EQ(status, 0u);
  }
  Status status = 0;
  EXPECT_EQ(FCM_GetGlyphClass(withTypes.font->gdef, status, g["f_i"]), kLigatureGlyph);
  // A glyph that GDEF does not list has class 0, so none of the three class flags can skip it.
  EXPECT_EQ(FCM_GetGlyphClass(withTypes.font->gdef, status, g[".notdef"]), 0u);
  // Without GDEF no glyph counts as a mark, so even the flag that skips marks skips nothing.
  EXPECT_EQ(FCM_IsGlyphSkipped(nullptr, status, 0x0008, g["acute"]), 0);
}

TEST(LayoutGdef, LigatureCaretsCountFirstAndStoreWhenTheyFit) {
  const auto& g = LayoutFixtures::get();
  OpenFont font(fixtureBytes("ligmarks"));
  Status status = 0;
  int32_t carets[2] = {-1, -1};
  // With room for 0 carets the call only counts, and the -1 stays in the array. A caller can ask
  // for the count first and then pass an array of that size.
  EXPECT_EQ(FCM_GetLigatureCarets(status, font.font, g["f_i"], carets, 0), 1);
  EXPECT_EQ(carets[0], -1);
  EXPECT_EQ(FCM_GetLigatureCarets(status, font.font, g["f_i"], carets, 2), 1);
  EXPECT_EQ(carets[0], 250);
  EXPECT_EQ(FCM_GetLigatureCarets(status, font.font, g["a"], carets, 2), 0);
  // A status that already holds a failure stops the query, and -1 keeps that apart from a glyph
  // with no carets, which answers 0.
  Status failed = 1;
  EXPECT_EQ(FCM_GetLigatureCarets(failed, font.font, g["f_i"], carets, 2), -1);
}

// A caret given as a contour point stores 0 and is kind 4; its count alone
// still answers.
TEST(LayoutGdef, AContourPointCaretIsUnsupported) {
  const auto& g = LayoutFixtures::get();
  OpenFont font(fixtureBytes("caretpoint"));
  ASSERT_EQ(font.status, 0u);
  Status status = 0;
  int32_t carets[2] = {-1, -1};
  // Counting does not look at the caret's format, so the unsupported format shows only when values
  // are asked for.
  EXPECT_EQ(FCM_GetLigatureCarets(status, font.font, g["f_i"], carets, 0), 1);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(FCM_GetLigatureCarets(status, font.font, g["f_i"], carets, 2), -1);
  EXPECT_EQ(statusKind(status), kUnsupportedFormat);
  EXPECT_EQ(carets[0], 0);
}

// Coverage and ClassDef tables of other formats, and lying counts, on
// hand-made bytes.
TEST(LayoutTables, UnknownCoverageAndClassFormatsAreUnsupported) {
  test::HeapServices heap;
  // Bytes are big-endian 16-bit words. In the format 2 coverage, glyph 12 is two past the range
  // start, so its index is 7 + 2 = 9. In the format 1 classes, glyph 5 is entry 5 - 4 = 1 with
  // class 3, and glyph 6 lies past the two entries, so it has class 0.
  struct Row {
    std::vector<uint8_t> bytes;
    bool coverage;
    uint32_t glyph;
    uint32_t expected;
    uint32_t kind;
  } rows[] = {
      {{0, 3, 0, 1, 0, 5}, true, 5, kNotCovered, kUnsupportedFormat},
      {{0, 3, 0, 1, 0, 5}, false, 5, 0, kUnsupportedFormat},
      // Format 2 coverage: glyphs 10..12 from index 7.
      {{0, 2, 0, 1, 0, 10, 0, 12, 0, 7}, true, 12, 9, 0},
      {{0, 2, 0, 1, 0, 10, 0, 12, 0, 7}, true, 13, kNotCovered, 0},
      // Format 1 classes from glyph 4: 2, 3.
      {{0, 1, 0, 4, 0, 2, 0, 2, 0, 3}, false, 5, 3, 0},
      {{0, 1, 0, 4, 0, 2, 0, 2, 0, 3}, false, 6, 0, 0},
      // Counts past the table: a bad read, not covered.
      {{0, 1, 0xff, 0xff, 0, 1}, true, 1, kNotCovered, kBadTableRead},
      {{0, 1, 0, 0, 0xff, 0xff, 0, 1}, false, 3, 0, kBadTableRead},
  };
  for (const Row& r : rows) {
    Status status = 0;
    // The block is exactly as long as the table, so a read past the table's end is also a read
    // past the allocation.
    auto* bytes = new uint8_t[r.bytes.size()];
    std::copy(r.bytes.begin(), r.bytes.end(), bytes);
    FCM_TableReader* reader = FCM_NewRangeReader(&heap.services, status, bytes, int32_t(r.bytes.size()));
    ASSERT_NE(reader, nullptr);
    const uint32_t answer = r.coverage ? FCM_GetCoverageIndex(reader, status, r.glyph, 0)
                                       : FCM_GetClass(reader, status, r.glyph, 0);
    EXPECT_EQ(answer, r.expected);
    EXPECT_EQ(statusKind(status), r.kind);
    // The reader goes before its bytes, so it never outlives the memory it was made over. After
    // all rows the heap must have no live blocks, including the rows that failed.
    releaseReader(reader);
    delete[] bytes;
  }
  EXPECT_EQ(heap.live, 0u);
}

// --- every glyph against python3-fonttools ---

uint64_t fnv(uint64_t h, uint32_t word) {
  // One FNV-1a step per byte, lowest byte first. The byte order and the constants are part of the
  // digest, so layout_reference.py has to use the same ones.
  for (int shift = 0; shift < 32; shift += 8) {
    h ^= (word >> shift) & 0xFF;
    h *= 0x100000001B3ull;
  }
  return h;
}

// The digest of the (glyph, answer) pairs with an answer other than none.
template <typename Answer>
uint64_t digestOf(uint32_t glyphCount, uint32_t none, Answer answer) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (uint32_t glyph = 0; glyph < glyphCount; ++glyph) {
    // The glyph number is hashed together with the answer, so the same answers on other glyphs
    // give another digest. Glyphs are taken in ascending order because the hash depends on order.
    const uint32_t value = answer(glyph);
    if (value != none) h = fnv(fnv(h, glyph), value);
  }
  return h;
}

// Each lookup's subtables through extensions, with the tables the reference
// names: "coverage" at +2 for every non-format-3 subtable, and the pair
// adjustment ClassDefs of format 2; each lookup's set as the font's cache
// builds it.
std::map<std::string, uint64_t> ourDigests(ZVS_FCM_Font_* font, uint32_t glyphCount) {
  std::map<std::string, uint64_t> out;
  Status status = 0;
  for (const auto& entry : {std::pair{"GSUB", font->gsub}, std::pair{"GPOS", font->gpos}}) {
    const char* name = entry.first;
    FCM_TableReader* table = entry.second;
    if (table == nullptr) continue;
    const bool gpos = std::string(name) == "GPOS";
    const uint32_t list = readU16(table, status, 8);
    const uint32_t count = readU16(table, status, list);
    for (uint32_t l = 0; l < count; ++l) {
      const uint32_t lookup = list + readU16(table, status, list + 2 + 2 * l);
      uint32_t type = readU16(table, status, lookup);
      const uint32_t subtables = readU16(table, status, lookup + 4);
      // The glyphs the font's cache lets start an application.
      int64_t budget = kLayoutCacheBudget;
      // The budget is a fresh local for each lookup, so a large lookup cannot use up the share of
      // a later one.
      const FCM_GlyphSet* set =
          FCM_BuildLookupSet(font->memory, table, gpos ? kGposTag : kGsubTag, lookup, budget);
      EXPECT_NE(set, nullptr);
      // A set that admits every glyph has no membership to compare, so it gets no key. Other keys
      // look like "GSUB 3 set".
      if (set != nullptr && !set->every)
        out[std::string(name) + " " + std::to_string(l) + " set"] =
            digestOf(glyphCount, 0, [&](uint32_t glyph) { return FCM_SetHolds(*set, glyph) ? 1u : 0u; });
      // Its rows answer what the searches of their tables do, also for the
      // first glyphs past the font's and for the group entries' kNoGlyph.
      uint32_t rowMismatches = 0;
      // A row set is built only where the cache chose to, so a null values pointer means there is
      // nothing to compare. Mismatches are counted and reported once per lookup instead of once
      // per glyph.
      for (uint32_t k = 0; set != nullptr && k < set->rowCount; ++k) {
        const FCM_SubtableRows& rows = set->rows[k];
        // The loop covers the glyphs of the font, the two numbers just past them and, as its last
        // step, 0x10000, which is beyond any 16-bit glyph number.
        for (uint32_t glyph = 0; glyph <= glyphCount + 2; ++glyph) {
          const uint32_t g = glyph == glyphCount + 2 ? 0x10000 : glyph;
          if (rows.coverage.values != nullptr &&
              FCM_RowValue(rows.coverage, g) != FCM_GetCoverageIndex(table, status, g, rows.coverage.offset))
            ++rowMismatches;
          for (const FCM_GlyphRow& row : rows.classes)
            if (row.values != nullptr && FCM_RowValue(row, g) != FCM_GetClass(table, status, g, row.offset))
              ++rowMismatches;
        }
      }
      EXPECT_EQ(rowMismatches, 0u) << name << " lookup " << l;
      for (uint32_t s = 0; s < subtables; ++s) {
        uint64_t subtable = lookup + readU16(table, status, lookup + 6 + 2 * s);
        uint32_t subType = type;
        // An extension subtable holds the real type at +2 and a 32-bit offset at +4, counted from
        // the extension itself: one at 100 with offset 5000 leads to 5100. Without this step its
        // own header would be read as a coverage table.
        if (subType == (gpos ? 9u : 7u)) {
          subType = readU16(table, status, uint32_t(subtable) + 2);
          subtable += readU32(table, status, uint32_t(subtable) + 4);
        }
        const uint32_t format = readU16(table, status, uint32_t(subtable));
        const bool contextual = gpos ? (subType == 7 || subType == 8) : (subType == 5 || subType == 6);
        // Format 3 contexts have one coverage per position and no single offset at +2. Neither
        // they nor GSUB type 8 get a key, and since the caller compares the number of keys, the
        // reference has to leave out the same ones.
        if (contextual && format == 3) continue;
        if (!gpos && subType == 8) continue;
        const std::string key = std::string(name) + " " + std::to_string(l) + " " + std::to_string(s);
        const uint64_t coverage = subtable + readU16(table, status, uint32_t(subtable) + 2);
        out[key + " coverage"] = digestOf(glyphCount, kNotCovered, [&](uint32_t glyph) {
          return FCM_GetCoverageIndex(table, status, glyph, coverage);
        });
        // The rows the set keeps are those of the subtable's own tables.
        const FCM_SubtableRows* rows = set != nullptr && s < set->rowCount ? &set->rows[s] : nullptr;
        if (rows != nullptr && rows->coverage.values != nullptr) {
          EXPECT_EQ(rows->coverage.offset, coverage) << key;
        }
        // Pair adjustment by classes has its two ClassDef offsets at +8 and +10, for the first and
        // the second glyph, which become the keys "class1" and "class2".
        if (gpos && subType == 2 && format == 2) {
          for (uint32_t k = 0; k < 2; ++k) {
            const uint64_t classDef = subtable + readU16(table, status, uint32_t(subtable) + 8 + 2 * k);
            if (rows != nullptr && rows->classes[k].values != nullptr) {
              EXPECT_EQ(rows->classes[k].offset, classDef) << key;
            }
            out[key + " class" + std::to_string(k + 1)] = digestOf(
                glyphCount, 0, [&](uint32_t glyph) { return FCM_GetClass(table, status, glyph, classDef); });
          }
        }
      }
      // The set was allocated from the font's memory and belongs to this function. kEveryGlyph is
      // a shared constant and must not be released.
      if (set != nullptr && set != &kEveryGlyph)
        font->memory->release(font->memory, const_cast<FCM_GlyphSet*>(set));
    }
  }
  if (font->gdef != nullptr) {
    out["GDEF glyphclass"] =
        digestOf(glyphCount, 0, [&](uint32_t glyph) { return FCM_GetGlyphClass(font->gdef, status, glyph); });
    // The font's cache answers what the search does.
    const FCM_LayoutCache* cache = FCM_GetLayoutCache(font);
    EXPECT_TRUE(cache != nullptr && cache->glyphClassesReady);
    // The same query is run with and without the cache, and both digests must agree, so a stale or
    // wrongly filled cache shows here.
    EXPECT_EQ(digestOf(glyphCount, 0,
                       [&](uint32_t glyph) { return FCM_GetGlyphClass(font->gdef, status, glyph, cache); }),
              out["GDEF glyphclass"]);
    // The offset of the mark attachment classes is at byte 10 of GDEF; 0 means the font has none,
    // and then no key is made.
    const uint32_t markClasses = readU16(font->gdef, status, 10);
    if (markClasses != 0)
      out["GDEF markclass"] = digestOf(glyphCount, 0, [&](uint32_t glyph) {
        return FCM_GetClass(font->gdef, status, glyph, markClasses);
      });
  }
  // One status goes through all the reads above, which are expected to succeed on these intact
  // fonts.
  EXPECT_EQ(status, 0u) << std::hex << status;
  return out;
}

TEST(LayoutTablesOracle, CoverageAndClassesAgreeWithFontToolsForEveryGlyph) {
  const char* const fonts[] = {test::kDejaVuSans, test::kNotoSans,
                               "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf"};
  for (const char* path : fonts) {
    SCOPED_TRACE(path);
    std::map<std::string, uint64_t> expected;
    uint32_t glyphCount = 0;
    // The script prints one line "glyphs N" and then lines of a key and a hexadecimal digest.
    for (const std::string& line : base::test::runToolLines(
             "/usr/bin/python3 " PLUMO_TEST_SCRIPTS "/layout_reference.py " + std::string(path))) {
      const auto fields = base::test::splitFields(line);
      if (fields[0] == "glyphs") {
        glyphCount = uint32_t(std::stoul(fields[1]));
        continue;
      }
      // Keys contain spaces themselves, so the line is split at its last space: "GPOS 3 0 class1
      // 1a2b" gives the key "GPOS 3 0 class1" and the digest 0x1a2b.
      const size_t cut = line.rfind(' ');
      expected[line.substr(0, cut)] = std::stoull(line.substr(cut + 1), nullptr, 16);
    }
    // If the script fails or prints little, these checks stop the test before it can pass on empty
    // maps.
    ASSERT_GT(glyphCount, 0u);
    ASSERT_GT(expected.size(), 10u);
    OpenFont font(test::readFile(path));
    ASSERT_EQ(font.status, 0u);
    const auto ours = ourDigests(font.font, glyphCount);
    // The loop below goes over the expected keys only, so this comparison is what catches a key
    // that only our side makes.
    EXPECT_EQ(ours.size(), expected.size());
    uint32_t mismatches = 0;
    for (const auto& [key, digest] : expected) {
      const auto it = ours.find(key);
      if (it == ours.end() || it->second != digest) {
        // Only the first five differing keys are named, while all of them are counted for the
        // check after the loop.
        if (++mismatches <= 5) ADD_FAILURE() << key;
      }
    }
    EXPECT_EQ(mismatches, 0u);
  }
}

}  // namespace
}  // namespace cts
