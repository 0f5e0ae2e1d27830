// Date arithmetic: calendar fields from time values and back, the local
// zone through localTimeOffset, clipping and the setters' field
// replacement. Everything is double arithmetic on integers far below 2^53,
// so every step is exact.
//
// Invariant: a NaN anywhere propagates to a NaN result; no function here
// loops on a non-finite value.
#include "base/MathUtils.h"
#include "vm/builtins/DateValues.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "vm/core/runtime/Platform.h"

namespace velmora {

namespace {

using base::kNaN;

// Days before each month, common years then leap years.
constexpr uint16_t kDaysBeforeMonth[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

// The non-negative remainder.
double positiveMod(double x, double modulus) {
  const double r = std::fmod(x, modulus);
  return r < 0 ? r + modulus : r;
}

// Divisible by 4 and not by 100, or by 400 (on the double, so any year
// within the valid range and beyond tests without overflow).
bool isLeapYear(double year) {
  return std::fmod(year, 4) == 0 && (std::fmod(year, 100) != 0 || std::fmod(year, 400) == 0);
}

double makeDay(double year, double month, double day) {
  if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(day)) return kNaN;
  year = std::trunc(year);
  month = std::trunc(month);
  day = std::trunc(day);
  const double y = year + std::floor(month / 12);
  const int m = static_cast<int>(positiveMod(month, 12));
  return dateDayFromYear(y) + kDaysBeforeMonth[isLeapYear(y)][m] + day - 1;
}

double makeTime(double hours, double minutes, double seconds, double milliseconds) {
  if (!std::isfinite(hours) || !std::isfinite(minutes) || !std::isfinite(seconds) ||
      !std::isfinite(milliseconds)) {
    return kNaN;
  }
  return std::trunc(hours) * kMsPerHour + std::trunc(minutes) * kMsPerMinute +
         std::trunc(seconds) * kMsPerSecond + std::trunc(milliseconds);
}

double makeDate(double day, double time) {
  if (!std::isfinite(day) || !std::isfinite(time)) return kNaN;
  return std::trunc(day) * kMsPerDay + std::trunc(time);
}

// One of the eight calendar fields of a time value in its own base.
double calendarField(double t, int32_t field) {
  switch (field) {
    case kDateYear:
      return dateYearFromTime(t);
    case kDateMonth:
      return dateMonthFromTime(t);
    case kDateDay:
      return dateDateFromTime(t);
    case kDateWeekday:
      return dateWeekDay(t);
    case kDateHours:
      return positiveMod(std::floor(t / kMsPerHour), 24);
    case kDateMinutes:
      return positiveMod(std::floor(t / kMsPerMinute), 60);
    case kDateSeconds:
      return positiveMod(std::floor(t / kMsPerSecond), 60);
    case kDateMilliseconds:
      return positiveMod(t, kMsPerSecond);
    default:
      return 0;
  }
}

// The cell's value in the setters' time base.
double inBase(double t, bool utc) { return utc ? t : localTime(t); }

// The setters' last step: back to UTC, clipped, stored.
double storeClipped(double& cell, double t, bool utc) {
  cell = timeClip(utc ? t : utcTime(t));
  return cell;
}

}  // namespace

double timeClip(double v) {
  if (!std::isfinite(v) || std::fabs(v) > kMaxTimeValue) return kNaN;
  return std::trunc(v) + 0.0;
}

double dateDay(double t) { return std::floor(t / kMsPerDay); }

double dateDayFromYear(double year) {
  return 365 * (year - 1970) + std::floor((year - 1969) / 4) - std::floor((year - 1901) / 100) +
         std::floor((year - 1601) / 400);
}

double dateYearFromTime(double t) {
  if (!std::isfinite(t)) return kNaN;
  const double day = dateDay(t);
  // The mean Gregorian year lands within one of the answer; step onto it.
  // The steps are bounded: far beyond the valid range a double no longer
  // tells neighbouring years apart, and the estimate is all there is.
  double year = std::floor(day / 365.2425) + 1970;
  for (int step = 0; step < 4 && dateDayFromYear(year) > day; ++step) --year;
  for (int step = 0; step < 4 && dateDayFromYear(year + 1) <= day; ++step) ++year;
  return year;
}

double dateMonthFromTime(double t) {
  const double year = dateYearFromTime(t);
  if (std::isnan(year)) return kNaN;
  const double dayInYear = dateDay(t) - dateDayFromYear(year);
  const uint16_t* before = kDaysBeforeMonth[isLeapYear(year)];
  int month = 0;
  while (month < 11 && before[month + 1] <= dayInYear) ++month;
  return month;
}

double dateDateFromTime(double t) {
  const double year = dateYearFromTime(t);
  if (std::isnan(year)) return kNaN;
  const double dayInYear = dateDay(t) - dateDayFromYear(year);
  const int month = static_cast<int>(dateMonthFromTime(t));
  return dayInYear - kDaysBeforeMonth[isLeapYear(year)][month] + 1;
}

double dateWeekDay(double t) { return positiveMod(dateDay(t) + 4, 7); }

double localTime(double t) {
  if (!std::isfinite(t)) return kNaN;
  return t + localTimeOffset(t);
}

double utcTime(double local) {
  if (!std::isfinite(local)) return kNaN;
  // Offsets hold for months, so the ones a day either side are those before
  // and after any change that can touch this reading (zones lie within 15
  // hours of UTC). Each candidate instant is right when its own offset is
  // the one it was made with.
  const double before = localTimeOffset(local - kMsPerDay);
  const double after = localTimeOffset(local + kMsPerDay);
  const double early = local - before;
  const double late = local - after;
  const bool earlyHolds = localTimeOffset(early) == before;
  const bool lateHolds = localTimeOffset(late) == after;
  if (earlyHolds && lateHolds) return early < late ? early : late;
  if (lateHolds) return late;
  if (earlyHolds || before != after) return early;
  // Two changes within the two days: the offset at the first guess decides.
  return local - localTimeOffset(early);
}

double dateFieldGet(double t, int32_t index) {
  if (std::isnan(t)) return kNaN;
  if (index >= kDateYear && index < kLocalFields) return calendarField(t, index);
  if (index >= kLocalFields && index < kDateTimezoneOffset) {
    return calendarField(localTime(t), index - kLocalFields);
  }
  if (index == kDateTimezoneOffset) return (t - localTime(t)) / kMsPerMinute;
  if (index == kDateTimeValue) return t;
  return 0;
}

double makeDateValue(double& cell, double year, double month, double day, double hours, double minutes,
                     double seconds, double milliseconds, bool utc) {
  if (std::isfinite(year)) {
    const double whole = std::trunc(year);
    if (whole >= 0 && whole <= 99) year = 1900 + whole;
  }
  double t = makeDate(makeDay(year, month, day), makeTime(hours, minutes, seconds, milliseconds));
  if (!utc) t = utcTime(t);
  cell = t;
  return t;
}

double setTimeFields(double& cell, double hours, double minutes, double seconds, double milliseconds,
                     bool utc) {
  const double t = inBase(cell, utc);
  if (std::isnan(hours)) hours = calendarField(t, kDateHours);
  if (std::isnan(minutes)) minutes = calendarField(t, kDateMinutes);
  if (std::isnan(seconds)) seconds = calendarField(t, kDateSeconds);
  if (std::isnan(milliseconds)) milliseconds = calendarField(t, kDateMilliseconds);
  return storeClipped(cell, makeDate(dateDay(t), makeTime(hours, minutes, seconds, milliseconds)), utc);
}

double setDateFields(double& cell, double year, double month, double day, bool utc) {
  double t = inBase(cell, utc);
  if (std::isnan(cell)) {
    if (std::isnan(year)) return cell;
    t = 0;
  }
  if (std::isnan(year)) year = dateYearFromTime(t);
  if (std::isnan(month)) month = dateMonthFromTime(t);
  if (std::isnan(day)) day = dateDateFromTime(t);
  return storeClipped(cell, makeDate(makeDay(year, month, day), positiveMod(t, kMsPerDay)), utc);
}

double currentTimeValue() { return timeMillisDouble(); }

}  // namespace velmora
