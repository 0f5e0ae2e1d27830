// PlayerClock: the clock seam of the player (integer milliseconds of the
// monotonic timer and its microseconds); the base reads the platform clock.
//
// Invariant: any thread may read it.
#pragma once

#include <cstdint>

namespace player {

// The player's clock: integer milliseconds of the monotonic timer and its
// microseconds.
class PlayerClock {
 public:
  virtual ~PlayerClock() = default;
  virtual int32_t milliseconds();
  virtual uint64_t microseconds();
};

}  // namespace player
