// The rasterizer's numeric tables, filled once per process and read-only
// afterwards: the bilinear sample weights, the alpha reciprocals that
// un-premultiply a channel and the step reciprocals of curve stepping.
//
// Invariant: every bilinear entry sums to exactly 8; the tables are complete
// before initRasterTables first returns, on any thread.
#pragma once

#include <cstdint>

namespace render {

struct RasterTables {
  // [fx][fy]: weights of (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1) for a
  // sample position whose fractions are fx / 8 and fy / 8.
  uint32_t bilinearWeights[8][8][4];
  // 65280 / a (entry 0 = 0): a premultiplied channel times the entry, shifted
  // right by 8, is the straight channel.
  uint32_t alphaReciprocals[256];
  // 2^24 / n (entry 0 = 0): the step size of n forward-difference steps.
  uint32_t stepReciprocals[513];
};

// Fills the tables on the first call (one std::call_once for the whole set)
// and returns them; safe from any thread, any number of times.
const RasterTables& initRasterTables();

}  // namespace render
