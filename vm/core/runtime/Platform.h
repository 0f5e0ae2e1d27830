// The virtual machine's only way to the host's C library: the double math
// functions, the wall clock, the local zone and the environment. `mathAbs` (clearing the
// sign bit, no call) lives with the Math algorithms in base/MathUtils.h.
//
// Invariants: every wrapper is reentrant and passes its argument to the
// host function unchanged; clock values are 64-bit, so they stay right far
// beyond the 32-bit millisecond range that current dates exceed.
#pragma once

#include <cstdint>

#include "base/MathUtils.h"

namespace velmora {

double mathSin(double x);
double mathCos(double x);
double mathTan(double x);
double mathAsin(double x);
double mathAcos(double x);
double mathAtan(double x);
double mathAtan2(double y, double x);
double mathExp(double x);
double mathLog(double x);
double mathSqrt(double x);
double mathFloor(double x);
double mathCeil(double x);

// x = mantissa * 2^exponent with a 53-bit integer mantissa (0 gives 0 with
// exponent -53).
uint64_t mathMantissa(double x, int32_t& exponent);

// The environment variable's value, or null.
const char* platformGetenv(const char* name);

// Milliseconds since 1970-01-01 UTC.
int64_t timeMillis();
// The same instant as a double, fraction dropped.
double timeMillisDouble();

// Local time minus UTC at the instant (milliseconds since 1970), daylight
// saving included, in milliseconds; 0 for an instant the zone database
// cannot place. It reads the platform's one source of zone facts, so Date
// and the platform's time services never disagree.
double localTimeOffset(double utcMillis);

// The clock arithmetic of the two above, from a reading in seconds and
// microseconds: seconds * 1000 + microseconds / 1000 (integer division),
// and (seconds + microseconds / 1e6) * 1000 without its fraction.
int64_t millisFromClock(int64_t seconds, int64_t microseconds);
double millisDoubleFromClock(int64_t seconds, int64_t microseconds);

}  // namespace velmora
