// The clocks: the timer base taken once, the fold below 2^31, the wall
// clock against date(1), the absolute-time conversions, the four-character
// codes, and the zone offsets around every change since 1980 in four zones
// against python3's zoneinfo.
#include "platform/threads/TimeServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/threads/PlatformThread.h"
#include "platform/threads/tests/ZoneFacts.h"

namespace platform::test {
namespace {

// The lines a command prints; a command that fails fails the test.
std::vector<std::string> commandLines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run: " << command;
    return lines;
  }
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  EXPECT_EQ(pclose(pipe), 0) << command;
  return lines;
}

TEST(TimerTest, SetTimerBaseKeepsTheFirstBase) {
  setTimerBase();
  const int32_t before = getTimerMilliseconds();
  sleepMilliseconds(30);
  setTimerBase();
  EXPECT_GE(timerMillisecondsSince(before), 30u);
  EXPECT_GE(getTimerMilliseconds(), 30);
}

TEST(TimerTest, MillisecondsFoldBelowTwoToThe31st) {
  constexpr uint64_t kFold = uint64_t{1} << 31;  // in milliseconds
  const struct {
    uint64_t microseconds;
    int32_t milliseconds;
  } cases[] = {
      {0, 0},
      {499, 0},
      {500, 0},  // to nearest, ties to even
      {1500, 2},
      {123456789, 123457},
      {(kFold - 1) * 1000, 2147483647},
      {(kFold - 1) * 1000 + 400, 2147483647},
      {(kFold - 1) * 1000 + 600, 0},  // rounds up to the fold
      {kFold * 1000, 0},
      {kFold * 1000 + 5000, 5},
      {3 * kFold * 1000 + 7000, 7},
  };
  for (const auto& c : cases)
    EXPECT_EQ(foldTimerMilliseconds(c.microseconds), c.milliseconds) << c.microseconds;
}

TEST(WallClockTest, AgreesWithDate) {
  const std::vector<std::string> lines = commandLines("date +%s%3N");
  ASSERT_EQ(lines.size(), 1u);
  const double date = std::stod(lines[0]);
  EXPECT_NEAR(getCurrentTimeMilliseconds(), date, 1000.0);
}

TEST(WallClockTest, AbsoluteTimeCountsFrom2001) {
  EXPECT_EQ(millisecondsToCFAbsoluteTime(978307200000.0), 0.0);
  EXPECT_EQ(cfAbsoluteTimeToMilliseconds(0.0), 978307200000.0);
  EXPECT_EQ(cfAbsoluteTimeToMilliseconds(millisecondsToCFAbsoluteTime(1700000000123.0)), 1700000000123.0);
  EXPECT_EQ(millisecondsToCFAbsoluteTime(0.0), -978307200.0);
}

TEST(FourCharCodeTest, GivesTheBytesMostSignificantFirst) {
  EXPECT_EQ(fourCharCodeToText(0x54455854u), "TEXT");  // 'TEXT'
  EXPECT_EQ(fourCharCodeToText(0x61626364u), "abcd");
}

// Every change of offset or daylight saving from 1980 to 2030, one second
// before and at the change, as zoneinfo sees it.
TEST(ZoneOffsetTest, AgreesWithZoneinfoAroundEveryChange) {
  std::map<std::string, std::vector<ZoneFact>> byZone;
  for (const std::string& line : commandLines(zoneTransitionsCommand(PLUMO_TEST_SCRIPTS))) {
    ZoneFact fact = ZoneFact::parse(line);
    byZone[fact.zone].push_back(fact);
  }
  for (const char* zone : kComparedZones) {
    ZoneScope scope(zone);
    ASSERT_GE(byZone[zone].size(), 20u) << zone;
    for (const ZoneFact& fact : byZone[zone]) {
      const double daylight = getDaylightSavingOffset(fact.milliseconds());
      EXPECT_EQ(daylight, fact.daylightSaving ? 3600000.0 : 0.0) << zone << " " << fact.seconds;
      EXPECT_EQ(getTimeZoneOffset(fact.milliseconds()) + daylight,
                static_cast<double>(fact.totalSeconds) * 1000.0)
          << zone << " " << fact.seconds;
    }
  }
}

TEST(ZoneOffsetTest, TwoHoursEastInSummerTimeIsOneHourOfZoneAndOneOfDaylight) {
  ZoneScope scope("Europe/Paris");
  const double summer = 1593561600000.0;  // 2020-07-01
  EXPECT_EQ(getTimeZoneOffset(summer), 3600000.0);
  EXPECT_EQ(getDaylightSavingOffset(summer), 3600000.0);
}

TEST(ZoneOffsetTest, AnInstantBeyondTheClockHasNoOffsets) {
  ZoneScope scope("Asia/Tehran");
  EXPECT_EQ(getTimeZoneOffset(std::nan("")), 0.0);
  EXPECT_EQ(getDaylightSavingOffset(1e300), 0.0);
}

}  // namespace
}  // namespace platform::test
