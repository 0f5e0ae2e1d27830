// Matrix3DObject, the native half of plumo.geom.Matrix3D: sixteen floats in
// rawData order (row vectors on the left, A x B applies A first, m12..m14
// the translation in pixels) and, while it stands for a display object's 3D
// transform, the link to that object. The arithmetic is player/display's 4x4
// library; the natives here map the script methods onto it with their
// argument checks.
//
// Invariants: every argument check happens before the matrix changes (the
// one exception, rawData on a linked matrix, restores the old values before
// it throws); while linked, readers refresh from the owner first and every
// change is written through to it (translation times 20 into its twips);
// the link is a weak reference, so a collected owner reads as none.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "player/display/geometry/Matrix3D.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace gc {
class GCWeakRef;
}

namespace velmora {

class DisplayObject;
class PlayerToplevel;

// clamp(percent) of the interpolations: below 0 is 0, above 1 is 1, NaN stays.
float clampPercent(double percent);
// TypeError #2007 naming the parameter when the value is null.
void requireNonNull(PlayerToplevel* toplevel, const void* value, const char* name);

class Matrix3DObject final : public PlayerScriptObject {
 public:
  // Unlinked, holding the identity.
  Matrix3DObject(VTable* ivtable, ScriptObject* prototype);

  player::Matrix3D& matrix() { return m_matrix; }
  const player::Matrix3D& matrix() const { return m_matrix; }
  // The values m0..m15 in rawData order.
  float* values() { return &m_matrix.m[0][0]; }

  // ---- the link to a display object ----
  DisplayObject* owner() const;
  // No change when equal; clearing a link first copies the owner's current
  // 3D matrix in.
  void setOwner(DisplayObject* owner);
  // Linked: the owner's 3D matrix copied in, or the link dropped when the
  // owner has none.
  void pullFromOwner();
  // Linked: the values copied out, the owner invalidated and its 3D
  // transform marked changed; the link dropped when the owner has none.
  void pushToOwner();

  // ---- the natives ----
  // The constructor part: a vector of exactly 16 numbers is loaded, any
  // other is ignored.
  void ctor(ScriptObject* v);
  ScriptObject* rawData();
  // A vector of exactly 16 numbers only; linked, a singular one restores
  // the old values and throws #2188.
  void setRawData(ScriptObject* v);
  void append(ScriptObject* lhs);
  void prepend(ScriptObject* rhs);
  AotBool invert();
  void identity();
  void transpose();
  double determinant();
  ScriptObject* position();
  void setPosition(ScriptObject* v);
  void appendTranslation(double x, double y, double z);
  void prependTranslation(double x, double y, double z);
  // #2183 when a scale is exactly 0.
  void appendScale(double x, double y, double z);
  void prependScale(double x, double y, double z);
  void appendRotation(double degrees, ScriptObject* axis, ScriptObject* pivotPoint);
  void prependRotation(double degrees, ScriptObject* axis, ScriptObject* pivotPoint);
  ScriptObject* transformVector(ScriptObject* v);
  ScriptObject* deltaTransformVector(ScriptObject* v);
  void transformVectors(ScriptObject* vin, ScriptObject* vout);
  void pointAt(ScriptObject* pos, ScriptObject* at, ScriptObject* up);
  // A Vector.<Vector3D> of translation, rotation (by the style) and scale.
  ScriptObject* decompose(String* orientationStyle);
  // False, nothing changed, for fewer than 3 components or a missing one.
  AotBool recompose(ScriptObject* components, String* orientationStyle);
  void interpolateTo(ScriptObject* toMat, double percent);

  // ---- what the other 3D natives share ----
  PlayerToplevel* playerToplevel() const;
  // A new Matrix3D of the class (no arguments, so the identity) holding m.
  static Matrix3DObject* newMatrix(PlayerToplevel* toplevel, const player::Matrix3D& m);
  // A new Vector3D of the four values.
  static ScriptObject* newVector(PlayerToplevel* toplevel, double x, double y, double z, double w);
  // x, y, z and w of a Vector3D as floats.
  static player::Vector4 vectorOf(ScriptObject* v);
  // The orientation style's number: 1 "eulerAngles", 2 "axisAngle", 3
  // "quaternion"; #2007 for null, #2187 with the text for any other.
  int32_t orientationStyleOf(String* style);

 private:
  // The 4x4 rotation of the script's rotation methods, about the pivot when given.
  player::Matrix3D rotationOf(double degrees, ScriptObject* axis, ScriptObject* pivotPoint);
  void checkScales(double x, double y, double z);

  gc::GCWeakRef* m_owner = nullptr;
  player::Matrix3D m_matrix;
};

// The class object: makes Matrix3DObjects and holds the static interpolate.
class Matrix3DClass final : public PlayerClassClosure {
 public:
  explicit Matrix3DClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
  // A new matrix copied from thisMat, interpolated towards toMat; the
  // operands stay as they are.
  ScriptObject* interpolate(ScriptObject* thisMat, ScriptObject* toMat, double percent);
};

// Reads a Matrix3D argument, refreshed from its owner.
Matrix3DObject* matrix3DArgument(ScriptObject* value);

}  // namespace velmora
