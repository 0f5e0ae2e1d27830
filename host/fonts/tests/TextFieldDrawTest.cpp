// A device-font field drawn by the host's device into a headless canvas:
// border, background and two lines of Liberation Sans at 12 pixels, the
// second underlined. The reference image is built apart from the engine:
// cairo paints the box and the underline, and FreeType's renderings of the
// same glyphs are masked onto it at the field's run positions; ImageMagick
// counts the pixels that differ beyond a fuzz. Each line's ink box is
// checked against pango-view's rendering of that line in the same font,
// kerning off, at 64 times the size: Pango rounds each glyph's advance to
// a whole pixel, which at 12 pixels moves a line's end by pixels.
// Both images place each glyph at the run's pen rounded, each space's end
// on a whole pixel.
#include <gtest/gtest.h>

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "base/tests/ExternalTool.h"
#include "gc/tests/GCFixture.h"
#include "host/fonts/tests/DeviceFieldHost.h"
#include "host/fonts/tests/GlyphReference.h"
#include "player/cache/BitmapCache.h"
#include "render/raster/Canvas.h"
#include "render/raster/RasterContext.h"
#include "textfields/RichEdit.h"

namespace host {
namespace {

class DrawTest : public gc::test::GCTest {
 protected:
  DrawTest() { mode = gc::kGCModeIncremental; }
};

constexpr int32_t kWidth = 210, kHeight = 60;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
const std::u16string kLines[] = {u"Plumo draws text", u"second line"};

// Columns [left, right) and a height in pixels.
struct InkBox {
  double left = 0, right = 0, height = 0;
};

std::string tempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("plumo-draw-" + std::to_string(::getpid()) + "-" + name))
      .string();
}

void writePng(const uint32_t* pixels, int32_t stride, const std::string& path) {
  ASSERT_TRUE(test::writeArgbPng(pixels, kWidth, kHeight, stride, path)) << path;
}

// The ink of rows [top, bottom) and columns [left, right): pixels that are
// not the white background.
InkBox inkOf(const uint32_t* pixels, int32_t stride, int32_t left, int32_t right, int32_t top,
             int32_t bottom) {
  int32_t x0 = right, x1 = left - 1, y0 = bottom, y1 = top - 1;
  for (int32_t y = top; y < bottom; ++y) {
    for (int32_t x = left; x < right; ++x) {
      if (pixels[size_t(y) * size_t(stride) + size_t(x)] == kWhite) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  return x1 < x0 ? InkBox{} : InkBox{double(x0), double(x1 + 1), double(y1 - y0 + 1)};
}

// Pango's ink of the line drawn from x, in pixels (its rendering at 768
// pixels scaled down).
InkBox pangoInk(const std::u16string& line, double x) {
  const std::string png = tempPath("pango.png");
  std::string text(line.begin(), line.end());
  base::test::runToolLines(
      "pango-view -q --markup --font='Liberation Sans 768px' --hinting=none "
      "--hint-metrics=off --margin=4 --text='<span font_features=\"kern 0\">" +
      text + "</span>' -o '" + png + "'");
  const std::vector<std::string> size =
      base::test::runToolLines("convert '" + png + "' -trim -format '%w %h %X\\n' info:");
  std::filesystem::remove(png);
  int32_t width = 0, height = 0, left = 0;
  if (size.size() == 1) std::sscanf(size[0].c_str(), "%d %d %d", &width, &height, &left);
  const double start = x + (left - 4) / 64.0;
  return InkBox{start, start + width / 64.0, height / 64.0};
}

// Masks FreeType's renderings of the line's glyphs at 12 pixels onto cr
// in its source, the pen from x on the baseline: the unscaled advances at
// 12 pixels, a space's end taken up to a whole pixel.
void maskLineGlyphs(cairo_t* cr, FT_Face face, const std::u16string& units, double x, int32_t baseline) {
  double pen = 0;
  for (char16_t c : units) {
    const FT_UInt glyph = FT_Get_Char_Index(face, c);
    FT_Fixed advance = 0;
    FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance);
    const int32_t origin = int32_t(x) + int32_t(std::lround(pen));
    const double step = double(advance) * 12 / face->units_per_EM;
    pen = c == u' ' ? std::ceil(pen + std::round(step)) : pen + step;
    ASSERT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_NO_HINTING), 0);
    test::maskRenderedGlyph(cr, face, origin, baseline);
  }
}

