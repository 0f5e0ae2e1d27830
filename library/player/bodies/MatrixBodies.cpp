// The compiled members of Matrix, the 2D affine map (x, y) -> (a*x + c*y +
// tx, b*x + d*y + ty). Arithmetic is IEEE double arithmetic in the order and
// grouping written (no fused multiply-add: the build forbids contraction,
// which would change concat and invert); negation is an exact change of sign.
// Invariant: the six slots of the receiver and of Matrix and Point arguments
// are read and written in place; `identity`, `rotate`, `scale`, `concat`,
// `createBox` and `deltaTransformPoint` are reached by name, so overrides
// run. A null argument raises TypeError 1009 before anything changes.
#include <cmath>

#include "library/player/bodies/GeometrySlots.h"

namespace velmora::abc::player {
namespace {

using K = AotValueKind;

void store(const MatrixSlots& m, double a, double b, double c, double d, double tx, double ty) {
  m.set(mx::a, a);
  m.set(mx::b, b);
  m.set(mx::c, c);
  m.set(mx::d, d);
  m.set(mx::tx, tx);
  m.set(mx::ty, ty);
}

}  // namespace

Atom Methods::Matrix_ctor(MethodEnv* env, ScriptObject* self, double a, double b, double c, double d,
                          double tx, double ty) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  store(MatrixSlots(self), a, b, c, d, tx, ty);
  return kAtomUndefined;
}

ScriptObject* Methods::Matrix_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const MatrixSlots m(self);
  return constructByName(env, mn::Matrix, m[mx::a], m[mx::b], m[mx::c], m[mx::d], m[mx::tx], m[mx::ty]);
}

void Methods::Matrix_identity(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  store(MatrixSlots(self), 1, 0, 0, 1, 0, 0);
}

// The receiver first, then m. Every input is read before the first slot is
// written, so m may be the receiver itself. Without shear on either side b
// and c become +0; otherwise the trailing + 0 turns a negative zero into +0.
void Methods::Matrix_concat(MethodEnv* env, ScriptObject* self, ScriptObject* m) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, m);
  const MatrixSlots s(self), o(m);
  const double a = s[mx::a], b = s[mx::b], c = s[mx::c], d = s[mx::d], tx = s[mx::tx], ty = s[mx::ty];
  const double ma = o[mx::a], mb = o[mx::b], mc = o[mx::c], md = o[mx::d], mtx = o[mx::tx], mty = o[mx::ty];
  double a1 = a * ma;
  double d1 = d * md;
  double tx1 = (tx * ma) + mtx;
  double ty1 = (ty * md) + mty;
  double b1 = 0, c1 = 0;
  if (!(b == 0 && c == 0 && mb == 0 && mc == 0)) {
    ty1 = ty1 + (tx * mb);
    tx1 = tx1 + (ty * mc);
    d1 = d1 + (c * mb);
    c1 = ((c * ma) + (d * mc)) + 0;
    a1 = a1 + (b * mc);
    b1 = ((a * mb) + (b * md)) + 0;
  }
  store(s, a1, b1, c1, d1, tx1, ty1);
}

// Axis-aligned: the reciprocals of a and d with no determinant test (a zero
// gives an infinite entry and a NaN or infinite translation). Otherwise a
// zero determinant gives the identity, and the translation is the negated
// delta transform of the old one by the inverted linear part, through
// deltaTransformPoint by name; a null result from an override raises
// TypeError 1009 with the linear part already replaced.
void Methods::Matrix_invert(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const MatrixSlots m(self);
  const double a = m[mx::a], b = m[mx::b], c = m[mx::c], d = m[mx::d];
  if (b == 0 && c == 0) {
    const double a1 = 1 / a;
    const double d1 = 1 / d;
    m.set(mx::a, a1);
    m.set(mx::c, 0);
    m.set(mx::d, d1);
    m.set(mx::b, 0);
    m.set(mx::tx, m[mx::tx] * -a1);
    m.set(mx::ty, m[mx::ty] * -d1);
    return;
  }
  const double det = (a * d) - (b * c);
  if (det == 0) {
    callByName<K::kVoid>(env, mn::Matrix_identity, self);
    return;
  }
  const double f = 1 / det;
  const double newD = a * f;
  const double newC = f * -c;
  const double newB = f * -b;
  const double newA = d * f;
  m.set(mx::a, newA);
  m.set(mx::b, newB);
  m.set(mx::c, newC);
  m.set(mx::d, newD);
  ScriptObject* translation = newPoint(env, m[mx::tx], m[mx::ty]);
  ScriptObject* p = callByName<K::kObject>(env, mn::Matrix_deltaTransformPoint, self, translation);
  checkNotNull(env, p);
  const PointSlots moved(p);
  m.set(mx::tx, -moved[pt::x]);
  m.set(mx::ty, -moved[pt::y]);
}

