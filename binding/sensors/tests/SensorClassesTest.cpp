// The sensor classes on a player core with a real interval manager on a
// fake clock, over scripted platform sources: the host's answers without
// sensors, the requested intervals, a "status" listener that registers
// without a timer, one event per newer reading, the mute rules, location
// failures by code, the sandbox check, and objects still listening when the
// core goes.
#include "binding/sensors/SensorClasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "binding/events/tests/EventFixture.h"
#include "player/movie/IntervalTiming.h"
#include "player/runtime/VirtualGlobals.h"
#include "player/testsupport/ScriptedSensorSource.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {
namespace {

namespace p = abc::player;

// Drives the sensor objects by hand-set time: passAt lets the scripted platform write what is due,
// moves the clock and runs the interval manager once. A test therefore decides when a reading
// exists and when a timer looks for it. Handlers made by listen add one line of text per event to
// heard, which the tests compare. Making, listening and unlistening run as application code, since
// the sandbox check and the timers read the current context.
class SensorClock final : public player::IntervalPlayer {
 public:
  bool fastTimerLimit() const override { return false; }
  double rootFrameInterval() const override { return 40; }
  int32_t milliseconds() const override { return now; }
  // The tests queue their platform events at later times, from 1010 on, so that a following pass
  // reaches them.
  int32_t now = 1000;
};

class SensorClassesTest : public test::EventTest {
  using Base = test::EventTest;

 protected:
  void SetUp() override {
    // Set before the base SetUp runs, so that whatever it builds from the services finds the
    // manager and its clock.
    services.intervals.manager = &manager;
    services.intervals.managerClock = &clock;
    Base::SetUp();
    inCore([&] { application = security().application(); });
    // Kept so that TearDown can put them back; the scripted globals belong to this fixture and
    // must not stay installed after it.
    hostGlobals = globals.virtualGlobals();
    globals.setVirtualGlobals(&scripted);
  }
  void TearDown() override {
    globals.setVirtualGlobals(hostGlobals);
    // A timer's destructor calls timerGone on its sensor, so the timers are cleared while the base
    // fixture has not yet been torn down.
    inCore([&] { manager.clearAll(); });
    Base::TearDown();
  }

  // A sensor made as application code makes it.
  SensorObject* make(uint32_t classId) {
    // Makes the application context the current one, which createSensor checks; without it the
    // call could end in a SecurityError.
    test::RunningCode code(core, movie(), application, domainEnv);
    ClassClosure* type = top->getClassById(classId);
    return pin(
        static_cast<SensorObject*>(type->createInstance(type->instanceVTable(), type->prototypePtr())));
  }
  // Listens for the type; each event heard is described in `heard`.
  ScriptObject* listen(SensorObject* sensor, const char* type) {
    // The first "update" listener starts a timer, and startUpdates hands it the script player and
    // security context current at that moment.
    test::RunningCode code(core, movie(), application, domainEnv);
    ScriptObject* made = listener([this](EventObject* e) { heard.push_back(describe(e)); });
    EXPECT_TRUE(sensor->addEventListener(str(type), made->asAtom(), false, 0, false));
    // Returned because unlisten must pass the very same listener to have it removed.
    return made;
  }
  void unlisten(SensorObject* sensor, const char* type, ScriptObject* made) {
    test::RunningCode code(core, movie(), application, domainEnv);
    EXPECT_TRUE(sensor->removeEventListener(str(type), made->asAtom(), false));
  }
  std::string number(Atom event, const char* name) {
    const double value = atomToNumber(top->getPublicProperty(event, name));
    // Keeps one digit after the point, cut and not rounded: 5000.7 prints as 5000.700000, the
    // point is at index 4, and the first 6 characters give 5000.7. NaN is handled apart because
    // its text has no point to cut at.
    return std::isnan(value) ? "NaN" : std::to_string(value).substr(0, std::to_string(value).find('.') + 2);
  }
  std::string describe(EventObject* e) {
    const Atom event = e->asAtom();
    const std::string type = test::text(atomToString(core, top->getPublicProperty(event, "type")));
    if (type == "status")
      return "status " + test::text(atomToString(core, top->getPublicProperty(event, "code")));
    // Chosen by the fixture's flag and not by the event, so a location test must clear the flag
    // before its first event.
    if (isAccelerometer) return "update " + number(event, "timestamp") + " " + number(event, "accelerationX");
    // The location event keeps its timestamp in an int field: not compared.
    return "update " + number(event, "latitude") + " " + number(event, "heading");
  }
  // The platform's events up to the time, then one frame's pass of the timers.
  void passAt(int32_t now) {
    // The record has to be written before the timers run; in the other order a reading due at 1010
    // would miss the pass at 1100.
    scripted.runUntil(now);
    clock.now = now;
    manager.doIntervals();
  }
  // Serves as an identity only: the words behind it were never built as a ScriptPlayer, so it must
  // not be called through.
  player::ScriptPlayer* movie() { return reinterpret_cast<player::ScriptPlayer*>(&movieWords[0]); }

