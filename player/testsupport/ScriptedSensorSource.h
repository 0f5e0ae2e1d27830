// ScriptedSensorGlobals: virtual globals whose accelerometer and location
// sources are driven by a test: readings, refusals (an unavailable
// platform) and failures are queued at times of the test's virtual clock
// and delivered, in time order, when the test runs the clock up to them.
// Each source counts its platform starts and stops in the globals' log.
//
// Invariant: a queued event goes to the source of its kind that lives when
// it is delivered (none: dropped, as a reading without listeners is); the
// sources behave as the platform's, so the readings reach the record only
// through deliverReading and the accelerometer's through its axes' turn.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "player/runtime/VirtualGlobals.h"

namespace player::test {

struct ScriptedSensorLog {
  int32_t accelerometerStarts = 0, accelerometerStops = 0;
  int32_t geolocationStarts = 0, geolocationStops = 0;
  // The platform refuses the kind (location services off): its source is
  // unavailable, so muted.
  bool accelerometerRefused = false, geolocationRefused = false;
};

class ScriptedAccelerometerSource final : public AccelerometerEventSource {
 public:
  ScriptedAccelerometerSource(VirtualGlobals* globals, ScriptedSensorLog& log)
      : AccelerometerEventSource(globals), m_log(log) {}
  // The platform's form: the axes turn to the interface orientation.
  void setReading(const SensorEventInfo& reading) override {
    AccelerometerEventSource::setReading(reading);
    adjustAxes(static_cast<AccelerometerEventInfo&>(*eventInfo()), orientation());
  }

 protected:
  void start() override { ++m_log.accelerometerStarts; }
  void stop() override { ++m_log.accelerometerStops; }
  bool isUnavailable() override {
    return m_log.accelerometerRefused || AccelerometerEventSource::isUnavailable();
  }

 private:
  ScriptedSensorLog& m_log;
};

class ScriptedGeolocationSource final : public GeolocationEventSource {
 public:
  ScriptedGeolocationSource(VirtualGlobals* globals, ScriptedSensorLog& log)
      : GeolocationEventSource(globals), m_log(log) {}
  bool running() const { return m_running; }
  // A stopped platform reports nothing.
  void setReading(const SensorEventInfo& reading) override {
    if (m_running) GeolocationEventSource::setReading(reading);
  }

 protected:
  void start() override {
    ++m_log.geolocationStarts;
    m_running = true;
  }
  void stop() override {
    if (!m_running) return;
    ++m_log.geolocationStops;
    m_running = false;
  }
  bool isUnavailable() override {
    return m_log.geolocationRefused || GeolocationEventSource::isUnavailable();
  }

 private:
  ScriptedSensorLog& m_log;
  bool m_running = false;
};

class ScriptedSensorGlobals final : public VirtualGlobals {
 public:
  explicit ScriptedSensorGlobals(ZVGlobals* owner = nullptr, bool supported = true) : VirtualGlobals(owner) {
    m_accelerometerSupported = supported;
    m_geolocationSupported = supported;
  }

  // Queues an event at the virtual time (milliseconds).
  void queueAccelerometer(int32_t at, double timestamp, double x, double y, double z) {
    auto reading = std::make_unique<AccelerometerEventInfo>();
    reading->timestamp = timestamp;
    reading->x = x;
    reading->y = y;
    reading->z = z;
    m_queue.push_back({at, std::move(reading), 0});
  }
  void queueGeolocation(int32_t at, const GeolocationEventInfo& reading) {
    m_queue.push_back({at, std::make_unique<GeolocationEventInfo>(reading), 0});
  }
  // A location failure of the platform's error code.
  void queueGeolocationFailure(int32_t at, int32_t code) { m_queue.push_back({at, nullptr, code}); }

  // Delivers every queued event due at or before the time, in time order
  // (queue order among equal times).
  void runUntil(int32_t now) {
    for (;;) {
      size_t next = m_queue.size();
      for (size_t i = 0; i < m_queue.size(); ++i)
        if (m_queue[i].at <= now && (next == m_queue.size() || m_queue[i].at < m_queue[next].at)) next = i;
      if (next == m_queue.size()) return;
      Event event = std::move(m_queue[next]);
      m_queue.erase(m_queue.begin() + long(next));
      deliver(event);
    }
  }

  ScriptedSensorLog log;

 protected:
  SensorEventSource* createAccelerometerSource() override {
    return m_accelerometerSupported ? new ScriptedAccelerometerSource(this, log) : nullptr;
  }
  SensorEventSource* createGeolocationSource() override {
    return m_geolocationSupported ? new ScriptedGeolocationSource(this, log) : nullptr;
  }

 private:
  struct Event {
    int32_t at;
    std::unique_ptr<SensorEventInfo> reading;  // null: a location failure
    int32_t failure;
  };
  void deliver(const Event& event) {
    if (!event.reading) {
      if (m_geolocation) static_cast<GeolocationEventSource*>(m_geolocation)->failed(event.failure);
      return;
    }
    const bool motion = dynamic_cast<const AccelerometerEventInfo*>(event.reading.get()) != nullptr;
    if (SensorEventSource* source = motion ? m_accelerometer : m_geolocation)
      source->deliverReading(*event.reading);
  }

  std::vector<Event> m_queue;
};

}  // namespace player::test
