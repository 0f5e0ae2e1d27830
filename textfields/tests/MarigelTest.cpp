// The process glyph renderer on writer-made DefineFont2 fonts: glyphs
// placed and painted through the glyph core's caches (snapped origins,
// cutoffs by colour class, one image for fonts of identical shapes, hits on
// the second paint, nothing for a huge glyph), a truncated font name,
// eviction by the clock, and the slot the globals hold it in, taken from
// two threads.
#include <gtest/gtest.h>

#include "textfields/Marigel.h"
#include "textfields/tests/TextFieldFakes.h"

namespace text::test {
namespace {

using moviewriter::FontDef;
using moviewriter::GlyphDef;

struct FakeHost final : Marigel::Host {
  void lock() override { ++locks, ++depth; }
  void unlock() override { --depth; }
  uint32_t clockMilliseconds() override { return now; }
  int32_t locks = 0, depth = 0;
  uint32_t now = 1000;
};

GlyphDef block(uint16_t code) {
  GlyphDef g;
  g.code = code;
  g.advance = 600;
  g.bounds = {0, 600, -700, 0};
  g.outline.fill0(1).moveTo(0, 0).lineTo(600, 0).curveTo(500, -650, 300, -700).lineTo(0, 0);
  return g;
}

FontDef blockFont(const std::string& name) {
  FontDef font;
  font.name = name;
  font.layout = true;
  font.ascent = 800;
  font.descent = 200;
  font.glyphs = {block('A')};
  return font;
}

// Twips to pixels at 1:1 (the anti-aliasing factor already divided out).
GlyphPlacement placement(player::CharacterDefinition* font, int32_t twips, uint32_t color = 0xFF000000) {
  GlyphPlacement p;
  p.font = font;
  p.glyph = 'A';
  p.color = color;
  p.fontSizeTwips = twips;
  p.x = 200;
  p.y = 400;
  p.transform = {0.05f, 0, 0, 0.05f, 0, 0, 1, 1, 0};
  return p;
}

struct Fixture {
  Fixture()
      : movie(10, {moviewriter::defineFont2(1, blockFont("Verdana"), 2),
                   moviewriter::defineFont2(2, blockFont("Twin"), 2),
                   moviewriter::defineFont2(3, blockFont("Twin2"), 2)}) {}
  FontMovie movie;
  FakeHost host;
  Marigel marigel{&host, 10};
};

TEST(Marigel, PlacesAndPaintsGlyphsThroughTheCaches) {
  Fixture f;
  EXPECT_EQ(f.marigel.displayMode, 0);
  EXPECT_EQ(f.marigel.builtinTables().tables().size(), 49u);
  render::DensityGlyph glyph;
  CSMEntry entry;
  ASSERT_TRUE(f.marigel.drawGlyph(placement(f.movie.font(1), 240), &glyph, &entry));
  EXPECT_EQ(f.host.depth, 0);
  const auto* record = static_cast<const GlyphRecord*>(glyph.rendererData);
  ASSERT_NE(record, nullptr);
  EXPECT_FLOAT_EQ(record->x, 10.5f);  // 10 pixels, grid fit 1: half a pixel right
  EXPECT_FLOAT_EQ(record->y, -20.0f);
  EXPECT_EQ(record->sizeQuarterPixels, 48);
  ASSERT_NE(glyph.image.bits, nullptr);
  EXPECT_GT(glyph.image.height, 6);
  EXPECT_LT(glyph.image.height, 14);
  EXPECT_EQ(glyph.bottom - glyph.top, glyph.image.height);
  // Dark text on Verdana's built-in rows: 12 points is 16 pixels, between the dark 9 and 13 point rows.
  EXPECT_FLOAT_EQ(entry.insideCutoff, 0.56f);
  EXPECT_FLOAT_EQ(entry.adjustedInside, 0.56f);
  render::DensityGlyph white;
  CSMEntry whiteEntry;
  ASSERT_TRUE(f.marigel.drawGlyph(placement(f.movie.font(1), 240, 0xFFFFFFFF), &white, &whiteEntry));
  // Light rows: 12 points is 16.000001 pixels, just above the size, so the 9 point row is the lower.
  EXPECT_FLOAT_EQ(whiteEntry.insideCutoff, 0.255f);
  EXPECT_NE(static_cast<GlyphRecord*>(white.rendererData)->image, record->image);

  // The same glyph again: the cached image.
  const uint32_t hits = f.marigel.pipeline().imageCache()->hits;
  render::DensityGlyph again;
  ASSERT_TRUE(f.marigel.drawGlyph(placement(f.movie.font(1), 240), &again, &entry));
  EXPECT_EQ(static_cast<GlyphRecord*>(again.rendererData)->image, record->image);
  EXPECT_EQ(f.marigel.pipeline().imageCache()->hits, hits + 1);
  for (render::DensityGlyph* g : {&glyph, &white, &again}) f.marigel.releaseGlyph(*g);
  EXPECT_EQ(glyph.rendererData, nullptr);

  // Entries unused for 30 s go.
  EXPECT_GT(f.marigel.pipeline().imageCache()->entryCount, 0u);
  f.host.now += 40000;
  f.marigel.evictStale();
  EXPECT_EQ(f.marigel.pipeline().imageCache()->entryCount, 0u);
}

TEST(Marigel, AFontOutlivesTheRendererThatChoseItsTable) {
  Fixture f;
  for (int round = 0; round < 2; ++round) {
    Marigel renderer(&f.host, 10);  // destroyed after each round; the font keeps its cached choice
    render::DensityGlyph glyph;
    CSMEntry entry;
    ASSERT_TRUE(renderer.drawGlyph(placement(f.movie.font(1), 240), &glyph, &entry));
    EXPECT_FLOAT_EQ(entry.insideCutoff, 0.56f);
    renderer.releaseGlyph(glyph);
  }
}

TEST(Marigel, FontsOfIdenticalShapesShareTheirImages) {
  Fixture f;
  render::DensityGlyph a, b;
  CSMEntry ea, eb;
  ASSERT_TRUE(f.marigel.drawGlyph(placement(f.movie.font(2), 300), &a, &ea));
  ASSERT_TRUE(f.marigel.drawGlyph(placement(f.movie.font(3), 300), &b, &eb));
  EXPECT_EQ(ea, eb);
  EXPECT_EQ(static_cast<GlyphRecord*>(a.rendererData)->image,
            static_cast<GlyphRecord*>(b.rendererData)->image);
  f.marigel.releaseGlyph(a);
  f.marigel.releaseGlyph(b);
}

TEST(Marigel, NothingForHugeGlyphsOrTruncatedNames) {
  Fixture f;
  render::DensityGlyph huge;
  CSMEntry entry;
  ASSERT_TRUE(f.marigel.drawGlyph(placement(f.movie.font(1), 20 * 2000), &huge, &entry));
  EXPECT_EQ(huge.image.bits, nullptr);  // a box above 1023 pixels is not painted
  f.marigel.releaseGlyph(huge);

  player::CharacterDefinition* font = f.movie.font(2);
  font->kindData.font.fontLength = 4;  // flags, language, the length byte and one of its bytes
  render::DensityGlyph glyph;
  EXPECT_FALSE(f.marigel.drawGlyph(placement(font, 240), &glyph, &entry));
  EXPECT_TRUE(f.movie.fakes.player.quitRequested);
  EXPECT_EQ(glyph.rendererData, nullptr);
}

}  // namespace
}  // namespace text::test
