// The compiled members of Rectangle: the edges right and bottom are computed
// afresh wherever used, containment is half-open (the left and top edges
// belong to the rectangle, the right and bottom ones do not), and the
// combinations go through the global Math's max and min, called by name
// (NaN when either argument is NaN, +0 above -0).
// Invariant: the receiver's slots and those of Rectangle and Point
// arguments are read and written in place, in the order of the steps
// below; `isEmpty`, `setEmpty`, `clone`, `right` and `bottom` are reached by
// name. A null argument raises TypeError 1009 before the receiver changes,
// except where a by-name call on it raises that error itself
// (intersection, intersects and union reach it only then).
#include "library/player/bodies/GeometrySlots.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"

namespace velmora::abc::player {
namespace {

using K = AotValueKind;

bool isEmptyByName(MethodEnv* env, ScriptObject* rectangle) {
  return callByName<K::kBoolean>(env, mn::Rectangle_isEmpty, rectangle) != 0;
}

// The global Math's max or min of two Numbers, called by name.
class MathByName {
 public:
  explicit MathByName(MethodEnv* env) : m_env(env), m_math(builtin::objectByName(env, mn::Math)) {}
  double max(double a, double b) const { return callByName<K::kNumber>(m_env, mn::max, m_math, a, b); }
  double min(double a, double b) const { return callByName<K::kNumber>(m_env, mn::min, m_math, a, b); }

 private:
  MethodEnv* m_env;
  ScriptObject* m_math;
};

// x moves left by dx and the width grows by twice dx, then the same for y:
// the centre stays where it was.
void inflateBy(const RectangleSlots& r, double dx, double dy) {
  r.set(rc::x, r[rc::x] - dx);
  r.set(rc::width, r[rc::width] + (dx + dx));
  r.set(rc::y, r[rc::y] - dy);
  r.set(rc::height, r[rc::height] + (dy + dy));
}

void offsetBy(const RectangleSlots& r, double dx, double dy) {
  r.set(rc::x, r[rc::x] + dx);
  r.set(rc::y, r[rc::y] + dy);
}

bool containsXY(const RectangleSlots& r, double px, double py) {
  return px >= r[rc::x] && px < r[rc::x] + r[rc::width] && py >= r[rc::y] && py < r[rc::y] + r[rc::height];
}

// One axis of the rectangle: its position slot and its extent slot.
struct Axis {
  rc::Field position;
  rc::Field extent;
};
constexpr Axis kHorizontal = {rc::x, rc::width};
constexpr Axis kVertical = {rc::y, rc::height};

// The right or bottom edge, computed afresh.
double farEdge(const RectangleSlots& r, Axis axis) { return r[axis.position] + r[axis.extent]; }

// The left or top edge moves to value; the far edge stays where it was (up
// to rounding), so the extent may become negative.
void moveNearEdge(const RectangleSlots& r, Axis axis, double value) {
  r.set(axis.extent, r[axis.extent] + (r[axis.position] - value));
  r.set(axis.position, value);
}

void moveFarEdge(const RectangleSlots& r, Axis axis, double value) {
  r.set(axis.extent, value - r[axis.position]);
}

}  // namespace

Atom Methods::Rectangle_ctor(MethodEnv* env, ScriptObject* self, double x, double y, double width,
                             double height) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  const RectangleSlots r(self);
  r.set(rc::x, x);
  r.set(rc::y, y);
  r.set(rc::width, width);
  r.set(rc::height, height);
  return kAtomUndefined;
}

// ---- edges ----

double Methods::Rectangle_get_left(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return RectangleSlots(self)[rc::x];
}

void Methods::Rectangle_set_left(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  moveNearEdge(RectangleSlots(self), kHorizontal, value);
}

double Methods::Rectangle_get_right(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return farEdge(RectangleSlots(self), kHorizontal);
}

void Methods::Rectangle_set_right(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  moveFarEdge(RectangleSlots(self), kHorizontal, value);
}

double Methods::Rectangle_get_top(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return RectangleSlots(self)[rc::y];
}

void Methods::Rectangle_set_top(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  moveNearEdge(RectangleSlots(self), kVertical, value);
}

double Methods::Rectangle_get_bottom(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return farEdge(RectangleSlots(self), kVertical);
}

