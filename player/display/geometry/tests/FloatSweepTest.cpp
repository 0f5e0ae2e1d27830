// Float results are the same bits on every 64-bit target: sweeps over the
// float paths of the 2D matrices, curves, morphs and the 4x4 operations
// hash their results, and the hashes are fixed constants. A change of
// evaluation order, a fused multiply-add or a different float-to-integer
// rounding changes them.
#include <gtest/gtest.h>

#include <cstring>

#include "player/display/Morph.h"
#include "player/display/geometry/Matrix3D.h"
#include "render/geometry/QuadCurve.h"

namespace player::test {
namespace {

// Inputs from a fixed linear congruential sequence (no library
// distributions, whose results may differ between libraries), drawn in
// braced lists or into named values: the order in which a call's arguments
// are evaluated differs between compilers.
struct Sweep {
  uint64_t state = 48;
  uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(state >> 33);
  }
  float real(float lo, float hi) { return lo + (hi - lo) * float(next() & 0xffffff) * (1.0f / 16777216.0f); }
  int32_t integer(int32_t lo, int32_t hi) { return lo + int32_t(next() % uint32_t(hi - lo + 1)); }
};

struct Checksum {
  uint64_t hash = 14695981039346656037ull;
  template <class T>
  void add(const T& value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (unsigned char b : bytes) hash = (hash ^ b) * 1099511628211ull;
  }
};

MATRIX floatMatrix(Sweep& s) {
  return {floatToWord(s.real(-3, 3)),
          floatToWord(s.real(-3, 3)),
          floatToWord(s.real(-3, 3)),
          floatToWord(s.real(-3, 3)),
          s.integer(-5000, 5000),
          s.integer(-5000, 5000),
          kFloatForm};
}

uint64_t sweep2D() {
  Sweep s;
  Checksum sum;
  for (int i = 0; i < 2000; ++i) {
    MATRIX m = floatMatrix(s), n = floatMatrix(s), out;
    SPOINT p;
    matrixTransformPoint(m, {s.integer(-100000, 100000), s.integer(-100000, 100000)}, &p);
    sum.add(p);
    FloatPoint fp;
    matrixTransformPointFloat(m, {s.real(-1000, 1000), s.real(-1000, 1000)}, &fp);
    sum.add(fp);
    matrixConcat(&m, &n, &out);
    sum.add(out);
    matrixConcatFloat(m, n, &out, i & 1);
    sum.add(out);
    sum.add(matrixInvert(m, &out, nullptr));
    sum.add(out);
    matrixSetRotation(s.real(-720, 720), &out);
    sum.add(out);
    MATRIX fixed = m;
    matrixToFixed(&fixed);
    sum.add(fixed);
    SPOINT scale;
    int32_t rotation;
    uint8_t skewed;
    matrixGetScaleRotation(m, &scale, &rotation, &skewed);
    sum.add(scale), sum.add(rotation), sum.add(skewed);
    SPOINT v = {s.integer(-30000, 30000), s.integer(-30000, 30000)};
    pointNormalize(&v, s.integer(1, 5000));
    sum.add(v);
    QuadCurve q;
    const FloatPoint a1 = {s.real(-1e4f, 1e4f), s.real(-1e4f, 1e4f)};
    const FloatPoint c = {s.real(-1e4f, 1e4f), s.real(-1e4f, 1e4f)};
    const FloatPoint a2 = {s.real(-1e4f, 1e4f), s.real(-1e4f, 1e4f)};
    curveSetFromFloats(&q, a1, c, a2);
    sum.add(q.anchor1), sum.add(q.control), sum.add(q.anchor2), sum.add(q.isLine);  // not the padding
    struct V8 : PlayerVersion {
      bool isVersion8OrLater() const override { return true; }
    } v8;
    morphMatrix(&m, &n, s.integer(0, 0x10000), &out, &v8);
    sum.add(out);
  }
  return sum.hash;
}

uint64_t sweep3D() {
  Sweep s;
  Checksum sum;
  for (int i = 0; i < 1000; ++i) {
    Matrix3D m;
    const Vector4 axis = {s.real(-6, 6), s.real(-1, 1), s.real(-1, 1), s.real(-1, 1)};
    matrix3DSetAxisAngle(&m, axis.x, axis.y, axis.z, axis.w, true);
    const Vector4 scale = {s.real(0.1f, 5), s.real(0.1f, 5), s.real(-5, 5), 0};
    matrix3DScale(&m, scale.x, scale.y, scale.z, false);
    matrix3DSetAxisRotation(&m, i % 3, s.real(-6, 6), false);
    const Vector4 shift = {s.real(-500, 500), s.real(-500, 500), s.real(-500, 500), 0};
    matrix3DSetTranslation(&m, shift.x, shift.y, shift.z, false);
    sum.add(m);
    sum.add(matrix3DDeterminant(m));
    Matrix3D inv = m;
    sum.add(matrix3DInvert(&inv));
    sum.add(inv);
    Vector4 t, e, sc, q1, q2, out;
    sum.add(matrix3DDecomposeEuler(m, &t, &e, &sc));
    sum.add(t), sum.add(e), sum.add(sc);
    matrix3DToQuaternion(&q1, m, true);
    matrix3DToQuaternion(&q2, inv, true);
    quaternionSlerp(&out, q1, q2, s.real(0, 1));
    sum.add(out);
    Matrix3D target = inv;
    matrix3DInterpolate(&target, m, s.real(0, 1));
    sum.add(target);
    Matrix3D aim = m;
    sum.add(matrix3DPointAt(&aim, {s.real(-100, 100), s.real(-100, 100), s.real(-100, 100), 1}, {0, 1, 0, 0},
                            i % 7));
    sum.add(aim);
    Matrix3D perspective;
    const Vector4 view = {s.real(1, 2), s.real(1, 2), s.real(0.2f, 2.5f), 0};
    sum.add(matrix3DSetPerspective(&perspective, view.x, view.y, view.z, true));
    int32_t projected[3];
    matrix3DProjectVector(m, {s.real(-100, 100), s.real(-100, 100), s.real(-100, 100), 1}, projected,
                          &perspective);
    sum.add(projected);
  }
  return sum.hash;
}

TEST(FloatSweep, ChecksumsAreFixed) {
  EXPECT_EQ(sweep2D(), 0x3c69016a996ea2a7ull);
  EXPECT_EQ(sweep3D(), 0x50c0016d44c9c2deull);
}

}  // namespace
}  // namespace player::test
