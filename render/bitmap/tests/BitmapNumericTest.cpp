// The generator's seeds and sequence, the bit length, floodFill's pixel
// test, the 16-bit point clamp and the 555 row conversion.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/bitmap/BitmapNumeric.h"

namespace render {
namespace {

TEST(BitmapNumeric, SeedsNormaliseIntoTheGeneratorsRange) {
  const struct {
    int32_t seed, state;
  } cases[] = {{0, 1},
               {-1, 2},
               {5, 5},
               {0x7FFFFFFF, 0x7FFFFFFE},
               {0x7FFFFFFE, 0x7FFFFFFE},
               {-0x7FFFFFFE, 1},
               {-0x7FFFFFFD, 0x7FFFFFFE},
               {INT32_MIN, 3}};
  for (const auto& c : cases) EXPECT_EQ(normalizeRandomSeed(c.seed), c.state) << c.seed;
}

TEST(BitmapNumeric, ParkMillerIsTheMinimalStandardGenerator) {
  EXPECT_EQ(parkMillerNext(1), 16807);
  EXPECT_EQ(parkMillerNext(16807), 282475249);
  // The published check of the minimal standard: the 10,000th value from 1.
  int32_t state = 1;
  for (int32_t i = 0; i < 10000; ++i) state = parkMillerNext(state);
  EXPECT_EQ(state, 1043618065);
  // Schrage's method equals the 64-bit product and stays in range at the ends.
  for (int32_t s : {1, 2, 127772, 127773, 127774, 0x3FFFFFFF, 0x7FFFFFFD, 0x7FFFFFFE}) {
    const int32_t next = parkMillerNext(s);
    EXPECT_EQ(next, int32_t(int64_t(s) * 16807 % 0x7FFFFFFF)) << s;
    EXPECT_GE(next, 1);
    EXPECT_LE(next, 0x7FFFFFFE);
  }
}

TEST(BitmapNumeric, BitLengthCountsBinaryDigits) {
  const int32_t cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {255, 8}, {256, 9}, {0x7FFFFFFF, 31}};
  for (const auto& c : cases) EXPECT_EQ(bitLength(c[0]), c[1]) << c[0];
}

TEST(BitmapNumeric, FloodFillTestReadsOnlyInsideItsRectangle) {
  // A 3 x 2 bitmap in a buffer of rows of 4 words; reads outside the
  // rectangle would touch the poisoned padding (or leave the buffer).
  std::vector<uint32_t> pixels = {7, 7, 9, 0xDEAD, 7, 9, 7, 0xDEAD};
  const player::SRECT rect{0, 3, 0, 2};
  EXPECT_TRUE(floodFillPixelTest(rect, pixels.data(), 0, 0, 4, 9, 7));
  EXPECT_FALSE(floodFillPixelTest(rect, pixels.data(), 2, 0, 4, 1, 7));       // not the old colour
  EXPECT_FALSE(floodFillPixelTest(rect, pixels.data(), 0, 0, 4, 7, 7));       // equal to both colours
  EXPECT_FALSE(floodFillPixelTest(rect, pixels.data(), 3, 0, 4, 1, 0xDEAD));  // x = xmax
  EXPECT_FALSE(floodFillPixelTest(rect, pixels.data(), 0, 2, 4, 1, 7));       // y = ymax, not read
  EXPECT_FALSE(floodFillPixelTest(rect, pixels.data(), -1, 0, 4, 1, 7));
  // A bottom-up bitmap: row 0 last in memory, a negative stride.
  EXPECT_TRUE(floodFillPixelTest(rect, pixels.data() + 4, 2, 1, -4, 1, 9));
}

TEST(BitmapNumeric, PointsClampToTheSymmetric16BitRange) {
  const struct {
    player::SPOINT in, out;
  } cases[] = {{{40000, -40000}, {32767, -32767}},
               {{-32768, 32768}, {-32767, 32767}},
               {{INT32_MIN, INT32_MAX}, {-32767, 32767}},
               {{-12, 34}, {-12, 34}}};
  for (const auto& c : cases) {
    player::SPOINT p = c.in;
    clampPointTo16Bit(&p);
    EXPECT_EQ(p.x, c.out.x);
    EXPECT_EQ(p.y, c.out.y);
  }
}

TEST(BitmapNumeric, RowsConvertTo555AndEmptyRunsWriteNothing) {
  const std::vector<uint32_t> source = {0xFFFFFFFF, 0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  std::vector<uint16_t> row(6, 0xABCD);
  convertRowTo555(0, 0, 5, source.data(), row.data());
  EXPECT_EQ(row[0], 0x7FFF);
  EXPECT_EQ(row[1], 0x0000);
  EXPECT_EQ(row[2], 0x7C00);
  EXPECT_EQ(row[3], 0x03E0);
  EXPECT_EQ(row[4], 0x001F);
  EXPECT_EQ(row[5], 0xABCD);  // past the count
  std::vector<uint16_t> untouched(2, 0x1234);
  convertRowTo555(3, 1, 0, source.data(), untouched.data());
  EXPECT_EQ(untouched[0], 0x1234);
}

}  // namespace
}  // namespace render
