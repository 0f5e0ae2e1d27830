// A movie whose compiled code shows the first line of a text block (one
// element in "Arial" at 20 pixels, kerning off), played by the headless
// host player: the line's device-font glyphs are drawn by the host's text
// device into the line's temporary canvas, counted in the bitmap cache,
// and composited into the frame. The frame is held against an image built
// apart from the player: FreeType's unhinted renderings of the same
// glyphs in Liberation Sans (the "Arial" alias), masked by cairo onto white
// at the pens of the font's unscaled advances, rounded; a second movie
// shows the line at alpha 0.5, a colour transform, against the same glyphs
// at half opacity. The bound is a PSNR of 29 dB: a glyph's pen may round
// to the neighbouring pixel (the layout core keeps positions in 1/2048
// pixel), and the image of the other opacity scores about 26. Freeing the
// line's render data takes its canvas out of the cache. Two more movies
// embed TeX Gyre Termes as a DefineFont4 font and show a line in it, at 24
// pixels (through the glyph renderer) and at 300 (beyond the renderer's
// largest glyph: outlines filled by the rasterizer), held against
// FreeType's unhinted renderings of the font file the same way; such a line
// makes no temporary canvas. Set as the mask of a shape, the small line
// clips it to its glyphs' outlines. A paragraph of a text, a graphic
// and a text, laid out by compiled code line by line until the block
// answers null, covers the block's raw text (the graphic counting as one
// character) and draws each line's glyphs and the graphic's pixels; an edit
// inside the content marks the lines from the one before it on.
#include <cairo.h>
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cmath>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "binding/text/TextLineClasses.h"
#include "host/fonts/tests/GlyphReference.h"
#include "host/tests/HeadlessPlayer.h"
#include "host/tests/ScriptHarness.h"
#include "host/tests/textplayfixturesAbc.h"
#include "textfields/tests/Font4Movie.h"
#include "tools/moviewriter/FontTags.h"
#include "player/cache/BitmapCache.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/testsupport/TestCanvas.h"
#include "render/raster/Canvas.h"
#include "tools/moviewriter/Movie.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/values/AtomConversions.h"

namespace {

namespace mw = moviewriter;
namespace fx = velmora::abc::textplayfixtures;

constexpr uint32_t kLineColour = 0x2040A0;

// What a document shows and where: the frame, the line's pen on its
// baseline, its font file and size, and its text.
struct LineScene {
  int32_t width, height;
  int32_t penLeft, baseline;
  int32_t pixels;
  std::string text;
  std::string fontFile;
};

LineScene deviceScene() {
  return {320,
          80,
          12,
          40,
          20,
          "Plumo shows lines",
          base::test::runToolLine("fc-match -f '%{file}' 'Liberation Sans'")};
}

// The movie of a document class, with the embedded font's bytes as a
// DefineFont4 font when given.
std::vector<uint8_t> lineMovie(const char* documentClass, const LineScene& scene,
                               const std::vector<uint8_t>& embeddedFont = {}, bool cover = false) {
  mw::Movie m(10, {0, scene.width * 20, 0, scene.height * 20}, 24.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  m.add(mw::setBackgroundColor({255, 255, 255, 255}));
  if (!embeddedFont.empty()) m.add(mw::defineFont4(1, 0x04, "TeX Gyre Termes", embeddedFont));
  if (cover) {
    // A shape of the line's colour over the whole stage, the root's first child.
    mw::ShapeDef shape;
    shape.rectangle({0, scene.width * 20, 0, scene.height * 20},
                    shape.addFill(mw::FillStyle::solid(
                        {uint8_t(kLineColour >> 16), uint8_t(kLineColour >> 8), uint8_t(kLineColour), 255})));
    m.frame().place(1, m.defineShape(shape, 1, uint16_t(2)));
  }
  m.add(mw::doAbc2(0, "", fx::kStub));
  const mw::Symbol symbols[] = {{0, documentClass}};
  m.add(mw::symbolClass(symbols));
  m.showFrame();
  m.showFrame();
  return m.fws();
}

// White, then each glyph's FreeType coverage in the line's colour at the
// opacity, at the rounded pen on the baseline.
player::test::TestCanvas lineReference(const LineScene& scene, double opacity) {
  player::test::TestCanvas image(scene.width, scene.height);
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(image.pixels.data()),
                                          CAIRO_FORMAT_ARGB32, scene.width, scene.height, scene.width * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgba(cr, (kLineColour >> 16) / 255.0, ((kLineColour >> 8) & 0xFF) / 255.0,
                        (kLineColour & 0xFF) / 255.0, opacity);
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) == 0) {
    if (FT_New_Face(library, scene.fontFile.c_str(), 0, &face) == 0) {
      FT_Set_Char_Size(face, 0, scene.pixels * 64, 72, 72);
      double pen = 0;
      for (char c : scene.text) {
        const FT_UInt glyph = FT_Get_Char_Index(face, FT_ULong(c));
        FT_Fixed advance = 0;
        FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance);
        const int32_t origin = scene.penLeft + int32_t(std::lround(pen));
        pen += double(advance) * scene.pixels / face->units_per_EM;
        if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) continue;
        host::test::maskRenderedGlyph(cr, face, origin, scene.baseline);
      }
      FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  return image;
}

