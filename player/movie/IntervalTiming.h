// IntervalMgr: the player's one scheduler of millisecond timers. It owns no
// thread and no system timer: the frame loop runs a firing pass for every
// played frame (doIntervals) and a cheaper pass over the short intervals
// (shorter than the root movie's frame interval) whenever it finds no frame
// due (doShortIntervals), and asks nextWakeup when the short ones next need
// a tick. The kinds of timer (classic intervals, the script Timer, the
// sensors' updates) derive from Interval; the player is reached through
// IntervalPlayer.
//
// Invariants: at most 32 intervals are live; ids grow from 1 and are never
// reused. The passes do not nest, and a callback may add or clear intervals
// in the middle of a walk: the walk reads the next entry after each
// callback and nothing is freed until the sweep that follows it (or a
// removal outside a walk). The table owns its intervals.
#pragma once

#include <cstdint>

#include "player/util/HashTable.h"

namespace player {

class SecurityContext;

class IntervalPlayer {
 public:
  virtual ~IntervalPlayer() = default;
  // The player's timer-clamp flag: delays are at least a tenth of a frame.
  virtual bool fastTimerLimit() const = 0;
  virtual double rootFrameInterval() const = 0;  // milliseconds
  // The player clock in milliseconds.
  virtual int32_t milliseconds() const = 0;
  // An interval is freed: its deferred completions on the player's
  // deferred-call list are cancelled.
  virtual void cancelCompletions(const void* /*interval*/) {}
};

class IntervalMgr {
 public:
  static constexpr int32_t kMaxIntervals = 32;
  static constexpr int32_t kChains = 127;
  static constexpr double kNever = 4294967295.0;

  class Interval {
   public:
    Interval(IntervalPlayer* player, double delay, bool repeat, const void* owner, SecurityContext* context);
    virtual ~Interval() = default;
    Interval(const Interval&) = delete;
    Interval& operator=(const Interval&) = delete;

    // Runs the timer's work; a one-shot interval sets itself dead.
    virtual void fire() = 0;
    // False once the target is gone (the interval then is dead).
    virtual bool checkTarget() { return true; }
    // Finishes a firing that had to be deferred.
    virtual void completeFire() {}
    // The owning movie goes away.
    virtual void ownerRemoved() {}

    // The delay, or under the timer-clamp flag the larger of it and a tenth
    // of the frame interval.
    double effectiveDelay() const;
    bool isShort() const { return delay < player->rootFrameInterval(); }
    // For a short live interval: folds its due time and effective delay
    // into the running minima.
    void accumulateShortTiming(double* earliest, double* smallestPeriod) const;
    // After a completed firing: the next base is one period on, or now when
    // the interval fell more than a period behind.
    void reschedule();
    // The walk's callback: fires the interval when it is live, due, (for
    // the short pass) short, and not a zero-delay interval added in this
    // very pass.
    void checkAndFire(bool shortOnly, int32_t passCount);

    double delay = 0;  // milliseconds
    IntervalPlayer* player = nullptr;
    const void* owner = nullptr;  // the movie that made it, compared as a pointer
    int32_t lastTime = 0;         // schedule base, milliseconds of the player clock
    uint8_t dead = 0;
    uint8_t repeat = 0;
    SecurityContext* securityContext = nullptr;
    int32_t createdPass = 0;
  };

  explicit IntervalMgr(IntervalPlayer* owner);
  // clearAll.
  ~IntervalMgr();
  IntervalMgr(const IntervalMgr&) = delete;
  IntervalMgr& operator=(const IntervalMgr&) = delete;

  // Schedules a constructed interval and takes it; out id 0 and the
  // interval deleted when the table is full (32) or the id is taken.
  bool addInterval(Interval* interval, double* outId);
  // Marks the interval dead; false when there is none or it is dead already.
  bool clearInterval(double id);
  // The interval is live and has a context that the caller's context may
  // not access (flag 1).
  bool isClearRefused(double id, const SecurityContext* caller) const;
  bool hasInterval(double id) const;
  Interval* findInterval(double id) const;
  // Every interval of the movie is told and marked dead; swept unless a walk runs.
  void removeOwner(const void* movie);
  void doIntervals();
  void doShortIntervals();
  // The earliest due time of the short live intervals, kNever when none.
  double nextWakeup(double* smallestPeriod = nullptr);
  // Frees every interval (inside a walk: marks them dead for the sweep).
  void clearAll();

  // Remembers the root's frame interval and counts the short intervals
  // (dead ones too, until swept).
  void countShortIntervals();

  HashTable& intervals() { return m_table; }
  int32_t shortIntervalCount() const { return m_shortCount; }
  double frameInterval() const { return m_frameInterval; }
  int32_t passCount() const { return m_passCount; }
  double nextId() const { return m_nextId; }

 private:
  // The table of live intervals by int32 id; releasing an entry deletes its
  // interval.
  class IntervalCookies : public HashTable {
   public:
    IntervalCookies() : HashTable(kChains) {}
    ~IntervalCookies() override { removeAll(); }

   protected:
    void releaseEntry(uintptr_t key, uintptr_t value) override;
  };

  static uintptr_t keyOf(double id);
  void walk(bool shortOnly);
  void sweep();
  void forgetShort(const Interval* interval);

  IntervalCookies m_table;
  IntervalPlayer* m_player;
  double m_nextId = 1.0;
  int32_t m_shortCount = 0;
  double m_frameInterval = 0;  // 0: recount before the next short pass
  int32_t m_passCount = 0;
  bool m_walking = false;
  bool m_busy = false;
};

}  // namespace player
