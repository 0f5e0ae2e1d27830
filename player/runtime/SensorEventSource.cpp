// The sensor event sources: listener bookkeeping, the smallest requested
// interval, the reading records and the orientation of accelerometer axes.
#include "player/runtime/SensorEventSource.h"

#include <algorithm>
#include <utility>

#include "player/runtime/VirtualGlobals.h"

namespace player {

// ---- records ----

void AccelerometerEventInfo::reset() {
  SensorEventInfo::reset();
  x = y = z = std::nan("");
}

void AccelerometerEventInfo::copyFrom(const SensorEventInfo& other) {
  const auto* same = dynamic_cast<const AccelerometerEventInfo*>(&other);
  if (!same) return;
  *this = *same;
}

void GeolocationEventInfo::reset() {
  SensorEventInfo::reset();
  latitude = longitude = altitude = horizontalAccuracy = verticalAccuracy = speed = heading = std::nan("");
}

void GeolocationEventInfo::copyFrom(const SensorEventInfo& other) {
  const auto* same = dynamic_cast<const GeolocationEventInfo*>(&other);
  if (!same) return;
  *this = *same;
}

// ---- the source ----

SensorEventSource::SensorEventSource(VirtualGlobals* globals, std::unique_ptr<SensorEventInfo> info)
    : m_globals(globals), m_info(std::move(info)) {}

void SensorEventSource::addListener(SensorListener* listener) {
  m_listeners.push_back(listener);
  if (m_listeners.size() == 1) start();
  updateInterval();
}

void SensorEventSource::removeListener(SensorListener* listener) {
  const auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
  if (found == m_listeners.end()) return;
  m_listeners.erase(found);
  updateInterval();
  if (!m_listeners.empty()) return;
  stop();
  m_globals->releaseSensorSource(this);
}

void SensorEventSource::updateInterval() {
  m_minimumInterval = kNoListenerInterval;
  for (const SensorListener* listener : m_listeners)
    m_minimumInterval = std::min(m_minimumInterval, listener->requestedInterval());
  applyUpdateInterval();
}

void SensorEventSource::deliverReading(const SensorEventInfo& reading) {
  if (m_listeners.empty()) return;
  setReading(reading);
}

// ---- the accelerometer ----

AccelerometerEventSource::AccelerometerEventSource(VirtualGlobals* globals)
    : SensorEventSource(globals, std::make_unique<AccelerometerEventInfo>()) {}

bool AccelerometerEventSource::isMuted() {
  VirtualGlobals* owner = globals();
  if (owner->accelerometerMutedByUser) return true;
  if (owner->accelerometerMuteSetting != -1) return owner->accelerometerMuteSetting != 0;
  if (!owner->accelerometerSupported()) return true;
  return isSuppressed() || isUnavailable();
}

bool AccelerometerEventSource::isUnavailable() { return !globals()->accelerometerSupported(); }

uint32_t AccelerometerEventSource::orientationCode(std::string_view name) {
  static constexpr std::pair<std::string_view, uint32_t> kCodes[] = {
      {"default", 1}, {"upsideDown", 2}, {"rotatedRight", 3}, {"rotatedLeft", 4}};
  for (const auto& [text, code] : kCodes)
    if (name == text) return code;
  return 0;
}

// A negation flips the sign only, so NaN stays NaN.
void AccelerometerEventSource::adjustAxes(AccelerometerEventInfo& info, uint32_t orientation) {
  const double x = info.x;
  const double y = info.y;
  switch (orientation) {
    case 2:
      info.x = -x;
      info.y = -y;
      return;
    case 3:
      info.x = -y;
      info.y = x;
      return;
    case 4:
      info.x = y;
      info.y = -x;
      return;
    default:
      return;
  }
}

// ---- the location ----

GeolocationEventSource::GeolocationEventSource(VirtualGlobals* globals)
    : SensorEventSource(globals, std::make_unique<GeolocationEventInfo>()) {}

bool GeolocationEventSource::isUnavailable() { return !globals()->geolocationSupported(); }

// The listeners are copied first: a status listener may remove its object
// (and with the last one the source).
void GeolocationEventSource::failed(int32_t code) {
  if (code == 1) stop();
  const std::vector<SensorListener*> heard = listeners();
  eventInfo()->reset();
  for (SensorListener* listener : heard) listener->dispatchStatus(true);
}

}  // namespace player
