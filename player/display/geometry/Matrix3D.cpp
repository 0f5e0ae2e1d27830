// The 4x4 matrix and quaternion operations. Every float expression is
// written in the order it must be evaluated in.
#include "player/display/geometry/Matrix3D.h"

#include <cmath>
#include <cstring>

namespace player {

namespace {

float narrow(double v) { return static_cast<float>(v); }

float& component(Vector4& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }

Vector4 row(const Matrix3D& m, int i) { return {m.m[i][0], m.m[i][1], m.m[i][2], m.m[i][3]}; }
void setRow(Matrix3D* m, int i, const Vector4& v) {
  m->m[i][0] = v.x;
  m->m[i][1] = v.y;
  m->m[i][2] = v.z;
  m->m[i][3] = v.w;
}

float dot4(const Vector4& p, const Vector4& q) { return p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w; }
float lengthSquared3(const Vector4& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
Vector4 scaled(const Vector4& v, float k) { return {v.x * k, v.y * k, v.z * k, v.w * k}; }
Vector4 minus(const Vector4& p, const Vector4& q) { return {p.x - q.x, p.y - q.y, p.z - q.z, p.w - q.w}; }
// The w of 0 marks a direction, and keeps the fourth column clear when matrix3DPointAt stores the
// result as a matrix row.
Vector4 cross3(const Vector4& p, const Vector4& q) {
  return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x, 0.0f};
}

Matrix3D identity() {
  Matrix3D m;
  matrix3DSetDiagonal(&m, 1.0f);
  return m;
}

// Stores the operation's matrix, or appends it to m.
void setOrAppend(Matrix3D* m, const Matrix3D& op, bool replace) {
  if (replace) {
    *m = op;
  } else {
    matrix3DMultiply(m, op);
  }
}

// Looks at the upper-left 3x3 block alone, so translation plays no part. Zero means the three axes
// lie in one plane; a negative value means the block mirrors.
float determinant3(const Matrix3D& m) {
  const auto& a = m.m;
  return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
         a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
         a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

// A unit row and its length; lengths within 0.001 of 1 count as 1.
float normaliseRow(Vector4* r) {
  float s = narrow(std::sqrt(double(lengthSquared3(*r))));
  *r = scaled(*r, 1.0f / s);
  // Rounding noise is not reported as a scale: a length of 1.0005 returns 1, although the row was
  // already divided by 1.0005. A zero row must not get here, which matrix3DDecompose ensures by
  // testing the determinant first.
  if (std::fabs(s - 1.0f) < 0.001f) s = 1.0f;
  return s;
}

// I + k · (outer product of v and s) in the upper-left 3x3 block.
Matrix3D identityPlusOuter(const Vector4& v, const Vector4& s, float k) {
  // Row i of the outer product is v times s[i], so the result moves a point p by k * (p · s) along
  // v: a shear when v and s are perpendicular.
  const float sc[3] = {s.x, s.y, s.z};
  Matrix3D outer;
  matrix3DOuterProduct(&outer, v, sc);
  Matrix3D r = identity();
  for (int i = 0; i < 3; ++i) {
    // Stops short of the fourth row and column, because the outer product holds a 1 at [3][3] that
    // would turn the identity's 1 into 1 + k.
    for (int j = 0; j < 3; ++j) r.m[i][j] = r.m[i][j] + k * outer.m[i][j];
  }
  return r;
}

}  // namespace

// The 2D matrix fills the x and y rows and its translation goes into row 3 unscaled. A form other
// than fixed or float leaves out unwritten.
void matrix3DFrom2D(Matrix3D* out, const MATRIX& m, float zScale) {
  float a, b, c, d;
  if (m.form == kFixedForm) {
    const float unit = 1.0f / 65536.0f;
    // Fixed-form words are 16.16 numbers: 65536 becomes 1.0 and 32768 becomes 0.5.
    a = float(m.a) * unit, b = float(m.b) * unit, c = float(m.c) * unit, d = float(m.d) * unit;
  } else if (m.form == kFloatForm) {
    a = wordToFloat(m.a), b = wordToFloat(m.b), c = wordToFloat(m.c), d = wordToFloat(m.d);
  } else {
    return;
  }
  *out = {{{a, b, 0, 0}, {c, d, 0, 0}, {0, 0, zScale, 0}, {float(m.tx), float(m.ty), 0, 1}}};
}

void matrix3DFrom2DUnitZ(Matrix3D* out, const MATRIX& m) { matrix3DFrom2D(out, m, 1.0f); }

void matrix3DSetDiagonal(Matrix3D* m, float value) {
  std::memset(m, 0, sizeof(Matrix3D));
  for (int i = 0; i < 4; ++i) m->m[i][i] = value;
}

void matrix3DCopy(Matrix3D* dst, const Matrix3D& src) { *dst = src; }
void vector4Copy(Vector4* dst, const Vector4& src) { *dst = src; }

// Reads the values row by row into a local matrix first, so they may point into m itself even when
// the operation is appended.
void matrix3DSet(Matrix3D* m, const float values[16], bool replace) {
  Matrix3D op;
  std::memcpy(op.m, values, sizeof(op.m));
  setOrAppend(m, op, replace);
}

// Points are row vectors multiplied from the left, so the offset sits in row 3. Appended, it moves
// points after everything m already does to them.
void matrix3DSetTranslation(Matrix3D* m, float x, float y, float z, bool replace) {
  Matrix3D op = identity();
  op.m[3][0] = x, op.m[3][1] = y, op.m[3][2] = z;
  setOrAppend(m, op, replace);
}

// Appending also scales the translation m already holds: an x offset of 10 becomes 20 under a
// scale of 2. matrix3DPrependScale leaves the offset alone.
void matrix3DScale(Matrix3D* m, float x, float y, float z, bool replace) {
  Matrix3D op = identity();
  op.m[0][0] = x, op.m[1][1] = y, op.m[2][2] = z;
  setOrAppend(m, op, replace);
}

namespace {
// Builds a turn by an angle in radians about x (0), y (1) or z (2). Axis 2 at 90 degrees has p =
// 0, q = 1 and puts 1 at [0][1] and -1 at [1][0], so the point (1, 0, 0) goes to (0, 1, 0).
// Another axis number returns false and leaves op unwritten.
bool axisRotation(int axis, double angle, Matrix3D* op) {
  if (axis < 0 || axis > 2) return false;
  const float s = narrow(std::sin(angle)), c = narrow(std::cos(angle));
  *op = identity();
  const int p = axis == 0 ? 1 : 0, q = axis == 2 ? 1 : 2;  // the plane that turns
  // Axis 1 turns z into x, so its sines sit mirrored.
  const float sp = axis == 1 ? -s : s;
  op->m[p][p] = c, op->m[p][q] = sp, op->m[q][p] = -sp, op->m[q][q] = c;
  return true;
}
}  // namespace

// An axis outside 0 to 2 leaves m as it was, even when replace is set.
void matrix3DSetAxisRotation(Matrix3D* m, int axis, double angle, bool replace) {
  Matrix3D op;
  if (axisRotation(axis, angle, &op)) setOrAppend(m, op, replace);
}

// The turn happens before what m does, so it is about the object's own axes and m's translation
// stays put.
void matrix3DPrependAxisRotation(Matrix3D* m, int axis, double angle) {
  Matrix3D op;
  if (axisRotation(axis, angle, &op)) matrix3DMultiplyLeft(m, op);
}

// The expressions below are laid out for column vectors; negating the angle transposes them to
// suit row vectors. About z at 90 degrees s is -1, so [0][1] is 1, which agrees with axisRotation.
// The axis must have unit length, as it is not normalised here.
void matrix3DSetAxisAngle(Matrix3D* m, double angle, float x, float y, float z, bool replace) {
  const double s = std::sin(-angle), c = std::cos(-angle), t = 1.0 - c;
  const double xy = x * y, xz = x * z, yz = y * z, xx = x * x, yy = y * y, zz = z * z;
  const Matrix3D op = {{{narrow(xx + c * (1.0 - xx)), narrow(t * xy - s * z), narrow(t * xz + s * y), 0},
                        {narrow(t * xy + s * z), narrow(yy + c * (1.0 - yy)), narrow(t * yz - s * x), 0},
                        {narrow(t * xz - s * y), narrow(t * yz + s * x), narrow(zz + c * (1.0 - zz)), 0},
                        {0, 0, 0, 1}}};
  setOrAppend(m, op, replace);
}

// Expects a unit quaternion and does not normalise it. For a quarter turn about z, q is (0, 0,
// 0.7071, 0.7071) and [0][1] is 2 * 0.7071 * 0.7071 = 1, so x turns into y as in axisRotation.
void matrix3DFromQuaternion(Matrix3D* m, const Vector4& q, bool replace) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  const Matrix3D op = {
      {{1.0f - 2.0f * (y * y + z * z), 2.0f * x * y + 2.0f * z * w, 2.0f * x * z - 2.0f * y * w, 0},
       {2.0f * x * y - 2.0f * z * w, 1.0f - 2.0f * (x * x + z * z), 2.0f * y * z + 2.0f * x * w, 0},
       {2.0f * x * z + 2.0f * y * w, 2.0f * y * z - 2.0f * x * w, 1.0f - 2.0f * (x * x + y * y), 0},
       {0, 0, 0, 1}}};
  setOrAppend(m, op, replace);
}

void matrix3DOuterProduct(Matrix3D* out, const Vector4& v, const float s[3]) {
  for (int i = 0; i < 3; ++i) {
    out->m[i][0] = v.x * s[i], out->m[i][1] = v.y * s[i], out->m[i][2] = v.z * s[i], out->m[i][3] = 0;
  }
  out->m[3][0] = 0, out->m[3][1] = 0, out->m[3][2] = 0, out->m[3][3] = 1;
}

// The field of view spans the x axis, and a / b corrects y for the aspect. Row 2 copies z into w,
// so the later divide by w shrinks distant points: at 90 degrees f is 1 and a point with x = z
// lands at 1. The returned a * f is the distance at which a unit length projects to one unit. The
// last row is zero, so matrix3DInvert refuses this matrix.
float matrix3DSetPerspective(Matrix3D* m, float a, float b, double fieldOfView, bool replace) {
  const float f = narrow(std::cos(fieldOfView / 2) / std::sin(fieldOfView / 2));
  const Matrix3D op = {{{f, 0, 0, 0}, {0, f * (a / b), 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}}};
  setOrAppend(m, op, replace);
  return a * f;
}

// Computes dst · src: with row vectors, src acts after dst. The result is gathered in a local
// because each row of dst is read four times, and so that src may be dst itself.
void matrix3DMultiply(Matrix3D* dst, const Matrix3D& src) {
  Matrix3D r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = dst->m[i][0] * src.m[0][j] + dst->m[i][1] * src.m[1][j] + dst->m[i][2] * src.m[2][j] +
                  dst->m[i][3] * src.m[3][j];
    }
  }
  *dst = r;
}

