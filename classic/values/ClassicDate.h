// ClassicDate: the classic Date object and its calendar arithmetic. A Date
// is a classic object of kind 8 whose native data is a system block holding
// one double, the time value in milliseconds since 1970-01-01 00:00 UTC (NaN:
// an invalid date); `dateNative` serves every method of native class 103.
//
// Invariants: every setter stores a clipped value (NaN, or an integer within
// +-8.64e15, never -0); only the one-argument constructor stores its number
// as given. Local time is read from the platform's zone answers at each use.
// The day and year arithmetic is the virtual machine's; the classic rules
// that differ from it (the hour's half millisecond, the version-dependent
// month overflow of setMonth, two-digit years, the integer month index of
// makeDay) are functions of their own here.
#pragma once

#include <cstdint>
#include <string>

namespace classic {

class ScriptObject;
// Date objects are of kind kDateObjectKind (classic/calls/ScriptConversions.h).
struct ClassicNativeCall;

constexpr uint32_t kDateNativeClass = 103;
// The method indexes of the constructor and of the UTC function; indexes
// from kDateUtcMethods on are the UTC forms of index - kDateUtcMethods.
constexpr int32_t kDateConstructor = 256;
constexpr int32_t kDateUtcFunction = 257;
constexpr int32_t kDateUtcMethods = 128;

// --- calendar functions (t a time value in ms) ---
int32_t daysInYear(int32_t year);
int32_t daysInMonth(bool leap, int32_t month);
double dayFromTime(double t);
double dayFromYear(double year);
int32_t yearFromTime(double t);
int32_t monthFromTime(double t);
int32_t dateFromTime(double t);
int32_t weekDay(double t);
// The hour adds half a millisecond before dividing; minutes and seconds
// have no such term.
int32_t hourFromTime(double t);
int32_t minFromTime(double t);
int32_t secFromTime(double t);
int32_t msFromTime(double t);
double makeTime(double hours, double minutes, double seconds, double milliseconds);
// NaN when the month index is not 0 to 11 after the modulo, or the year is
// not a finite number of a size a time value can reach.
double makeDay(double year, double month, double date);
double makeDate(double day, double time);
// Local time by the platform's zone offset and daylight-saving answers.
double localTime(double t);
double utcFromLocal(double t);
// Minutes to add to local time to get UTC (negative east of Greenwich).
double dateTimezoneOffset(double t);
// The seven fields {year, month, date, hours, minutes, seconds, ms}; a year
// below 100 (negative ones too) gets 1900 added.
double dateFromFields(const double fields[7]);
// NaN for NaN, the infinities and values beyond +-8.64e15; else the value
// truncated toward zero, -0 made +0.
double dateTimeClip(double t);
// "Wed Dec 16 23:37:16 GMT+0100 2026", or "Invalid Date".
void dateToString(double t, std::string& out);

// --- the object ---
// The time value of a Date (kind 8) object; false for any other object.
bool dateValueOf(ScriptObject* object, double& t);
// Makes the object a Date holding t.
void makeDateObject(ScriptObject* object, double t);
// The native callback of Date objects: frees the time value's block.
void deleteDateValue(ScriptObject* object, void* data);

// The handler of native class 103.
void dateNative(ClassicNativeCall* call);

}  // namespace classic
