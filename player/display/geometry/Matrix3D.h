// 4x4 single-precision matrices and quaternions for display objects with 3D
// properties and perspective projection: construction, products, inversion,
// decomposition into translation, rotation and scale, Euler angles,
// quaternion interpolation, pointing at a target, point projection.
//
// Conventions: rows are stored in order and points are row vectors on the
// left, (x, y, z, w) × M, so row 3 is the translation and A × B applies A
// first. Float arithmetic in the written order (no fused multiply-add);
// trigonometry and square roots in double, narrowed to float.
#pragma once

#include <cstdint>

#include "render/geometry/Geometry.h"

namespace player {

struct Matrix3D {
  float m[4][4];
};

// A point, a direction (w 0), a quaternion (w the scalar part) or an Euler
// triple in radians (x, y, z).
struct Vector4 {
  float x, y, z, w;
};

// --- construction ---

// The form word 0 or 1 selects how a-d are read; any other leaves out as it was.
void matrix3DFrom2D(Matrix3D* out, const MATRIX& m, float zScale);
void matrix3DFrom2DUnitZ(Matrix3D* out, const MATRIX& m);
void matrix3DSetDiagonal(Matrix3D* m, float value);
void matrix3DCopy(Matrix3D* dst, const Matrix3D& src);
void vector4Copy(Vector4* dst, const Vector4& src);
// replace: m = values; otherwise m = m × values (the values applied after m).
void matrix3DSet(Matrix3D* m, const float values[16], bool replace);
void matrix3DSetTranslation(Matrix3D* m, float x, float y, float z, bool replace);
void matrix3DScale(Matrix3D* m, float x, float y, float z, bool replace);
// axis 0, 1 or 2 (x, y, z); other axes do nothing.
void matrix3DSetAxisRotation(Matrix3D* m, int axis, double angle, bool replace);
void matrix3DPrependAxisRotation(Matrix3D* m, int axis, double angle);
void matrix3DSetAxisAngle(Matrix3D* m, double angle, float x, float y, float z, bool replace);
void matrix3DFromQuaternion(Matrix3D* m, const Vector4& q, bool replace);
void matrix3DOuterProduct(Matrix3D* out, const Vector4& v, const float s[3]);
float matrix3DSetPerspective(Matrix3D* m, float a, float b, double fieldOfView, bool replace);

// --- products and algebra ---

void matrix3DMultiply(Matrix3D* dst, const Matrix3D& src);      // dst = dst × src
void matrix3DMultiplyLeft(Matrix3D* m, const Matrix3D& other);  // m = other × m
void matrix3DTranspose(Matrix3D* m);
float matrix3DDeterminant(const Matrix3D& m);
// False and m unchanged when m is singular.
bool matrix3DInvert(Matrix3D* m);
bool matrix3DPrependScale(Matrix3D* m, float sx, float sy, float sz, bool check);
bool matrix3DCanScale(const Matrix3D& m, float sx, float sy, float sz);

// --- points and vectors ---

void matrix3DTransformPoint(const Matrix3D& m, Vector4* out, const Vector4& v);
void matrix3DTransformPointDivide(const Matrix3D& m, Vector4* out, const Vector4& v);
// count points of three floats read every strideBytes, written as four floats each.
void matrix3DTransformPoints(const Matrix3D& m, const float* in, int strideBytes, int count, float* out);
// out may be in.
void matrix3DTransformVectors4(const Matrix3D& m, Vector4* out, const Vector4* in, int count);
// viewportProjection absent: the identity.
void matrix3DProjectVector(const Matrix3D& m, const Vector4& v, int32_t out[3],
                           const Matrix3D* viewportProjection);
void matrix3DProjectPoint(const Matrix3D& m, const SPOINT& point, SPOINT* out,
                          const Matrix3D* viewportProjection);

// --- rotations and decomposition ---

void vector4Normalize3(Vector4* v);
void quaternionToAxisAngle(const Vector4& q, Vector4* outAxis, double* outAngle);
// The Euler angles of m = Rx(x) × Ry(y) × Rz(z).
void matrix3DToEuler(Vector4* out, const Matrix3D& m);
void matrix3DToQuaternion(Vector4* q, const Matrix3D& m, bool normalise);
void quaternionSlerp(Vector4* out, const Vector4& q1, const Vector4& q2, float t);
void matrix3DInterpolate(Matrix3D* m, const Matrix3D& target, float t);
// m = scale rows × rotation, translated; false when the 3x3 block is singular.
bool matrix3DDecompose(const Matrix3D& m, Vector4* outTranslation, Matrix3D* outRotation, Vector4* outScale);
bool matrix3DDecomposeEuler(const Matrix3D& m, Vector4* outTranslation, Vector4* outEuler, Vector4* outScale);
bool matrix3DDecomposeWithShear(const Matrix3D& m, Vector4* outTranslation, Matrix3D* outShearZ,
                                Matrix3D* outShearY, Matrix3D* outRotation, Vector4* outScale);
// restriction 0: free; 1-6 keep only some of the rotation angles.
bool matrix3DPointAt(Matrix3D* m, const Vector4& target, const Vector4& up, int restriction);

}  // namespace player
