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
// line's render data takes its canvas out of the cache. A paragraph of a
// text, a graphic and a text, laid out by compiled code line by line until
// the block answers null, covers the block's raw text (the graphic counting
// as one character) and draws each line's glyphs and the graphic's pixels;
// an edit inside the content marks the lines from the one before it on.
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

constexpr int32_t kLineFrameWidth = 320, kLineFrameHeight = 80;
constexpr int32_t kPenLeft = 12, kBaseline = 40, kLinePixels = 20;
constexpr uint32_t kLineColour = 0x2040A0;
const std::string kShownLine = "Plumo shows lines";

std::vector<uint8_t> lineMovie(const char* documentClass, int32_t height = kLineFrameHeight) {
  mw::Movie m(10, {0, kLineFrameWidth * 20, 0, height * 20}, 24.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  m.add(mw::setBackgroundColor({255, 255, 255, 255}));
  m.add(mw::doAbc2(0, "", fx::kStub));
  const mw::Symbol symbols[] = {{0, documentClass}};
  m.add(mw::symbolClass(symbols));
  m.showFrame();
  m.showFrame();
  return m.fws();
}

// White, then each glyph's FreeType coverage in the line's colour at the
// opacity, at the rounded pen on the baseline.
player::test::TestCanvas lineReference(double opacity) {
  player::test::TestCanvas image(kLineFrameWidth, kLineFrameHeight);
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(image.pixels.data()), CAIRO_FORMAT_ARGB32, kLineFrameWidth,
      kLineFrameHeight, kLineFrameWidth * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgba(cr, (kLineColour >> 16) / 255.0, ((kLineColour >> 8) & 0xFF) / 255.0,
                        (kLineColour & 0xFF) / 255.0, opacity);
  const std::string file = base::test::runToolLine("fc-match -f '%{file}' 'Liberation Sans'");
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) == 0) {
    if (FT_New_Face(library, file.c_str(), 0, &face) == 0) {
      FT_Set_Char_Size(face, 0, kLinePixels * 64, 72, 72);
      double pen = 0;
      for (char c : kShownLine) {
        const FT_UInt glyph = FT_Get_Char_Index(face, FT_ULong(c));
        FT_Fixed advance = 0;
        FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance);
        const int32_t origin = kPenLeft + int32_t(std::lround(pen));
        pen += double(advance) * kLinePixels / face->units_per_EM;
        if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) continue;
        host::test::maskRenderedGlyph(cr, face, origin, kBaseline);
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

struct LineCase {
  const char* documentClass;
  double opacity;
  const char* name;
};

class TextLinePlay : public ::testing::TestWithParam<LineCase> {};

TEST_P(TextLinePlay, TheLinesGlyphsDrawAsFreeTypeDrawsThem) {
  const LineCase& c = GetParam();
  player::test::HeadlessPlayer player;
  player.setStubDescriptor(&fx::kDescriptor);
  std::string error;
  ASSERT_TRUE(player.load(lineMovie(c.documentClass), &error)) << error;
  ASSERT_TRUE(player.playFrame());
  ASSERT_TRUE(player.playFrame());

  uint32_t lineCanvases = 0;
  player.inspectStage([&](player::DisplayList& list) {
    player::SObject* node = list.root();
    while (node && !velmora::TextLineObject::nodeDrawingOf(node)) {
      node = node->firstChild() ? node->firstChild() : node->nextSibling();
    }
    ASSERT_NE(node, nullptr) << "a line on the stage";
    EXPECT_EQ(node->kind(), player::kTextLineCharacter);
    const velmora::TextSObject* line = velmora::TextLineObject::nodeDrawingOf(node);
    EXPECT_TRUE(line->hasTempBitmap());
    const player::BitmapCache& cache = *node->host()->surfaceRole().bitmapCache();
    lineCanvases = cache.totalCount[velmora::kTextLineCanvasKind];
  });
  EXPECT_EQ(lineCanvases, 1u) << "the line's canvas is counted in the cache";

  render::Canvas* frame = player.frame();
  ASSERT_NE(frame, nullptr);
  player::test::TestCanvas ours(kLineFrameWidth, kLineFrameHeight);
  for (int32_t y = 0; y < kLineFrameHeight; ++y) {
    const auto* row =
        reinterpret_cast<const uint32_t*>(frame->getBits() + ptrdiff_t(y) * frame->getRowBytes());
    std::copy_n(row, kLineFrameWidth, &ours.at(0, y));
  }
  int64_t ink = 0;
  for (uint32_t word : ours.pixels) ink += word != 0xFFFFFFFFu;
  EXPECT_GT(ink, 150) << "the line was drawn";
  const player::test::ImageComparison result =
      player::test::compareImages(ours, lineReference(c.opacity), player::test::CompareMode::kPsnr, 29.0,
                                  ::testing::TempDir(), std::string("text-line-") + c.name);
  EXPECT_TRUE(result.passed) << result.psnr << " dB " << result.diffPath;

  // The line's render data freed, its canvas and cache entry go.
  player.inspectStage([&](player::DisplayList& list) {
    player::SObject* node = list.root();
    while (node && !velmora::TextLineObject::nodeDrawingOf(node)) {
      node = node->firstChild() ? node->firstChild() : node->nextSibling();
    }
    ASSERT_NE(node, nullptr);
    node->freeRenderData();
    EXPECT_FALSE(velmora::TextLineObject::nodeDrawingOf(node)->hasTempBitmap());
    EXPECT_EQ(node->host()->surfaceRole().bitmapCache()->totalCount[velmora::kTextLineCanvasKind], 0u);
  });
}

INSTANTIATE_TEST_SUITE_P(Lines, TextLinePlay,
                         ::testing::Values(LineCase{"fx.textplay.TextLineDocument", 1.0, "opaque"},
                                           LineCase{"fx.textplay.FadedTextLineDocument", 0.5, "faded"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The paragraph's lines start at y 25, 28 pixels apart, at x 10, 150 wide.
constexpr int32_t kParagraphTop = 25, kParagraphLeading = 28, kParagraphLeft = 10, kParagraphWidth = 150;

TEST(TextParagraphPlay, ScriptMadeLinesCoverTheParagraphAndDraw) {
  player::test::ScriptHarness movie(&fx::kDescriptor, lineMovie("fx.textplay.ParagraphDocument", 200));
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
