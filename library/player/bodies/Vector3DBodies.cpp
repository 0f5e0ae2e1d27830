// The compiled members of Vector3D, the three-component vector with a fourth
// component w that only clone, equals, nearEquals and project look at. The
// class initializer makes the three shared axis vectors. Arithmetic is IEEE
// double arithmetic in the order and grouping written; normalize multiplies
// by the reciprocal of the length (3 * (1 / 5) is 0.6000000000000001).
// Invariant: the slots of the receiver and of Vector3D arguments are read
// and written in place; `length` and `subtract` are reached by name. A null
// argument raises TypeError 1009 before anything is computed or changed.
#include <cmath>

#include "library/player/bodies/GeometrySlots.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"

namespace velmora::abc::player {
namespace {

using K = AotValueKind;

// A new Vector3D of the global definition; w keeps its default 0 unless given.
template <class... A>
ScriptObject* newVector(MethodEnv* env, A... values) {
  return constructByName(env, mn::Vector3D, values...);
}

double lengthByName(MethodEnv* env, ScriptObject* v) {
  return aotGetPropertyNumber(env, mn::Vector3D_get_length, v);
}

double sumOfSquares(const Vector3DSlots& v) {
  return ((v[v3::x] * v[v3::x]) + (v[v3::y] * v[v3::y])) + (v[v3::z] * v[v3::z]);
}

// own - other, made non-negative by 0 - difference when it is below 0.
double absoluteDifference(double own, double other) {
  const double difference = own - other;
  return difference < 0 ? 0 - difference : difference;
}

}  // namespace

// X_AXIS, Y_AXIS and Z_AXIS, each constructed from the class object with
// three integers (w 0): shared, mutable instances.
Atom Methods::Vector3D_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, int32_t, int32_t, int32_t>();
  struct Axis {
    uint32_t name;
    int32_t x, y, z;
  };
  for (const Axis& axis :
       {Axis{mn::Vector3D_static_X_AXIS, 1, 0, 0}, Axis{mn::Vector3D_static_Y_AXIS, 0, 1, 0},
        Axis{mn::Vector3D_static_Z_AXIS, 0, 0, 1}}) {
    const Atom made =
        aotConstruct(env, self, kSig, aotValues<kSig>(kUndefinedAtom, axis.x, axis.y, axis.z).data());
    aotInitPropertyAtom(env, axis.name, self, made);
  }
  return kAtomUndefined;
}

Atom Methods::Vector3D_ctor(MethodEnv* env, ScriptObject* self, double x, double y, double z, double w) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  const Vector3DSlots v(self);
  v.set(v3::x, x);
  v.set(v3::y, y);
  v.set(v3::z, z);
  v.set(v3::w, w);
  return kAtomUndefined;
}

// The only construction here that copies w.
ScriptObject* Methods::Vector3D_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Vector3DSlots v(self);
  return newVector(env, v[v3::x], v[v3::y], v[v3::z], v[v3::w]);
}

double Methods::Vector3D_dotProduct(MethodEnv* env, ScriptObject* self, ScriptObject* a) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, a);
  const Vector3DSlots v(self), o(a);
  return ((v[v3::x] * o[v3::x]) + (v[v3::y] * o[v3::y])) + (v[v3::z] * o[v3::z]);
}

// The components in the order z, x, y; w is the integer 1.
ScriptObject* Methods::Vector3D_crossProduct(MethodEnv* env, ScriptObject* self, ScriptObject* a) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, a);
  const Vector3DSlots v(self), o(a);
  const double z = (v[v3::x] * o[v3::y]) - (v[v3::y] * o[v3::x]);
  const double x = (v[v3::y] * o[v3::z]) - (v[v3::z] * o[v3::y]);
  const double y = (v[v3::z] * o[v3::x]) - (v[v3::x] * o[v3::z]);
  return newVector(env, x, y, z, int32_t(1));
}

// A sum of squares that is not positive (one that underflowed) gives 0
// without the root; a NaN sum gives NaN.
double Methods::Vector3D_get_length(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const double s = sumOfSquares(Vector3DSlots(self));
  if (s <= 0) return 0;
  return std::sqrt(s);
}

double Methods::Vector3D_get_lengthSquared(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return sumOfSquares(Vector3DSlots(self));
}

// Returns the old length; a zero length scales by 0.
double Methods::Vector3D_normalize(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const double length = lengthByName(env, self);
  const double f = length == 0 ? 0 : 1 / length;
  const Vector3DSlots v(self);
  for (const v3::Field c : {v3::x, v3::y, v3::z}) v.set(c, v[c] * f);
  return length;
}