// Computes other · m, so other acts before what m does.
void matrix3DMultiplyLeft(Matrix3D* m, const Matrix3D& other) {
  Matrix3D r = other;
  matrix3DMultiply(&r, *m);
  *m = r;
}

void matrix3DTranspose(Matrix3D* m) {
  for (int i = 0; i < 4; ++i) {
    // Starting at i + 1 swaps each pair once; a full loop would swap everything back.
    for (int j = i + 1; j < 4; ++j) std::swap(m->m[i][j], m->m[j][i]);
  }
}

float matrix3DDeterminant(const Matrix3D& m) {
  // Expansion along the fourth column, each 3x3 minor along its third
  // column; zero factors skip their terms, as affine matrices mostly have.
  float det = 0.0f;
  for (int i = 0; i < 4; ++i) {
    if (m.m[i][3] == 0.0f) continue;
    float minor = 0.0f;
    int sign = 1;
    for (int j = 0; j < 4; ++j) {
      if (j == i) continue;
      const int termSign = sign;
      // The sign must flip before the zero test below, or a skipped term would give the next one
      // the wrong sign.
      sign = -sign;
      if (m.m[j][2] == 0.0f) continue;
      int q = -1, p = -1;
      // Finds the two rows left after i and j, in ascending order: i = 3 and j = 0 give q = 1 and
      // p = 2. Their order fixes the sign of the 2x2 determinant.
      for (int r = 0; r < 4; ++r) {
        if (r == i || r == j) continue;
        if (q < 0) {
          q = r;
        } else {
          p = r;
        }
      }
      const float term = m.m[j][2] * (m.m[q][0] * m.m[p][1] - m.m[q][1] * m.m[p][0]);
      minor = termSign > 0 ? minor + term : minor - term;
    }
    const float term = m.m[i][3] * minor;
    det = (i & 1) ? det + term : det - term;  // (-1)^(i+1)
  }
  return det;
}

