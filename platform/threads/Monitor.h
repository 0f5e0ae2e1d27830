// A state record guarded by a recursive critical section, with a condition
// that waiters sleep on.
//
// The owner enters the section (CriticalSectionScope), tests its State,
// and waits; the wait releases the section's mutex and holds it again when
// it returns. The enter count and the abort-unwind link stay as they are
// across a wait. Notifications are counted, so a waiter returns only for a
// notification made after it began waiting or for its deadline, never for a
// spurious wake-up.
//
// Invariants: a waiter holds the section exactly once (a deeper hold could
// not be released by the wait); notify and notifyAll are called holding it.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "base/Check.h"
#include "platform/threads/PlatformCriticalSection.h"
#include "platform/threads/WaitClock.h"

namespace platform {

template <class State>
class Monitor : public State, public CriticalSection {
 public:
  explicit Monitor(WaitClock* clock = nullptr) : m_clock(clock ? clock : &monotonicWaitClock()) {}

  State& state() { return *this; }

  // Until notified.
  void wait() {
    const uint32_t counted = releaseOwnerForWait();  // checks the single hold
    const uint64_t seen = m_notifications;
    waitWithoutDeadline(m_condition.condition, fMutex, [&] { return m_notifications != seen; });
    retakeOwnerAfterWait(counted);
  }
  // Until notified or for the milliseconds on the monitor's clock; true
  // when it timed out.
  bool waitMilliseconds(uint32_t milliseconds) {
    const uint32_t counted = releaseOwnerForWait();
    const uint64_t seen = m_notifications;
    const bool timedOut = waitWithDeadline(*m_clock, m_condition.condition, fMutex, milliseconds,
                                           [&] { return m_notifications != seen; });
    retakeOwnerAfterWait(counted);
    return timedOut;
  }
  void notify() {
    PLUMO_DCHECK(heldByCurrentThread());
    ++m_notifications;
    pthread_cond_signal(&m_condition.condition);
  }
  void notifyAll() {
    PLUMO_DCHECK(heldByCurrentThread());
    ++m_notifications;
    pthread_cond_broadcast(&m_condition.condition);
  }

 private:
  MonotonicCondition m_condition;
  uint64_t m_notifications = 0;  // under the section's mutex
  WaitClock* m_clock;
};

}  // namespace platform
