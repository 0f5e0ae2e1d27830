// The Matrix3D natives over player/display's 4x4 library (see
// Matrix3DClasses.h). Every method that reads refreshes from the owner
// first; every method that changes the matrix ends with pushToOwner.
#include "binding/geom/Matrix3DClasses.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "gc/collector/GC.h"
#include "gc/roots/GCWeakRef.h"
#include "library/player/bodies/GeometrySlots.h"
#include "library/player/playerAbc/geom/Transforms.h"
#include "library/player/playerAbc/geom/Vector3D.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/DisplayObjectClasses.h"
#include "player/display/SObject.h"
#include "vm/builtins/VectorClass.h"
#include "vm/builtins/VectorObject.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace p = abc::player;
namespace v3 = abc::player::v3;
using abc::player::Vector3DSlots;

namespace {

// The player's constant strings of the orientation styles, in style order.
constexpr uint32_t kFirstOrientationString = 310;

// Only the script's rotation methods take degrees. The angles in decompose and recompose go to and
// from the library unconverted, in radians.
constexpr double kDegreesToRadians = std::numbers::pi / 180;

player::Matrix3D identityMatrix() {
  player::Matrix3D m;
  player::matrix3DSetDiagonal(&m, 1.0f);
  return m;
}

// The owner's 3D matrix in pixels, or false when it has none.
bool ownerMatrix(DisplayObject* owner, player::Matrix3D* out) {
  // A null owner is accepted and reads as having no 3D state. On false, out is left untouched, and
  // pullFromOwner and setOwner rely on that to keep the last known values.
  player::SurfaceThreeD* state = owner ? owner->threeDState() : nullptr;
  if (!state) return false;
  *out = state->matrix;
  // Only the translation row carries a unit. The owner holds it in twips, so 200 there reads as 10
  // pixels here; pushToOwner does the reverse.
  for (int i = 0; i < 3; ++i) out->m[3][i] = out->m[3][i] * 0.05f;
  return true;
}

// The vector's 16 numbers as floats when it has exactly 16.
bool sixteenValues(ScriptObject* v, float out[16]) {
  auto* vector = static_cast<VectorBaseObject*>(v);
  // The length is tested before anything is written, so a null vector or one of another length
  // leaves out as it was.
  if (!vector || vector->getLength() != 16) return false;
  for (uint32_t i = 0; i < 16; ++i) out[i] = float(atomToNumber(vector->getUintProperty(i)));
  return true;
}

double numberAt(VectorBaseObject* vector, uint32_t i) { return atomToNumber(vector->getUintProperty(i)); }

// A new Vector.<Number> of the values.
ScriptObject* numberVector(PlayerToplevel* toplevel, const float* values, uint32_t count) {
  auto* vectorClass = static_cast<DoubleVectorClass*>(toplevel->builtinClassAt(kDoubleVectorClassId));
  DoubleVectorObject* vector = vectorClass->newVector(count);
  AvmCore* core = toplevel->core();
  for (uint32_t i = 0; i < count; ++i) vector->setUintProperty(i, core->doubleToAtom(double(values[i])));
  return vector;
}

// The rotation element of decompose for the style.
player::Vector4 rotationComponent(int32_t style, const player::Matrix3D& rotation) {
  player::Vector4 out;
  // Style 1 returns three Euler angles with w cleared, style 3 the quaternion itself, and the
  // remaining style 2 an axis with its angle in w.
  if (style == 1) {
    player::matrix3DToEuler(&out, rotation);
    out.w = 0.0f;
    return out;
  }
  player::Vector4 q;
  player::matrix3DToQuaternion(&q, rotation, true);
  if (style == 3) return q;
  double angle = 0;
  player::quaternionToAxisAngle(q, &out, &angle);
  out.w = float(angle);
  return out;
}

}  // namespace

void requireNonNull(PlayerToplevel* toplevel, const void* value, const char* name) {
  // The null atom is passed in place of the value, so checkNullArgument sees a null and raises the
  // error under the given name.
  if (!value) toplevel->checkNullArgument(kNullObjectAtom, name);
}