// Gauss-Jordan elimination on the transpose of m. All work happens in a, so m is unchanged when a
// singular matrix returns false.
bool matrix3DInvert(Matrix3D* m) {
  // Rows: the columns of m, each followed by a row of the identity.
  float a[4][8];
  for (int k = 0; k < 4; ++k) {
    for (int j = 0; j < 4; ++j) a[k][j] = m->m[j][k], a[k][4 + j] = j == k ? 1.0f : 0.0f;
  }
  int pivotRow[4];
  bool used[4] = {false, false, false, false};
  for (int col = 0; col < 4; ++col) {
    int p = -1;
    for (int r = 0; r < 4; ++r) {
      // Takes the largest remaining entry as pivot to limit rounding error. Rows are not swapped;
      // pivotRow records which row serves each column, and the later passes go through it.
      if (!used[r] && (p < 0 || std::fabs(a[r][col]) > std::fabs(a[p][col]))) p = r;
    }
    if (a[p][col] == 0.0f) return false;
    used[p] = true;
    pivotRow[col] = p;
    for (int r = 0; r < 4; ++r) {
      if (used[r]) continue;
      const float f = a[r][col] / a[p][col];
      for (int j = col; j < 8; ++j) a[r][j] = a[r][j] - f * a[p][j];
    }
  }
  // Works from the last column back, so that when a pivot row is subtracted from the others, its
  // entries in the later columns are already cleared and can be ignored.
  for (int col = 3; col >= 0; --col) {
    const int p = pivotRow[col];
    const float pivot = a[p][col];
    for (int j = col; j < 8; ++j) a[p][j] = a[p][j] / pivot;
    for (int k = 0; k < col; ++k) {
      const int r = pivotRow[k];
      const float f = a[r][col];
      for (int j = col; j < 8; ++j) a[r][j] = a[r][j] - f * a[p][j];
    }
  }
  for (int k = 0; k < 4; ++k) {
    // The right half now holds the inverse of the transpose, so writing its rows as columns gives
    // the inverse of m.
    for (int j = 0; j < 4; ++j) m->m[j][k] = a[pivotRow[k]][4 + j];
  }
  return true;
}

