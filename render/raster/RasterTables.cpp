// The one-time tables of the rasterizer; see RasterTables.h.
#include "render/raster/RasterTables.h"

#include <mutex>

namespace render {
namespace {

RasterTables g_tables;
std::once_flag g_tablesOnce;

void fillBilinearWeights(RasterTables* t) {
  for (uint32_t fx = 0; fx < 8; ++fx) {
    for (uint32_t fy = 0; fy < 8; ++fy) {
      const uint32_t raw[4] = {(8 - fx) * (8 - fy), fx * (8 - fy), (8 - fx) * fy, fx * fy};
      uint32_t* w = t->bilinearWeights[fx][fy];
      uint32_t sum = 0;
      int largest = 0;
      for (int i = 0; i < 4; ++i) {
        w[i] = (raw[i] + 4) >> 3;
        sum += w[i];
        if (w[i] > w[largest]) largest = i;
      }
      // The first largest weight absorbs the rounding so the entry sums to 8.
      w[largest] += 8 - sum;
    }
  }
}

void fillTables(RasterTables* t) {
  fillBilinearWeights(t);
  t->alphaReciprocals[0] = 0;
  for (uint32_t a = 1; a < 256; ++a) t->alphaReciprocals[a] = 65280 / a;
  t->stepReciprocals[0] = 0;
  for (uint32_t n = 1; n < 513; ++n) t->stepReciprocals[n] = (uint32_t(1) << 24) / n;
}

}  // namespace

const RasterTables& initRasterTables() {
  std::call_once(g_tablesOnce, [] { fillTables(&g_tables); });
  return g_tables;
}

}  // namespace render
