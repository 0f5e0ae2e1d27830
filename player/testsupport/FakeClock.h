// FakeClock: the player's clock seam in milliseconds that moves only when a
// test moves it.
//
// Invariant: the time changes only through `now` and `advance`.
#pragma once

#include <cstdint>

#include "player/core/PlayerSeams.h"

namespace playertest {

class FakeClock : public player::PlayerClock {
 public:
  explicit FakeClock(int32_t start = 0) : now(start) {}
  int32_t milliseconds() override { return now; }
  uint64_t microseconds() override { return uint64_t(now) * 1000; }
  void advance(int32_t ms) { now += ms; }

  int32_t now;
};

}  // namespace playertest
