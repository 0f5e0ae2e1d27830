// The virtual machine core's hot paths: interning a name that is already
// interned (every property name read from a block goes through it), the
// number-to-atom and atom-to-int conversions that arithmetic on untyped
// values takes, and a dynamic-property table lookup.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "bench/BenchRuntime.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/objects/AtomHashtable.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"

namespace {

using bench::BenchCore;
using bench::Runtime;

void BM_InternExisting(benchmark::State& state) {
  Runtime r;
  BenchCore* core = r.core;
  std::vector<std::string> names;
  for (int i = 0; i < 256; ++i) names.push_back("property" + std::to_string(i));
  for (const std::string& name : names) core->internLatin1(name.c_str());
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(core->internLatin1(names[i++ & 255].c_str()));
  }
}
BENCHMARK(BM_InternExisting);

void BM_DoubleToAtomAndBack(benchmark::State& state) {
  Runtime r;
  BenchCore* core = r.core;
  double value = 0;
  for (auto _ : state) {
    velmora::Atom atom = core->doubleToAtom(value);
    benchmark::DoNotOptimize(velmora::atomToInt32(atom));
    value += 1;
    if (value > 1e6) value = 0;
  }
}
BENCHMARK(BM_DoubleToAtomAndBack);

void BM_HashtableGet(benchmark::State& state) {
  Runtime r;
  BenchCore* core = r.core;
  auto* table = new (r.gc) velmora::HeapHashtable(r.gc, 64);
  std::vector<velmora::Atom> keys;
  for (int i = 0; i < 64; ++i) {
    keys.push_back(core->internLatin1(("key" + std::to_string(i)).c_str())->asAtom());
    table->add(keys.back(), core->intToAtom(i));
  }
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(velmora::atomHashtableGet(table->table(), keys[i++ & 63]));
  }
  delete table;
}
BENCHMARK(BM_HashtableGet);

}  // namespace

BENCHMARK_MAIN();