void Methods::Vector3D_scaleBy(MethodEnv* env, ScriptObject* self, double s) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Vector3DSlots v(self);
  for (const v3::Field c : {v3::x, v3::y, v3::z}) v.set(c, v[c] * s);
}

void Methods::Vector3D_incrementBy(MethodEnv* env, ScriptObject* self, ScriptObject* a) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, a);
  const Vector3DSlots v(self), o(a);
  for (const v3::Field c : {v3::x, v3::y, v3::z}) v.set(c, v[c] + o[c]);
}

void Methods::Vector3D_decrementBy(MethodEnv* env, ScriptObject* self, ScriptObject* a) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, a);
  const Vector3DSlots v(self), o(a);
  for (const v3::Field c : {v3::x, v3::y, v3::z}) v.set(c, v[c] - o[c]);
}

ScriptObject* Methods::Vector3D_add(MethodEnv* env, ScriptObject* self, ScriptObject* a) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, a);
  const Vector3DSlots v(self), o(a);
  return newVector(env, v[v3::x] + o[v3::x], v[v3::y] + o[v3::y], v[v3::z] + o[v3::z]);
}

ScriptObject* Methods::Vector3D_subtract(MethodEnv* env, ScriptObject* self, ScriptObject* a) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, a);
  const Vector3DSlots v(self), o(a);
  return newVector(env, v[v3::x] - o[v3::x], v[v3::y] - o[v3::y], v[v3::z] - o[v3::z]);
}

// 0 becomes -0.
void Methods::Vector3D_negate(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Vector3DSlots v(self);
  for (const v3::Field c : {v3::x, v3::y, v3::z}) v.set(c, -v[c]);
}

AotBool Methods::Vector3D_equals(MethodEnv* env, ScriptObject* self, ScriptObject* toCompare,
                                 AotBool allFour) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, toCompare);
  const Vector3DSlots v(self), o(toCompare);
  if (!(v[v3::x] == o[v3::x] && v[v3::y] == o[v3::y] && v[v3::z] == o[v3::z])) return 0;
  return allFour ? v[v3::w] == o[v3::w] : 1;
}

// Strictly below the tolerance, so a tolerance of 0 never holds.
AotBool Methods::Vector3D_nearEquals(MethodEnv* env, ScriptObject* self, ScriptObject* toCompare,
                                     double tolerance, AotBool allFour) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, toCompare);
  const Vector3DSlots v(self), o(toCompare);
  for (const v3::Field c : {v3::x, v3::y, v3::z})
    if (!(absoluteDifference(v[c], o[c]) < tolerance)) return 0;
  if (!allFour) return 1;
  return absoluteDifference(v[v3::w], o[v3::w]) < tolerance;
}

// Divides x, y and z by w through its reciprocal; w stays.
void Methods::Vector3D_project(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Vector3DSlots v(self);
  const double f = 1 / v[v3::w];
  for (const v3::Field c : {v3::x, v3::y, v3::z}) v.set(c, v[c] * f);
}

String* Methods::Vector3D_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Vector3DSlots v(self);
  return numbersText(env,
                     {{str::Vector3D_textStart, v[v3::x]},
                      {str::Vector3D_textComma, v[v3::y]},
                      {str::Vector3D_textComma, v[v3::z]}},
                     str::Vector3D_textEnd);
}

// The cosine is not clamped: (1, 1, 1) with itself gives a quotient just
// above 1 and so NaN.
double Methods::Vector3D_static_angleBetween(MethodEnv* env, ScriptObject* self, ScriptObject* a,
                                             ScriptObject* b) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, a);
  checkNotNull(env, b);
  const Vector3DSlots first(a), second(b);
  const double dot =
      ((first[v3::x] * second[v3::x]) + (first[v3::y] * second[v3::y])) + (first[v3::z] * second[v3::z]);
  const double firstLength = lengthByName(env, a);
  const double secondLength = lengthByName(env, b);
  return std::acos(dot / (firstLength * secondLength));
}

double Methods::Vector3D_static_distance(MethodEnv* env, ScriptObject* self, ScriptObject* pt1,
                                         ScriptObject* pt2) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* difference = callByName<K::kObject>(env, mn::Vector3D_subtract, pt1, pt2);
  return lengthByName(env, difference);
}

}  // namespace velmora::abc::player
