// The timing checks of interval timers: which intervals are fast (shorter
// than the root movie's frame interval), their effective delay under the
// player's fast-timer limit, and the earliest next firing of the fast ones.
// The player is reached through IntervalPlayer, its two facts that the
// checks read.
//
// Invariant: the manager's table maps keys to Interval pointers it does not
// own; countFastIntervals reads them only.
#pragma once

#include <cstdint>

#include "player/util/HashTable.h"

namespace player {

class IntervalPlayer {
 public:
  virtual ~IntervalPlayer() = default;
  virtual bool fastTimerLimit() const = 0;
  virtual double rootFrameInterval() const = 0;  // milliseconds
};

class IntervalMgr {
 public:
  struct Interval {
    double delay = 0;  // milliseconds
    IntervalPlayer* player = nullptr;
    int32_t startTick = 0;  // milliseconds
    uint8_t stopped = 0;

    // The delay, or under the fast-timer limit the larger of it and a tenth of the frame interval.
    double effectiveDelay() const;
    bool isFast() const { return delay < player->rootFrameInterval(); }
    // For a fast running interval: folds its next time and effective delay into the running minima.
    void accumulateFastTiming(double* minimumNext, double* minimumDelay) const;
  };

  explicit IntervalMgr(IntervalPlayer* owner) : m_player(owner) {}

  // Remembers the root's frame interval and counts the fast intervals.
  void countFastIntervals();

  HashTable& intervals() { return m_intervals; }
  int32_t fastIntervalCount() const { return m_fastIntervalCount; }
  double frameInterval() const { return m_frameInterval; }

 private:
  HashTable m_intervals{15};
  IntervalPlayer* m_player;
  int32_t m_fastIntervalCount = 0;
  double m_frameInterval = 0;
};

}  // namespace player
