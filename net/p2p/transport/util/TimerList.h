// The timer list's scheduling rules (`ITimerList`, over a few storage
// operations) and `SimpleTimerList`, which keeps its timers in a sorted
// collection and leaves the clock to a derived class.
//
// Invariant: pending timers are ordered by due time under the wrapping rule,
// ties by address, lower first; the list holds one reference of each.
// `fireDueTimers` reads the clock once, so a timer a callback schedules at or
// before that time fires again in the same pass. Callbacks may schedule,
// reschedule or cancel any timer, the firing one included. A timer keeps an
// unretained pointer to the list it was last on, so a list outlives every
// timer that was ever put on it (the endpoint destroys its timers' owners
// before its list).
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/SortedCollection.h"
#include "net/p2p/transport/util/Timer.h"

namespace RTMFPUtil {

class ITimerList {
 public:
  virtual ~ITimerList() = default;

  // After the first timer may have changed.
  virtual void timersChanged() {}
  virtual bool removeTimer(Timer* timer) = 0;
  virtual uint32_t now() = 0;
  virtual Timer* firstTimer() = 0;
  virtual void removeFirstTimer() = 0;
  virtual bool addTimer(Timer* timer) = 0;

  // False when no timer is pending.
  bool nextFireTime(uint32_t* time);
  // The maximum without timers, 0 when the first is due, else the smaller of
  // the maximum and the wait (callers pass a positive maximum).
  int32_t timeUntilNextTimer(int32_t maximumWait);
  bool attachTimer(Timer* timer);
  // Due after the delay from now; false for a timer of another list.
  bool scheduleTimer(Timer* timer, uint32_t delay);
  bool scheduleRepeatingTimer(Timer* timer, uint32_t delay, int32_t interval);
  // The number of timers fired.
  int32_t fireDueTimers();
};

// By due time with the wrapping rule, then by address; false for a null
// second timer.
bool timerLess(const void* first, const void* second);

class SimpleTimerList : public Object, public ITimerList {
 public:
  SimpleTimerList() : m_timers(timerLess, identityEqual, retainObject, releaseObject) {}

  bool addTimer(Timer* timer) override;
  bool removeTimer(Timer* timer) override;
  Timer* firstTimer() override { return static_cast<Timer*>(m_timers.firstObject()); }
  void removeFirstTimer() override;
  int32_t pendingCount() const { return m_timers.count(); }

 private:
  SortedCollection m_timers;
};

}  // namespace RTMFPUtil
