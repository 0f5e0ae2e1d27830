// Text in embedded fonts on writer-made DefineFont2 and DefineFont3 fonts
// read by the movie's font handlers: the lookup by name, style, version and
// movie, glyph mapping through narrow and wide code tables, metrics, the
// advances with kerning, letter spacing and pixel alignment at the
// versions that differ, the anti-aliased path through a fake renderer, the
// glyph edges drawn into the field's list, and corrupt code tables.
#include <gtest/gtest.h>

#include <algorithm>

#include "player/util/TextHelpers.h"
#include "render/raster/tests/RasterTestSupport.h"
#include "textfields/tests/TextFieldFakes.h"

namespace text::test {
namespace {

using moviewriter::FontDef;
using moviewriter::GlyphDef;
using player::SRGB;

constexpr uint16_t kFontId = 1;

// A glyph of half an EM square's width standing on the baseline.
GlyphDef squareGlyph(uint16_t code, int16_t advance, int32_t em) {
  GlyphDef g;
  g.code = code;
  g.advance = advance;
  g.bounds = {0, em / 2, -em, 0};
  g.outline.fill0(1).moveTo(0, -em).lineTo(em / 2, -em).lineTo(em / 2, 0).lineTo(0, 0).lineTo(0, -em);
  return g;
}

struct FontRecipe {
  int tagVersion = 2;          // 2: DefineFont2 (EM 1024), 3: DefineFont3 (EM 20480)
  int16_t advance = 512;       // of 'A' and 'V'
  int16_t spaceAdvance = 256;  // of ' '
  int16_t kerning = 0;         // of the pair A, V
  bool pixelAligned = false;
  bool wideCodes = false;
  std::string name = "Probe";
  bool bold = false;
};

FontDef fontOf(const FontRecipe& recipe) {
  const int32_t em = recipe.tagVersion == 3 ? 20480 : 1024;
  FontDef font;
  font.name = recipe.name;
  font.bold = recipe.bold;
  font.layout = true;
  font.smallText = recipe.pixelAligned;
  font.wideCodes = recipe.wideCodes;
  font.ascent = int16_t(em * 800 / 1024);
  font.descent = int16_t(em * 200 / 1024);
  font.glyphs = {squareGlyph(' ', recipe.spaceAdvance, em), squareGlyph('A', recipe.advance, em),
                 squareGlyph('V', recipe.advance, em)};
  if (recipe.wideCodes) font.glyphs.push_back(squareGlyph(0x3042, recipe.advance, em));
  if (recipe.kerning) font.kerning.push_back({'A', 'V', recipe.kerning});
  return font;
}

// One field in a movie of one font, its device selecting a 12-point format
// in an embedded-font pass.
struct Field {
  explicit Field(uint8_t version, const FontRecipe& recipe = {})
      : movie(version, {moviewriter::defineFont2(kFontId, fontOf(recipe), recipe.tagVersion)}) {
    owner.version = version;
    owner.thread = &movie.movie;
    device.owner = &owner;
    format.setAll(recipe.name.c_str(), -240, 0, SRGB::fromWord(0xFF000000u), version);
    select();
    device.beginDraw(nullptr);
  }
  void select() { format.applyToDevice(&device, owner.version); }
  double measure(std::u16string_view text, int32_t* lastKerning = nullptr,
                 ETextRenderObject* render = nullptr) {
    const std::vector<EChar> chars = charsOf(text);
    return measureText(&device, chars, int32_t(chars.size()), lastKerning, render, nullptr, 0);
  }
  void draw(double x, int32_t y, std::u16string_view text, ETextRenderObject* render = nullptr,
            EGlyphTarget* target = nullptr) {
    const std::vector<EChar> chars = charsOf(text);
    drawText(&device, x, y, chars.data(), int32_t(chars.size()), SRGB::fromWord(0xFF102030u), render, target);
  }
  // The x extent of each glyph's edges, in edge order from the list's tail.
  std::vector<std::pair<int32_t, int32_t>> glyphSpans() const {
    std::vector<std::pair<int32_t, int32_t>> spans;
    std::vector<render::REdge*> edges = render::test::edgesOf(owner.edges);
    std::reverse(edges.begin(), edges.end());
    for (render::REdge* e : edges) {
      const int32_t lo = std::min(e->x1, e->x2), hi = std::max(e->x1, e->x2);
      if (spans.empty() || lo >= spans.back().second) {
        spans.push_back({lo, hi});
      } else {
        spans.back().first = std::min(spans.back().first, lo);
        spans.back().second = std::max(spans.back().second, hi);
      }
    }
    return spans;
  }

