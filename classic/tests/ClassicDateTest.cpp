// The classic Date: calendar tables in UTC, the setters' classic rules by
// movie version, clipping, the argument list's undefined stop, and local
// fields under several zones against python3's zoneinfo.
#include "classic/values/ClassicDate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/tests/ExternalTool.h"
#include "classic/tests/ClassicNativesFixture.h"
#include "platform/threads/tests/ZoneFacts.h"

namespace classic::test {
namespace {

using platform::test::ZoneScope;

// Added to the index of a local method to get its UTC form, so kUtc + kHours reads the UTC hours.
constexpr int32_t kUtc = kDateUtcMethods;
// The values are the indexes the Date native switches on, so the order matters: kSetFullYear is 9,
// kGetTime 16 and kSetYear 20. An entry inserted in the middle would shift the ones after it. The
// first nine are the field readers, and the tests loop over them by number.
enum : int32_t {
  kFullYear = 0,
  kYear,
  kMonth,
  kDate,
  kDay,
  kHours,
  kMinutes,
  kSeconds,
  kMs,
  kSetFullYear,
  kSetMonth,
  kSetDate,
  kSetHours,
  kSetMinutes,
  kSetSeconds,
  kSetMs,
  kGetTime,
  kSetTime,
  kOffset,
  kToString,
  kSetYear
};

class ClassicDateTest : public NativesTest {
 protected:
  void TearDown() override {
    // Dates made by date() and construct() carry native data, which is released here while the
    // base fixture is still up.
    for (ScriptObject* o : made) releaseNative(o);
    NativesTest::TearDown();
  }
  // Sets the time value directly, so a test can start from an exact instant without going through
  // argument or zone rules. construct() takes the native constructor's path instead.
  ScriptObject* date(double t) {
    ScriptObject* o = object();
    makeDateObject(o, t);
    made.push_back(o);
    return o;
  }
  ScriptObject* construct(std::vector<ScriptAtom> args) {
    ScriptObject* o = object();
    made.push_back(o);
    direct(dateNative, kDateConstructor, value(o), std::move(args), true);
    return o;
  }
  double call(ScriptObject* o, int32_t index, std::vector<ScriptAtom> args = {}) {
    const ScriptAtom& r = direct(dateNative, index, value(o), std::move(args));
    // A result that is not a number becomes -12345, a value none of the checks expect, so it shows
    // up as a failed comparison. NaN is a number here and passes through.
    return r.kind() == kAtomInteger || r.kind() == kAtomNumber ? r.numberValue() : -12345.0;
  }
  double timeOf(ScriptObject* o) {
    double t = 0;
    EXPECT_TRUE(dateValueOf(o, t));
    return t;
  }
  std::vector<ScriptObject*> made;
};

TEST(ClassicDateCalendar, YearLengthsAndTheHalfMillisecondHour) {
  EXPECT_EQ(daysInYear(1900), 365);
  EXPECT_EQ(daysInYear(2000), 366);
  EXPECT_EQ(daysInYear(2100), 365);
  // Months count from 0, so 1 is February.
  EXPECT_EQ(daysInMonth(true, 1), 29);
  EXPECT_EQ(daysInMonth(false, 1), 28);
  // The hour rounds the half millisecond up; the minute does not.
  EXPECT_EQ(hourFromTime(3599999.6), 1);
  // Half a millisecond is added for the hour only: 3599999.6 + 0.5 passes 3600000 and gives hour
  // 1, while the minute is still 59. With .4 the sum stays below and the hour is 0.
  EXPECT_EQ(minFromTime(3599999.6), 59);
  EXPECT_EQ(hourFromTime(3599999.4), 0);
  EXPECT_TRUE(std::isnan(makeDay(std::nan(""), 0, 1)));
  // A finite year too large for a date ends as NaN, the same as a NaN year.
  EXPECT_TRUE(std::isnan(makeDay(1e300, 0, 1)));
  EXPECT_EQ(dateTimeClip(-0.0), 0.0);
  // -0.5 is cut to zero, and the result must be plain zero without the minus sign.
  EXPECT_FALSE(std::signbit(dateTimeClip(-0.5)));
}

TEST_F(ClassicDateTest, UtcFieldsOfZeroAndMinusOne) {
  struct Row {
    double t;
    // The order matches the first nine method indexes, which lets the loop below use i for both.
    int32_t fields[9];  // year, year - 1900, month, date, day, h, m, s, ms
  } rows[] = {
      {0, {1970, 70, 0, 1, 4, 0, 0, 0, 0}},
      {-1, {1969, 69, 11, 31, 3, 23, 59, 59, 999}},
      {951782400000, {2000, 100, 1, 29, 2, 0, 0, 0, 0}},
      {-2203891200000, {1900, 0, 2, 1, 4, 0, 0, 0, 0}},
      {4107542400000, {2100, 200, 2, 1, 1, 0, 0, 0, 0}},
  };
  // The -1 row needs rounding down, not toward zero, to land on the last millisecond of 1969. The
  // 1900 and 2100 rows are March 1 of century years that have no February 29.
  for (const Row& row : rows) {
    ScriptObject* d = date(row.t);
    for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(call(d, kUtc + i), row.fields[i]) << row.t << " field " << i;
  }
  ScriptObject* invalid = date(std::nan(""));
  EXPECT_TRUE(std::isnan(call(invalid, kDay)));
  EXPECT_TRUE(std::isnan(call(invalid, kGetTime)));
  EXPECT_EQ(text(direct(dateNative, kToString, value(invalid), {})), "Invalid Date");
  // Another object's receiver and unknown receivers answer nothing.
  EXPECT_EQ(direct(dateNative, kFullYear, value(object()), {}).m_data, kAtomUndefined);
}

TEST_F(ClassicDateTest, SetMonthOverflowDependsOnTheMovieVersion) {
  ZoneScope zone("UTC");
  struct Row {
    int32_t version;
    int32_t year;
    int32_t month, date;
  } rows[] = {{7, 2001, 1, 28}, {7, 2000, 1, 29}, {6, 2001, 2, 3}, {6, 2000, 2, 2}};
  // January 31 moved to February: version 7 stops at the month's last day, 28 or 29. Version 6
  // carries the extra days on, so February 31 becomes March 3 in 2001 and March 2 in 2000.
  for (const Row& row : rows) {
    names->version = row.version;
    ScriptObject* d = construct({number(row.year), number(0), number(31), number(10)});
    call(d, kSetMonth, {number(1)});
    EXPECT_EQ(call(d, kMonth), row.month) << row.version << " " << row.year;
    EXPECT_EQ(call(d, kDate), row.date) << row.version << " " << row.year;
    EXPECT_EQ(call(d, kHours), 10);
  }
}

TEST_F(ClassicDateTest, TwoDigitYearsClippingAndTheUndefinedStop) {
  ZoneScope zone("UTC");
  ScriptObject* d = construct({number(2010), number(5), number(15)});
  // A year of 99 is taken as 1999, while 100 is already a full year. The constructor also adds
  // 1900 to -1, which gives 1899.
  call(d, kSetYear, {number(99)});
  EXPECT_EQ(call(d, kFullYear), 1999);
  call(d, kSetYear, {number(100)});
  EXPECT_EQ(call(d, kFullYear), 100);
  EXPECT_EQ(call(construct({number(99), number(0)}), kFullYear), 1999);
  EXPECT_EQ(call(construct({number(-1), number(0)}), kFullYear), 1899);

  // 8.64e15 is the last valid time value and is accepted. One millisecond more gives NaN, and that
  // NaN is also what the object keeps.
  EXPECT_EQ(call(d, kSetTime, {number(8.64e15)}), 8.64e15);
  EXPECT_TRUE(std::isnan(call(d, kSetTime, {number(8.64e15 + 1)})));
  EXPECT_TRUE(std::isnan(timeOf(d)));

  // (2000, undefined, 5) is the one-argument form.
  EXPECT_EQ(timeOf(construct({number(2000), ScriptAtom(), number(5)})), 2000);
  ScriptObject* e = construct({number(2004), number(2), number(3), number(4), number(25), number(36)});
  // Reading stops at the undefined minutes, so the 7 after it is ignored and the seconds stay 36.
  call(e, kSetHours, {number(5), ScriptAtom(), number(7)});
  EXPECT_EQ(call(e, kHours), 5);
  EXPECT_EQ(call(e, kMinutes), 25);
  EXPECT_EQ(call(e, kSeconds), 36);
  // NaN minutes count as 0 and leave the date valid.
  call(e, kSetMinutes, {number(std::nan(""))});
  EXPECT_EQ(call(e, kMinutes), 0);
  EXPECT_EQ(call(e, kSeconds), 36);

  // The UTC function: fewer than two arguments answer nothing.
  EXPECT_EQ(direct(dateNative, kDateUtcFunction, ScriptAtom(), {number(2000)}).m_data, kAtomUndefined);
  EXPECT_EQ(
      direct(dateNative, kDateUtcFunction, ScriptAtom(), {number(2000), number(1), number(29)}).numberValue(),
      951782400000.0);
}

// The date and time setters carry out-of-range fields into the next
// unit, keep what they are not given, and the UTC forms work on the time
// value itself.
TEST_F(ClassicDateTest, SettersCarryFieldsAndKeepTheRest) {
  ZoneScope zone("UTC");
  ScriptObject* d =
      construct({number(2003), number(3), number(30), number(8), number(9), number(10), number(11)});
  // Year, month and day are applied as one date. Starting from April 30, changing the month on its
  // own would pass through a February 30.
  call(d, kSetFullYear, {number(2004), number(1), number(29)});
  EXPECT_EQ(call(d, kFullYear), 2004);
  EXPECT_EQ(call(d, kMonth), 1);
  EXPECT_EQ(call(d, kDate), 29);
  EXPECT_EQ(call(d, kHours), 8) << "a date setter keeps the time of day";
  call(d, kSetFullYear, {number(2005)});
  EXPECT_EQ(call(d, kMonth), 2) << "Feb 29 2005 is Mar 1";
  EXPECT_EQ(call(d, kDate), 1);
  call(d, kSetDate, {number(32)});
  EXPECT_EQ(call(d, kMonth), 3) << "the 32nd of March is April 1";
  EXPECT_EQ(call(d, kDate), 1);
  call(d, kSetDate, {number(0)});
  EXPECT_EQ(call(d, kMonth), 2) << "day 0 is the last of the month before";
  EXPECT_EQ(call(d, kDate), 31);
  // From minute 9, 75 seconds make minute 10 and second 15. The 1500 milliseconds set next carry
  // the same way, to second 16 and 500 ms.
  call(d, kSetSeconds, {number(75), number(250)});
  EXPECT_EQ(call(d, kMinutes), 10) << "75 seconds carry one minute";
  EXPECT_EQ(call(d, kSeconds), 15);
  EXPECT_EQ(call(d, kMs), 250);
  call(d, kSetMs, {number(1500)});
  EXPECT_EQ(call(d, kSeconds), 16);
  EXPECT_EQ(call(d, kMs), 500);
  call(d, kSetSeconds, {number(-1)});
  EXPECT_EQ(call(d, kMinutes), 9);
  EXPECT_EQ(call(d, kSeconds), 59);
  EXPECT_EQ(call(d, kMs), 500) << "missing ms kept";
  // The UTC form of setDate (index + 128) on the same value.
  call(d, kSetDate + kDateUtcMethods, {number(15)});
  EXPECT_EQ(call(d, kDate), 15);
  EXPECT_TRUE(std::isnan(call(d, kSetMs, {number(std::nan(""))}))) << "NaN milliseconds invalidate";
  EXPECT_TRUE(std::isnan(timeOf(d)));
}

TEST_F(ClassicDateTest, DateWithoutNewGivesTheTextOfNow) {
  // No receiver and no new: the native returns a string and makes no object. The zone is not fixed
  // here, so only the parts common to all zones are checked.
  const ScriptAtom& r = direct(dateNative, kDateConstructor, ScriptAtom(), {});
  ASSERT_TRUE(isStringKind(r));
  const std::string s = text(r);
  EXPECT_NE(s.find(" GMT"), std::string::npos) << s;
  EXPECT_NE(s, "Invalid Date");
  // With new and no argument, a whole millisecond from version 8.
  names->version = 8;
  const double t = timeOf(construct({}));
  EXPECT_EQ(t, std::floor(t));
}

// Local fields, the offset and the text form under several zones, against
// python3's zoneinfo.
TEST_F(ClassicDateTest, LocalFieldsMatchZoneinfo) {
  // Kolkata and St_Johns have offsets with a half hour, and Lord_Howe shifts by only half an hour
  // for daylight saving.
  const char* zones[] = {"UTC",          "America/New_York",    "Europe/Berlin",
                         "Asia/Kolkata", "Australia/Lord_Howe", "America/St_Johns"};
  // 1710054000000 is the instant New York moved to daylight time in March 2024. 1698544800000 is
  // an hour after Berlin left it in October 2023, just past the hour that occurs twice, so the
  // fields still name one instant.
  const double times[] = {0,
                          -1,
                          951782400000,
                          1710054000000,
                          1710061200000,
                          1698544800000,
                          1698548400000,
                          -2203891200000,
                          4107542400000,
                          1234567890123};
  std::string list;
  // The trailing comma is fine in a Python list.
  for (double t : times) list += std::to_string(int64_t(t)) + ",";
  std::string zoneList;
  for (const char* zone : zones) zoneList += "'" + std::string(zone) + "',";
  // One run for every zone (the interpreter starts slowly). The offset in
  // minutes is exact (old local mean times have seconds); the text shows it
  // truncated toward zero.
  const std::string script =
      "import datetime,zoneinfo\n"
      "e=datetime.datetime(1970,1,1,tzinfo=datetime.timezone.utc)\n"
      "for n in [" +
      zoneList +
      "]:\n"
      " z=zoneinfo.ZoneInfo(n)\n"
      " for t in [" +
      list +
      "]:\n"
      "  d=(e+datetime.timedelta(milliseconds=t)).astimezone(z)\n"
      "  sec=int(d.utcoffset().total_seconds())\n"
      "  off=int(sec/60)\n"
      "  a=abs(off)\n"
      "  txt='%s %s %d %02d:%02d:%02d GMT%s%02d%02d %d'%(d.strftime('%a'),d.strftime('%b'),d.day,d.hour,"
      "d.minute,d.second,'-' if off<0 else '+',a//60,a%60,d.year)\n"
      "  print(n,t,d.year,d.month-1,d.day,d.isoweekday()%7,d.hour,d.minute,d.second,d.microsecond//1000,"
      "repr(-sec/60),txt.replace(' ','_'))\n";
  const auto lines = base::test::runToolLines("python3 -c \"" + script + "\"");
  // Six zones by ten times make 60 lines. A missing interpreter or zone gives another count and
  // stops the test here.
  ASSERT_EQ(lines.size(), std::size(times) * std::size(zones));
  for (const std::string& line : lines) {
    const auto f = base::test::splitFields(line);
    ASSERT_EQ(f.size(), 12u) << line;
    ZoneScope scope(f[0].c_str());
    ScriptObject* d = date(std::stod(f[1]));
    for (int32_t i = 0; i < 8; ++i) {
      // Skips kYear, which the script does not print: i = 1 reads kMonth (2) and i = 7 reads kMs
      // (8).
      const int32_t index = i == 0 ? kFullYear : i + 1;  // year, month, date, day, h, m, s, ms
      EXPECT_EQ(call(d, index), std::stod(f[2 + i])) << line << " field " << i;
    }
    // The offset has its sign turned, so it is positive west of Greenwich: Kolkata gives -330.
    EXPECT_DOUBLE_EQ(call(d, kOffset), std::stod(f[10])) << line;
    // The script put underscores for spaces so that splitting the line keeps the text as one
    // field; here they are turned back.
    std::string expected = f[11];
    for (char& c : expected)
      if (c == '_') c = ' ';
    EXPECT_EQ(text(direct(dateNative, kToString, value(d), {})), expected) << line;
    // The local fields construct the same instant back (none of these
    // readings is ambiguous).
    ScriptObject* back = construct({number(std::stod(f[2])), number(std::stod(f[3])), number(std::stod(f[4])),
                                    number(std::stod(f[6])), number(std::stod(f[7])), number(std::stod(f[8])),
                                    number(std::stod(f[9]))});
    // The weekday in f[5] is left out of the arguments, since the constructor works from year,
    // month, day and time alone.
    EXPECT_EQ(timeOf(back), std::stod(f[1])) << line;
  }
}

}  // namespace
}  // namespace classic::test