// Scales the first three rows and not the fourth, so the object grows about its own origin and its
// translation stays. When the check fails, m is unchanged.
bool matrix3DPrependScale(Matrix3D* m, float sx, float sy, float sz, bool check) {
  if (check && !matrix3DCanScale(*m, sx, sy, sz)) return false;
  const float s[3] = {sx, sy, sz};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) m->m[i][j] = m->m[i][j] * s[i];
  }
  return true;
}

// Factors that all exceed 1 in size pass without looking at m. Otherwise m must decompose and have
// a scale of at least 1e-5 on each axis; factors of (2, 2, 1) take this longer path, as 1 does not
// exceed 1.
bool matrix3DCanScale(const Matrix3D& m, float sx, float sy, float sz) {
  if (std::fabs(sx) < 1e-5f || std::fabs(sy) < 1e-5f || std::fabs(sz) < 1e-5f) return false;
  if (std::fabs(sx) > 1.0f && std::fabs(sy) > 1.0f && std::fabs(sz) > 1.0f) return true;
  Vector4 t, s;
  Matrix3D r;
  if (!matrix3DDecompose(m, &t, &r, &s)) return false;
  return std::fabs(s.x) >= 1e-5f && std::fabs(s.y) >= 1e-5f && std::fabs(s.z) >= 1e-5f;
}

