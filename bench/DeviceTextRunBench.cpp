// Drawing one 1,000-glyph run of device text (Liberation Sans at 16
// pixels, the "Arial" alias) through the host's text-field device against
// FreeType loading and rendering the same glyphs at the same pen positions
// and blending them into a canvas of the same size.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "host/fonts/TextFieldDevice.h"
#include "render/raster/Canvas.h"

namespace {

// Paints the same 1,000 characters along one baseline in two ways and times each. One goes through
// a device, which takes its matrix and settings from a stub owner and draws between beginDraw and
// endDraw; the other walks the string itself, loading, placing and blending glyph by glyph.
// Neither clears its canvas between iterations, so later passes blend over the text of earlier
// ones.
constexpr int32_t kGlyphs = 1000, kWidth = 8192, kHeight = 32, kBaseline = 24;

// A field seen by the device: device fonts, twips to pixels.
struct RunOwner final : text::EDeviceOwner {
  // The scale is 16.16 fixed point: 65536 / 20 = 3276.8, rounded to 3277. The format height of 320
  // twips thus comes to 16 pixels.
  RunOwner() { player::matrixSetFixedScale(3277, 3277, &matrix); }
  int32_t movieVersion() const override { return 10; }
  bool embedFonts() const override { return false; }
  const player::ColorTransform* colorTransform() const override { return nullptr; }
  bool isMask() const override { return false; }
  render::REdge** edgeList() override { return &edges; }
  render::RColor** fillList() override { return &fills; }
  render::RasterContext* rasterContext() override { return nullptr; }
  render::RasterPlayer* rasterPlayer() override { return nullptr; }
  const player::MATRIX& deviceMatrix() const override { return matrix; }
  player::SRECT characterBounds() const override { return {0, 0, 0, 0}; }
  int32_t deviceLetterSpacing(int32_t spacing) const override { return spacing; }
  text::EBorderStyle borderStyle() const override { return {}; }
  player::ScriptThread* timeline() const override { return nullptr; }
  player::ScriptPlayer* loadedMovie(int32_t) const override { return nullptr; }
  void requestQuit() override {}

  player::MATRIX matrix;
  render::REdge* edges = nullptr;
  render::RColor* fills = nullptr;
};

std::u16string runText() {
  // The phrase has 38 characters, so 27 copies make 1,026 and the cut to 1,000 ends inside the
  // word "black".
  const std::u16string words = u"Sphinx of black quartz, judge my vow; ";
  std::u16string text;
  while (text.size() < size_t(kGlyphs)) text += words;
  text.resize(size_t(kGlyphs));
  return text;
}

void BM_DeviceTextRun(benchmark::State& state) {
  host::DeviceFontService fonts;
  RunOwner owner;
  host::ZVEDevice device(&fonts);
  device.owner = &owner;
  render::MemoryCanvas canvas(kWidth, kHeight, 8, 4);
  text::EDrawContext context;
  context.canvas = &canvas;
  device.beginDraw(&context);
  host::ZVECharFormat format;
  format.setFontName("Arial", 10);
  format.height = -320;
  format.applyToDevice(&device, 10);
  std::vector<text::EChar> chars;
  for (char16_t c : runText()) chars.push_back({c, 0, 0});
  int32_t width = 0;
  for (auto _ : state) {
    device.drawTextPlatform(0, kBaseline, chars.data(), kGlyphs, player::SRGB::fromWord(0xFF000000u), 10);
    benchmark::DoNotOptimize(canvas.getBits());
  }
  width = device.measureTextPlatform(chars.data(), kGlyphs, 10, nullptr);
  device.endDraw();
  state.counters["width"] = width;
}
BENCHMARK(BM_DeviceTextRun)->Unit(benchmark::kMicrosecond);

void BM_FreeTypeRun(benchmark::State& state) {
  host::DeviceFontService fonts;
  const auto location = fonts.resolve(u"Arial");
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (!location || FT_Init_FreeType(&library) != 0 ||
      FT_New_Face(library, location->file.c_str(), location->index, &face) != 0) {
    state.SkipWithError("no Liberation Sans");
    return;
  }
  // Sizes are in 1/64 point, and at 72 dots per inch a point is a pixel, hence 16 pixels. A width
  // of 0 means the same as the height.
  FT_Set_Char_Size(face, 0, 16 * 64, 72, 72);
  render::MemoryCanvas canvas(kWidth, kHeight, 8, 4);
  const std::u16string text = runText();
  for (auto _ : state) {
    double pen = 0;
    for (char16_t c : text) {
      const FT_UInt glyph = FT_Get_Char_Index(face, c);
      // The rendered coverage bitmap sits in the face's glyph slot, which the next load
      // overwrites, so it is blended before moving on. A glyph that fails to load is skipped and
      // leaves the pen where it was.
      if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) continue;
      const FT_Bitmap& bitmap = face->glyph->bitmap;
      // The pen keeps its fraction and is rounded only for placing: with advances of 7.4, glyphs
      // start at 0, 7 and 15 (from 14.8), where summing rounded advances would give 14.
      const int32_t left = int32_t(std::lround(pen)) + face->glyph->bitmap_left;
      const int32_t top = kBaseline - face->glyph->bitmap_top;
      for (int32_t row = 0; row < int32_t(bitmap.rows); ++row) {
        const int32_t y = top + row;
        if (y < 0 || y >= kHeight) continue;
        auto* pixels =
            reinterpret_cast<uint32_t*>(canvas.getBits() + size_t(y) * size_t(canvas.getRowBytes()));
        for (int32_t col = 0; col < int32_t(bitmap.width); ++col) {
          const int32_t x = left + col;
          if (x < 0 || x >= kWidth) continue;
          const uint32_t a = bitmap.buffer[row * bitmap.pitch + col];
          // Source-over with black, premultiplied: the source adds its coverage to alpha alone,
          // and each old channel keeps (255 - a) / 255 of its value, rounded. Coverage 128 over
          // opaque white gives 0xFF7F7F7F. Alpha cannot pass 255, as the old part is at most 255 -
          // a.
          const uint32_t keep = 255 - a, d = pixels[x];
          const auto channel = [&](int shift) { return (((d >> shift) & 0xFF) * keep + 127) / 255; };
          pixels[x] = (a + channel(24)) << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
        }
      }
      pen += double(face->glyph->linearHoriAdvance) / 65536.0;
    }
    benchmark::DoNotOptimize(canvas.getBits());
  }
  // The face goes first, because FT_Done_FreeType also frees the faces of its library.
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeRun)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithRatios(argc, argv, "Device text run time over FreeType's (1,000 glyphs, 16 pixels):",
                              {{"BM_DeviceTextRun", "BM_FreeTypeRun"}});
}
