// Host wrappers: math through <cmath>, the clock through clock_gettime.
//
// Invariant: the realtime clock is read in one call, so the seconds and the
// sub-second part belong to the same instant.
#include "vm/core/runtime/Platform.h"

#include <time.h>

#include <cmath>
#include <cstdlib>

#include "platform/threads/TimeServices.h"

namespace velmora {

namespace {

// The realtime clock as seconds and microseconds. clock_gettime cannot fail
// for CLOCK_REALTIME with a valid pointer; a failure reads as the epoch.
void readClock(int64_t& seconds, int64_t& microseconds) {
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) now = timespec{};
  seconds = now.tv_sec;
  microseconds = now.tv_nsec / 1000;
}

}  // namespace

double mathSin(double x) { return std::sin(x); }
double mathCos(double x) { return std::cos(x); }
double mathTan(double x) { return std::tan(x); }
double mathAsin(double x) { return std::asin(x); }
double mathAcos(double x) { return std::acos(x); }
double mathAtan(double x) { return std::atan(x); }
double mathAtan2(double y, double x) { return std::atan2(y, x); }
double mathExp(double x) { return std::exp(x); }
double mathLog(double x) { return std::log(x); }
double mathSqrt(double x) { return std::sqrt(x); }
double mathFloor(double x) { return std::floor(x); }
double mathCeil(double x) { return std::ceil(x); }

uint64_t mathMantissa(double x, int32_t& exponent) {
  // frexp leaves the exponent unspecified for these and the scaled value
  // would not fit the integer.
  if (!std::isfinite(x)) {
    exponent = 0;
    return 0;
  }
  int e = 0;
  const double fraction = std::frexp(x, &e);
  exponent = e - 53;
  // |fraction| is in [0.5, 1) (or 0), so the scaled value is an exact
  // integer below 2^53; a negative x gives the magnitude's mantissa.
  return static_cast<uint64_t>(std::ldexp(std::fabs(fraction), 53));
}

const char* platformGetenv(const char* name) { return std::getenv(name); }

double localTimeOffset(double utcMillis) {
  return static_cast<double>(platform::localZoneOffsets(utcMillis).totalSeconds) * 1000.0;
}

int64_t millisFromClock(int64_t seconds, int64_t microseconds) {
  return seconds * 1000 + microseconds / 1000;
}

double millisDoubleFromClock(int64_t seconds, int64_t microseconds) {
  double whole = 0;
  std::modf((static_cast<double>(seconds) + static_cast<double>(microseconds) / 1000000.0) * 1000.0, &whole);
  return whole;
}

int64_t timeMillis() {
  int64_t seconds = 0, microseconds = 0;
  readClock(seconds, microseconds);
  return millisFromClock(seconds, microseconds);
}

double timeMillisDouble() {
  int64_t seconds = 0, microseconds = 0;
  readClock(seconds, microseconds);
  return millisDoubleFromClock(seconds, microseconds);
}

}  // namespace velmora
