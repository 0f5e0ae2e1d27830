// Fixed-point trigonometry in degrees for rotations of display objects:
// sine and cosine from a quarter-degree table with linear interpolation, and
// the arc tangents from a ten-node polynomial, all in integer arithmetic.
//
// Angles carry b fraction bits (b from 0 to 20, so 360 degrees fits 32 bits);
// results carry c fraction bits: up to 30 for sine and cosine, and as many as
// the largest result fits in 32 bits for the arc tangents (45 degrees: 25,
// 90 degrees: 24, 180 degrees: 23). The display code uses 16.16 throughout.
#pragma once

#include <cstdint>

namespace player {

// floor(2^31 sin(i/4 degrees)); entry 360 is exactly 2^31 and the entries
// after it fall again. Only entries 0 to 361 are read.
extern const uint32_t quarterDegreeSineTable[512];

int32_t fixedSinDegrees(int32_t angle, int b, int c);
int32_t fixedCosDegrees(int32_t angle, int b, int c);
// The sine of an angle from 0 to 90 degrees.
int32_t sineTableLookup(int32_t angle, int b, int c);

// The arc tangent in degrees of a value from 0 to 1.
int32_t atanPolynomial(int32_t value, int b, int c);
// The arc tangent in degrees, from -90 to 90.
int32_t fixedAtanDegrees(int32_t value, int b, int c);
// The angle of the vector (x, y) in degrees, from -180 to 180; the ratio y/x
// is formed with b fraction bits.
int32_t fixedAtan2Degrees(int32_t y, int32_t x, int b, int c);

}  // namespace player
