// The family table, the device font source and the font cache, over a fake
// platform whose fonts are hand-made.
#include <gtest/gtest.h>

#include <string>

#include "text/engine/devicefonts/DeviceFontSource.h"
#include "text/engine/devicefonts/FontCache.h"
#include "text/engine/devicefonts/tests/FakeDevicePlatform.h"

namespace cts::test {
namespace {

// Runs the name mapping, the source's table slots and the cache against a fake platform that
// counts opened fonts, live fonts and table copies, and a heap that counts live blocks. The cache
// fixture checks in its teardown that both live counts are back at zero, so each of its tests is a
// leak test too. Names passed to the code borrow the units of a string, which is why the tests
// keep their strings in variables that outlive the call. The last test repeats the whole path with
// a growing allocation budget.
FontName nameOf(const std::u16string& units, bool bold = false, bool italic = false) {
  return FontName{units.data(), uint32_t(units.size()), bold, italic};
}

std::u16string unitsOf(const FontName& name) { return std::u16string(name.units()); }

// The hits reach all four style columns. The misses end in two places: an empty cell, or no row at
// all, as "arial" and "Zapfino" both sort behind "Verdana" and the search runs to the end of the
// table.
TEST(FamilyNames, MapsAFamilysStyleOrAnswersTheNameUnchanged) {
  struct Case {
    const char* family;
    bool bold, italic;
    const char* expected;
  } cases[] = {
      {"Arial", true, true, "Arial-BoldItalicMT"},
      {"Arial", false, false, "ArialMT"},
      {"American Typewriter", false, false, "AmericanTypewriter"},
      {"Verdana", false, true, "Verdana-Italic"},
      {"Trebuchet MS", true, true, "Trebuchet-BoldItalic"},
      {"Courier New", true, false, "CourierNewPS-BoldMT"},
      {"Hiragino Kaku Gothic ProN", true, false, "HiraKakuProN-W6"},
      {"Geeza Pro", false, true, "Geeza Pro"},                          // no italic cell
      {"Arial Rounded MT Bold", true, false, "Arial Rounded MT Bold"},  // no bold cell
      {"arial", false, false, "arial"},                                 // the search is case-sensitive
      {"Zapfino", false, false, "Zapfino"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mapFamilyName(c.family, c.bold, c.italic), c.expected) << c.family << c.bold << c.italic;
}

TEST(FamilyNames, UTF16NamesAreMappedIntoTheBufferWithoutFlags) {
  HeapServices heap;
  Status status = 0;
  FamilyNameMapping* mapping = newFamilyNameMapping(&heap.services, status);
  ASSERT_NE(mapping, nullptr);

  const std::u16string arial = u"Arial";
  const FontName mapped = mapFamilyNameUTF16(*mapping, status, nameOf(arial, true, true));
  EXPECT_EQ(unitsOf(mapped), u"Arial-BoldItalicMT");
  // Pointer equality shows that the answer lies in the mapping's buffer and not in the table or
  // the input.
  EXPECT_EQ(mapped.name, mapping->buffer);
  EXPECT_FALSE(mapped.bold || mapped.italic);

  // Each name is turned away at a different point: no italic cell, 40 units against a capacity of
  // 32, a unit of 0xE9, and a unit of 0x100 whose low byte is zero.
  const std::u16string unmapped[] = {u"Geeza Pro", std::u16string(40, u'A'), u"Arial\u00e9", u"Ari\u0100l"};
  for (const std::u16string& units : unmapped) {
    // The italic flag is set so that the loop can see it come back; a mapped name would have lost
    // it.
    const FontName given = nameOf(units, false, true);
    const FontName answer = mapFamilyNameUTF16(*mapping, status, given);
    EXPECT_EQ(answer.name, given.name);
    EXPECT_EQ(answer.length, given.length);
    EXPECT_TRUE(answer.italic);
  }
  // A 40-unit name that starts like a family is not cut to it.
  const std::u16string longArial = u"Arial" + std::u16string(35, u' ');
  EXPECT_EQ(mapFamilyNameUTF16(*mapping, status, nameOf(longArial)).length, 40u);
  EXPECT_EQ(status, 0u);
  freeFamilyNameMapping(mapping);
  EXPECT_EQ(heap.live, 0u);
}

struct CacheFixture : ::testing::Test {
  HeapServices heap;
  FakeDevicePlatform platform;
  Status status = 0;
  FontCache* cache = nullptr;

  // The fonts are installed under PostScript names because the cache asks the platform for the
  // mapped name; regular "Helvetica" maps to the same text.
  void SetUp() override {
    platform.install(u"Helvetica", outlineFont());
    platform.install(u"Helvetica-Bold", outlineFont());
    // Lacks the 'glyf' table that outlineFont adds, so the font opens but is expected to be
    // refused as unusable.
    platform.install(u"Bitmap Only", minimalTables());
    cache = newFontCache(&heap.services, status, platform, nullptr);
    ASSERT_NE(cache, nullptr);
  }
  void TearDown() override {
    // Must run before the two counts are read. It accepts the null cache that a failed setup
    // leaves.
    freeFontCache(cache);
    EXPECT_EQ(heap.live, 0u);
    EXPECT_EQ(platform.live, 0);
  }
};

TEST_F(CacheFixture, OneFontPerNameAndStyle) {
  const std::u16string helvetica = u"Helvetica";
  // Bold "Helvetica" becomes the key "Helvetica-Bold" with both flags off.
  ZVS_FCM_Font_* bold = getDeviceFont(status, cache, nameOf(helvetica, true));
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(getDeviceFont(status, cache, nameOf(helvetica, true)), bold);
  const std::u16string postScript = u"Helvetica-Bold";
  EXPECT_EQ(getDeviceFont(status, cache, nameOf(postScript)), bold);  // the same key once mapped
  // Three requests so far, one opened font: the repeat and the PostScript name both found the
  // first entry.
  EXPECT_EQ(platform.opened, 1);

  ZVS_FCM_Font_* regular = getDeviceFont(status, cache, nameOf(helvetica));
  ASSERT_NE(regular, nullptr);
  EXPECT_NE(regular, bold);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(bold->source->kind, kDeviceSourceKind);

  FontName key;
  ASSERT_TRUE(findCacheEntryForFont(cache, bold, key));
  EXPECT_EQ(unitsOf(key), u"Helvetica-Bold");
  // The request was bold, but the key holds the style in its name.
  EXPECT_FALSE(key.bold);
  EXPECT_NE(key.name, cache->mapping->buffer);  // the entry's own copy
  EXPECT_FALSE(findCacheEntryForFont(cache, nullptr, key));
}

TEST_F(CacheFixture, FailuresAreReportedAndNotCached) {
  struct Case {
    std::u16string name;
    uint32_t kind;
  } cases[] = {{u"No Such Font", kNotFound}, {u"Bitmap Only", kUnusableFont}};
  for (const Case& c : cases) {
    // The second attempt would not reach the platform if the first had left an entry behind.
    for (int attempt = 0; attempt < 2; ++attempt) {
      // Needs a fresh status each time, since getDeviceFont returns at once when the status is
      // already set and the open count would not move.
      Status own = 0;
      const int opened = platform.opened;
      EXPECT_EQ(getDeviceFont(own, cache, nameOf(c.name)), nullptr);
      EXPECT_EQ(statusKind(own), c.kind);
      EXPECT_EQ(statusComponent(own), kDeviceFontsComponent);
      EXPECT_EQ(platform.opened, opened + 1);  // asked the platform again
      // Matters for "Bitmap Only", which the platform does open and which must be closed again on
      // the failure path.
      EXPECT_EQ(platform.live, 0);
    }
  }
  EXPECT_EQ(cache->entries, nullptr);
}

TEST_F(CacheFixture, APurgeDropsTheCopiedTablesNoReaderHolds) {
  const std::u16string helvetica = u"Helvetica";
  ZVS_FCM_Font_* font = getDeviceFont(status, cache, nameOf(helvetica));
  ASSERT_NE(font, nullptr);
  // Reads the character map first, so the 'cmap' copy is already made and lent out before the
  // purge.
  EXPECT_EQ(FCM_GetGlyphForChar(status, font, 'A'), 1u);
  auto* source = static_cast<DeviceFontSource*>(font->source);
  const uint32_t glyf = fontTag('g', 'l', 'y', 'f'), cmap = fontTag('c', 'm', 'a', 'p');
  int32_t length = 0;
  ASSERT_NE(source->fetchBytes(status, source, 0, glyf, &length), nullptr);
  // Taken after both 'cmap' and 'glyf' were copied; the later counts are measured from here.
  const int copies = platform.copies;
  EXPECT_EQ(FCM_GetGlyphForChar(status, font, 'A'), 1u);
  EXPECT_EQ(platform.copies, copies);  // read from the copy

  // The character map lends its bytes to its subtable for the font's life:
  // that table stays, the others go and are copied again when read.
  purgeFontCaches(cache);
  ASSERT_NE(source->tables, nullptr);
  EXPECT_EQ(source->tables->tag, cmap);
  EXPECT_EQ(source->tables->next, nullptr);
  EXPECT_EQ(FCM_GetGlyphForChar(status, font, 'A'), 1u);
  EXPECT_NE(source->fetchBytes(status, source, 0, glyf, &length), nullptr);
  // Only 'glyf' was copied again. The glyph lookup just above added nothing, as 'cmap' survived
  // the purge.
  EXPECT_EQ(platform.copies, copies + 1);
  EXPECT_EQ(status, 0u);
  // The purge drops table bytes only; the platform's font stays open.
  EXPECT_NE(deviceSourcePlatformFont(font->source), nullptr);
}

TEST(DeviceFontSource, TableSlotsAnswerAbsentTablesWithoutCaching) {
  HeapServices heap;
  FakeDevicePlatform platform;
  platform.install(u"Helvetica", outlineFont());
  Status status = 0;
  DeviceFontSource* source = newDeviceFontSource(&heap.services, status, platform, u"Helvetica");
  ASSERT_NE(source, nullptr);
  const uint32_t glyf = fontTag('g', 'l', 'y', 'f'), gsub = fontTag('G', 'S', 'U', 'B');
  EXPECT_EQ(source->hasTable(status, source, 0, glyf), 1);
  // The four zero bytes that outlineFont stores as 'glyf'.
  EXPECT_EQ(source->tableLength(status, source, 0, glyf), 4);
  EXPECT_EQ(source->hasTable(status, source, 0, gsub), 0);
  // Starts at a value no fetch reports, so the zero below shows that a failed fetch writes the
  // length.
  int32_t length = -1;
  EXPECT_EQ(source->fetchBytes(status, source, 0, gsub, &length), nullptr);
  EXPECT_EQ(length, 0);
  // An absent table leaves no node in the source's list, unlike a fetched one.
  EXPECT_EQ(source->tables, nullptr);
  EXPECT_NE(source->fetchBytes(status, source, 0, glyf, &length), nullptr);
  EXPECT_EQ(length, 4);

  // A set status reads nothing.
  Status failed = failureCode(1, 1, kBadTableRead);
  EXPECT_EQ(source->fetchBytes(failed, source, 0, glyf, &length), nullptr);
  // The length still held 4 from the fetch before, so a set status clears it as well.
  EXPECT_EQ(length, 0);
  EXPECT_EQ(status, 0u);
  source->destroy(source);
  EXPECT_EQ(heap.live, 0u);
  EXPECT_EQ(platform.live, 0);
}

TEST(FontCacheMemory, EveryFailedAllocationIsKindOneAndLeaksNothing) {
  bool completed = false;
  // Each round starts afresh and allows one more allocation, so the failure moves step by step
  // through cache, mapping, source, font and entry until a run succeeds.
  for (long budget = 0; !completed; ++budget) {
    HeapServices heap;
    FakeDevicePlatform platform;
    platform.install(u"ArialMT", outlineFont());
    heap.failAfter = budget;
    Status status = 0;
    FontCache* cache = newFontCache(&heap.services, status, platform, nullptr);
    const std::u16string arial = u"Arial";
    ZVS_FCM_Font_* font = cache != nullptr ? getDeviceFont(status, cache, nameOf(arial)) : nullptr;
    if (font != nullptr) {
      // The glyph lookup belongs to the run: a failure inside it leaves completed false and the
      // budget grows on.
      completed = FCM_GetGlyphForChar(status, font, 'A') == 1 && status == 0;
    }
    if (status != 0) {
      EXPECT_EQ(statusKind(status), kOutOfMemory) << budget;
    }
    freeFontCache(cache);
    EXPECT_EQ(heap.live, 0u) << budget;
    EXPECT_EQ(platform.live, 0) << budget;
    // Ends the test if no budget ever lets a run complete.
    ASSERT_LT(budget, 200);
  }
}

}  // namespace
}  // namespace cts::test
