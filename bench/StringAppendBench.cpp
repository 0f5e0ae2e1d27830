// 100000 one-unit appends to a classic string followed by one read of the
// whole text (which joins the chain once), against the same appends to a
// std::u16string followed by one read of its data. The collector is emptied
// between iterations, outside the timing. The end of the run prints the time
// ratio (below 1: the classic string is faster).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/RatioReporter.h"
#include "classic/values/StringRep16.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapConfig.h"

namespace {

constexpr int kAppends = 100000;

struct BenchPlayer : classic::ClassicPlayerServices {
  BenchPlayer() {
    gc::HeapConfig config;
    gc::heapConfigDefaults(config);
    (void)gc::heapCreate(config);  // a benchmark process has no heap yet
    collector = new gc::GC(gc::heapInstance(), gc::kGCModeFull);
    scope = new gc::GCScope(collector);
  }
  ~BenchPlayer() override {
    delete scope;
    delete collector;
    gc::heapDestroy();
  }
  gc::GC* gc() override { return collector; }
  bool canAccessObject(gc::RCObject*) override { return true; }
  classic::StringRep16* emptyString() override { return new (collector) classic::StringRep16(); }
  // Appends intern nothing.
  void internStringRep16(classic::ScriptAtom& out, classic::StringRep16*) override {
    out.m_data = classic::kAtomUndefined;
  }

  gc::GC* collector;
  gc::GCScope* scope;
};

void BM_StringRep16Append(benchmark::State& state) {
  BenchPlayer player;
  for (auto _ : state) {
    classic::StringRep16* cell = player.emptyString();
    for (int i = 0; i < kAppends; ++i) {
      char16_t one[2] = {static_cast<char16_t>('a' + i % 26), 0};
      classic::concatStringRep16(player, cell, new (player.collector) classic::StringRep16(one, 1, 0));
    }
    benchmark::DoNotOptimize(cell->buffer());
    state.PauseTiming();
    cell = nullptr;
    player.collector->collect(false);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}

void BM_U16StringAppend(benchmark::State& state) {
  for (auto _ : state) {
    std::u16string text;
    for (int i = 0; i < kAppends; ++i) text += std::u16string(1, static_cast<char16_t>('a' + i % 26));
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}

BENCHMARK(BM_StringRep16Append)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_U16StringAppend)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter("StringRep16 append time over std::u16string append time:",
                                {{"BM_StringRep16Append", "BM_U16StringAppend"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
