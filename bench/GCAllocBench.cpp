// The collector's allocation fast path against the C library's malloc, in
// the same run: batches of small allocations followed by their explicit
// frees (the collector's items go back to the quick list, so the next batch
// takes the fast path again).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "gc/GC.h"
#include "gc/GCHeap.h"

namespace {

constexpr int kBatch = 1000;

struct Collector {
  Collector() {
    gc::HeapConfig config;
    gc::heapConfigDefaults(config);
    gc::heapCreate(config);
    gc = new gc::GC(gc::heapInstance(), gc::kGCModeDisabled);
  }
  ~Collector() {
    delete gc;
    gc::heapDestroy();
  }
  gc::GC* gc;
};

void BM_GCAlloc(benchmark::State& state) {
  Collector c;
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
  Collector c;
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

BENCHMARK(BM_GCAlloc)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_Malloc)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_GCAllocOnly)->Arg(16)->Arg(64)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
