// The 4x4 edge cases that the numpy comparison does not reach: the 2D
// conversion, products applied to points, in-place transforms, pointing
// failures and the projection with w = 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "player/display/geometry/Matrix3D.h"

namespace player::test {
namespace {

// With the default tolerance of 0 the entries must be equal. A failure prints the row and column.
void expectMatrix(const Matrix3D& m, const float (&want)[4][4], float tol = 0.0f) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(m.m[i][j], want[i][j], tol) << i << "," << j;
  }
}

TEST(Matrix3D, From2D) {
  MATRIX id = {0x10000, 0, 0, 0x10000, 0, 0, kFixedForm};
  Matrix3D m;
  matrix3DFrom2D(&m, id, 5.0f);
  expectMatrix(m, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 5, 0}, {0, 0, 0, 1}});
  // In the float form a-d hold float bits while the translation stays integer, so 7 and -8 arrive
  // in row 3 as plain numbers.
  const MATRIX flt = {floatToWord(2.0f), floatToWord(0.5f), 0, floatToWord(3.0f), 7, -8, kFloatForm};
  matrix3DFrom2DUnitZ(&m, flt);
  expectMatrix(m, {{2, 0.5f, 0, 0}, {0, 3, 0, 0}, {0, 0, 1, 0}, {7, -8, 0, 1}});
  Matrix3D before = m;
  // Form 3 is neither of the known forms, so the output must keep the bytes of the previous
  // conversion.
  id.form = 3;
  matrix3DFrom2D(&m, id, 5.0f);
  EXPECT_EQ(std::memcmp(&m, &before, sizeof(m)), 0);
}

TEST(Matrix3D, ProductsApplyInOrder) {
  Matrix3D a, b;
  matrix3DSetAxisRotation(&a, 2, 0.5, true);
  matrix3DSetTranslation(&a, 10, 20, 30, false);
  matrix3DScale(&b, 2, 3, 4, true);
  EXPECT_EQ(matrix3DDeterminant(b), 24.0f);
  Matrix3D id;
  matrix3DSetDiagonal(&id, 1.0f);
  EXPECT_EQ(matrix3DDeterminant(id), 1.0f);
  ASSERT_TRUE(matrix3DInvert(&id));
  expectMatrix(id, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});

  const Vector4 p = {1, 2, 3, 1};
  Vector4 viaA, viaAB, product;
  matrix3DTransformPoint(a, &viaA, p);
  matrix3DTransformPoint(b, &viaAB, viaA);
  // Applying a and then b to p must match one pass through a × b. The tolerance covers the
  // different rounding of the two routes.
  Matrix3D ab = a;
  matrix3DMultiply(&ab, b);
  matrix3DTransformPoint(ab, &product, p);
  EXPECT_NEAR(product.x, viaAB.x, 1e-4);
  EXPECT_NEAR(product.y, viaAB.y, 1e-4);
  EXPECT_NEAR(product.z, viaAB.z, 1e-4);
  // The same product reached from the other side. Comparing bytes requires both functions to add
  // their terms in the same order, so changing one alone can fail here.
  Matrix3D left = b;
  matrix3DMultiplyLeft(&left, a);
  EXPECT_EQ(std::memcmp(&left, &ab, sizeof(ab)), 0);

  Matrix3D t = ab;
  matrix3DTranspose(&t);
  EXPECT_EQ(t.m[3][0], ab.m[0][3]);
  EXPECT_EQ(t.m[1][2], ab.m[2][1]);
}

TEST(Matrix3D, InvertZeroRowLeavesMatrix) {
  Matrix3D m;
  matrix3DSetDiagonal(&m, 2.0f);
  m.m[2][0] = m.m[2][1] = m.m[2][2] = m.m[2][3] = 0.0f;
  const Matrix3D before = m;
  EXPECT_FALSE(matrix3DInvert(&m));
  EXPECT_EQ(std::memcmp(&m, &before, sizeof(m)), 0);
}

TEST(Matrix3D, TransformVectorsInPlace) {
  Matrix3D m;
  matrix3DSetAxisAngle(&m, 0.8, 0.0f, 0.6f, 0.8f, true);
  matrix3DSetTranslation(&m, 1, 2, 3, false);
  Vector4 in[3] = {{1, 2, 3, 1}, {-4, 5, 0.5f, 0}, {7, -8, 9, 2}};
  Vector4 out[3];
  // The separate output is taken first, because the second call overwrites its own input. The w
  // values 1, 0 and 2 apply the translation once, not at all and twice.
  matrix3DTransformVectors4(m, out, in, 3);
  matrix3DTransformVectors4(m, in, in, 3);
  EXPECT_EQ(std::memcmp(in, out, sizeof(out)), 0);

  // Each point occupies five floats, of which three are read; a wrong stride would pull in the
  // 99s. Output is four floats a point, so the second one fills points[4] to points[7].
  const float packed[2][5] = {{1, 2, 3, 99, 99}, {-1, -2, -3, 99, 99}};
  float points[8];
  matrix3DTransformPoints(m, &packed[0][0], sizeof(packed[0]), 2, points);
  Vector4 one;
  matrix3DTransformPoint(m, &one, {-1, -2, -3, 1});
  EXPECT_EQ(points[4], one.x);
  EXPECT_EQ(points[7], one.w);
}

