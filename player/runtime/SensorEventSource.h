// The device's motion and location readings as the platform globals hand
// them to scripts: one event source per kind, owned by the globals, with the
// sensor objects that listen to it, the smallest interval they request and
// one reading record that each new reading overwrites. A source never
// dispatches: each sensor object polls the record on its own timer.
//
// Invariants: minimumInterval is kNoListenerInterval exactly while no
// listener is registered, else the smallest requested interval; start runs
// when the first listener arrives and stop when the last leaves, after
// which the globals delete the source. Everything runs on the main thread.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace player {

class VirtualGlobals;

// A reading: every value a 64-bit float, NaN until the platform reports it.
struct SensorEventInfo {
  virtual ~SensorEventInfo() = default;
  // Every value back to NaN.
  virtual void reset() { timestamp = std::nan(""); }
  // Every value of a record of the same kind.
  virtual void copyFrom(const SensorEventInfo& other) { timestamp = other.timestamp; }

  double timestamp = std::nan("");  // milliseconds on the platform's clock
};

struct AccelerometerEventInfo final : SensorEventInfo {
  void reset() override;
  void copyFrom(const SensorEventInfo& other) override;

  double x = std::nan(""), y = std::nan(""), z = std::nan("");  // g along the device's axes
};

struct GeolocationEventInfo final : SensorEventInfo {
  void reset() override;
  void copyFrom(const SensorEventInfo& other) override;

  double latitude = std::nan(""), longitude = std::nan("");  // degrees
  double altitude = std::nan("");                            // metres
  double horizontalAccuracy = std::nan(""), verticalAccuracy = std::nan("");
  double speed = std::nan("");    // metres per second
  double heading = std::nan("");  // degrees from true north
};

// What a source asks of a sensor object that listens to it (the binding's
// SensorObject implements it).
class SensorListener {
 public:
  virtual ~SensorListener() = default;
  // Milliseconds; the source keeps the smallest over its listeners.
  virtual uint32_t requestedInterval() const = 0;
  // The source's muted status changed to the value (a location failure).
  virtual void dispatchStatus(bool muted) = 0;
};

class SensorEventSource {
 public:
  static constexpr uint32_t kNoListenerInterval = 86400000;  // one day

  SensorEventSource(VirtualGlobals* globals, std::unique_ptr<SensorEventInfo> info);
  virtual ~SensorEventSource() = default;
  SensorEventSource(const SensorEventSource&) = delete;
  SensorEventSource& operator=(const SensorEventSource&) = delete;

  // Appends the listener; the first one starts the platform's updates.
  void addListener(SensorListener* listener);
  // Removes the listener (nothing when it is not there); the last one stops
  // the updates and the globals delete this source: nothing of it may be
  // used after that call.
  void removeListener(SensorListener* listener);
  // Recomputes the interval from the listeners and hands it to the platform.
  void updateInterval();
  virtual bool isMuted() { return isSuppressed() || isUnavailable(); }
  SensorEventInfo* eventInfo() const { return m_info.get(); }
  // Copies the reading into the record.
  virtual void setReading(const SensorEventInfo& reading) { m_info->copyFrom(reading); }
  // A reading from the platform: ignored without listeners.
  void deliverReading(const SensorEventInfo& reading);

  uint32_t minimumInterval() const { return m_minimumInterval; }
  const std::vector<SensorListener*>& listeners() const { return m_listeners; }
  VirtualGlobals* globals() const { return m_globals; }

 protected:
  virtual void start() {}
  virtual void applyUpdateInterval() {}
  virtual bool isSuppressed() { return false; }
  virtual bool isUnavailable() = 0;
  virtual void stop() {}

 private:
  VirtualGlobals* m_globals;
  std::vector<SensorListener*> m_listeners;
  uint32_t m_minimumInterval = kNoListenerInterval;
  std::unique_ptr<SensorEventInfo> m_info;
};

// Interface orientations: 1 portrait, 2 upside down, 3 landscape right, 4
// landscape left, 0 any other.
class AccelerometerEventSource : public SensorEventSource {
 public:
  explicit AccelerometerEventSource(VirtualGlobals* globals);

  // The globals' mute setting wins when set; otherwise an unsupported,
  // suppressed or unavailable accelerometer is muted.
  bool isMuted() override;

  uint32_t orientation() const { return m_orientation; }
  void setOrientation(uint32_t code) { m_orientation = code; }
  // The code of a stage orientation name ("default", "upsideDown",
  // "rotatedRight", "rotatedLeft"; anything else 0).
  static uint32_t orientationCode(std::string_view name);
  // Turns a reading's x and y to the interface orientation; z never changes.
  static void adjustAxes(AccelerometerEventInfo& info, uint32_t orientation);

 protected:
  bool isUnavailable() override;

 private:
  uint32_t m_orientation = 1;
};

class GeolocationEventSource : public SensorEventSource {
 public:
  explicit GeolocationEventSource(VirtualGlobals* globals);

  // The platform reports a failure: access denied (code 1) stops the
  // updates; then every listener, in order, hears that the source is muted,
  // and the record is cleared. Other codes keep the updates running.
  void failed(int32_t code);

 protected:
  bool isUnavailable() override;
};

}  // namespace player
