// The rasterizer's one-time tables filled from several threads at once
// (run under the thread sanitizer too).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "render/geometry/Color.h"
#include "render/raster/RasterTables.h"

namespace player::test {
namespace {

TEST(RasterTables, FilledOnceFromManyThreads) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back(render::initRasterTables);
  for (std::thread& t : threads) t.join();
  const uint32_t* table = unpremultiplyTable();
  EXPECT_EQ(table[0], 0u);
  EXPECT_EQ(table[1], 65280u);
  EXPECT_EQ(table[2], 32640u);
  EXPECT_EQ(table[255], 256u);
}

}  // namespace
}  // namespace player::test