// NaN fails both comparisons and so is returned as NaN.
float clampPercent(double percent) {
  if (percent < 0) return 0.0f;
  if (percent > 1) return 1.0f;
  return float(percent);
}

Matrix3DObject::Matrix3DObject(VTable* ivtable, ScriptObject* prototype)
    : PlayerScriptObject(ivtable, prototype), m_matrix(identityMatrix()) {}

PlayerToplevel* Matrix3DObject::playerToplevel() const { return static_cast<PlayerToplevel*>(toplevel()); }

// The cast is unchecked and the pointer is used at once, so callers run requireNonNull first. The
// refresh acts on the argument's own link, not on the caller's.
Matrix3DObject* matrix3DArgument(ScriptObject* value) {
  auto* m = static_cast<Matrix3DObject*>(value);
  m->pullFromOwner();
  return m;
}

// ---- the link ----

DisplayObject* Matrix3DObject::owner() const {
  // Both a link never made and one whose target has been collected come back as null, so callers
  // need a single test.
  return m_owner ? static_cast<DisplayObject*>(m_owner->get()) : nullptr;
}

void Matrix3DObject::setOwner(DisplayObject* newOwner) {
  DisplayObject* current = owner();
  if (newOwner == current) return;
  // Clearing the link takes a last copy, so the matrix goes on with the values the display object
  // had. Moving to another owner needs no copy, since the next pull replaces the values.
  if (!newOwner) ownerMatrix(current, &m_matrix);
  // The weak reference is itself a collected object, so storing it goes through the write barrier.
  gc::writeBarrier(&m_owner, newOwner ? gc::GC::getWeakRef(newOwner) : nullptr);
}

void Matrix3DObject::pullFromOwner() {
  DisplayObject* linked = owner();
  if (!linked) return;
  // An owner that has lost its 3D state has nothing to copy, so the link is dropped and the matrix
  // stays usable with the values it last held.
  if (!ownerMatrix(linked, &m_matrix)) setOwner(nullptr);
}

void Matrix3DObject::pushToOwner() {
  DisplayObject* linked = owner();
  if (!linked) return;
  player::SurfaceThreeD* state = linked->threeDState();
  if (!state) {
    setOwner(nullptr);
    return;
  }
  // The whole matrix is copied first and then the translation row of the owner's copy is rewritten
  // in twips. m_matrix itself stays in pixels, so pushing twice does not scale twice.
  state->matrix = m_matrix;
  for (int i = 0; i < 3; ++i) state->matrix.m[3][i] = m_matrix.m[3][i] * 20.0f;
  state->transformChanged = 1;
  // A decomposition worked out from the previous matrix no longer matches, so it is marked out of
  // date together with the change.
  state->decompositionValid = 0;
  linked->coreObject()->invalidate(player::kChanged);
}

// ---- construction and raw data ----

void Matrix3DObject::ctor(ScriptObject* v) { sixteenValues(v, values()); }

// The script gets a new vector of copies; writing to its elements does not change the matrix until
// the vector is assigned back.
ScriptObject* Matrix3DObject::rawData() {
  pullFromOwner();
  return numberVector(playerToplevel(), values(), 16);
}

void Matrix3DObject::setRawData(ScriptObject* v) {
  float values[16];
  if (!sixteenValues(v, values)) return;
  player::Matrix3D loaded;
  std::memcpy(&loaded, values, sizeof loaded);
  // Pulling first drops the link if the owner no longer has a 3D state, so the determinant test
  // below applies only to a link that still stands.
  pullFromOwner();
  // A display object's matrix must be invertible; a free one takes any.
  if (owner() && player::matrix3DDeterminant(loaded) == 0.0f)
    playerToplevel()->throwArgumentError(kInvalidRawMatrixMatrixError);
  // Reached only when the values are accepted, since the throw above does not come back.
  m_matrix = loaded;
  if (owner()) pushToOwner();
}

// ---- products and algebra ----

void Matrix3DObject::append(ScriptObject* lhs) {
  requireNonNull(playerToplevel(), lhs, "lhs");
  // Taken by value before this matrix is refreshed or changed, so m.append(m) multiplies by the
  // old values rather than by a half-written result.
  const player::Matrix3D other = matrix3DArgument(lhs)->matrix();
  pullFromOwner();
  player::matrix3DMultiply(&m_matrix, other);
  pushToOwner();
}

