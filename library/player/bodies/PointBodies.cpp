// The compiled members of Point. Arithmetic is IEEE double arithmetic in the
// order written, with no fused or reordered operations (the build forbids
// contraction), so results are bit for bit those of the same expressions
// evaluated one operation at a time.
// Invariant: the receiver's slots and those of Point arguments are read and
// written in place; `length` and `subtract` are reached by name, so a
// subclass's override runs; a null Point argument raises TypeError 1009
// before anything is computed or changed.
#include <cmath>

#include "library/player/bodies/GeometrySlots.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"

namespace velmora::abc::player {
namespace {

using K = AotValueKind;

// new cls(x, y) of the class object a static method was called on, coerced to
// Point.
ScriptObject* newPointOf(MethodEnv* env, ScriptObject* type, double x, double y) {
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, double, double>();
  const Atom made = aotConstruct(env, type, kSig, aotValues<kSig>(kUndefinedAtom, x, y).data());
  return builtin::coercedTo(env, cls::Point, made);
}

}  // namespace

Atom Methods::Point_ctor(MethodEnv* env, ScriptObject* self, double x, double y) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  const PointSlots p(self);
  p.set(pt::x, x);
  p.set(pt::y, y);
  return kAtomUndefined;
}

double Methods::Point_get_length(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const PointSlots p(self);
  return std::sqrt((p[pt::x] * p[pt::x]) + (p[pt::y] * p[pt::y]));
}

ScriptObject* Methods::Point_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const PointSlots p(self);
  return newPoint(env, p[pt::x], p[pt::y]);
}

void Methods::Point_offset(MethodEnv* env, ScriptObject* self, double dx, double dy) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const PointSlots p(self);
  p.set(pt::x, p[pt::x] + dx);
  p.set(pt::y, p[pt::y] + dy);
}

AotBool Methods::Point_equals(MethodEnv* env, ScriptObject* self, ScriptObject* other) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, other);
  const PointSlots p(self), o(other);
  return o[pt::x] == p[pt::x] && o[pt::y] == p[pt::y];
}

ScriptObject* Methods::Point_subtract(MethodEnv* env, ScriptObject* self, ScriptObject* other) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, other);
  const PointSlots p(self), o(other);
  return newPoint(env, p[pt::x] - o[pt::x], p[pt::y] - o[pt::y]);
}

ScriptObject* Methods::Point_add(MethodEnv* env, ScriptObject* self, ScriptObject* other) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, other);
  const PointSlots p(self), o(other);
  return newPoint(env, p[pt::x] + o[pt::x], p[pt::y] + o[pt::y]);
}

// Only a positive length rescales: 0, NaN and an override's negative length
// leave the point as it is. The factor is computed once.
void Methods::Point_normalize(MethodEnv* env, ScriptObject* self, double newLength) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const double length = aotGetPropertyNumber(env, mn::Point_get_length, self);
  if (!(0 < length)) return;
  const double f = newLength / length;
  const PointSlots p(self);
  p.set(pt::x, p[pt::x] * f);
  p.set(pt::y, p[pt::y] * f);
}

String* Methods::Point_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const PointSlots p(self);
  return numbersText(env, {{str::Point_textX, p[pt::x]}, {str::Point_textY, p[pt::y]}}, str::Point_textEnd);
}

// second + (first - second) * weight, not the midpoint formula: weight 0 gives
// second exactly.
ScriptObject* Methods::Point_static_interpolate(MethodEnv* env, ScriptObject* self, ScriptObject* first,
                                                ScriptObject* second, double weight) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, first);
  checkNotNull(env, second);
  const PointSlots a(first), b(second);
  const double x = b[pt::x] + ((a[pt::x] - b[pt::x]) * weight);
  const double y = b[pt::y] + ((a[pt::y] - b[pt::y]) * weight);
  return newPointOf(env, self, x, y);
}

double Methods::Point_static_distance(MethodEnv* env, ScriptObject* self, ScriptObject* first,
                                      ScriptObject* second) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* difference = callByName<K::kObject>(env, mn::Point_subtract, first, second);
  return aotGetPropertyNumber(env, mn::Point_get_length, difference);
}

ScriptObject* Methods::Point_static_polar(MethodEnv* env, ScriptObject* self, double len, double radians) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const double x = std::cos(radians) * len;
  const double y = std::sin(radians) * len;
  return newPointOf(env, self, x, y);
}

}  // namespace velmora::abc::player