  render::test::TestPlayer player{10};  // its edges on the process's heap
  FakeOwner owner{player};
  FontMovie movie;
  ZVEDevice device;
  ZVECharFormat format;
};

TEST(EmbeddedText, MapsCodesThroughNarrowAndWideCodeTables) {
  for (int tag : {2, 3}) {
    for (bool wide : {false, true}) {
      FontRecipe recipe;
      recipe.tagVersion = tag;
      recipe.wideCodes = wide;
      Field field(8, recipe);
      int32_t codeTable = -1;
      const player::CharacterDefinition* font = findEmbeddedFont(&field.device, &field.format, &codeTable);
      ASSERT_NE(font, nullptr) << tag << wide;
      EXPECT_EQ(font, field.movie.font(kFontId));
      EXPECT_GT(codeTable, 0);
      EXPECT_EQ(codeToGlyph(font, codeTable, ' '), 0);
      EXPECT_EQ(codeToGlyph(font, codeTable, 'A'), 1);
      EXPECT_EQ(codeToGlyph(font, codeTable, 'V'), 2);
      EXPECT_EQ(codeToGlyph(font, codeTable, 'B'), kMissingGlyph);
      EXPECT_EQ(codeToGlyph(font, codeTable, 0x3042), wide ? 3 : kMissingGlyph);
      EXPECT_EQ(codeToGlyph(nullptr, codeTable, 'A'), kMissingGlyph);
      const std::vector<EChar> chars = charsOf(u"AxV ");
      std::unique_ptr<uint16_t[]> glyphs = glyphIndexesFor(&field.device, &field.format, chars.data(), 4);
      ASSERT_NE(glyphs, nullptr);
      EXPECT_EQ(glyphs[0], 1);
      EXPECT_EQ(glyphs[1], kMissingGlyph);
      EXPECT_EQ(glyphs[2], 2);
      EXPECT_EQ(glyphs[3], 0);
    }
  }
}

TEST(EmbeddedText, FindsFontsByNameStyleAndMovie) {
  // A version 5 name in the system code page (Mac Roman 0x8E is U+00E9).
  FontRecipe macRoman;
  macRoman.name = "Caf\x8E";
  {
    Field old(5, macRoman);
    EXPECT_NE(findEmbeddedFont(&old.device, &old.format, nullptr), nullptr);
    EXPECT_EQ(old.format.fontNameUtf8.length(), 0);
  }

  Field field(8);
  ZVECharFormat bold;
  bold.setAll("Probe", -240, kFormatBold, SRGB{}, 8);
  EXPECT_EQ(findEmbeddedFont(&field.device, &bold, nullptr), nullptr);  // no style fallback
  ZVECharFormat other;
  other.setAll("Other", -240, 0, SRGB{}, 8);
  EXPECT_EQ(findEmbeddedFont(&field.device, &other, nullptr), nullptr);

  // A font of another loaded movie; the field's own movie is skipped in the list.
  FontRecipe otherSpec;
  otherSpec.name = "Other";
  FontMovie second(8, {moviewriter::defineFont2(7, fontOf(otherSpec), 2)});
  field.owner.movies = {&field.movie.movie, &second.movie};
  EXPECT_EQ(findEmbeddedFont(&field.device, &other, nullptr), second.font(7));

  // A font exported under a name is found by it; an exported character
  // that is no font stops the search.
  field.movie.movie.exportTable().insert(player::copyText("Alias"),
                                         reinterpret_cast<uintptr_t>(field.movie.font(kFontId)));
  ZVECharFormat alias;
  alias.setAll("Alias", -240, kFormatBold, SRGB{}, 8);
  EXPECT_EQ(findEmbeddedFont(&field.device, &alias, nullptr), field.movie.font(kFontId));
  player::CharacterDefinition* shape = player::CharacterDefinition::create();
  shape->init(&field.movie.movie, 9, player::kShapeCharacter, 2);
  field.movie.movie.addCharacter(shape);
  field.movie.movie.exportTable().insert(player::copyText("Probe"), reinterpret_cast<uintptr_t>(shape));
  EXPECT_EQ(findEmbeddedFont(&field.device, &field.format, nullptr), nullptr);

  // Fonts without layout data or without a timeline are not found.
  FontDef bare = fontOf({});
  bare.layout = false;
  FontMovie plain(8, {moviewriter::defineFont2(2, bare, 2)});
  field.owner.thread = &plain.movie;
  EXPECT_EQ(findEmbeddedFont(&field.device, &field.format, nullptr), nullptr);
  field.owner.thread = nullptr;
  int32_t codeTable = 5;
  EXPECT_EQ(findEmbeddedFont(&field.device, &field.format, &codeTable), nullptr);
  EXPECT_EQ(codeTable, 0);
  EXPECT_EQ(field.owner.quits, 0);
}

TEST(EmbeddedText, AdvancesByVersionKerningSpacingAndAlignment) {
  struct Case {
    const char* name;
    int movieVersion;
    FontRecipe recipe;
    uint32_t flags;
    int32_t letterSpacing;
    std::u16string text;
    double width;
  } cases[] = {
      {"DefineFont3 EM 20480", 8, {.tagVersion = 3, .advance = 10240}, 0, 0, u"A", 120},
      {"DefineFont2 EM 1024", 8, {.advance = 512}, 0, 0, u"A", 120},
      {"101 twips unaligned", 8, {.advance = 431}, 0, 0, u"A", 101},
      {"101 twips aligned", 8, {.advance = 431, .pixelAligned = true}, 0, 0, u"A", 120},
      {"version 7 aligns", 7, {.advance = 431, .pixelAligned = true}, 0, 0, u"A", 120},
      {"version 6 does not align", 6, {.advance = 431, .pixelAligned = true}, 0, 0, u"A", 101},
      {"kerning", 8, {.kerning = -128}, kFormatKerning, 0, u"AV", 90 + 120},
      {"kerning off", 8, {.kerning = -128}, 0, 0, u"AV", 240},
      {"version 7 ignores kerning", 7, {.kerning = -128}, kFormatKerning, 0, u"AV", 240},
      {"version 6 ignores kerning", 6, {.kerning = -128}, kFormatKerning, 0, u"AV", 240},
      {"letter spacing", 8, {}, 0, 20, u"AV", 280},
      {"version 7 ignores spacing", 7, {}, 0, 20, u"AV", 240},
      {"version 6 ignores spacing", 6, {}, 0, 20, u"AV", 240},
      {"spacing then alignment", 8, {.advance = 431, .pixelAligned = true}, 0, 20, u"A", 140},
      {"missing glyphs", 8, {}, 0, 20, u"xyz", 0},
      {"some missing", 8, {}, 0, 0, u"AxV", 240},
  };
  for (const Case& c : cases) {
    Field field(uint8_t(c.movieVersion), c.recipe);
    field.format.flags = c.flags;
    field.format.letterSpacing = c.letterSpacing;
    field.select();
    EXPECT_EQ(field.measure(c.text), c.width) << c.name;
  }
}

TEST(EmbeddedText, TheCharacterAfterTheRunKernsItsLast) {
  Field field(8, {.kerning = -128});
  field.format.flags = kFormatKerning;
  field.select();
  const std::vector<EChar> line = charsOf(u"AV");
  int32_t last = -1;
  EXPECT_EQ(measureText(&field.device, line, 1, &last, nullptr, nullptr, 0), 90);
  EXPECT_EQ(last, 30);  // 240 x 128 / 1024
  EXPECT_EQ(measureText(&field.device, std::span(line).first(1), 1, &last, nullptr, nullptr, 0), 120);
  EXPECT_EQ(last, 0);
}

TEST(EmbeddedText, FormatMetricsAreComputedOnceFromTheLayout) {
  for (int tag : {2, 3}) {
    Field field(8, {.tagVersion = tag});
    computeFormatMetrics(&field.format, &field.device, 8);
    EXPECT_EQ(field.format.ascent, 187) << tag;  // 240 x 800 / 1024
    EXPECT_EQ(field.format.descent, 46) << tag;
    EXPECT_EQ(field.format.midHeight, 116) << tag;
    EXPECT_TRUE(field.format.flags & kFormatMetricsCached);
    field.format.height = -480;
    computeFormatMetrics(&field.format, &field.device, 8);
    EXPECT_EQ(field.format.ascent, 187);
    field.format.invalidateMetrics();
    computeFormatMetrics(&field.format, &field.device, 8);
    EXPECT_EQ(field.format.ascent, 375);
  }
  Field missing(8);
  missing.format.setFontName("Nothing", 8);
  computeFormatMetrics(&missing.format, &missing.device, 8);
  EXPECT_EQ(missing.format.ascent, 0);
  EXPECT_EQ(missing.format.midHeight, 0);
}

TEST(EmbeddedText, DeviceFontsGoToThePlatformAndNoPassDoesNothing) {
  Field field(8);
  field.owner.embed = false;
  field.device.endDraw();
  field.device.beginDraw(nullptr);
  field.device.log.clear();
  EXPECT_EQ(field.measure(u"AVA"), 21);
  field.draw(100.9, 40, u"AV");
  int32_t a = 0, d = 0, m = 0;
  computeMetrics(&field.device, &a, &d, &m);
  EXPECT_EQ(a, 11);
  const std::vector<std::string> expected = {"measure 3 v8", "text 100,40 2 ff102030 v8", "metrics"};
  EXPECT_EQ(field.device.log, expected);
  field.device.endDraw();
  EXPECT_EQ(field.measure(u"AV"), 0);
  field.draw(0, 0, u"AV");
  EXPECT_EQ(field.device.log.size(), 3u);
  EXPECT_EQ(field.owner.edges, nullptr);
}

TEST(EmbeddedText, DrawsGlyphShapesIntoTheFieldsEdgeList) {
  struct Case {
    const char* name;
    int movieVersion;
    FontRecipe recipe;
    uint32_t flags;
    double x;
    std::u16string text;
    std::vector<std::pair<int32_t, int32_t>> spans;
  } cases[] = {
      {"two glyphs", 8, {}, 0, 100.7, u"AV", {{100, 220}, {220, 340}}},
      {"kerned", 8, {.kerning = -128}, kFormatKerning, 100, u"AV", {{100, 220}, {190, 310}}},
      {"missing glyph skipped", 8, {}, 0, 100, u"AxV", {{100, 220}, {220, 340}}},
      {"pen aligned to pixels",
       8,
       {.advance = 431, .pixelAligned = true},
       0,
       111,
       u"AV",
       {{120, 240}, {240, 360}}},
      {"version 6 unaligned",
       6,
       {.advance = 431, .pixelAligned = true},
       0,
       111,
       u"AV",
       {{111, 231}, {212, 332}}},
      {"DefineFont3", 8, {.tagVersion = 3, .advance = 10240}, 0, 0, u"VA", {{0, 120}, {120, 240}}},
  };
  for (const Case& c : cases) {
    Field field(uint8_t(c.movieVersion), c.recipe);
    field.format.flags = c.flags;
    field.select();
    field.draw(c.x, 500, c.text);
    EXPECT_EQ(field.glyphSpans(), c.spans) << c.name;
    EXPECT_EQ(field.owner.count(field.owner.fills), 1) << c.name;
    for (render::REdge* e : render::test::edgesOf(field.owner.edges)) {
      EXPECT_EQ(e->color1, field.owner.fills);
      EXPECT_GE(e->y1, 260);
      EXPECT_LE(e->y2, 500);
    }
    EXPECT_EQ(field.owner.quits, 0);
  }
}

// Two fields of two players alive at once, drawn in turn, each draw what one
// field alone draws: their edges come from the one process heap's
// allocator, and neither field's state reaches the other's.
TEST(EmbeddedText, TwoFieldsAliveAtOnceDrawInTurn) {
  std::vector<std::pair<int32_t, int32_t>> alone;
  {
    Field field(8);
    field.draw(100, 500, u"AV");
    alone = field.glyphSpans();
  }
  ASSERT_FALSE(alone.empty());
  Field first(8), second(8, {.kerning = -128});
  second.format.flags = kFormatKerning;
  second.select();
  first.draw(100, 500, u"A");
  second.draw(100, 500, u"AV");
  first.draw(220, 500, u"V");
  EXPECT_EQ(first.glyphSpans(), alone);
  EXPECT_EQ(second.glyphSpans(), (std::vector<std::pair<int32_t, int32_t>>{{100, 220}, {190, 310}}));
  EXPECT_EQ(first.owner.quits + second.owner.quits, 0);
}

TEST(EmbeddedText, FixedFormPlayersScaleIn16Dot16) {
  // 65536 / 20480 is 3 in integers: older players draw DefineFont3 glyphs at 3/65536 x h.
  Field field(8, {.tagVersion = 3, .advance = 10240});
  field.player.version = 7;
  field.draw(0, 500, u"A");
  const std::vector<std::pair<int32_t, int32_t>> spans = {{0, 112}};  // 10240 x 720 / 65536
  EXPECT_EQ(field.glyphSpans(), spans);
}

// A clip layer's glyphs are the plain field's outlines, all of its one clip fill.
TEST(EmbeddedText, AClipLayersGlyphsAreOutlinesOfItsClipFill) {
  std::vector<std::pair<int32_t, int32_t>> plainSpans;
  {
    Field plain(8);
    plain.draw(0, 0, u"AV");
    plainSpans = plain.glyphSpans();
  }
  Field mask(8);
  mask.owner.mask = true;
  mask.draw(0, 0, u"AV");
  ASSERT_NE(mask.owner.edges, nullptr);
  EXPECT_EQ(mask.glyphSpans(), plainSpans);
  ASSERT_EQ(mask.owner.count(mask.owner.fills), 1);
  EXPECT_EQ(mask.owner.fills->fillType, render::kFillClip);
  for (render::REdge* e : render::test::edgesOf(mask.owner.edges)) EXPECT_EQ(e->color1, mask.owner.fills);
}

TEST(EmbeddedText, GlyphsOutsideTheClipBuildNoEdges) {
  // The clip is the character bounds less 40 twips: only the glyph inside builds edges.
  Field clipped(8);
  clipped.owner.bounds = {0, 250, 0, 600};  // the clip ends at x 210
  clipped.draw(100, 500, u"AV");
  const std::vector<std::pair<int32_t, int32_t>> spans = {{100, 220}};
  EXPECT_EQ(clipped.glyphSpans(), spans);
}

TEST(EmbeddedText, ACodeTableOutsideTheFontStopsTheMovie) {
  Field field(8);
  player::CharacterDefinition* font = field.movie.font(kFontId);
  ASSERT_NE(font, nullptr);
  // The data now ends after the offset table: the code table lies beyond it.
  font->dataLength = (font->kindData.font.glyphCount + 1) * 2;
  int32_t codeTable = 9;
  EXPECT_EQ(findEmbeddedFont(&field.device, &field.format, &codeTable), nullptr);
  EXPECT_EQ(codeTable, 0);
  EXPECT_EQ(field.owner.quits, 1);
  EXPECT_EQ(field.measure(u"AV"), 0);
  field.draw(0, 0, u"AV");
  EXPECT_EQ(field.owner.edges, nullptr);
  EXPECT_GE(field.owner.quits, 2);
}

// The anti-aliased renderer as a log of its glyph calls, fitting every
// glyph to half its advance plus one pixel.
struct FakeRenderObject final : ETextRenderObject {
  bool hasGlyphSet(const player::CharacterDefinition*) override { return true; }
  int32_t gridFitMode() override { return fitting; }
  bool drawsAntiAliased() override { return antiAliased; }
  EGlyphFit drawGlyph(const player::CharacterDefinition*, EGlyphTarget*, uint16_t code, uint16_t, SRGB colour,
                      int32_t height, double x, double y) override {
    calls.push_back({code, colour.word(), height, x, y});
    return {1, 2, 1};
  }
  struct Call {
    uint16_t code;
    uint32_t colour;
    int32_t height;
    double x, y;
    bool operator==(const Call&) const = default;
  };
  int32_t fitting = 1;
  bool antiAliased = true;
  std::vector<Call> calls;
};

struct FakeTarget final : EGlyphTarget {
  int32_t kind() const override { return EGlyphTarget::kBitmapTarget; }
  void expectGlyphs(int32_t count) override { expected = count; }
  int32_t expected = -1;
};

TEST(EmbeddedText, TheRendererFitsAllButWhitespace) {
  Field field(8);
  FakeRenderObject render;
  // A: 120 / 2 + 20 = 80; the space is never fitted: 60; V: 80.
  EXPECT_EQ(field.measure(u"A V", nullptr, &render), 220);
  const std::vector<FakeRenderObject::Call> fits = {{'A', 0, 240, 0, 0}, {'V', 0, 240, 140, 0}};
  EXPECT_EQ(render.calls, fits);
  render.calls.clear();
  render.fitting = 0;
  EXPECT_EQ(field.measure(u"A V", nullptr, &render), 300);
  EXPECT_TRUE(render.calls.empty());
}

TEST(EmbeddedText, AntiAliasedRunsDrawThroughTheRenderer) {
  Field field(8);
  FakeRenderObject render;
  FakeTarget target;
  const std::vector<EChar> chars = charsOf(u"AxV");
  drawText(&field.device, 10.5, 300, chars.data(), 3, SRGB::fromWord(0x80FF0000u), &render, &target);
  EXPECT_EQ(target.expected, 3);
  const std::vector<FakeRenderObject::Call> drawn = {{'A', 0x80800000u, 240, 10.5, 300},
                                                     {'V', 0x80800000u, 240, 90.5, 300}};
  EXPECT_EQ(render.calls, drawn);
  EXPECT_EQ(field.owner.edges, nullptr);
  // A renderer that does not draw this object anti-aliased leaves the glyphs to the edges.
  render.antiAliased = false;
  render.calls.clear();
  field.draw(0, 500, u"A", &render);
  EXPECT_TRUE(render.calls.empty());
  EXPECT_NE(field.owner.edges, nullptr);
}

TEST(EmbeddedText, RunTextCopiesTheCodes) {
  const std::vector<EChar> chars = charsOf(u"ab\u3042");
  std::unique_ptr<char16_t[]> text = runText(chars.data(), 3);
  EXPECT_EQ(std::u16string(text.get()), u"ab\u3042");
  EXPECT_EQ(runText(nullptr, 0)[0], 0);
}

}  // namespace
}  // namespace text::test
