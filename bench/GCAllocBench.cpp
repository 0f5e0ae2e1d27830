// The collector's allocation fast path against the C library's malloc, in
// the same run: batches of small allocations followed by their explicit
// frees (the collector's items go back to the quick list, so the next batch
// takes the fast path again); and allocate-and-drop, the collector
// reclaiming what nothing refers to, against Boehm's collector. The end of
// the run prints each project time over its reference's.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/CollectorBench.h"
#include "bench/RatioReporter.h"

namespace {

constexpr int kBatch = 1000;

using bench::Collector;

void BM_GCAlloc(benchmark::State& state) {
  Collector c(gc::kGCModeDisabled);
  gc::GCScope scope(c.gc);
  auto size = static_cast<size_t>(state.range(0));
  void* items[kBatch];
  for (auto _ : state) {
    for (void*& p : items) p = c.gc->alloc(size, gc::kGCContainsPointers);
    benchmark::DoNotOptimize(items);
    for (void* p : items) gc::GC::freeObject(p);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_GCAllocOnly(benchmark::State& state) {
  Collector c(gc::kGCModeDisabled);
  gc::GCScope scope(c.gc);
  auto size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(c.gc->alloc(size, 0));
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_Malloc(benchmark::State& state) {
  auto size = static_cast<size_t>(state.range(0));
  void* items[kBatch];
  for (auto _ : state) {
    for (void*& p : items) p = std::malloc(size);
    benchmark::DoNotOptimize(items);
    for (void* p : items) std::free(p);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// Objects dropped as soon as they are made while a tree of live pairs
// stays (the second argument: how many): the incremental collector, with the
// default heap configuration, reclaims them as the budget runs out.
void BM_AllocDrop(benchmark::State& state) {
  Collector c(gc::kGCModeIncremental);
  gc::GCScope scope(c.gc);
  bench::LiveTree tree(c.gc, static_cast<size_t>(state.range(1)));
  auto size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(c.gc->alloc(size, gc::kGCContainsPointers));
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_BoehmAllocDrop(benchmark::State& state) {
  bench::BoehmLiveTree tree(static_cast<size_t>(state.range(1)));
  auto size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(GC_MALLOC(size));
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(BM_AllocDrop)->ArgsProduct({{16, 64, 256}, {0, 100000}});
BENCHMARK(BM_BoehmAllocDrop)->ArgsProduct({{16, 64, 256}, {0, 100000}});
BENCHMARK(BM_GCAlloc)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_Malloc)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_GCAllocOnly)->Arg(16)->Arg(64)->Iterations(2000);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter("project time over reference time:",
                                {{"BM_AllocDrop", "BM_BoehmAllocDrop"}, {"BM_GCAlloc", "BM_Malloc"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