void Matrix3DObject::prepend(ScriptObject* rhs) {
  requireNonNull(playerToplevel(), rhs, "rhs");
  const player::Matrix3D other = matrix3DArgument(rhs)->matrix();
  pullFromOwner();
  // The left product puts the other matrix before this one: with row vectors, points pass through
  // rhs first and then through the present transform.
  player::matrix3DMultiplyLeft(&m_matrix, other);
  pushToOwner();
}

AotBool Matrix3DObject::invert() {
  pullFromOwner();
  // A matrix that cannot be inverted reports false and nothing is pushed, so the owner keeps its
  // transform.
  if (!player::matrix3DInvert(&m_matrix)) return false;
  pushToOwner();
  return true;
}

void Matrix3DObject::identity() {
  // No pull is needed because the old values are discarded whole.
  m_matrix = identityMatrix();
  pushToOwner();
}

void Matrix3DObject::transpose() {
  pullFromOwner();
  player::matrix3DTranspose(&m_matrix);
  pushToOwner();
}

double Matrix3DObject::determinant() {
  pullFromOwner();
  return double(player::matrix3DDeterminant(m_matrix));
}

ScriptObject* Matrix3DObject::position() {
  pullFromOwner();
  const float* t = m_matrix.m[3];
  return newVector(playerToplevel(), t[0], t[1], t[2], 0);
}

void Matrix3DObject::setPosition(ScriptObject* v) {
  // Null is ignored here without an error, unlike the methods that call requireNonNull.
  if (!v) return;
  const player::Vector4 p = vectorOf(v);
  pullFromOwner();
  m_matrix.m[3][0] = p.x, m_matrix.m[3][1] = p.y, m_matrix.m[3][2] = p.z;
  pushToOwner();
}

void Matrix3DObject::appendTranslation(double x, double y, double z) {
  pullFromOwner();
  float* t = m_matrix.m[3];
  // An appended translation acts after the existing transform, so it is added to the translation
  // row directly: 5 with 3 appended gives 8.
  t[0] = t[0] + float(x), t[1] = t[1] + float(y), t[2] = t[2] + float(z);
  pushToOwner();
}

void Matrix3DObject::prependTranslation(double x, double y, double z) {
  pullFromOwner();
  player::Matrix3D t;
  // A prepended translation passes through the existing transform, so it needs a full product:
  // with a scale of 2 and a translation of 5, prepending 3 gives 3 * 2 + 5 = 11.
  player::matrix3DSetTranslation(&t, float(x), float(y), float(z), true);
  player::matrix3DMultiplyLeft(&m_matrix, t);
  pushToOwner();
}

void Matrix3DObject::checkScales(double x, double y, double z) {
  if (x == 0 || y == 0 || z == 0) playerToplevel()->throwArgumentError(kScaleValuesZeroError);
}

void Matrix3DObject::appendScale(double x, double y, double z) {
  // Checked before the pull, so a zero scale throws with this matrix and its owner unchanged.
  checkScales(x, y, z);
  pullFromOwner();
  player::matrix3DScale(&m_matrix, float(x), float(y), float(z), false);
  pushToOwner();
}

void Matrix3DObject::prependScale(double x, double y, double z) {
  checkScales(x, y, z);
  pullFromOwner();
  player::matrix3DPrependScale(&m_matrix, float(x), float(y), float(z), false);
  pushToOwner();
}

// Works only on local matrices and never on m_matrix, so a null axis throws before the caller has
// changed anything.
player::Matrix3D Matrix3DObject::rotationOf(double degrees, ScriptObject* axis, ScriptObject* pivotPoint) {
  requireNonNull(playerToplevel(), axis, "axis");
  const player::Vector4 a = vectorOf(axis);
  player::Matrix3D r;
  player::matrix3DSetAxisAngle(&r, degrees * kDegreesToRadians, a.x, a.y, a.z, true);
  if (!pivotPoint) return r;
  const player::Vector4 pivot = vectorOf(pivotPoint);
  player::Matrix3D about;
  // Moves the pivot to the origin, rotates, then moves it back, so the pivot stays fixed. For
  // pivot (10, 0, 0) and 90 degrees about z, the point (10, 0, 0) goes to the origin, stays there
  // under the rotation and returns to (10, 0, 0).
  player::matrix3DSetTranslation(&about, -pivot.x, -pivot.y, -pivot.z, true);
  player::matrix3DMultiply(&about, r);
  // Passes false, unlike the call above, because the product built so far must be kept and the
  // pivot added to it.
  player::matrix3DSetTranslation(&about, pivot.x, pivot.y, pivot.z, false);
  return about;
}

