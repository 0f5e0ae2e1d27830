// The replaceable monotonic clock of the collector.
#include "gc/collector/GCClock.h"

#include <time.h>

#include <atomic>

namespace gc {
namespace {
std::atomic<GCClockFunction> g_clock{nullptr};
}

uint64_t gcClockNanos() {
  if (GCClockFunction clock = g_clock.load(std::memory_order_relaxed)) return clock();
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

GCClockFunction setGCClockForTesting(GCClockFunction clock) { return g_clock.exchange(clock); }

}  // namespace gc
