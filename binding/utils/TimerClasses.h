// The native side of plumo.utils.Timer and plumo.events.TimerEvent. A
// running Timer is one VelmoraInterval in the player's interval manager;
// the interval's firing calls the Timer's own bound tick method, whose
// compiled half counts, dispatches "timer" through _timerDispatch and ends
// the run with "timerComplete".
//
// Ownership: the interval manager owns its intervals (they live in native
// memory, which the collector does not scan), and an interval points at its
// timer without a count, so a running Timer that nothing else references is
// collected; its destructor cuts the interval loose, which then never fires
// again. The timer points at its interval only while the interval is live.
//
// A start that the manager refuses (its 32 intervals are taken) leaves the
// Timer running and waiting: the core offers it to the manager again on
// each frame pass until a slot is free or the Timer is stopped.
#pragma once

#include <cstdint>

#include "binding/events/EventClasses.h"
#include "binding/events/EventDispatcherClasses.h"
#include "player/movie/IntervalTiming.h"

namespace velmora {

class TimerObject;

class VelmoraInterval final : public player::IntervalMgr::Interval {
 public:
  VelmoraInterval(player::IntervalMgr* manager, player::IntervalPlayer* player, double delay,
                  const void* owner, player::SecurityContext* context, TimerObject* timer)
      : Interval(player, delay, true, owner, context), m_manager(manager), m_timer(timer) {}
  // Clears the timer's link when it still names this interval, so a timer
  // whose interval was purged reads as stopped.
  ~VelmoraInterval() override;

  // Calls the timer's tick (errors reported, never passed on), then
  // reschedules. A timer with a positive delay waits out the pass it was
  // added in, however late that pass comes: a start never fires before
  // the next frame's pass.
  void fire() override;
  // The owning movie goes away: the timer's clearArrayEntry member, when
  // it has one, is called; every error there is dropped.
  void ownerRemoved() override;

  TimerObject* timer() const { return m_timer; }
  void detachTimer() { m_timer = nullptr; }

 private:
  player::IntervalMgr* m_manager;
  TimerObject* m_timer;  // not counted
};

class TimerObject final : public EventDispatcherObject {
 public:
  TimerObject(VTable* ivtable, ScriptObject* prototype, player::SecurityContext* context)
      : EventDispatcherObject(ivtable, prototype), m_securityContext(context) {}
  ~TimerObject() override;

  // ---- natives ----
  // Starts the timer with the delay truncated to whole milliseconds; does
  // nothing while it runs. SecurityError #2000 when no code runs.
  void start(double delay, ScriptObject* closure);
  // Marks the interval removed and forgets it (and a waiting start).
  void stop();
  AotBool running() const { return m_interval || m_waiting; }
  // Dispatches a TimerEvent "timer" to the timer, then renders at once
  // when a listener asked for it.
  void timerDispatch();

  // ---- what the interval and the core use ----
  VelmoraInterval* interval() const { return m_interval; }
  void intervalGone(VelmoraInterval* interval) {
    if (m_interval == interval) m_interval = nullptr;
  }
  ScriptObject* closure() const { return m_closure; }
  player::SecurityContext* securityContext() const { return m_securityContext; }
  bool waiting() const { return m_waiting; }
  // Offers the waiting start to the manager again; true once it runs (or
  // no longer waits).
  bool offerAgain();

 private:
  // Makes the interval and hands it to the manager; false when refused.
  bool schedule();

  player::SecurityContext* m_securityContext;
  VelmoraInterval* m_interval = nullptr;
  ScriptObject* m_closure = nullptr;  // counted
  int32_t m_delay = 0;
  const void* m_owner = nullptr;
  bool m_waiting = false;
};

class TimerClass final : public PlayerClassClosure {
 public:
  explicit TimerClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  // The instance records the running code's security context
  // (SecurityError #2000 when no code runs).
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

class TimerEventObject final : public EventObject {
 public:
  using EventObject::EventObject;
  // Asks the player to render right after the current event.
  void updateAfterEvent();
};

class TimerEventClass final : public PlayerClassClosure {
 public:
  explicit TimerEventClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

// Offers every waiting Timer of the core to the manager again (the frame
// step calls it); timers that run now, were stopped or were collected
// leave the list, which keeps its order.
void offerWaitingTimers(PlayerAvmCore& core);
// The core is going: every Timer interval of the player's manager is cut
// loose from its timer and marked removed, so none calls into a core that
// no longer exists (the manager outlives the core).
void releaseTimerIntervals(PlayerAvmCore& core);

}  // namespace velmora
