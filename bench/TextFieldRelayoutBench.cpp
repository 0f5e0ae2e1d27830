// The relayout of a word-wrapped text field of 10,000 characters on the
// host's device fonts (Liberation Sans at 12 pixels, 300 pixels wide)
// against Pango laying out the same text at that width with the same font.
#include <benchmark/benchmark.h>
#include <pango/pangoft2.h>

#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "bench/CollectorBench.h"
#include "host/fonts/tests/DeviceFieldHost.h"
#include "textfields/RichEdit.h"

namespace {

// Both benchmarks lay the paragraph out from scratch in every round, since a finished layout would
// leave nothing to measure. The field is emptied, refilled and relaid; Pango gets a new layout
// object from a context that is kept. Handing over the text is therefore timed on both sides,
// while building the string, the fonts and the character records is not.
constexpr int32_t kChars = 10000, kWidth = 300;

std::string paragraph() {
  const std::string words =
      "The quick brown fox jumps over the lazy dog while five boxing wizards jump quickly; "
      "pack my box with five dozen liquor jugs, and how vexingly quick daft zebras jump! ";
  std::string text;
  while (text.size() < size_t(kChars)) text += words;
  // Whole copies overshoot the target: 61 copies of 166 characters make 10,126, and the cut to
  // 10,000 ends the last copy after "lazy ".
  text.resize(kChars);
  return text;
}

void BM_FieldRelayout(benchmark::State& state) {
  bench::Collector collector(gc::kGCModeDisabled);
  {
    host::test::ArialFields fields;
    text::RichEdit* field = fields.make(collector.gc);
    field->addFlags(text::kEditWordWrap);
    field->geometry().setDefinedBounds(player::SRECT{0, kWidth, 0, 100000});
    std::vector<text::EChar> chars;
    for (char c : paragraph()) chars.push_back({char16_t(c), 0, 0});
    for (auto _ : state) {
      // The range includes its last index. Taking out all lines left by the previous round keeps
      // the text from growing with each iteration.
      field->deleteLines(0, field->lineCount() - 1);
      field->insertLine(0);
      // The whole paragraph goes into the one line just inserted, and relayout then starts from
      // that line.
      field->text().line(0).insertChars(0, chars.data(), int32_t(chars.size()), false);
      field->relayout(0, 0);
      benchmark::DoNotOptimize(field->lineCount());
    }
    state.counters["lines"] = field->lineCount();
    delete field;
  }
}
BENCHMARK(BM_FieldRelayout)->Unit(benchmark::kMillisecond);

void BM_PangoLayout(benchmark::State& state) {
  PangoFontMap* map = pango_ft2_font_map_new();
  pango_ft2_font_map_set_resolution(PANGO_FT2_FONT_MAP(map), 72, 72);
  PangoContext* context = pango_font_map_create_context(map);
  PangoFontDescription* font = pango_font_description_from_string("Liberation Sans 12px");
  const std::string text = paragraph();
  // Declared outside the loop because each layout is released within its round; the counter shows
  // the last round's value.
  int lines = 0;
  for (auto _ : state) {
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, font);
    // Pango measures in 1/1024 pixel here, so 300 becomes 307,200.
    pango_layout_set_width(layout, kWidth * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    pango_layout_set_text(layout, text.c_str(), int(text.size()));
    // Pango breaks lines only when a result is asked for. Without this query the loop would time
    // little more than storing the text.
    lines = pango_layout_get_line_count(layout);
    benchmark::DoNotOptimize(lines);
    g_object_unref(layout);
  }
  state.counters["lines"] = lines;
  pango_font_description_free(font);
  g_object_unref(context);
  g_object_unref(map);
}
BENCHMARK(BM_PangoLayout)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithRatios(argc, argv,
                              "Text-field relayout time over Pango's (10,000 characters, 300 px):",
                              {{"BM_FieldRelayout", "BM_PangoLayout"}});
}
