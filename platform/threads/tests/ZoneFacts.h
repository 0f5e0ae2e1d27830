// Test helpers for the zone offsets: TZ set for a scope, and the facts that
// zone_transitions.py prints (python3's zoneinfo, an independent reader of
// the zone database) parsed into records.
#pragma once

#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace platform::test {

// The zones whose changes since 1980 the tests compare: a plain northern
// zone, one whose standard offset is 0, a half-hour zone that dropped
// daylight saving in 2022, and one whose daylight saving is half an hour.
inline constexpr const char* kComparedZones[] = {"America/New_York", "Europe/London", "Asia/Tehran",
                                                 "Australia/Lord_Howe"};

// Sets TZ for the lifetime of the scope and restores it after.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    const char* previous = std::getenv("TZ");
    m_hadZone = previous != nullptr;
    if (previous) m_previous = previous;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    if (m_hadZone) setenv("TZ", m_previous.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

 private:
  bool m_hadZone = false;
  std::string m_previous;
};

// One line of zone_transitions.py: "zone seconds total dst".
struct ZoneFact {
  std::string zone;
  int64_t seconds = 0;       // since 1970
  int64_t totalSeconds = 0;  // local time minus UTC
  bool daylightSaving = false;

  static ZoneFact parse(const std::string& line) {
    ZoneFact fact;
    int dst = 0;
    std::istringstream(line) >> fact.zone >> fact.seconds >> fact.totalSeconds >> dst;
    fact.daylightSaving = dst != 0;
    return fact;
  }
  // An instant inside the second, in milliseconds since 1970.
  double milliseconds() const { return static_cast<double>(seconds) * 1000.0 + 999.0; }
};

// The command that prints the facts of every compared zone.
inline std::string zoneTransitionsCommand(const std::string& scriptFolder) {
  std::string command = "python3 " + scriptFolder + "/zone_transitions.py";
  for (const char* zone : kComparedZones) command += std::string(" ") + zone;
  return command;
}

}  // namespace platform::test
