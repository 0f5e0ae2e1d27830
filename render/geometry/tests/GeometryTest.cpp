// Rectangles, points and matrices: the fixed-point tables, the rectangle
// edge cases, inversion and rounding, and the 32-bit limits (run under
// UBSan by the asan preset).
#include <gtest/gtest.h>

#include <climits>

#include "render/geometry/Geometry.h"

namespace player::test {
namespace {

// Passing this player selects the float matrix form; the tests pass nullptr where they want the
// fixed form.
struct Version8 : PlayerVersion {
  bool isVersion8OrLater() const override { return true; }
};
const Version8 kVersion8;

TEST(FixedArithmetic, MulAndDivTables) {
  struct Case {
    int32_t x, y, mul;
  };
  // Halves round upwards, not away from zero: 0.5 becomes 1 but -0.5 becomes 0. The third row is
  // 1.5 · 1.5 = 2.25 in 16.16.
  const Case muls[] = {{1, 0x8000, 1}, {-1, 0x8000, 0}, {0x18000, 0x18000, 0x24000}, {0x10000, -5, -5}};
  for (const Case& c : muls) EXPECT_EQ(fixedMul(c.x, c.y), c.mul) << c.x << " * " << c.y;
  // Quotients round to nearest: 65536/3 = 21845.33 goes down and 131072/3 = 43690.67 goes up.
  EXPECT_EQ(fixedDiv(1, 3), 21845);
  EXPECT_EQ(fixedDiv(2, 3), 43691);
  EXPECT_EQ(fixedDiv(INT32_MAX, 1), INT32_MAX);  // saturates
  EXPECT_EQ(fixedDiv(INT32_MIN, 1), INT32_MIN);
  EXPECT_EQ(fixedDiv(INT32_MIN, -1), INT32_MAX);
}

TEST(FixedArithmetic, Int32LimitsWrap) {
  EXPECT_EQ(fixedMul(INT32_MIN, INT32_MIN), 0);  // 2^46 wraps to 0 in 32 bits
  EXPECT_EQ(fixedMul(INT32_MAX, INT32_MAX),
            int32_t(0xffff0000u));  // (2^31 - 1)^2 >> 16 = 2^46 - 2^16, wrapped
  // Both x edges pass the limit together and land on INT32_MIN + 8 and + 9, so they stay in order
  // and the rectangle is not emptied.
  SRECT r = {INT32_MAX - 1, INT32_MAX, INT32_MIN, INT32_MIN + 1};
  rectOffset(10, -10, &r);  // wraps, then left alone by validation
  EXPECT_EQ(r.xmin, int32_t(uint32_t(INT32_MAX - 1) + 10));
  // These results are not compared; the calls are here to run the wrapping arithmetic at its
  // limits under the sanitizer.
  SRECT s = {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX};
  rectScale(&s, 3);
  rectOutset(INT32_MAX, &s);
  rectInset(INT32_MIN, &s);
  // The bound holds for any int32, so this line checks only that the computation runs without
  // undefined overflow.
  EXPECT_GE(pointLength({INT32_MIN, INT32_MIN}), INT32_MIN);
  EXPECT_EQ(pointLength({INT32_MAX, 0}), INT32_MAX);
  EXPECT_GE(rectsDistance({INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
                          {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}),
            INT32_MIN);
  SRECT target = {INT32_MIN, INT32_MAX, 0, 1};
  rectMapGrowth({0, 1, 0, 1}, {INT32_MIN, INT32_MAX, -1, 2}, &target);
  MATRIX m = {INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, kFixedForm};
  MATRIX inv;
  matrixInvert(m, &inv, nullptr);
  SPOINT p;
  matrixTransformPoint(m, {INT32_MAX, INT32_MIN}, &p);
  // Both products are positive, the second from two negative factors, so both coordinates saturate
  // at the upper limit.
  MATRIX huge = {floatToWord(1e30f), 0, 0, floatToWord(-1e30f), 0, 0, kFloatForm};
  matrixTransformPoint(huge, {INT32_MAX, INT32_MIN}, &p);
  EXPECT_EQ(p.x, INT32_MAX);
  EXPECT_EQ(p.y, INT32_MAX);
  EXPECT_EQ(roundToInt(std::numeric_limits<double>::quiet_NaN()), 0);
  MATRIX fromDoubles = {0, 0, 0, 0, 0, 0, kFixedForm};
  // 1e12 is far outside 16.16 and saturates on its own side, while ±0.5 converts exactly to
  // ±32768.
  matrixSetFromDoubles(&fromDoubles, 1e12, -1e12, 0.5, -0.5, 0, 0);
  EXPECT_EQ(fromDoubles.a, INT32_MAX);
  EXPECT_EQ(fromDoubles.b, INT32_MIN);
  EXPECT_EQ(fromDoubles.c, 32768);
  EXPECT_EQ(fromDoubles.d, -32768);
}

TEST(LengthTable, EntriesAndPointLength) {
  // Entry 0 is 2^20 for a ratio of 0, entry 16 is 2^20 · sqrt(1 + 1/16), and entry 64 is 2^20 ·
  // sqrt(2).
  EXPECT_EQ(lengthTable[0], 1048576u);
  EXPECT_EQ(lengthTable[16], 1080847u);
  EXPECT_EQ(lengthTable[64], 1482910u);
  EXPECT_EQ(lengthTable[65], lengthTable[64]);
  struct Case {
    SPOINT v;
    int32_t length;
  };
  // The diagonal case is 141.42 rounded to 141; the others check that signs do not matter and that
  // a zero vector has length 0.
  const Case cases[] = {{{3, 4}, 5}, {{0, -7}, 7}, {{0, 0}, 0}, {{100, 100}, 141}, {{-2000, 0}, 2000}};
  for (const Case& c : cases) EXPECT_EQ(pointLength(c.v), c.length) << c.v.x << "," << c.v.y;
  // The approximation is the sum less half the smaller side, halved in integers: 3/2 is 1, hence 6
  // where the exact length is 5.
  EXPECT_EQ(vectorApproxLength({3, 4}), 6);  // 7 - 3/2
  EXPECT_EQ(pointDistance({10, 10}, {13, 14}), 5);
}

TEST(Rect, EdgeCases) {
  SRECT out;
  // Edges are inclusive, so rectangles that touch share a strip of zero width, which is not the
  // empty rectangle.
  rectIntersect({0, 100, 0, 50}, {100, 200, 0, 50}, &out);
  EXPECT_EQ(out.xmin, 100);
  EXPECT_EQ(out.xmax, 100);
  // The larger xmin is 20 and the smaller xmax 10; validation turns such inverted edges into the
  // empty rectangle.
  rectIntersect({0, 10, 0, 10}, {20, 30, 0, 10}, &out);
  EXPECT_TRUE(rectIsEmpty(out));

  SRECT r = {0, 10, 0, 10};
  // The edges cross, 0 + 6 = 6 against 10 - 6 = 4, so nothing is left.
  rectInset(6, &r);
  EXPECT_TRUE(rectIsEmpty(r));
  r = {0, 10, 0, 10};
  // Scaling does not swap the edges: a negative factor gives xmin 0 and xmax -10, which validation
  // empties.
  rectScale(&r, -1);
  EXPECT_TRUE(rectIsEmpty(r));
  r = {5, 5, 7, 7};
  rectScale(&r, -1);  // a single point survives
  EXPECT_EQ(r.xmin, -5);
  rectSetEmpty(&r);
  // The empty marker must not move, since a shifted xmin would no longer be recognised as empty.
  rectOffset(3, 3, &r);
  EXPECT_EQ(r.xmin, kEmptyCoord);
  EXPECT_EQ(r.ymax, kEmptyCoord);

  SRECT empty;
  rectSetEmpty(&empty);
  // An empty operand has to be skipped, or its large coordinates would win the maximum and stretch
  // xmax and ymax to kEmptyCoord.
  rectUnion(empty, {1, 2, 3, 4}, &out);
  EXPECT_EQ(out.xmin, 1);
  EXPECT_EQ(out.ymax, 4);

  SPOINT p;
  // Index 9 is the centre. Index 6 below has a halved x and index 0 is the corner (xmin, ymax).
  rectGetPoint({0, 10, 20, 40}, 9, &p);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 30);
  rectGetPoint({-3, 0, 0, 0}, 6, &p);
  EXPECT_EQ(p.x, -2);  // floor of -1.5
  rectGetPoint({0, 10, 20, 40}, 0, &p);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 40);

