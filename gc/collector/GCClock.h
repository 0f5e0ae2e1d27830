// The collector's clock in nanoseconds: time slices, phase timings and the
// log figures read it. A heap's configuration may name a clock of its own
// (HeapConfig::clock); every collector of that heap reads it, so a test
// gives one and nothing it checks depends on wall-clock time. Without one
// the collectors read CLOCK_MONOTONIC.
#pragma once

#include <cstdint>

namespace gc {

class GCClock {
 public:
  // Nanoseconds from any fixed origin, never going back.
  virtual uint64_t nanos() = 0;

 protected:
  ~GCClock() = default;
};

// CLOCK_MONOTONIC in nanoseconds.
uint64_t monotonicClockNanos();

}  // namespace gc
