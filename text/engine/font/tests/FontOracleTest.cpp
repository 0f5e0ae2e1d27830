// The font object on the installed DejaVu and Noto fonts against two
// independent readers: python3-fonttools (font_oracle.py) for the table
// values, and FreeType for character lookups, unscaled advances and kerning.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cstdio>
#include <map>
#include <unistd.h>

#include "base/tests/ExternalTool.h"
#include "text/engine/font/tests/FontTestSupport.h"

namespace cts {
namespace {

struct Oracle {
  std::map<std::string, std::vector<int64_t>> values;
  std::map<uint32_t, uint32_t> cmap;
  // Indexed by glyph: the advance first, the left side bearing second.
  std::vector<std::pair<int32_t, int32_t>> hmtx;
  std::map<std::pair<uint32_t, uint32_t>, int32_t> kern;
};

// Runs the script and sorts its lines by their first field. Lines other than cmap, hmtx and kern
// hold one table's values each and are stored whole under that name. The script's error output is
// discarded, so a failed run shows up as empty maps, which the caller must check.
Oracle readOracle(const std::string& path, int index) {
  Oracle o;
  const auto lines =
      base::test::runToolLines("/usr/bin/python3 " PLUMO_TEST_SCRIPTS "/font_oracle.py values " + path + " " +
                               std::to_string(index) + " 2>/dev/null");
  for (const auto& line : lines) {
    auto fields = base::test::splitFields(line);
    std::vector<int64_t> numbers;
    // Starts at 1 because field 0 is the line's name; the rest must be integers, or std::stoll
    // throws.
    for (size_t i = 1; i < fields.size(); ++i) numbers.push_back(std::stoll(fields[i]));
    if (fields[0] == "cmap") {
      o.cmap[uint32_t(numbers[0])] = uint32_t(numbers[1]);
    } else if (fields[0] == "hmtx") {
      // The glyph number in numbers[0] is not used. The position in the vector stands for it, so
      // the script has to print these lines in glyph order from 0.
      o.hmtx.emplace_back(int32_t(numbers[1]), int32_t(numbers[2]));
    } else if (fields[0] == "kern") {
      o.kern[{uint32_t(numbers[0]), uint32_t(numbers[1])}] = int32_t(numbers[2]);
    } else {
      o.values[fields[0]] = numbers;
    }
  }
  return o;
}

// Owns a FreeType library and one face. The constructor cannot use ASSERT, which returns from the
// function, so a failed open leaves face null and the caller tests for it.
struct FreeTypeFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  FreeTypeFace(const std::string& path, int index) {
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_EQ(FT_New_Face(library, path.c_str(), index, &face), 0) << path;
  }
  ~FreeTypeFace() {
    // The face goes first, because closing the library also destroys the faces that belong to it.
    if (face != nullptr) FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
};

void compareWithOracles(const std::string& path, uint32_t index) {
  SCOPED_TRACE(path + " #" + std::to_string(index));
  const Oracle oracle = readOracle(path, int(index));
  // Stops when the script gave no output. Without this the cmap loop would pass by comparing
  // nothing, and the at() calls would throw.
  ASSERT_FALSE(oracle.cmap.empty());
  test::OpenFont open(test::readFile(path), index);
  ASSERT_NE(open.font, nullptr) << std::hex << open.status;
  ZVS_FCM_Font_* font = open.font;
  Status status = 0;

  const auto& head = oracle.values.at("head");
  EXPECT_EQ(FCM_GetUnitsPerEm(status, font), head[0]);
  EXPECT_EQ(font->headFlags, head[1]);
  int32_t box[4];
  FCM_GetFontBox(status, font, &box[0], &box[1], &box[2], &box[3]);
  // Both sides are widened to int64_t so that the vectors have the same type. The head values run:
  // units per em, flags, four box edges, indexToLocFormat.
  EXPECT_EQ(std::vector<int64_t>(box, box + 4), std::vector<int64_t>(head.begin() + 2, head.begin() + 6));
  EXPECT_EQ(font->indexToLocFormat, head[6]);

  const auto& hhea = oracle.values.at("hhea");
  const auto& os2 = oracle.values.at("os2");
  // The same choice the font makes: OS/2 metrics count if the descender lies below the ascender.
  // With 700 and -300 they are used; with 700 and 700 the hhea values are.
  const bool typo = os2[1] < os2[0];
  int32_t line[3];
  FCM_GetLineMetrics(status, font, &line[0], &line[1], &line[2]);
  EXPECT_EQ(line[0], typo ? os2[0] : hhea[0]);
  EXPECT_EQ(line[1], typo ? os2[1] : hhea[1]);
  EXPECT_EQ(line[2], typo ? os2[2] : hhea[2]);
  EXPECT_EQ(font->hheaDescender, hhea[1]);
  int32_t script[8];
  FCM_GetSubscript(status, font, &script[0], &script[1], &script[2], &script[3]);
  FCM_GetSuperscript(status, font, &script[4], &script[5], &script[6], &script[7]);
  EXPECT_EQ(std::vector<int64_t>(script, script + 8),
            std::vector<int64_t>(os2.begin() + 3, os2.begin() + 11));
  int32_t strike[2], under[2];
  FCM_GetStrikeout(status, font, &strike[0], &strike[1]);
  FCM_GetUnderline(status, font, &under[0], &under[1]);
  // The script lists size before position, as the table does, while the getter returns position
  // first, hence 12 and then 11.
  EXPECT_EQ(strike[0], os2[12]);
  EXPECT_EQ(strike[1], os2[11]);
  EXPECT_EQ(under[0], oracle.values.at("post")[0]);
  EXPECT_EQ(under[1], oracle.values.at("post")[1]);

  // Every mapped code as fonttools reads the chosen subtable, and every code
  // point as FreeType maps it.
  for (const auto& [code, glyph] : oracle.cmap)
    ASSERT_EQ(FCM_GetGlyphForChar(status, font, code), glyph) << code;
  FreeTypeFace ft(path, int(index));
  ASSERT_NE(ft.face, nullptr);
  // Covers unmapped codes as well, where both sides must give glyph 0; the loop over the oracle's
  // cmap sees mapped codes only.
  for (uint32_t code = 0; code < 0x110000; ++code)
    ASSERT_EQ(FCM_GetGlyphForChar(status, font, code), FT_Get_Char_Index(ft.face, code)) << code;

  // Ties the vector's length to the glyph count, so each glyph has an entry and indexing by glyph
  // below is valid.
  ASSERT_EQ(oracle.hmtx.size(), size_t(ft.face->num_glyphs));
  for (uint32_t glyph = 0; glyph < oracle.hmtx.size(); ++glyph) {
    FT_Fixed advance = 0;
    // FT_LOAD_NO_SCALE gives the advance in font units, so it can be compared directly and no size
    // has to be set on the face.
    ASSERT_EQ(FT_Get_Advance(ft.face, glyph, FT_LOAD_NO_SCALE, &advance), 0);
    ASSERT_EQ(FCM_GetAdvance(status, font, glyph), oracle.hmtx[glyph].first) << glyph;
    ASSERT_EQ(FCM_GetAdvance(status, font, glyph), advance) << glyph;
    ASSERT_EQ(FCM_GetLeftSideBearing(status, font, glyph), oracle.hmtx[glyph].second) << glyph;
  }

  EXPECT_EQ(FCM_HasKernTable(font) != 0, !oracle.kern.empty());
  for (const auto& [pair, value] : oracle.kern) {
    // Both start at 1 so that an output the call never writes is not mistaken for a kerning of 0.
    int32_t x = 1, y = 1;
    FCM_GetKerning(status, font, int32_t(pair.first), int32_t(pair.second), &x, &y);
    FT_Vector vector{};
    ASSERT_EQ(FT_Get_Kerning(ft.face, pair.first, pair.second, FT_KERNING_UNSCALED, &vector), 0);
    ASSERT_EQ(x, value) << pair.first << " " << pair.second;
    ASSERT_EQ(x, vector.x) << pair.first << " " << pair.second;
    ASSERT_EQ(y, 0);
  }
  // Pairs the table does not hold kern by nothing.
  for (uint32_t left = 0; left < 200; ++left) {
    // Spreads the right-hand glyphs over the font: left 0 pairs with 11, left 1 with 48, and the
    // remainder keeps each one below the glyph count. Pairs the oracle knows are skipped, as they
    // were compared above.
    const uint32_t right = (left * 37 + 11) % uint32_t(ft.face->num_glyphs);
    if (oracle.kern.count({left, right}) != 0) continue;
    int32_t x = 1, y = 1;
    FCM_GetKerning(status, font, int32_t(left), int32_t(right), &x, &y);
    ASSERT_EQ(x, 0) << left << " " << right;
  }
  EXPECT_EQ(status, 0u);
}

TEST(FontOracle, DejaVuSansAgreesWithFontToolsAndFreeType) { compareWithOracles(test::kDejaVuSans, 0); }

TEST(FontOracle, NotoSansAgreesWithFontToolsAndFreeType) { compareWithOracles(test::kNotoSans, 0); }

TEST(FontOracle, CollectionMembersAgreeWithFontToolsAndFreeType) {
  // A writable array, because mkstemp replaces the six X characters with the name it picked.
  char path[] = "/tmp/plumo-font-collection-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // The script opens the file by name, so the descriptor is not needed beyond reserving that name.
  close(fd);
  const std::string serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
  base::test::runToolLines("/usr/bin/python3 " PLUMO_TEST_SCRIPTS "/font_oracle.py collection " +
                           std::string(path) + " " + test::kDejaVuSans + " " + serif + " 2>/dev/null");
  // Index 1 makes every reader go through the collection header to a later member. A failed ASSERT
  // in there returns from the helper alone, so the file is still removed.
  compareWithOracles(path, 1);
  std::remove(path);
}

}  // namespace
}  // namespace cts