  EXPECT_TRUE(rectsOverlap({0, 10, 0, 10}, {10, 20, 10, 20}));  // touching counts
  EXPECT_FALSE(rectsOverlap(empty, {0, 10, 0, 10}));
  EXPECT_TRUE(rectsNearlyEqual(empty, empty, 0));
  // No tolerance makes an empty rectangle nearly equal to one that is not empty.
  EXPECT_FALSE(rectsNearlyEqual(empty, {0, 0, 0, 0}, 1000));
  // The gaps are 13 - 10 = 3 in x and 14 - 10 = 4 in y, giving a distance of 5.
  EXPECT_EQ(rectsDistance({0, 10, 0, 10}, {13, 20, 14, 20}), 5);
  EXPECT_EQ(rectDiagonal({0, 3, 0, 4}), 5);

  // Growth is scaled by target size over reference size, here 100/10. The 5 added on each x side
  // becomes 50, the unmoved ymin adds 0, and the 10 added at ymax becomes 100.
  SRECT target = {0, 100, 0, 100};
  rectMapGrowth({10, 20, 10, 20}, {5, 25, 10, 30}, &target);  // ref width 10, grows 5 each side
  EXPECT_EQ(target.xmin, -50);
  EXPECT_EQ(target.xmax, 150);
  EXPECT_EQ(target.ymin, 0);
  EXPECT_EQ(target.ymax, 200);
}

TEST(Point, NormalizeAndPolar) {
  SPOINT v = {3, 4};
  pointNormalize(&v, 10);
  EXPECT_EQ(v.x, 6);
  EXPECT_EQ(v.y, 8);
  // 2 · 100000² is 2·10^10. Scaling to length 141 gives about 99.7 on each axis, hence the
  // tolerance of 1.
  v = {100000, 100000};  // the squared length leaves int32: the fixed path
  pointNormalize(&v, 141);
  EXPECT_NEAR(v.x, 100, 1);
  // A zero vector has no direction and must stay zero instead of being divided by its length.
  v = {0, 0};
  pointNormalize(&v, 10);
  EXPECT_EQ(v.x, 0);
  SPOINT p;
  // The radius is a plain integer, the shifts cancelling to 100, while the angle is in 16.16
  // degrees. At 90 degrees the offset goes along +y: 20 + 100 = 120.
  pointFromPolar(&p, 100 << 16 >> 16, 90 << 16, {10, 20});
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 120);
  // The angle is that of the first point seen from the second.
  EXPECT_EQ(pointAngle({0, 10}, {0, 0}), 90 << 16);
}

