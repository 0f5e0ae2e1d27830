// The generator, bit length, point clamp and 555 row conversion. See
// BitmapNumeric.h.
#include "render/bitmap/BitmapNumeric.h"

#include <algorithm>

#include "render/raster/PixelFormats.h"

namespace render {

int32_t normalizeRandomSeed(int32_t seed) {
  if (seed > 0) return seed == 0x7FFFFFFF ? 0x7FFFFFFE : seed;
  // The remainder takes the seed's sign, so the result stays positive: 0 gives 1, -5 gives 6, and
  // the lowest int32 leaves remainder -2 and gives 3.
  return 1 - seed % 0x7FFFFFFE;
}

int32_t bitLength(int32_t v) {
  int32_t bits = 0;
  // The shift is on an unsigned copy, so zeros come in from the top and the loop ends; 8 takes
  // four shifts.
  for (uint32_t u = uint32_t(v); u != 0; u >>= 1) ++bits;
  return bits;
}

void clampPointTo16Bit(player::SPOINT* point) {
  point->x = std::clamp<int32_t>(point->x, -32767, 32767);
  point->y = std::clamp<int32_t>(point->y, -32767, 32767);
}

void convertRowTo555(int32_t row, int32_t column, int32_t count, const uint32_t* source,
                     uint16_t* destination) {
  const PixelBlit blit = pixelBlit(kFormat555, kFormat32Opaque);
  if (!blit || count < 1) return;
  blit({destination, source, count, row, column});
}

}  // namespace render
