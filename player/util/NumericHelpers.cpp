// Numeric helpers of the player core. The generator steps the register of the
// virtual machine's Math.random with the same hash (base/RandomState.h), so
// both give one sequence for one seed.
#include "player/util/NumericHelpers.h"

#include <bit>
#include <cmath>

#include "base/Check.h"
#include "base/RandomState.h"
#include "platform/threads/TimeServices.h"

namespace player {

namespace {

double doubleFromWords(uint32_t lowWord, uint32_t highWord) {
  return std::bit_cast<double>((uint64_t{highWord} << 32) | lowWord);
}

}  // namespace

double makeNaN() { return std::bit_cast<double>(uint64_t{0x7FFFFFFFFFFFFFFF}); }

double makePositiveInfinity() { return std::bit_cast<double>(uint64_t{0x7FF0000000000000}); }

int32_t infinitySign(uint32_t lowWord, uint32_t highWord) {
  return doubleInfinitySign(doubleFromWords(lowWord, highWord));
}

bool isNaNValue(uint32_t lowWord, uint32_t highWord) {
  return isNaNDouble(doubleFromWords(lowWord, highWord));
}

double safeFmod(double x, double y) { return y == 0 ? makeNaN() : std::fmod(x, y); }

double roundHalfUp(double x) { return std::floor(x + 0.5); }

double truncateTowardZero(double x) { return x >= 0 ? std::floor(x) : -std::floor(-x); }

int32_t integerNoise(int32_t value) { return base::integerNoise(value); }

uint32_t nextPowerOfTwo(uint32_t n) {
  PLUMO_DCHECK(n <= (uint32_t{1} << 30));
  uint32_t power = 2;
  while (power < n) power <<= 1;
  return power;
}

void randomSeed(RandomState& state) { state.seed(static_cast<uint32_t>(platform::getTimerMilliseconds())); }

int32_t randomNext(RandomState& state) {
  if (state.shiftRegister == 0) randomSeed(state);
  return integerNoise(static_cast<int32_t>(base::advanceRandomRegister(state) * 71u)) & 0x7FFFFFFF;
}

}  // namespace player
