// A call of a compiled method made directly against the same call made
// through its entry adapter from an argument block (the path of calls whose
// target is known only at run time), in one run.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "vm/abc/aot/convention/AotEntryAdapter.h"

namespace {

using velmora::AotWord;
using velmora::MethodEnv;

__attribute__((noinline)) int32_t addCompiled(MethodEnv*, int32_t a, int32_t b) { return a + b; }

using AddType = int32_t(MethodEnv*, int32_t, int32_t);

void BM_DirectCall(benchmark::State& state) {
  int32_t sum = 0;
  for (auto _ : state) {
    sum = addCompiled(nullptr, sum, 1);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_DirectCall);

void BM_AdapterCall(benchmark::State& state) {
  const velmora::AotEntryAdapter adapter = velmora::aotEntryAdapter<AddType>;
  auto* function = reinterpret_cast<velmora::AotFunction>(&addCompiled);
  benchmark::DoNotOptimize(adapter);
  AotWord block[3] = {0, 0, 1};
  for (auto _ : state) {
    block[1] = adapter(function, block);
    benchmark::DoNotOptimize(block);
  }
}
BENCHMARK(BM_AdapterCall);

}  // namespace

BENCHMARK_MAIN();