void Matrix3DObject::appendRotation(double degrees, ScriptObject* axis, ScriptObject* pivotPoint) {
  const player::Matrix3D r = rotationOf(degrees, axis, pivotPoint);
  pullFromOwner();
  player::matrix3DMultiply(&m_matrix, r);
  pushToOwner();
}

void Matrix3DObject::prependRotation(double degrees, ScriptObject* axis, ScriptObject* pivotPoint) {
  const player::Matrix3D r = rotationOf(degrees, axis, pivotPoint);
  pullFromOwner();
  player::matrix3DMultiplyLeft(&m_matrix, r);
  pushToOwner();
}

// ---- vectors ----

ScriptObject* Matrix3DObject::transformVector(ScriptObject* v) {
  requireNonNull(playerToplevel(), v, "vector");
  const player::Vector4 in = vectorOf(v);
  pullFromOwner();
  player::Vector4 out;
  // The input's own w is replaced by 1, so the translation row takes full part in the result.
  player::matrix3DTransformPoint(m_matrix, &out, {in.x, in.y, in.z, 1.0f});
  return newVector(playerToplevel(), out.x, out.y, out.z, out.w);
}

ScriptObject* Matrix3DObject::deltaTransformVector(ScriptObject* v) {
  requireNonNull(playerToplevel(), v, "vector");
  const player::Vector4 in = vectorOf(v);
  pullFromOwner();
  const auto& a = m_matrix.m;
  float out[4];
  // Row 3 is left out, so directions are rotated and scaled but not moved: under a pure
  // translation of 10, (1, 0, 0) stays (1, 0, 0). The input's w is ignored.
  for (int j = 0; j < 4; ++j) out[j] = in.x * a[0][j] + in.y * a[1][j] + in.z * a[2][j];
  return newVector(playerToplevel(), out[0], out[1], out[2], out[3]);
}

void Matrix3DObject::transformVectors(ScriptObject* vin, ScriptObject* vout) {
  PlayerToplevel* top = playerToplevel();
  requireNonNull(top, vin, "vin");
  requireNonNull(top, vout, "vout");
  auto* in = static_cast<VectorBaseObject*>(vin);
  auto* out = static_cast<VectorBaseObject*>(vout);
  // Only whole triples count: 7 numbers give n = 2, and the last one is ignored.
  const uint32_t n = in->getLength() / 3;
  // The output only grows; a longer one keeps its length and the elements past the last triple.
  if (out->getLength() < 3 * n) out->resize(3 * n);
  if (n == 0 || out->getLength() / 3 < n) return;
  pullFromOwner();
  AvmCore* c = core();
  for (uint32_t i = 0; i < 3 * n; i += 3) {
    // A triple is read in full before its results are stored, so vin and vout may be the same
    // vector.
    const player::Vector4 p = {float(numberAt(in, i)), float(numberAt(in, i + 1)), float(numberAt(in, i + 2)),
                               1.0f};
    player::Vector4 r;
    player::matrix3DTransformPoint(m_matrix, &r, p);
    out->setUintProperty(i, c->doubleToAtom(r.x));
    out->setUintProperty(i + 1, c->doubleToAtom(r.y));
    out->setUintProperty(i + 2, c->doubleToAtom(r.z));
  }
}

