// The one-time tables: bilinear weights, alpha and step reciprocals.
#include "render/raster/RasterTables.h"

#include <gtest/gtest.h>

namespace render::test {
namespace {

TEST(RasterTables, BilinearWeightsRoundToEighthsThatSumToEight) {
  const RasterTables& t = initRasterTables();
  // The products for 1,2 are 42, 6, 14 and 2; over 8 they round to 5, 1, 2, 0. Entry 1 grows with
  // fx, entry 2 with fy.
  struct Row {
    int fx, fy;
    uint32_t w[4];
  } rows[] = {{0, 0, {8, 0, 0, 0}}, {4, 4, {2, 2, 2, 2}}, {1, 1, {6, 1, 1, 0}},
              {1, 2, {5, 1, 2, 0}}, {7, 7, {0, 1, 1, 6}}, {0, 4, {4, 0, 4, 0}}};
  for (const Row& r : rows) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(t.bilinearWeights[r.fx][r.fy][i], r.w[i]) << r.fx << "," << r.fy;
  }
  // Rounding each weight alone can miss the sum: 2,2 gives 4.5, 1.5, 1.5, 0.5, or 10 when halves
  // go up.
  for (int fx = 0; fx < 8; ++fx) {
    for (int fy = 0; fy < 8; ++fy) {
      const uint32_t* w = t.bilinearWeights[fx][fy];
      EXPECT_EQ(w[0] + w[1] + w[2] + w[3], 8u) << fx << "," << fy;
    }
  }
}

TEST(RasterTables, Reciprocals) {
  const RasterTables& t = initRasterTables();
  EXPECT_EQ(&t, &initRasterTables());
  // Alpha entries are 65280 / index, step entries 2^24 / index rounded down, so step 3 gives
  // 5592405; index 0, with no quotient, holds 0.
  struct Row {
    const uint32_t* table;
    int index;
    uint32_t value;
  } rows[] = {
      {t.alphaReciprocals, 0, 0},       {t.alphaReciprocals, 1, 65280},  {t.alphaReciprocals, 2, 32640},
      {t.alphaReciprocals, 128, 510},   {t.alphaReciprocals, 255, 256},  {t.stepReciprocals, 0, 0},
      {t.stepReciprocals, 1, 1u << 24}, {t.stepReciprocals, 3, 5592405}, {t.stepReciprocals, 512, 32768}};
  for (const Row& r : rows) EXPECT_EQ(r.table[r.index], r.value) << r.index;
}

}  // namespace
}  // namespace render::test
