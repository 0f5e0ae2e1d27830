// The player core's small numeric functions: NaN and infinity on the two
// words of a double, a remainder that gives NaN for a zero divisor, the
// literal rounding functions, the integer hash behind noise and random
// numbers, the 31-bit generator and the power-of-two helper of table sizes.
//
// Invariant: `makeNaN` is the one NaN whose bits (0x7FFFFFFFFFFFFFFF) the core
// writes out; the rounding functions are floor-based and differ from the
// virtual machine's round and ToInteger on purpose.
#pragma once

#include <cstdint>

#include "player/util/VmUtilities.h"

namespace player {

double makeNaN();
double makePositiveInfinity();
// Both take the double as its low and high 32-bit words.
int32_t infinitySign(uint32_t lowWord, uint32_t highWord);
bool isNaNValue(uint32_t lowWord, uint32_t highWord);

// NaN when y is 0 (either sign), else fmod(x, y).
double safeFmod(double x, double y);
double roundHalfUp(double x);         // floor(x + 0.5)
double truncateTowardZero(double x);  // floor of the magnitude, sign kept

// A 32-bit integer hash in wrapping arithmetic with arithmetic right shifts.
int32_t integerNoise(int32_t x);

// The smallest power of two not below n, and at least 2; n is at most 2^30.
uint32_t nextPowerOfTwo(uint32_t n);

// The generator is the virtual machine's record (register and tap mask);
// a register of 0 is seeded from the runtime's millisecond timer.
void randomSeed(RandomState& state);
// The next number from 0 to 2147483647.
int32_t randomNext(RandomState& state);

}  // namespace player
