// The sensor event sources over scripted platform sources: the smallest
// requested interval, the platform started once and stopped with the last
// listener (a later source has a fresh NaN record), the accelerometer's
// axes by interface orientation, a heading before any fix, location
// failures by code and the accelerometer's mute rules.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "player/runtime/SensorEventSource.h"
#include "player/runtime/VirtualGlobals.h"
#include "player/testsupport/ScriptedSensorSource.h"

namespace player {
namespace {

// Asks for one fixed interval and keeps each status it is sent in order, so a test can check both
// how many arrived and their values.
struct FakeListener : SensorListener {
  explicit FakeListener(uint32_t interval) : interval(interval) {}
  uint32_t requestedInterval() const override { return interval; }
  void dispatchStatus(bool muted) override { statuses.push_back(muted); }
  uint32_t interval;
  std::vector<bool> statuses;
};

TEST(SensorEventSourceTest, TheIntervalIsTheSmallestRequest) {
  test::ScriptedSensorGlobals globals;
  SensorEventSource* source = globals.accelerometerSource();
  ASSERT_NE(source, nullptr);
  // With no listener the answer is 86400000, which any smaller request replaces: 100 and then 40
  // give 40, and removing the 40 gives 100 again.
  EXPECT_EQ(source->minimumInterval(), 86400000u);
  FakeListener slow(100), fast(40), stranger(1);
  source->addListener(&slow);
  source->addListener(&fast);
  EXPECT_EQ(source->minimumInterval(), 40u);
  source->removeListener(&stranger);
  EXPECT_EQ(source->minimumInterval(), 40u) << "a listener that is not there changes nothing";
  source->removeListener(&fast);
  EXPECT_EQ(source->minimumInterval(), 100u);
  // The platform was started by the first listener alone; the second add and the two removals
  // neither restarted nor stopped it.
  EXPECT_EQ(globals.log.accelerometerStarts, 1);
  EXPECT_EQ(globals.log.accelerometerStops, 0);
  source->removeListener(&slow);  // the source is gone now
  EXPECT_EQ(globals.log.accelerometerStops, 1);
  // The old pointer must not be used after the last removal, so the source is asked for again, and
  // its record starts without a reading.
  SensorEventSource* later = globals.accelerometerSource();
  EXPECT_TRUE(std::isnan(later->eventInfo()->timestamp));
  FakeListener again(100);
  later->addListener(&again);
  EXPECT_EQ(globals.log.accelerometerStarts, 2);
  later->removeListener(&again);
}

TEST(SensorEventSourceTest, ReadingsTurnToTheInterfaceOrientation) {
  // The raw reading is x 0.1, y 0.2. Code 2 negates both, code 3 gives (-y, x), code 4 gives (y,
  // -x), and 1 and 0 leave the axes alone; z is the same for all.
  const struct {
    uint32_t orientation;
    double x, y;
  } cases[] = {{1, 0.1, 0.2}, {2, -0.1, -0.2}, {3, -0.2, 0.1}, {4, 0.2, -0.1}, {0, 0.1, 0.2}};
  for (const auto& c : cases) {
    // New globals for each row, so the record is NaN again and the scripted time starts over.
    test::ScriptedSensorGlobals globals;
    auto* source = static_cast<AccelerometerEventSource*>(globals.accelerometerSource());
    // The first argument is the time at which the reading is due, so running to 10 delivers this
    // one while nobody listens.
    globals.queueAccelerometer(5, 1000, 0.1, 0.2, 0.3);
    globals.runUntil(10);
    EXPECT_TRUE(std::isnan(source->eventInfo()->timestamp)) << "no listener: the reading is ignored";
    FakeListener listener(100);
    source->addListener(&listener);
    source->setOrientation(c.orientation);
    globals.queueAccelerometer(15, 1000, 0.1, 0.2, 0.3);
    // Stopping at 14, one short of the due time, shows that queueing alone does not touch the
    // record.
    globals.runUntil(14);
    EXPECT_TRUE(std::isnan(source->eventInfo()->timestamp)) << "not due yet";
    globals.runUntil(15);
    const auto& info = static_cast<const AccelerometerEventInfo&>(*source->eventInfo());
    EXPECT_EQ(info.x, c.x) << c.orientation;
    EXPECT_EQ(info.y, c.y) << c.orientation;
    EXPECT_EQ(info.z, 0.3) << c.orientation;
    source->removeListener(&listener);
  }
  // The name gives the same code as the table's fourth row; an unrecognised name gives 0, which
  // turns nothing.
  EXPECT_EQ(AccelerometerEventSource::orientationCode("rotatedLeft"), 4u);
  EXPECT_EQ(AccelerometerEventSource::orientationCode("unknown"), 0u);
}

TEST(SensorEventSourceTest, LocationFailuresMuteAndOnlyDenialStops) {
  test::ScriptedSensorGlobals globals;
  auto* source = static_cast<test::ScriptedGeolocationSource*>(globals.geolocationSource());
  FakeListener first(100), second(200);
  source->addListener(&first);
  source->addListener(&second);
  GeolocationEventInfo heading;
  heading.timestamp = 5000;
  heading.heading = 90;
  globals.queueGeolocation(1, heading);
  globals.runUntil(1);
  // A reference to the source's live record, not a copy: the check after the failure sees the
  // cleared heading through it.
  const auto& info = static_cast<const GeolocationEventInfo&>(*source->eventInfo());
  EXPECT_EQ(info.heading, 90);
  EXPECT_EQ(info.timestamp, 5000);
  EXPECT_TRUE(std::isnan(info.latitude)) << "a heading before any fix";
  globals.queueGeolocationFailure(2, 2);
  globals.runUntil(2);
  EXPECT_EQ(first.statuses, std::vector<bool>{true});
  EXPECT_EQ(second.statuses, std::vector<bool>{true});
  EXPECT_TRUE(std::isnan(info.heading)) << "the record is cleared";
  EXPECT_TRUE(source->running()) << "code 2 keeps the updates running";
  // Time 3, code 1: this failure stops the updates by itself while both listeners are still
  // registered, and they are told a second time.
  globals.queueGeolocationFailure(3, 1);
  globals.runUntil(3);
  EXPECT_FALSE(source->running());
  EXPECT_EQ(globals.log.geolocationStops, 1);
  EXPECT_EQ(first.statuses.size(), 2u);
  source->removeListener(&first);
  source->removeListener(&second);
  EXPECT_EQ(globals.log.geolocationStops, 1) << "a stopped source is not stopped twice";
}

TEST(SensorEventSourceTest, TheAccelerometersMuteRules) {
  test::ScriptedSensorGlobals globals;
  SensorEventSource* source = globals.accelerometerSource();
  EXPECT_FALSE(source->isMuted());
  // The answer is settled in order: the user's default, then the globals' setting, then
  // availability. Here neither of the first two is set, so the refusal decides.
  globals.log.accelerometerRefused = true;
  EXPECT_TRUE(source->isMuted()) << "unavailable";
  globals.accelerometerMuteSetting = 0;
  EXPECT_FALSE(source->isMuted()) << "the globals' setting wins";
  // A setting of 3 mutes even though the sensor is available again, just as 0 kept it unmuted
  // while refused.
  globals.accelerometerMuteSetting = 3;
  globals.log.accelerometerRefused = false;
  EXPECT_TRUE(source->isMuted());
  globals.accelerometerMuteSetting = 0;
  globals.accelerometerMutedByUser = true;
  EXPECT_TRUE(source->isMuted()) << "the user's default first";
  // This base has no sensor: no source of either kind.
  VirtualGlobals none(nullptr);
  EXPECT_EQ(none.accelerometerSource(), nullptr);
  EXPECT_EQ(none.geolocationSource(), nullptr);
  EXPECT_EQ(none.minimumSensorInterval(), 15u);
}

}  // namespace
}  // namespace player
