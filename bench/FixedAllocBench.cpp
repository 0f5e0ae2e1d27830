// fixedMalloc/fixedFree against the C library's malloc/free for the same
// sizes, in one run: each iteration takes a batch of items and frees them
// in the order they were taken, with no other item live or with 10000; the
// end of the run prints the time ratio per row (below 1: the fixed classes
// are faster).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/RatioReporter.h"
#include "gc/alloc/FixedAlloc.h"
#include "gc/heap/GCHeap.h"

namespace {

constexpr int kBatch = 256;

// Arguments: the item size, and the items held live around the batches
// (a heap in use: the C library then keeps its memory between batches).
template <void* (*Alloc)(size_t), void (*Free)(void*)>
void allocFreeBatch(benchmark::State& state) {
  auto size = static_cast<size_t>(state.range(0));
  std::vector<void*> live(static_cast<size_t>(state.range(1)));
  for (void*& item : live) item = Alloc(size);
  void* items[kBatch];
  for (auto _ : state) {
    for (void*& item : items) {
      item = Alloc(size);
      benchmark::DoNotOptimize(item);
    }
    for (void* item : items) Free(item);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  for (void* item : live) Free(item);
}

void* cMalloc(size_t size) { return std::malloc(size); }
void cFree(void* p) { std::free(p); }

void BM_FixedMallocFree(benchmark::State& state) { allocFreeBatch<gc::fixedMalloc, gc::fixedFree>(state); }
void BM_MallocFree(benchmark::State& state) { allocFreeBatch<cMalloc, cFree>(state); }

void sizes(benchmark::internal::Benchmark* b) {
  for (int live : {0, 10000}) {
    for (int size : {8, 24, 64, 200, 1016, 2032}) b->Args({size, live});
  }
}
BENCHMARK(BM_FixedMallocFree)->Apply(sizes);
BENCHMARK(BM_MallocFree)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  gc::HeapConfig config;
  gc::heapConfigDefaults(config);
  (void)gc::heapCreate(config);  // a benchmark process has no heap yet
  bench::RatioReporter reporter("fixedMalloc/fixedFree time over malloc/free time:",
                                {{"BM_FixedMallocFree", "BM_MallocFree"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  gc::heapDestroy();
  benchmark::Shutdown();
  return 0;
}