// How many pixels of two PNGs differ beyond ImageMagick's 3 % fuzz.
int32_t pixelsDiffering(const std::string& actual, const std::string& expected) {
  const std::vector<std::string> differing = base::test::runToolLines(
      "compare -metric AE -fuzz 3% '" + actual + "' '" + expected + "' null: 2>&1; echo");
  return differing.empty() ? -1 : std::stoi(differing[0]);
}

// The field: 200 x 50 pixels with border and background, two lines in
// Liberation Sans (the "Arial" alias) at 12 pixels, the second underlined.
text::RichEdit* makeField(gc::GC* gc, test::ArialFields* fields) {
  text::RichEdit* field = fields->make(gc);
  field->addFlags(text::kEditBorder | text::kEditBackground | text::kEditMultiline);
  field->setBorderColor(player::SRGB::fromWord(0xFF202080u));
  field->geometry().setBounds(player::SRECT{0, 4000, 0, 1000});
  field->geometry().setBoundsChanged(true);
  field->applyDeviceMatrix(field->deviceMatrix());  // the text rectangle inset by 2 pixels
  field->insertString(kLines[0] + u"\n", false);
  field->defaultCharFormat()->flags |= text::kFormatUnderline;
  field->defaultCharFormat()->color = player::SRGB::fromWord(0xFFC02000u);
  field->insertString(kLines[1], false);
  return field;
}

TEST_F(DrawTest, ADeviceFontFieldMatchesFreeTypeAndCairo) {
  test::ArialFields fields;
  ASSERT_TRUE(fields.host.fonts.ready());
  text::RichEdit* field = makeField(gc, &fields);
  ASSERT_EQ(field->lineCount(), 2);

  render::MemoryCanvas canvas(kWidth, kHeight, 8, 4);
  text::EDrawContext context;
  context.canvas = &canvas;
  field->draw(&context);
  const auto* ours = reinterpret_cast<const uint32_t*>(canvas.getBits());

  // The reference: the box (corners inclusive) and the underline by cairo,
  // the glyphs by FreeType at the field's positions.
  std::vector<uint32_t> expected(size_t(kWidth) * kHeight, 0);
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(expected.data()), CAIRO_FORMAT_ARGB32, kWidth, kHeight, kWidth * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 0, 0, 201, 51);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0x20 / 255.0, 0x20 / 255.0, 0x80 / 255.0);
  // The four sides of the frame, one pixel wide: x, y, width, height.
  const double sides[4][4] = {{0, 0, 201, 1}, {0, 50, 201, 1}, {0, 0, 1, 51}, {200, 0, 1, 51}};
  for (const auto& r : sides) cairo_rectangle(cr, r[0], r[1], r[2], r[3]);
  cairo_fill(cr);

  const std::vector<std::string> file =
      base::test::runToolLines("fc-match -f '%{file}\\n' 'Liberation Sans'");
  ASSERT_EQ(file.size(), 1u);
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(library, file[0].c_str(), 0, &face), 0);
  FT_Set_Char_Size(face, 0, 12 * 64, 72, 72);
  int32_t top = field->geometry().definedBounds().ymin;
  std::vector<int32_t> tops, baselines, descents;
  for (int32_t line = 0; line < 2; ++line) {
    const text::LineMetrics m = field->computeLineMetrics(line);
    const int32_t baseline = top + m.ascent;
    tops.push_back(top), baselines.push_back(baseline), descents.push_back(m.descent);
    const double x = field->charIndexToX(line, 0, nullptr, false);
    const std::u16string& units = kLines[line];
    const double red = line ? 0xC0 / 255.0 : 0, green = line ? 0x20 / 255.0 : 0;
    cairo_set_source_rgb(cr, red, green, 0);
    maskLineGlyphs(cr, face, units, x, baseline);
    if (line == 1) {
      int32_t end = 0;
      field->charIndexToX(line, 0, &end, false);
      const int32_t y = baseline + m.descent / 2;
      cairo_rectangle(cr, int32_t(x), y, std::min(end, 198) - int32_t(x) + 1, 1);
      cairo_fill(cr);
    }
    top += m.height;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);

  const std::string actualPng = tempPath("actual.png"), expectedPng = tempPath("expected.png");
  writePng(ours, canvas.getRowBytes() / 4, actualPng);
  writePng(expected.data(), kWidth, expectedPng);
  const int32_t differing = pixelsDiffering(actualPng, expectedPng);
  ASSERT_GE(differing, 0);
  EXPECT_LE(differing, 8) << actualPng << " " << expectedPng;
  // The box is exact: corners, border and the background inside it.
  EXPECT_EQ(ours[0], 0xFF202080u);
  EXPECT_EQ(ours[50 * kWidth + 200], 0xFF202080u);
  EXPECT_EQ(ours[1 * kWidth + 1], kWhite);
  EXPECT_EQ(ours[51 * kWidth + 201], 0u);

  // Each line's glyph ink (above the underline) within a pixel of Pango's,
  // and a pixel more for each space before its end, which ends on a whole
  // pixel here and not in Pango.
  for (int32_t line = 0; line < 2; ++line) {
    const int32_t bottom =
        line == 0 ? baselines[1] - field->computeLineMetrics(1).ascent : baselines[line] + descents[line] / 2;
    const InkBox box = inkOf(ours, canvas.getRowBytes() / 4, 2, 198, tops[size_t(line)], bottom);
    const InkBox pango = pangoInk(kLines[line], field->charIndexToX(line, 0, nullptr, false));
    EXPECT_LE(std::abs(box.left - std::floor(pango.left)), 1) << line;
    const auto spaces = std::count(kLines[line].begin(), kLines[line].end(), u' ');
    EXPECT_LE(std::abs(box.right - std::ceil(pango.right)), 1 + spaces) << line;
    EXPECT_LE(std::abs(box.height - std::ceil(pango.height)), 1) << line;
  }
  if (!HasFailure()) {
    std::filesystem::remove(actualPng);
    std::filesystem::remove(expectedPng);
  }
  delete field;
}

