// The write barriers' fast path (plain and counted, outside marking and
// during it) and a full collection of a heap of many small objects, with
// the longest and the average pause of one marking increment reported.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "gc/GC.h"
#include "gc/GCHeap.h"
#include "gc/GCObject.h"
#include "gc/GCRoot.h"
#include "gc/WriteBarrier.h"

namespace {

struct Collector {
  explicit Collector(int mode) {
    gc::HeapConfig config;
    gc::heapConfigDefaults(config);
    gc::heapCreate(config);
    gc = new gc::GC(gc::heapInstance(), mode);
  }
  ~Collector() {
    delete gc;
    gc::heapDestroy();
  }
  gc::GC* gc;
};

struct Counted : gc::RCObject {
  Counted() { startCounting(); }
  Counted* next = nullptr;
};

struct Pair : gc::GCTracedObject {
  Pair* left = nullptr;
  Pair* right = nullptr;
};

void BM_WriteBarrier(benchmark::State& state) {
  Collector c(gc::kGCModeDisabled);
  gc::GCScope scope(c.gc);
  auto* holder = new (c.gc) Pair;
  auto* value = new (c.gc) Pair;
  for (auto _ : state) {
    gc::writeBarrier(&holder->left, value);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WriteBarrier);

void BM_WriteBarrierRC(benchmark::State& state) {
  Collector c(gc::kGCModeDisabled);
  gc::GCScope scope(c.gc);
  auto* holder = new (c.gc) Counted;
  auto* a = new (c.gc) Counted;
  auto* b = new (c.gc) Counted;
  gc::writeBarrierRCInit(&holder->next, a);
  gc::rcIncrement(b);  // keeps b out of the table between stores
  bool flip = false;
  for (auto _ : state) {
    gc::writeBarrierRC(&holder->next, flip ? a : b);
    flip = !flip;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WriteBarrierRC);

// A heap of many small objects (a binary tree of pairs under one root),
// collected in full by the incremental machinery.
void BM_FullCollection(benchmark::State& state) {
  Collector c(gc::kGCModeIncremental);
  gc::GCScope scope(c.gc);
  auto count = static_cast<size_t>(state.range(0));
  Pair* rootSlot = nullptr;
  gc::GCRoot root(c.gc, &rootSlot, sizeof rootSlot);
  // A complete tree in an array order: node i has children 2i+1 and 2i+2.
  Pair** nodes = new Pair*[count];
  for (size_t i = 0; i < count; ++i) nodes[i] = new (c.gc) Pair;
  for (size_t i = 0; i < count; ++i) {
    if (2 * i + 1 < count) gc::writeBarrier(&nodes[i]->left, nodes[2 * i + 1]);
    if (2 * i + 2 < count) gc::writeBarrier(&nodes[i]->right, nodes[2 * i + 2]);
  }
  rootSlot = nodes[0];
  delete[] nodes;
  uint64_t longest = 0, total = 0, steps = 0;
  for (auto _ : state) {
    const auto& marks = c.gc->statistics().events[gc::kGCEventMarkEnd];
    uint64_t stepsBefore = marks.count, totalBefore = marks.totalNanos;
    c.gc->startCollection();
    while (!c.gc->workStack().empty()) c.gc->incrementalMark();
    c.gc->finishIncrementalMark(false);
    steps += marks.count - stepsBefore;
    total += marks.totalNanos - totalBefore;
    if (marks.longestNanos > longest) longest = marks.longestNanos;
  }
  state.counters["objects"] = double(count);
  state.counters["increments"] = benchmark::Counter(double(steps), benchmark::Counter::kAvgIterations);
  state.counters["pause_us_avg"] = steps ? double(total) / double(steps) / 1e3 : 0.0;
  state.counters["pause_us_max"] = double(longest) / 1e3;
}
BENCHMARK(BM_FullCollection)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
