// The timer lists' scheduling, firing and storage.
#include "net/p2p/transport/util/TimerList.h"

namespace RTMFPUtil {

bool ITimerList::nextFireTime(uint32_t* time) {
  Timer* first = firstTimer();
  if (!first) return false;
  if (time) *time = first->dueTime();
  return true;
}

int32_t ITimerList::timeUntilNextTimer(int32_t maximumWait) {
  Timer* first = firstTimer();
  if (!first) return maximumWait;
  // The signed difference holds across the wrap: due 0x10 at now 0xFFFFFFF0 gives 32, and an
  // overdue timer gives a negative wait.
  const auto wait = static_cast<int32_t>(first->dueTime() - now());
  if (wait <= 0) return 0;
  return wait < maximumWait ? wait : maximumWait;
}

bool ITimerList::attachTimer(Timer* timer) {
  if (!timer || !addTimer(timer)) return false;
  // Set only once the list has taken the timer, so a refused timer keeps its earlier list pointer.
  timer->m_timerList = this;
  return true;
}

bool ITimerList::scheduleTimer(Timer* timer, uint32_t delay) {
  if (!timer || (timer->m_timerList && timer->m_timerList != this)) return false;
  // Read before `setFireTime`, which itself puts a timer that has a list back on it; attaching
  // such a timer again below would add it twice.
  const bool hadList = timer->m_timerList != nullptr;
  if (!timer->setFireTime(now() + delay)) return false;
  return hadList || attachTimer(timer);
}

bool ITimerList::scheduleRepeatingTimer(Timer* timer, uint32_t delay, int32_t interval) {
  return timer && timer->setInterval(interval) && scheduleTimer(timer, delay);
}

int32_t ITimerList::fireDueTimers() {
  const uint32_t time = now();
  int32_t fired = 0;
  for (Timer* timer = firstTimer(); timer && timer->isDue(time); timer = firstTimer()) {
    // Removal drops the list's reference, so this one keeps the timer alive through its callback.
    timer->retain();
    // Taken off before firing, so the callback can schedule the same timer again and the loop
    // moves on to a new first timer.
    removeFirstTimer();
    timer->fire(time);
    timer->release();
    ++fired;
  }
  return fired;
}

bool timerLess(const void* first, const void* second) {
  if (!first || !second) return false;
  // The collection's pointers are `Object` pointers, so the cast goes through `Object` before
  // reaching `Timer`.
  const auto* a = static_cast<const Timer*>(static_cast<const Object*>(first));
  const auto* b = static_cast<const Timer*>(static_cast<const Object*>(second));
  if (a->dueTime() != b->dueTime()) return timeBefore(a->dueTime(), b->dueTime());
  // Without the tie-break, two different timers due at the same time would have no order between
  // them.
  return a < b;
}

bool SimpleTimerList::addTimer(Timer* timer) {
  if (!timer || !m_timers.add(timer)) return false;
  timersChanged();
  return true;
}

bool SimpleTimerList::removeTimer(Timer* timer) {
  if (!m_timers.removeIdentical(timer)) return false;
  timersChanged();
  return true;
}

void SimpleTimerList::removeFirstTimer() {
  m_timers.removeFirst();
  timersChanged();
}

}  // namespace RTMFPUtil
