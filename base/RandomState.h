// RandomState: the pseudo-random generator behind Math.random and the random
// replacement of the virtual machine's recent-object caches.
//
// Invariant: the shift register is 0 only before the first use (or after the
// rare step that lands on 0); whichever operation finds it 0 seeds it from
// the time of day first. All arithmetic is on 32-bit unsigned words.
#pragma once

#include <cstdint>

namespace base {

struct RandomState {
  static constexpr uint32_t kFeedbackMask = 0x48000000;
  static constexpr uint32_t kRange = 0x7fffffff;

  uint32_t shiftRegister = 0;
  uint32_t feedbackMask = kFeedbackMask;
  uint32_t range = kRange;  // kept for the record's layout; not read

  void seed(uint32_t value);
  // Seeds from the wall clock in milliseconds (seconds * 1000 + microseconds
  // / 1000), truncated to 32 bits.
  void seedFromClock();
  void clear() { *this = RandomState{}; }
};

// The next value in [0, 1), a multiple of 2^-31.
double nextRandom(RandomState& state);

// The generator's integer hash, wrapping modulo 2^32 with arithmetic right
// shifts; and one step of the register, without seeding a cleared state.
int32_t integerNoise(int32_t value);
uint32_t advanceRandomRegister(RandomState& state);

// The next value modulo limit, in [0, limit); 0 without stepping the
// generator when limit <= 0.
int32_t randomBelow(int32_t limit, RandomState& state);

}  // namespace base