// Ignores v.w and treats it as 1, so the translation applies in full. The copy lets out be the
// same vector as v.
void matrix3DTransformPoint(const Matrix3D& m, Vector4* out, const Vector4& v) {
  const Vector4 in = v;
  const auto& a = m.m;
  *out = {in.x * a[0][0] + in.y * a[1][0] + in.z * a[2][0] + a[3][0],
          in.x * a[0][1] + in.y * a[1][1] + in.z * a[2][1] + a[3][1],
          in.x * a[0][2] + in.y * a[1][2] + in.z * a[2][2] + a[3][2],
          in.x * a[0][3] + in.y * a[1][3] + in.z * a[2][3] + a[3][3]};
}

// Divides x and y but keeps z and w as transformed, so a caller can still read the depth. With w =
// 0 the point stays undivided.
void matrix3DTransformPointDivide(const Matrix3D& m, Vector4* out, const Vector4& v) {
  matrix3DTransformPoint(m, out, v);
  if (out->w == 0.0f) return;
  const float k = 1.0f / out->w;
  out->x = out->x * k;
  out->y = out->y * k;
}

// Input points are strideBytes apart: a stride of 20 reads at bytes 0, 20 and 40. Output is
// packed, four floats a point, with no divide by w. Copying through memcpy puts no alignment
// demand on the input.
void matrix3DTransformPoints(const Matrix3D& m, const float* in, int strideBytes, int count, float* out) {
  const char* p = reinterpret_cast<const char*>(in);
  for (int i = 0; i < count; ++i, p += strideBytes) {
    float xyz[3];
    std::memcpy(xyz, p, sizeof(xyz));
    Vector4 r;
    matrix3DTransformPoint(m, &r, {xyz[0], xyz[1], xyz[2], 1.0f});
    std::memcpy(out + 4 * i, &r, sizeof(r));
  }
}

// Unlike matrix3DTransformPoint this uses each vector's own w, so a w of 0 takes no translation.
void matrix3DTransformVectors4(const Matrix3D& m, Vector4* out, const Vector4* in, int count) {
  const auto& a = m.m;
  for (int i = 0; i < count; ++i) {
    const Vector4 v = in[i];  // a temporary, so out may be in
    out[i] = {v.x * a[0][0] + v.y * a[1][0] + v.z * a[2][0] + v.w * a[3][0],
              v.x * a[0][1] + v.y * a[1][1] + v.z * a[2][1] + v.w * a[3][1],
              v.x * a[0][2] + v.y * a[1][2] + v.z * a[2][2] + v.w * a[3][2],
              v.x * a[0][3] + v.y * a[1][3] + v.z * a[2][3] + v.w * a[3][3]};
  }
}

// The viewport's projection acts after m, and v.w is taken as 1. A result with w = 0 is rounded
// without the divide.
void matrix3DProjectVector(const Matrix3D& m, const Vector4& v, int32_t out[3],
                           const Matrix3D* viewportProjection) {
  Matrix3D p = m;
  if (viewportProjection) matrix3DMultiply(&p, *viewportProjection);
  Vector4 r;
  matrix3DTransformPoint(p, &r, {v.x, v.y, v.z, 1.0f});
  if (r.w != 0.0f) {
    const float k = 1.0f / r.w;
    r.x = r.x * k, r.y = r.y * k, r.z = r.z * k;
  }
  out[0] = roundToInt(r.x), out[1] = roundToInt(r.y), out[2] = roundToInt(r.z);
}

void matrix3DProjectPoint(const Matrix3D& m, const SPOINT& point, SPOINT* out,
                          const Matrix3D* viewportProjection) {
  int32_t r[3];
  matrix3DProjectVector(m, {float(point.x), float(point.y), 0.0f, 1.0f}, r, viewportProjection);
  *out = {r[0], r[1]};
}