// A line longer than its field over translucent canvas pixels, drawn in a
// clip that cuts the glyphs' tops: the glyphs cut at the field's right edge
// and at the clip's top blend over the pixels as FreeType's renderings do
// in cairo inside the same rectangle, and every pixel outside it is left.
TEST_F(DrawTest, GlyphsCutByTheFieldEdgeAndTheClipBlendOverTranslucentPixels) {
  test::ArialFields fields;
  ASSERT_TRUE(fields.host.fonts.ready());
  text::RichEdit* field = fields.make(gc);
  field->geometry().setBounds(player::SRECT{0, 1100, 0, 400});  // 55 x 20 pixels
  field->geometry().setBoundsChanged(true);
  field->applyDeviceMatrix(field->deviceMatrix());
  field->insertString(kLines[0], false);
  ASSERT_EQ(field->lineCount(), 1);
  constexpr uint32_t kTranslucent = 0x80402010u;  // premultiplied
  render::MemoryCanvas canvas(kWidth, kHeight, 8, 4);
  auto* ours = reinterpret_cast<uint32_t*>(canvas.getBits());
  const int32_t stride = canvas.getRowBytes() / 4;
  std::fill_n(ours, size_t(stride) * kHeight, kTranslucent);
  text::EDrawContext context;
  context.canvas = &canvas;
  const player::SRECT clip{0, kWidth, 7, kHeight};
  field->draw(&context, false, &clip);

  player::SRECT inside = field->geometry().definedBounds();
  player::rectIntersect(clip, player::SRECT(inside), &inside);
  const text::LineMetrics m = field->computeLineMetrics(0);
  const int32_t baseline = field->geometry().definedBounds().ymin + m.ascent;
  ASSERT_LT(inside.ymin, baseline - 4) << "the clip cuts the capitals";
  std::vector<uint32_t> expected(size_t(kWidth) * kHeight, kTranslucent);
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(expected.data()), CAIRO_FORMAT_ARGB32, kWidth, kHeight, kWidth * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_rectangle(cr, inside.xmin, inside.ymin, inside.xmax - inside.xmin, inside.ymax - inside.ymin);
  cairo_clip(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  const std::vector<std::string> file =
      base::test::runToolLines("fc-match -f '%{file}\\n' 'Liberation Sans'");
  ASSERT_EQ(file.size(), 1u);
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(library, file[0].c_str(), 0, &face), 0);
  FT_Set_Char_Size(face, 0, 12 * 64, 72, 72);
  maskLineGlyphs(cr, face, kLines[0], field->charIndexToX(0, 0, nullptr, false), baseline);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);

  // Outside the rectangle every pixel is as it was; the glyphs reach its
  // right column and its top row.
  int32_t changedOutside = 0, inRightColumn = 0, inTopRow = 0;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const bool changed = ours[size_t(y) * size_t(stride) + size_t(x)] != kTranslucent;
      const bool in = x >= inside.xmin && x < inside.xmax && y >= inside.ymin && y < inside.ymax;
      changedOutside += changed && !in;
      inRightColumn += changed && in && x == inside.xmax - 1;
      inTopRow += changed && in && y == inside.ymin;
    }
  }
  EXPECT_EQ(changedOutside, 0);
  EXPECT_GT(inRightColumn, 0) << "a glyph is cut by the field's edge";
  EXPECT_GT(inTopRow, 0) << "glyphs are cut by the clip";
  const std::string actualPng = tempPath("cut-actual.png"), expectedPng = tempPath("cut-expected.png");
  writePng(ours, stride, actualPng);
  writePng(expected.data(), kWidth, expectedPng);
  EXPECT_EQ(pixelsDiffering(actualPng, expectedPng), 0) << actualPng << " " << expectedPng;
  if (!HasFailure()) {
    std::filesystem::remove(actualPng);
    std::filesystem::remove(expectedPng);
  }
  delete field;
}

