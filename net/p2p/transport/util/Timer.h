// Timers of the peer-to-peer library: a due time on the 32-bit wrapping
// millisecond clock and an optional repeat interval. `CallbackTimer` calls a
// function when it fires; `ITimerList` (TimerList.h) keeps pending timers.
//
// Invariant: times compare only through `timeBefore` (the signed 32-bit
// difference), so every rule holds across the wrap for times less than about
// 24 days apart. A timer remembers the list it was last put on, also after a
// one-shot firing, so it can be scheduled again; `cancel` is final. A list
// holds one reference of each pending timer.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/Object.h"

namespace RTMFPUtil {

class ITimerList;

// a lies before b.
constexpr bool timeBefore(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }

class Timer : public Object {
 public:
  Timer() = default;

  virtual void onFire(uint32_t now) { (void)now; }

  uint32_t dueTime() const { return m_dueTime; }
  int32_t interval() const { return m_interval; }
  ITimerList* timerList() const { return m_timerList; }
  bool isCancelled() const { return m_cancelled; }

  // False for a negative interval or a cancelled timer.
  bool setInterval(int32_t interval);
  bool isDue(uint32_t now) const { return !timeBefore(now, m_dueTime); }
  // Moves a timer on a list to the new time (and marks it restarted);
  // a timer without one only takes the time.
  bool setFireTime(uint32_t dueTime);
  // `scheduleTimer` on its own list; false without one.
  bool reschedule(uint32_t delay);
  // May destroy the timer when the list held its last reference.
  void cancel();
  bool fire(uint32_t now);

 private:
  friend class ITimerList;

  uint32_t m_dueTime = 0;
  int32_t m_interval = 0;
  ITimerList* m_timerList = nullptr;  // not retained
  bool m_cancelled = false;
  bool m_restarted = false;
};

class CallbackTimer : public Timer {
 public:
  using Callback = void (*)(CallbackTimer* timer, uint32_t now, Object* user);

  // The user object is retained when the flag says so (and released at the
  // end under the same condition).
  CallbackTimer(Callback callback, Object* user, bool retainUser)
      : m_callback(callback), m_user(user), m_retainsUser(retainUser && user) {
    if (m_retainsUser) user->retain();
  }
  ~CallbackTimer() override {
    if (m_retainsUser) m_user->release();
  }

  void onFire(uint32_t now) override {
    if (m_callback) m_callback(this, now, m_user);
  }
  Object* user() const { return m_user; }

 private:
  Callback m_callback;
  Object* m_user;
  bool m_retainsUser;
};

}  // namespace RTMFPUtil
