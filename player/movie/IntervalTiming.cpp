// Interval timing checks.
#include "player/movie/IntervalTiming.h"

#include <algorithm>

namespace player {

double IntervalMgr::Interval::effectiveDelay() const {
  if (!player->fastTimerLimit()) return delay;
  return std::max(delay, 0.1 * player->rootFrameInterval());
}

void IntervalMgr::Interval::accumulateFastTiming(double* minimumNext, double* minimumDelay) const {
  if (!isFast() || stopped) return;
  const double effective = effectiveDelay();
  const double next = static_cast<double>(static_cast<int64_t>(startTick) + static_cast<uint32_t>(effective));
  *minimumNext = std::min(*minimumNext, next);
  *minimumDelay = std::min(*minimumDelay, effective);
}

void IntervalMgr::countFastIntervals() {
  m_frameInterval = m_player->rootFrameInterval();
  struct Count {
    int32_t fast = 0;
  } count;
  m_intervals.forEachValue(
      [](uintptr_t value, void* user) {
        if (reinterpret_cast<const Interval*>(value)->isFast()) ++static_cast<Count*>(user)->fast;
      },
      &count);
  m_fastIntervalCount = count.fast;
}

}  // namespace player
