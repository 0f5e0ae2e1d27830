// Distance fields of the DejaVu Sans alphabet (A-Z, a-z) at 12, 24 and 48
// pixels per em: the glyph core's path preparation, distance pass and
// winding pass against FreeType's grey rasterizer filling the same outlines
// into coverage bitmaps of the same size. Outlines, records and buffers are
// made before timing; each iteration renders the whole alphabet once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/RatioReporter.h"
#include "text/glyphcore/ADFDistance.h"
#include "text/glyphcore/ADFPreparePath.h"
#include "text/glyphcore/ADFWindingSign.h"
#include "text/glyphcore/tests/GlyphTestFonts.h"

namespace {

using namespace text;

struct Glyph {
  ADFGlyphPath* path = nullptr;
  ADFRenderAttributes attributes{};
  int32_t side = 0;
  std::vector<int32_t> samples;
  FT_Outline outline{};  // in 26.6 pixels, placed like the distance grid
  std::vector<unsigned char> coverage;
};

struct Alphabet {
  testing::DejaVuFace font;
  std::vector<Glyph> glyphs;

  explicit Alphabet(float ppem) {
    if (!font.face()) {
      std::fprintf(stderr, "cannot open %s\n", testing::kDejaVuSans);
      std::exit(1);
    }
    for (char32_t code = U'A'; code <= U'z'; ++code) {
      if (code > U'Z' && code < U'a') continue;
      testing::TestOutline o(0, 0, 0, 0);
      if (!font.load(uint32_t(code), &o)) continue;
      Glyph g;
      g.path = ADFBuildGlyphPath(nullptr, o.get());
      const float k = ppem / g.path->emSize;
      const float m[6] = {k, 0, 1, 0, -k, k + 1};
      std::copy(m, m + 6, g.attributes.matrix);
      g.attributes.matrix[8] = 1.0f;
      g.attributes.outsideCutoff = -0.75f;
      g.attributes.insideCutoff = 0.75f;
      g.side = int32_t(k) + 3;
      g.samples.resize(size_t(g.side) * g.side);
      g.coverage.resize(size_t(g.side) * g.side);
      // FreeType's copy of the outline at the same scale: font units to
      // pixels (s, k) and the same offsets, y up as FreeType draws.
      FT_Outline_New(font.library(), font.face()->glyph->outline.n_points,
                     font.face()->glyph->outline.n_contours, &g.outline);
      FT_Outline_Copy(&font.face()->glyph->outline, &g.outline);
      const double scale = double(g.path->scale) * k;
      const FT_Matrix matrix{FT_Fixed(scale * 65536 * 64), 0, 0, FT_Fixed(scale * 65536 * 64)};
      FT_Outline_Transform(&g.outline, &matrix);
      FT_Outline_Translate(&g.outline, FT_Pos((g.path->offsetX * k + 1) * 64),
                           FT_Pos((g.path->offsetY * k + 2) * 64));
      glyphs.push_back(std::move(g));
    }
  }
  ~Alphabet() {
    for (Glyph& g : glyphs) {
      ADFGlyphPathFree(nullptr, g.path);
      FT_Outline_Done(font.library(), &g.outline);
    }
  }
};

Alphabet& alphabet(int64_t ppem) {
  static Alphabet a12(12), a24(24), a48(48);
  return ppem == 12 ? a12 : ppem == 24 ? a24 : a48;
}

void BM_GlyphDistanceField(benchmark::State& state) {
  Alphabet& a = alphabet(state.range(0));
  for (auto _ : state) {
    for (Glyph& g : a.glyphs) {
      std::fill(g.samples.begin(), g.samples.end(), kADFFarDistance);
      ADFDistanceGrid grid{g.side, g.side, 0x10000, 0x10000, 0x10000, 0x10000, g.samples.data()};
      ADFFixedPath* path = ADFPreparePath(nullptr, g.path, &g.attributes);
      ADFPolylineDistances(path, &g.attributes, &grid);
      ADFApplyWindingSign(nullptr, path, &g.attributes, &grid);
      ADFFixedPathFree(nullptr, path);
      benchmark::DoNotOptimize(g.samples.data());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(a.glyphs.size()));
}

void BM_FreeTypeGrey(benchmark::State& state) {
  Alphabet& a = alphabet(state.range(0));
  for (auto _ : state) {
    for (Glyph& g : a.glyphs) {
      std::fill(g.coverage.begin(), g.coverage.end(), 0);
      testing::drawOutline(a.font.library(), &g.outline, g.side, g.side, g.side, false, g.coverage.data());
      benchmark::DoNotOptimize(g.coverage.data());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(a.glyphs.size()));
}

BENCHMARK(BM_GlyphDistanceField)->Arg(12)->Arg(24)->Arg(48);
BENCHMARK(BM_FreeTypeGrey)->Arg(12)->Arg(24)->Arg(48);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithRatios(
      argc, argv, "Distance field time over FreeType's grey fill (DejaVu A-Z a-z, by pixels per em):",
      {{"BM_GlyphDistanceField", "BM_FreeTypeGrey"}});
}
