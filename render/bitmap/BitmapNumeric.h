// The small arithmetic routines of the bitmap engine: the seeded generator
// behind noise, perlinNoise and pixelDissolve, the bit length that sizes the
// dissolve walk, floodFill's pixel test, the clamp of device points to the
// 16-bit range of edge coordinates and the row conversion of 32-bit pixels
// into RGB 555 bitmaps that the image decoders use.
//
// Invariant: everything here is stateless integer arithmetic with defined
// overflow, so the same seed gives the same pixels on every host; a
// generator state is kept by its caller and stays in 1 .. 2^31 - 2.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/geometry/Geometry.h"

namespace render {

// The generator state for a script-supplied seed, in 1 .. 2^31 - 2: a
// positive seed itself (2^31 - 1 becomes 2^31 - 2), otherwise
// 1 - (seed rem (2^31 - 2)) with the remainder taking the seed's sign.
int32_t normalizeRandomSeed(int32_t seed);

// 16807 * state mod (2^31 - 1) by Schrage's method in 32-bit arithmetic;
// the next state and the value drawn. state must be normalised.
inline int32_t parkMillerNext(int32_t state) {
  const int32_t x = 16807 * (state % 127773) - 2836 * (state / 127773);
  return x <= 0 ? x + 0x7FFFFFFF : x;
}

// The number of binary digits of v (0 for 0); v must not be negative.
int32_t bitLength(int32_t v);

// floodFill's test: (x, y) lies in rect and its stored word equals
// oldColour and differs from fillColour. pixels is pixel (0, 0) and stride
// the signed row step in words; nothing is read outside rect.
inline bool floodFillPixelTest(const player::SRECT& rect, const uint32_t* pixels, int32_t x, int32_t y,
                               ptrdiff_t stride, uint32_t fillColour, uint32_t oldColour) {
  if (x < rect.xmin || x >= rect.xmax || y < rect.ymin || y >= rect.ymax) return false;
  const uint32_t w = pixels[ptrdiff_t(y) * stride + x];
  return w == oldColour && w != fillColour;
}

// Each coordinate cut to -32767 .. 32767.
void clampPointTo16Bit(player::SPOINT* point);

// count 32-bit opaque pixels of source into RGB 555 at destination through
// the conversion table's 555-from-32-bit entry, dithered from (row,
// column); nothing when the table has no such entry.
void convertRowTo555(int32_t row, int32_t column, int32_t count, const uint32_t* source,
                     uint16_t* destination);

}  // namespace render
