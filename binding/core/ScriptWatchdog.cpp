// The script watchdog's thread and its locked state. Times are unsigned
// 32-bit milliseconds; "later" is the signed difference, so a clock that
// wraps still compares right.
#include "binding/core/ScriptWatchdog.h"

#include "platform/threads/TimeServices.h"
#include "vm/core/runtime/AvmCore.h"

namespace velmora {

namespace {

// Whether a is later than b on the wrapping millisecond clock.
bool later(uint32_t a, uint32_t b) { return int32_t(a - b) > 0; }

// The watchdog's interrupt reason; reason 2 (terminal) is raised elsewhere.
constexpr int32_t kTimeoutReason = 1;

}  // namespace

uint32_t PlayerTimerClock::milliseconds() { return uint32_t(platform::getTimerMilliseconds()); }

ScriptWatchdog::~ScriptWatchdog() { stop(); }

void ScriptWatchdog::start(std::chrono::milliseconds wakeInterval) {
  if (running()) return;
  {
    std::lock_guard wake(m_wakeLock);
    m_stopRequested = false;
  }
  m_thread = std::thread([this, wakeInterval] { run(wakeInterval); });
}

void ScriptWatchdog::stop() {
  if (!running()) return;
  {
    std::lock_guard wake(m_wakeLock);
    m_stopRequested = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

void ScriptWatchdog::run(std::chrono::milliseconds wakeInterval) {
  std::unique_lock wake(m_wakeLock);
  while (!m_stopRequested) {
    wake.unlock();
    check();
    wake.lock();
    m_wake.wait_for(wake, wakeInterval, [this] { return m_stopRequested; });
  }
}

void ScriptWatchdog::check() {
  std::lock_guard lock(m_lock);
  if (!m_armed || m_suspended || m_heldOff) return;
  if (later(m_clock.milliseconds(), m_deadline)) m_core.raiseInterrupt(kTimeoutReason);
}

void ScriptWatchdog::arm(uint32_t period) {
  std::lock_guard lock(m_lock);
  m_deadline = m_clock.milliseconds() + period;
  m_armed = true;
  m_suspended = false;
}

void ScriptWatchdog::disarmTimeout() {
  if (!m_armed.load(std::memory_order_relaxed)) return;
  std::lock_guard lock(m_lock);
  m_armed = false;
}

void ScriptWatchdog::suspendTimeout() {
  std::lock_guard lock(m_lock);
  if (m_suspended) return;
  m_suspendedAt = m_clock.milliseconds();
  m_suspended = true;
}

void ScriptWatchdog::resumeTimeout() {
  std::lock_guard lock(m_lock);
  if (!m_suspended) return;
  const uint32_t now = m_clock.milliseconds();
  if (m_armed && later(now, m_suspendedAt)) m_deadline += now - m_suspendedAt;
  m_suspended = false;
}

void ScriptWatchdog::setHeldOff(bool heldOff) {
  std::lock_guard lock(m_lock);
  m_heldOff = heldOff;
}

bool ScriptWatchdog::armed() {
  std::lock_guard lock(m_lock);
  return m_armed;
}

bool ScriptWatchdog::suspended() {
  std::lock_guard lock(m_lock);
  return m_suspended;
}

uint32_t ScriptWatchdog::deadline() {
  std::lock_guard lock(m_lock);
  return m_deadline;
}

}  // namespace velmora
