// The write barriers outside marking against a plain pointer store into the
// same slot, in one run: each iteration stores one of two objects into one
// slot of a collected object. The counted barrier runs without zero-count
// traffic (both objects hold another counted reference, so no count reaches
// zero) and with it (each store drops the old object's count to zero, so it
// enters the table, and takes the new one out of it). The end of the run
// prints each barrier's time over the plain store's. One row stores while
// marking runs.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/RatioReporter.h"
#include "gc/GC.h"
#include "gc/GCHeap.h"
#include "gc/GCObject.h"
#include "gc/WriteBarrier.h"

namespace {

struct Counted : gc::RCObject {
  Counted() { startCounting(); }
  Counted* next = nullptr;
};

// One collector that never marks here: nothing is allocated while timing.
struct Collector {
  Collector() {
    gc::HeapConfig config;
    gc::heapConfigDefaults(config);
    gc::heapCreate(config);
    gc = new gc::GC(gc::heapInstance(), gc::kGCModeIncremental);
    scope = new gc::GCScope(gc);
    holder = new (gc) Counted;
    a = new (gc) Counted;
    b = new (gc) Counted;
    gc::rcIncrement(holder);  // the holder stays out of the table
  }
  ~Collector() {
    delete scope;
    delete gc;
    gc::heapDestroy();
  }
  gc::GC* gc;
  gc::GCScope* scope;
  Counted* holder;
  Counted* a;
  Counted* b;
};

template <class Store>
void storeLoop(benchmark::State& state, Collector& c, Store store) {
  bool flip = false;
  for (auto _ : state) {
    store(&c.holder->next, flip ? c.a : c.b);
    flip = !flip;
    benchmark::ClobberMemory();
  }
}

void BM_PlainStore(benchmark::State& state) {
  Collector c;
  storeLoop(state, c, [](void* slot, const void* value) { std::memcpy(slot, &value, sizeof value); });
}
BENCHMARK(BM_PlainStore);

void BM_WriteBarrier(benchmark::State& state) {
  Collector c;
  storeLoop(state, c, [](void* slot, const void* value) { gc::writeBarrier(slot, value); });
}
BENCHMARK(BM_WriteBarrier);

// While marking runs, into a container that marking has not reached yet:
// the common case, with the container's bits tested inline.
void BM_WriteBarrierWhileMarking(benchmark::State& state) {
  Collector c;
  c.gc->startCollection();
  storeLoop(state, c, [](void* slot, const void* value) { gc::writeBarrier(slot, value); });
  c.gc->finishIncrementalMark(false);
}
BENCHMARK(BM_WriteBarrierWhileMarking);

// Argument 1: with zero-count traffic.
void BM_WriteBarrierRC(benchmark::State& state) {
  Collector c;
  if (state.range(0) == 0) {
    gc::rcIncrement(c.a);
    gc::rcIncrement(c.b);
  }
  storeLoop(state, c, [](void* slot, const void* value) { gc::writeBarrierRC(slot, value); });
  state.counters["reaps"] = double(c.gc->statistics().events[gc::kGCEventReapStart].count);
}
BENCHMARK(BM_WriteBarrierRC)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter("barrier time over plain store time:",
                                {{"BM_WriteBarrier", "BM_PlainStore"},
                                 {"BM_WriteBarrierWhileMarking", "BM_PlainStore"},
                                 {"BM_WriteBarrierRC", "BM_PlainStore"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
