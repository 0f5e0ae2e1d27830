// Prints 4x4 cases and this library's results (inverse, determinant,
// decomposition, Euler angles, slerp) one per line, for check_matrix3d.py
// to recompute independently with numpy.
#include <cstdio>
#include <random>

#include "player/display/geometry/Matrix3D.h"

namespace {

using player::Matrix3D;
using player::Vector4;

// Nine significant digits are enough to read a float back to the same bits, so the checker works
// on the exact values. Each number brings its own leading space and no newline follows, so a call
// with an empty tag continues the current line.
void print(const char* tag, const float* v, int n) {
  std::printf("%s", tag);
  for (int i = 0; i < n; ++i) std::printf(" %.9g", double(v[i]));
}

// One call writes one line, its fields split by " | ". After "inv 0" the 16 numbers are the input
// again, because a failed inversion leaves its matrix as it was. After "dec 0" the line ends
// without decomposition or euler values.
void dumpMatrix(const Matrix3D& input) {
  print("case", &input.m[0][0], 16);
  Matrix3D inv = input;
  const bool inverted = player::matrix3DInvert(&inv);
  std::printf(" | inv %d", inverted ? 1 : 0);
  print("", &inv.m[0][0], 16);
  std::printf(" | det %.9g", double(player::matrix3DDeterminant(input)));
  Vector4 t = {}, s = {}, euler = {};
  Matrix3D r;
  const bool decomposed = player::matrix3DDecompose(input, &t, &r, &s);
  std::printf(" | dec %d", decomposed ? 1 : 0);
  if (decomposed) {
    print("", &t.x, 3);
    print("", &r.m[0][0], 16);
    print("", &s.x, 3);
    // The angles come from the extracted rotation, not from the input, whose rows still carry the
    // scale.
    player::matrix3DToEuler(&euler, r);
    std::printf(" | euler");
    print("", &euler.x, 3);
  }
  std::printf("\n");
}

// Scale × rotation × translation, optionally with a mirrored z.
Matrix3D composed(std::mt19937& rng, bool mirror) {
  std::uniform_real_distribution<float> angle(-3.0f, 3.0f), scale(0.25f, 4.0f), shift(-500.0f, 500.0f);
  Matrix3D m;
  // This call replaces, since m starts uninitialised; the later ones pass false and apply after
  // it. Which draw lands in which argument does not matter, as each line prints its own input.
  player::matrix3DScale(&m, scale(rng), scale(rng), mirror ? -scale(rng) : scale(rng), true);
  player::matrix3DSetAxisRotation(&m, 0, angle(rng), false);
  player::matrix3DSetAxisRotation(&m, 1, angle(rng), false);
  player::matrix3DSetAxisRotation(&m, 2, angle(rng), false);
  player::matrix3DSetTranslation(&m, shift(rng), shift(rng), shift(rng), false);
  return m;
}

}  // namespace

int main() {
  std::mt19937 rng(48);
  // Every fourth matrix (i = 3, 7, ... 39) is mirrored and so has a negative determinant.
  for (int i = 0; i < 40; ++i) dumpMatrix(composed(rng, i % 4 == 3));
  std::uniform_real_distribution<float> any(-10.0f, 10.0f);
  // All 16 entries are free here, so the last column is not 0, 0, 0, 1 and the full 4x4 inverse is
  // exercised.
  for (int i = 0; i < 40; ++i) {
    Matrix3D m;
    for (auto& row : m.m) {
      for (float& v : row) v = any(rng);
    }
    dumpMatrix(m);
  }
  // With the middle angle at a quarter turn the x and z rotations share an axis, so many angle
  // pairs give the same matrix.
  Matrix3D gimbal;
  player::matrix3DSetAxisRotation(&gimbal, 0, 0.7, true);
  player::matrix3DSetAxisRotation(&gimbal, 1, 1.5707963267948966, false);
  dumpMatrix(gimbal);
  // A zero on the diagonal makes the matrix singular, giving a line with "inv 0" and "dec 0".
  Matrix3D zeroRow;
  player::matrix3DSetDiagonal(&zeroRow, 2.0f);
  zeroRow.m[1][1] = 0.0f;
  dumpMatrix(zeroRow);

  std::uniform_real_distribution<float> unit(-1.0f, 1.0f), fraction(0.0f, 1.0f);
  for (int i = 0; i < 60; ++i) {
    Vector4 q1 = {unit(rng), unit(rng), unit(rng), unit(rng)};
    Vector4 q2 = {unit(rng), unit(rng), unit(rng), unit(rng)};
    player::vector4Normalize3(&q1);  // any quaternions will do; only their direction is compared
    // The negated quaternion is the same rotation with a negative dot product.
    if (i % 10 == 0) q2 = {-q1.x, -q1.y, -q1.z, -q1.w};
    if (i % 10 == 1) q2 = {q1.x + 0.001f, q1.y, q1.z, q1.w};  // the nearly-equal, linear branch
    const float t = fraction(rng);
    Vector4 out;
    player::quaternionSlerp(&out, q1, q2, t);
    print("slerp", &q1.x, 4);
    print("", &q2.x, 4);
    std::printf(" %.9g", double(t));
    print("", &out.x, 4);
    std::printf("\n");
  }
  return 0;
}
