// The clocks: the monotonic millisecond timer counted from a base taken once
// at start-up, the microsecond clock beneath it, the wall clock, the local
// time zone's offsets and the conversions to absolute time (seconds since
// 2001-01-01 UTC).
//
// Invariants: the timer answers 0 to 2^31 - 1 and then starts again at 0
// (about every 24.8 days), so callers compare differences over short spans
// (timerMillisecondsSince); localZoneOffsets is the system's one source of
// time-zone facts, read afresh for each query from the C library's zone
// database under TZ.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Seconds from 1970-01-01 to 2001-01-01, the origin of absolute time.
constexpr double kAbsoluteTimeIntervalSince1970 = 978307200.0;

// Microseconds of CLOCK_MONOTONIC.
uint64_t getMicroseconds();
// Takes the timer base once; later calls change nothing.
void setTimerBase();
// Milliseconds since the timer base (since the clock's origin before
// setTimerBase), folded below 2^31.
int32_t getTimerMilliseconds();
// The fold of getTimerMilliseconds: elapsed microseconds to timer
// milliseconds, rounded to nearest, then below 2^31.
int32_t foldTimerMilliseconds(uint64_t elapsedMicroseconds);
// Milliseconds from a timer reading `start` to now, across the fold.
uint32_t timerMillisecondsSince(int32_t start);

// Milliseconds since 1970, with their fraction.
double getCurrentTimeMilliseconds();
double millisecondsToCFAbsoluteTime(double millisecondsSince1970);
double cfAbsoluteTimeToMilliseconds(double absoluteTime);

// What the local zone says about one instant.
struct ZoneOffsets {
  int64_t totalSeconds = 0;     // local time minus UTC, daylight saving included
  bool daylightSaving = false;  // the zone is in daylight-saving time then
};
// The local zone (TZ, else the system's) at the instant; zero offsets when
// the instant cannot be converted.
ZoneOffsets localZoneOffsets(double millisecondsSince1970);
// 3600000 in daylight-saving time, else 0.
double getDaylightSavingOffset(double millisecondsSince1970);
// The total offset in milliseconds minus getDaylightSavingOffset, so the
// two always sum to the zone's real offset.
double getTimeZoneOffset(double millisecondsSince1970);

// The four bytes of the code, most significant first.
std::string fourCharCodeToText(uint32_t code);

}  // namespace platform
