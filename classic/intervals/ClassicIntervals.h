// The classic layer's interval timers: ClassicInterval (a repeating
// interval or a one-shot timeout that calls a function, or a method of an
// object, with copies of its extra arguments), classicIntervalNative (the
// natives "setInterval", "clearInterval" and "setTimeout" of native class
// 250 reach the manager through it) and ClassicIntervals, the player's
// PlayerIntervals service, which owns the player's one IntervalMgr.
//
// Invariants: an interval holds its target and arguments counted (and its
// target's strong handle under a root) until it is freed, so a function
// that only the interval knows keeps firing; a target destroyed meanwhile
// turns the interval dead at its next check. An owner is the movie of the
// code that made the interval, compared as a pointer. While the player's
// script hold is set, a firing's completion is deferred to the classic
// calls' deferred list, which cancels it when the interval goes first.
#pragma once

#include <cstdint>

#include "classic/calls/ClassicCalls.h"
#include "gc/roots/GCRoot.h"
#include "player/core/PlayerIntervals.h"
#include "player/core/PlayerParts.h"
#include "player/core/PlayerProfiler.h"
#include "player/movie/IntervalTiming.h"

namespace platform {
class PlatformCriticalSection;
}

namespace player {
class FrameClock;
class ScriptRunState;
}  // namespace player

namespace classic {

class ScriptObject;

// What the intervals read and ask of the player; the base is a player
// without movies (no frame interval, the clock at 0).
class ClassicIntervalHost {
 public:
  virtual ~ClassicIntervalHost() = default;
  virtual double rootFrameInterval() { return 0; }  // milliseconds
  virtual int32_t milliseconds() { return 0; }
  // The player's timer-clamp flag.
  virtual bool timerClamp() { return false; }
  // The root movie's timeline, which the calls run under.
  virtual player::ScriptThread* rootTimeline() { return nullptr; }
  // The movie of the running script (the owner of what it makes).
  virtual const void* currentScriptMovie() { return nullptr; }
  // The player's script hold: completions are deferred while it is set.
  virtual bool scriptHold() { return false; }
  // The scripts' update-after-event request, taken (cleared) by the call;
  // the windows with a view are then rendered at once.
  virtual bool takeUpdateAfterEvent() { return false; }
  virtual void renderWindowsNow() {}
  // The player is in its teardown or has its quit request.
  virtual bool playerClosing() { return false; }
  virtual void debuggerCheckpoint(int32_t /*reason*/) {}
  // The player's lock around the making of an interval.
  virtual void enterLock() {}
  virtual void leaveLock() {}
};

// The host of a CorePlayer's parts: its root movie's frame interval,
// clock, root timeline, executing movie, teardown and quit flags, debugger
// and lock. It has no timer clamp, script hold or update request.
class CorePlayerIntervalHost : public ClassicIntervalHost {
 public:
  explicit CorePlayerIntervalHost(const player::PlayerParts& parts) : m_parts(parts) {}
  double rootFrameInterval() override;
  int32_t milliseconds() override;
  player::ScriptThread* rootTimeline() override;
  const void* currentScriptMovie() override;
  bool playerClosing() override;
  void debuggerCheckpoint(int32_t reason) override;
  void enterLock() override;
  void leaveLock() override;

 private:
  // The player's parts: its running script's state (the root and executing
  // movies, the teardown and quit flags), its frame clock, its profiler
  // service and its lock.
  const player::PlayerParts& m_parts;
};

class ClassicIntervals;

class ClassicInterval : public player::IntervalMgr::Interval {
 public:
  // methodName: a name atom, or undefined when the target is the function;
  // the arguments are copied (counted).
  ClassicInterval(ClassicIntervals& intervals, ScriptObject* target, const ScriptAtom& methodName,
                  double delay, bool repeats, const ScriptAtom* arguments, uint32_t argumentCount,
                  const void* owner, player::SecurityContext* context);
  // Every argument and the method name released.
  ~ClassicInterval() override;

  void fire() override;
  bool checkTarget() override;
  void completeFire() override;

  ScriptObject* target() const;
  uint32_t argumentCount() const { return m_argumentCount; }

 private:
  // The call's result dropped, the update request handled, rescheduled.
  void finishFiring();

  // What the collector must see of the interval: one rooted record.
  struct Held {
    ScriptAtom methodName;   // names are held weakly by the name table
    ScriptAtom targetValue;  // the counted target
    ScriptObjectStrongHandle* target = nullptr;
  };

  ClassicIntervals& m_intervals;
  uint32_t m_argumentCount = 0;
  ScriptAtom* m_arguments = nullptr;  // systemNew, owned values
  Held m_held;
  gc::GCRoot m_root;  // over m_held
  gc::GCRoot m_argumentRoot;
};

// The player's interval service: its manager and the classic natives' way in.
class ClassicIntervals : public player::PlayerIntervals, public player::IntervalPlayer {
 public:
  // The host is made from the player's parts by attachPlayer when not
  // given.
  ClassicIntervals(ClassicCalls& calls, ClassicIntervalHost* host = nullptr);
  ~ClassicIntervals() override;

  // The intervals' host made of the player's parts (nothing when a host was
  // given or made already); release drops it.
  void attachPlayer(const player::PlayerParts& parts);

  // --- player::PlayerIntervals ---
  void release() override;
  void clearAll() override { m_manager.clearAll(); }
  void doShortIntervals() override { m_manager.doShortIntervals(); }
  void doIntervals() override { m_manager.doIntervals(); }
  double nextWakeup() override { return m_manager.nextWakeup(); }
  void removeOwner(player::ScriptPlayer* movie) override { m_manager.removeOwner(movie); }
  player::IntervalMgr* intervalManager() override { return &m_manager; }
  player::IntervalPlayer* intervalPlayer() override { return this; }

  // --- player::IntervalPlayer ---
  bool fastTimerLimit() const override { return m_host->timerClamp(); }
  double rootFrameInterval() const override { return m_host->rootFrameInterval(); }
  int32_t milliseconds() const override { return m_host->milliseconds(); }
  void cancelCompletions(const void* interval) override { m_calls.markDoLaterDone(interval); }

  // Makes and schedules a classic interval; the id, or 0 when refused.
  double createClassicInterval(ScriptObject* target, const ScriptAtom& methodName, int32_t delay,
                               bool repeats, const ScriptAtom* arguments, uint32_t argumentCount,
                               const void* owner, player::SecurityContext* context);

  player::IntervalMgr& manager() { return m_manager; }
  ClassicCalls& calls() { return m_calls; }
  ClassicIntervalHost& host() { return *m_host; }

 private:
  ClassicCalls& m_calls;
  ClassicIntervalHost m_nullHost;
  ClassicIntervalHost* m_host;
  ClassicIntervalHost* m_ownHost = nullptr;
  player::IntervalMgr m_manager{this};
};

// Native class 250: method 0 makes a repeating interval, 2 a one-shot
// one (result: the id as a number; none when refused), 1 clears one.
void classicIntervalNative(ClassicIntervals& intervals, int32_t method, NativeCallInfo& call);

}  // namespace classic
