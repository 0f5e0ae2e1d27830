// A native of the player block called through its shared thunk (the
// handler read from the method record) and through a direct thunk (the
// handler named in the thunk), against a plain C++ call of the same
// handler, in one run; once with every argument given and once with the
// declared default taken from the method's signature.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "BenchRuntime.h"
#include "RatioReporter.h"
#include "library/builtin/builtinAbc.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/system/PackageFunctions.h"
#include "vm/abc/AotBinding.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/PoolObject.h"
#include "vm/builtins/NativeThunks.h"
#include "vm/core/runtime/Domain.h"

namespace {

namespace p = velmora::abc::player;
using velmora::ArgumentSlot;

uint32_t g_sum = 0;

__attribute__((noinline)) void redrawRegions(velmora::MethodEnv*, velmora::ScriptObject*, velmora::AotBool on,
                                             uint32_t color) {
  g_sum += uint32_t(on) + color;
}

using Shared = velmora::NativeThunkBySignature<p::type::showRedrawRegions>;
using Direct = velmora::NativeThunkDirect<&redrawRegions>;

// An environment of the method alone: no scope, no binding (the thunks read
// only the method record).
struct Env : velmora::MethodEnv {
  explicit Env(velmora::MethodInfo* method) : MethodEnv(method, nullptr, 0) {}
};

// The player block parsed over the builtin one, with showRedrawRegions
// bound to the handler above, and an environment of that method.
struct Bound {
  Bound() {
    namespace b = velmora::abc::builtin;
    runtime.core->initBuiltinPool(
        {&b::kDescriptor, b::kNativeMethods, b::kNativeClasses, b::kMethodCount, b::kClassCount});
    // The generated rows, with showRedrawRegions bound to the handler.
    std::vector<velmora::AotNativeMethodEntry> rows;
    for (const velmora::AotNativeMethodEntry* e = p::kNativeMethods;; ++e) {
      rows.push_back(*e);
      if (e->methodId == int32_t(p::method::showRedrawRegions)) {
        rows.back().handler = reinterpret_cast<velmora::AotFunction>(&redrawRegions);
        rows.back().thunk = reinterpret_cast<velmora::AotEntryAdapter>(
            reinterpret_cast<velmora::AotFunction>(&Shared::entry));
      }
      if (e->methodId < 0) break;
    }
    velmora::AotBinding binding =
        velmora::aotBindingMake(runtime.core, &p::kDescriptor, p::kMethodCount, p::kClassCount);
    velmora::aotBindingFillClasses(binding, p::kNativeClasses);
    velmora::aotBindingFillMethods(binding, rows.data());
    auto* domain = new (runtime.gc) velmora::Domain(runtime.core, runtime.core->builtinDomain());
    velmora::PoolObject* pool = velmora::aotBindingParseStored(binding, domain);
    velmora::aotBindingRelease(binding);
    env = new (runtime.gc) Env(pool->methods[p::method::showRedrawRegions]);
  }
  bench::Runtime runtime;
  velmora::MethodEnv* env = nullptr;
};

Bound& bound() {
  static Bound instance;
  return instance;
}

void BM_PlainCall(benchmark::State& state) {
  for (auto _ : state) {
    redrawRegions(nullptr, nullptr, 1, 0xFF0000);
    benchmark::DoNotOptimize(g_sum);
  }
}
BENCHMARK(BM_PlainCall);

template <class Thunk>
void thunkCall(benchmark::State& state) {
  velmora::MethodEnv* env = bound().env;
  const int32_t argc = int32_t(state.range(0));
  ArgumentSlot args[3] = {velmora::argumentSlotFromWord(0), velmora::argumentSlotFromInt(1),
                          velmora::argumentSlotFromUint(0xFF0000)};
  for (auto _ : state) {
    benchmark::DoNotOptimize(Thunk::entry(env, argc, args));
    benchmark::DoNotOptimize(g_sum);
  }
}
void BM_SharedThunk(benchmark::State& state) { thunkCall<Shared>(state); }
void BM_DirectThunk(benchmark::State& state) { thunkCall<Direct>(state); }
// 2: both arguments given; 1: the colour from the declared default.
BENCHMARK(BM_SharedThunk)->Arg(2)->Arg(1);
BENCHMARK(BM_DirectThunk)->Arg(2)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter("Thunk call time over a plain call:",
                                {{"BM_SharedThunk", "BM_PlainCall"}, {"BM_DirectThunk", "BM_PlainCall"}});
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
