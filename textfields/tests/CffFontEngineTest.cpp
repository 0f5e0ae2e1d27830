// A writer-made DefineFont4 font of TeX Gyre Termes (a CFF OpenType font)
// read by the movie's font handler, whose code seam hands out the CFF font
// engine: glyphs mapped through the font's character map, painted by the
// glyph renderer and compared with FreeType's unhinted grey rendering of the
// same font file by PSNR; font bytes the engine cannot read give an empty
// glyph; outlines at the drawn size are hinted. The core services'
// missing-glyph font draws its box with four holes through the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>

#include "gc/heap/GCHeap.h"
#include "player/movie/FontDefinitions.h"
#include "text/engine/devicefonts/tests/FakeDevicePlatform.h"
#include "text/engine/services/CoreServices.h"
#include "textfields/CffFontEngine.h"
#include "textfields/Marigel.h"
#include "textfields/tests/DejaVuFont.h"
#include "textfields/tests/Font4Movie.h"
#include "textfields/tests/TextFieldFakes.h"

namespace text::test {
namespace {

TEST(CffFontEngine, DefineFont4GlyphsPaintLikeFreeTypesRendering) {
  const std::vector<uint8_t> termes = fileBytes(kTermes);
  ASSERT_FALSE(termes.empty()) << "fonts-texgyre is installed by scripts/install-deps.sh";
  text::testing::DejaVuFace face(kTermes);
  ASSERT_NE(face.face(), nullptr);
  Font4Movie movie(termes);
  player::CharacterDefinition* font = movie.font();
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(font->kindData.font.engine, &movie.code.engine);
  LockFreeHost host;
  Marigel marigel(&host, 10);
  constexpr int32_t kSide = 64, kPixels = 32;
  for (const char c : std::string("agW@e")) {
    const uint16_t glyphIndex = font->glyphForCode(uint8_t(c));
    ASSERT_EQ(glyphIndex, FT_Get_Char_Index(face.face(), uint8_t(c))) << c;
    GlyphPlacement p;
    p.font = font;
    p.glyph = glyphIndex;
    p.color = 0xFF000000;
    p.fontSizeTwips = kPixels * 20;
    p.x = 200;
    p.y = 900;
    p.transform = {0.05f, 0, 0, 0.05f, 0, 0, 1, 1, 0};
    p.gridFit = 0;
    render::DensityGlyph glyph;
    CSMEntry entry;
    ASSERT_TRUE(marigel.drawGlyph(p, &glyph, &entry)) << c;
    ASSERT_NE(glyph.image.bits, nullptr) << c;
    std::vector<uint8_t> ours(size_t(kSide) * kSide);
    for (int32_t r = 0; r < glyph.image.height; ++r) {
      for (int32_t x = 0; x < glyph.image.width; ++x) {
        const int32_t px = glyph.left + x, py = glyph.top + r;
        if (px < 0 || py < 0 || px >= kSide || py >= kSide) continue;
        ours[size_t(py) * kSide + px] =
            glyph.image.bits[(glyph.image.height - 1 - r) * glyph.image.rowBytes + x];
      }
    }
    const auto* record = static_cast<const GlyphRecord*>(glyph.rendererData);
    const std::vector<uint8_t> reference =
        dejaVuRun(face, std::string(1, c), {record->x}, -record->y, kPixels, kSide, kSide);
    // Distance-field coverage against exact areas: above 30 dB for each glyph (35 to 40
    // measured).
    EXPECT_GT(coveragePsnr(ours, reference), 30.0) << c;
    marigel.releaseGlyph(glyph);
  }
  EXPECT_FALSE(movie.fakes.player.quitRequested);
}

// The highest y of an outline's words (16.16; 1 move and 2 line x y, 3
// quadratic cx cy x y).
int32_t highestY(const std::vector<int32_t>& words) {
  int32_t top = INT32_MIN;
  for (size_t at = 0; at < words.size();) {
    const size_t points = words[at] == 3 ? 2 : 1;
    for (size_t p = 0; p < points; ++p) top = std::max(top, words[at + 2 + 2 * p]);
    at += 1 + 2 * points;
  }
  return top;
}

// At 1024 pixels to the em the renderer's outlines are unhinted; at any
// other size hinted: the x-height of "z" (450 of 1000 units, 5.4 pixels at
// 12) lands on its zone's whole pixel, 6 (the overshoot boost of small sizes
// lifts the top zone's 5.4 by 0.42 before it is rounded).
TEST(CffFontEngine, OutlinesAtTheDrawnSizeAreHinted) {
  const std::vector<uint8_t> termes = fileBytes(kTermes);
  ASSERT_FALSE(termes.empty());
  CffFontEngine engine;
  player::FontFile* file = engine.parseFontFile(termes.data(), int32_t(termes.size()));
  player::FontFace* face = engine.openFace(file);
  player::GlyphSource* source = engine.createGlyphSource(face);
  ASSERT_NE(source, nullptr);
  const int32_t glyph = engine.mapCharacter(face, 'z');
  ASSERT_GT(glyph, 0);
  std::vector<int32_t> outline;
  const int32_t unhinted[4] = {1024 << 16, 0, 0, 1024 << 16}, small[4] = {12 << 16, 0, 0, 12 << 16};
  engine.loadOutline(source, glyph, unhinted, &outline);
  ASSERT_FALSE(outline.empty());
  EXPECT_NEAR(highestY(outline), 450 * 1.024 * 65536, 128);  // within the 16.16 matrix's precision
  engine.loadOutline(source, glyph, small, &outline);
  ASSERT_FALSE(outline.empty());
  EXPECT_EQ(highestY(outline), 6 << 16);
  EXPECT_FALSE(engine.hasError());
  engine.releaseGlyphSource(source);
  engine.releaseFace(face);
  engine.releaseFontFile(file);
}

TEST(CffFontEngine, UnreadableFontBytesGiveEmptyGlyphs) {
  std::vector<uint8_t> termes = fileBytes(kTermes);
  ASSERT_FALSE(termes.empty());
  const std::vector<std::vector<uint8_t>> cases = {
      std::vector<uint8_t>(termes.begin(), termes.begin() + 300),  // the table directory only
      {'O', 'T', 'T', 'O', 0, 0},
  };
  for (const std::vector<uint8_t>& bytes : cases) {
    Font4Movie movie(bytes);
    player::CharacterDefinition* font = movie.font();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->glyphForCode('a'), player::kNoGlyph);
    LockFreeHost host;
    Marigel marigel(&host, 10);
    GlyphPlacement p;
    p.font = font;
    p.glyph = 1;
    p.color = 0xFF000000;
    p.fontSizeTwips = 640;
    p.transform = {0.05f, 0, 0, 0.05f, 0, 0, 1, 1, 0};
    render::DensityGlyph glyph;
    CSMEntry entry;
    ASSERT_TRUE(marigel.drawGlyph(p, &glyph, &entry));
    int32_t covered = 0;
    for (int32_t r = 0; glyph.image.bits && r < glyph.image.height; ++r)
      for (int32_t x = 0; x < glyph.image.width; ++x)
        covered += glyph.image.bits[r * glyph.image.rowBytes + x] != 0;
    EXPECT_EQ(covered, 0);
    marigel.releaseGlyph(glyph);
  }
}

struct NoRaiser final : cts::LayoutErrorRaiser {
  void raiseError(int32_t errorId) override { ADD_FAILURE() << "layout error " << errorId; }
};

// The contours of an outline's move and line words (16.16) in whole units,
// y negated back, without a closing point equal to the contour's start.
std::vector<std::vector<std::pair<int32_t, int32_t>>> contoursOf(const std::vector<int32_t>& words) {
  std::vector<std::vector<std::pair<int32_t, int32_t>>> contours;
  for (size_t at = 0; at + 2 < words.size(); at += 3) {
    EXPECT_TRUE(words[at] == 1 || words[at] == 2) << words[at];
    if (words[at] == 1) contours.emplace_back();
    if (contours.empty()) break;
    contours.back().emplace_back(words[at + 1] >> 16, -words[at + 2] >> 16);
  }
  for (auto& c : contours)
    if (c.size() > 1 && c.back() == c.front()) c.pop_back();
  return contours;
}

TEST(CffFontEngine, TheServicesMissingGlyphDrawsItsBoxWithFourHoles) {
  gc::HeapConfig config;
  config.initialBlocks = 64;
  gc::GCHeap* heap = gc::heapCreate(config);
  ASSERT_NE(heap, nullptr);
  {
    cts::test::FakeDevicePlatform platform;
    NoRaiser raiser;
    cts::CoreServicesSlot slot(heap, platform);
    cts::CoreServices* services = cts::CoreServices::get(slot, raiser);
    ASSERT_NE(services, nullptr);
    CffFontEngine engine;
    player::CharacterDefinition* record = attachFallbackFontRecord(services, engine);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(attachFallbackFontRecord(services, engine), record);  // made once
    EXPECT_EQ(cts::FCM_GetClientData(services->fallbackFontObject), record);
    EXPECT_EQ(record->glyphForCode('A'), player::kNoGlyph);  // it maps nothing
    // At 1000 units to the em one outline unit is one font unit.
    player::MATRIX unit{1000 << 16, 0, 0, 1000 << 16, 0, 0, player::kFixedForm};
    record->startGlyphOutline(0, &unit);
    ASSERT_NE(record->kindData.font.outline, nullptr);
    const std::vector<std::vector<std::pair<int32_t, int32_t>>> expected = {
        {{500, 0}, {500, 700}, {0, 700}, {0, 0}},
        {{420, 650}, {250, 395}, {80, 650}},
        {{450, 95}, {280, 350}, {450, 605}},
        {{80, 50}, {250, 305}, {420, 50}},
        {{50, 605}, {220, 350}, {50, 95}}};
    EXPECT_EQ(contoursOf(record->kindData.font.outline->words), expected);
    detachFallbackFontRecord(services);
    EXPECT_EQ(services->fallbackClientData, nullptr);
  }
  gc::heapDestroy();
}

}  // namespace
}  // namespace text::test