// identity, rotate and scale by name, then the translation directly.
void Methods::Matrix_createBox(MethodEnv* env, ScriptObject* self, double scaleX, double scaleY,
                               double rotation, double tx, double ty) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callByName<K::kVoid>(env, mn::Matrix_identity, self);
  callByName<K::kVoid>(env, mn::Matrix_rotate, self, rotation);
  callByName<K::kVoid>(env, mn::Matrix_scale, self, scaleX, scaleY);
  const MatrixSlots m(self);
  m.set(mx::tx, tx);
  m.set(mx::ty, ty);
}

// A gradient box is 1638.4 pixels on a side at scale 1, centred on the box.
void Methods::Matrix_createGradientBox(MethodEnv* env, ScriptObject* self, double width, double height,
                                       double rotation, double tx, double ty) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constexpr double kGradientSide = 1638.4;
  const double scaleX = width / kGradientSide;
  const double scaleY = height / kGradientSide;
  const double centreX = (width / 2) + tx;
  const double centreY = (height / 2) + ty;
  callByName<K::kVoid>(env, mn::Matrix_createBox, self, scaleX, scaleY, rotation, centreX, centreY);
}

// Concatenates (cos, sin, -sin, cos, 0, 0): rotating by pi/2 leaves a and d
// at cos(pi/2), about 6.1e-17, not 0.
void Methods::Matrix_rotate(MethodEnv* env, ScriptObject* self, double angle) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const double s = std::sin(angle);
  const double k = std::cos(angle);
  ScriptObject* rotation = constructByName(env, mn::Matrix, k, s, -s, k, int32_t(0), int32_t(0));
  callByName<K::kVoid>(env, mn::Matrix_concat, self, rotation);
}

void Methods::Matrix_translate(MethodEnv* env, ScriptObject* self, double dx, double dy) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const MatrixSlots m(self);
  m.set(mx::tx, m[mx::tx] + dx);
  m.set(mx::ty, m[mx::ty] + dy);
}

void Methods::Matrix_scale(MethodEnv* env, ScriptObject* self, double sx, double sy) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* scaling =
      constructByName(env, mn::Matrix, sx, int32_t(0), int32_t(0), sy, int32_t(0), int32_t(0));
  callByName<K::kVoid>(env, mn::Matrix_concat, self, scaling);
}

ScriptObject* Methods::Matrix_deltaTransformPoint(MethodEnv* env, ScriptObject* self, ScriptObject* point) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, point);
  const MatrixSlots m(self);
  const PointSlots p(point);
  return newPoint(env, (m[mx::a] * p[pt::x]) + (m[mx::c] * p[pt::y]),
                  (m[mx::d] * p[pt::y]) + (m[mx::b] * p[pt::x]));
}

ScriptObject* Methods::Matrix_transformPoint(MethodEnv* env, ScriptObject* self, ScriptObject* point) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, point);
  const MatrixSlots m(self);
  const PointSlots p(point);
  return newPoint(env, ((m[mx::a] * p[pt::x]) + (m[mx::c] * p[pt::y])) + m[mx::tx],
                  ((m[mx::d] * p[pt::y]) + (m[mx::b] * p[pt::x])) + m[mx::ty]);
}

String* Methods::Matrix_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const MatrixSlots m(self);
  return numbersText(env,
                     {{str::Matrix_textA, m[mx::a]},
                      {str::Matrix_textB, m[mx::b]},
                      {str::Matrix_textC, m[mx::c]},
                      {str::Matrix_textD, m[mx::d]},
                      {str::Matrix_textTx, m[mx::tx]},
                      {str::Matrix_textTy, m[mx::ty]}},
                     str::Matrix_textEnd);
}

}  // namespace velmora::abc::player
