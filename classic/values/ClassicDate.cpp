// The classic Date: calendar arithmetic on doubles and the native of class
// 103. Integer results go through the virtual machine's ToInt32, so a
// field is the same on every host; the getters check for NaN first.
#include "base/MathUtils.h"
#include "classic/values/ClassicDate.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "classic/calls/ClassicCalls.h"
#include "classic/calls/ScriptConversions.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/values/ScriptObject.h"
#include "gc/alloc/SystemMemory.h"
#include "platform/threads/TimeServices.h"
#include "player/util/NumericHelpers.h"
#include "vm/builtins/DateValues.h"
#include "vm/core/values/AtomConversions.h"

namespace classic {

namespace {

using base::kNaN;
constexpr double kMsPerDay = velmora::kMsPerDay;
constexpr double kMsPerHour = velmora::kMsPerHour;
constexpr double kMsPerMinute = velmora::kMsPerMinute;
constexpr double kMsPerSecond = velmora::kMsPerSecond;
// Years beyond this never give a time value within the clip limit; makeDay
// refuses them instead of wrapping them through the integer conversion.
constexpr double kYearLimit = 1e8;

// The first index is 1 for leap years. The thirteenth entry lets daysInMonth subtract neighbours
// for December too: 365 - 334 = 31.
constexpr int32_t kDaysBeforeMonth[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};
// Each name is exactly three letters, so dateToString reaches name i at offset 3 * i and prints
// three characters. Both strings must keep that width.
constexpr char kDayNames[] = "SunMonTueWedThuFriSat";
constexpr char kMonthNames[] = "JanFebMarAprMayJunJulAugSepOctNovDec";

int32_t toInt(double v) { return velmora::doubleToInt32(v); }

// floor(t / unit) modulo the modulus, made non-negative.
int32_t fieldOf(double t, double unit, double modulus) {
  // The remainder of a negative time can be negative, hence the correction below. For t = -1 in
  // minutes, the floor gives -1, and -1 + 60 is minute 59 of the hour before 1970.
  int32_t v = toInt(player::safeFmod(std::floor(t / unit), modulus));
  return v < 0 ? v + static_cast<int32_t>(modulus) : v;
}

bool isLeap(int32_t year) { return daysInYear(year) == 366; }

}  // namespace

int32_t daysInYear(int32_t year) {
  // The century rule makes 1900 a year of 365 days and 2000 one of 366.
  return (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 366 : 365;
}

int32_t daysInMonth(bool leap, int32_t month) {
  // A month outside 0 to 11 answers 0 days instead of reading past the table.
  if (month < 0 || month > 11) return 0;
  return kDaysBeforeMonth[leap][month + 1] - kDaysBeforeMonth[leap][month];
}

double dayFromTime(double t) { return velmora::dateDay(t); }
double dayFromYear(double year) { return velmora::dateDayFromYear(year); }
int32_t yearFromTime(double t) { return toInt(velmora::dateYearFromTime(t)); }
int32_t monthFromTime(double t) { return toInt(velmora::dateMonthFromTime(t)); }
int32_t dateFromTime(double t) { return toInt(velmora::dateDateFromTime(t)); }
int32_t weekDay(double t) { return toInt(velmora::dateWeekDay(t)); }

int32_t hourFromTime(double t) {
  // The half millisecond shows only on fractional times: 3599999.5 gives hour 1 here, while
  // minFromTime still gives 59.
  int32_t v = toInt(player::safeFmod(std::floor((t + 0.5) / kMsPerHour), 24));
  return v < 0 ? v + 24 : v;
}
int32_t minFromTime(double t) { return fieldOf(t, kMsPerMinute, 60); }
int32_t secFromTime(double t) { return fieldOf(t, kMsPerSecond, 60); }
int32_t msFromTime(double t) {
  // Works on t itself without a floor, so any fraction is dropped by the integer conversion; -1
  // becomes 999.
  int32_t v = toInt(player::safeFmod(t, 1000));
  return v < 0 ? v + 1000 : v;
}

double makeTime(double hours, double minutes, double seconds, double milliseconds) {
  // Each part loses its fraction before scaling, so 1.9 hours counts as one. Parts are not limited
  // to their usual range: 90 minutes simply adds 5400000 ms, and a NaN part makes the sum NaN.
  return std::trunc(hours) * kMsPerHour + std::trunc(minutes) * kMsPerMinute +
         std::trunc(seconds) * kMsPerSecond + std::trunc(milliseconds);
}

double makeDay(double year, double month, double date) {
  year = std::trunc(year);
  month = std::trunc(month);
  date = std::trunc(date);
  // Months outside the year carry into it. Month 14 gives index 2 and one extra year, so March of
  // the next year; month -1 gives index 11 and floor(-1 / 12) = -1, so December of the year
  // before.
  double index = player::safeFmod(month, 12);
  if (index < 0) index += 12;
  // This must come before toInt, which turns NaN into 0 and would make an invalid month January.
  if (std::isnan(index)) return kNaN;
  const int32_t mn = toInt(std::floor(index));
  const double wholeYear = year + std::floor(month / 12);
  if (mn < 0 || mn > 11 || !std::isfinite(wholeYear) || std::fabs(wholeYear) > kYearLimit) return kNaN;
  const int32_t y = toInt(wholeYear);
  // Dates count from 1, hence the subtraction. The date is not range-checked: 0 is the last day of
  // the month before, 32 runs into a following month, and NaN makes the result NaN.
  return dayFromYear(y) + kDaysBeforeMonth[isLeap(y)][mn] + date - 1;
}

double makeDate(double day, double time) { return day * kMsPerDay + time; }

double localTime(double t) {
  return t + platform::getTimeZoneOffset(t) + platform::getDaylightSavingOffset(t);
}

double utcFromLocal(double t) {
  // The zone offset is asked for at the local value, but the daylight-saving offset at u, the time
  // with the zone already removed. With a zone of +60 minutes, local 12:00 asks about daylight
  // saving at 11:00.
  const double u = t - platform::getTimeZoneOffset(t);
  return u - platform::getDaylightSavingOffset(u);
}

// One hour east without daylight saving gives (t - (t + 3600000)) / 60000 = -60.
double dateTimezoneOffset(double t) { return (t - localTime(t)) / kMsPerMinute; }

double dateFromFields(const double fields[7]) {
  double year = fields[0];
  // 99 becomes 1999 and -1 becomes 1899. NaN fails the comparison and reaches makeDay, which
  // answers NaN.
  if (year < 100) year += 1900;
  return makeDate(makeDay(year, fields[1], fields[2]), makeTime(fields[3], fields[4], fields[5], fields[6]));
}

double dateTimeClip(double t) {
  if (!std::isfinite(t) || std::fabs(t) > velmora::kMaxTimeValue) return kNaN;
  // Truncating -0.5 gives -0; adding +0.0 turns that into +0.
  return std::trunc(t) + 0.0;
}

void dateToString(double t, std::string& out) {
  if (std::isnan(t)) {
    out += "Invalid Date";
    return;
  }
  const double lt = localTime(t);
  const int32_t month = monthFromTime(lt);
  const int32_t day = weekDay(lt);
  // The month and day index the name strings below, so they are checked first. An infinite time
  // passes the NaN test above and is caught here, which matters because the one-argument
  // constructor stores its number unclipped.
  if (!std::isfinite(lt) || month < 0 || month > 11 || day < 0 || day > 6) {
    out += "Invalid Date";
    return;
  }
  // The sign is printed apart from the magnitude so that the division and remainder work on a
  // positive number: -90 minutes prints as -0130.
  const int32_t offset = toInt(std::trunc((lt - t) / kMsPerMinute));
  const int32_t magnitude = offset < 0 ? -offset : offset;
  char text[80];
  std::snprintf(text, sizeof text, "%.3s %.3s %d %02d:%02d:%02d GMT%c%02d%02d %d", kDayNames + 3 * day,
                kMonthNames + 3 * month, dateFromTime(lt), hourFromTime(lt), minFromTime(lt), secFromTime(lt),
                offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60, yearFromTime(lt));
  out += text;
}

bool dateValueOf(ScriptObject* object, double& t) {
  // The kind is tested before the native data is read as a double, since other kinds may hold
  // something else there. On false, t is left untouched.
  if (!object || object->kind() != kDateObjectKind || !object->nativeData()) return false;
  t = *static_cast<const double*>(object->nativeData());
  return true;
}

void makeDateObject(ScriptObject* object, double t) {
  // The block passes to the object together with deleteDateValue, which frees it, so it must come
  // from the same system allocator.
  auto* holder = static_cast<double*>(gc::systemNew(sizeof(double)));
  *holder = t;
  object->replaceNativeData(kDateObjectKind, holder, deleteDateValue);
}

void deleteDateValue(ScriptObject*, void* data) { gc::freeIfNotNull(data); }

namespace {

// The arguments of one call: up to seven doubles; undefined ends them.
struct DateArguments {
  // The defaults stand for midnight on the first of January, so a constructor given only 2020 and
  // 5 yields 1 June 2020, 00:00 local time. The date slot starts at 1 because dates count from 1.
  double slot[7] = {0, 0, 1, 0, 0, 0, 0};
  int32_t count = 0;
  bool given(int32_t i) const { return i < count; }
};

DateArguments collectArguments(ClassicNativeCall* call) {
  DateArguments a;
  ClassicCalls& calls = call->player->calls();
  for (int32_t i = 0; i < call->argc && i < 7; ++i) {
    const ScriptAtom& v = call->argv[i];
    const uintptr_t kind = v.kind();
    // Arguments after an undefined one are ignored: (2020, undefined, 5) leaves a count of 1.
    if (kind == kAtomUndefined) break;
    a.slot[i] = (kind == kAtomInteger || kind == kAtomNumber) ? v.numberValue() : calls.atomToNumber(v);
    a.count = i + 1;
  }
  return a;
}

int32_t movieVersionOf(ClassicNativeCall* call) {
  ClassicPlayerServices& services = call->player->services();
  // The version follows the timeline the call runs on; only without one is the player's code
  // version used.
  return call->timeline ? services.movieVersionOf(call->timeline) : services.codeVersion();
}

void setTextResult(ClassicNativeCall* call, double t, int32_t version) {
  std::string text;
  dateToString(t, text);
  ScriptAtom::setUndefined(call->result);
  ScriptAtom::initStringFromText(call->result, call->player->services(), text.c_str(), version);
}

void setNumberResult(ClassicNativeCall* call, double v) {
  ScriptAtom::setNumber(call->result, v, call->player->services());
}

void construct(ClassicNativeCall* call, const DateArguments& a, int32_t version) {
  // Called as a plain function, Date ignores its arguments and returns the current time as text.
  if (!call->isConstructing) {
    setTextResult(call, platform::getCurrentTimeMilliseconds(), version);
    return;
  }
  ScriptObject* self = objectOfAtom(call->thisValue);
  if (!self) return;
  double t;
  if (a.count == 0) {
    t = platform::getCurrentTimeMilliseconds();
    // From version 8 on the clock is rounded to whole milliseconds, 1000.5 becoming 1001; older
    // versions keep the clock's value as it comes.
    if (version >= 8) t = std::floor(t + 0.5);
  } else if (a.count == 1) {
    // A single argument is a time value already in UTC, while two or more are local calendar
    // fields that need converting.
    t = a.slot[0];
  } else {
    t = utcFromLocal(dateFromFields(a.slot));
  }
  makeDateObject(self, t);
}

// The getters 0 to 8 on the (local or UTC) time value.
double getField(int32_t method, double t) {
  switch (method) {
    case 0:
      return yearFromTime(t);
    case 1:
      // The short year counts from 1900: 2026 gives 126 and 1899 gives -1.
      return yearFromTime(t) - 1900;
    case 2:
      return monthFromTime(t);
    case 3:
      return dateFromTime(t);
    case 4:
      return weekDay(t);
    case 5:
      return hourFromTime(t);
    case 6:
      return minFromTime(t);
    case 7:
      return secFromTime(t);
    default:
      return msFromTime(t);
  }
}

// The date-field setters keep the time within the day.
double withDay(double t, double day, int32_t version) {
  double time = player::safeFmod(t, kMsPerDay);
  // Before 1970 the remainder is negative. For t = -1, version 8 and later add a day and get
  // 86399999, the last millisecond of the chosen day. Older versions keep -1, which lands one
  // millisecond before that day starts.
  if (time < 0 && version >= 8) time += kMsPerDay;
  return makeDate(day, time);
}

// The new (local or UTC) time value of setter `method`; `a` holds NaN in
// the slots not given.
double setFields(int32_t method, double t, DateArguments& a, int32_t version) {
  double* s = a.slot;
  switch (method) {
    case 20:
      // Only 0 to 99 are shifted here, so a negative year stays as given, unlike in
      // dateFromFields. The rest is the work of the full-year setter below.
      if (s[0] >= 0 && s[0] <= 99) s[0] += 1900;
      [[fallthrough]];
    case 9:
      // The test is on what was given, not on NaN: a missing field is taken from t, while an
      // explicit NaN stays and makes the date invalid.
      if (!a.given(1)) s[1] = monthFromTime(t);
      if (!a.given(2)) s[2] = dateFromTime(t);
      return withDay(t, makeDay(s[0], s[1], s[2]), version);
    case 10: {
      // A missing or NaN month counts as January instead of making the date invalid.
      if (std::isnan(s[0])) s[0] = 0;
      if (!a.given(1)) {
        s[1] = dateFromTime(t);
        const int32_t month = toInt(s[0]);
        // When only the month is set, version 7 and later hold the date to the new month's length:
        // 31 January 2023 set to month 1 becomes 28 February. Older versions let it overflow to 3
        // March, as does a month outside 0 to 11 in its own way.
        if (version >= 7 && s[0] >= 0 && s[0] <= 11 && s[1] >= 1 && s[1] <= 31) {
          const int32_t last = daysInMonth(isLeap(yearFromTime(t)), month);
          if (s[1] > last) s[1] = last;
        }
      }
      return withDay(t, makeDay(yearFromTime(t), s[0], s[1]), version);
    }
    case 11:
      return withDay(t, makeDay(yearFromTime(t), monthFromTime(t), s[0]), version);
    case 12:
      if (!a.given(1)) s[1] = minFromTime(t);
      if (!a.given(2)) s[2] = secFromTime(t);
      if (!a.given(3)) s[3] = msFromTime(t);
      return makeDate(dayFromTime(t), makeTime(s[0], s[1], s[2], s[3]));
    case 13: {
      // Unlike the hour and second setters, this one passes its fields through the integer
      // conversion, so a missing or NaN minute counts as 0 and does not invalidate the date.
      const double minutes = toInt(s[0]);
      const double seconds = toInt(a.given(1) ? s[1] : secFromTime(t));
      const double ms = toInt(a.given(2) ? s[2] : msFromTime(t));
      return makeDate(dayFromTime(t), makeTime(hourFromTime(t), minutes, seconds, ms));
    }
    case 14:
      if (!a.given(1)) s[1] = msFromTime(t);
      return makeDate(dayFromTime(t), makeTime(hourFromTime(t), minFromTime(t), s[0], s[1]));
    case 15:
      return makeDate(dayFromTime(t), makeTime(hourFromTime(t), minFromTime(t), secFromTime(t), s[0]));
    default:
      return t;  // the indexes that only store
  }
}

}  // namespace

void dateNative(ClassicNativeCall* call) {
  const int32_t version = movieVersionOf(call);
  DateArguments a = collectArguments(call);
  // Handled before the stored time is read, because an object under construction holds none yet.
  if (call->methodIndex == kDateConstructor) {
    construct(call, a, version);
    return;
  }
  if (call->methodIndex == kDateUtcFunction) {
    // The fields are already UTC, so there is no local conversion. With fewer than two arguments
    // the result is left as it was.
    if (a.count >= 2) setNumberResult(call, dateFromFields(a.slot));
    return;
  }
  ScriptObject* self = objectOfAtom(call->thisValue);
  double stored;
  if (!dateValueOf(self, stored)) return;
  // This must follow the constructor and the UTC function, which need the default slots. From here
  // on a missing argument reads as NaN, so a setter without its required argument usually stores
  // an invalid date.
  for (int32_t i = a.count; i < 7; ++i) a.slot[i] = kNaN;
  const bool utc = call->methodIndex >= kDateUtcMethods;
  // Index 137, for example, is the UTC form of method 9.
  const int32_t method = utc ? call->methodIndex - kDateUtcMethods : call->methodIndex;
  if (!utc) {
    switch (method) {
      case 16:
        setNumberResult(call, stored);
        return;
      case 17:
        // The argument is a complete UTC time value, so the setter step below is skipped for this
        // method and the value goes straight to the store.
        stored = dateTimeClip(a.slot[0]);
        break;
      case 18:
        setNumberResult(call, dateTimezoneOffset(stored));
        return;
      default:
        break;
    }
  }
  if (method == 19) {
    setTextResult(call, stored, version);
    return;
  }
  if (method >= 0 && method <= 8) {
    // The field functions convert to integers and would report NaN as 0, so an invalid date is
    // answered here.
    setNumberResult(call, std::isnan(stored) ? kNaN : getField(method, utc ? stored : localTime(stored)));
    return;
  }
  double t = stored;
  if (utc || method != 17) {
    // Local setters change fields of the local time and convert back afterwards, so setting the
    // hour sets the hour the user sees. UTC setters work on the stored value directly.
    t = setFields(method, utc ? stored : localTime(stored), a, version);
    if (!utc) t = utcFromLocal(t);
  }
  // Clipping comes last because the limit applies to the UTC value. The clipped value is both
  // stored in the object's block and returned to the script.
  t = dateTimeClip(t);
  *static_cast<double*>(self->nativeData()) = t;
  setNumberResult(call, t);
}

}  // namespace classic
