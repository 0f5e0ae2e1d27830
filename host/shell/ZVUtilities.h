// Shell utilities: the console-message identifiers the platform player hands
// the core as its localized texts, the orientation names, the interface
// orientation as the shell last recorded it with notifications around its
// change, error alerts with an optional delayed exit, the battery's
// capacity, the lines of a text or bundle file, a hexadecimal dump, stack
// operations on a vector and the touch-time ordering.
//
// Invariants: the recorded orientation changes only when the did-rotate
// timer fires, so it answers the old value between the two notifications;
// an alert never blocks: a headless host logs and records it, and a fatal
// one ends the process with status 1 from the run loop's next timer pass.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Check.h"

namespace shell {

inline constexpr char kInterfaceWillRotateNotification[] = "ZVUtilitiesInterfaceWillRotateNotification";
inline constexpr char kInterfaceDidRotateNotification[] = "ZVUtilitiesInterfaceDidRotateNotification";
// The delay of the did-rotate notification and of a fatal alert's exit.
inline constexpr double kShellTimerDelaySeconds = 0.00025;

// The identifier's own name of console message n, "IDS_<?>" when it has none.
const char* stringForLocalizedId(int32_t n);
const char* stringForDeviceOrientation(int32_t orientation);
const char* stringForInterfaceOrientation(int32_t orientation);

// Where the shell posts its notifications (the host's notification centre).
class NotificationBus {
 public:
  virtual ~NotificationBus() = default;
  virtual void post(std::string_view name) = 0;
};

// One-shot timers of the main run loop.
class RunLoopTimers {
 public:
  virtual ~RunLoopTimers() = default;
  virtual void scheduleOnce(double seconds, std::function<void()> action) = 0;
};

// The interface orientation as the shell recorded it (1 portrait, 2 upside
// down, 3 landscape right, 4 landscape left).
class RecordedOrientation {
 public:
  RecordedOrientation(NotificationBus& bus, RunLoopTimers& timers) : m_bus(bus), m_timers(timers) {}

  int32_t orientation() const { return m_orientation; }
  bool orientationIsLandscape() const { return m_orientation == 3 || m_orientation == 4; }
  // Posts the will-rotate notification at once and, from a timer, records
  // the orientation and posts the did-rotate one; nothing when unchanged.
  void interfaceWillRotateToOrientation(int32_t orientation);

 private:
  NotificationBus& m_bus;
  RunLoopTimers& m_timers;
  int32_t m_orientation = 1;
};

// The one button of an error alert; it dismisses the alert and nothing more.
inline constexpr char kAlertCancelButton[] = "Thanks";

// How the host shows an error alert (no callback).
class AlertHost {
 public:
  virtual ~AlertHost() = default;
  virtual void showAlert(const std::string& title, const std::string& message, const std::string& button) = 0;
};

// The alert host of runs without a display: logs each alert to the standard
// error stream and keeps it.
class HeadlessAlertHost final : public AlertHost {
 public:
  struct Alert {
    std::string title;
    std::string message;
    std::string button;
  };
  void showAlert(const std::string& title, const std::string& message, const std::string& button) override;
  const std::vector<Alert>& alerts() const { return m_alerts; }

 private:
  std::vector<Alert> m_alerts;
};

// Shows the alert; when fatal, the process ends with status 1 at the first
// timer pass after kShellTimerDelaySeconds, whatever the user does.
void errorWithTitle(AlertHost& host, RunLoopTimers& timers, const std::string& title,
                    const std::string& message, bool fatal);
// errorWithTitle as a function of (title, message, fatal): the form the
// file-reference manager's download refusal is given; both hosts must
// outlive it.
std::function<void(const char*, const char*, bool)> errorAlertOf(AlertHost& host, RunLoopTimers& timers);

// The battery's capacity from the first power supply (by name) under root
// that has a readable "capacity": its percentage, and 100 as the maximum;
// both 0 when there is none.
inline constexpr char kPowerSupplyRoot[] = "/sys/class/power_supply";
float currentCapacity(const std::string& root = kPowerSupplyRoot);
float maxCapacity(const std::string& root = kPowerSupplyRoot);

// The non-empty lines of a text, split at "\n" (a "\r" stays on its line).
std::vector<std::string> linesInString(std::string_view text);
// The lines of a file of the bundle folder; empty when it is missing, or
// the name leaves the folder.
std::vector<std::string> linesInBundleFile(const std::string& bundleDirectory, const std::string& name);

// One group of at least 8 lower-case hexadecimal digits and a space for each
// element's address.
std::string hexString(const std::vector<const void*>& elements);

// A vector as a stack whose top is its last element.
template <typename T>
T* topObject(std::vector<T>& stack) {
  return stack.empty() ? nullptr : &stack.back();
}
template <typename T>
void pushObject(std::vector<T>& stack, T object) {
  stack.push_back(std::move(object));
}
// Takes the top; the stack must not be empty.
template <typename T>
T popRetainedObject(std::vector<T>& stack) {
  PLUMO_CHECK(!stack.empty());
  T top = std::move(stack.back());
  stack.pop_back();
  return top;
}

// The order of two touches by time (seconds): -1 when a is earlier, 1 when
// later, 0 when equal or either is not a number. Sorting by it puts the
// oldest touch first.
int compareTouchTimestamps(double a, double b);

}  // namespace shell