TEST(Matrix3D, PointAtFailures) {
  Matrix3D m;
  matrix3DSetTranslation(&m, 5, 6, 7, true);
  const Matrix3D before = m;
  // Direction and up must span a plane. The first target gives a zero direction, the second gives
  // (0, 10, 0), parallel to up. Both must fail before m is written.
  EXPECT_FALSE(matrix3DPointAt(&m, {5, 6, 7, 1}, {0, 1, 0, 0}, 0));   // target at the position
  EXPECT_FALSE(matrix3DPointAt(&m, {5, 16, 7, 1}, {0, 1, 0, 0}, 0));  // up along the direction
  EXPECT_EQ(std::memcmp(&m, &before, sizeof(m)), 0);
  // The direction is (10, 0, 0), which normalises to (1, 0, 0) in row 2.
  ASSERT_TRUE(matrix3DPointAt(&m, {15, 6, 7, 1}, {0, 1, 0, 0}, 0));
  // The z axis (row 2) now points at the target; the position stays.
  EXPECT_NEAR(m.m[2][0], 1.0f, 1e-6);
  EXPECT_NEAR(m.m[2][2], 0.0f, 1e-6);
  EXPECT_EQ(m.m[3][0], 5.0f);
  Matrix3D singular;
  // A zero x scale makes the 3x3 block singular, so there is no rotation to extract.
  matrix3DScale(&singular, 0, 1, 1, true);
  EXPECT_FALSE(matrix3DPointAt(&singular, {1, 2, 3, 1}, {0, 1, 0, 0}, 0));
}

TEST(Matrix3D, ProjectionWithZeroW) {
  Matrix3D m;
  matrix3DSetDiagonal(&m, 1.0f);
  m.m[3][3] = 0.0f;  // w of every point is 0: the division is skipped
  SPOINT out;
  matrix3DProjectPoint(m, {3, -4}, &out, nullptr);
  EXPECT_EQ(out.x, 3);
  EXPECT_EQ(out.y, -4);
  Matrix3D perspective;
  // The half angle is a quarter of pi, whose tangent is 1, which keeps the factors whole: 1 for x
  // and 2 for y, the latter equal to the returned value.
  const float focal = matrix3DSetPerspective(&perspective, 2.0f, 1.0f, M_PI / 2, true);
  EXPECT_NEAR(focal, 2.0f, 1e-6);
  Matrix3D shift;
  matrix3DSetTranslation(&shift, 0, 0, 10, true);
  int32_t projected[3];
  // The shift takes z from 0 to 10, and that depth becomes the divisor.
  matrix3DProjectVector(shift, {50, 20, 0, 1}, projected, &perspective);
  EXPECT_EQ(projected[0], 5);  // 50 · f / (z = 10)
  EXPECT_EQ(projected[1], 4);  // 20 · f · 2 / 10
}

TEST(Matrix3D, QuaternionsAndInterpolation) {
  Matrix3D r;
  matrix3DSetAxisRotation(&r, 1, 1.0, true);
  Vector4 q, axis;
  matrix3DToQuaternion(&q, r, true);
  double angle;
  quaternionToAxisAngle(q, &axis, &angle);
  EXPECT_NEAR(angle, 1.0, 1e-5);
  // The sign of the axis is left open; the round trip back to a matrix below checks that both
  // conversions agree on it.
  EXPECT_NEAR(std::fabs(axis.y), 1.0f, 1e-5);
  Matrix3D back;
  matrix3DFromQuaternion(&back, q, true);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(back.m[i][j], r.m[i][j], 1e-5);
  }
  // The identity has a zero vector part, so no axis can be found by dividing by its length. The
  // result must still be defined.
  quaternionToAxisAngle({0, 0, 0, 1}, &axis, &angle);
  EXPECT_EQ(axis.x, 0.0f);
  EXPECT_EQ(axis.w, 1.0f);

  Matrix3D from, to;
  matrix3DSetTranslation(&from, 0, 0, 0, true);
  matrix3DSetAxisRotation(&to, 2, 1.0, true);
  matrix3DSetTranslation(&to, 100, 0, 0, false);
  // Halfway from the identity, the shift of 100 becomes 50 and the turn of 1 radian becomes 0.5,
  // hence cos(0.5) in the corner.
  matrix3DInterpolate(&from, to, 0.5f);
  EXPECT_NEAR(from.m[3][0], 50.0f, 1e-4);
  EXPECT_NEAR(from.m[0][0], std::cos(0.5), 1e-5);
  EXPECT_EQ(from.m[3][3], 1.0f);

  // A factor of 1e-6 would nearly flatten one axis and is refused, while uniform factors of 2 and
  // 0.5 pass.
  EXPECT_FALSE(matrix3DCanScale(from, 1e-6f, 1, 1));
  EXPECT_TRUE(matrix3DCanScale(from, 2, 2, 2));
  EXPECT_TRUE(matrix3DPrependScale(&from, 0.5f, 0.5f, 0.5f, true));
}

}  // namespace
}  // namespace player::test
