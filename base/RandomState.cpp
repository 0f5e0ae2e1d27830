// RandomState: a 32-bit linear feedback shift register whose output is
// scrambled by an integer hash to 31 bits.
//
// Invariant: the hash wraps modulo 2^32 (unsigned arithmetic); its right
// shifts are arithmetic, as on the signed words the generator was made for.
#include "base/RandomState.h"

#include <chrono>

namespace base {

namespace {

// Steps the register and returns the 31-bit hash of its new value.
uint32_t step(RandomState& state) {
  if (state.shiftRegister == 0) state.seedFromClock();
  return static_cast<uint32_t>(integerNoise(static_cast<int32_t>(advanceRandomRegister(state) * 71u))) &
         0x7fffffffu;
}

}  // namespace

int32_t integerNoise(int32_t value) {
  // Unsigned words wrap; the right shifts are arithmetic on the signed word.
  auto mix = [](uint32_t x) {
    return (x ^ (x << 13)) - static_cast<uint32_t>(static_cast<int32_t>(x) >> 21);
  };
  uint32_t x = mix(static_cast<uint32_t>(value));
  x += (x * (x * x * 15731u + 789221u) + 1376312589u) & 0x7fffffffu;
  return static_cast<int32_t>(mix(x));
}

uint32_t advanceRandomRegister(RandomState& state) {
  uint32_t v = state.shiftRegister;
  v = (v & 1) ? (v >> 1) ^ state.feedbackMask : v >> 1;
  state.shiftRegister = v;
  return v;
}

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
