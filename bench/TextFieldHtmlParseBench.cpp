// A version-7 field's HTML parse at 9,000 and 18,000 UTF-16 units: runs of
// bold and sized words with no break between them (one long word cut by
// characters) and words in paragraphs, in a multiline field 300 pixels wide
// that wraps, on the host's device fonts. The time grows with the text, so
// the larger size takes about twice the smaller's; the ratios at the end
// say by how much.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/CollectorBench.h"
#include "bench/RatioReporter.h"
#include "host/fonts/tests/DeviceFieldHost.h"
#include "textfields/RichEdit.h"

namespace {

constexpr int32_t kWidth = 300, kVersion = 7;

// Text of `units` units: kind 0 runs of formatted letters with no white
// space, kind 1 paragraphs of words.
std::string htmlText(int32_t units, int64_t kind) {
  std::string html;
  for (int32_t shown = 0; shown < units; shown += 10)
    html += kind == 0 ? "<font size=\"14\">quick</font><b>brown</b>" : "<p>quick fox</p>";
  return html;
}

// The parse of `units` units of the text of kind state.range(0).
void parseVersion7(benchmark::State& state, int32_t units) {
  bench::Collector collector{gc::kGCModeDisabled};
  host::test::ArialFields fields;
  fields.movie.version = kVersion;
  text::RichEdit* field = fields.make(collector.gc);
  field->addFlags(text::kEditHtml | text::kEditMultiline | text::kEditWordWrap);
  field->geometry().setDefinedBounds(player::SRECT{0, kWidth * 20, 0, 2000000});
  const std::string html = htmlText(units, state.range(0));
  for (auto _ : state) {
    field->setText(html, true);
    benchmark::DoNotOptimize(field->textLength());
  }
  state.counters["units"] = field->textLength();
  state.counters["lines"] = field->lineCount();
  delete field;
}

void BM_Parse9000(benchmark::State& state) { parseVersion7(state, 9000); }
void BM_Parse18000(benchmark::State& state) { parseVersion7(state, 18000); }
BENCHMARK(BM_Parse9000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse18000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithRatios(
      argc, argv, "18,000 units' parse time over 9,000's (2: linear):", {{"BM_Parse18000", "BM_Parse9000"}});
}
