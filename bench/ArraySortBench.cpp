// Sorting 100,000 and a million numbers: Array's sort with the NUMERIC
// option on an Array of doubles, against std::sort of the same doubles, in
// one run; once in a seeded random order and once already sorted. The Array
// side counts the whole native (length read, snapshot of the elements, the
// sort, write-back); the restoring of the input between iterations is not
// timed on either side. Each side's working memory is in use before the
// timing starts: std::sort's copy of the input, and for the Array the heap
// pages of one sort run untimed first (a fresh heap faults them in once).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "bench/BenchRuntime.h"
#include "bench/BuiltinClassVTable.h"
#include "bench/RatioReporter.h"
#include "gc/roots/GCRoot.h"
#include "library/builtin/builtinAbc.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/ArraySorter.h"
#include "vm/builtins/BuiltinClassCreators.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/BlockLoading.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/abc/PoolObject.h"

namespace {

using namespace velmora;
namespace b = abc::builtin;

std::vector<double> input(int64_t count, bool sorted) {
  std::mt19937_64 random(20261215);
  std::uniform_real_distribution<double> spread(-1e6, 1e6);
  std::vector<double> values(count);
  for (double& v : values) v = spread(random);
  if (sorted) std::sort(values.begin(), values.end());
  return values;
}

// A core with the builtin block and its Array class (the length getter is
// reached through a resolved instance vtable), and the Array to sort.
struct SortRuntime {
  explicit SortRuntime(const std::vector<double>& values) : length(int64_t(values.size())) {
    core->initBuiltinPool(
        {&b::kDescriptor, b::kNativeMethods, b::kNativeClasses, b::kMethodCount, b::kClassCount});
    PoolObject* pool = core->builtinPool();
    preparePool(core, pool, nullptr, top, nullptr);
    VTable* cvtable =
        bench::builtinClassVTable(gc, top, pool, kArrayClassId, [&](auto* p) { return keep(p); });
    arrays = keep(static_cast<ArrayClass*>(nativeClassCreator<ArrayClass>(cvtable)));
    array = keep(arrays->newArray(uint32_t(length)));
    for (double v : values) {
      const Atom atom = core->doubleToAtom(v);
      array->push(&atom, 1);
    }
    const Atom numeric = makeIntAtom(kSortNumeric);
    options = keep(arrays->newArray(1));
    options->push(&numeric, 1);
    originals.reserve(length);
    for (uint32_t i = 0; i < uint32_t(length); ++i) originals.push_back(array->getUintProperty(i));
    root.emplace(gc, kept, sizeof kept);
    // The atoms of the input stay alive in the original order.
    keep(originalsCopy = arrays->newArray(uint32_t(length)));
    originalsCopy->push(originals.data(), uint32_t(length));
  }
  void restore() {
    for (uint32_t i = 0; i < uint32_t(length); ++i) array->setUintProperty(i, originals[i]);
  }
  template <class T>
  T* keep(T* p) {
    kept[count++] = p;
    return p;
  }

  const int64_t length;
  bench::Runtime runtime;
  gc::GC* gc = runtime.gc;
  bench::BenchCore* core = runtime.core;
  Toplevel* top = nullptr;
  ArrayClass* arrays = nullptr;
  ArrayObject* array = nullptr;
  ArrayObject* options = nullptr;
  ArrayObject* originalsCopy = nullptr;
  std::vector<Atom> originals;
  void* kept[16] = {};
  uint32_t count = 0;
  std::optional<gc::GCRoot> root;
};

void arraySort(benchmark::State& state, bool sorted) {
  SortRuntime r(input(state.range(0), sorted));
  r.arrays->sort(r.array->asAtom(), r.options);
  for (auto _ : state) {
    state.PauseTiming();
    r.restore();
    state.ResumeTiming();
    benchmark::DoNotOptimize(r.arrays->sort(r.array->asAtom(), r.options));
  }
  for (uint32_t i = 1; i < uint32_t(r.length); ++i) {
    if (atomToNumber(r.array->getUintProperty(i - 1)) > atomToNumber(r.array->getUintProperty(i))) {
      state.SkipWithError("the array is not in order");
      break;
    }
  }
}

void stdSort(benchmark::State& state, bool sorted) {
  const std::vector<double> values = input(state.range(0), sorted);
  std::vector<double> work;
  for (auto _ : state) {
    state.PauseTiming();
    work = values;
    state.ResumeTiming();
    std::sort(work.begin(), work.end());
    benchmark::DoNotOptimize(work.data());
  }
}

void BM_ArraySortNumeric(benchmark::State& state) { arraySort(state, false); }
void BM_StdSortDoubles(benchmark::State& state) { stdSort(state, false); }
void BM_ArraySortNumericSorted(benchmark::State& state) { arraySort(state, true); }
void BM_StdSortDoublesSorted(benchmark::State& state) { stdSort(state, true); }
BENCHMARK(BM_ArraySortNumeric)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSortDoubles)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArraySortNumericSorted)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSortDoublesSorted)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithRatios(argc, argv, "Array sort time over std::sort time (by count of numbers):",
                              {{"BM_ArraySortNumeric", "BM_StdSortDoubles"},
                               {"BM_ArraySortNumericSorted", "BM_StdSortDoublesSorted"}});
}
