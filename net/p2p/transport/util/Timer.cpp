// A timer's moves between its list and its firing.
#include "net/p2p/transport/util/Timer.h"

#include "net/p2p/transport/util/TimerList.h"

namespace RTMFPUtil {

bool Timer::setInterval(int32_t interval) {
  // Zero is accepted and makes the timer one-shot, because `fire` repeats only for a positive
  // interval.
  if (interval < 0 || m_cancelled) return false;
  m_interval = interval;
  return true;
}

bool Timer::setFireTime(uint32_t dueTime) {
  if (m_cancelled) return false;
  ITimerList* list = m_timerList;
  if (!list) {
    m_dueTime = dueTime;
    return true;
  }
  // The list may hold the last reference, and removal drops it; this one keeps the timer alive
  // until the new time is stored and attached.
  retain();
  // Removal comes before the new due time, because the list sorts by that field. A one-shot that
  // has already fired is not in the list, so the result is ignored.
  list->removeTimer(this);
  m_dueTime = dueTime;
  const bool attached = list->attachTimer(this);
  // Tells a `fire` in progress that its callback chose a new time, so the interval is not added on
  // top.
  m_restarted = true;
  release();
  return attached;
}

bool Timer::reschedule(uint32_t delay) { return m_timerList && m_timerList->scheduleTimer(this, delay); }

void Timer::cancel() {
  // Set before the removal, which may destroy this timer.
  m_cancelled = true;
  if (m_timerList) m_timerList->removeTimer(this);
}

bool Timer::fire(uint32_t now) {
  if (m_cancelled || !isDue(now)) return false;
  m_restarted = false;
  onFire(now);
  if (m_interval <= 0 || m_cancelled || m_restarted) return true;
  // Missed periods are skipped, not fired late.
  while (!timeBefore(now, m_dueTime)) m_dueTime += uint32_t(m_interval);
  // With due time 100, interval 50 and now 220, the loop steps through 150 and 200 to 250, so the
  // timer goes back with a time after now.
  if (m_timerList) m_timerList->attachTimer(this);
  return true;
}

}  // namespace RTMFPUtil