void Matrix3DObject::pointAt(ScriptObject* pos, ScriptObject* at, ScriptObject* up) {
  requireNonNull(playerToplevel(), pos, "position");
  const player::Vector4 target = vectorOf(pos);
  const player::Vector4 forward = at ? vectorOf(at) : player::Vector4{0, 1, 0, 0};
  const player::Vector4 upward = up ? vectorOf(up) : player::Vector4{0, 0, 1, 0};
  pullFromOwner();
  // The first matrix3DPointAt writes into m_matrix and the second may still fail, so the old
  // values are kept for the way back. They match the owner's, so the failure path needs no push.
  const player::Matrix3D kept = m_matrix;
  player::Matrix3D n = identityMatrix();
  if (!player::matrix3DPointAt(&m_matrix, target, {0, -1, 0, 0}, 0) ||
      !player::matrix3DPointAt(&n, forward, upward, 0)) {
    m_matrix = kept;
    return;
  }
  // For a pure rotation the transpose is the inverse. Multiplied in from the left, it first turns
  // the object's own forward and up vectors to the library's axes, and the aiming transform
  // follows.
  player::matrix3DTranspose(&n);
  player::matrix3DMultiplyLeft(&m_matrix, n);
  pushToOwner();
}

// ---- decomposition ----

int32_t Matrix3DObject::orientationStyleOf(String* style) {
  PlayerToplevel* top = playerToplevel();
  requireNonNull(top, style, "orientationStyle");
  PlayerAvmCore* c = PlayerAvmCore::of(core());
  // Interning gives equal texts the same String object, so the loop can compare pointers.
  String* interned = c->internString(style);
  for (int32_t k = 0; k < 3; ++k) {
    // The constants stand in style order, so the index gives the number: a match on the third, k =
    // 2, returns 3.
    if (interned == c->constantString(kFirstOrientationString + k)) return k + 1;
  }
  top->throwArgumentErrorString(kInvalidOrientationStyleValueError, style);
}

ScriptObject* Matrix3DObject::decompose(String* orientationStyle) {
  const int32_t style = orientationStyleOf(orientationStyle);
  pullFromOwner();
  player::Vector4 t, s;
  player::Matrix3D r;
  // The value used when the matrix cannot be decomposed. For style 3, w = 1 makes it the identity
  // quaternion; the other styles read as zero.
  player::Vector4 rotation = {0, 0, 0, style == 3 ? 1.0f : 0.0f};
  if (player::matrix3DDecompose(m_matrix, &t, &r, &s)) {
    rotation = rotationComponent(style, r);
  } else {
    // A singular matrix keeps its translation; rotation and scale read as none.
    t = {m_matrix.m[3][0], m_matrix.m[3][1], m_matrix.m[3][2], 0};
    s = {0, 0, 0, 0};
  }
  PlayerToplevel* top = playerToplevel();
  ClassClosure* vectorOfVector3D = top->getClassById(p::cls::Vector3D);
  auto* vectorClass = static_cast<VectorClass*>(top->builtinClassAt(kVectorClassId));
  ObjectVectorObject* result = vectorClass->newVector(vectorOfVector3D, 3);
  result->storeElement(0, newVector(top, t.x, t.y, t.z, 0)->asAtom());
  result->storeElement(1, newVector(top, rotation.x, rotation.y, rotation.z, rotation.w)->asAtom());
  result->storeElement(2, newVector(top, s.x, s.y, s.z, 0)->asAtom());
  return result;
}

