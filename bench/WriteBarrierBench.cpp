// The write barriers outside marking against a plain pointer store, in one
// run, in two patterns:
// - swap (BM_*Swap rows): each iteration stores one of two objects into one
//   slot of a collected object, so every store reads the count words that
//   the store before it wrote (a chain through memory the plain store does
//   not have);
// - distinct (BM_*Distinct rows): each iteration stores into the next of
//   1024 slots of distinct objects a value picked from 512 objects by a
//   multiplicative hash, as a program storing into many objects does.
// The counted barrier runs without zero-count traffic (every value holds
// another counted reference, so no count reaches zero) and with it (swap:
// each store drops the old object's count to zero, so it enters the table,
// and takes the new one out of it; distinct: a value's count reaches zero
// whenever its last slot is overwritten). The end of the run prints each
// barrier's time over the plain store's of the same pattern. One row stores
// while marking runs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/RatioReporter.h"
#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "gc/collector/GCObject.h"
#include "gc/barriers/WriteBarrier.h"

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
    (void)gc::heapCreate(config);  // a benchmark process has no heap yet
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

void plainStore(void* slot, const void* value) { std::memcpy(slot, &value, sizeof value); }

// The holders and values of the distinct pattern, on the collector of c.
// Every object holds one extra counted reference while it is set up, so no
// reap can take one (the vectors are not scanned); withTraffic drops the
// values' extra references once every slot holds a value.
struct DistinctObjects {
  static constexpr uint32_t kHolders = 1024;
  static constexpr uint32_t kValues = 512;
  DistinctObjects(Collector& c, bool withTraffic) {
    for (uint32_t i = 0; i < kHolders; ++i) {
      holders.push_back(new (c.gc) Counted);
      gc::rcIncrement(holders.back());
    }
    for (uint32_t i = 0; i < kValues; ++i) {
      values.push_back(new (c.gc) Counted);
      gc::rcIncrement(values.back());
    }
    for (uint32_t i = 0; i < kHolders; ++i) gc::writeBarrierRC(&holders[i]->next, values[i % kValues]);
    if (withTraffic) {
      for (Counted* value : values) gc::rcDecrement(value);
    }
  }
  std::vector<Counted*> holders;
  std::vector<Counted*> values;
};

template <class Store>
void distinctLoop(benchmark::State& state, DistinctObjects& objects, Store store) {
  uint32_t i = 0;
  Counted* const* holders = objects.holders.data();
  Counted* const* values = objects.values.data();
  for (auto _ : state) {
    Counted* value = values[(i * 0x9E3779B1u) >> 23];  // 512 values
    store(&holders[i & (DistinctObjects::kHolders - 1)]->next, value);
    ++i;
    benchmark::ClobberMemory();
  }
}

void BM_PlainStoreSwap(benchmark::State& state) {
  Collector c;
  storeLoop(state, c, plainStore);
}
BENCHMARK(BM_PlainStoreSwap);

void BM_PlainStoreDistinct(benchmark::State& state) {
  Collector c;
  DistinctObjects objects(c, false);
  distinctLoop(state, objects, plainStore);
}
BENCHMARK(BM_PlainStoreDistinct);

void BM_WriteBarrierSwap(benchmark::State& state) {
  Collector c;
  storeLoop(state, c, [](void* slot, const void* value) { gc::writeBarrier(slot, value); });
}
BENCHMARK(BM_WriteBarrierSwap);

void BM_WriteBarrierDistinct(benchmark::State& state) {
  Collector c;
  DistinctObjects objects(c, false);
  distinctLoop(state, objects, [](void* slot, const void* value) { gc::writeBarrier(slot, value); });
}
BENCHMARK(BM_WriteBarrierDistinct);

// While marking runs, into a container that marking has not reached yet:
// the common case, with the container's bits tested inline.
void BM_WriteBarrierWhileMarking(benchmark::State& state) {
  Collector c;
  c.gc->startCollection();
  storeLoop(state, c, [](void* slot, const void* value) { gc::writeBarrier(slot, value); });
  c.gc->finishIncrementalMark(false);
}
BENCHMARK(BM_WriteBarrierWhileMarking);

void reapCounter(benchmark::State& state, Collector& c) {
  state.counters["reaps"] = double(c.gc->statistics().events[gc::kGCEventReapStart].count);
}

// Argument 1: with zero-count traffic.
void BM_WriteBarrierRCSwap(benchmark::State& state) {
  Collector c;
  if (state.range(0) == 0) {
    gc::rcIncrement(c.a);
    gc::rcIncrement(c.b);
  }
  storeLoop(state, c, [](void* slot, const void* value) { gc::writeBarrierRC(slot, value); });
  reapCounter(state, c);
}
BENCHMARK(BM_WriteBarrierRCSwap)->Arg(0)->Arg(1);

void BM_WriteBarrierRCDistinct(benchmark::State& state) {
  Collector c;
  DistinctObjects objects(c, state.range(0) != 0);
  distinctLoop(state, objects, [](void* slot, const void* value) { gc::writeBarrierRC(slot, value); });
  reapCounter(state, c);
}
BENCHMARK(BM_WriteBarrierRCDistinct)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter("barrier time over plain store time:",
                                {{"BM_WriteBarrierSwap", "BM_PlainStoreSwap"},
                                 {"BM_WriteBarrierDistinct", "BM_PlainStoreDistinct"},
                                 {"BM_WriteBarrierWhileMarking", "BM_PlainStoreSwap"},
                                 {"BM_WriteBarrierRCSwap", "BM_PlainStoreSwap"},
                                 {"BM_WriteBarrierRCDistinct", "BM_PlainStoreDistinct"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
