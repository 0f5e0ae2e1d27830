// Advances, side bearings, vertical origins, device advances, kerning, glyph
// boxes and 'BASE' baselines on hand-made tables.
#include <gtest/gtest.h>

#include "text/engine/font/tests/FontTestSupport.h"

namespace cts {
namespace {

using test::Bytes;
using test::Tables;
using test::withTables;

// Two long metrics (500, 10) and (600, 20), then the side bearings -5 and 7.
std::vector<uint8_t> metricsTable() { return Bytes{}.u16(500).u16(10).u16(600).u16(20).u16(-5).u16(7).data; }

// Glyphs 0 (empty), 1 and 2 with boxes; loca in the short or long form.
void glyphTables(Tables& tables, bool longOffsets) {
  // The two glyph headers (a contour count, then xMin, yMin, xMax, yMax) are padded to 12 bytes
  // each, so the glyphs start at 0 and 12 and the data ends at 24.
  Bytes glyf;
  glyf.u16(1).u16(10).u16(uint16_t(-20)).u16(400).u16(700).zeros(2);
  glyf.u16(1).u16(uint16_t(-3)).u16(0).u16(300).u16(650).zeros(2);
  Bytes loca;
  // Four offsets bound three glyphs, and glyph 0 is empty because its start and end are both 0.
  // The short form stores half the offset (0, 0, 6, 12), so glyph data has to keep an even length.
  for (uint32_t offset : {0u, 0u, 12u, 24u}) longOffsets ? loca.u32(offset) : loca.u16(offset / 2);
  tables.push_back({"glyf", glyf.data});
  tables.push_back({"loca", loca.data});
  // 'head' has to name the loca form written above, or the offsets would be read at the wrong
  // width. Only an existing entry is replaced, so the tables passed in must already hold a 'head'.
  for (auto& [tag, data] : tables)
    if (tag == "head") data = test::headTable(1000, -10, -200, 900, 800, longOffsets ? 1 : 0);
}

// The metrics take 2 * 4 + 2 * 2 = 12 bytes. Glyph 2 finds its bearing at byte 8 and glyph 3 at
// byte 10, and both repeat the advance 600 of the last long metric.
TEST(GlyphMetrics, GlyphsPastTheLongMetricsShareTheLastAdvance) {
  test::OpenFont open(
      test::buildFont(withTables({{"hhea", test::hheaTable(800, -200, 0, 2)}, {"hmtx", metricsTable()}})));
  ASSERT_NE(open.font, nullptr) << std::hex << open.status;
  const struct {
    uint32_t glyph;
    int32_t advance, bearing;
  } cases[] = {{0, 500, 10}, {1, 600, 20}, {2, 600, -5}, {3, 600, 7}};
  Status status = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(FCM_GetAdvance(status, open.font, c.glyph), c.advance) << c.glyph;
    EXPECT_EQ(FCM_GetLeftSideBearing(status, open.font, c.glyph), c.bearing) << c.glyph;
  }
  EXPECT_EQ(status, 0u);
  // The bearing of glyph 4 would start at byte 12, just past the table, so the answer is 0 and the
  // status reports the bad read.
  EXPECT_EQ(FCM_GetLeftSideBearing(status, open.font, 4), 0);
  EXPECT_EQ(statusKind(status), kBadTableRead);
  // Without vertical metrics a glyph is one em high.
  status = 0;
  EXPECT_EQ(FCM_GetVerticalAdvance(status, open.font, 1), 1000);
}

TEST(GlyphMetrics, VerticalOriginsTakeTheFirstRuleThatApplies) {
  // The single record gives glyph 2 the origin 900; a glyph without a record takes the default
  // 880.
  const std::vector<uint8_t> vorg = Bytes{}.u16(1).u16(0).u16(880).u16(1).u16(2).u16(900).data;
  // 'vhea' has the field layout of 'hhea', so the same builder serves. The 2 is again the number
  // of long metrics, and the bearings in 'vmtx' act as top side bearings.
  const std::vector<uint8_t> vhea = test::hheaTable(500, -500, 0, 2, 0x11000);
  Tables trueType = withTables({{"vhea", vhea}, {"vmtx", metricsTable()}});
  glyphTables(trueType, false);
  // The copy is taken once the glyph boxes are in, so this font could also answer with tsb + yMax.
  // Glyph 2 must still give 900 and not -5 + 650 = 645, which proves that 'VORG' is asked first.
  Tables withVorg = trueType;
  withVorg.push_back({"VORG", vorg});
  const Tables cff = withTables({{"CFF ", {1, 0, 4, 1}}, {"vhea", vhea}, {"vmtx", metricsTable()}});
  const struct {
    const char* name;
    Tables tables;
    uint32_t glyph;
    int32_t origin;
  } cases[] = {
      {"VORG record", withVorg, 2, 900},
      {"VORG default", withVorg, 1, 880},
      {"tsb + yMax", trueType, 1, 20 + 700},
      {"tsb + yMax of the trailing array", trueType, 2, -5 + 650},
      {"CFF without VORG: the ideographic top", cff, 1, 723},
  };
  for (const auto& c : cases) {
    test::OpenFont open(test::buildFont(c.tables));
    ASSERT_NE(open.font, nullptr) << c.name << std::hex << open.status;
    Status status = 0;
    EXPECT_EQ(FCM_GetVerticalOrigin(status, open.font, c.glyph), c.origin) << c.name;
    EXPECT_EQ(status, 0u) << c.name;
  }
  test::OpenFont open(test::buildFont(trueType));
  Status status = 0;
  // Glyph 2 lies past the two long metrics, so its vertical advance repeats the last one.
  EXPECT_EQ(FCM_GetVerticalAdvance(status, open.font, 2), 600);
  EXPECT_EQ(FCM_LookupVertOrigin(nullptr, status, 0), 0);
  EXPECT_EQ(statusKind(status), kInvalidInput);
}

TEST(GlyphMetrics, DeviceAdvancesComeFromHdmxOrScale) {
  // Records of 8 bytes (3 glyphs) for 12 and 16 pixels.
  Bytes hdmx;
  // Version, record count, record size. A record is the pixel size, the maximum width, one width
  // per glyph and padding to a multiple of four: 2 + 3 + 3 = 8 bytes.
  hdmx.u16(0).u16(2).u32(8);
  hdmx.u8(12).u8(9).u8(5).u8(6).u8(7).zeros(3);
  hdmx.u8(16).u8(9).u8(8).u8(9).u8(10).zeros(3);
  test::OpenFont open(test::buildFont(withTables(
      {{"hhea", test::hheaTable(800, -200, 0, 2)}, {"hmtx", metricsTable()}, {"hdmx", hdmx.data}})));
  ASSERT_NE(open.font, nullptr);
  // Glyph 0 at 12 pixels would scale to 500 * 12 / 1000 = 6, but its record says 5, so the table
  // goes before scaling. No record exists for 13 pixels, which leaves only the scaled value.
  const struct {
    uint32_t glyph, pixels;
    int32_t advance;
  } cases[] = {
      {0, 12, 5}, {1, 16, 9}, {2, 16, 10}, {0, 13, 7},  // 500 * 13 / 1000 = 6.5, halves up
      {1, 13, 8},                                       // 7.8
      {6, 12, 7},  // a glyph >= record size - 2 is scaled (600 * 12 / 1000 = 7.2)
      {1, 0, 0},
  };
  for (const auto& c : cases) {
    Status status = 0;
    EXPECT_EQ(FCM_GetDeviceAdvance(status, open.font, c.glyph, c.pixels), c.advance)
        << c.glyph << " " << c.pixels;
  }
  // The bare lookup answers -1 for a glyph without an entry, so a miss differs from a width of 0.
  // FCM_GetDeviceAdvance scales in that case, as the {6, 12, 7} row shows.
  EXPECT_EQ(FCM_LookupDeviceWidth(open.font->hdmx, 6, 12), -1);
  EXPECT_EQ(FCM_LookupDeviceWidth(open.font->hdmx, 2, 16), 10);
}

// An older-form subtable (version 0, 16-bit length) of format 0 pairs.
std::vector<uint8_t> oldPairs(uint32_t coverage, std::vector<std::tuple<uint16_t, uint16_t, int16_t>> pairs) {
  // The length counts a 6-byte subtable header, 8 bytes of pair count and search fields, and 6
  // bytes per pair: two pairs make 26. The three search fields stay 0.
  Bytes b;
  b.u16(0)
      .u16(14 + 6 * uint32_t(pairs.size()))
      .u16(coverage)
      .u16(uint32_t(pairs.size()))
      .u16(0)
      .u16(0)
      .u16(0);
  // Pairs are written in the order given. The format wants them ascending by left and then right
  // glyph, so callers have to list them sorted.
  for (const auto& [l, r, v] : pairs) b.u16(l).u16(r).u16(uint16_t(v));
  return b.data;
}

std::vector<uint8_t> oldKern(const std::vector<std::vector<uint8_t>>& subtables) {
  Bytes b;
  // The older header holds version and subtable count in 16 bits each; the newer one below uses 32
  // bits for both, with version 0x10000.
  b.u16(0).u16(uint32_t(subtables.size()));
  for (const auto& s : subtables) b.append(s);
  return b.data;
}

// A newer-form table of one format 2 subtable: left glyphs 1..2 in classes
// 0 and 2 (row width 4), right glyphs 5..6 in classes 0 and 2.
std::vector<uint8_t> newKernFormat2(uint32_t coverage) {
  Bytes s;
  s.u32(0).u16(coverage).u16(0);
  s.u16(4).u16(16).u16(24).u16(32);  // row width, left, right, array from subtable start
  // A left value already includes the start of the array and of its row, and a right value is a
  // byte offset within the row. Pair (2, 6) reads at 36 + 2 = 38, which holds -33; pair (1, 5)
  // reads at 32 + 0, which holds 0.
  s.u16(1).u16(2).u16(32).u16(36);   // left class table at 16: values are array offsets
  s.u16(5).u16(2).u16(0).u16(2);     // right class table at 24
  s.u16(0).u16(uint16_t(-11)).u16(uint16_t(-22)).u16(uint16_t(-33));  // array at 32
  // The length field counts the whole subtable including its header, so it can be filled in only
  // after the last value is written: 40 bytes here.
  s.put32(0, uint32_t(s.size()));
  Bytes b;
  b.u32(0x10000).u32(1).append(s.data);
  return b.data;
}

TEST(GlyphMetrics, KerningReadsBothHeaderFormsAndBothFormats) {
  // In the older form coverage bit 0 means horizontal, bit 1 minimum values and bit 2
  // cross-stream, so 0x0005 and 0x0003 drop out and only -20 remains of the three subtables. In
  // the newer form bit 15 means vertical and the low byte is the format.
  const struct {
    const char* name;
    std::vector<uint8_t> kern;
    int32_t left, right, x;
  } cases[] = {
      {"format 0 pair", oldKern({oldPairs(0x0001, {{1, 2, -50}, {3, 4, 10}})}), 1, 2, -50},
      {"format 0 miss", oldKern({oldPairs(0x0001, {{1, 2, -50}, {3, 4, 10}})}), 2, 1, 0},
      {"two usable subtables add",
       oldKern({oldPairs(0x0001, {{1, 2, -50}}), oldPairs(0x0001, {{1, 2, -20}})}), 1, 2, -70},
      {"cross-stream and minimum subtables are skipped",
       oldKern({oldPairs(0x0005, {{1, 2, -50}}), oldPairs(0x0003, {{1, 2, -7}}),
                oldPairs(0x0001, {{1, 2, -20}})}),
       1, 2, -20},
      {"format 2 classes", newKernFormat2(0x0002), 2, 6, -33},
      {"format 2 first classes", newKernFormat2(0x0002), 1, 5, 0},
      {"format 2 right outside its table", newKernFormat2(0x0002), 2, 7, 0},
      {"format 2 left outside its table", newKernFormat2(0x0002), 3, 6, 0},
      {"a vertical subtable is skipped", newKernFormat2(0x8002), 2, 6, 0},
  };
  for (const auto& c : cases) {
    test::OpenFont open(test::buildFont(withTables({{"kern", c.kern}})));
    ASSERT_NE(open.font, nullptr) << c.name;
    Status status = 0;
    // Both outputs start at 1, so an expected 0 passes only if the call really writes it.
    int32_t x = 1, y = 1;
    FCM_GetKerning(status, open.font, c.left, c.right, &x, &y);
    EXPECT_EQ(x, c.x) << c.name;
    EXPECT_EQ(y, 0) << c.name;
    EXPECT_EQ(status, 0u) << c.name;
  }
  // These fonts are still created; the bad 'kern' shows only when a pair is asked for. The
  // zero-length row claims 0xffffffff subtables, and a walk that steps by the length would never
  // move on. The last row claims 900 pairs but ends right after the count.
  const struct {
    const char* name;
    std::vector<uint8_t> kern;
    int32_t left;
    uint32_t kind;
  } failures[] = {
      {"an unknown header", Bytes{}.u32(0x20000).u32(0).data, 1, kUnusableFont},
      {"a negative glyph", oldKern({oldPairs(1, {{1, 2, -50}})}), -1, kInvalidInput},
      {"a zero-length subtable", Bytes{}.u32(0x10000).u32(0xffffffff).u32(0).u16(0).u16(0).data, 1,
       kUnusableFont},
      {"pairs past the table", Bytes{}.u16(0).u16(1).u16(0).u16(14).u16(1).u16(900).data, 1, kBadTableRead},
  };
  for (const auto& c : failures) {
    test::OpenFont open(test::buildFont(withTables({{"kern", c.kern}})));
    ASSERT_NE(open.font, nullptr) << c.name;
    Status status = 0;
    int32_t x = 1, y = 1;
    FCM_GetKerning(status, open.font, c.left, 2, &x, &y);
    EXPECT_EQ(x, 0) << c.name;
    EXPECT_EQ(statusKind(status), c.kind) << c.name;
  }
}

TEST(GlyphMetrics, GlyphBoxesReadBothLocaForms) {
  for (bool longOffsets : {false, true}) {
    Tables tables = test::minimalTables();
    glyphTables(tables, longOffsets);
    test::OpenFont open(test::buildFont(tables));
    ASSERT_NE(open.font, nullptr);
    ASSERT_NE(open.font->glyphBoxes, nullptr);
    const struct {
      uint32_t glyph;
      std::vector<int32_t> box;
    } cases[] = {{0, {0, 0, 0, 0}}, {1, {10, -20, 400, 700}}, {2, {-3, 0, 300, 650}}};
    for (const auto& c : cases) {
      Status status = 0;
      // The 9s are no valid answer in these cases, so the empty glyph 0 passes only if four zeros
      // are stored.
      std::vector<int32_t> box(4, 9);
      FCM_GetGlyphBox(status, open.font->glyphBoxes, open.font->indexToLocFormat, c.glyph, &box[0], &box[1],
                      &box[2], &box[3]);
      EXPECT_EQ(box, c.box) << c.glyph << " long " << longOffsets;
      EXPECT_EQ(status, 0u);
    }
    Status status = 0;
    std::vector<int32_t> box(4, 9);
    // Glyph 3 needs a fifth loca entry for its end, and the table has four. The box is cleared as
    // well as the status set, so a caller never keeps old values.
    FCM_GetGlyphBox(status, open.font->glyphBoxes, open.font->indexToLocFormat, 3, &box[0], &box[1], &box[2],
                    &box[3]);
    EXPECT_EQ(statusKind(status), kBadTableRead);
    EXPECT_EQ(box, std::vector<int32_t>(4, 0));
  }
  Status status = 0;
  int32_t a, b, c, d;
  FCM_GetGlyphBox(status, nullptr, 0, 1, &a, &b, &c, &d);
  EXPECT_EQ(status, failureCode(1, kGlyphBoxModule, kInvalidInput));
}

// A 'BASE' table with a horizontal axis: tags (romn, ideo, idtp) and one
// 'DFLT' script whose coordinates have the given formats.
std::vector<uint8_t> baseTable(int16_t roman, int16_t ideo, int16_t top, uint32_t topFormat = 1,
                               uint32_t version = 1) {
  Bytes b;
  // Offsets count from the table that holds them: the axis at 8 puts its tag list at 8 + 4 = 12
  // and its script list at 8 + 18 = 26.
  b.u16(version).u16(0).u16(8).u16(0);  // horizontal axis at 8, no vertical axis
  b.u16(4).u16(18);                     // axis: BaseTagList at +4, BaseScriptList at +18
  b.u16(3).tag("romn").tag("ideo").tag("idtp");
  b.u16(1).tag("DFLT").u16(8);              // script list at 26; script at 34
  b.u16(4).u16(0);                          // BaseScript: BaseValues at +4, no default min/max
  b.u16(0).u16(3).u16(10).u16(14).u16(18);  // BaseValues at 38: coords at +10, +14, +18
  b.u16(1).u16(uint16_t(roman));
  b.u16(2).u16(uint16_t(ideo));
  // All coordinate formats begin with the format and the coordinate. The two zero words after them
  // give format 3 an empty device offset; this coordinate starts at 38 + 18 = 56.
  b.u16(topFormat).u16(uint16_t(top)).u16(0).u16(0);
  return b.data;
}

TEST(GlyphMetrics, BaselinesComeFromBaseWithDefaults) {
  const auto row = [](ZVS_FCM_Font_* font, int vertical) {
    Status status = 0;
    std::vector<int32_t> values;
    for (uint32_t i = 0; i < kBaselineCount; ++i)
      values.push_back(FCM_GetBaseline(status, font, i, vertical));
    return values;
  };
  // Without 'BASE': ascender 723 and descender -272 of the em defaults.
  test::OpenFont plain(test::buildFont(test::minimalTables()));
  ASSERT_NE(plain.font, nullptr);
  // The second value is the middle of the first and third: (723 - 272) / 2 = 225.5, cut to 225.
  // The fourth is the roman baseline, 0 by default.
  EXPECT_EQ(row(plain.font, 0), (std::vector<int32_t>{723, 225, -272, 0, 723, -272}));
  // Vertical values are measured from the descender, so each is the horizontal one plus 272: 225 +
  // 272 = 497.
  EXPECT_EQ(row(plain.font, 1), (std::vector<int32_t>{995, 497, 0, 272, 995, 0}));

  // Format 3 answers its coordinate without the device adjustment.
  test::OpenFont based(test::buildFont(withTables({{"BASE", baseTable(5, -120, 880, 3)}})));
  ASSERT_NE(based.font, nullptr) << std::hex << based.status;
  // The middle is now (880 - 120) / 2 = 380. The last two values are the defaults moved by the
  // roman baseline of 5: 723 + 5 and -272 + 5.
  EXPECT_EQ(row(based.font, 0), (std::vector<int32_t>{880, 380, -120, 5, 728, -267}));
  int32_t vb, hb, vt, ht;
  Status status = 0;
  FCM_GetIdeographicBaselines(status, based.font, &vb, &hb, &vt, &ht);
  // The table has no vertical axis, so the vertical pair comes from the em defaults while the
  // horizontal pair comes from 'BASE'.
  EXPECT_EQ(std::vector<int32_t>({vb, hb, vt, ht}), std::vector<int32_t>({272 - 272, -120, 272 + 723, 880}));
  int32_t coordinate = 1;
  EXPECT_EQ(FCM_FindBaseCoordinate(nullptr, status, based.font->gsub, fontTag('l', 'a', 't', 'n'),
                                   fontTag('r', 'o', 'm', 'n'), 0, &coordinate),
            0);
  EXPECT_EQ(statusKind(status), kInvalidInput);
  status = 0;
  // Six baselines exist, numbered 0 to 5, so 6 is the first index refused.
  EXPECT_EQ(FCM_GetBaseline(status, based.font, 6, 0), 0);
  EXPECT_EQ(statusKind(status), kInvalidInput);

  // Unlike a bad 'kern', a bad 'BASE' already stops the creation of the font, and the status names
  // the module that refused it.
  const struct {
    const char* name;
    std::vector<uint8_t> base;
  } broken[] = {{"version 2", baseTable(0, 0, 0, 1, 2)}, {"coordinate format 4", baseTable(0, 0, 0, 4)}};
  for (const auto& c : broken) {
    test::OpenFont open(test::buildFont(withTables({{"BASE", c.base}})));
    EXPECT_EQ(open.font, nullptr) << c.name;
    EXPECT_EQ(statusKind(open.status), kUnusableFont) << c.name;
    EXPECT_EQ(statusComponent(open.status), kBaseModule) << c.name;
  }
}

}  // namespace
}  // namespace cts
