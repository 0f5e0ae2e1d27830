// A thread record started and stopped: a body that polls its stop flag,
// started, asked to stop and destroyed (stopPlatformThread, then the
// join), against a bare pthread_create and pthread_join of a body that
// returns at once in the same run. The player stops its frame clock so at
// every exit, and the media and file workers theirs when they go. The end
// of the run prints the time ratio (1: the stop adds nothing to a thread's
// start and end).
#include <benchmark/benchmark.h>
#include <pthread.h>

#include "bench/RatioReporter.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapConfig.h"
#include "platform/threads/PlatformThread.h"

namespace {

// Yields rather than sleeps between polls, so that the body sees the
// request as soon as it is made, also on one core.
void pollUntilStopped(void* record) {
  auto* self = static_cast<platform::PlatformThread*>(record);
  while (!platform::isPlatformThreadStopRequested(self)) platform::yieldThread();
}

// Thread bodies run inside a heap entry.
struct Heap {
  Heap() {
    gc::HeapConfig config;
    gc::heapConfigDefaults(config);
    (void)gc::heapCreate(config);  // a benchmark process has no heap yet
  }
  ~Heap() { gc::heapDestroy(); }
};

void BM_StartAndStopThread(benchmark::State& state) {
  const Heap heap;
  platform::PlatformThread record;
  platform::initPlatformThread(&record, 0);
  for (auto _ : state) {
    if (platform::startPlatformThread(&record, pollUntilStopped, &record, 0) != 0) {
      state.SkipWithError("no thread");
      break;
    }
    if (!platform::stopPlatformThread(&record, 2000)) {
      state.SkipWithError("the body did not stop");
      break;
    }
  }
  platform::destroyPlatformThread(&record);
}

void* returnAtOnce(void*) { return nullptr; }

void BM_PthreadCreateAndJoin(benchmark::State& state) {
  for (auto _ : state) {
    pthread_t thread{};
    if (pthread_create(&thread, nullptr, returnAtOnce, nullptr) != 0) {
      state.SkipWithError("no thread");
      break;
    }
    pthread_join(thread, nullptr);
  }
}

BENCHMARK(BM_StartAndStopThread)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PthreadCreateAndJoin)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithRatios(argc, argv,
                              "a thread record's start and stop over a bare thread's start and join:",
                              {{"BM_StartAndStopThread", "BM_PthreadCreateAndJoin"}});
}