TEST_F(DrawTest, TheTemporaryBitmapCompositesTheSameFieldAndIsCached) {
  test::ArialFields fields;
  ASSERT_TRUE(fields.host.fonts.ready());
  player::BitmapCache cache;
  fields.host.cache = &cache;
  text::RichEdit* field = makeField(gc, &fields);
  ASSERT_EQ(field->geometry().definedBounds().xmin, 2);

  render::MemoryCanvas direct(kWidth, kHeight, 8, 4);
  text::EDrawContext context;
  context.canvas = &direct;
  field->draw(&context);

  render::MemoryCanvas composed(kWidth, kHeight, 8, 4);
  render::RasterContext raster(&fields.host.raster);
  const auto composite = [&] {
    std::fill_n(composed.getBits(), size_t(composed.getRowBytes()) * kHeight, uint8_t(0));
    raster.attach(&composed, nullptr, 1);
    raster.resetBatch();
    ASSERT_TRUE(field->drawToTempBitmap(&raster, nullptr));
    raster.paintShapes();
  };
  composite();
  ASSERT_NE(field->tempBitmap().canvas(), nullptr);
  render::Canvas* first = field->tempBitmap().canvas();
  EXPECT_EQ(first->width(), 201);
  EXPECT_EQ(first->height(), 51);
  EXPECT_EQ(cache.totalSize[12], 201u * 51 * 4);
  // Pixel for pixel the field drawn straight, its text rectangle back in place.
  EXPECT_EQ(std::memcmp(direct.getBits(), composed.getBits(), size_t(direct.getRowBytes()) * kHeight), 0);
  EXPECT_EQ(field->geometry().definedBounds().xmin, 2);
  // Drawn again at the same size, the canvas is reused.
  composite();
  EXPECT_EQ(field->tempBitmap().canvas(), first);
  EXPECT_EQ(std::memcmp(direct.getBits(), composed.getBits(), size_t(direct.getRowBytes()) * kHeight), 0);
  // Another size takes a new canvas; the cache counts only that one.
  {
    player::SRECT box = field->geometry().bounds();
    box.xmax = 3000;
    field->geometry().setBounds(box);
  }
  field->geometry().setBoundsChanged(true);
  field->applyDeviceMatrix(field->deviceMatrix());
  composite();
  EXPECT_EQ(field->tempBitmap().canvas()->width(), 151);
  EXPECT_EQ(cache.totalSize[12], 151u * 51 * 4);
  // The cache takes the canvas back when memory is short.
  EXPECT_EQ(cache.collect(1u << 30), 151u * 51 * 4);
  EXPECT_EQ(field->tempBitmap().canvas(), nullptr);
  EXPECT_EQ(cache.totalSize[12], 0u);
  delete field;
}

}  // namespace
}  // namespace host
