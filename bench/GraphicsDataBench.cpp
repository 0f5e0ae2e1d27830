// A movie whose compiled code draws 250 filled figures of two paths each
// (bench/FigureSet.h) on a 500 x 500 stage: drawGraphicsData of their
// 1,000 records (fill, path, path, end) against the same figures by the
// direct calls (beginFill, drawPath, drawPath, endFill), first the calls
// alone and then as frames the host's headless player renders at factor 4,
// against cairo filling the same paths (even-odd) each frame; and the
// compiled getVector and setVector of a whole 512 x 512 BitmapData against a
// plain copy of its 262,144 words, in one run.
//
// Before timing, one frame of each drawing is checked to give the same
// pixels (the records replay as the direct calls).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/FigureCairo.h"
#include "bench/FigureSet.h"
#include "bench/RatioReporter.h"
#include "bench/ScriptStage.h"

namespace {

namespace fig = bench::figures;

enum Drawing { kNothing = 0, kRecords = 1, kDirectCalls = 2 };

bench::ScriptStage& stage() {
  static auto* made =
      new bench::ScriptStage("bench.figures.RecordFigures", fig::kRecordStage, fig::kRecordStage);
  return *made;
}

// The calls alone: the document's draw(how) from compiled code, no frame.
void drawCalls(benchmark::State& state, Drawing how) {
  if (!stage().ready()) return state.SkipWithError(stage().error().c_str());
  stage().withDocument([&](velmora::PlayerToplevel& top, velmora::ScriptObject& document) {
    for (auto _ : state) top.callMethodWithSignature(document.asAtom(), "draw", int32_t(how));
  });
  state.SetItemsProcessed(int64_t(state.iterations()) * fig::kRecordFigures * 4);
}
void BM_RecordCalls(benchmark::State& state) { drawCalls(state, kRecords); }
void BM_DirectCalls(benchmark::State& state) { drawCalls(state, kDirectCalls); }
BENCHMARK(BM_RecordCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectCalls)->Unit(benchmark::kMicrosecond);

// A frame: the document's listener draws, the player renders the stage.
void drawFrames(benchmark::State& state, Drawing how) {
  stage().setNumber("mode", how);
  bench::timeFrames(state, stage(), fig::kRecordFigures * 4);
  stage().setNumber("mode", kNothing);
}
void BM_RecordFrame(benchmark::State& state) { drawFrames(state, kRecords); }
void BM_DirectCallFrame(benchmark::State& state) { drawFrames(state, kDirectCalls); }
BENCHMARK(BM_RecordFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectCallFrame)->Unit(benchmark::kMillisecond);

void BM_CairoFigures(benchmark::State& state) {
  bench::CairoStage surface(fig::kRecordStage, fig::kRecordStage);
  bench::timeCairoFrames(state, surface, fig::kRecordFigures * 4, [](cairo_t* cr) {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    for (const fig::FilledFigure& f : fig::recordFigures()) {
      cairo_new_path(cr);
      for (const fig::Path& p : f.paths) bench::appendPath(cr, p);
      bench::setSource(cr, f.rgb, f.alpha);
      cairo_fill(cr);
    }
  });
}
BENCHMARK(BM_CairoFigures)->Unit(benchmark::kMillisecond);

constexpr int64_t kVectorWords = int64_t(fig::kVectorBitmapSide) * fig::kVectorBitmapSide;

void BM_GetVector(benchmark::State& state) {
  if (!stage().ready()) return state.SkipWithError(stage().error().c_str());
  stage().withDocument([&](velmora::PlayerToplevel& top, velmora::ScriptObject& document) {
    for (auto _ : state) top.callMethodWithSignature(document.asAtom(), "readPixels");
  });
  state.SetBytesProcessed(int64_t(state.iterations()) * kVectorWords * 4);
}
BENCHMARK(BM_GetVector)->Unit(benchmark::kMicrosecond);

void BM_SetVector(benchmark::State& state) {
  if (!stage().ready()) return state.SkipWithError(stage().error().c_str());
  stage().withDocument([&](velmora::PlayerToplevel& top, velmora::ScriptObject& document) {
    top.callMethodWithSignature(document.asAtom(), "readPixels");
    for (auto _ : state) top.callMethodWithSignature(document.asAtom(), "writePixels");
  });
  state.SetBytesProcessed(int64_t(state.iterations()) * kVectorWords * 4);
}
BENCHMARK(BM_SetVector)->Unit(benchmark::kMicrosecond);

void BM_PlainCopy(benchmark::State& state) {
  const std::vector<uint32_t> from(size_t(kVectorWords), 0xFF336699u);
  std::vector<uint32_t> to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kVectorWords * 4);
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMicrosecond);

// One frame of each drawing: the records give the pixels of the direct calls.
bool drawingsAgree() {
  if (!stage().readyOrSay("graphics_data_bench")) return false;
  std::vector<uint32_t> frames[2];
  for (Drawing how : {kRecords, kDirectCalls}) {
    stage().setNumber("mode", how);
    if (!stage().playFrame()) return false;
    frames[how - 1] = stage().framePixels();
  }
  stage().setNumber("mode", kNothing);
  const bool drawn = bench::drawnOver(frames[0], frames[0][0]);
  if (frames[0] != frames[1] || !drawn) std::fprintf(stderr, "graphics_data_bench: the drawings differ\n");
  return frames[0] == frames[1] && drawn;
}

}  // namespace

int main(int argc, char** argv) {
  if (!drawingsAgree()) return 1;
  return bench::runWithRatios(
      argc, argv,
      "Graphics data records over the direct calls, frames over cairo, and the "
      "vector copies over a plain copy (512 x 512):",
      {{"BM_RecordCalls", "BM_DirectCalls", "records over direct calls"},
       {"BM_RecordFrame", "BM_DirectCallFrame", "record frame over direct-call frame"},
       {"BM_RecordFrame", "BM_CairoFigures", "record frame over cairo"},
       {"BM_DirectCallFrame", "BM_CairoFigures", "direct-call frame over cairo"},
       {"BM_GetVector", "BM_PlainCopy", "getVector over a plain copy"},
       {"BM_SetVector", "BM_PlainCopy", "setVector over a plain copy"}});
}
