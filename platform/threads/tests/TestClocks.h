// Clocks for the timed waits under test: a virtual clock that moves only
// when the test advances it, and a clock that adds spurious wake-ups.
//
// Invariant: a virtual wait polls the real condition every millisecond, so
// a waiter notices an advance soon, and every wait records its deadline,
// so a test can tell that a waiter has looked at the time again.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/threads/WaitClock.h"

namespace platform::test {

class VirtualClock final : public WaitClock {
 public:
  int64_t nowNanoseconds() override { return m_now.load(); }
  void waitUntil(pthread_cond_t& condition, pthread_mutex_t& mutex, int64_t deadline) override {
    int64_t latest = m_latestDeadline.load();
    while (latest < deadline && !m_latestDeadline.compare_exchange_weak(latest, deadline)) {
    }
    ++m_polls;
    WaitClock& real = monotonicWaitClock();
    real.waitUntil(condition, mutex, real.nowNanoseconds() + 1000000);
  }
  void advanceMilliseconds(int64_t milliseconds) { m_now.fetch_add(milliseconds * 1000000); }
  // How many times a waiter has looked at the condition.
  int64_t polls() const { return m_polls.load(); }
  // Returns once a waiter waits for a deadline after the current time:
  // every deadline up to now has been noticed.
  void awaitWaiterBeyondNow() const {
    while (m_latestDeadline.load() <= m_now.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 private:
  std::atomic<int64_t> m_now{0};
  std::atomic<int64_t> m_latestDeadline{INT64_MIN};
  std::atomic<int64_t> m_polls{0};
};

// The monotonic clock, except that its first `spurious` waits return at
// once with nothing changed.
class SpuriousWakeClock final : public WaitClock {
 public:
  explicit SpuriousWakeClock(int spurious) : m_spurious(spurious) {}
  int64_t nowNanoseconds() override { return monotonicWaitClock().nowNanoseconds(); }
  void waitUntil(pthread_cond_t& condition, pthread_mutex_t& mutex, int64_t deadline) override {
    ++m_waits;
    if (m_spurious > 0) {
      --m_spurious;
      return;
    }
    monotonicWaitClock().waitUntil(condition, mutex, deadline);
  }
  int waits() const { return m_waits.load(); }

 private:
  std::atomic<int> m_spurious;
  std::atomic<int> m_waits{0};
};

}  // namespace platform::test
