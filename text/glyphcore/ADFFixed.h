// The glyph core's 16.16 fixed-point arithmetic (65536 = 1.0 in a signed
// 32-bit word): the multiply, division with a status, square roots and
// reciprocal roots, unit vectors, sine and cosine at 1024 steps a turn, a
// power for values up to 1.0, and the conversions between IEEE single floats
// and 16.16 that every record exchanged with the core goes through.
//
// Invariant: results wrap to 32 bits exactly as the words do; nothing here
// overflows a signed type (sums and differences go through render's wrap
// helpers, products through 64 bits), and every rounding toward minus
// infinity is shiftRightFloor.
#pragma once

#include <cstdint>

#include "render/geometry/Geometry.h"

namespace text {

using player::wrapAbs;
using player::wrapAdd;
using player::wrapMul;
using player::wrapNeg;
using player::wrapSub;

inline constexpr int32_t kFixedOne = 0x10000;
inline constexpr int32_t kFixedHalf = 0x8000;
inline constexpr int32_t kFixedFraction = 0xFFFF;  // the fraction bits of a 16.16 value

// v / 2^shift rounded toward minus infinity (an arithmetic shift of the
// 64-bit value), kept to its low 32 bits.
inline int32_t shiftRightFloor(int64_t v, unsigned shift) { return static_cast<int32_t>(v >> shift); }

// The 16.16 product rounded toward minus infinity; a factor of exactly 1.0
// gives the other operand unchanged.
inline int32_t ADFFixedMul(int32_t a, int32_t b) { return shiftRightFloor(int64_t(a) * b, 16); }

// Leading zero bits of a word by the byte table (32 for 0).
int32_t ADFLeadingZeros(uint32_t word);

enum ADFDivStatus : uint32_t {
  kADFDivDone = 0,
  kADFDivOverflow = 1,   // the quotient is 32768.0 or more in magnitude
  kADFDivUnderflow = 2,  // the quotient's magnitude is below one unit
  kADFDivByZero = 3,
};
// a / b in 16.16, its magnitude truncated; 0 with a non-zero status when it
// cannot be had. The divisor is tested first, so 0 / 0 is status 3.
int32_t ADFFixedDiv(int32_t a, int32_t b, uint32_t* status);

// 1 / sqrt(w / 2^32) in 2.30 for w >= 2^30 (one of the two top bits set).
uint32_t ADFRSqrtCore(uint32_t w);
// 1 / sqrt(x) for x > 0 in 16.16: in 16.16, and in 20.12 (INT32_MAX for 0).
int32_t ADFFixedRSqrt(int32_t x);
int32_t ADFFixedRSqrt12(int32_t x);
// About sqrt(x) x 2^(46 - n), rounded down; 0 for x = 0.
uint32_t ADFFixedSqrtBits(uint32_t x, int32_t n);
// sqrt of a 16.16 value, and of a 24.8 value, in 16.16.
inline int32_t ADFFixedSqrt(int32_t x) { return static_cast<int32_t>(ADFFixedSqrtBits(uint32_t(x), 38)); }
inline int32_t ADFFixedSqrt8(int32_t x) { return static_cast<int32_t>(ADFFixedSqrtBits(uint32_t(x), 34)); }

// The unit vector of (x, y) in 16.16, negative components rounded toward
// minus infinity; returns 0 and leaves the outputs alone for (0, 0).
int ADFNormalizeVector(int32_t x, int32_t y, int32_t* outX, int32_t* outY);

// Sine and cosine of an angle in 16.16 radians, by the quarter-wave table.
int32_t ADFFixedSin(int32_t angle);
int32_t ADFFixedCos(int32_t angle);

// x^y for x in (0, 1.0] and y >= 0 (16.16), at most 1.0.
int32_t ADFFixedPow(int32_t x, int32_t y);

// Float to 16.16, truncating toward zero: zeros, denormals, magnitudes of
// 32768.0 and more, infinities and NaN do not survive (they give 0 or the
// low 31 bits of the shifted mantissa).
int32_t ADFFloatToFixed(float value);
// 16.16 to float, dropped bits truncated; exact below 256.0 in magnitude.
float ADFFixedToFloat(int32_t value);

// floor(65536 / n) for n in 1..511, 0 for n = 0: the reciprocal table of the
// curve subdivision and the colour filter.
int32_t ADFReciprocal(uint32_t n);
// The segment count of a curve whose squared deviation from its chord is
// index / 32 grid units squared, index in 0..1023: floor(sqrt(5 sqrt(index
// / 32))) + 1, 1 to 6.
int32_t ADFCurveSegmentsFromTable(uint32_t index);

// v + 0.5 with the fraction cleared: the nearest whole value.
inline int32_t ADFFixedNearest(int32_t v) {
  return static_cast<int32_t>(uint32_t(wrapAdd(v, kFixedHalf)) & 0xFFFF0000u);
}

}  // namespace text