TEST(Matrix, RotationAndForms) {
  MATRIX m;
  // The cosine at 90 degrees comes out as a tiny negative number, not 0, while the sine is exactly
  // 1. The narrow tolerance pins that residue, so a change in how the angle is converted shows up
  // here.
  matrixSetRotation(90.0f, &m);
  EXPECT_TRUE(matrixIsFloat(m));
  EXPECT_LT(wordToFloat(m.a), 0.0f);
  EXPECT_NEAR(wordToFloat(m.a), -2.05e-10f, 1e-11f);
  EXPECT_EQ(wordToFloat(m.a), wordToFloat(m.d));
  EXPECT_EQ(wordToFloat(m.b), 1.0f);
  EXPECT_EQ(wordToFloat(m.c), -1.0f);

  matrixSetIdentity(&m, nullptr);
  EXPECT_EQ(m.a, 0x10000);
  EXPECT_FALSE(matrixIsFloat(m));
  matrixSetIdentity(&m, &kVersion8);
  EXPECT_EQ(wordToFloat(m.a), 1.0f);
  EXPECT_EQ(m.form, kFloatForm);

  matrixSetFixedScale(0x8000, 0x8000, &m);
  struct Case {
    int32_t x, mapped;
  };
  // Scaling by one half gives 1.5, -1.5 and 0.5, which round upwards to 2, -1 and 1.
  for (const Case& c : {Case{3, 2}, Case{-3, -1}, Case{1, 1}}) {
    SPOINT p;
    matrixTransformPoint(m, {c.x, 0}, &p);
    EXPECT_EQ(p.x, c.mapped) << c.x;
  }
  // A matrix that collapses everything still gives length 1, not 0.
  matrixSetFixedScale(0, 0, &m);
  EXPECT_EQ(matrixTransformLength(m, 20), 1);
  matrixSetFixedScale(0x20000, 0x20000, &m);
  EXPECT_EQ(matrixTransformLength(m, 20), 40);

  MATRIX f = {0x10000, 0, 0, 0x10000, 5, 6, kFixedForm};
  // The setter keeps the matrix's form, so 2.5 is stored as 2.5 · 65536 = 0x28000. The value is
  // exact in both forms and survives the conversions below.
  matrixSetA(&f, 2.5);
  EXPECT_EQ(f.a, 0x28000);
  EXPECT_DOUBLE_EQ(matrixGetA(f), 2.5);
  matrixToFloat(&f);
  EXPECT_EQ(wordToFloat(f.a), 2.5f);
  matrixToFixed(&f);
  EXPECT_EQ(f.a, 0x28000);
}

