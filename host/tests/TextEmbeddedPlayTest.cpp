// A classic movie of version 8 whose text field draws in an embedded font
// (a writer-made DefineFont3 of DejaVu Sans glyphs, the field's outlines
// flag set), played by the headless host player: the frame's ink is held
// against FreeType's own grey rendering of the same glyphs at the pen
// positions the font's advances give, by PSNR. The placed field reads its
// movie's version, not the player's default. An HTML field of a link,
// not selectable, is the hit target only over its linked text, and its
// caret stands on the stage where its first glyph begins. A field partly
// off the stage builds only the lines of the part in view. A classic HTML
// field holding one long word plays its frames at once. A field used as a
// mask or placed as a clip layer clips with its glyph outlines, in an
// embedded font and in the device's font.
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/tests/HeadlessPlayer.h"
#include "host/tests/ScriptHarness.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "render/raster/Canvas.h"
#include "textfields/RichEdit.h"
#include "textfields/tests/DejaVuFont.h"
#include "render/raster/RColor.h"
#include "textfields/MarigelRenderer.h"
#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/Tag.h"

namespace {

namespace mw = moviewriter;

constexpr int32_t kEmbeddedStageWidth = 200, kEmbeddedStageHeight = 80, kEmbeddedTextPixels = 32;
constexpr int32_t kEmbeddedFieldX = 10, kEmbeddedFieldY = 8;  // pixels
constexpr int32_t kGutter = 40;                               // twips between the field's edge and its text
constexpr int32_t kVersion = 8;
const std::string kWord = "page";

// How the field is made and placed.
struct FieldOptions {
  uint16_t flags = 0x08;
  std::string text = kWord;
  int32_t y = kEmbeddedFieldY;           // pixels
  bool advanced = false;                 // CSM text settings asking for advanced anti-aliasing, no grid fit
  int32_t pixels = kEmbeddedTextPixels;  // the font's height
  int32_t version = kVersion;
  bool cached = false;       // placed with its bitmap cached
  int32_t width = 180 * 20;  // twips
  bool overShape = false;    // a black shape over the whole stage below the field
  bool clipLayer = false;    // the field placed under the shape, clipping it
};

std::vector<uint8_t> fieldMovie(const mw::FontDef& font, bool outlines, const FieldOptions& o = {}) {
  mw::Movie m(o.version, {0, kEmbeddedStageWidth * 20, 0, kEmbeddedStageHeight * 20}, 12.0);
  m.add(mw::setBackgroundColor({255, 255, 255, 255}));
  m.add(mw::defineFont2(1, font, 3));
  mw::EditTextDef field;
  field.bounds = {0, o.width, 0, 60 * 20};
  field.useOutlines = outlines;
  field.fontId = 1;
  field.height = uint16_t(o.pixels * 20);
  field.text = o.text;
  field.flags = o.flags;
  field.color = mw::Rgba{0, 0, 0, 255};
  m.add(mw::defineEditText(2, field));
  if (o.advanced) m.add(mw::Tag{74, {2, 0, uint8_t(1 << 6), 0, 0, 0, 0, 0, 0, 0, 0, 0}});
  uint16_t depth = 1;
  if (o.overShape || o.clipLayer) {
    mw::ShapeDef cover;
    cover.rectangle({0, kEmbeddedStageWidth * 20, 0, kEmbeddedStageHeight * 20},
                    cover.addFill(mw::FillStyle::solid({0, 0, 0, 255})));
    // After the font (1) and the field (2); above the field when it clips.
    m.frame().place(o.clipLayer ? 2 : depth++, m.defineShape(cover, 1, uint16_t(3)));
  }
  mw::Placement placed = m.frame().place(depth, 2).at(kEmbeddedFieldX * 20, o.y * 20);
  if (o.cached) placed.bitmapCache(1);
  if (o.clipLayer) placed.clipDepth(2);
  m.showFrame();
  return m.fws();
}

// The pen of each character in pixels: the field's corner, its gutter,
// then the font's advances scaled to the height in whole twips.
std::vector<double> penPixels(const mw::FontDef& font) {
  std::vector<double> pens;
  int32_t twips = kEmbeddedFieldX * 20 + kGutter;
  for (char c : kWord) {
    pens.push_back(twips / 20.0);
    for (const mw::GlyphDef& glyph : font.glyphs) {
      if (glyph.code == uint8_t(c))
        twips += kEmbeddedTextPixels * 20 * glyph.advance / text::test::kDefineFont3Em;
    }
  }
  return pens;
}

struct PlayedField {
  std::vector<uint32_t> frame;
  int32_t version = 0;
  player::SRECT clipBounds{};
  bool glyphRenderer = false;
  int32_t maxGlyphHeight = -1;
  bool coverageFill = false;  // the last draw gave glyphs to the renderer
  bool glyphEdges = false;    // or built their outlines
};

PlayedField playField(const std::vector<uint8_t>& movie) {
  player::test::HeadlessPlayer played(false);
  std::string error;
  PlayedField out;
  EXPECT_TRUE(played.load(movie, &error)) << error;
  EXPECT_TRUE(played.playFrame());
  EXPECT_FALSE(played.quit());
  played.inspectStage([&](player::DisplayList& list) {
    for (player::SObject* node = host::rootMovieNode(list)->firstChild(); node; node = node->nextSibling()) {
      if (text::RichEdit* field = node->props().textEditor) {
        out.version = field->movieVersion();
        out.clipBounds = field->geometry().clipBounds();
        out.glyphRenderer = field->activeRenderer() != nullptr;
        out.maxGlyphHeight = field->layoutCache().maxGlyphHeight();
        for (render::RColor* fill = field->embeddedShape().fills(); fill; fill = fill->next) {
          out.coverageFill |=
              fill->fillType == render::kFillCoverage || fill->fillType == render::kFillCoverageClipped;
          out.glyphEdges |= fill->fillType == render::kFillSolid;
        }
      }
    }
  });
  out.frame = played.redrawnFrame();
  return out;
}

// The frame's ink against FreeType's rendering of the word at the field's
// pens (moved right by shift pixels) on its first baseline.
double inkPsnr(const text::testing::DejaVuFace& face, const mw::FontDef& font, const PlayedField& played,
               double shift) {
  std::vector<uint8_t> ink(played.frame.size());
  int32_t inked = 0;
  for (size_t i = 0; i < ink.size(); ++i) {
    ink[i] = uint8_t(255 - (played.frame[i] & 0xFF));
    inked += ink[i] > 128;
  }
  EXPECT_GT(inked, 200) << "the field drew its glyphs";
  const double ascent = double(kEmbeddedTextPixels * 20 * font.ascent / text::test::kDefineFont3Em);
  const double baseline = (kEmbeddedFieldY * 20 + kGutter + ascent) / 20.0;
  std::vector<double> pens = penPixels(font);
  for (double& pen : pens) pen += shift;
  const std::vector<uint8_t> reference = text::test::dejaVuRun(
      face, kWord, pens, baseline, kEmbeddedTextPixels, kEmbeddedStageWidth, kEmbeddedStageHeight);
  return text::test::coveragePsnr(ink, reference);
}

TEST(TextEmbeddedPlay, AnEmbeddedFontFieldDrawsItsGlyphOutlinesAsFreeTypeDoes) {
  text::testing::DejaVuFace face;
  ASSERT_NE(face.face(), nullptr);
  const mw::FontDef font = text::test::dejaVuDefineFont3(face, kWord);
  const PlayedField played = playField(fieldMovie(font, true));
  EXPECT_EQ(played.version, kVersion);
  EXPECT_FALSE(played.glyphRenderer);
  EXPECT_FALSE(played.coverageFill);
  ASSERT_EQ(played.frame.size(), size_t(kEmbeddedStageWidth) * kEmbeddedStageHeight);
  EXPECT_GT(inkPsnr(face, font, played, 0), 30.0);  // 33.7 measured
}

// The word's glyph outlines as SVG paths at the field's pens on its first
// baseline, black on white: the clip a field of the word makes, as
// rsvg-convert draws it.
std::string wordOutlinesSvg(const mw::FontDef& font) {
  const double ascent = double(kEmbeddedTextPixels * 20 * font.ascent / text::test::kDefineFont3Em);
  const double baseline = (kEmbeddedFieldY * 20 + kGutter + ascent) / 20.0;
  const double scale = double(kEmbeddedTextPixels) / text::test::kDefineFont3Em;
  const std::vector<double> pens = penPixels(font);
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kEmbeddedStageWidth << "\" height=\""
      << kEmbeddedStageHeight << "\"><rect width=\"100%\" height=\"100%\" fill=\"white\"/>";
  for (size_t i = 0; i < kWord.size(); ++i) {
    for (const mw::GlyphDef& glyph : font.glyphs) {
      if (glyph.code != uint8_t(kWord[i])) continue;
      svg << "<path fill=\"black\" transform=\"translate(" << pens[i] << " " << baseline << ") scale("
          << scale << ")\" d=\"";
      for (const mw::ShapeDef::Record& r : glyph.outline.records()) {
        if (r.move) svg << "M" << r.x << " " << r.y << " ";
        else if (r.edge && r.curve)
          svg << "Q" << r.controlX << " " << r.controlY << " " << r.x << " " << r.y << " ";
        else if (r.edge) svg << "L" << r.x << " " << r.y << " ";
      }
      svg << "\"/>";
    }
  }
  svg << "</svg>";
  return svg.str();
}

// The frame of a black shape over the whole stage clipped by a field of
// the word: white outside the glyphs, the glyphs' ink as FreeType renders
// them and as rsvg-convert fills their outlines.
void expectTheWordsClip(const text::testing::DejaVuFace& face, const mw::FontDef& font,
                        const PlayedField& out) {
  ASSERT_EQ(out.frame.size(), size_t(kEmbeddedStageWidth) * kEmbeddedStageHeight);
  EXPECT_EQ(out.frame[0], 0xFFFFFFFFu) << "the shape is clipped away outside the glyphs";
  EXPECT_GT(inkPsnr(face, font, out, 0), 30.0);
  const player::test::TestCanvas clip = player::test::rsvgDrawing(wordOutlinesSvg(font), kEmbeddedStageWidth,
                                                                  kEmbeddedStageHeight, "field_mask_clip");
  ASSERT_EQ(clip.pixels.size(), out.frame.size()) << "rsvg-convert drew the clip";
  std::vector<uint8_t> ink(out.frame.size()), clipInk(out.frame.size());
  for (size_t i = 0; i < ink.size(); ++i) {
    ink[i] = uint8_t(255 - (out.frame[i] & 0xFF));
    clipInk[i] = uint8_t(255 - (clip.pixels[i] & 0xFF));
  }
  EXPECT_GT(text::test::coveragePsnr(ink, clipInk), 30.0);
}

// The frame of the movie's field set as the script mask of the shape below it.
std::vector<uint32_t> maskedFrame(const std::vector<uint8_t>& movie) {
  player::test::HeadlessPlayer played(false);
  std::string error;
  EXPECT_TRUE(played.load(movie, &error)) << error;
  EXPECT_TRUE(played.playFrame());
  bool masked = false;
  played.inspectStage([&](player::DisplayList& list) {
    player::SObject* cover = host::rootMovieNode(list)->firstChild();
    player::SObject* field = cover ? cover->nextSibling() : nullptr;
    ASSERT_TRUE(field && field->props().textEditor);
    masked = player::SObject::setMask(cover, field);
  });
  EXPECT_TRUE(masked);
  return played.redrawnFrame();
}

// The field as the mask of a black shape over the whole stage, and placed
// under the shape as its clip layer: the shape shows only through the
// field's glyph outlines, so the frame's ink is the word as rsvg-convert
// fills its outlines, and as FreeType renders it; without a border or
// background nothing else shows.
TEST(TextEmbeddedPlay, AFieldMaskingAShapeClipsItToItsGlyphOutlines) {
  text::testing::DejaVuFace face;
  ASSERT_NE(face.face(), nullptr);
  const mw::FontDef font = text::test::dejaVuDefineFont3(face, kWord);
  FieldOptions asMask, asClipLayer;
  asMask.overShape = true;
  asClipLayer.clipLayer = true;
  PlayedField masked;
  masked.frame = maskedFrame(fieldMovie(font, true, asMask));
  expectTheWordsClip(face, font, masked);  // 33.4 dB measured against rsvg-convert
  expectTheWordsClip(face, font, playField(fieldMovie(font, true, asClipLayer)));
}

// The word in the device's font (DejaVu Sans at the field's 32 pixels) as
// the device places it: the text's corner 2 pixels inside the field, each
// glyph at the left plus the rounded sum of the unhinted advances before
// it, the baseline the rounded ascender below the top. Its unhinted
// outlines as SVG paths, black on white.
std::string deviceWordOutlinesSvg(const text::testing::DejaVuFace& face) {
  FT_Face ft = face.face();
  FT_Set_Pixel_Sizes(ft, 0, kEmbeddedTextPixels);
  const int32_t left = kEmbeddedFieldX + kGutter / 20, top = kEmbeddedFieldY + kGutter / 20;
  const int32_t baseline = top + int32_t((ft->size->metrics.ascender + 32) >> 6);
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kEmbeddedStageWidth << "\" height=\""
      << kEmbeddedStageHeight << "\"><rect width=\"100%\" height=\"100%\" fill=\"white\"/>";
  FT_Fixed pen = 0;
  for (char c : kWord) {
    const FT_UInt glyph = FT_Get_Char_Index(ft, uint8_t(c));
    FT_Fixed advance = 0;
    FT_Get_Advance(ft, glyph, FT_LOAD_NO_HINTING, &advance);
    const int32_t origin = left + int32_t((pen + 0x8000) >> 16);
    pen += advance;
    if (FT_Load_Glyph(ft, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
    const FT_Outline& outline = ft->glyph->outline;
    svg << "<path fill=\"black\" transform=\"translate(" << origin << " " << baseline
        << ") scale(0.015625 -0.015625)\" d=\"";
    // Each contour's points: on-curve points joined by lines, an off-curve
    // point the control of a quadratic, two off-curve points implying the
    // on-curve point between them.
    int32_t first = 0;
    for (int32_t k = 0; k < outline.n_contours; ++k) {
      const int32_t last = outline.contours[k];
      const auto at = [&](int32_t i) { return outline.points[first + (i - first) % (last - first + 1)]; };
      const auto on = [&](int32_t i) {
        return (outline.tags[first + (i - first) % (last - first + 1)] & 1) != 0;
      };
      int32_t start = first;
      while (!on(start) && start < last) ++start;
      svg << "M" << at(start).x << " " << at(start).y << " ";
      for (int32_t i = start + 1; i <= start + (last - first + 1); ++i) {
        if (on(i)) {
          svg << "L" << at(i).x << " " << at(i).y << " ";
          continue;
        }
        const FT_Vector control = at(i);
        FT_Vector end = at(i + 1);
        if (!on(i + 1)) end = {(control.x + end.x) / 2, (control.y + end.y) / 2};
        svg << "Q" << control.x << " " << control.y << " " << end.x << " " << end.y << " ";
        if (on(i + 1)) ++i;
      }
      svg << "Z ";
      first = last + 1;
    }
    svg << "\"/>";
  }
  svg << "</svg>";
  return svg.str();
}

// A device-font field masks with its glyphs' outlines from the device's
// font, as a script mask and as a clip layer: the shape shows as
// rsvg-convert fills the outlines at the device's pens, and as the field
// unmasked paints its glyph images there.
TEST(TextEmbeddedPlay, ADeviceFontFieldMasksWithItsGlyphOutlines) {
  text::testing::DejaVuFace face;
  ASSERT_NE(face.face(), nullptr);
  const mw::FontDef font = text::test::dejaVuDefineFont3(face, kWord);
  const player::test::TestCanvas clip = player::test::rsvgDrawing(
      deviceWordOutlinesSvg(face), kEmbeddedStageWidth, kEmbeddedStageHeight, "device_field_clip");
  const std::vector<uint32_t> painted = playField(fieldMovie(font, false)).frame;
  const size_t size = size_t(kEmbeddedStageWidth) * kEmbeddedStageHeight;
  ASSERT_EQ(clip.pixels.size(), size) << "rsvg-convert drew the clip";
  ASSERT_EQ(painted.size(), size);
  const auto inkOf = [](const std::vector<uint32_t>& frame) {
    std::vector<uint8_t> ink(frame.size());
    for (size_t i = 0; i < ink.size(); ++i) ink[i] = uint8_t(255 - (frame[i] & 0xFF));
    return ink;
  };
  FieldOptions asMask, asClipLayer;
  asMask.overShape = true;
  asClipLayer.clipLayer = true;
  const std::vector<uint32_t> frames[] = {maskedFrame(fieldMovie(font, false, asMask)),
                                          playField(fieldMovie(font, false, asClipLayer)).frame};
  for (const std::vector<uint32_t>& frame : frames) {
    ASSERT_EQ(frame.size(), size);
    EXPECT_EQ(frame[0], 0xFFFFFFFFu) << "the shape is clipped away outside the glyphs";
    const std::vector<uint8_t> ink = inkOf(frame);
    EXPECT_GT(std::count_if(ink.begin(), ink.end(), [](uint8_t v) { return v > 128; }), 200);
    EXPECT_GT(text::test::coveragePsnr(ink, inkOf(clip.pixels)), 30.0);
    EXPECT_GT(text::test::coveragePsnr(ink, inkOf(painted)), 30.0);
  }
}

// A field whose settings ask for advanced anti-aliasing gives its glyphs
// to the glyph renderer from version 8 on. In version 10 the renderer's
// glyphs, each movie-font origin half a pixel right, match FreeType's as
// closely as the outlines do, in a frame of their own. A line taller than
// 256 pixels goes back to outlines.
TEST(TextEmbeddedPlay, AnAdvancedFieldDrawsThroughTheGlyphRendererAsFreeTypeDoes) {
  text::testing::DejaVuFace face;
  ASSERT_NE(face.face(), nullptr);
  const mw::FontDef font = text::test::dejaVuDefineFont3(face, kWord);
  struct Case {
    int32_t version;
    bool cached, rendered;
  };
  for (const Case& c : {Case{7, false, false}, {8, false, true}, {10, false, true}, {10, true, false}}) {
    const PlayedField played =
        playField(fieldMovie(font, true, {.advanced = true, .version = c.version, .cached = c.cached}));
    EXPECT_EQ(played.glyphRenderer, c.rendered) << c.version << " " << c.cached;
    EXPECT_EQ(played.coverageFill, c.rendered) << c.version << " " << c.cached;
    EXPECT_EQ(played.glyphEdges, !c.rendered) << c.version << " " << c.cached;
  }
  constexpr int32_t kLatest = 10;
  const PlayedField outlines = playField(fieldMovie(font, true, {.version = kLatest}));
  const PlayedField played = playField(fieldMovie(font, true, {.advanced = true, .version = kLatest}));
  ASSERT_EQ(played.frame.size(), size_t(kEmbeddedStageWidth) * kEmbeddedStageHeight);
  EXPECT_NE(played.frame, outlines.frame);
  EXPECT_GT(inkPsnr(face, font, played, 0.5), 30.0);  // 34.3 measured

  constexpr int32_t kTall = 300;  // pixels: 6000 twips and more a line
  const PlayedField tall = playField(fieldMovie(font, true, {.advanced = true, .pixels = kTall}));
  EXPECT_FALSE(tall.glyphRenderer);
  EXPECT_GT(tall.maxGlyphHeight, 5120);
  EXPECT_FALSE(tall.coverageFill);
}

TEST(TextEmbeddedPlay, AFieldPartlyBelowTheStageBuildsTheLinesOfItsVisiblePart) {
  text::testing::DejaVuFace face;
  ASSERT_NE(face.face(), nullptr);
  const mw::FontDef font = text::test::dejaVuDefineFont3(face, kWord);
  // The field's 60 pixels from 50 down: 30 of them on the stage.
  constexpr int32_t kLowY = 50;
  const PlayedField played = playField(fieldMovie(font, true, {.y = kLowY}));
  const player::SRECT clip = played.clipBounds;
  ASSERT_FALSE(player::rectIsEmpty(clip));
  EXPECT_NEAR(clip.ymin, kGutter, 20) << "from the text's top";
  EXPECT_NEAR(clip.ymax, (kEmbeddedStageHeight - kLowY) * 20, 20)
      << "to the stage's bottom, in the field's twips";
  EXPECT_NEAR(clip.xmin, kGutter, 20);
  EXPECT_NEAR(clip.xmax, 180 * 20 - kGutter, 20);
  // Its one line is in view and drawn.
  int32_t inked = 0;
  for (uint32_t pixel : played.frame) inked += (pixel & 0xFF) < 128;
  EXPECT_GT(inked, 200);
}

TEST(TextEmbeddedPlay, ALinkIsHitOverItsTextAndTheCaretStandsWhereTheTextBegins) {
  text::testing::DejaVuFace face;
  ASSERT_NE(face.face(), nullptr);
  const mw::FontDef font = text::test::dejaVuDefineFont3(face, kWord);
  constexpr uint16_t kReadOnly = 0x08, kNotSelectable = 0x1000, kHtml = 0x200;
  player::test::HeadlessPlayer played(false);
  std::string error;
  const FieldOptions link{.flags = kReadOnly | kNotSelectable | kHtml,
                          .text = "<a href=\"http://plumo.test/\">" + kWord + "</a>"};
  ASSERT_TRUE(played.load(fieldMovie(font, true, link), &error)) << error;
  ASSERT_TRUE(played.playFrame());
  const std::vector<double> pens = penPixels(font);
  const int32_t middleY = kEmbeddedFieldY + 2 + kEmbeddedTextPixels / 2;
  played.inspectStage([&](player::DisplayList& list) {
    player::SObject* node = host::rootMovieNode(list)->firstChild();
    ASSERT_NE(node, nullptr);
    text::RichEdit* field = node->props().textEditor;
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(list.hitTest(int32_t(pens[1]) + 2, middleY, 0), node) << "over the link";
    EXPECT_EQ(list.hitTest(int32_t(pens.back()) + 40, middleY, 0), nullptr) << "past the link";

    // The caret before the first character, from the text's top down
    // the line's ascent and descent, in stage twips.
    player::SRECT caret;
    ASSERT_TRUE(field->caretStageBounds(&caret));
    EXPECT_NEAR(caret.xmin, kEmbeddedFieldX * 20 + kGutter, 20);
    EXPECT_NEAR(caret.ymin, kEmbeddedFieldY * 20 + kGutter, 20);
    const int32_t lineHeight =
        kEmbeddedTextPixels * 20 * (font.ascent + font.descent) / text::test::kDefineFont3Em;
    EXPECT_NEAR(caret.ymax - caret.ymin, lineHeight, 40);

    // The scroll was reported when the field was laid out; a check
    // without a change reports nothing.
    field->checkScroll();
    EXPECT_FALSE(field->checkScroll());
  });
}

// The reduced form of a mutated movie that played for minutes: a version-7
// HTML field one twip wide that wraps, holding a word of 4,000 characters,
// is cut into a line a character, each composed once a layout (the layout
// used to compose the paragraph again from each of its lines: eight million
// lines composed for each of the frames' layouts).
TEST(TextEmbeddedPlay, AThinClassicFieldOfOneLongWordPlaysItsFrames) {
  text::testing::DejaVuFace face;
  ASSERT_NE(face.face(), nullptr);
  const mw::FontDef font = text::test::dejaVuDefineFont3(face, kWord);
  constexpr uint16_t kMultiline = 0x20, kWordWrap = 0x40, kHtml = 0x200;
  std::string word;
  for (int32_t i = 0; i < 1000; ++i) word += kWord;
  const FieldOptions options{
      .flags = kMultiline | kWordWrap | kHtml, .text = "<p>" + word + "</p>", .version = 7, .width = 1};
  player::test::HeadlessPlayer played(false);
  std::string error;
  ASSERT_TRUE(played.load(fieldMovie(font, true, options), &error)) << error;
  // The five frames take a tenth of a second here, and took minutes; how
  // many times the layout measures its text is held in the HTML parse's
  // test, so nothing here is timed.
  for (int32_t frame = 0; frame < 5; ++frame) ASSERT_TRUE(played.playFrame()) << frame;
  EXPECT_FALSE(played.quit());
  played.inspectStage([&](player::DisplayList& list) {
    player::SObject* node = host::rootMovieNode(list)->firstChild();
    ASSERT_NE(node, nullptr);
    text::RichEdit* field = node->props().textEditor;
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->textLength(), int32_t(word.size()) + 1) << "the word and the paragraph's break";
    EXPECT_GE(field->lineCount(), int32_t(word.size()));
  });
}

}  // namespace
