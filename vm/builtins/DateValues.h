// The arithmetic under Date: a date is one double, its time value in
// milliseconds since 1970-01-01T00:00:00 UTC (NaN for an invalid date), and
// every calendar field is computed from it on demand. Local time comes from
// the zone database at each use (localTimeOffset of vm/core/runtime/Platform.h, the
// system's one source of zone facts), so a changed TZ counts at once.
//
// Invariants: a time value stored in a date is NaN or an integer within
// +-8.64e15 and never -0 (timeClip); local time is the instant plus the
// zone's real offset at that instant, daylight saving and historical
// changes included, so the fields agree with the zone database to the
// second.
#pragma once

#include <cstdint>

namespace velmora {

constexpr double kMsPerDay = 86400000.0;
constexpr double kMsPerHour = 3600000.0;
constexpr double kMsPerMinute = 60000.0;
constexpr double kMsPerSecond = 1000.0;
// The valid time values lie within +-kMaxTimeValue.
constexpr double kMaxTimeValue = 8.64e15;

// The field indexes of dateFieldGet: the eight fields in UTC, the same
// eight in local time from kLocalFields on, then the zone offset and the
// time value itself.
enum DateField : int32_t {
  kDateYear,
  kDateMonth,    // 0-11
  kDateDay,      // day of the month, 1-31
  kDateWeekday,  // 0 Sunday - 6 Saturday
  kDateHours,
  kDateMinutes,
  kDateSeconds,
  kDateMilliseconds,
  kLocalFields,              // add to any of the above for local time
  kDateTimezoneOffset = 16,  // minutes to add to local time for UTC (east of Greenwich: negative)
  kDateTimeValue = 17,
};

// NaN when v is not finite or beyond +-8.64e15; else v truncated toward
// zero, -0 made +0.
double timeClip(double v);

// The calendar primitives of a finite time value (floor-based, so they hold
// before 1970 too).
double dateDay(double t);
double dateDayFromYear(double year);
double dateYearFromTime(double t);
double dateMonthFromTime(double t);
double dateDateFromTime(double t);
double dateWeekDay(double t);

// The time value of the local wall-clock reading with the same fields as t
// (t plus the zone's offset at t).
double localTime(double t);
// The instant whose local reading is the time value `local`. A reading that
// occurs twice (clocks set back) is the earlier instant; one that never
// occurs (clocks set forward) is read with the offset in force before the
// change, as if the clocks had not moved yet.
double utcTime(double local);

// The field (a DateField index) of time value t as a double; NaN whenever t
// is NaN; 0 for an index outside 0-17.
double dateFieldGet(double t, int32_t index);

// The time value of the fields, in local time unless utc, not clipped. A
// year whose integer part is 0 to 99 means 1900 to 1999; months outside
// 0-11 roll into neighbouring years; NaN when any field is not finite.
double makeDateValue(double& cell, double year, double month, double day, double hours, double minutes,
                     double seconds, double milliseconds, bool utc);

// Replace the given fields of the time value in the cell (a NaN argument
// keeps that field), in local time unless utc; the result is clipped,
// stored in the cell and returned. setDateFields on an invalid date stays
// invalid unless a year is given, and then starts from 1970-01-01 00:00 in
// the chosen time base.
double setTimeFields(double& cell, double hours, double minutes, double seconds, double milliseconds,
                     bool utc);
double setDateFields(double& cell, double year, double month, double day, bool utc);

// The current time in whole milliseconds.
double currentTimeValue();

}  // namespace velmora
