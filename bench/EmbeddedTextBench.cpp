// A run of 1,000 DejaVu Sans glyphs at 16 pixels per em in a DefineFont3
// font of a text field, measured (glyph lookup, advances), built (glyph
// shapes into the field's edge list) and drawn (built, then painted at
// factor 4 on a 640x480 canvas) against FreeType loading the same glyphs
// unhinted (outline and advance) and loading and rendering them at the same
// size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchRasterPlayer.h"
#include "bench/RatioReporter.h"
#include "render/raster/Canvas.h"
#include "render/raster/RasterContext.h"
#include "textfields/tests/DejaVuFont.h"
#include "textfields/tests/TextFieldFakes.h"

namespace {

using namespace text;
using namespace text::test;

// kLine has to divide kGlyphs: drawRun takes 1000 / 50 = 20 full lines, and a remainder would be
// left undrawn while still counted in the items processed.
constexpr int32_t kPixels = 16, kGlyphs = 1000, kLine = 50, kFactor = 4;

std::string runOfGlyphs() {
  const std::string paragraph =
      "The quick brown fox jumps over the lazy dog while five boxing wizards jump quickly; "
      "pack my box with five dozen liquor jugs, and how vexingly quick daft zebras jump! ";
  // Whole paragraphs are appended until there are at least kGlyphs characters, so the resize only
  // ever trims and the run never ends in padding zeros.
  std::string run;
  while (run.size() < size_t(kGlyphs)) run += paragraph;
  run.resize(kGlyphs);
  return run;
}

// Members are initialised in the order they are declared, not in the order of the initializer
// list. The face and the text must therefore stay declared ahead of the movie, whose font is made
// from both.
struct TextField {
  TextField()
      : text(runOfGlyphs()),
        owner(player),
        movie(10, {moviewriter::defineFont2(1, dejaVuDefineFont3(face, text), 3)}),
        canvas(640, 480, render::kFormat32Premultiplied, 4),
        context(&player) {
    if (!face.face()) {
      std::fprintf(stderr, "cannot open %s\n", text::testing::kDejaVuSans);
      std::exit(1);
    }
    owner.version = 10;
    owner.thread = &movie.movie;
    owner.context = &context;
    // Text coordinates are twentieths of a pixel. The scale is 4 / 20 = 0.2, so a y of 400 becomes
    // 80 units on the canvas, which is 20 pixels at factor 4.
    player::matrixSetFromDoubles(&owner.matrix, kFactor / 20.0, 0, 0, kFactor / 20.0, 0, 0);
    device.owner = &owner;
    format.setAll("DejaVu Sans", -20 * kPixels, 0, player::SRGB::fromWord(0xFF000000u), 10);
    format.applyToDevice(&device, 10);
    device.beginDraw(nullptr);
    // Each byte is widened to one UTF-16 unit, which is right only while the run stays ASCII.
    chars = charsOf(std::u16string(text.begin(), text.end()));
  }

  BenchRasterPlayer player;
  text::testing::DejaVuFace face;
  std::string text;
  FakeOwner owner;
  FontMovie movie;
  ZVEDevice device;
  ZVECharFormat format;
  render::MemoryCanvas canvas;
  render::RasterContext context;
  std::vector<EChar> chars;
};

// Built on the first call and then shared by all the benchmarks, so the font and device setup
// stays outside the timed loops. State left by one benchmark, such as the edge list, is still
// there for the next.
TextField& field() {
  static TextField f;
  return f;
}

void BM_EmbeddedMeasure(benchmark::State& state) {
  TextField& f = field();
  for (auto _ : state) {
    benchmark::DoNotOptimize(measureText(&f.device, f.chars, kGlyphs, nullptr, nullptr, nullptr, 0));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kGlyphs);
}

// Lines of 50 glyphs, 20 pixels apart, built into fresh edges each time.
void drawRun(TextField& f) {
  // The previous run's edges are freed here rather than after drawing, because callers still use
  // the list once this returns. Without the reset to null, the field would keep a pointer to freed
  // edges.
  render::freeEdgeList(&f.player, f.owner.edges);
  f.owner.edges = nullptr;
  for (int32_t line = 0; line < kGlyphs / kLine; ++line) {
    drawText(&f.device, 100, 400 * (line + 1), f.chars.data() + line * kLine, kLine,
             player::SRGB::fromWord(0xFF000000u), nullptr, nullptr);
  }
}

// The glyph shapes read into edges alone.
void BM_EmbeddedBuildEdges(benchmark::State& state) {
  TextField& f = field();
  for (auto _ : state) {
    drawRun(f);
    benchmark::DoNotOptimize(f.owner.edges);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kGlyphs);
}

// The edges built and painted.
void BM_EmbeddedDraw(benchmark::State& state) {
  TextField& f = field();
  for (auto _ : state) {
    f.context.attach(&f.canvas, nullptr, kFactor);
    f.context.resetBatch();
    drawRun(f);
    // Must follow drawRun, which replaces the list that owner.edges points to.
    f.context.addShape(f.owner.edges, f.owner.fills, nullptr, nullptr);
    f.context.paintShapes();
    benchmark::DoNotOptimize(f.canvas.getBits());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kGlyphs);
}

void BM_FreeTypeLoad(benchmark::State& state) {
  TextField& f = field();
  FT_Face face = f.face.face();
  // A width of 0 makes FreeType use the height for both. The size belongs to the shared face, so
  // each FreeType benchmark sets it for itself.
  FT_Set_Pixel_Sizes(face, 0, kPixels);
  for (auto _ : state) {
    FT_Fixed width = 0;
    for (char c : f.text) {
      FT_Load_Char(face, uint8_t(c), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
      // The linear advance is in 16.16 pixels; 1000 glyphs of a full 16-pixel em would sum to
      // 16000, which fits even a 32-bit FT_Fixed.
      width += face->glyph->linearHoriAdvance;
    }
    benchmark::DoNotOptimize(width);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kGlyphs);
}

void BM_FreeTypeLoadRender(benchmark::State& state) {
  TextField& f = field();
  FT_Face face = f.face.face();
  FT_Set_Pixel_Sizes(face, 0, kPixels);
  for (auto _ : state) {
    for (char c : f.text) {
      FT_Load_Char(face, uint8_t(c), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kGlyphs);
}

BENCHMARK(BM_EmbeddedMeasure);
BENCHMARK(BM_EmbeddedBuildEdges);
BENCHMARK(BM_EmbeddedDraw);
BENCHMARK(BM_FreeTypeLoad);
BENCHMARK(BM_FreeTypeLoadRender);

}  // namespace

int main(int argc, char** argv) {
  // Measuring and edge building paint nothing, so both are set against the plain load; only
  // drawing is set against the load that also renders.
  return bench::runWithRatios(argc, argv,
                              "Embedded text time over FreeType's (1,000 DejaVu Sans glyphs, 16 ppem):",
                              {{"BM_EmbeddedMeasure", "BM_FreeTypeLoad"},
                               {"BM_EmbeddedBuildEdges", "BM_FreeTypeLoad"},
                               {"BM_EmbeddedDraw", "BM_FreeTypeLoadRender"}});
}