  SensorClock clock;
  // Declared after the clock, so it is destroyed first and never points at a clock that is gone.
  player::IntervalMgr manager{&clock};
  player::test::ScriptedSensorGlobals scripted;
  player::VirtualGlobals* hostGlobals = nullptr;
  player::SecurityContext* application = nullptr;
  std::vector<std::string> heard;
  bool isAccelerometer = true;
};

TEST_F(SensorClassesTest, WithoutSensorsNothingIsSupportedAndEverythingIsMuted) {
  player::test::ScriptedSensorGlobals none(nullptr, false);
  globals.setVirtualGlobals(&none);
  run([&] {
    for (uint32_t id : {p::cls::Accelerometer, p::cls::Geolocation}) {
      EXPECT_EQ(top->getPublicProperty(top->getClassById(id)->asAtom(), "isSupported"), kFalseAtom) << id;
      SensorObject* sensor = make(id);
      // With no source to ask, muted() answers true.
      EXPECT_TRUE(sensor->muted());
      // The listener is counted and a timer starts even so, but each update() returns at once for
      // want of a source.
      listen(sensor, "update");
      EXPECT_EQ(sensor->source(), nullptr) << "listeners are still registered with the dispatcher";
    }
  });
  // Done before the local globals go out of scope. The same class now answers true, so support is
  // not remembered from the first call.
  globals.setVirtualGlobals(&scripted);
  run([&] {
    EXPECT_EQ(top->getPublicProperty(top->getClassById(p::cls::Geolocation)->asAtom(), "isSupported"),
              kTrueAtom);
  });
}

TEST_F(SensorClassesTest, RequestedIntervalsAreWholeMillisecondsAboveTheSmallest) {
  run([&] {
    SensorObject* sensor = make(p::cls::Accelerometer);
    EXPECT_EQ(sensor->requestedInterval(), 100u);
    // The scripted platform's smallest interval is 15. 20.9 is cut to 20, and 1e10 is beyond 32
    // bits and becomes the largest count. NaN is not below 0, so it raises no error; it counts as
    // 0 and is lifted to 15.
    const struct {
      double requested;
      uint32_t kept;
    } cases[] = {{0, 15}, {10, 15}, {20.9, 20}, {1e10, 4294967295u}, {std::nan(""), 15}, {250, 250}};
    for (const auto& c : cases) {
      sensor->setRequestedUpdateInterval(c.requested);
      EXPECT_EQ(sensor->requestedInterval(), c.kept) << c.requested;
    }
    // The error is raised before the interval is stored, so the 250 of the last case stays.
    EXPECT_EQ(error([&] { sensor->setRequestedUpdateInterval(-1); }), "ArgumentError 1508: 1508:interval");
    EXPECT_EQ(sensor->requestedInterval(), 250u) << "a refused interval keeps the previous one";
  });
}

// The source's interval follows its listeners; the platform starts once
// and stops with the last listener.
TEST_F(SensorClassesTest, AStatusListenerRegistersWithoutATimer) {
  run([&] {
    SensorObject* first = make(p::cls::Accelerometer);
    SensorObject* second = make(p::cls::Accelerometer);
    ScriptObject* status = listen(first, "status");
    EXPECT_NE(first->source(), nullptr);
    EXPECT_EQ(first->updateTimer(), nullptr);
    EXPECT_EQ(scripted.log.accelerometerStarts, 1);
    // There is no update listener, so no timer starts, but the source is told to work out its
    // interval again.
    first->setRequestedUpdateInterval(40);
    EXPECT_EQ(first->source()->minimumInterval(), 40u);
    // This object asks for the default 100, and the first one's 40 stays the smaller.
    ScriptObject* update = listen(second, "update");
    EXPECT_NE(second->updateTimer(), nullptr);
    EXPECT_EQ(scripted.log.accelerometerStarts, 1) << "a second listener does not start it again";
    // With its only listener gone the first object leaves the source, and its 40 no longer counts:
    // the minimum rises to 100.
    unlisten(first, "status", status);
    EXPECT_EQ(first->source(), nullptr);
    EXPECT_EQ(second->source()->minimumInterval(), 100u);
    // The last listener leaves, which may delete the source, so only the timer and the platform's
    // log are looked at afterwards.
    unlisten(second, "update", update);
    EXPECT_EQ(second->updateTimer(), nullptr);
    EXPECT_EQ(scripted.log.accelerometerStops, 1);
  });
}

TEST_F(SensorClassesTest, EachNewerReadingIsDeliveredOnce) {
  run([&] {
    SensorObject* sensor = make(p::cls::Accelerometer);
    listen(sensor, "update");
    // The event carries 5000.7 while 5000 is remembered and written back to the record. Later
    // ticks compare 5000 with 5000 and find nothing newer.
    scripted.queueAccelerometer(1010, 5000.7, 0.1, 0.2, 0.3);
    passAt(1050);
    passAt(1100);
    passAt(1150);
    EXPECT_EQ(heard, std::vector<std::string>{"update 5000.7 0.1"}) << "two ticks without a new reading";
    EXPECT_EQ(sensor->lastReadingTime(), 5000u);
    // 5000.9 is later than 5000 as a float but truncates to the same 5000, so it is not delivered.
    scripted.queueAccelerometer(1160, 5000.9, 0.4, 0.5, 0.6);
    passAt(1250);
    EXPECT_EQ(heard.size(), 1u) << "a reading in the same millisecond";
    scripted.queueAccelerometer(1260, 5002, 0.4, 0.5, 0.6);
    passAt(1350);
    EXPECT_EQ(heard.back(), "update 5002.0 0.4");
  });
}

TEST_F(SensorClassesTest, AMutedAccelerometerDeliversNothing) {
  scripted.accelerometerMutedByUser = true;
  run([&] {
    SensorObject* sensor = make(p::cls::Accelerometer);
    EXPECT_TRUE(sensor->muted()) << "answered from the source without registering";
    EXPECT_EQ(sensor->source(), nullptr);
    listen(sensor, "update");
    scripted.queueAccelerometer(1010, 5000, 0.1, 0.2, 0.3);
    // The tick finds the source muted and returns before it stores the reading's time, so the
    // reading still counts as newer once the mute ends.
    passAt(1200);
    EXPECT_TRUE(heard.empty());
    scripted.accelerometerMutedByUser = false;
    passAt(1300);
    EXPECT_EQ(heard, std::vector<std::string>{"update 5000.0 0.1"}) << "the reading waited in the record";
  });
}

TEST_F(SensorClassesTest, LocationFailuresReportMutedAndDenialStops) {
  isAccelerometer = false;
  run([&] {
    SensorObject* sensor = make(p::cls::Geolocation);
    listen(sensor, "update");
    listen(sensor, "status");
    player::GeolocationEventInfo heading;
    // Beyond 2^32, so the remembered time becomes 4294967295, and the fix at 6.1e11 below still
    // compares as later.
    heading.timestamp = 6e11;
    heading.heading = 90;
    scripted.queueGeolocation(1010, heading);
    passAt(1100);
    ASSERT_EQ(heard, std::vector<std::string>{"update NaN 90.0"}) << "a heading before any fix";
    scripted.queueGeolocationFailure(1110, 2);
    passAt(1200);
    EXPECT_EQ(heard.back(), "status Geolocation.Muted");
    EXPECT_EQ(scripted.log.geolocationStops, 0) << "code 2 keeps the platform running";
    player::GeolocationEventInfo fix;
    fix.timestamp = 6.1e11;
    fix.latitude = 35.7;
    scripted.queueGeolocation(1210, fix);
    passAt(1300);
    EXPECT_EQ(heard.back(), "update 35.7 NaN");
    // Code 1 stops the platform, unlike code 2 above. The fix queued 10 ms later is never heard,
    // and the status event stays the last one.
    scripted.queueGeolocationFailure(1310, 1);
    scripted.queueGeolocation(1320, fix);
    passAt(1400);
    EXPECT_EQ(heard.back(), "status Geolocation.Muted");
    EXPECT_EQ(scripted.log.geolocationStops, 1);
    EXPECT_NE(sensor->source(), nullptr) << "the object stays registered";
  });
}

TEST_F(SensorClassesTest, OnlyApplicationContentMakesASensor) {
  run([&] {
    // The same call as in make(), with only the security context changed to a remote one.
    test::RunningCode code(core, movie(), security().remote(), domainEnv);
    ClassClosure* type = top->getClassById(p::cls::Accelerometer);
    EXPECT_EQ(error([&] { type->createInstance(type->instanceVTable(), type->prototypePtr()); }),
              "SecurityError 3205: 3205:");
  });
}

// Sources, listeners and timers go before the player: the core is torn
// down with objects still listening and a reading in the record.
TEST_F(SensorClassesTest, ListeningObjectsGoWithTheCore) {
  run([&] {
    listen(make(p::cls::Accelerometer), "update");
    listen(make(p::cls::Geolocation), "status");
    scripted.queueAccelerometer(1010, 5000, 0.1, 0.2, 0.3);
    passAt(1100);
  });
  // One update from the accelerometer and nothing for the status listener. Both objects are still
  // registered when TearDown runs, which puts their destructors to use.
  EXPECT_EQ(heard.size(), 1u);
}

}  // namespace
}  // namespace velmora
