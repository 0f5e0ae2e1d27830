// The clocks (see the header).
#include "player/util/TickClock.h"

#include <time.h>

#include "platform/threads/TimeServices.h"

namespace platform {

bool readMicrosecondTimestamp(uint32_t record[2]) {
  // The clock is read once, so both words belong to the same moment even when the low word wraps.
  const uint64_t microseconds = getMicroseconds();
  record[0] = static_cast<uint32_t>(microseconds);
  record[1] = static_cast<uint32_t>(microseconds >> 32);
  return true;
}

double machTicksPerNanosecond() { return 1.0; }

uint32_t tickCountFromNanoseconds(uint64_t nanoseconds) {
  constexpr uint64_t kNanosecondsPerSecond = 1000000000;
  // Whole seconds and the rest apart, so nothing overflows 64 bits.
  const uint64_t ticks = nanoseconds / kNanosecondsPerSecond * 60 +
                         nanoseconds % kNanosecondsPerSecond * 60 / kNanosecondsPerSecond;
  // For 1.5 seconds the sum is 1 * 60 + 500000000 * 60 / 1000000000 = 90. The cut makes the count
  // start again at 0 after 2^32 ticks, about 828 days.
  return static_cast<uint32_t>(ticks);
}

uint32_t readTickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return tickCountFromNanoseconds(static_cast<uint64_t>(now.tv_sec) * 1000000000u +
                                  static_cast<uint64_t>(now.tv_nsec));
}

}  // namespace platform
