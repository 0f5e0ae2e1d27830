// The collector's monotonic clock in nanoseconds: time slices, phase
// timings and the log figures read it. Tests replace it so that nothing
// they check depends on wall-clock time.
#pragma once

#include <cstdint>

namespace gc {

using GCClockFunction = uint64_t (*)();

// CLOCK_MONOTONIC unless a test installed its own clock.
uint64_t gcClockNanos();
// Installs a clock (null: the monotonic clock) and returns the previous one.
GCClockFunction setGCClockForTesting(GCClockFunction clock);

}  // namespace gc
