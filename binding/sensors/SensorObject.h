// SensorObject: the native side of plumo.sensors.Accelerometer and
// plumo.sensors.Geolocation. Listening registers the object with the
// platform's event source of its kind; an "update" listener (any type but
// "status" counts with them) also starts a repeating timer on the player's
// interval manager at the requested interval, and each tick delivers the
// source's newest reading once, as an event built from the record, under
// the code context that created the object. Location failures arrive as
// status events ("Geolocation.Muted").
//
// Ownership: the interval manager owns the timer (native memory the
// collector does not scan), which points at its object without a count;
// the source holds the object as a plain listener. A collected object
// cuts its timer loose and leaves its source, so neither ever names a dead
// object. Main thread only.
#pragma once

#include <cstdint>

#include "binding/events/EventDispatcherClasses.h"
#include "player/movie/IntervalTiming.h"
#include "player/runtime/SensorEventSource.h"

namespace velmora {

class SensorObject;

class SensorUpdateInterval final : public player::IntervalMgr::Interval {
 public:
  SensorUpdateInterval(player::IntervalPlayer* player, double delay, const void* owner,
                       player::SecurityContext* context, SensorObject* sensor)
      : Interval(player, delay, true, owner, context), m_sensor(sensor) {}
  ~SensorUpdateInterval() override;

  // Runs the sensor's update, then schedules the next tick.
  void fire() override;
  void detachSensor() { m_sensor = nullptr; }
  SensorObject* sensor() const { return m_sensor; }

 private:
  SensorObject* m_sensor;  // not counted; null once cancelled
};

class SensorObject : public EventDispatcherObject, public player::SensorListener {
 public:
  static constexpr uint32_t kDefaultInterval = 100;

  // SecurityError #3205 outside the application and runtime sandboxes is
  // raised by the class before an object is made.
  SensorObject(VTable* ivtable, ScriptObject* prototype);
  ~SensorObject() override;

  // ---- natives ----
  // With no source (none registered and none to be had) the answer is true.
  AotBool muted();
  // ArgumentError #1508 ("interval") below 0; otherwise whole milliseconds,
  // at least the platform's smallest interval, and the timer and the
  // platform interval follow.
  void setRequestedUpdateInterval(double interval);

  // ---- the dispatcher's operations ----
  bool addEventListener(String* type, Atom listener, bool useCapture, int32_t priority,
                        bool useWeakReference) override;
  bool removeEventListener(String* type, Atom listener, bool useCapture) override;

  // ---- what the source and the timer use ----
  uint32_t requestedInterval() const override { return m_requestedInterval; }
  void dispatchStatus(bool muted) override;
  // Delivers a newer reading of the source's record, once.
  void update();
  void timerGone(SensorUpdateInterval* timer) {
    if (m_updateTimer == timer) m_updateTimer = nullptr;
  }

  player::SensorEventSource* source() const { return m_source; }
  SensorUpdateInterval* updateTimer() const { return m_updateTimer; }
  uint32_t lastReadingTime() const { return m_lastReadingTime; }

 protected:
  virtual void dispatchReading(const player::SensorEventInfo& info) = 0;
  virtual player::SensorEventSource* eventSource() = 0;
  virtual const char* statusCode(bool muted) const = 0;
  player::VirtualGlobals* virtualGlobals();

 private:
  void startUpdates();
  void stopUpdates();
  bool isStatusType(String* type) const;

  player::SensorEventSource* m_source = nullptr;
  SensorUpdateInterval* m_updateTimer = nullptr;
  uint32_t m_requestedInterval = kDefaultInterval;
  uint32_t m_lastReadingTime = 0;
  int32_t m_statusListeners = 0;
  int32_t m_updateListeners = 0;
};

}  // namespace velmora
