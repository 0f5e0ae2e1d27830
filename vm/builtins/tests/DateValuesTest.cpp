// Date arithmetic: the local fields of instants and the instants of local
// readings against python3's datetime and zoneinfo (date_cases.py) in five
// zones, around every offset change from 1970 to 2040 and at random from
// 1900 to 2100; the calendar edges in UTC, clipping, NaN, the year and
// month rules of makeDateValue and the setters' field replacement.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "base/MathUtils.h"
#include "base/tests/ExternalTool.h"
#include "platform/threads/tests/ZoneFacts.h"
#include "vm/builtins/DateValues.h"
#include "vm/builtins/tests/DateFixture.h"

namespace velmora::test {
namespace {

using platform::test::ZoneScope;

// Tests the date arithmetic on plain doubles, without any Date object. Ordinary instants are
// compared with the output of an external script, and the limits, roll-overs and invalid values
// with tables written by hand. The functions that build or set a date store their result in a
// caller's cell as well as returning it, so the setter tests compare the two. Calls that use local
// time depend on the ZoneScope in force. This helper turns a script field into a number; strtod
// gives 0 for text it cannot read, so the number of fields in a line is checked before its values
// are used.
double number(const std::string& field) { return std::strtod(field.c_str(), nullptr); }

TEST(DateValuesTest, FieldsAndReadingsAgreeWithZoneinfo) {
  const auto lines = base::test::runToolLines(
      "python3 " PLUMO_TEST_SCRIPTS
      "/date_cases.py 20261215 UTC Europe/Berlin America/New_York Asia/Tehran Australia/Lord_Howe");
  // The script prints each zone's cases together.
  std::map<std::string, std::vector<std::vector<std::string>>> byZone;
  for (const std::string& line : lines) {
    auto f = base::test::splitFields(line);
    // The key f[1] is read before push_back takes over the contents of f; std::move by itself
    // moves nothing.
    byZone[f[1]].push_back(std::move(f));
  }
  int fieldCases = 0, readingCases = 0;
  for (const auto& [name, cases] : byZone) {
    // Grouping the lines by zone lets one scope serve all the cases of that zone.
    ZoneScope zone(name.c_str());
    for (const auto& f : cases) {
      const std::string line = f[0] + " " + name + " " + f[2];
      if (f[0] == "F") {
        // An F line holds the kind, the zone, the instant, eight local fields and the offset, 12
        // in all. The assertion ends the test on a malformed line, so the indexes below stay in
        // range.
        ASSERT_EQ(f.size(), 12u) << line;
        const double t = number(f[2]);
        for (int32_t field = 0; field < 8; ++field) {
          const double expected = number(f[3 + size_t(field)]);
          EXPECT_EQ(dateFieldGet(t, kLocalFields + field), expected) << line << " field " << field;
          // In UTC the local and UTC fields are the same, so the script's local values can check
          // the UTC indexes too.
          if (name == "UTC") {
            EXPECT_EQ(dateFieldGet(t, field), expected) << line << " field " << field;
          }
        }
        EXPECT_EQ(dateFieldGet(t, kDateTimezoneOffset), number(f[11])) << line;
        EXPECT_EQ(dateFieldGet(t, kDateTimeValue), t) << line;
        ++fieldCases;
      } else {
        // The other lines hold the kind, the zone, six parts of a local reading from year to
        // seconds, and the expected instant.
        ASSERT_EQ(f.size(), 9u) << line;
        double cell = 0;
        EXPECT_EQ(makeDateValue(cell, number(f[2]), number(f[3]), number(f[4]), number(f[5]), number(f[6]),
                                number(f[7]), 0, false),
                  number(f[8]))
            << line;
        ++readingCases;
      }
    }
  }
  // Without these floors, a script that printed little or nothing would let the test pass with
  // hardly a comparison made.
  EXPECT_GT(fieldCases, 2000);
  EXPECT_GT(readingCases, 1000);
}

TEST(DateValuesTest, CalendarEdgesInUtc) {
  struct Case {
    double t;
    double year, month, day, weekday, hours, minutes, seconds, ms;
  } cases[] = {
      {0, 1970, 0, 1, 4, 0, 0, 0, 0},
      {-1, 1969, 11, 31, 3, 23, 59, 59, 999},
      {utcValue(2000, 1, 29), 2000, 1, 29, 2, 0, 0, 0, 0},
      {utcValue(2100, 1, 28) + kMsPerDay, 2100, 2, 1, 1, 0, 0, 0, 0},  // 2100 has no 29 February
      {utcValue(1600, 1, 29, 12), 1600, 1, 29, 2, 12, 0, 0, 0},
      {kMaxTimeValue, 275760, 8, 13, 6, 0, 0, 0, 0},
      {-kMaxTimeValue, -271821, 3, 20, 2, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The order of this array is the field numbering of dateFieldGet. The row for -1 needs
    // rounding downward: one millisecond before 1970 is 23:59:59.999 on 31 December 1969, not a
    // negative time on 1 January.
    const double expected[8] = {c.year, c.month, c.day, c.weekday, c.hours, c.minutes, c.seconds, c.ms};
    for (int32_t field = 0; field < 8; ++field) {
      EXPECT_EQ(dateFieldGet(c.t, field), expected[field]) << c.t << " field " << field;
    }
  }
}

TEST(DateValuesTest, TimeClipTable) {
  struct Case {
    // 8.64e15 is below 2^53, so adding 1 gives a distinct double and the row really tests one
    // millisecond past the limit.
    double in, out;
  } cases[] = {{8.64e15, 8.64e15}, {8.64e15 + 1, kNaN}, {-8.64e15, -8.64e15}, {-8.64e15 - 1, kNaN},
               {1.9, 1},           {-1.9, -1},          {kInfinity, kNaN},    {kNaN, kNaN}};
  for (const Case& c : cases) {
    const double clipped = timeClip(c.in);
    if (std::isnan(c.out)) EXPECT_TRUE(std::isnan(clipped)) << c.in;
    else EXPECT_EQ(clipped, c.out) << c.in;
  }
  EXPECT_FALSE(std::signbit(timeClip(-0.0)));
  EXPECT_FALSE(std::signbit(timeClip(-0.5))) << "truncation toward zero must not leave -0";
}

TEST(DateValuesTest, EveryFieldOfNaNIsNaNAndUnknownIndexesAreZero) {
  ZoneScope zone("Europe/Berlin");
  // NaN wins over the index: -1 and 18 also give NaN here, though they give 0 for a valid time
  // below.
  for (int32_t index = -1; index <= 18; ++index) {
    EXPECT_TRUE(std::isnan(dateFieldGet(kNaN, index))) << index;
  }
  EXPECT_EQ(dateFieldGet(0, 18), 0);
  EXPECT_EQ(dateFieldGet(0, -1), 0);
  // 1e300 milliseconds is about 3e289 years. Adding 1 to a double of that size changes nothing, so
  // a search that moved year by year would never end.
  EXPECT_GT(dateFieldGet(1e300, kDateYear), 1e289) << "far beyond the valid range the year search ends";
}

TEST(DateValuesTest, MakeDateValueYearAndMonthRules) {
  struct Case {
    double year, month, day;
    // Years 0 to 99 count from 1900 after truncation, so 99.9 gives 1999, while -1 and 100 stand
    // as they are. Months and days carry over: month 12 is January of the next year, and 30
    // February 2000 is 1 March.
    double expectYear, expectMonth, expectDay;
  } cases[] = {
      {99, 0, 1, 1999, 0, 1},     {0, 0, 1, 1900, 0, 1},     {99.9, 0, 1, 1999, 0, 1},
      {-1, 0, 1, -1, 0, 1},       {100, 0, 1, 100, 0, 1},    {2000, 12, 1, 2001, 0, 1},
      {2000, -1, 1, 1999, 11, 1}, {2000, 1, 30, 2000, 2, 1}, {2000, 0, 0, 1999, 11, 31},
  };
  for (const Case& c : cases) {
    const double t = utcValue(c.year, c.month, c.day);
    EXPECT_EQ(dateFieldGet(t, kDateYear), c.expectYear) << c.year << " " << c.month << " " << c.day;
    EXPECT_EQ(dateFieldGet(t, kDateMonth), c.expectMonth) << c.year << " " << c.month << " " << c.day;
    EXPECT_EQ(dateFieldGet(t, kDateDay), c.expectDay) << c.year << " " << c.month << " " << c.day;
  }
  EXPECT_TRUE(std::isnan(utcValue(2000, kNaN)));
  EXPECT_TRUE(std::isnan(utcValue(2000, 0, 1, kInfinity)));
  EXPECT_EQ(utcValue(1970, 0, 1, 0, 0, 0, 1.9), 1) << "fields truncate toward zero";
}

TEST(DateValuesTest, SettersReplaceOnlyTheGivenFields) {
  ZoneScope zone("America/New_York");
  const double base = utcValue(2001, 4, 6, 7, 8, 9, 10);  // 2001-05-06T07:08:09.010Z
  struct Case {
    const char* what;
    // A NaN argument means that the field is kept, unlike in dateFieldSet, where a NaN argument
    // invalidates the date. In local time the wall clock is what stays: moving 03:08 EDT to
    // January gives 03:08 EST, so the UTC hour goes from 7 to 8.
    double (*set)(double& cell);
    double expected;
  } cases[] = {
      {"minutes and seconds in UTC", [](double& c) { return setTimeFields(c, kNaN, 30, 40, kNaN, true); },
       utcValue(2001, 4, 6, 7, 30, 40, 10)},
      {"local hours (EDT, UTC-4)", [](double& c) { return setTimeFields(c, 1, kNaN, kNaN, kNaN, false); },
       utcValue(2001, 4, 6, 5, 8, 9, 10)},
      {"UTC month", [](double& c) { return setDateFields(c, kNaN, 0, kNaN, true); },
       utcValue(2001, 0, 6, 7, 8, 9, 10)},
      {"local day keeps the local time of day",
       [](double& c) { return setDateFields(c, kNaN, kNaN, 20, false); }, utcValue(2001, 4, 20, 7, 8, 9, 10)},
      {"local month into winter keeps the wall clock",
       [](double& c) { return setDateFields(c, kNaN, 0, kNaN, false); }, utcValue(2001, 0, 6, 8, 8, 9, 10)},
      {"an infinite field invalidates",
       [](double& c) { return setTimeFields(c, kInfinity, kNaN, kNaN, kNaN, true); }, kNaN},
      {"beyond the valid range", [](double& c) { return setDateFields(c, 300000, kNaN, kNaN, true); }, kNaN},
  };
  for (const Case& c : cases) {
    // Each row starts from a fresh copy, because the setter overwrites the cell.
    double cell = base;
    const double result = c.set(cell);
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(result)) << c.what;
    } else {
      EXPECT_EQ(result, c.expected) << c.what;
    }
    EXPECT_TRUE(result == cell || (std::isnan(result) && std::isnan(cell))) << c.what << ": stored";
  }
}

TEST(DateValuesTest, SetDateFieldsOnAnInvalidDate) {
  ZoneScope zone("Europe/Berlin");
  double cell = kNaN;
  // Only a given year revives an invalid date; a month or an hour alone leaves it NaN.
  EXPECT_TRUE(std::isnan(setDateFields(cell, kNaN, 5, kNaN, false))) << "no year: stays invalid";
  EXPECT_TRUE(std::isnan(setTimeFields(cell, 1, kNaN, kNaN, kNaN, true)));
  cell = kNaN;
  EXPECT_EQ(setDateFields(cell, 1970, kNaN, kNaN, true), 0) << "from 1970-01-01 UTC";
  // The call above stored 0 in the cell. Without this reset the next one would start from a valid
  // date and not test the revival.
  cell = kNaN;
  EXPECT_EQ(setDateFields(cell, 1970, kNaN, kNaN, false), -3600000) << "from local midnight (CET)";
  cell = kNaN;
  // The day was not given and falls back to the first, so month 1 yields 1 February.
  EXPECT_EQ(setDateFields(cell, 2000, 1, kNaN, true), utcValue(2000, 1, 1));
}

TEST(DateValuesTest, CurrentTimeIsWholeMillisecondsOfToday) {
  const double now = currentTimeValue();
  EXPECT_EQ(now, std::trunc(now));
  // A clock counted in seconds would stay far below this bound, so the check also catches a wrong
  // unit.
  EXPECT_GT(now, utcValue(2024, 0));
}

}  // namespace
}  // namespace velmora::test