// The length comes from x, y and z, but w is scaled too: (3, 0, 4, 10) becomes (0.6, 0, 0.8, 2). A
// vector of zero length is left alone.
void vector4Normalize3(Vector4* v) {
  const float sq = lengthSquared3(*v);
  if (sq == 0.0f) return;
  *v = scaled(*v, 1.0f / narrow(std::sqrt(double(sq))));
}

// Expects a unit quaternion, whose w is the cosine of half the angle: w = 0.7071 gives 90 degrees,
// in radians. With no turn the sine is 0 and the axis is undefined, so a zero axis is stored.
void quaternionToAxisAngle(const Vector4& q, Vector4* outAxis, double* outAngle) {
  const double angle = 2.0 * std::acos(double(q.w));
  const double s = std::sin(angle / 2);
  *outAngle = angle;
  if (s == 0.0) {
    *outAxis = {0, 0, 0, 1};
  } else {
    *outAxis = {narrow(q.x / s), narrow(q.y / s), narrow(q.z / s), 1};
  }
}

// Gives the angles, in radians, of turns about x, then y, then z, the order matrix3DPointAt
// appends them in. In that product [0][2] is -sin(y). The matrix must be a pure rotation, so scale
// has to be taken out first.
void matrix3DToEuler(Vector4* out, const Matrix3D& m) {
  const auto& a = m.m;
  const float y = narrow(-std::asin(double(a[0][2])));
  if (std::fabs(std::cos(double(y))) >= 1e-5) {
    *out = {narrow(std::atan2(double(a[1][2]), double(a[2][2]))), y,
            narrow(std::atan2(double(a[0][1]), double(a[0][0]))), 0.0f};
  } else {
    *out = {narrow(std::atan2(double(a[1][0]), double(a[1][1]))), y, 0.0f, 0.0f};  // gimbal lock
  }
}

void matrix3DToQuaternion(Vector4* q, const Matrix3D& m, bool normalise) {
  const auto& a = m.m;
  const float trace = a[0][0] + a[1][1] + a[2][2];
  if (trace > 0.0f) {
    // For a rotation the trace is 4w² - 1, so w is half of sqrt(trace + 1): the identity has trace
    // 3, s = 2 and w = 1.
    const float s = narrow(std::sqrt(double(trace + 1.0f)));
    const float k = 0.5f / s;
    *q = {(a[1][2] - a[2][1]) * k, (a[2][0] - a[0][2]) * k, (a[0][1] - a[1][0]) * k, 0.5f * s};
  } else {
    // With a small trace w may be near 0 and unfit as a divisor, so the largest diagonal entry
    // picks the component to solve first. A half turn about x has the diagonal (1, -1, -1): i = 0,
    // s = 2 and x = 1.
    int i = a[1][1] > a[0][0] ? 1 : 0;
    if (a[2][2] > a[i][i]) i = 2;
    const int j = (i + 1) % 3, k = (j + 1) % 3;
    const float s = narrow(std::sqrt(double(a[i][i] - (a[j][j] + a[k][k]) + 1.0f)));
    const float h = s == 0.0f ? 0.0f : 0.5f / s;
    component(*q, i) = 0.5f * s;
    component(*q, j) = (a[i][j] + a[j][i]) * h;
    component(*q, k) = (a[i][k] + a[k][i]) * h;
    q->w = (a[j][k] - a[k][j]) * h;
  }
  if (!normalise) return;
  const float sq = dot4(*q, *q);
  if (sq != 0.0f && sq != 1.0f) *q = scaled(*q, 1.0f / narrow(std::sqrt(double(sq))));
}

