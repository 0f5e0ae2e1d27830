// 100000 one-unit appends to a classic string followed by one read of the
// whole text (which joins the chain once), against the same appends to a
// std::u16string followed by one read of its data. The collector is emptied
// between iterations, outside the timing. The end of the run prints the time
// ratio (below 1: the classic string is faster).
//
// Each classic append makes two collected strings: the one-unit operand and
// the result over the shared buffer. Two more rows tell those costs apart:
// the same appends of operands made once (the result is the only object an
// append makes), and the machine's own string appending the core's one-unit
// strings (a dependent string over the shared buffer, the only object too).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchRuntime.h"
#include "bench/RatioReporter.h"
#include "classic/values/StringRep16.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapConfig.h"
#include "vm/core/strings/String.h"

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

// Empties the collector outside the timing: the run's strings are garbage.
void collectUntimed(benchmark::State& state, gc::GC* gc) {
  state.PauseTiming();
  gc->collect(false);
  state.ResumeTiming();
}

void BM_StringRep16Append(benchmark::State& state) {
  BenchPlayer player;
  for (auto _ : state) {
    classic::StringRep16* cell = player.emptyString();
    for (int i = 0; i < kAppends; ++i) {
      char16_t one[2] = {static_cast<char16_t>('a' + i % 26), 0};
      classic::concatStringRep16(player, cell, new (player.collector) classic::StringRep16(one, 1, 0));
    }
    benchmark::DoNotOptimize(cell->buffer());
    collectUntimed(state, player.collector);
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}

// The operands are made once an iteration, outside the timing, and kept on
// the stack, which every collection scans.
void BM_StringRep16AppendKeptOperands(benchmark::State& state) {
  BenchPlayer player;
  for (auto _ : state) {
    state.PauseTiming();
    classic::StringRep16* letters[26];
    for (int k = 0; k < 26; ++k) {
      char16_t one[2] = {static_cast<char16_t>('a' + k), 0};
      letters[k] = new (player.collector) classic::StringRep16(one, 1, 0);
    }
    state.ResumeTiming();
    classic::StringRep16* cell = player.emptyString();
    for (int i = 0; i < kAppends; ++i) classic::concatStringRep16(player, cell, letters[i % 26]);
    benchmark::DoNotOptimize(cell->buffer());
    benchmark::DoNotOptimize(letters);
    collectUntimed(state, player.collector);
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}

void BM_VmStringAppend(benchmark::State& state) {
  bench::Runtime runtime(gc::kGCModeFull);
  for (auto _ : state) {
    velmora::String* text = runtime.core->emptyString();
    for (int i = 0; i < kAppends; ++i)
      text = velmora::String::concat(text, runtime.core->cachedChar(static_cast<uint32_t>('a' + i % 26)));
    benchmark::DoNotOptimize(text->chars());
    collectUntimed(state, runtime.gc);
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
BENCHMARK(BM_StringRep16AppendKeptOperands)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VmStringAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_U16StringAppend)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter("StringRep16 append time over std::u16string append time:",
                                {{"BM_StringRep16Append", "BM_U16StringAppend"},
                                 {"BM_StringRep16AppendKeptOperands", "BM_U16StringAppend"},
                                 {"BM_VmStringAppend", "BM_U16StringAppend"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