void Methods::Rectangle_set_bottom(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  moveFarEdge(RectangleSlots(self), kVertical, value);
}

ScriptObject* Methods::Rectangle_get_topLeft(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const RectangleSlots r(self);
  return newPoint(env, r[rc::x], r[rc::y]);
}

// The bottom-right corner stays where it was.
void Methods::Rectangle_set_topLeft(MethodEnv* env, ScriptObject* self, ScriptObject* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, value);
  const RectangleSlots r(self);
  const PointSlots p(value);
  r.set(rc::width, r[rc::width] + (r[rc::x] - p[pt::x]));
  r.set(rc::height, r[rc::height] + (r[rc::y] - p[pt::y]));
  r.set(rc::x, p[pt::x]);
  r.set(rc::y, p[pt::y]);
}

ScriptObject* Methods::Rectangle_get_bottomRight(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const double right = aotGetPropertyNumber(env, mn::Rectangle_get_right, self);
  const double bottom = aotGetPropertyNumber(env, mn::Rectangle_get_bottom, self);
  return newPoint(env, right, bottom);
}

void Methods::Rectangle_set_bottomRight(MethodEnv* env, ScriptObject* self, ScriptObject* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, value);
  const RectangleSlots r(self);
  const PointSlots p(value);
  r.set(rc::width, p[pt::x] - r[rc::x]);
  r.set(rc::height, p[pt::y] - r[rc::y]);
}

ScriptObject* Methods::Rectangle_get_size(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const RectangleSlots r(self);
  return newPoint(env, r[rc::width], r[rc::height]);
}

void Methods::Rectangle_set_size(MethodEnv* env, ScriptObject* self, ScriptObject* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, value);
  const RectangleSlots r(self);
  const PointSlots p(value);
  r.set(rc::width, p[pt::x]);
  r.set(rc::height, p[pt::y]);
}

// ---- the whole rectangle ----

ScriptObject* Methods::Rectangle_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const RectangleSlots r(self);
  return constructByName(env, mn::Rectangle, r[rc::x], r[rc::y], r[rc::width], r[rc::height]);
}

// A NaN extent does not make it empty.
AotBool Methods::Rectangle_isEmpty(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const RectangleSlots r(self);
  return r[rc::width] <= 0 || r[rc::height] <= 0;
}

void Methods::Rectangle_setEmpty(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const RectangleSlots r(self);
  for (const rc::Field f : {rc::x, rc::y, rc::width, rc::height}) r.set(f, 0.0);
}

void Methods::Rectangle_inflate(MethodEnv* env, ScriptObject* self, double dx, double dy) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  inflateBy(RectangleSlots(self), dx, dy);
}

void Methods::Rectangle_inflatePoint(MethodEnv* env, ScriptObject* self, ScriptObject* point) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, point);
  const PointSlots p(point);
  inflateBy(RectangleSlots(self), p[pt::x], p[pt::y]);
}

void Methods::Rectangle_offset(MethodEnv* env, ScriptObject* self, double dx, double dy) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  offsetBy(RectangleSlots(self), dx, dy);
}

void Methods::Rectangle_offsetPoint(MethodEnv* env, ScriptObject* self, ScriptObject* point) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, point);
  const PointSlots p(point);
  offsetBy(RectangleSlots(self), p[pt::x], p[pt::y]);
}

AotBool Methods::Rectangle_equals(MethodEnv* env, ScriptObject* self, ScriptObject* other) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, other);
  const RectangleSlots r(self), o(other);
  return o[rc::x] == r[rc::x] && o[rc::y] == r[rc::y] && o[rc::width] == r[rc::width] &&
         o[rc::height] == r[rc::height];
}

String* Methods::Rectangle_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const RectangleSlots r(self);
  return numbersText(env,
                     {{str::Rectangle_textX, r[rc::x]},
                      {str::Rectangle_textY, r[rc::y]},
                      {str::Rectangle_textW, r[rc::width]},
                      {str::Rectangle_textH, r[rc::height]}},
                     str::Rectangle_textEnd);
}

// ---- containment ----

AotBool Methods::Rectangle_contains(MethodEnv* env, ScriptObject* self, double x, double y) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return containsXY(RectangleSlots(self), x, y);
}

