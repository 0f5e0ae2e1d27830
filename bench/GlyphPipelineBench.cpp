// A paragraph of DejaVu Sans at 16 pixels per em drawn through the glyph
// pipeline, cold (a fresh pipeline: every glyph misses both caches and is
// prepared, set up and rendered) and warm (every glyph hits its cached
// image and is only placed), against FreeType loading and rendering the
// same glyphs unhinted at the same size. Outlines are read before timing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "text/glyphcore/ADFGlyphPipeline.h"
#include "text/glyphcore/tests/GlyphTestFonts.h"

namespace {

using namespace text;

// This size sets both the FreeType face and every request, so the pipeline and FreeType rows draw
// at one size.
constexpr int kPixelsPerEm = 16;
const std::string kParagraph =
    "The quick brown fox jumps over the lazy dog while five boxing wizards jump quickly; "
    "pack my box with five dozen liquor jugs, and how vexingly quick daft zebras jump!";

// Doubles as the pipeline's host and as the input shared by the three benchmarks: the constructor
// reads every outline and lays out the requests, and the callbacks then answer from that stored
// data alone.
struct Paragraph : ADFGlyphPipelineHost {
  testing::DejaVuFace font;
  std::map<uint32_t, testing::TestOutline> outlines;
  std::vector<ADFGlyphRequest> requests;

  // BM_FreeTypeLoadRender sets no size of its own and relies on the FT_Set_Pixel_Sizes call here;
  // a width of 0 means the same as the height.
  Paragraph() {
    if (!font.face() || FT_Set_Pixel_Sizes(font.face(), 0, kPixelsPerEm) != 0) {
      std::fprintf(stderr, "cannot open %s\n", testing::kDejaVuSans);
      std::exit(1);
    }
    float pen = 0.0f, line = 20.0f;
    for (char c : kParagraph) {
      const uint32_t code = uint32_t(static_cast<unsigned char>(c));
      testing::TestOutline o(0, 0, 0, 0);
      // A repeated character is found by the count and not loaded again. One whose load fails gets
      // no entry, so glyphOutline later returns false for it.
      if (!outlines.count(code) && font.load(code, &o)) outlines.emplace(code, std::move(o));
      // Loads the character into the face's glyph slot for its advance, which is in 1/64 pixel:
      // 640 would move the pen 10 pixels.
      FT_Load_Char(font.face(), code, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
      const float advance = float(font.face()->glyph->advance.x) / 64.0f;
      ADFGlyphRequest r{};
      r.source = 1;
      // Holds a character code, not a font glyph index: it is the key of the outlines map, and the
      // FreeType row passes it to FT_Load_Char, which takes codes.
      r.glyphIndex = code;
      r.params = {pen, line, float(kPixelsPerEm), 72, 1.0f, 1.0f, pen, line, 0.0f, 0, 0, -0.5f, 0.5f, 1.0f,
                  0,   0.5f};
      r.movieVersion = r.codeVersion = 10;
      // A space makes no request but still moves the pen, so the item counts cover only the other
      // characters.
      if (c != ' ') requests.push_back(r);
      pen += advance;
      // Wraps after any character, even inside a word: a pen at 598 that advances 9 reaches 607,
      // so the next one starts at 0, 20 pixels lower.
      if (pen > 600.0f) pen = 0.0f, line += 20.0f;
    }
  }
  bool glyphOutline(const ADFGlyphRequest& r, ADFOutline* out) override {
    auto it = outlines.find(r.glyphIndex);
    if (it == outlines.end()) return false;
    *out = *it->second.get();
    return true;
  }
  void enterPaintLock() override {}
  void leavePaintLock() override {}
  // The clock stands still, so no time passes for the pipeline between draws.
  uint32_t clockMilliseconds() override { return 0; }
  void sourceCodes(uint32_t, std::vector<uint32_t>*) override {}
  ADFOutline* codeOutline(uint32_t, uint32_t) override { return nullptr; }
};

// Built on the first call, which each benchmark makes before its timed loop, and kept until exit,
// so the host pointer given to a pipeline stays valid.
Paragraph& paragraph() {
  static Paragraph p;
  return p;
}

void drawAll(ADFGlyphPipeline& pipeline, const Paragraph& p) {
  for (const ADFGlyphRequest& r : p.requests) {
    ADFGlyphDraw d = pipeline.draw(r);
    benchmark::DoNotOptimize(d.image);
    pipeline.release(d.image);
  }
}

void BM_GlyphPipelineCold(benchmark::State& state) {
  Paragraph& p = paragraph();
  for (auto _ : state) {
    state.PauseTiming();
    {
      ADFGlyphPipeline pipeline(&p);
      state.ResumeTiming();
      drawAll(pipeline, p);
      // Paused before the inner block closes, so the pipeline's destructor is not timed; its
      // constructor ran under the first pause.
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(p.requests.size()));
}

void BM_GlyphPipelineWarm(benchmark::State& state) {
  Paragraph& p = paragraph();
  ADFGlyphPipeline pipeline(&p);
  // An untimed pass fills the caches; without it the first timed iteration would include the cold
  // work.
  drawAll(pipeline, p);
  for (auto _ : state) drawAll(pipeline, p);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(p.requests.size()));
}

void BM_FreeTypeLoadRender(benchmark::State& state) {
  Paragraph& p = paragraph();
  FT_Face face = p.font.face();
  for (auto _ : state) {
    for (const ADFGlyphRequest& r : p.requests) {
      FT_Load_Char(face, r.glyphIndex, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(p.requests.size()));
}

BENCHMARK(BM_GlyphPipelineCold);
BENCHMARK(BM_GlyphPipelineWarm);
BENCHMARK(BM_FreeTypeLoadRender);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithRatios(
      argc, argv, "Glyph pipeline time over FreeType's load and render (a DejaVu Sans paragraph, 16 ppem):",
      {{"BM_GlyphPipelineCold", "BM_FreeTypeLoadRender"}, {"BM_GlyphPipelineWarm", "BM_FreeTypeLoadRender"}});
}