void quaternionSlerp(Vector4* out, const Vector4& q1, const Vector4& q2, float t) {
  Vector4 other = q2;
  float d = dot4(q1, other);
  // A quaternion and its negative are the same rotation; flipping one when the dot product is
  // negative takes the shorter way round.
  if (d < 0.0f) {
    other = scaled(other, -1.0f);
    d = -d;
  }
  float w1 = 1.0f - t, w2 = t;
  // Near-equal rotations keep the linear weights, since dividing by a sine close to 0 would be
  // inaccurate. For d = 0.5 the angle is 60 degrees, and t = 0.5 gives both weights sin 30 / sin
  // 60 = 0.577.
  if (1.0f - d > 0.01f) {
    const float angle = narrow(std::acos(double(d)));
    const float s = narrow(std::sin(double(angle)));
    w2 = narrow(std::sin(double(t * angle))) / s;
    w1 = narrow(std::sin(double((1.0f - t) * angle))) / s;
  }
  const Vector4 p = q1;
  *out = {w1 * p.x + w2 * other.x, w1 * p.y + w2 * other.y, w1 * p.z + w2 * other.z, w1 * p.w + w2 * other.w};
}

// Blends rotation along the arc and translation in a straight line; scale is not carried over. The
// old translation is read first because matrix3DFromQuaternion overwrites all of m. At t = 0.25 an
// x going from 0 to 100 is 25.
void matrix3DInterpolate(Matrix3D* m, const Matrix3D& target, float t) {
  const Vector4 from = row(*m, 3), to = row(target, 3);
  Vector4 q1, q2, q;
  matrix3DToQuaternion(&q1, *m, true);
  matrix3DToQuaternion(&q2, target, true);
  quaternionSlerp(&q, q1, q2, t);
  matrix3DFromQuaternion(m, q, true);
  m->m[3][0] = t * to.x + (1.0f - t) * from.x;
  m->m[3][1] = t * to.y + (1.0f - t) * from.y;
  m->m[3][2] = t * to.z + (1.0f - t) * from.z;
  m->m[3][3] = 1.0f;
}

// Makes the rows perpendicular one after another: row 0 keeps its direction, row 1 loses its part
// along row 0, and row 2 loses its parts along both. What is removed is shear, which the outputs
// here do not report. A zero determinant returns false before anything is written.
bool matrix3DDecompose(const Matrix3D& m, Vector4* outTranslation, Matrix3D* outRotation, Vector4* outScale) {
  if (determinant3(m) == 0.0f) return false;
  *outTranslation = {m.m[3][0], m.m[3][1], m.m[3][2], 0.0f};
  Vector4 r0 = row(m, 0);
  const float sx = normaliseRow(&r0);
  const Vector4 m1 = row(m, 1);
  Vector4 r1 = minus(m1, scaled(r0, dot4(m1, r0)));
  const float sy = normaliseRow(&r1);
  const Vector4 m2 = row(m, 2);
  Vector4 r2 = minus(minus(m2, scaled(r0, dot4(m2, r0))), scaled(r1, dot4(m2, r1)));
  float sz = normaliseRow(&r2);
  Matrix3D r = identity();
  setRow(&r, 0, r0);
  setRow(&r, 1, r1);
  setRow(&r, 2, r2);
  r.m[3][3] = 1.0f;
  if (std::fabs(determinant3(r) + 1.0f) <= 1e-5f) {  // a mirror: fold it into the z scale
    // Negating both the third row and its scale leaves their product the same but makes the block
    // a true rotation. A mirror in x alone thus comes out as a z scale of -1 with a half turn
    // about y.
    sz = -sz;
    r.m[2][0] = -r.m[2][0], r.m[2][1] = -r.m[2][1], r.m[2][2] = -r.m[2][2];
  }
  *outRotation = r;
  *outScale = {sx, sy, sz, 0.0f};
  return true;
}

bool matrix3DDecomposeEuler(const Matrix3D& m, Vector4* outTranslation, Vector4* outEuler,
                            Vector4* outScale) {
  Matrix3D r;
  if (!matrix3DDecompose(m, outTranslation, &r, outScale)) return false;
  matrix3DToEuler(outEuler, r);
  return true;
}