AotBool Methods::Rectangle_containsPoint(MethodEnv* env, ScriptObject* self, ScriptObject* point) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, point);
  const PointSlots p(point);
  return containsXY(RectangleSlots(self), p[pt::x], p[pt::y]);
}

// An empty argument is not refused as such: one of zero width strictly
// inside is contained, one on the left edge is not (its right edge is not
// to the right of the receiver's left).
AotBool Methods::Rectangle_containsRect(MethodEnv* env, ScriptObject* self, ScriptObject* rect) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, rect);
  const RectangleSlots r(self), o(rect);
  const double bottom = r[rc::y] + r[rc::height];
  const double right = r[rc::x] + r[rc::width];
  const double otherBottom = o[rc::y] + o[rc::height];
  const double otherRight = o[rc::x] + o[rc::width];
  return o[rc::x] >= r[rc::x] && o[rc::x] < right && o[rc::y] >= r[rc::y] && o[rc::y] < bottom &&
         otherRight > r[rc::x] && otherRight <= right && otherBottom > r[rc::y] && otherBottom <= bottom;
}

// ---- combination ----

// Never a rectangle of negative extent: an empty operand or an empty overlap
// gives (0, 0, 0, 0). A NaN extent of a non-empty operand stays in the result.
ScriptObject* Methods::Rectangle_intersection(MethodEnv* env, ScriptObject* self, ScriptObject* toIntersect) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* result = constructByName(env, mn::Rectangle);
  if (isEmptyByName(env, self) || isEmptyByName(env, toIntersect)) {
    callByName<K::kVoid>(env, mn::Rectangle_setEmpty, result);
    return result;
  }
  const MathByName math(env);
  const RectangleSlots r(self), o(toIntersect), out(result);
  out.set(rc::x, math.max(r[rc::x], o[rc::x]));
  out.set(rc::y, math.max(r[rc::y], o[rc::y]));
  out.set(rc::width, math.min(r[rc::x] + r[rc::width], o[rc::x] + o[rc::width]) - out[rc::x]);
  out.set(rc::height, math.min(r[rc::y] + r[rc::height], o[rc::y] + o[rc::height]) - out[rc::y]);
  if (out[rc::width] <= 0 || out[rc::height] <= 0) callByName<K::kVoid>(env, mn::Rectangle_setEmpty, result);
  return result;
}

// Rectangles that only share an edge do not intersect.
AotBool Methods::Rectangle_intersects(MethodEnv* env, ScriptObject* self, ScriptObject* toIntersect) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (isEmptyByName(env, self) || isEmptyByName(env, toIntersect)) return 0;
  const MathByName math(env);
  const RectangleSlots r(self), o(toIntersect);
  const double left = math.max(r[rc::x], o[rc::x]);
  const double top = math.max(r[rc::y], o[rc::y]);
  const double right = math.min(r[rc::x] + r[rc::width], o[rc::x] + o[rc::width]);
  const double bottom = math.min(r[rc::y] + r[rc::height], o[rc::y] + o[rc::height]);
  return !(right - left <= 0) && !(bottom - top <= 0);
}

// An empty operand gives a copy of the other (of the argument when both are
// empty).
ScriptObject* Methods::Rectangle_union(MethodEnv* env, ScriptObject* self, ScriptObject* toUnion) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (isEmptyByName(env, self)) return callByName<K::kObject>(env, mn::Rectangle_clone, toUnion);
  if (isEmptyByName(env, toUnion)) return callByName<K::kObject>(env, mn::Rectangle_clone, self);
  ScriptObject* result = constructByName(env, mn::Rectangle);
  const MathByName math(env);
  const RectangleSlots r(self), o(toUnion), out(result);
  out.set(rc::x, math.min(r[rc::x], o[rc::x]));
  out.set(rc::y, math.min(r[rc::y], o[rc::y]));
  out.set(rc::width, math.max(r[rc::x] + r[rc::width], o[rc::x] + o[rc::width]) - out[rc::x]);
  out.set(rc::height, math.max(r[rc::y] + r[rc::height], o[rc::y] + o[rc::height]) - out[rc::y]);
  return result;
}

}  // namespace velmora::abc::player
