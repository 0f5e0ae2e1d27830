// A writer-made DefineFont4 font of TeX Gyre Termes (a CFF OpenType font)
// read by the movie's font handler, whose code seam hands out the CFF font
// engine: glyphs mapped through the font's character map, painted by the
// glyph renderer and compared with FreeType's unhinted grey rendering of the
// same font file by PSNR; grid-fitted glyphs ink nothing beside FreeType's
// rendering of the same hinted outline; font bytes the engine cannot read
// give an empty glyph; outlines at the drawn size are hinted. The core services'
// missing-glyph font draws its box with four holes through the engine. A
// layout of the font beside its outlines loading on another thread shares
// the text services slot's lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "gc/heap/GCHeap.h"
#include "player/movie/FontDefinitions.h"
#include "text/engine/devicefonts/tests/FakeDevicePlatform.h"
#include "text/engine/services/CoreServices.h"
#include "text/engine/services/tests/ShapeInFont.h"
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

// FreeType's grey rendering of an outline's words (16.16 pixels, y up) with
// its origin at (penX, baseline) of a side x side image, rows from the top.
std::vector<uint8_t> freeTypeOfWords(const text::testing::DejaVuFace& face, const std::vector<int32_t>& words,
                                     double penX, double baseline, int32_t side) {
  std::vector<FT_Vector> points;
  std::vector<char> tags;
  std::vector<short> ends;
  auto point = [&](int32_t x, int32_t y, char tag) {
    points.push_back({FT_Pos(std::lround(x / 1024.0 + penX * 64)),
                      FT_Pos(std::lround(y / 1024.0 + (side - baseline) * 64))});
    tags.push_back(tag);
  };
  for (size_t at = 0; at < words.size();) {
    if (words[at] == 1 && !points.empty()) ends.push_back(short(points.size() - 1));
    if (words[at] == 3) point(words[at + 1], words[at + 2], FT_CURVE_TAG_CONIC);
    point(words[at + (words[at] == 3 ? 3 : 1)], words[at + (words[at] == 3 ? 4 : 2)], FT_CURVE_TAG_ON);
    at += words[at] == 3 ? 5 : 3;
  }
  if (!points.empty()) ends.push_back(short(points.size() - 1));
  FT_Outline outline{};
  outline.n_points = short(points.size());
  outline.n_contours = short(ends.size());
  outline.points = points.data();
  outline.tags = tags.data();
  outline.contours = ends.data();
  std::vector<uint8_t> image(size_t(side) * side);
  EXPECT_EQ(text::testing::drawOutline(face.library(), &outline, side, side, side, false, image.data()), 0);
  return image;
}

// Grid fitting moves the hinted outline's edges by less than a pixel: no
// ink of the fitted glyph lies two pixels or more from FreeType's ink of the
// same hinted outline (Termes "P" at 24 pixels once drew a bar beside its
// bowl at the height where its outer contour starts).
TEST(CffFontEngine, GridFittedGlyphsInkNothingBesideTheirHintedOutline) {
  const std::vector<uint8_t> termes = fileBytes(kTermes);
  ASSERT_FALSE(termes.empty());
  text::testing::DejaVuFace face(kTermes);
  Font4Movie movie(termes);
  player::CharacterDefinition* font = movie.font();
  ASSERT_NE(font, nullptr);
  LockFreeHost host;
  Marigel marigel(&host, 10);
  constexpr int32_t kSide = 64;
  for (const int32_t pixels : {12, 24, 36}) {
    for (const int32_t gridFit : {1, 2}) {
      for (const char c : std::string("PRBbdpgaoe")) {
        SCOPED_TRACE(::testing::Message() << c << " at " << pixels << " grid fit " << gridFit);
        GlyphPlacement p;
        p.font = font;
        p.glyph = font->glyphForCode(uint8_t(c));
        p.color = 0xFF000000;
        p.fontSizeTwips = pixels * 20;
        p.x = 200;
        p.y = 900;
        p.transform = {0.05f, 0, 0, 0.05f, 0, 0, 1, 1, 0};
        p.gridFit = gridFit;
        render::DensityGlyph glyph;
        CSMEntry entry;
        ASSERT_TRUE(marigel.drawGlyph(p, &glyph, &entry));
        ASSERT_NE(glyph.image.bits, nullptr);
        const auto* record = static_cast<const GlyphRecord*>(glyph.rendererData);
        std::vector<int32_t> words;
        const int32_t size[4] = {pixels << 16, 0, 0, pixels << 16};
        player::GlyphSource* source = font->glyphSource();
        movie.code.engine.loadOutline(source, p.glyph, size, &words);
        ASSERT_FALSE(words.empty());
        const std::vector<uint8_t> reference = freeTypeOfWords(face, words, record->x, -record->y, kSide);
        auto nearInk = [&](int32_t px, int32_t py) {
          for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
              const int32_t x = px + dx, y = py + dy;
              if (x >= 0 && y >= 0 && x < kSide && y < kSide && reference[size_t(y) * kSide + x] > 0)
                return true;
            }
          }
          return false;
        };
        int32_t inkedCount = 0, stray = 0;
        std::string firstStray;
        const int32_t bytesPerPixel = glyph.image.rowBytes >= 4 * glyph.image.width ? 4 : 1;
        for (int32_t r = 0; r < glyph.image.height; ++r) {
          for (int32_t x = 0; x < glyph.image.width; ++x) {
            const int32_t px = glyph.left + x, py = glyph.top + r;
            const uint8_t* row = glyph.image.bits + (glyph.image.height - 1 - r) * glyph.image.rowBytes;
            bool inked = false;
            for (int32_t b = 0; b < bytesPerPixel; ++b) inked = inked || row[bytesPerPixel * x + b] > 64;
            inkedCount += inked;
            if (inked && !nearInk(px, py) && stray++ == 0)
              firstStray = std::to_string(px) + ", " + std::to_string(py);
          }
        }
        EXPECT_GT(inkedCount, pixels);
        EXPECT_EQ(stray, 0) << "first at " << firstStray;
        marigel.releaseGlyph(glyph);
      }
    }
  }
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

