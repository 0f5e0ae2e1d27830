// The small clocks the player core calls by name: the microsecond clock as
// a two-word record and the tick clock in sixtieths of a second.
//
// Invariant: the host clock (CLOCK_MONOTONIC) counts nanoseconds, so its
// timebase ratio is 1 and there is nothing to cache; ticks are computed in
// 64-bit integers and only the result is cut to 32 bits.
#pragma once

#include <cstdint>

namespace platform {

// Stores the 64-bit microsecond clock of the time services, low word first.
bool readMicrosecondTimestamp(uint32_t record[2]);
// Host clock ticks a nanosecond: 1.
double machTicksPerNanosecond();
// The host clock in sixtieths of a second, cut to 32 bits.
uint32_t readTickCount();
// nanoseconds * 60 / 10^9, truncated, cut to 32 bits.
uint32_t tickCountFromNanoseconds(uint64_t nanoseconds);

}  // namespace platform
