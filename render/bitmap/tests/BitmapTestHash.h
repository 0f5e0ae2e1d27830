// The FNV-1a 64 hash of pixel words (each word's bytes in little-endian
// order) that fixtures/bitmap_oracle.py prints for its golden values.
#pragma once

#include <cstdint>

#include "render/raster/Canvas.h"

namespace render {

inline uint64_t pixelHash(Canvas& canvas) {
  uint64_t h = 0xCBF29CE484222325ull;
  const auto* words = reinterpret_cast<const uint32_t*>(canvas.getBits());
  for (int64_t i = 0; i < int64_t(canvas.width()) * canvas.height(); ++i)
    for (int32_t k = 0; k < 4; ++k) {
      h ^= (words[i] >> (8 * k)) & 0xFF;
      h *= 0x100000001B3ull;
    }
  return h;
}

}  // namespace render
