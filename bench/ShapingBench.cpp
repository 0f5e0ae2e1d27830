// A Devanagari and a Latin paragraph of about 2,000 characters shaped by the
// layout core (analysis, then shapeParagraph with the Indic and the default
// shaper) against HarfBuzz's hb_shape on the same Noto font, in the same
// run. An iteration fills a fresh run buffer from the text; HarfBuzz's side
// fills a fresh hb_buffer_t, so both sides decode, map, substitute and
// position the whole paragraph.
#include <benchmark/benchmark.h>
#include <hb.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "text/engine/core/FixedPoint.h"
#include "text/engine/font/Font.h"
#include "text/engine/fonts/UnicodeData.h"
#include "text/engine/layout/Analysis.h"
#include "text/engine/layout/Shaping.h"

namespace {

// One paragraph and the font it is shaped with. The path and text are set at start-up, while bytes
// stays empty until load() fills it in main. The benchmarks hold pointers to these globals, so the
// font bytes outlive every object built over them.
struct Sample {
  const char* path;
  std::u16string text;
  std::vector<uint8_t> bytes;
};

// Appends whole words in turn until the text has at least 2000 UTF-16 units, so the last word is
// never cut. The Latin list is 34 units long: 58 rounds give 1972, and four more words of 7 units
// end at exactly 2000. The list needs at least one non-empty word, or the loop cannot advance.
std::u16string repeat(std::initializer_list<std::u16string_view> words) {
  std::u16string text;
  for (size_t i = 0; text.size() < 2000; ++i) text += *(words.begin() + i % words.size());
  return text;
}

Sample g_devanagari{
    "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf",
    repeat({u"\u0915\u094D\u0937\u093F ", u"\u0939\u093F\u0928\u094D\u0926\u0940 ", u"\u0930\u094D\u0915 ",
            u"\u0938\u094D\u0924\u094D\u0930\u0940 ", u"\u0926\u0947\u0935\u0928\u093E\u0917\u0930\u0940 "}),
    {}};
Sample g_latin{"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
               repeat({u"office ", u"AVATAR ", u"fluffy ", u"To\u0301day ", u"Wave, "}),
               {}};

// Appends the file to sample.bytes in chunks of up to 64 KiB, so it is meant to run once per
// sample. It returns false when the file cannot be opened.
bool load(Sample& sample) {
  FILE* file = std::fopen(sample.path, "rb");
  if (file == nullptr) return false;
  uint8_t buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
    sample.bytes.insert(sample.bytes.end(), buffer, buffer + got);
  std::fclose(file);
  return true;
}

void* allocate(cts::MemoryServices*, size_t size) { return std::malloc(size); }
void* reallocate(cts::MemoryServices*, void* block, size_t size) { return std::realloc(block, size); }
void release(cts::MemoryServices*, void* block) { std::free(block); }

void BM_ShapeParagraph(benchmark::State& state, Sample* sample) {
  // The font, its source and the run buffers are all created with this stack object, so they are
  // released before the function returns.
  cts::MemoryServices memory{&allocate, &reallocate, &release};
  cts::Status status = 0;
  cts::FCM_FontSource* source =
      cts::FCM_NewMemorySource(&memory, status, sample->bytes.data(), uint32_t(sample->bytes.size()), 0);
  cts::ZVS_FCM_Font_* font = source == nullptr ? nullptr : cts::FCM_NewFont(&memory, status, source, 0);
  if (font == nullptr) {
    state.SkipWithError("the font does not open");
    return;
  }
  int64_t glyphs = 0;
  for (auto _ : state) {
    cts::RunBuffer* buffer = cts::newRunBuffer(memory, status);
    cts::appendText(*buffer, sample->text.data(), 0, int32_t(sample->text.size()), cts::UCD_NextCodePoint, 0);
    // The loop runs over the entries appendText produced, and gives each its font and size before
    // analysis and shaping read the buffer.
    for (int64_t i = 0; i < buffer->count; ++i) {
      buffer->entries[i].font = font;
      buffer->entries[i].fontSize = 20 * cts::kLayoutUnitsPerPixel;
    }
    cts::analyseParagraph(*buffer, 0, buffer->count, 0);
    glyphs = cts::shapeParagraph(*buffer, 0, buffer->count, nullptr, 0);
    // SkipWithError does not leave the loop body, so the buffer is still freed below.
    if (buffer->status != 0) state.SkipWithError("shaping failed");
    cts::freeRunBuffer(buffer);
  }
  state.counters["glyphs"] = double(glyphs);
  // The font goes before the source it was opened from.
  cts::FCM_FreeFont(font);
  source->destroy(source);
}

void BM_HarfBuzz(benchmark::State& state, Sample* sample) {
  // Read-only mode lets HarfBuzz use the sample's bytes in place, without a copy; the sample keeps
  // ownership, hence no destroy callback.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(sample->bytes.data()),
                                   unsigned(sample->bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  int64_t glyphs = 0;
  for (auto _ : state) {
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(sample->text.data()),
                        int(sample->text.size()), 0, -1);
    // Derives script and direction from the text, so it has to follow the add call and precede
    // hb_shape.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    glyphs = hb_buffer_get_length(buffer);
    hb_buffer_destroy(buffer);
  }
  state.counters["glyphs"] = double(glyphs);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Both fonts are loaded before any benchmark is registered, which keeps file reading out of the
  // timings.
  if (!load(g_devanagari) || !load(g_latin)) {
    std::fprintf(stderr, "the Noto fonts are not installed\n");
    return 1;
  }
  const auto add = [](const char* name, void (*f)(benchmark::State&, Sample*), Sample* sample) {
    benchmark::RegisterBenchmark(name, f, sample)->Unit(benchmark::kMicrosecond);
  };
  add("BM_ShapeDevanagari", BM_ShapeParagraph, &g_devanagari);
  add("BM_HarfBuzzDevanagari", BM_HarfBuzz, &g_devanagari);
  add("BM_ShapeLatin", BM_ShapeParagraph, &g_latin);
  add("BM_HarfBuzzLatin", BM_HarfBuzz, &g_latin);
  // The pairs repeat the names registered above, so a renamed benchmark must be changed in both
  // places.
  bench::RatioReporter reporter(
      "Shaping a 2,000-character paragraph over hb_shape's (below 1: faster):",
      {{"BM_ShapeDevanagari", "BM_HarfBuzzDevanagari"}, {"BM_ShapeLatin", "BM_HarfBuzzLatin"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
}