TEST(Matrix, Invert) {
  MATRIX out;
  MATRIX id;
  matrixSetIdentity(&id, nullptr);
  ASSERT_TRUE(matrixInvert(id, &out, nullptr));
  EXPECT_EQ(out.a, 0x10000);
  EXPECT_EQ(out.d, 0x10000);
  EXPECT_EQ(out.form, kFixedForm);

  // With a zero determinant the call returns false but still writes out: an identity whose
  // translation is 0, not the source's 7.
  const MATRIX zero = {0, 0, 0, 0, 7, 7, kFixedForm};
  EXPECT_FALSE(matrixInvert(zero, &out, nullptr));
  EXPECT_EQ(out.a, 0x10000);
  EXPECT_EQ(out.tx, 0);
  EXPECT_FALSE(matrixInvert(zero, &out, &kVersion8));
  EXPECT_EQ(out.form, kFloatForm);  // the failed invert leaves the player's identity

  // The determinant, 1e-40, is below the smallest normal float and is refused like a zero one.
  const MATRIX subnormal = {floatToWord(1e-40f), 0, 0, floatToWord(1.0f), 0, 0, kFloatForm};
  EXPECT_FALSE(matrixInvert(subnormal, &out, nullptr));
  // The determinant is 2 · 2 - 4 · 1 = 0 although no entry is zero.
  const MATRIX singular = {floatToWord(2.0f), floatToWord(4.0f), floatToWord(1.0f), floatToWord(2.0f), 0, 0,
                           kFloatForm};
  EXPECT_FALSE(matrixInvert(singular, &out, nullptr));

  // Fixed general case and float case: m × inverse maps points back.
  const MATRIX fixedSkew = {0x20000, 0x8000, -0x4000, 0x18000, 300, -200, kFixedForm};
  const MATRIX floatSkew = {
      floatToWord(2.0f), floatToWord(0.5f), floatToWord(-0.25f), floatToWord(1.5f), 300, -200, kFloatForm};
  for (const MATRIX& m : {fixedSkew, floatSkew}) {
    ASSERT_TRUE(matrixInvert(m, &out, nullptr));
    EXPECT_EQ(out.form, m.form);
    SPOINT p;
    // The point goes to (2000 + 175 + 300, 500 - 1050 - 200) = (2475, -750). The second call has p
    // as both input and output, so both coordinates must be read before either is written.
    matrixTransformPoint(m, {1000, -700}, &p);
    matrixTransformPoint(out, p, &p);
    EXPECT_NEAR(p.x, 1000, 1);
    EXPECT_NEAR(p.y, -700, 1);
  }
}

TEST(Matrix, ConcatConvertsOperandsInPlace) {
  MATRIX fixed = {0x20000, 0, 0, 0x20000, 10, 20, kFixedForm};
  MATRIX flt = {floatToWord(0.5f), 0, 0, floatToWord(0.5f), 1, 2, kFloatForm};
  MATRIX out;
  // One float operand makes the whole product float, and the fixed operand is rewritten. Code that
  // still needs its fixed words must pass a copy.
  matrixConcat(&fixed, &flt, &out);
  EXPECT_EQ(fixed.form, kFloatForm);
  EXPECT_EQ(wordToFloat(fixed.a), 2.0f);
  EXPECT_EQ(out.form, kFloatForm);
  EXPECT_EQ(wordToFloat(out.a), 1.0f);
  EXPECT_EQ(out.tx, 6);   // 10 · 0.5 + 1
  EXPECT_EQ(out.ty, 12);  // 20 · 0.5 + 2

  MATRIX a = {0x10000, 0x10000, 0, 0x10000, 100, 0, kFixedForm};  // x shear
  MATRIX b = {0, 0x10000, -0x10000, 0, 0, 0, kFixedForm};         // a right angle
  matrixConcat(&a, &b, &a);                                       // out may be the first operand
  SPOINT p;
  // This also pins the order, first operand applied first: the other way round (1, 0) would go to
  // (0, 1) and then (100, 1).
  matrixTransformPoint(a, {1, 0}, &p);  // (1, 0) -> (101, 1) -> (-1, 101)
  EXPECT_EQ(p.x, -1);
  EXPECT_EQ(p.y, 101);

  MATRIX half = {floatToWord(0.5f), 0, 0, floatToWord(0.5f), 0, 0, kFloatForm};
  MATRIX odd = {0x10000, 0, 0, 0x10000, 5, 5, kFixedForm};
  matrixConcatFloat(odd, half, &out, true);
  EXPECT_EQ(out.tx, 3);  // 2.5 rounds up
  matrixConcatFloat(odd, half, &out, false);
  EXPECT_EQ(out.tx, 2);             // 2.5 rounds to even
  EXPECT_EQ(odd.form, kFixedForm);  // the float product leaves its inputs alone

  MATRIX m1 = {floatToWord(1.0f), 0, 0, floatToWord(1.0f), 0, 0, kFloatForm};
  // The entry is 8/65536 above one, within the tolerance of 16, which is given in 16.16 units even
  // when the comparison is done in floats.
  MATRIX m2 = {0x10000 + 8, 0, 0, 0x10000, 0, 0, kFixedForm};
  EXPECT_TRUE(matrixNearlyEqual(m1, &m2, 16));
  EXPECT_EQ(m2.form, kFloatForm);
}

