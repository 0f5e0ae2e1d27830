// A text line's device-font glyphs drawn by the host's device into a
// headless canvas: Liberation Sans (the "Helvetica" alias) at 20 pixels,
// one glyph in red and one turned a quarter, at whole-pixel pens. The
// reference is made apart from the device: FreeType renders the same
// glyphs from the file fc-match names, and cairo masks them in at the same
// pens; the images are held to a PSNR bound. A clip keeps the glyphs to
// its rectangle.
#include <gtest/gtest.h>

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "host/fonts/TextFieldDevice.h"
#include "host/fonts/tests/GlyphReference.h"
#include "player/testsupport/TestCanvas.h"
#include "render/raster/Canvas.h"
#include "text/engine/devicefonts/FontCache.h"
#include "text/engine/font/Font.h"
#include "text/engine/font/tests/FontTestSupport.h"

namespace host {
namespace {

constexpr int32_t kLineWidth = 120, kLineHeight = 48;
constexpr int32_t kLineSize = 20 * 2048;  // 20 pixels

struct LineGlyphsTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(fonts.ready());
    cache = cts::newFontCache(&heap.services, status, fonts, nullptr);
    ASSERT_NE(cache, nullptr);
    const std::u16string name = u"Helvetica";
    font = cts::getDeviceFont(status, cache, cts::FontName{name.data(), uint32_t(name.size()), false, false});
    ASSERT_NE(font, nullptr);
  }
  void TearDown() override {
    if (cache) cts::freeFontCache(cache);
  }
  // "Plumo" from (4, 32), 12 pixels apart; the 'l' red and the 'u' turned.
  std::vector<text::LineGlyph> line() {
    std::vector<text::LineGlyph> glyphs;
    int32_t x = 4;
    for (char16_t c : std::u16string(u"Plumo")) {
      text::LineGlyph g;
      g.font = font;
      g.glyph = cts::FCM_GetGlyphForChar(status, font, c);
      g.size = kLineSize;
      g.colour = c == u'l' ? 0xFFE00000u : 0xFF102040u;
      g.x = x;
      g.y = 32;
      g.rotation = c == u'u' ? 1 : 0;
      glyphs.push_back(g);
      x += 12;
    }
    return glyphs;
  }
  player::test::TestCanvas draw(const player::SRECT* clip) {
    render::MemoryCanvas canvas(kLineWidth, kLineHeight, 8, 4);
    ZVEDevice device(&fonts);
    text::EDrawContext context;
    context.canvas = &canvas;
    context.clipRect = clip;
    device.beginDraw(&context);
    const std::vector<text::LineGlyph> glyphs = line();
    device.drawLineGlyphs(glyphs);
    device.endDraw();
    player::test::TestCanvas out(kLineWidth, kLineHeight);
    const auto* words = reinterpret_cast<const uint32_t*>(canvas.getBits());
    out.pixels.assign(words, words + size_t(kLineWidth) * kLineHeight);
    return out;
  }

  DeviceFontService fonts;
  cts::test::HeapServices heap;
  cts::Status status = 0;
  cts::FontCache* cache = nullptr;
  cts::ZVS_FCM_Font_* font = nullptr;
};

// FreeType's own rendering of the line from the installed file, masked in
// by cairo.
player::test::TestCanvas lineReference(const std::vector<text::LineGlyph>& glyphs) {
  player::test::TestCanvas out(kLineWidth, kLineHeight);
  const std::string file = base::test::runToolLine("fc-match -f '%{file}' ':postscriptname=LiberationSans'");
  FT_Library library = nullptr;
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face = nullptr;
  EXPECT_EQ(FT_New_Face(library, file.c_str(), 0, &face), 0) << file;
  FT_Set_Pixel_Sizes(face, 0, 20);
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(out.pixels.data()),
                                          CAIRO_FORMAT_ARGB32, kLineWidth, kLineHeight, kLineWidth * 4);
  cairo_t* cr = cairo_create(surface);
  for (const text::LineGlyph& g : glyphs) {
    // A quarter turn against the clock, y up: (x, y) to (-y, x).
    FT_Matrix turn = g.rotation ? FT_Matrix{0, -0x10000, 0x10000, 0} : FT_Matrix{0x10000, 0, 0, 0x10000};
    FT_Set_Transform(face, &turn, nullptr);
    EXPECT_EQ(FT_Load_Glyph(face, g.glyph, FT_LOAD_RENDER | FT_LOAD_NO_HINTING), 0);
    cairo_set_source_rgb(cr, ((g.colour >> 16) & 0xFF) / 255.0, ((g.colour >> 8) & 0xFF) / 255.0,
                         (g.colour & 0xFF) / 255.0);
    test::maskRenderedGlyph(cr, face, g.x, g.y);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return out;
}

TEST_F(LineGlyphsTest, DeviceGlyphsMatchFreeTypeAtTheirPens) {
  const player::test::TestCanvas ours = draw(nullptr);
  const player::test::TestCanvas expected = lineReference(line());
  int64_t ink = 0;
  for (uint32_t word : ours.pixels) ink += word != 0;
  EXPECT_GT(ink, 150) << "five glyphs at 20 pixels";
  const player::test::ImageComparison result = player::test::compareImages(
      ours, expected, player::test::CompareMode::kPsnr, 40.0, ::testing::TempDir(), "line-glyphs");
  EXPECT_TRUE(result.passed) << result.psnr << " dB, " << result.diffPath;
  // The red 'l' is red where it is solid.
  bool red = false;
  for (int32_t y = 0; y < kLineHeight; ++y)
    for (int32_t x = 16; x < 28; ++x) red |= ours.at(x, y) == 0xFFE00000u;
  EXPECT_TRUE(red);
}

TEST_F(LineGlyphsTest, TheClipKeepsTheGlyphsInside) {
  const player::SRECT clip{30, 70, 10, 40};  // xmin, xmax, ymin, ymax
  const player::test::TestCanvas ours = draw(&clip);
  int64_t inside = 0;
  for (int32_t y = 0; y < kLineHeight; ++y)
    for (int32_t x = 0; x < kLineWidth; ++x) {
      const bool within = x >= clip.xmin && x < clip.xmax && y >= clip.ymin && y < clip.ymax;
      if (!within) EXPECT_EQ(ours.at(x, y), 0u) << x << ", " << y;
      else inside += ours.at(x, y) != 0;
    }
  EXPECT_GT(inside, 40);
}

}  // namespace
}  // namespace host
