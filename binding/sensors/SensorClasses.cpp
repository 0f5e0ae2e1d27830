// The sensor classes: the sandbox check before an instance is made, the
// supported flags and sources of the platform's virtual globals, and the
// events built from a reading.
#include "binding/sensors/SensorClasses.h"

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/PlayerErrorIds.h"
#include "player/runtime/VirtualGlobals.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityDomain.h"
#include "vm/core/errors/ErrorRaising.h"

namespace velmora {
namespace {

// Gives each sensor kind the parts that SensorObject leaves open: eventSource names the source a
// listener registers with, and dispatchReading turns the record found by a timer tick into a
// script event. Both createInstance methods go through one template, so the two kinds refuse the
// same callers. The virtual globals may be absent; then isSupported is false and eventSource is
// null, which SensorObject answers as muted and does not register with.
player::VirtualGlobals* sensorGlobalsOf(AvmCore* core) {
  player::ZVGlobals* globals = PlayerAvmCore::of(core)->parts().globals;
  return globals ? globals->virtualGlobals() : nullptr;
}

// Only application and runtime content may use the sensors.
template <class Object>
ScriptObject* createSensor(PlayerClassClosure* type, VTable* ivtable, ScriptObject* prototype) {
  auto* top = static_cast<PlayerToplevel*>(type->toplevel());
  player::SecurityContext* context = top->currentSecurityContext();
  // With no current context the caller counts as remote and is refused. The test stands before
  // createSized, so a refused caller leaves no object behind.
  const int32_t sandbox = context ? context->sandboxType() : player::kSandboxRemote;
  if (sandbox != player::kSandboxApplication && sandbox != player::kSandboxRuntime)
    top->throwErrorOfClass(ErrorClass::kSecurityError, kApplicationSandboxContentAccessError);
  return ScriptObject::createSized<Object>(ivtable, ivtable, prototype);
}

}  // namespace

void AccelerometerObject::dispatchReading(const player::SensorEventInfo& info) {
  // The cast is unchecked. It holds because update() passes on the record of m_source, which came
  // from this class's own eventSource().
  const auto& reading = static_cast<const player::AccelerometerEventInfo&>(info);
  dispatchAccelerometerEvent(core()->internLatin1("update"), false, false, reading.timestamp, reading.x,
                             reading.y, reading.z);
}

player::SensorEventSource* AccelerometerObject::eventSource() {
  player::VirtualGlobals* globals = virtualGlobals();
  return globals ? globals->accelerometerSource() : nullptr;
}

void GeolocationObject::dispatchReading(const player::SensorEventInfo& info) {
  const auto& reading = static_cast<const player::GeolocationEventInfo&>(info);
  // Values go out as the record has them, with no check: a record that holds only a heading is
  // reported with NaN as its latitude.
  GeolocationReport report;
  report.latitude = reading.latitude;
  report.longitude = reading.longitude;
  report.altitude = reading.altitude;
  report.horizontalAccuracy = reading.horizontalAccuracy;
  report.verticalAccuracy = reading.verticalAccuracy;
  report.speed = reading.speed;
  report.heading = reading.heading;
  report.timestamp = reading.timestamp;
  dispatchGeolocationEvent(core()->internLatin1("update"), false, false, report);
}

player::SensorEventSource* GeolocationObject::eventSource() {
  player::VirtualGlobals* globals = virtualGlobals();
  return globals ? globals->geolocationSource() : nullptr;
}

ScriptObject* AccelerometerClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return createSensor<AccelerometerObject>(this, ivtable, prototype);
}

AotBool AccelerometerClass::isSupported() {
  // Asked afresh at each call, so a change of the player's globals shows in the next answer.
  player::VirtualGlobals* globals = sensorGlobalsOf(core());
  return globals && globals->accelerometerSupported();
}

ScriptObject* GeolocationClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return createSensor<GeolocationObject>(this, ivtable, prototype);
}

AotBool GeolocationClass::isSupported() {
  player::VirtualGlobals* globals = sensorGlobalsOf(core());
  return globals && globals->geolocationSupported();
}

}  // namespace velmora
