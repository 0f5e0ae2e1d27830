// RandomState: a 32-bit linear feedback shift register whose output is
// scrambled by an integer hash to 31 bits.
//
// Invariant: the hash wraps modulo 2^32 (unsigned arithmetic); its right
// shifts are arithmetic, as on the signed words the generator was made for.
#include "base/RandomState.h"

#include <chrono>

namespace base {

namespace {

uint32_t shiftRightArithmetic(uint32_t value, int bits) {
  return static_cast<uint32_t>(static_cast<int32_t>(value) >> bits);  // arithmetic in C++20
}

// Steps the register and returns the 31-bit hash of its new value.
uint32_t step(RandomState& state) {
  if (state.shiftRegister == 0) state.seedFromClock();
  uint32_t v = state.shiftRegister;
  const bool lowBit = (v & 1) != 0;
  v >>= 1;
  if (lowBit) v ^= state.feedbackMask;
  state.shiftRegister = v;

  uint32_t n = v * 71u;
  n = ((n << 13) ^ n) - shiftRightArithmetic(n, 21);
  const uint32_t t = (n * (n * n * 15731u + 789221u) + 1376312589u) & 0x7fffffffu;
  n += t;
  n = ((n << 13) ^ n) - shiftRightArithmetic(n, 21);
  return n & 0x7fffffffu;
}

}  // namespace

void RandomState::seed(uint32_t value) {
  shiftRegister = value;
  feedbackMask = kFeedbackMask;
  range = kRange;
}

void RandomState::seedFromClock() {
  // The system clock is the wall clock; whole milliseconds since 1970.
  using std::chrono::milliseconds;
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  const auto millis = static_cast<uint64_t>(std::chrono::duration_cast<milliseconds>(sinceEpoch).count());
  seed(static_cast<uint32_t>(millis));
}

double nextRandom(RandomState& state) { return static_cast<double>(step(state)) * (1.0 / 2147483648.0); }

int32_t randomBelow(int32_t limit, RandomState& state) {
  if (limit <= 0) return 0;
  return static_cast<int32_t>(step(state) % static_cast<uint32_t>(limit));
}

}  // namespace base