// Splits m so that scale · rotation · shearY · shearZ · translation gives it back. shearY restores
// the part of row 1 along r0, shearZ the part of row 2 along r0 and r1. With rows (1, 0, 0), (0.5,
// 1, 0), (0, 0, 1), k is 0.5.
bool matrix3DDecomposeWithShear(const Matrix3D& m, Vector4* outTranslation, Matrix3D* outShearZ,
                                Matrix3D* outShearY, Matrix3D* outRotation, Vector4* outScale) {
  Matrix3D r;
  Vector4 s;
  if (!matrix3DDecompose(m, outTranslation, &r, &s)) return false;
  const Vector4 r0 = row(r, 0), r1 = row(r, 1), r2 = row(r, 2);
  const float k = dot4(row(m, 1), r0) / s.y;
  *outShearY = identityPlusOuter(r0, r1, k);
  const Vector4 m2 = row(m, 2);
  const float x = dot4(m2, r0), y = dot4(m2, r1);
  const float h = narrow(std::sqrt(double(x * x + y * y))) / s.z;
  // Without shear in row 2, d would be 0 and the direction u undefined.
  if (h == 0.0f) {
    *outShearZ = identity();
  } else {
    const float d = s.z * h;
    const Vector4 u = {(x * r0.x + y * r1.x) / d, (x * r0.y + y * r1.y) / d, (x * r0.z + y * r1.z) / d,
                       (x * r0.w + y * r1.w) / d};
    *outShearZ = identityPlusOuter(u, r2, h);
  }
  *outRotation = r;
  *outScale = s;
  return true;
}

// Turns the object's z axis toward target, keeping its position, scale and shear matrices. It
// returns false, with m unchanged, when m is singular, the target is at m's own position, or up
// gives no sideways direction.
bool matrix3DPointAt(Matrix3D* m, const Vector4& target, const Vector4& up, int restriction) {
  Vector4 t, s;
  Matrix3D hz, hy, r;
  if (!matrix3DDecomposeWithShear(*m, &t, &hz, &hy, &r, &s)) return false;
  if (target.x == t.x && target.y == t.y && target.z == t.z) return false;
  Vector4 dir = minus(target, t);
  vector4Normalize3(&dir);
  Vector4 side = cross3(up, dir);
  vector4Normalize3(&side);
  // vector4Normalize3 leaves a zero vector as it is, so a zero up vector is caught here as well.
  if (lengthSquared3(side) < 1e-5f) return false;  // up parallel to the direction
  const Vector4 upright = cross3(dir, side);
  Matrix3D b = identity();
  setRow(&b, 0, side);
  setRow(&b, 1, upright);
  setRow(&b, 2, {dir.x, dir.y, dir.z, 0.0f});
  // Splits the new rotation into x, y and z angles, as matrix3DToEuler does, and rebuilds it from
  // the kept ones: restriction 1 keeps y and z, 4 keeps z alone. Values outside 0 to 6 leave b as
  // the identity.
  if (restriction != 0) {
    const double ry = -std::asin(double(side.z));
    double rx, rz = 0.0;
    if (std::fabs(std::cos(ry)) >= 1e-5) {
      rx = std::atan2(double(upright.z), double(dir.z));
      rz = std::atan2(double(side.y), double(side.x));
    } else {
      rx = std::atan2(double(upright.x), double(upright.y));
    }
    // The axes each restriction keeps, applied in order.
    static const int kAxes[7][2] = {{-1, -1}, {1, 2}, {0, 2}, {0, 1}, {2, -1}, {1, -1}, {0, -1}};
    const double angles[3] = {rx, ry, rz};
    b = identity();
    if (restriction > 0 && restriction < 7) {
      for (int axis : kAxes[restriction]) {
        if (axis >= 0) matrix3DSetAxisRotation(&b, axis, angles[axis], false);
      }
    }
  }
  // Each step goes in front of the last, giving scale · b · shearY · shearZ · translation, the
  // order matrix3DDecomposeWithShear splits by. Changing it would distort the object or move it.
  matrix3DSetTranslation(m, t.x, t.y, t.z, true);
  matrix3DMultiplyLeft(m, hz);
  matrix3DMultiplyLeft(m, hy);
  matrix3DMultiplyLeft(m, b);
  matrix3DPrependScale(m, s.x, s.y, s.z, false);
  return true;
}

}  // namespace player
