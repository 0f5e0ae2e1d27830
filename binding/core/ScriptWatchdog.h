// ScriptWatchdog: the thread of a player core that watches running script.
// While it is armed and not suspended, a deadline past the clock's now
// makes it raise interrupt reason 1 on the core; the core's interrupt
// handler (on the core's thread, at its next stack check) raises the
// script timeout. The main thread arms, disarms, suspends and resumes it.
//
// Invariants: the deadline, the suspension time and the armed and
// suspended flags are written only under the recursive lock, and read
// under it but for the armed flag's atomic look in disarmTimeout (a
// disarm that finds the watchdog disarmed takes no lock: it runs after
// every listener call); the
// thread never touches script objects, only the core's atomic interrupt
// request. The clock is injected, so tests count in their own time.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace velmora {

class AvmCore;

// Milliseconds of the player's timer; read from both threads.
class WatchdogClock {
 public:
  virtual ~WatchdogClock() = default;
  virtual uint32_t milliseconds() = 0;
};

// The player's timer (platform getTimerMilliseconds).
class PlayerTimerClock final : public WatchdogClock {
 public:
  uint32_t milliseconds() override;
};

class ScriptWatchdog {
 public:
  ScriptWatchdog(AvmCore& core, WatchdogClock& clock) : m_core(core), m_clock(clock) {}
  // Stops the thread when it runs.
  ~ScriptWatchdog();
  ScriptWatchdog(const ScriptWatchdog&) = delete;
  ScriptWatchdog& operator=(const ScriptWatchdog&) = delete;

  // Starts the thread, which checks once per wake interval until stop.
  void start(std::chrono::milliseconds wakeInterval = std::chrono::milliseconds(1000));
  // Wakes the thread to end and waits for it; does nothing when none runs.
  void stop();
  bool running() const { return m_thread.joinable(); }

  // Counting from now: the deadline is now plus period, armed, not suspended.
  void arm(uint32_t period);
  void disarmTimeout();
  // Pauses the count (the host holds script up); a second suspend keeps the
  // first suspension's start.
  void suspendTimeout();
  // Moves the deadline later by the time suspended, when armed; a resume
  // without a suspend changes nothing.
  void resumeTimeout();

  // One check of the thread's body: when armed, not suspended, past the
  // deadline and not held off, raises interrupt reason 1 on the core.
  void check();

  // The player's no-timeout flag: while set, no interrupt is raised.
  void setHeldOff(bool heldOff);

  // The state, read under the lock.
  bool armed();
  bool suspended();
  uint32_t deadline();

 private:
  void run(std::chrono::milliseconds wakeInterval);

  AvmCore& m_core;
  WatchdogClock& m_clock;

  std::recursive_mutex m_lock;  // guards the five fields below
  uint32_t m_deadline = 0;
  uint32_t m_suspendedAt = 0;
  std::atomic<bool> m_armed = false;
  bool m_suspended = false;
  bool m_heldOff = false;

  // The wake-up event: signalled only to end the thread.
  std::mutex m_wakeLock;
  std::condition_variable m_wake;
  bool m_stopRequested = false;  // under m_wakeLock
  std::thread m_thread;
};

}  // namespace velmora