TEST(Matrix, Predicates) {
  struct Case {
    MATRIX m;
    bool nearIdentity, positiveScale, nonRectilinear;
  };
  // Near-identity allows a difference of 16/65536 inclusive and ignores the translation: 16
  // passes, 17 fails, and 1.0002 is about 13 units off. An axis swap still maps rectangles to
  // rectangles, so it is not non-rectilinear.
  const Case cases[] = {
      {{0x10000 + 16, -16, 16, 0x10000 - 16, 99, 99, kFixedForm}, true, true, true},
      {{0x10000 + 17, 0, 0, 0x10000, 0, 0, kFixedForm}, false, true, false},
      {{0, 0x10000, 0x10000, 0, 0, 0, kFixedForm}, false, false, false},  // an axis swap
      {{floatToWord(1.0002f), 0, 0, floatToWord(1.0f), 0, 0, kFloatForm}, true, true, false},
      {{floatToWord(-1.0f), 0, 0, floatToWord(1.0f), 0, 0, kFloatForm}, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matrixIsNearIdentity(c.m), c.nearIdentity) << c.m.a;
    EXPECT_EQ(matrixIsPositiveScale(c.m), c.positiveScale) << c.m.a;
    EXPECT_EQ(matrixIsNonRectilinear(c.m), c.nonRectilinear) << c.m.a;
  }
}

TEST(Matrix, ScaleRotationAndRectToRect) {
  MATRIX m;
  matrixSetRotationFixed(30 << 16, &m);
  // Only a and b, the image of the x axis, are doubled. The expected scale is therefore 2 by 1
  // with the 30 degree rotation unchanged.
  m.a = fixedMul(m.a, 0x20000), m.b = fixedMul(m.b, 0x20000);
  SPOINT scale;
  int32_t rotation;
  uint8_t skewed = 9;
  matrixGetScaleRotation(m, &scale, &rotation, &skewed);
  EXPECT_NEAR(scale.x, 0x20000, 64);
  EXPECT_NEAR(scale.y, 0x10000, 64);
  EXPECT_NEAR(rotation, 30 << 16, 1 << 8);
  EXPECT_EQ(skewed, 0);
  // The y axis maps to (1, 1), which is not perpendicular to the x axis's (1, 0), so the matrix is
  // reported as skewed.
  MATRIX shear = {0x10000, 0, 0x10000, 0x10000, 0, 0, kFixedForm};
  matrixGetScaleRotation(shear, &scale, &rotation, &skewed);
  EXPECT_EQ(skewed, 1);

  MATRIX out;
  // The x scale becomes 50/1, and aligning the left edges gives tx = 0 - 10 · 50 = -500.
  matrixRectToRect({10, 10, 0, 100}, {0, 50, 0, 200}, &out, nullptr);  // zero width: divisor 1
  EXPECT_EQ(out.a, 50 << 16);
  EXPECT_EQ(out.d, 2 << 16);
  EXPECT_EQ(out.tx, -500);
  EXPECT_EQ(out.ty, 0);  // bottom edges: 200 - 100 · 2
  matrixRectToRect({0, 100, 0, 100}, {20, 70, 10, 60}, &out, &kVersion8);
  EXPECT_EQ(wordToFloat(out.a), 0.5f);
  EXPECT_EQ(out.tx, 20);
  EXPECT_EQ(out.ty, 10);
  SRECT r;
  // Mapping the source rectangle must reproduce the destination: 100 · 0.5 + 20 = 70 and 100 · 0.5
  // + 10 = 60.
  matrixTransformRect(out, {0, 100, 0, 100}, &r);
  EXPECT_EQ(r.xmin, 20);
  EXPECT_EQ(r.xmax, 70);
  EXPECT_EQ(r.ymax, 60);
}

}  // namespace
}  // namespace player::test
