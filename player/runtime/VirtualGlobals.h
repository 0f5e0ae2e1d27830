// VirtualGlobals: the platform's part of the globals that the sensors need:
// which sensors the device has, the accelerometer's mute settings, the
// smallest update interval a sensor object may ask for, and the two event
// sources, each made on first request and cached until its last listener
// leaves. This base has no sensor; a platform with one overrides the
// supported flags and the source makers.
//
// Invariant: at most one source of each kind lives; releaseSensorSource
// forgets and deletes it, so the next request makes a new one with a NaN
// record. Main thread only.
#pragma once

#include <cstdint>

#include "player/runtime/SensorEventSource.h"

namespace player {

class ZVGlobals;

class VirtualGlobals {
 public:
  explicit VirtualGlobals(ZVGlobals* globals) : m_globals(globals) {}
  virtual ~VirtualGlobals();
  VirtualGlobals(const VirtualGlobals&) = delete;
  VirtualGlobals& operator=(const VirtualGlobals&) = delete;

  virtual bool accelerometerSupported() { return m_accelerometerSupported; }
  virtual bool geolocationSupported() { return m_geolocationSupported; }
  // The cached source of the kind, made on first request: the platform's
  // own, else the portable one while the kind is supported, else null.
  SensorEventSource* accelerometerSource();
  SensorEventSource* geolocationSource();
  virtual void releaseSensorSource(SensorEventSource* source);
  // The smallest update interval of a sensor object, in milliseconds.
  virtual uint32_t minimumSensorInterval() const { return kMinimumSensorInterval; }
  ZVGlobals* globals() const { return m_globals; }

  static constexpr uint32_t kMinimumSensorInterval = 15;

  // The user's "PPIsAccelerometerMuted" default: mutes the accelerometer
  // before anything else is asked.
  bool accelerometerMutedByUser = false;
  // The globals' accelerometer-mute setting: -1 not set, 0 not muted,
  // anything else muted.
  int8_t accelerometerMuteSetting = -1;

 protected:
  // The platform's sources (none here).
  virtual SensorEventSource* createAccelerometerSource() { return nullptr; }
  virtual SensorEventSource* createGeolocationSource() { return nullptr; }

  ZVGlobals* m_globals;
  SensorEventSource* m_accelerometer = nullptr;
  SensorEventSource* m_geolocation = nullptr;
  bool m_accelerometerSupported = false;
  bool m_geolocationSupported = false;
};

}  // namespace player
