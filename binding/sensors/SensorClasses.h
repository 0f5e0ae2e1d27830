// The two sensor classes of plumo.sensors: AccelerometerClass and
// GeolocationClass with their instances. An instance is made only for
// content of the application or runtime sandbox (SecurityError #3205
// otherwise); each kind names its source among the platform's virtual
// globals, the event it builds from a reading and its status codes.
#pragma once

#include <cstdint>

#include "binding/sensors/SensorObject.h"
#include "library/player/playerAbc/system/MediaClasses.h"

namespace velmora {

class AccelerometerObject final : public SensorObject {
 public:
  using SensorObject::SensorObject;

 protected:
  void dispatchReading(const player::SensorEventInfo& info) override;
  player::SensorEventSource* eventSource() override;
  const char* statusCode(bool muted) const override {
    return muted ? "Accelerometer.Muted" : "Accelerometer.Unmuted";
  }
};

class GeolocationObject final : public SensorObject {
 public:
  using SensorObject::SensorObject;

 protected:
  void dispatchReading(const player::SensorEventInfo& info) override;
  player::SensorEventSource* eventSource() override;
  const char* statusCode(bool muted) const override {
    return muted ? "Geolocation.Muted" : "Geolocation.Unmuted";
  }
};

class AccelerometerClass final : public PlayerClassClosure {
 public:
  static constexpr uint32_t kClassId = velmora::abc::player::cls::Accelerometer;

  explicit AccelerometerClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
  // The calling player's platform has an accelerometer.
  AotBool isSupported();
};

class GeolocationClass final : public PlayerClassClosure {
 public:
  static constexpr uint32_t kClassId = velmora::abc::player::cls::Geolocation;

  explicit GeolocationClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
  AotBool isSupported();
};

}  // namespace velmora
