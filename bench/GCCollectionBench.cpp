// The write barriers' fast path, a full collection of a heap of many small
// objects, and the longest pause of a program that allocates while many
// objects live; the collections against Boehm's collector in the same run,
// and at the end each full collection's time over Boehm's.
#include <benchmark/benchmark.h>

#include "bench/CollectorBench.h"
#include "bench/RatioReporter.h"

namespace {

using bench::Collector;
using bench::Pair;

struct Counted : gc::RCObject {
  Counted() { startCounting(); }
  Counted* next = nullptr;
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

// A full collection of count live objects: the whole incremental machinery
// at once (GC::collect), against Boehm's collector with one marker.
void BM_FullCollection(benchmark::State& state) {
  Collector c(gc::kGCModeIncremental);
  gc::GCScope scope(c.gc);
  auto count = static_cast<size_t>(state.range(0));
  bench::LiveTree tree(c.gc, count);
  c.gc->collect(false);
  for (auto _ : state) c.gc->collect(false);
  state.counters["objects"] = double(count);
}
BENCHMARK(BM_FullCollection)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_BoehmFullCollection(benchmark::State& state) {
  auto count = static_cast<size_t>(state.range(0));
  bench::BoehmLiveTree tree(count);
  GC_gcollect();
  for (auto _ : state) GC_gcollect();
  state.counters["objects"] = double(count);
}
BENCHMARK(BM_BoehmFullCollection)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The longest single allocation while a program with count live objects
// allocates and drops small objects, so that collections run as the budget
// runs out, with the default slice; with a second argument n, every n-th
// batch also drops a 16 MB buffer. Every allocation is timed.
constexpr int kPauseBatch = 1000;
constexpr size_t kPauseItem = 32;
constexpr size_t kLargeBuffer = 16u << 20;
constexpr uint32_t kSuiteStressInterval = 16;
constexpr uint32_t kStressSeed = 1;

// With a collector, each allocation's wait is filed under the collector's
// work that it ran: the start of a collection (with the reap and the rest of
// a lazy sweep before it), a marking step, the final marking (with the
// sweep's first slice), or none of these (sweep slices, a block's lazy
// sweep). The large buffers are kept apart: their wait holds the kernel's
// faulting in of 16 MB of fresh pages.
struct PauseMeter {
  enum Kind { kStart, kStep, kFinish, kOther, kKinds };
  const gc::GC* gc = nullptr;
  uint64_t longest = 0;
  uint64_t longestLarge = 0;
  uint64_t longestOf[kKinds] = {};
  template <class Alloc>
  void time(Alloc&& alloc, bool large = false) {
    const gc::GCStatistics* stats = gc ? &gc->statistics() : nullptr;
    uint64_t starts = stats ? stats->events[gc::kGCEventStart].count : 0;
    uint64_t finishes = stats ? stats->events[gc::kGCEventFinishStart].count : 0;
    int64_t steps = stats ? stats->markIncrements : 0;
    uint64_t start = gc::monotonicClockNanos();
    benchmark::DoNotOptimize(alloc());
    uint64_t took = gc::monotonicClockNanos() - start;
    if (took > longest) longest = took;
    if (!stats) return;
    if (large) {
      if (took > longestLarge) longestLarge = took;
      return;
    }
    Kind kind = stats->events[gc::kGCEventFinishStart].count != finishes ? kFinish
                : stats->events[gc::kGCEventStart].count != starts       ? kStart
                : stats->markIncrements != steps                         ? kStep
                                                                         : kOther;
    if (took > longestOf[kind]) longestOf[kind] = took;
  }
};

// With stressInterval not 0 the collector also runs the test suite's stress
// from the first timed allocation on: about every stressInterval-th
// allocation a reap with a stack scan and a marking step, at distances drawn
// from a fixed seed, so that each run replays the same collections.
void collectionPauses(benchmark::State& state, uint32_t stressInterval) {
  Collector c(gc::kGCModeIncremental);
  gc::GCScope scope(c.gc);
  bench::LiveTree tree(c.gc, static_cast<size_t>(state.range(0)));
  int64_t largeEvery = state.range(1);
  c.gc->collect(false);
  if (stressInterval) {
    c.gc->setStressSeed(kStressSeed);
    c.gc->setStressInterval(stressInterval);
  }
  int64_t sweepsBefore = c.gc->statistics().sweeps;
  PauseMeter meter{c.gc};
  int64_t batch = 0;
  for (auto _ : state) {
    for (int i = 0; i < kPauseBatch; ++i) {
      meter.time([&] { return c.gc->alloc(kPauseItem, gc::kGCContainsPointers); });
    }
    if (largeEvery && ++batch % largeEvery == 0)
      meter.time([&] { return c.gc->alloc(kLargeBuffer, 0); }, true);
  }
  state.counters["collections"] = double(c.gc->statistics().sweeps - sweepsBefore);
  state.counters["pause_ms_max"] = double(meter.longest) / 1e6;
  state.counters["large_ms_max"] = double(meter.longestLarge) / 1e6;
  state.counters["start_ms_max"] = double(meter.longestOf[PauseMeter::kStart]) / 1e6;
  state.counters["step_ms_max"] = double(meter.longestOf[PauseMeter::kStep]) / 1e6;
  state.counters["finish_ms_max"] = double(meter.longestOf[PauseMeter::kFinish]) / 1e6;
  state.counters["other_ms_max"] = double(meter.longestOf[PauseMeter::kOther]) / 1e6;
  c.gc->setStressInterval(0);
}

void BM_CollectionPauses(benchmark::State& state) { collectionPauses(state, 0); }
BENCHMARK(BM_CollectionPauses)
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({10000, 64})
    ->Args({100000, 64})
    ->Args({1000000, 64})
    ->Iterations(4000)
    ->Unit(benchmark::kMillisecond);

// The same workload at the test suite's stress setting (scripts/test.sh:
// about every 16th allocation, seeded); finish_ms_max is the pause of the
// final marking that ends each collection.
void BM_CollectionPausesStressed(benchmark::State& state) { collectionPauses(state, kSuiteStressInterval); }
BENCHMARK(BM_CollectionPausesStressed)
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Iterations(4000)
    ->Unit(benchmark::kMillisecond);

void BM_BoehmCollectionPauses(benchmark::State& state) {
  bench::BoehmLiveTree tree(static_cast<size_t>(state.range(0)));
  int64_t largeEvery = state.range(1);
  GC_gcollect();
  GC_word collectionsBefore = GC_get_gc_no();
  PauseMeter meter;
  int64_t batch = 0;
  for (auto _ : state) {
    for (int i = 0; i < kPauseBatch; ++i) meter.time([&] { return GC_MALLOC(kPauseItem); });
    if (largeEvery && ++batch % largeEvery == 0) meter.time([&] { return GC_MALLOC_ATOMIC(kLargeBuffer); });
  }
  state.counters["collections"] = double(GC_get_gc_no() - collectionsBefore);
  state.counters["pause_ms_max"] = double(meter.longest) / 1e6;
}
BENCHMARK(BM_BoehmCollectionPauses)
    ->Args({1000000, 0})
    ->Args({1000000, 64})
    ->Iterations(4000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithRatios(argc, argv, "Full collection time over Boehm's (by count of live objects):",
                              {{"BM_FullCollection", "BM_BoehmFullCollection"}});
}
