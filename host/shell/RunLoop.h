// The main run loop: the one thread that runs the player. It keeps a queue
// of timers (one-shot and repeating, due on the loop's clock) and a queue of
// posted items that any thread may add to; each pass waits for the first
// deadline or a wake-up, then runs the posted items in the order they came
// and the due timers in the order of their deadlines (then of scheduling).
// The clock decides what a wait is: the virtual clock (headless) moves its
// time to the deadline at once and blocks only for a wake-up when nothing is
// due; a windowed driver waits on the system's monotonic clock.
//
// Invariants: timers and passes run on the loop's thread only; post is the
// only call of other threads, and once the loop has stopped a post is
// dropped (the late posts of workers at shutdown never run); a timer
// cancelled before its deadline never runs.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "host/shell/ZVUtilities.h"
#include "player/core/PlayerClock.h"
#include "player/runtime/ASyncManager.h"

namespace shell {

// The loop's time and its wait.
class RunLoopClock {
 public:
  static constexpr int64_t kNoDeadline = -1;
  virtual ~RunLoopClock() = default;
  virtual int64_t nowMilliseconds() = 0;
  // Returns at the deadline (kNoDeadline: none) or at a wake-up, whichever
  // comes first; a wake-up given before the wait ends it at once.
  virtual void waitUntil(int64_t deadline) = 0;
  // Any thread: ends the current or the next wait.
  virtual void wake() = 0;
};

// The headless loop's clock: virtual time, which is also the player's clock
// (so the player's frame schedule follows the loop's timers exactly). A wait
// with a deadline looks for a wake-up and then moves time to the deadline; a
// wait without one blocks on the eventfd until a wake-up (workers' posts),
// for at most kIdleWaitMilliseconds of real time, so that the loop's owner
// sees a loop left with nothing to do.
class VirtualRunLoopClock final : public RunLoopClock, public player::PlayerClock {
 public:
  // The start of virtual time, away from 0, which the player reads as
  // "never rendered".
  static constexpr int64_t kStart = 1000;
  static constexpr int kIdleWaitMilliseconds = 1000;

  int64_t nowMilliseconds() override { return m_now.load(); }
  void waitUntil(int64_t deadline) override;
  void wake() override { m_wakeUp.wakeMainThreadForMessages(nullptr); }
  int32_t milliseconds() override { return int32_t(m_now.load()); }
  uint64_t microseconds() override { return uint64_t(m_now.load()) * 1000; }
  void advance(int64_t milliseconds) { m_now += milliseconds; }
  // The wake-ups that ended waits so far.
  uint64_t wakeUps() const { return m_wakeUps; }

 private:
  std::atomic<int64_t> m_now{kStart};
  player::EventFdWakeUp m_wakeUp;
  uint64_t m_wakeUps = 0;
};

class RunLoop final : public RunLoopTimers {
 public:
  using TimerId = uint64_t;

  explicit RunLoop(RunLoopClock& clock) : m_clock(clock) {}
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // A timer first due intervalMilliseconds from now (at least 1); a
  // repeating one is due again an interval after each deadline (a deadline
  // already past moves on to an interval from now, missed runs are not made
  // up). The id is never 0.
  TimerId addTimer(int64_t intervalMilliseconds, bool repeats, std::function<void()> action);
  void cancelTimer(TimerId id);
  bool hasTimer(TimerId id) const;
  // RunLoopTimers: once, after the delay (whole milliseconds, rounded up).
  void scheduleOnce(double seconds, std::function<void()> action) override;

  // Any thread: the action runs on the next pass; false (the action
  // dropped) once the loop has stopped.
  bool post(std::function<void()> action);

  // One pass: waits (not when a posted item is ready), then runs the posted
  // items and the due timers. Nothing after stop.
  void runPass();
  // Passes until stop, or until the pass limit (0: none) is reached.
  void run(int64_t passLimit = 0);
  // Stops the loop: no pass runs again, timers are dropped, posts refused.
  void stop();
  bool stopped() const;

  int64_t passes() const { return m_passes; }
  // The posted items waiting for the next pass.
  size_t pendingPosts() const {
    std::lock_guard<std::mutex> hold(m_postLock);
    return m_posted.size();
  }
  int64_t nowMilliseconds() { return m_clock.nowMilliseconds(); }
  RunLoopClock& clock() { return m_clock; }

 private:
  struct Timer {
    TimerId id;
    int64_t due;
    int64_t interval;  // 0: once
    uint64_t order;    // scheduling order among equal deadlines
    std::function<void()> action;
  };
  int64_t firstDeadline() const;
  void runDueTimers();

  RunLoopClock& m_clock;
  std::vector<Timer> m_timers;
  TimerId m_lastId = 0;
  uint64_t m_order = 0;
  int64_t m_passes = 0;
  mutable std::mutex m_postLock;  // guards m_posted and m_stopped
  std::vector<std::function<void()>> m_posted;
  bool m_stopped = false;
};

}  // namespace shell
