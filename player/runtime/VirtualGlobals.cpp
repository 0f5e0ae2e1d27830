// The virtual globals' sensor sources, made on request and deleted when
// released or with the globals.
#include "player/runtime/VirtualGlobals.h"

namespace player {

VirtualGlobals::~VirtualGlobals() {
  delete m_accelerometer;
  delete m_geolocation;
}

SensorEventSource* VirtualGlobals::accelerometerSource() {
  if (m_accelerometer) return m_accelerometer;
  m_accelerometer = createAccelerometerSource();
  if (!m_accelerometer && accelerometerSupported()) m_accelerometer = new AccelerometerEventSource(this);
  return m_accelerometer;
}

SensorEventSource* VirtualGlobals::geolocationSource() {
  if (m_geolocation) return m_geolocation;
  m_geolocation = createGeolocationSource();
  if (!m_geolocation && geolocationSupported()) m_geolocation = new GeolocationEventSource(this);
  return m_geolocation;
}

void VirtualGlobals::releaseSensorSource(SensorEventSource* source) {
  if (source == m_accelerometer) m_accelerometer = nullptr;
  if (source == m_geolocation) m_geolocation = nullptr;
  delete source;
}

}  // namespace player