// The first node of the stage that draws a text line.
player::SObject* lineNode(player::DisplayList& list) {
  player::SObject* node = list.root();
  while (node && !velmora::TextLineObject::nodeDrawingOf(node)) {
    node = node->firstChild() ? node->firstChild() : node->nextSibling();
  }
  return node;
}

// The played frame against the reference, with ink enough to be a line.
void expectFrameLike(player::test::HeadlessPlayer& player, const LineScene& scene,
                     const player::test::TestCanvas& reference, double bound, const std::string& name) {
  render::Canvas* frame = player.frame();
  ASSERT_NE(frame, nullptr);
  player::test::TestCanvas ours(scene.width, scene.height);
  for (int32_t y = 0; y < scene.height; ++y) {
    const auto* row =
        reinterpret_cast<const uint32_t*>(frame->getBits() + ptrdiff_t(y) * frame->getRowBytes());
    std::copy_n(row, scene.width, &ours.at(0, y));
  }
  int64_t ink = 0;
  for (uint32_t word : ours.pixels) ink += word != 0xFFFFFFFFu;
  EXPECT_GT(ink, 150) << "the line was drawn";
  const player::test::ImageComparison result = player::test::compareImages(
      ours, reference, player::test::CompareMode::kPsnr, bound, ::testing::TempDir(), name);
  EXPECT_TRUE(result.passed) << result.psnr << " dB " << result.diffPath;
}

// The document's line set as the mask of the shape of its colour over the
// stage: the redrawn frame is white where the glyphs are not and matches
// the glyphs' FreeType coverage within the bound.
void expectLineMasksItsCover(const char* documentClass, const LineScene& scene,
                             const std::vector<uint8_t>& embeddedFont, double bound,
                             const std::string& name) {
  player::test::HeadlessPlayer player;
  player.setStubDescriptor(&fx::kDescriptor);
  std::string error;
  ASSERT_TRUE(player.load(lineMovie(documentClass, scene, embeddedFont, true), &error)) << error;
  ASSERT_TRUE(player.playFrame());
  ASSERT_TRUE(player.playFrame());
  bool masked = false;
  player.inspectStage([&](player::DisplayList& list) {
    player::SObject* line = lineNode(list);
    ASSERT_NE(line, nullptr);
    player::SObject* cover = line->parent() ? line->parent()->firstChild() : nullptr;
    ASSERT_TRUE(cover && cover != line);
    masked = player::SObject::setMask(cover, line);
  });
  ASSERT_TRUE(masked);
  const std::vector<uint32_t> frame = player.redrawnFrame();
  ASSERT_EQ(frame.size(), size_t(scene.width) * scene.height);
  EXPECT_EQ(frame[0], 0xFFFFFFFFu) << "the shape is clipped away outside the glyphs";
  player::test::TestCanvas ours(scene.width, scene.height);
  std::copy(frame.begin(), frame.end(), ours.pixels.begin());
  int64_t ink = 0;
  for (uint32_t word : ours.pixels) ink += word != 0xFFFFFFFFu;
  EXPECT_GT(ink, 150) << "the shape shows through the glyphs";
  const player::test::ImageComparison result = player::test::compareImages(
      ours, lineReference(scene, 1.0), player::test::CompareMode::kPsnr, bound, ::testing::TempDir(), name);
  EXPECT_TRUE(result.passed) << result.psnr << " dB " << result.diffPath;
}

