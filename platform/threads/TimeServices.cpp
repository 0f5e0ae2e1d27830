// The clocks on clock_gettime and the zone offsets on localtime_r.
//
// Invariant: the timer base is written once (0 means unset) and read with
// one atomic load, so the timer stays free of locks and system calls other
// than the clock read (a vDSO call on Linux).
#include "platform/threads/TimeServices.h"

#include <time.h>

#include <atomic>
#include <cmath>

namespace platform {
namespace {

// Process-wide: the timer's origin is one fact for every player.
std::atomic<uint64_t> g_timerBase{0};

constexpr double kTimerFold = 2147483648.0;

double daylightSavingMilliseconds(const ZoneOffsets& offsets) {
  return offsets.daylightSaving ? 3600000.0 : 0.0;
}

}  // namespace

uint64_t getMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000 + static_cast<uint64_t>(now.tv_nsec) / 1000;
}

void setTimerBase() {
  uint64_t unset = 0;
  g_timerBase.compare_exchange_strong(unset, getMicroseconds());
}

int32_t foldTimerMilliseconds(uint64_t elapsedMicroseconds) {
  // Through int64_t: the same value (microseconds stay far below 2^63), and
  // a signed conversion is one instruction where an unsigned one is several.
  double milliseconds = static_cast<double>(static_cast<int64_t>(elapsedMicroseconds)) * 0.001;
  // fmod is exact; the test keeps it off the path of the first 24.8 days.
  if (milliseconds >= kTimerFold) milliseconds = std::fmod(milliseconds, kTimerFold);
  // Just below the fold the rounding reaches 2^31, which is 0 again.
  const long rounded = std::lrint(milliseconds);
  return rounded >= static_cast<long>(kTimerFold) ? 0 : static_cast<int32_t>(rounded);
}

int32_t getTimerMilliseconds() {
  return foldTimerMilliseconds(getMicroseconds() - g_timerBase.load(std::memory_order_relaxed));
}

uint32_t timerMillisecondsSince(int32_t start) {
  return (static_cast<uint32_t>(getTimerMilliseconds()) - static_cast<uint32_t>(start)) & 0x7FFFFFFFu;
}

double getCurrentTimeMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const double absoluteTime = (static_cast<double>(now.tv_sec) - kAbsoluteTimeIntervalSince1970) +
                              static_cast<double>(now.tv_nsec) * 1e-9;
  return cfAbsoluteTimeToMilliseconds(absoluteTime);
}

double millisecondsToCFAbsoluteTime(double millisecondsSince1970) {
  return millisecondsSince1970 / 1000.0 - kAbsoluteTimeIntervalSince1970;
}

double cfAbsoluteTimeToMilliseconds(double absoluteTime) {
  return (absoluteTime + kAbsoluteTimeIntervalSince1970) * 1000.0;
}

ZoneOffsets localZoneOffsets(double millisecondsSince1970) {
  ZoneOffsets offsets;
  const double seconds = std::floor(millisecondsSince1970 / 1000.0);
  if (!(std::fabs(seconds) < 9.2e18)) return offsets;  // NaN, infinite or beyond time_t
  // localtime_r need not look at TZ again; tzset makes a changed TZ count.
  tzset();
  const time_t instant = static_cast<time_t>(seconds);
  tm local{};
  if (!localtime_r(&instant, &local)) return offsets;
  offsets.totalSeconds = local.tm_gmtoff;
  offsets.daylightSaving = local.tm_isdst > 0;
  return offsets;
}

double getDaylightSavingOffset(double millisecondsSince1970) {
  return daylightSavingMilliseconds(localZoneOffsets(millisecondsSince1970));
}

double getTimeZoneOffset(double millisecondsSince1970) {
  const ZoneOffsets offsets = localZoneOffsets(millisecondsSince1970);
  return static_cast<double>(offsets.totalSeconds) * 1000.0 - daylightSavingMilliseconds(offsets);
}

std::string fourCharCodeToText(uint32_t code) {
  return std::string{static_cast<char>(code >> 24), static_cast<char>(code >> 16),
                     static_cast<char>(code >> 8), static_cast<char>(code)};
}

}  // namespace platform