AotBool Matrix3DObject::recompose(ScriptObject* components, String* orientationStyle) {
  PlayerToplevel* top = playerToplevel();
  requireNonNull(top, components, "components");
  // The style is checked before the list, so a bad style throws even when the list is too short to
  // be used.
  const int32_t style = orientationStyleOf(orientationStyle);
  auto* list = static_cast<VectorBaseObject*>(components);
  if (list->getLength() < 3) return false;
  ScriptObject* parts[3];
  for (uint32_t i = 0; i < 3; ++i) {
    const Atom element = list->getUintProperty(i);
    // Elements past the third are not looked at; a null among the first three ends the call before
    // the matrix changes.
    if (atomIsNullOrUndefined(element) || !atomIsObject(element)) return false;
    parts[i] = static_cast<ScriptObject*>(atomPtr(element));
  }
  const Vector3DSlots rotation(parts[1]);
  player::Matrix3D q = identityMatrix();
  if (style == 1) {
    // Prepending puts each new rotation ahead of the earlier ones, so the calls run z, y, x to
    // make points turn about x first, then y, then z.
    player::matrix3DPrependAxisRotation(&q, 2, rotation[v3::z]);
    player::matrix3DPrependAxisRotation(&q, 1, rotation[v3::y]);
    player::matrix3DPrependAxisRotation(&q, 0, rotation[v3::x]);
  } else if (style == 2) {
    player::Vector4 axis = vectorOf(parts[1]);
    // Normalises a local copy, so the script's Vector3D keeps its length. The angle is read from
    // w, in radians.
    player::vector4Normalize3(&axis);
    player::matrix3DSetAxisAngle(&q, rotation[v3::w], axis.x, axis.y, axis.z, true);
  } else {
    const double x = rotation[v3::x], y = rotation[v3::y], z = rotation[v3::z], w = rotation[v3::w];
    const double lengthSquared = x * x + y * y + z * z + w * w;
    // The finite test is needed because NaN would pass both comparisons. A unit quaternion such as
    // (0, 0, 0, 1) gives 1; (0, 0, 0, 2) gives 4 and throws.
    if (!std::isfinite(lengthSquared) || lengthSquared < 0.99999 || lengthSquared > 1.00001)
      top->throwArgumentError(kParametersInvalidError);
    player::matrix3DFromQuaternion(&q, vectorOf(parts[1]), true);
  }
  const player::Vector4 t = vectorOf(parts[0]), s = vectorOf(parts[2]);
  // Starts the matrix afresh from the scale, which is why no pull comes before it. Rotation and
  // translation follow, so the translation is not scaled: scale 2 and translation 5 take 1 to 7.
  player::matrix3DScale(&m_matrix, s.x, s.y, s.z, true);
  player::matrix3DMultiply(&m_matrix, q);
  player::matrix3DSetTranslation(&m_matrix, t.x, t.y, t.z, false);
  pushToOwner();
  return true;
}

void Matrix3DObject::interpolateTo(ScriptObject* toMat, double percent) {
  requireNonNull(playerToplevel(), toMat, "toMat");
  // Copied before the pull, so interpolating a matrix towards itself is well defined.
  const player::Matrix3D target = matrix3DArgument(toMat)->matrix();
  pullFromOwner();
  player::matrix3DInterpolate(&m_matrix, target, clampPercent(percent));
  pushToOwner();
}

// ---- shared helpers ----

Matrix3DObject* Matrix3DObject::newMatrix(PlayerToplevel* toplevel, const player::Matrix3D& m) {
  auto* made = static_cast<Matrix3DObject*>(
      toplevel->constructWithSignature(toplevel->getClassById(p::cls::Matrix3D)));
  // Set directly after construction; the new object has no owner, so there is nothing to push.
  made->m_matrix = m;
  return made;
}

ScriptObject* Matrix3DObject::newVector(PlayerToplevel* toplevel, double x, double y, double z, double w) {
  return toplevel->constructWithSignature<"nnnn">(toplevel->getClassById(p::cls::Vector3D), x, y, z, w);
}

// Narrows the script's doubles to the library's floats. recompose reads the quaternion's slots
// itself so that its length test runs in double precision.
player::Vector4 Matrix3DObject::vectorOf(ScriptObject* v) {
  const Vector3DSlots slots(v);
  return {float(slots[v3::x]), float(slots[v3::y]), float(slots[v3::z]), float(slots[v3::w])};
}

// ---- the class object ----

ScriptObject* Matrix3DClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<Matrix3DObject>(ivtable, ivtable, prototype);
}

ScriptObject* Matrix3DClass::interpolate(ScriptObject* thisMat, ScriptObject* toMat, double percent) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  requireNonNull(top, thisMat, "fromMat");
  requireNonNull(top, toMat, "toMat");
  const player::Matrix3D target = matrix3DArgument(toMat)->matrix();
  // Both operands are refreshed from their owners, but the interpolation writes only to this new,
  // unlinked matrix.
  Matrix3DObject* result = Matrix3DObject::newMatrix(top, matrix3DArgument(thisMat)->matrix());
  player::matrix3DInterpolate(&result->matrix(), target, clampPercent(percent));
  return result;
}

}  // namespace velmora