struct LineCase {
  const char* documentClass;
  double opacity;
  const char* name;
};

class TextLinePlay : public ::testing::TestWithParam<LineCase> {};

TEST_P(TextLinePlay, TheLinesGlyphsDrawAsFreeTypeDrawsThem) {
  const LineCase& c = GetParam();
  const LineScene scene = deviceScene();
  player::test::HeadlessPlayer player;
  player.setStubDescriptor(&fx::kDescriptor);
  std::string error;
  ASSERT_TRUE(player.load(lineMovie(c.documentClass, scene), &error)) << error;
  ASSERT_TRUE(player.playFrame());
  ASSERT_TRUE(player.playFrame());

  uint32_t lineCanvases = 0;
  player.inspectStage([&](player::DisplayList& list) {
    player::SObject* node = lineNode(list);
    ASSERT_NE(node, nullptr) << "a line on the stage";
    EXPECT_EQ(node->kind(), player::kTextLineCharacter);
    const velmora::TextSObject* line = velmora::TextLineObject::nodeDrawingOf(node);
    EXPECT_TRUE(line->hasTempBitmap());
    const player::BitmapCache& cache = *node->host()->surfaceRole().bitmapCache();
    lineCanvases = cache.totalCount[velmora::kTextLineCanvasKind];
  });
  EXPECT_EQ(lineCanvases, 1u) << "the line's canvas is counted in the cache";
  expectFrameLike(player, scene, lineReference(scene, c.opacity), 29.0, std::string("text-line-") + c.name);

  // The line's render data freed, its canvas and cache entry go.
  player.inspectStage([&](player::DisplayList& list) {
    player::SObject* node = lineNode(list);
    ASSERT_NE(node, nullptr);
    node->freeRenderData();
    EXPECT_FALSE(velmora::TextLineObject::nodeDrawingOf(node)->hasTempBitmap());
    EXPECT_EQ(node->host()->surfaceRole().bitmapCache()->totalCount[velmora::kTextLineCanvasKind], 0u);
  });
}

// The device-font line as the mask of a shape of its colour over the stage:
// the shape shows through the outlines of the line's device glyphs, which
// FreeType's coverage of the same glyphs matches.
TEST(TextLineMaskPlay, ADeviceFontLineMaskingAShapeClipsItToItsGlyphOutlines) {
  expectLineMasksItsCover("fx.textplay.TextLineDocument", deviceScene(), {}, 29.0, "text-line-device-mask");
}