// A heap of the test's own and a text services slot on it over a fake
// device platform, with its core services made.
struct SlotServices {
  SlotServices() {
    gc::HeapConfig config;
    config.initialBlocks = 64;
    heap = gc::heapCreate(config);
  }
  ~SlotServices() {
    if (heap) gc::heapDestroy();
  }
  struct Made {
    explicit Made(gc::GCHeap* heap) : slot(heap, platform), services(cts::CoreServices::get(slot, raiser)) {}
    cts::test::FakeDevicePlatform platform;
    NoRaiser raiser;
    cts::CoreServicesSlot slot;
    cts::CoreServices* services;
  };
  gc::GCHeap* heap;
};

TEST(CffFontEngine, TheServicesMissingGlyphDrawsItsBoxWithFourHoles) {
  SlotServices made;
  ASSERT_NE(made.heap, nullptr);
  {
    SlotServices::Made on(made.heap);
    cts::CoreServices* services = on.services;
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
}

// A text-engine layout of a DefineFont4 font on one thread beside the
// display loading its glyph outlines on another: the layout holds the text
// services slot's lock and the outline load takes it as the display roles
// do (unless the thread holds it already), so the font object, its lazily
// read tables and the engine are never used by both at once (the thread
// sanitizer's build checks this).
TEST(CffFontEngine, ALayoutOfTheFontBesideItsOutlinesLoadingSharesTheSlotsLock) {
  const std::vector<uint8_t> termes = fileBytes(kTermes);
  ASSERT_FALSE(termes.empty()) << "fonts-texgyre is installed by scripts/install-deps.sh";
  SlotServices made;
  ASSERT_NE(made.heap, nullptr);
  {
    SlotServices::Made on(made.heap);
    cts::CoreServicesSlot& slot = on.slot;
    cts::CoreServices* services = on.services;
    ASSERT_NE(services, nullptr);
    Font4Movie movie(termes);
    player::CharacterDefinition* font = movie.font();
    ASSERT_NE(font, nullptr);
    constexpr int32_t kRounds = 40;
    int64_t shaped = 0;
    // Both threads start cold: the face, its tables and the glyph source
    // are opened by whichever comes first.
    std::thread layout([&] {
      const std::u16string text = u"office fluffy AVATAR Waltz";
      for (int32_t round = 0; round < kRounds; ++round) {
        cts::CoreLockScope lock(slot.lock());
        cts::ZVS_FCM_Font_* layoutFont = fontCharacterLayoutFont(font);
        if (layoutFont) shaped += cts::test::shapeInFont(services, layoutFont, text);
      }
    });
    cts::CoreLock& lock = slot.lock();
    player::MATRIX unit{1000 << 16, 0, 0, 1000 << 16, 0, 0, player::kFixedForm};
    int32_t outlines = 0;
    for (int32_t round = 0; round < kRounds; ++round) {
      for (const char c : std::string("agW@e")) {
        bool locked = false;
        if (!lock.heldByCurrentThread()) cts::coreLock(lock, locked, false);
        font->startGlyphOutline(font->glyphForCode(uint8_t(c)), &unit);
        outlines += font->kindData.font.outline && !font->kindData.font.outline->words.empty();
        cts::coreUnlock(lock, locked);
      }
    }
    layout.join();
    EXPECT_GT(shaped, 0);
    EXPECT_EQ(outlines, kRounds * 5);
  }
}

}  // namespace
}  // namespace text::test
