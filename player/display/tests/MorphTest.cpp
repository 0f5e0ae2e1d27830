// Morph interpolation: the rounding rule, the colour clamp of the ratio and
// the in-place conversion of matrix operands.
#include <gtest/gtest.h>

#include "player/display/Morph.h"

namespace player::test {
namespace {

// Passed to morphMatrix, this version selects floating-point form for the operands and the result;
// a null version selects fixed form.
struct Version8 : PlayerVersion {
  bool isVersion8OrLater() const override { return true; }
};

TEST(Morph, Color) {
  struct Case {
    int32_t ratio;
    uint32_t result;
  };
  const SRGB start = SRGB::fromWord(0x00000000), end = SRGB::fromWord(0xFFFFFFFF);
  // Ratios are 16.16, so 0x8000 is one half: 255 * 0.5 = 127.5 rounds to 0x80, and 0x4000 gives
  // 63.75, rounded to 0x40. The values just outside 0..0x10000 yield the end colours exactly.
  const Case cases[] = {{0x8000, 0x80808080}, {-1, 0x00000000}, {0x10001, 0xFFFFFFFF}, {0x4000, 0x40404040}};
  for (const Case& c : cases) {
    SRGB out;
    morphColor(start, end, c.ratio, &out);
    EXPECT_EQ(out.word(), c.result) << c.ratio;
  }
  RasterColor out;
  morphRasterColor({255, 0, 10, 200}, {0, 255, 10, 100}, 0x8000, &out);
  EXPECT_EQ(out.blue, 128);  // 255 - 127.5 rounds up
  // Rising from 0 also meets 127.5, so a half goes up whichever way the channel moves.
  EXPECT_EQ(out.green, 128);
  EXPECT_EQ(out.alpha, 150);
}

TEST(Morph, Rect) {
  SRECT out;
  morphRect({0, 100, 0, 100}, {20, 40, 20, 40}, 0x10000, &out);
  EXPECT_EQ(out.xmin, 20);
  EXPECT_EQ(out.xmax, 40);
  // Ratio 2 extrapolates: 100 + 2 * (40 - 100) = -20.
  morphRect({0, 100, 0, 100}, {20, 40, 20, 40}, 0x20000, &out);  // not clamped
  EXPECT_EQ(out.xmax, -20);
}

TEST(Morph, MatrixConvertsOperands) {
  MATRIX start = {0x10000, 0, 0, 0x10000, 0, 0, kFixedForm};
  MATRIX end = {floatToWord(3.0f), 0, 0, floatToWord(1.0f), 100, -100, kFloatForm};
  MATRIX out;
  // The operands differ in form, so end is rewritten as fixed before blending: a = (1 + 3) / 2 =
  // 2.0.
  morphMatrix(&start, &end, 0x8000, &out, nullptr);
  EXPECT_EQ(end.form, kFixedForm);
  EXPECT_EQ(out.form, kFixedForm);
  EXPECT_EQ(out.a, 0x20000);
  EXPECT_EQ(out.tx, 50);
  EXPECT_EQ(out.ty, -50);
  const Version8 v8;
  // Both operands enter fixed, as the first call left them, and are converted to float: a = 1 + (3
  // - 1) / 4 = 1.5.
  morphMatrix(&start, &end, 0x4000, &out, &v8);
  EXPECT_EQ(start.form, kFloatForm);
  EXPECT_EQ(end.form, kFloatForm);
  EXPECT_EQ(out.form, kFloatForm);
  EXPECT_EQ(wordToFloat(out.a), 1.5f);
  EXPECT_EQ(out.tx, 25);
}

}  // namespace
}  // namespace player::test
