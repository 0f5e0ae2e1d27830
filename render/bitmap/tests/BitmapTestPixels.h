// Pixel helpers of the bitmap tests: the words of a 32-bit canvas and the
// reference halving that the mip-level and reduced-decode cases compare
// against.
#pragma once

#include <cstdint>

#include "render/raster/Canvas.h"

namespace render {

// The pixels of a 32-bit canvas as words, top row first.
inline uint32_t* words(Canvas& canvas) { return reinterpret_cast<uint32_t*>(canvas.getBits()); }

// The reference halving: each channel the average of a 2x2 block, rounded down.
inline uint32_t averageOfFour(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8)
    out |= ((((a >> s) & 0xff) + ((b >> s) & 0xff) + ((c >> s) & 0xff) + ((d >> s) & 0xff)) >> 2) << s;
  return out;
}

}  // namespace render