INSTANTIATE_TEST_SUITE_P(Lines, TextLinePlay,
                         ::testing::Values(LineCase{"fx.textplay.TextLineDocument", 1.0, "opaque"},
                                           LineCase{"fx.textplay.FadedTextLineDocument", 0.5, "faded"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EmbeddedLineCase {
  const char* documentClass;
  LineScene scene;
  double bound;
  const char* name;
};

class EmbeddedTextLinePlay : public ::testing::TestWithParam<EmbeddedLineCase> {};

TEST_P(EmbeddedTextLinePlay, TheLinesEmbeddedGlyphsDrawAsFreeTypeDrawsThem) {
  const EmbeddedLineCase& c = GetParam();
  const std::vector<uint8_t> termes = text::test::fileBytes(text::test::kTermes);
  ASSERT_FALSE(termes.empty()) << "fonts-texgyre is installed by scripts/install-deps.sh";
  player::test::HeadlessPlayer player;
  player.setStubDescriptor(&fx::kDescriptor);
  std::string error;
  ASSERT_TRUE(player.load(lineMovie(c.documentClass, c.scene, termes), &error)) << error;
  ASSERT_TRUE(player.playFrame());
  ASSERT_TRUE(player.playFrame());

  player.inspectStage([&](player::DisplayList& list) {
    player::SObject* node = lineNode(list);
    ASSERT_NE(node, nullptr) << "a line on the stage";
    const velmora::TextSObject* line = velmora::TextLineObject::nodeDrawingOf(node);
    ASSERT_NE(line->lineIterator(), nullptr);
    EXPECT_EQ(line->lineIterator()->embeddedGlyphs(), int32_t(c.scene.text.size()));
    EXPECT_EQ(line->lineIterator()->deviceGlyphs(), 0);
    EXPECT_FALSE(line->hasTempBitmap()) << "no temporary canvas for embedded glyphs";
    EXPECT_EQ(node->host()->surfaceRole().bitmapCache()->totalCount[velmora::kTextLineCanvasKind], 0u);
  });
  expectFrameLike(player, c.scene, lineReference(c.scene, 1.0), c.bound,
                  std::string("text-line-embedded-") + c.name);
}

// The renderer's glyphs come from fields of distances to the outline, not
// FreeType's coverage: their edges differ by a fraction of a pixel (about
// 32 dB), where the large line's outlines, filled by the rasterizer, score
// about 46.
INSTANTIATE_TEST_SUITE_P(
    Lines, EmbeddedTextLinePlay,
    ::testing::Values(EmbeddedLineCase{"fx.textplay.EmbeddedTextLineDocument",
                                       {360, 80, 12, 40, 24, "Plumo draws Termes", text::test::kTermes},
                                       30.0,
                                       "small"},
                      EmbeddedLineCase{"fx.textplay.LargeEmbeddedTextLineDocument",
                                       {400, 400, 12, 300, 300, "ox", text::test::kTermes},
                                       40.0,
                                       "large"}),
    [](const auto& info) { return std::string(info.param.name); });

// The small line as the mask of a shape of its colour over the stage: the
// shape shows through the outlines of the line's embedded glyphs, which
// FreeType's coverage of the same glyphs matches (about 34 dB measured).
TEST(EmbeddedTextLinePlay, ALineMaskingAShapeClipsItToItsGlyphOutlines) {
  const LineScene scene{360, 80, 12, 40, 24, "Plumo draws Termes", text::test::kTermes};
  const std::vector<uint8_t> termes = text::test::fileBytes(text::test::kTermes);
  ASSERT_FALSE(termes.empty()) << "fonts-texgyre is installed by scripts/install-deps.sh";
  expectLineMasksItsCover("fx.textplay.EmbeddedTextLineDocument", scene, termes, 30.0,
                          "text-line-embedded-mask");
}

// The paragraph's lines start at y 25, 28 pixels apart, at x 10, 150 wide.
constexpr int32_t kParagraphTop = 25, kParagraphLeading = 28, kParagraphLeft = 10, kParagraphWidth = 150;

// The paragraph's frame: the line frame's width, 200 pixels tall.
LineScene paragraphScene() { return {320, 200, 0, 0, 20, "", ""}; }

TEST(TextParagraphPlay, ScriptMadeLinesCoverTheParagraphAndDraw) {
  player::test::ScriptHarness movie(&fx::kDescriptor,
                                    lineMovie("fx.textplay.ParagraphDocument", paragraphScene()));
  ASSERT_TRUE(movie.loaded());
  ASSERT_TRUE(movie.step(2));

  // The group's two texts, as the document made them, around the graphic.
  std::string first, last;
  int32_t rawLength = 0;
  struct Line {
    int32_t begin, length;
    bool graphic;
  };
  std::vector<Line> lines;
  ASSERT_TRUE(movie.script([&](player::test::ScriptAccess& s) {
    const velmora::Atom block = s.get(s.document(), "block");
    EXPECT_EQ(s.text(s.get(block, "textLineCreationResult")), "complete");
    const velmora::Atom content = s.get(block, "content");
    first = s.text(s.get(s.call(content, "getElementAt", {s.number(0)}), "text"));
    last = s.text(s.get(s.call(content, "getElementAt", {s.number(2)}), "text"));
    rawLength = int32_t(first.size() + 1 + last.size());
    EXPECT_GT(first.size() + last.size(), 40u) << "a paragraph of several lines";
    EXPECT_EQ(velmora::atomToInt32(s.get(s.get(content, "rawText"), "length")), rawLength);
    for (velmora::Atom l = s.get(block, "firstLine"); !velmora::atomIsNull(l); l = s.get(l, "nextLine")) {
      lines.push_back({velmora::atomToInt32(s.get(l, "textBlockBeginIndex")),
                       velmora::atomToInt32(s.get(l, "rawTextLength")),
                       s.get(l, "hasGraphicElement") == velmora::kTrueAtom});
      EXPECT_EQ(s.text(s.get(l, "validity")), "valid");
      EXPECT_LE(velmora::atomToNumber(s.get(l, "textWidth")), kParagraphWidth);
    }
    EXPECT_TRUE(velmora::atomIsNull(s.get(block, "firstInvalidLine")));
    EXPECT_EQ(velmora::atomToInt32(s.get(s.document(), "numChildren")), int32_t(lines.size()))
        << "every line the block made is on the stage";
  }));
  ASSERT_GE(lines.size(), 3u);
  int32_t covered = 0, graphics = 0;
  for (const Line& line : lines) {
    EXPECT_EQ(line.begin, covered) << "each line starts where the one before ended";
    covered += line.length;
    graphics += line.graphic;
  }
  EXPECT_EQ(covered, rawLength) << "U+FDEF counted once";
  EXPECT_EQ(graphics, 1);

  // Each line's band holds glyph ink; the graphic's red is drawn once.
  const player::test::TestCanvas frame = movie.frame();
  int32_t red = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int32_t baseline = kParagraphTop + int32_t(i) * kParagraphLeading;
    int32_t ink = 0;
    for (int32_t y = baseline - 16; y < baseline + 4; ++y)
      for (int32_t x = kParagraphLeft; x < kParagraphLeft + kParagraphWidth; ++x) {
        // The glyphs' blue over white: more blue than red.
        const uint32_t word = frame.at(x, y);
        ink += (word & 0xFF) > (word >> 16 & 0xFF);
      }
    EXPECT_GT(ink, 60) << "line " << i;
  }
  for (uint32_t word : frame.pixels) red += (word & 0xFFFFFF) == 0xFF0000;
  EXPECT_GE(red, 30 * 20 * 9 / 10) << "the graphic's shape";
  EXPECT_LE(red, 30 * 20);

  // A character added at the start of the last text: the line before the
  // one holding it and every line after are invalid.
  const int32_t changed = int32_t(first.size()) + 1;
  size_t holding = 0;
  while (holding + 1 < lines.size() && lines[holding + 1].begin <= changed) ++holding;
  const size_t fromLine = holding == 0 ? 0 : holding - 1;
  ASSERT_TRUE(movie.script([&](player::test::ScriptAccess& s) {
    const velmora::Atom block = s.get(s.document(), "block");
    const velmora::Atom tail = s.call(s.get(block, "content"), "getElementAt", {s.number(2)});
    s.call(tail, "replaceText", {s.number(0), s.number(0), s.string("!")});
    size_t i = 0;
    for (velmora::Atom l = s.get(block, "firstLine"); !velmora::atomIsNull(l); l = s.get(l, "nextLine"), ++i)
      EXPECT_EQ(s.text(s.get(l, "validity")), i < fromLine ? "valid" : "invalid") << "line " << i;
    velmora::Atom expected = s.get(block, "firstLine");
    for (size_t k = 0; k < fromLine; ++k) expected = s.get(expected, "nextLine");
    EXPECT_EQ(s.get(block, "firstInvalidLine"), expected);
  }));
}

}  // namespace
