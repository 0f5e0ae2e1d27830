// Every glyph of Noto Sans CJK (65,535 CID-keyed CFF glyphs) outlined at 32
// pixels to the em by the CFF glyph outliner, cubics kept, against
// FreeType's FT_Load_Glyph of the same glyphs at the same size, in the same
// run: unhinted on both sides (FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), and
// hinted with stem darkening against FreeType's own hinting
// (FT_LOAD_NO_BITMAP). Both sides open the font once; an iteration is one
// pass over all glyphs.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/RatioReporter.h"
#include "text/engine/cff/GlyphOutliner.h"

namespace {

// main reads this file into g_bytes before it registers anything, and both libraries then open the
// font from that memory, so disk reads stay out of the timings. Each benchmark function does its
// setup, times whole passes over the glyph indices and then tears down. main registers each
// function twice with different options, and the reporter pairs the results by name.
constexpr const char* kFont = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr int32_t kPixelsPerEm = 32;

// FreeType reads a memory face in place and does not copy it, so the vector must not grow or be
// freed while a face is open.
std::vector<uint8_t> g_bytes;

bool loadFont() {
  FILE* file = std::fopen(kFont, "rb");
  if (file == nullptr) return false;
  uint8_t buffer[65536];
  size_t got;
  // A short read does not end the loop, only a read of zero bytes does.
  while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
    g_bytes.insert(g_bytes.end(), buffer, buffer + got);
  std::fclose(file);
  return true;
}

// These three fit the C heap to the callbacks of MemoryServices; the services pointer goes unused
// because malloc needs no context.
void* allocate(cts::MemoryServices*, size_t size) { return std::malloc(size); }
void* reallocate(cts::MemoryServices*, void* block, size_t size) { return std::realloc(block, size); }
void release(cts::MemoryServices*, void* block) { std::free(block); }

void BM_CffOutliner(benchmark::State& state, uint32_t options) {
  cts::MemoryServices memory{&allocate, &reallocate, &release};
  cts::Status status = 0;
  cts::FCM_FontSource* source =
      cts::FCM_NewMemorySource(&memory, status, g_bytes.data(), uint32_t(g_bytes.size()), 0);
  cts::ZVS_FCM_Font_* font = cts::FCM_NewFont(&memory, status, source, 0);
  // With no font the outliner stays null too, so the one check below covers both failures and then
  // releases just what was made.
  cts::FCM_GlyphOutliner* outliner =
      font ? cts::FCM_NewGlyphOutliner(&memory, status, font, &memory, 2, options) : nullptr;
  if (outliner == nullptr) {
    state.SkipWithError("the outliner cannot open the font");
    if (font) cts::FCM_FreeFont(font);
    if (source) source->destroy(source);
    return;
  }
  const uint32_t count = cts::FCM_GetOutlinerGlyphCount(outliner);
  cts::FCM_OutlineRecord record{};
  // The capacity is in bytes, as malloc takes it: 4096 bytes hold 1024 words of 32 bits.
  record.capacity = 4096;
  record.words = static_cast<uint32_t*>(std::malloc(record.capacity));
  // The scale is 16.16 fixed point, 32 << 16 = 2097152 on both axes, with no skew and no offset.
  const cts::FCM_GlyphTransform transform{kPixelsPerEm << 16, 0, 0, kPixelsPerEm << 16, 0, 0};
  for (auto _ : state) {
    uint64_t words = 0;
    for (uint32_t g = 0; g < count; ++g) {
      // A fresh status for each glyph keeps an error on one from carrying over to the next.
      cts::Status glyphStatus = 0;
      cts::FCM_GetGlyphOutline(outliner, glyphStatus, g, transform, record);
      words += record.wordCount;
    }
    benchmark::DoNotOptimize(words);
  }
  state.counters["glyphs"] = count;
  std::free(record.words);
  // Teardown runs in the reverse order of creation, as the outliner was made from the font and the
  // font from the source.
  cts::FCM_FreeGlyphOutliner(outliner);
  cts::FCM_FreeFont(font);
  source->destroy(source);
}

void BM_FreeType(benchmark::State& state, FT_Int32 loadFlags) {
  FT_Library library;
  FT_Face face;
  FT_Init_FreeType(&library);
  if (FT_New_Memory_Face(library, g_bytes.data(), FT_Long(g_bytes.size()), 0, &face) != 0) {
    state.SkipWithError("FreeType cannot open the font");
    FT_Done_FreeType(library);
    return;
  }
  // A width of 0 means the same as the height, so the em is 32 by 32 pixels.
  FT_Set_Pixel_Sizes(face, 0, kPixelsPerEm);
  for (auto _ : state) {
    uint64_t points = 0;
    for (FT_Long g = 0; g < face->num_glyphs; ++g) {
      // Each load overwrites the face's single glyph slot, so the points are counted at once; a
      // glyph that fails adds none.
      if (FT_Load_Glyph(face, FT_UInt(g), loadFlags) == 0) points += face->glyph->outline.n_points;
    }
    benchmark::DoNotOptimize(points);
  }
  state.counters["glyphs"] = double(face->num_glyphs);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!loadFont()) {
    std::fprintf(stderr, "%s is missing (fonts-noto-cjk)\n", kFont);
    return 1;
  }
  // The names given here must match the pairs handed to the reporter below.
  benchmark::RegisterBenchmark("BM_CffOutliner", BM_CffOutliner, 0u)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_FreeType", BM_FreeType, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_CffOutlinerHintedDarkened", BM_CffOutliner,
                               uint32_t(cts::kOutlineHinting | cts::kOutlineDarkening))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_FreeTypeHinted", BM_FreeType, FT_LOAD_NO_BITMAP)
      ->Unit(benchmark::kMillisecond);
  bench::RatioReporter reporter(
      "Outlining every glyph over FreeType's FT_Load_Glyph (below 1: faster):",
      {{"BM_CffOutliner", "BM_FreeType"}, {"BM_CffOutlinerHintedDarkened", "BM_FreeTypeHinted"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The ratios need the times gathered during the run, so they are printed after it.
  reporter.printRatios();
  benchmark::Shutdown();
}
