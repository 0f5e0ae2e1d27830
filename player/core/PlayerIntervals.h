// PlayerIntervals: the seam over the interval timers the tick runs.
//
// Invariant: called on the player's main thread, inside the player's heap
// entry and collector scope (PlayerSeams.h); the base class is the null
// service.
#pragma once

class CorePlayer;

namespace player {

class ScriptPlayer;
class IntervalMgr;
class IntervalPlayer;

class PlayerIntervals {
 public:
  virtual ~PlayerIntervals() = default;
  virtual void create(CorePlayer&) {}
  virtual void release() {}
  // Frees every interval, the manager staying.
  virtual void clearAll() {}
  virtual void doShortIntervals() {}
  virtual void doIntervals() {}
  // When the short intervals next need a tick (4294967295.0: never), and
  // whether their wake-ups are clamped to one 60 Hz frame after the tick.
  virtual double nextWakeup() { return 4294967295.0; }
  virtual bool clampsWakeups() { return false; }
  // Kills the intervals a movie owns (it is unloaded).
  virtual void removeOwner(ScriptPlayer*) {}
  // The manager the script Timer schedules in and the clock its intervals
  // read; none without an interval service.
  virtual IntervalMgr* intervalManager() { return nullptr; }
  virtual IntervalPlayer* intervalPlayer() { return nullptr; }
};

}  // namespace player
