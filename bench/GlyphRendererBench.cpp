// 1,000 glyphs of a writer-made DefineFont3 font of DejaVu Sans at 16
// pixels placed and painted by the glyph renderer, cold (a fresh renderer:
// every glyph builds its outline and misses both caches) and cached (every
// glyph hits its image), against FreeType loading and rendering the same
// glyphs unhinted at the same size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/RatioReporter.h"
#include "textfields/Marigel.h"
#include "textfields/tests/DejaVuFont.h"
#include "textfields/tests/TextFieldFakes.h"

namespace {

using namespace text;

constexpr int32_t kPixels = 16;
// Counts placed glyphs, spaces excluded.
constexpr int32_t kGlyphs = 1000;
// Serves both as the character set given to the font writer and as the text that is repeated to
// place the glyphs.
const std::string kAlphabet =
    "The quick brown fox jumps over the lazy dog; PACK MY BOX WITH FIVE DOZEN JUGS!";

struct Host final : Marigel::Host {
  void lock() override {}
  void unlock() override {}
  uint32_t clockMilliseconds() override { return 0; }
};

// The font, its movie and the placements, built once for all rows. The placements use the font
// obtained from movie, so movie has to stay alive as long as they are drawn.
struct Run {
  text::testing::DejaVuFace face;
  std::unique_ptr<test::FontMovie> movie;
  std::vector<GlyphPlacement> glyphs;
  Host host;

  Run() {
    if (!face.face()) {
      std::fprintf(stderr, "cannot open %s\n", text::testing::kDejaVuSans);
      std::exit(1);
    }
    // The font is defined under 1, and movie->font(1) below asks for the same number; change both
    // together.
    movie = std::make_unique<test::FontMovie>(
        10, std::vector{moviewriter::defineFont2(1, test::dejaVuDefineFont3(face, kAlphabet), 3)});
    float pen = 0, line = 400;
    // The loop ends on the number of glyphs placed, while i also counts spaces. The text has 78
    // characters, 63 of them not spaces, so 15 passes place 945 glyphs and the sixteenth supplies
    // the last 55.
    for (int32_t i = 0; int32_t(glyphs.size()) < kGlyphs; ++i) {
      const char c = kAlphabet[size_t(i) % kAlphabet.size()];
      if (c != ' ') {
        GlyphPlacement p;
        p.font = movie->font(1);
        p.glyph = uint8_t(c);
        p.color = 0xFF000000;
        // Sizes and positions are in twips, 20 to a pixel: 16 * 20 = 320, which the 0.05 scale in
        // the transform brings back to 16 pixels.
        p.fontSizeTwips = kPixels * 20;
        p.x = pen;
        p.y = line;
        p.transform = {0.05f, 0, 0, 0.05f, 0, 0, 1, 1, 0};
        glyphs.push_back(p);
      }
      // A fixed step of 9.5 pixels instead of the font's advance, so neighbouring glyphs alternate
      // between whole and half pixel positions. The pen passes 12000 after 64 steps (12160),
      // giving 64 characters a line.
      pen += 190;
      if (pen > 12000) pen = 0, line += 400;
    }
  }
};

Run& run() {
  static Run r;
  return r;
}

// Each glyph is released before the next is drawn, so at most one is held at a time.
void paintAll(Marigel& marigel, const Run& r) {
  for (const GlyphPlacement& p : r.glyphs) {
    render::DensityGlyph glyph;
    CSMEntry entry;
    marigel.drawGlyph(p, &glyph, &entry);
    benchmark::DoNotOptimize(glyph.image.bits);
    marigel.releaseGlyph(glyph);
  }
}

void BM_GlyphRendererCold(benchmark::State& state) {
  Run& r = run();
  for (auto _ : state) {
    state.PauseTiming();
    {
      Marigel marigel(&r.host, 10);
      state.ResumeTiming();
      paintAll(marigel, r);
      // Stops the clock before marigel is destroyed at the end of the block, leaving only the
      // painting timed.
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kGlyphs);
}

void BM_GlyphRendererCached(benchmark::State& state) {
  Run& r = run();
  Marigel marigel(&r.host, 10);
  // Paints everything once untimed, so the timed passes find the images cached.
  paintAll(marigel, r);
  for (auto _ : state) paintAll(marigel, r);
  state.SetItemsProcessed(int64_t(state.iterations()) * kGlyphs);
}

void BM_FreeTypeLoadRender(benchmark::State& state) {
  Run& r = run();
  FT_Face face = r.face.face();
  // Run sets no pixel size on the face, so it is set here, before the loop, to match the
  // placements.
  FT_Set_Pixel_Sizes(face, 0, kPixels);
  for (auto _ : state) {
    for (const GlyphPlacement& p : r.glyphs) {
      FT_Load_Char(face, p.glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kGlyphs);
}

BENCHMARK(BM_GlyphRendererCold);
BENCHMARK(BM_GlyphRendererCached);
BENCHMARK(BM_FreeTypeLoadRender);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithRatios(
      argc, argv, "Glyph renderer time over FreeType's load and render (1,000 DejaVu Sans glyphs, 16 px):",
      {{"BM_GlyphRendererCold", "BM_FreeTypeLoadRender"},
       {"BM_GlyphRendererCached", "BM_FreeTypeLoadRender"}});
}
