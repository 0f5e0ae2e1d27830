// A frame of a 60,000-character text field on the host's device fonts
// (word-wrapped at 400 pixels, 12 pixels high): its text laid out and
// drawn into a 400 x 300 canvas, with the field's font named "_sans", as
// the list "Arial,_sans" and as a family that is not installed, against
// the same frame in "Arial". Every run and word of the layout selects the
// field's format on the device, so a name that the device resolved again
// at each selection would show here as many times Arial's frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/CollectorBench.h"
#include "bench/RatioReporter.h"
#include "host/fonts/tests/DeviceFieldHost.h"
#include "render/raster/Canvas.h"
#include "textfields/RichEdit.h"

namespace {

constexpr int32_t kChars = 60000, kWidth = 400, kHeight = 300;
// Arial first: the reference of the others.
constexpr const char* kFontNames[] = {"Arial", "_sans", "Arial,_sans", "No Such Family"};

std::vector<text::EChar> fieldText() {
  const std::string words =
      "The quick brown fox jumps over the lazy dog while five boxing wizards jump quickly; "
      "pack my box with five dozen liquor jugs, and how vexingly quick daft zebras jump! ";
  std::vector<text::EChar> chars;
  while (chars.size() < size_t(kChars)) {
    for (char c : words) chars.push_back({char16_t(c), 0, 0});
  }
  chars.resize(kChars);
  return chars;
}

// One frame a round: the field's text set and laid out, then drawn.
void fieldFrames(benchmark::State& state, const char* fontName) {
  bench::Collector collector(gc::kGCModeDisabled);
  {
    host::test::ArialFields fields;
    text::RichEdit* field = fields.make(collector.gc, fontName);
    field->addFlags(text::kEditWordWrap | text::kEditMultiline);
    field->geometry().setBounds(player::SRECT{0, (kWidth - 1) * 20, 0, (kHeight - 1) * 20});
    field->geometry().setBoundsChanged(true);
    field->applyDeviceMatrix(field->deviceMatrix());
    const std::vector<text::EChar> chars = fieldText();
    render::MemoryCanvas canvas(kWidth, kHeight, 8, 4);
    text::EDrawContext context;
    context.canvas = &canvas;
    for (auto _ : state) {
      field->deleteLines(0, field->lineCount() - 1);
      field->insertLine(0);
      field->text().line(0).insertChars(0, chars.data(), int32_t(chars.size()), false);
      field->relayout(0, 0);
      field->draw(&context);
      benchmark::DoNotOptimize(canvas.getBits());
    }
    state.counters["lines"] = field->lineCount();
    delete field;
  }
}

void BM_ArialFieldFrame(benchmark::State& state) { fieldFrames(state, kFontNames[0]); }
BENCHMARK(BM_ArialFieldFrame)->Unit(benchmark::kMillisecond);

// Argument 1 "_sans", 2 "Arial,_sans", 3 a family that is not installed.
void BM_NamedFontFieldFrame(benchmark::State& state) { fieldFrames(state, kFontNames[state.range(0)]); }
BENCHMARK(BM_NamedFontFieldFrame)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithRatios(argc, argv,
                              "Frame time of a 60,000-character field over Arial's (1 \"_sans\", 2 "
                              "\"Arial,_sans\", 3 a missing family):",
                              {{"BM_NamedFontFieldFrame", "BM_ArialFieldFrame"}});
}
