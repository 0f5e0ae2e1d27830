// The substitution and positioning lookups on fixture fonts that feaLib
// compiles at test time: ligatures over ignored marks, look-ahead limits,
// pair chains, mark attachment, nested records after a length change, the
// two documented choices (right-to-left cursive attachment, the tool-tested
// backtrack order), the nesting limit and the work budget, the filter's veto,
// allocation failures, and every 16-bit word of the fixtures' tables broken.
#include <gtest/gtest.h>

#include "text/engine/font/tests/LayoutTestSupport.h"

namespace cts {
namespace {

using test::GlyphRun;
using test::LayoutFixtures;
using test::OpenFont;

struct Fixture {
  OpenFont font;
  explicit Fixture(const std::string& name) : font(test::readFile(LayoutFixtures::get().path(name))) {
    EXPECT_EQ(font.status, 0u) << name;
  }
  // Applies one feature of the table over the whole run; answers the range end.
  int64_t apply(GlyphRun& run, uint32_t table, const char* feature, FCM_FeatureFilter* filter = nullptr,
                int64_t contextEnd = -1, int64_t rangeEnd = -1) {
    const uint32_t tags[] = {test::tagOf(feature)};
    const int64_t count = run.run->count;
    return FCM_ApplyFeatures(font.font, table, test::tagOf("DFLT"), test::tagOf("dflt"), tags, 1, *run.run, 0,
                             contextEnd < 0 ? count : contextEnd, 0, rangeEnd < 0 ? count : rangeEnd, filter);
  }
};

std::vector<uint32_t> ids(std::initializer_list<const char*> names) {
  std::vector<uint32_t> out;
  for (const char* n : names) out.push_back(LayoutFixtures::get()[n]);
  return out;
}

uint32_t componentOf(const GlyphRun& run, int64_t i) { return run.at(i).components & 0xFFFF; }
uint32_t componentsIn(const GlyphRun& run, int64_t i) { return run.at(i).components >> 16; }

TEST(LookupLigature, MergesOverIgnoredMarksAndNumbersEachMarkByItsComponent) {
  Fixture f("ligmarks");
  {
    GlyphRun run(ids({"f", "acute", "i", "grave", "dot"}));
    EXPECT_EQ(f.apply(run, kGsubTag, "liga"), 4);
    EXPECT_EQ(run.run->status, 0u);
    EXPECT_EQ(run.glyphs(), ids({"f_i", "acute", "grave", "dot"}));
    EXPECT_EQ(componentsIn(run, 0), 2u);  // a GDEF ligature: the components it stands for
    EXPECT_EQ(componentOf(run, 1), 0u);   // after f
    EXPECT_EQ(componentOf(run, 2), 1u);   // after i
    EXPECT_EQ(componentOf(run, 3), 1u);
  }
  {
    GlyphRun run(ids({"f", "i", "f", "i"}));
    EXPECT_EQ(f.apply(run, kGsubTag, "liga"), 2);
    EXPECT_EQ(run.glyphs(), ids({"f_i", "f_i"}));
  }
  {
    // The lookup's mark filtering set holds acute: other marks are skipped,
    // acute stands between the components.
    GlyphRun run(ids({"f", "grave", "i", "f", "acute", "i"}));
    f.apply(run, kGsubTag, "ss02");
    EXPECT_EQ(run.glyphs(), ids({"f_i", "grave", "f", "acute", "i"}));
  }
}

TEST(LookupChaining, LookAheadStopsAtTheContextEndNotTheRangeEnd) {
  Fixture f("chain");
  struct Row {
    int64_t contextEnd, rangeEnd;
    const char* first;
  } rows[] = {{1, 1, "a"}, {2, 1, "x"}, {2, 2, "x"}};
  for (const Row& r : rows) {
    GlyphRun run(ids({"a", "b"}));
    f.apply(run, kGsubTag, "calt", nullptr, r.contextEnd, r.rangeEnd);
    EXPECT_EQ(run.glyphs()[0], LayoutFixtures::get()[r.first]) << r.contextEnd << " " << r.rangeEnd;
  }
}

TEST(LookupPair, FormatOneWithoutSecondValueContinuesAtTheSecondGlyph) {
  Fixture f("pairs");
  GlyphRun run(ids({"a", "b", "c"}));
  f.apply(run, kGposTag, "kern");
  EXPECT_EQ(run.run->entries[0].advance, 450);
  EXPECT_EQ(run.run->entries[1].advance, 470);  // b c is the next pair
  EXPECT_EQ(run.run->entries[2].advance, 500);
}

TEST(LookupMark, MarkToBaseSkipsMarksAndMarkToMarkNeedsTheSameComponent) {
  Fixture f("marks");
  {
    // acute attaches to a across grave: anchors (250, 600) and (20, 500),
    // less the advances of a and grave.
    GlyphRun run(ids({"a", "grave", "acute"}), {500, 40, 0});
    f.apply(run, kGposTag, "mark");
    EXPECT_EQ(run.at(2).xPlacement, 250 - 20 - 540);
    EXPECT_EQ(run.at(2).yPlacement, 100);
    EXPECT_EQ(run.at(1).xPlacement, 0);
    // The gaps after the base up to the mark are attached.
    EXPECT_EQ(gapField(*run.run, 0, kAttachedField), 0u);
    EXPECT_EQ(gapField(*run.run, 1, kAttachedField), 1u);
    EXPECT_EQ(gapField(*run.run, 2, kAttachedField), 1u);
  }
  {
    // Right to left: the advances after the base up to the mark are added.
    GlyphRun run(ids({"a", "grave", "acute"}), {500, 40, 60}, 1);
    f.apply(run, kGposTag, "mark");
    EXPECT_EQ(run.at(2).xPlacement, 250 - 20 + 100);
  }
  {
    // dot on a meets a's bottom anchor; b has none (a zero offset): nothing
    // moves and nothing fails.
    GlyphRun run(ids({"a", "dot", "b", "dot"}), {500, 0, 500, 0});
    f.apply(run, kGposTag, "mark");
    EXPECT_EQ(run.at(1).xPlacement, 200 - 10 - 500);
    EXPECT_EQ(run.at(1).yPlacement, -30);
    EXPECT_EQ(run.at(3).xPlacement, 0);
    EXPECT_EQ(run.at(3).yPlacement, 0);
    EXPECT_EQ(run.run->status, 0u);
  }
  {
    // acute's anchor (format 1, 20, 500) turned to format 4: kind 7, and the
    // mark stays.
    std::vector<uint8_t> bytes = test::readFile(LayoutFixtures::get().path("marks"));
    const uint8_t anchor[] = {0, 1, 0, 20, 0x01, 0xF4};
    const auto at = std::search(bytes.begin(), bytes.end(), anchor, anchor + 6);
    ASSERT_NE(at, bytes.end());
    at[1] = 4;
    OpenFont font(bytes);
    GlyphRun run(ids({"a", "acute"}));
    const uint32_t mark = test::tagOf("mark");
    FCM_ApplyFeatures(font.font, kGposTag, test::tagOf("DFLT"), test::tagOf("dflt"), &mark, 1, *run.run, 0, 2,
                      0, 2, nullptr);
    EXPECT_EQ(statusKind(run.run->status), kUnusableFont);
    EXPECT_EQ(run.at(1).xPlacement, 0);
  }
  for (uint32_t component : {0u, 1u}) {
    GlyphRun run(ids({"a", "grave", "acute"}), {500, 0, 0});
    setAttribute(*run.run, 2, &GlyphAttributes::components, 0x10000u | component);
    f.apply(run, kGposTag, "mkmk");
    // On grave's anchor (30, 700) when the component numbers match.
    EXPECT_EQ(run.at(2).xPlacement, component == 0 ? 30 - 20 : 0) << component;
    EXPECT_EQ(run.at(2).yPlacement, component == 0 ? 200 : 0) << component;
  }
}

TEST(LookupNested, SecondRecordUsesThePositionMatchedBeforeTheFirstChangedTheRun) {
  Fixture f("nested");
  GlyphRun run(ids({"a", "b"}));
  EXPECT_EQ(f.apply(run, kGsubTag, "ccmp"), 3);
  // a became x y; the second record still works at position 1, now y.
  EXPECT_EQ(run.glyphs(), ids({"x", "w", "b"}));
  EXPECT_EQ(run.run->status, 0u);
}

TEST(LookupUnsupported, ReverseChainingAndTooDeepOrTooCostlyNestingSetKindFour) {
  for (const char* name : {"reverse", "cycle", "cycle64"}) {
    SCOPED_TRACE(name);
    Fixture f(name);
    GlyphRun run(ids({"a", "b", "a", "b"}));
    f.apply(run, kGsubTag, "test");
    EXPECT_EQ(statusKind(run.run->status), kUnsupportedFormat);
    EXPECT_EQ(statusComponent(run.run->status), kLayoutModule);
    EXPECT_EQ(run.run->count, 4);
  }
}

TEST(LookupCursive, ExitMeetsEntryInBothDirections) {
  Fixture f("cursive");
  struct Row {
    uint32_t level;
    int32_t exitX, exitY, exitAdvance, exitYAdvance;
    int32_t entryX, entryY, entryAdvance, entryYAdvance;
  } rows[] = {
      // a exits at (480, 100), b enters at (20, -40).
      {0, 0, 0, 480, 100, -20, 40, 480, 40},
      {1, -480, -100, 20, 100, 0, 0, 20, -40},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.level);
    GlyphRun run(ids({"a", "b"}), {}, r.level);
    f.apply(run, kGposTag, "curs");
    EXPECT_EQ(run.at(0).xPlacement, r.exitX);
    EXPECT_EQ(run.at(0).yPlacement, r.exitY);
    EXPECT_EQ(run.run->entries[0].advance, r.exitAdvance);
    EXPECT_EQ(run.at(0).yAdvance, r.exitYAdvance);
    EXPECT_EQ(run.at(1).xPlacement, r.entryX);
    EXPECT_EQ(run.at(1).yPlacement, r.entryY);
    EXPECT_EQ(run.run->entries[1].advance, r.entryAdvance);
    EXPECT_EQ(run.at(1).yAdvance, r.entryYAdvance);
    EXPECT_EQ(gapField(*run.run, 1, kAttachedField), 1u);
  }
}

int passes(ZVS_FCM_Font_*) { return 1; }

TEST(LookupChaining, ToolTestedFontsMatchBacktrackCoveragesInTheOtherOrder) {
  Fixture f("backtrack");
  Status status = 0;
  FCM_TableReader* gsub = f.font.font->gsub;
  FCM_FeatureList* features =
      FCM_BuildFeatureList(&f.font.heap.services, status, gsub, test::tagOf("DFLT"), test::tagOf("dflt"), 0);
  const uint32_t calt = test::tagOf("calt");
  FCM_LookupList* lookups = FCM_BuildLookupList(&f.font.heap.services, status, gsub, features, &calt, 1);
  struct Row {
    std::initializer_list<const char*> glyphs;
    bool tool;
    const char* result;
  } rows[] = {
      {{"x", "y", "a"}, false, "b"},  // y right before a, x before it
      {{"y", "x", "a"}, false, "a"},     {{"x", "y", "a"}, true, "a"},
      {{"y", "x", "a"}, true, "b"},       // coverage k tests the entry at 1 - p
      {{"c", "y", "x", "a"}, true, "a"},  // the tested entry falls before 0
  };
  for (const Row& r : rows) {
    GlyphRun run(ids(r.glyphs));
    Status applied = 0;
    const int64_t n = run.run->count;
    FCM_ApplyLookups(&f.font.heap.services, &applied, run.run, kGsubTag, gsub, f.font.font->gdef, lookups, 0,
                     n, 0, n, nullptr, r.tool ? &passes : nullptr, f.font.font);
    EXPECT_EQ(applied, 0u);
    EXPECT_EQ(run.glyphs().back(), LayoutFixtures::get()[r.result]) << r.tool << " " << r.glyphs.size();
  }
  FCM_FreeLookupList(lookups);
  FCM_FreeFeatureList(features);
}

TEST(LookupFilter, AVetoKeepsTheRunAndEveryApplicationAsksWithItsPositions) {
  Fixture f("nested");
  test::RecordingFilter filter;
  filter.verdict = 0;
  GlyphRun vetoed(ids({"a", "b"}));
  EXPECT_EQ(f.apply(vetoed, kGsubTag, "ccmp", &filter.base), 2);
  EXPECT_EQ(vetoed.glyphs(), ids({"a", "b"}));
  ASSERT_EQ(filter.positions.size(), 1u);
  EXPECT_EQ(filter.positions[0], (std::vector<int64_t>{0, 1}));

  filter = {};
  GlyphRun run(ids({"a", "b"}));
  f.apply(run, kGsubTag, "ccmp", &filter.base);
  // The rule, then each nested substitution at its own position.
  ASSERT_EQ(filter.positions.size(), 3u);
  EXPECT_EQ(filter.positions[1], std::vector<int64_t>{0});
  EXPECT_EQ(filter.positions[2], std::vector<int64_t>{1});
}

TEST(LookupMemory, AFailedAllocationIsKindOneAndLeavesTheRunWhole) {
  Fixture f("nested");
  for (long failAfter = 0; failAfter < 8; ++failAfter) {
    GlyphRun run(ids({"a", "b"}));
    run.heap.failAfter = failAfter;
    f.font.heap.failAfter = failAfter;
    f.apply(run, kGsubTag, "ccmp");
    f.font.heap.failAfter = -1;
    run.heap.failAfter = -1;
    const std::vector<uint32_t> glyphs = run.glyphs();
    if (run.run->status == 0) {
      EXPECT_EQ(glyphs, ids({"x", "w", "b"}));
      continue;
    }
    EXPECT_EQ(statusKind(run.run->status), kOutOfMemory) << failAfter;
    EXPECT_LE(run.run->count, run.run->capacity);
    // Nothing is applied after the failure.
    EXPECT_TRUE(glyphs == ids({"a", "b"}) || glyphs == ids({"x", "y", "b"})) << failAfter;
  }
}

// Every 16-bit word of each fixture's layout tables set to 0xFFFF and to
// 0x0000 in turn: every feature of both tables still ends with a status,
// inside the bytes (the address sanitizer watches) and in bounded time.
TEST(LookupHostile, EveryBrokenWordOfTheFixturesEndsWithAStatus) {
  const char* const names[] = {"langsys", "shared",  "ligmarks", "chain",   "pairs",    "marks",
                               "nested",  "reverse", "cycle64",  "cursive", "backtrack"};
  const char* const features[] = {"liga", "clig", "ss01", "calt", "kern",
                                  "mark", "mkmk", "ccmp", "test", "curs"};
  std::vector<uint32_t> tags;
  for (const char* t : features) tags.push_back(test::tagOf(t));
  int64_t runs = 0;
  for (const char* name : names) {
    const std::vector<uint8_t> original = test::readFile(LayoutFixtures::get().path(name));
    for (const char* table : {"GSUB", "GPOS", "GDEF"}) {
      const auto u32 = [&](size_t at) {
        return uint32_t(original[at]) << 24 | uint32_t(original[at + 1]) << 16 |
               uint32_t(original[at + 2]) << 8 | original[at + 3];
      };
      size_t start = 0, length = 0;
      for (size_t i = 0; i < (size_t(original[4]) << 8 | original[5]); ++i)
        if (std::equal(table, table + 4, original.begin() + long(12 + 16 * i)))
          start = u32(12 + 16 * i + 8), length = u32(12 + 16 * i + 12);
      for (size_t at = start; at + 1 < start + length; at += 2) {
        for (uint8_t value : {uint8_t(0xFF), uint8_t(0x00)}) {
          std::vector<uint8_t> bytes = original;
          bytes[at] = bytes[at + 1] = value;
          OpenFont font(bytes);
          if (font.font == nullptr) continue;
          GlyphRun run({1, 5, 6, 13, 2, 12, 14});
          for (uint32_t t : {kGsubTag, kGposTag}) {
            const int64_t end = FCM_ApplyFeatures(font.font, t, test::tagOf("latn"), test::tagOf("TRK "),
                                                  tags.data(), int64_t(tags.size()), *run.run, 0,
                                                  run.run->count, 0, run.run->count, nullptr);
            ASSERT_LE(end, run.run->count);
            ASSERT_GE(end, 0);
          }
          Status status = 0;
          int32_t carets[4];
          FCM_GetLigatureCarets(status, font.font, 12, carets, 4);
          ++runs;
        }
      }
    }
  }
  EXPECT_GT(runs, 1000);
}

}  // namespace
}  // namespace cts
