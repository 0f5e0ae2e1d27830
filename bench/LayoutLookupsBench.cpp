// A 2,000-character Latin paragraph with combining marks through the
// OpenType lookups of DejaVu Sans: the glyphs mapped and measured, 'ccmp'
// and 'liga' substituted, then 'kern', 'mark' and 'mkmk' positioned, as the
// shaping driver will call them; and, apart, the feature and lookup lists
// that every request builds from the table bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "text/engine/font/LayoutTables.h"
#include "text/engine/layout/RunBuffer.h"

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<uint8_t> g_bytes;
std::u16string g_text;

// Fills both globals from main before a benchmark is registered, so the benchmarks read them
// without loading anything. A font that cannot be opened gives false and leaves both empty.
bool load() {
  FILE* file = std::fopen(kFont, "rb");
  if (file == nullptr) return false;
  uint8_t buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
    g_bytes.insert(g_bytes.end(), buffer, buffer + got);
  std::fclose(file);
  const std::u16string words[] = {u"office ",      u"AVATAR ",        u"fluffy ",
                                  u"To\u0301day ", u"q\u0301\u0323 ", u"Wave, "};
  // Whole words are appended until the text has at least 2000 units. One round of the six is 38
  // units, so 52 rounds give 1976 and four more words end it at 2004.
  for (size_t i = 0; g_text.size() < 2000; ++i) g_text += words[i % std::size(words)];
  return true;
}

void* allocate(cts::MemoryServices*, size_t size) { return std::malloc(size); }
void* reallocate(cts::MemoryServices*, void* block, size_t size) { return std::realloc(block, size); }
void release(cts::MemoryServices*, void* block) { std::free(block); }

// Hands over one UTF-16 unit per call and moves the position on, without joining surrogates. That
// is enough here because every character of the text is a single unit.
uint32_t unit(const char16_t* text, int32_t* position, int32_t) { return text[(*position)++]; }

// The array of five chars takes exactly four letters and their terminator, so a string literal of
// another length does not compile.
constexpr uint32_t tagOf(const char (&t)[5]) { return cts::fontTag(t[0], t[1], t[2], t[3]); }

// Opens the font over g_bytes, so load must have run first. A benchmark checks font for null
// before use, which also covers a source that could not be made.
struct OpenedFont {
  cts::MemoryServices memory{&allocate, &reallocate, &release};
  cts::Status status = 0;
  cts::FCM_FontSource* source = nullptr;
  cts::ZVS_FCM_Font_* font = nullptr;
  OpenedFont() {
    source = cts::FCM_NewMemorySource(&memory, status, g_bytes.data(), uint32_t(g_bytes.size()), 0);
    if (source != nullptr) font = cts::FCM_NewFont(&memory, status, source, 0);
  }
  ~OpenedFont() {
    // The font goes before the source it was made from.
    cts::FCM_FreeFont(font);
    if (source != nullptr) source->destroy(source);
  }
};

void BM_ShapeParagraph(benchmark::State& state) {
  OpenedFont f;
  if (f.font == nullptr) {
    state.SkipWithError("the font does not open");
    return;
  }
  const uint32_t substitutions[] = {tagOf("ccmp"), tagOf("liga")};
  const uint32_t positions[] = {tagOf("kern"), tagOf("mark"), tagOf("mkmk")};
  int64_t glyphs = 0;
  for (auto _ : state) {
    cts::Status status = 0;
    cts::RunBuffer* run = cts::newRunBuffer(f.memory, status);
    cts::appendText(*run, g_text.data(), 0, int32_t(g_text.size()), &unit, 0);
    // Reads code as a glyph index, so it may run only once the characters are mapped. It follows
    // the substitutions, which can change the glyphs and their number, and precedes positioning,
    // since it overwrites whatever advance an entry holds.
    const auto measure = [&] {
      for (int64_t i = 0; i < run->count; ++i)
        run->entries[i].advance = cts::FCM_GetAdvance(status, f.font, run->entries[i].code);
    };
    for (int64_t i = 0; i < run->count; ++i) {
      // Until this step code holds a character; afterwards the same field holds the glyph that the
      // font maps it to.
      cts::setKind(*run, i, cts::kGlyphEntry);
      run->entries[i].code = cts::FCM_GetGlyphForChar(status, f.font, run->entries[i].code);
    }
    int64_t n = run->count;
    // Substitution can change the length, as when a ligature makes one glyph of several, so the
    // returned value replaces n as the limit for positioning.
    n = cts::FCM_ApplyFeatures(f.font, cts::kGsubTag, tagOf("latn"), tagOf("dflt"), substitutions, 2, *run, 0,
                               n, 0, n, nullptr);
    measure();
    cts::FCM_ApplyFeatures(f.font, cts::kGposTag, tagOf("latn"), tagOf("dflt"), positions, 3, *run, 0, n, 0,
                           n, nullptr);
    if (run->status != 0) state.SkipWithError("the lookups failed");
    // Counts entries after substitution, so the item rate is in resulting glyphs, not characters.
    glyphs += run->count;
    cts::freeRunBuffer(run);
  }
  state.SetItemsProcessed(glyphs);
}

// Opens the font outside the loop and asks for the same three positioning features as the
// paragraph run, so the time is that of the query alone.
void BM_BuildLookupLists(benchmark::State& state) {
  OpenedFont f;
  if (f.font == nullptr) {
    state.SkipWithError("the font does not open");
    return;
  }
  const uint32_t tags[] = {tagOf("kern"), tagOf("mark"), tagOf("mkmk")};
  for (auto _ : state) {
    cts::Status status = 0;
    benchmark::DoNotOptimize(
        cts::FCM_HasFeatureLookups(f.font, status, cts::kGposTag, tagOf("latn"), tagOf("dflt"), tags, 3));
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!load()) {
    std::fprintf(stderr, "no font to measure\n");
    return 1;
  }
  benchmark::RegisterBenchmark("BM_ShapeParagraph", BM_ShapeParagraph)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_BuildLookupLists", BM_BuildLookupLists)->Unit(benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
