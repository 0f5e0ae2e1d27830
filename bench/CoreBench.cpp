// The virtual machine core's hot paths: interning a name that is already
// interned (every property name read from a block goes through it), the
// number-to-atom and atom-to-int conversions that arithmetic on untyped
// values takes, and a dynamic-property table lookup.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "gc/GC.h"
#include "gc/GCHeap.h"
#include "gc/HeapEntry.h"
#include "vm/core/AtomConversions.h"
#include "vm/core/AtomHashtable.h"
#include "vm/core/AvmCore.h"
#include "vm/core/String.h"

namespace {

class BenchCore : public velmora::AvmCore {
 public:
  explicit BenchCore(gc::GC* gc) : AvmCore(gc) {}
  uint32_t defaultApiVersion() override { return 1; }
  void interrupt(velmora::MethodEnv*) override {}
  void stackOverflow(velmora::MethodEnv*) override {}
};

// A heap, a collector that does not collect, and a core for one benchmark,
// entered for its whole run.
struct Runtime {
  Runtime() {
    gc::HeapConfig config;
    gc::heapConfigDefaults(config);
    gc::heapCreate(config);
    gc = new gc::GC(gc::heapInstance(), gc::kGCModeDisabled);
    entry.emplace();
    scope.emplace(gc);
    core = new BenchCore(gc);
  }
  ~Runtime() {
    delete core;
    scope.reset();
    entry.reset();
    delete gc;
    gc::heapDestroy();
  }
  gc::GC* gc;
  std::optional<gc::HeapEntry> entry;
  std::optional<gc::GCScope> scope;
  BenchCore* core;
};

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
