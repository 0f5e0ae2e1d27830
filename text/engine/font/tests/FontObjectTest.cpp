// Font creation: font-wide values and their defaults, the outline tables it
// opens, client data, the tool-version test and the missing-glyph font.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "text/engine/font/tests/FontTestSupport.h"

namespace cts {
namespace {

using test::Bytes;
using test::Tables;
using test::withTables;

// Packs ascender, descender and line gap into one vector, so a single EXPECT_EQ compares and
// prints all three. The status is local and dropped, so a failing call shows up through the
// numbers alone.
std::vector<int32_t> lineMetrics(ZVS_FCM_Font_* font) {
  Status status = 0;
  int32_t a, d, g;
  FCM_GetLineMetrics(status, font, &a, &d, &g);
  return {a, d, g};
}

TEST(FontObject, LineMetricsFollowOs2HheaAndTheEmDefaults) {
  const struct {
    const char* name;
    Tables extra;
    std::vector<int32_t> metrics;
    // Checked apart from the metrics because the field follows hhea even when OS/2 supplies the
    // line metrics: the third row expects -300 from the getter but -210 here. Without hhea it is
    // the default -272, whatever OS/2 says.
    int32_t hheaDescender;
  } cases[] = {
      {"no OS/2 and no hhea", {}, {723, -272, 200}, -272},
      {"hhea only", {{"hhea", test::hheaTable(800, -210, 33, 0)}}, {800, -210, 33}, -210},
      {"OS/2 over hhea",
       {{"hhea", test::hheaTable(800, -210, 33, 0)}, {"OS/2", test::os2Table(700, -300, 90)}},
       {700, -300, 90},
       -210},
      {"OS/2 with typoDescender >= typoAscender falls back to hhea",
       {{"hhea", test::hheaTable(800, -210, 33, 0)}, {"OS/2", test::os2Table(700, 700, 90)}},
       {800, -210, 33},
       -210},
      {"a positive typoDescender is negated",
       {{"hhea", test::hheaTable(800, -210, 33, 0)}, {"OS/2", test::os2Table(700, 250, 90)}},
       {700, -250, 90},
       -210},
      {"OS/2 without hhea keeps its sign", {{"OS/2", test::os2Table(700, 250, 90)}}, {700, 250, 90}, -272},
  };
  for (const auto& c : cases) {
    test::OpenFont open(test::buildFont(withTables(c.extra)));
    ASSERT_NE(open.font, nullptr) << c.name << std::hex << open.status;
    EXPECT_EQ(lineMetrics(open.font), c.metrics) << c.name;
    EXPECT_EQ(open.font->hheaDescender, c.hheaDescender) << c.name;
  }
}

TEST(FontObject, ScriptAndStrikeoutValuesComeFromOs2OrDefaults) {
  // Collects the getters' results in a fixed order: subscript in 0 to 3, superscript in 4 to 7,
  // strikeout in 8 and 9, underline in 10 and 11. Both expected lists below rely on that order.
  const auto values = [](ZVS_FCM_Font_* font) {
    Status status = 0;
    std::vector<int32_t> v(12);
    FCM_GetSubscript(status, font, &v[0], &v[1], &v[2], &v[3]);
    FCM_GetSuperscript(status, font, &v[4], &v[5], &v[6], &v[7]);
    FCM_GetStrikeout(status, font, &v[8], &v[9]);
    FCM_GetUnderline(status, font, &v[10], &v[11]);
    return v;
  };
  // The defaults in 2048ths of a 1000-unit em, (value * 1000 + 1024) / 2048.
  test::OpenFont plain(test::buildFont(test::minimalTables()));
  ASSERT_NE(plain.font, nullptr);
  // The last two zeros are the underline: it comes from 'post', which this font lacks, and unlike
  // the strikeout values it has no default derived from the em.
  EXPECT_EQ(values(plain.font), (std::vector<int32_t>{600, 650, 0, 75, 600, 650, 0, 350, 262, 50, 0, 0}));
  // os2Table stores each word's offset as its value.
  const std::vector<uint8_t> post = Bytes{}.u32(0x30000).u32(0).u16(uint16_t(-75)).u16(50).zeros(20).data;
  // In the 'post' bytes the underline position -75 sits at offset 8 and its thickness 50 at offset
  // 10, after two 32-bit words.
  test::OpenFont os2(test::buildFont(withTables({{"OS/2", test::os2Table(700, -300, 90)}, {"post", post}})));
  ASSERT_NE(os2.font, nullptr);
  // Subscript reads offsets 10 to 16 and superscript 18 to 24. Strikeout comes out as 28, 26
  // because the getter gives the position first, while OS/2 stores the size at 26 and the position
  // at 28.
  EXPECT_EQ(values(os2.font), (std::vector<int32_t>{10, 12, 14, 16, 18, 20, 22, 24, 28, 26, -75, 50}));
}

TEST(FontObject, WrongVersionsAndMissingHeadFail) {
  const struct {
    const char* name;
    // The full table list, not an addition to the minimal one. Rows that replace or drop 'head'
    // start from minimalTables()[0], which is the cmap, so the font never holds two 'head' tables.
    Tables tables;
    Status status;
  } cases[] = {
      {"head version 2",
       {test::minimalTables()[0],
        {"head",
         [] {
           Bytes b{test::headTable()};
           b.put16(0, 2);
           return b.data;
         }()}},
       failureCode(1, kHeadModule, kUnusableFont)},
      {"hhea version 2", withTables({{"hhea", test::hheaTable(1, 2, 3, 0, 0x20000)}}),
       failureCode(1, kHheaModule, kUnusableFont)},
      {"no head", {test::minimalTables()[0]}, failureCode(1, kFontObjectModule, kUnusableFont)},
      {"a truncated head",
       {test::minimalTables()[0],
        {"head",
         [] {
           auto head = test::headTable();
           // Forty bytes keep the version, the units per em at 18 and the box minimum at 36 and
           // 38, but lose xMax at 40 and everything after it. The failure therefore comes from the
           // table reader and not from the version check.
           head.resize(40);
           return head;
         }()}},
       failureCode(1, kTableReaderModule, kBadTableRead)},
  };
  for (const auto& c : cases) {
    test::OpenFont open(test::buildFont(c.tables));
    EXPECT_EQ(open.font, nullptr) << c.name;
    // Kind and component are compared separately, so the first argument given to failureCode in
    // the rows above plays no part in the result.
    EXPECT_EQ(statusKind(open.status), statusKind(c.status)) << c.name << std::hex << " " << open.status;
    EXPECT_EQ(statusComponent(open.status), statusComponent(c.status)) << c.name;
    // The one live block is the source, which OpenFont still owns. Whatever FCM_NewFont allocated
    // before it failed must already be released.
    EXPECT_EQ(open.heap.live, 1u) << c.name;
  }
  Status status = 0;
  test::HeapServices heap;
  // A zeroed source has no callbacks to ask for tables, so FCM_NewFont has to refuse it as invalid
  // input before using it.
  FCM_FontSource empty{};
  EXPECT_EQ(FCM_NewFont(&heap.services, status, &empty, 0), nullptr);
  EXPECT_EQ(statusKind(status), kInvalidInput);
}

TEST(FontObject, TrueTypeOutlinesWinOverCffAndNeedBothTables) {
  // Four bytes are enough because creating the font does not read the CFF data, as the last check
  // of this test shows.
  const std::vector<uint8_t> cff{1, 0, 4, 1};
  // Two short offsets, both 0, describe one glyph with an empty outline. That matches the glyph
  // count of 1 in the six-byte 'maxp' below, since loca holds one entry more than there are
  // glyphs.
  const std::vector<uint8_t> loca = Bytes{}.u16(0).u16(0).data;
  const std::vector<uint8_t> glyf(4);
  test::OpenFont both(test::buildFont(
      withTables({{"CFF ", cff}, {"glyf", glyf}, {"loca", loca}, {"maxp", {0, 0, 0x50, 0, 0, 1}}})));
  ASSERT_NE(both.font, nullptr);
  EXPECT_EQ(FCM_HasCFFOutlines(both.font), 0);
  EXPECT_NE(both.font->glyphBoxes, nullptr);
  EXPECT_NE(both.font->maxp, nullptr);
  // Leaves out 'loca', and 'maxp' with it. The 'glyf' table is present in the bytes, yet the font
  // must not keep it: glyf stays null and the font falls back to CFF.
  test::OpenFont noLoca(test::buildFont(withTables({{"CFF ", cff}, {"glyf", glyf}})));
  ASSERT_NE(noLoca.font, nullptr);
  EXPECT_EQ(FCM_HasCFFOutlines(noLoca.font), 1);
  EXPECT_EQ(FCM_GetCFFTable(noLoca.font), noLoca.font->cff);
  EXPECT_EQ(noLoca.font->glyphBoxes, nullptr);
  EXPECT_EQ(noLoca.font->glyf, nullptr);
  // Tables are opened, but their bytes stay unread until used.
  EXPECT_EQ(noLoca.font->cff->bytes, nullptr);
}

// A 'name' table with one version string (platform 1, encoding 0, language 0).
std::vector<uint8_t> nameTable(const std::string& version) {
  Bytes b;
  // Strings start at 30, after the 6-byte header and two 12-byte records.
  b.u16(0).u16(2).u16(6 + 24);
  // A Windows record with the same name id 5 comes first and holds "xy" in UTF-16. The test must
  // pass over it to reach the Macintosh record, whose string starts 4 bytes into the storage.
  b.u16(3).u16(1).u16(0x409).u16(5).u16(4).u16(0);
  b.u16(1).u16(0).u16(0).u16(5).u16(uint32_t(version.size())).u16(4);
  b.u8(0).u8('x').u8(0).u8('y');
  for (char c : version) b.u8(uint8_t(c));
  return b.data;
}

TEST(FontObject, ToolVersionTestReadsTheVersionString) {
  // Several rows are near misses of each other: Core 1.0.22 passes where 1.0.12 does not, and the
  // same library name counts or not depending on the characters around it.
  const struct {
    std::string version;
    int result;
  } cases[] = {
      {"OTF 1.016;PS 001.001;Core 1.0.35", 1},
      {"OTF 1.016;PS 001.001;Core 1.0.22;makeotf", 1},
      {"OTF 1.016;PS 001.001;Core 1.0.12", 0},
      {"OTF;PS 001.001;Core 1.0.35x", 0},  // ';' right after "OTF"
      {"Version 2.0;Core 3.1;tallowfont.lib 1", 1},
      {"Version 2.0;Core 3.1; tallowfont.lib", 0},
      {"Core 1.0.35;", 0},  // shorter than 16 bytes
      {"Version 1.00 without a core", 0},
  };
  for (const auto& c : cases) {
    test::OpenFont open(test::buildFont(withTables({{"name", nameTable(c.version)}})));
    ASSERT_NE(open.font, nullptr) << c.version;
    EXPECT_EQ(FCM_TestToolVersion(open.font), c.result) << c.version;
    // The answer is also stored in the font, so the field must agree with the return value once
    // the call has been made.
    EXPECT_EQ(open.font->toolVersion, c.result);
    // No range on the name table may stay held after the test, since a held range would pin its
    // bytes.
    EXPECT_EQ(open.font->name->rangeCount, 0);
  }
  // A string that runs past the table gives 0.
  Bytes lying{nameTable("OTF 1.016;PS 001.001;Core 1.0.35")};
  // Offset 26 is the length word of the second record: 6 for the header, 12 for the first record,
  // 8 into the next. The table has 66 bytes, so a string of 500 cannot fit.
  lying.put16(6 + 12 + 8, 500);
  test::OpenFont open(test::buildFont(withTables({{"name", lying.data}})));
  EXPECT_EQ(FCM_TestToolVersion(open.font), 0);
  test::OpenFont none(test::buildFont(test::minimalTables()));
  EXPECT_EQ(FCM_TestToolVersion(none.font), 0);
}

struct ReleaseLog {
  // Each entry is the data being released and the data that takes its place, in call order.
  std::vector<std::pair<void*, void*>> calls;
};
ReleaseLog* gLog = nullptr;  // the callback takes no context of its own

TEST(FontObject, ClientDataIsReleasedOnReplaceAndFree) {
  ReleaseLog log;
  gLog = &log;
  const FCM_ClientRelease release = [](void* data, void* newData, void*) {
    gLog->calls.emplace_back(data, newData);
  };
  int first = 1, second = 2;
  {
    // The inner scope ends the font's life before the log is compared, so the release made by
    // FCM_FreeFont is included.
    test::OpenFont open(test::buildFont(test::minimalTables()));
    FCM_SetClientData(open.font, &first, release);
    // Setting data on a font that had none replaces nothing, so no release is due.
    EXPECT_TRUE(log.calls.empty());
    FCM_SetClientData(open.font, &second, release);
    EXPECT_EQ(FCM_GetClientData(open.font), &second);
  }
  // Replacing passes the new pointer along with the old one; freeing the font passes null as the
  // new data.
  const std::vector<std::pair<void*, void*>> expected{{&first, &second}, {&second, nullptr}};
  EXPECT_EQ(log.calls, expected);
  // The log is a local, so the global must not keep pointing at it after the test.
  gLog = nullptr;
}

TEST(FontObject, TheMissingGlyphFontMapsNothing) {
  test::HeapServices heap;
  // One status word runs through all the getters below and is checked once after the lookups, so a
  // failure in any of them is still seen there.
  Status status = 0;
  FCM_FontSource* source = FCM_NewBuiltinNotdefSource(&heap.services, status);
  ASSERT_NE(source, nullptr);
  ZVS_FCM_Font_* font = FCM_NewFont(&heap.services, status, source, 0);
  ASSERT_NE(font, nullptr) << std::hex << status;
  EXPECT_EQ(FCM_GetUnitsPerEm(status, font), 1000);
  EXPECT_EQ(lineMetrics(font), (std::vector<int32_t>{678, -322, 200}));
  EXPECT_EQ(font->hheaDescender, -322);
  std::vector<int32_t> box(4);
  FCM_GetFontBox(status, font, &box[0], &box[1], &box[2], &box[3]);
  EXPECT_EQ(box, (std::vector<int32_t>{0, 0, 500, 700}));
  int32_t position, size;
  FCM_GetUnderline(status, font, &position, &size);
  EXPECT_EQ(position, -75);
  EXPECT_EQ(size, 50);
  EXPECT_EQ(FCM_GetAdvance(status, font, 0), 500);
  EXPECT_EQ(FCM_GetVerticalAdvance(status, font, 0), 700);
  EXPECT_EQ(FCM_GetVerticalOrigin(status, font, 0), 700);
  EXPECT_EQ(FCM_HasCFFOutlines(font), 1);
  EXPECT_EQ(font->symbol, 0u);
  EXPECT_EQ(font->charMap->records[0].platform, 3);
  EXPECT_EQ(font->charMap->records[0].encoding, 1);
  EXPECT_EQ(font->subtable->format, 4u);
  // A step of 7 keeps the scan to about 159,000 lookups and, being odd, still reaches every low
  // byte value.
  for (uint32_t code = 0; code < 0x110000; code += 7) ASSERT_EQ(FCM_GetGlyphForChar(status, font, code), 0u);
  EXPECT_EQ(status, 0u);

  // FreeType opens the same bytes and finds the one glyph of the CFF font "NotDef".
  auto* memory = static_cast<FCM_MemorySource*>(source);
  const std::string bytes(reinterpret_cast<const char*>(memory->fontBytes), memory->fontLength);
  EXPECT_NE(bytes.find("NotDef"), std::string::npos);
  // Pins the exact size of the built-in font, so a change to its bytes has to be made here too.
  EXPECT_EQ(memory->fontLength, 724u);
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face = nullptr;
  // FreeType reads from this buffer without copying it, so the face must be closed before the
  // source that owns the bytes is destroyed.
  ASSERT_EQ(FT_New_Memory_Face(library, memory->fontBytes, FT_Long(memory->fontLength), 0, &face), 0);
  EXPECT_EQ(face->num_glyphs, 1);
  EXPECT_EQ(FT_Load_Glyph(face, 0, FT_LOAD_NO_SCALE), 0);
  EXPECT_EQ(face->glyph->outline.n_contours, 5);
  EXPECT_EQ(FT_Get_Char_Index(face, 'A'), 0u);
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  // The font goes before the source it was opened on, the same order OpenFont uses. Zero live
  // blocks then shows that both returned all they took.
  FCM_FreeFont(font);
  source->destroy(source);
  EXPECT_EQ(heap.live, 0u);
  // With a failure already in the status word, the call must return null, unlike the table
  // readers, which read regardless.
  status = 1;
  EXPECT_EQ(FCM_NewBuiltinNotdefSource(&heap.services, status), nullptr);
}

}  // namespace
}  // namespace cts
