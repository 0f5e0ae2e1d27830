// The monotonic clock that collectors read unless their heap names another.
#include "gc/collector/GCClock.h"

#include <time.h>

namespace gc {

uint64_t monotonicClockNanos() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

}  // namespace gc
