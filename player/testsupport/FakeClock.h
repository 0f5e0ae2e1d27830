// FakeClock: the player's clock seam in milliseconds that moves only when a
// test moves it.
//
// Invariant: the time changes only through `now` and `advance`; any thread
// may read it (the frame clock's thread does), so it is an atomic.
#pragma once

#include <atomic>
#include <cstdint>

#include "player/core/PlayerClock.h"

namespace player::test {

class FakeClock : public player::PlayerClock {
 public:
  explicit FakeClock(int32_t start = 0) : now(start) {}
  int32_t milliseconds() override { return now; }
  uint64_t microseconds() override { return uint64_t(now.load()) * 1000; }
  void advance(int32_t ms) { now += ms; }

  std::atomic<int32_t> now;
};

}  // namespace player::test
