// The font engine mapping every code point of a large font to its glyph and
// measuring each mapped glyph's unscaled advance, against FreeType doing the
// same (FT_Get_Char_Index, FT_Get_Advance with FT_LOAD_NO_SCALE). The font is
// Noto Sans CJK when it is installed, else the largest of the fonts the tests
// use. Both sides open the font once; an iteration is one pass over all code
// points.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "text/engine/font/Font.h"

namespace {

// Tried in order, and the first path that opens is used. Both benchmarks pass index 0, which in
// the .ttc collection selects its first face.
const char* const kFonts[] = {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                              "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                              "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};

std::string g_path;
// FreeType reads a memory face in place without copying it, so these bytes must stay unmoved and
// unchanged while a face is open.
std::vector<uint8_t> g_bytes;

bool loadFont() {
  for (const char* path : kFonts) {
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) continue;
    uint8_t buffer[65536];
    size_t got;
    // Only the bytes actually read are appended: a 150000-byte file arrives as 65536, 65536 and
    // 18928, and then a read of 0 ends the loop.
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
      g_bytes.insert(g_bytes.end(), buffer, buffer + got);
    std::fclose(file);
    g_path = path;
    return true;
  }
  return false;
}

// These three ignore the services argument because the C heap needs no state of its own.
void* allocate(cts::MemoryServices*, size_t size) { return std::malloc(size); }
void* reallocate(cts::MemoryServices*, void* block, size_t size) { return std::realloc(block, size); }
void release(cts::MemoryServices*, void* block) { std::free(block); }

void BM_FontEngine(benchmark::State& state) {
  // The source and the font are both given this local's address, so it is declared before them and
  // outlives both.
  cts::MemoryServices memory{&allocate, &reallocate, &release};
  cts::Status status = 0;
  cts::FCM_FontSource* source =
      cts::FCM_NewMemorySource(&memory, status, g_bytes.data(), uint32_t(g_bytes.size()), 0);
  cts::ZVS_FCM_Font_* font = cts::FCM_NewFont(&memory, status, source, 0);
  if (font == nullptr) {
    state.SkipWithError("the font engine cannot open the font");
    return;
  }
  for (auto _ : state) {
    int64_t sum = 0;
    // The bound is one past U+10FFFF, so a pass makes 1114112 lookups, and code points the font
    // does not map are timed too.
    for (uint32_t code = 0; code < 0x110000; ++code) {
      const uint32_t glyph = cts::FCM_GetGlyphForChar(status, font, code);
      // Glyph 0 stands for a missing character, so its advance is not measured; the FreeType loop
      // skips it likewise.
      if (glyph != 0) sum += cts::FCM_GetAdvance(status, font, glyph);
    }
    benchmark::DoNotOptimize(sum);
  }
  cts::FCM_FreeFont(font);
  source->destroy(source);
}

void BM_FreeType(benchmark::State& state) {
  FT_Library library;
  FT_Face face;
  FT_Init_FreeType(&library);
  if (FT_New_Memory_Face(library, g_bytes.data(), FT_Long(g_bytes.size()), 0, &face) != 0) {
    state.SkipWithError("FreeType cannot open the font");
    FT_Done_FreeType(library);
    return;
  }
  for (auto _ : state) {
    int64_t sum = 0;
    for (uint32_t code = 0; code < 0x110000; ++code) {
      const FT_UInt glyph = FT_Get_Char_Index(face, code);
      FT_Fixed advance = 0;
      // With FT_LOAD_NO_SCALE the advance comes in font units, so no character size has to be set
      // on the face first.
      if (glyph != 0 && FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) == 0) sum += advance;
    }
    benchmark::DoNotOptimize(sum);
  }
  // The face goes first, since closing the library also destroys the faces still open in it.
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The font must be loaded before the benchmarks run, as both read g_bytes.
  if (!loadFont()) {
    std::fprintf(stderr, "no font to measure\n");
    return 1;
  }
  std::printf("font: %s\n", g_path.c_str());
  benchmark::RegisterBenchmark("BM_FontEngine", BM_FontEngine)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_FreeType", BM_FreeType)->Unit(benchmark::kMillisecond);
  bench::RatioReporter reporter("Mapping and measuring every code point over FreeType's (below 1: faster):",
                                {{"BM_FontEngine", "BM_FreeType"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
}
