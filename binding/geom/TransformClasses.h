// TransformObject, the native half of plumo.geom.Transform: the script view
// of one display object's matrix, its optional 3D matrix and perspective
// projection, its colour transform and the values concatenated up to the
// stage. It keeps only the display object; every getter reads the core node
// at the moment of the call and returns a new script object (a bound
// Matrix3D excepted), every setter converts its value into the core record,
// stores it and invalidates the node.
//
// Invariants: the 2D and 3D matrices exclude each other (setting one drops
// the other, with the bound Matrix3D unlinked); a Matrix3D stands for at most
// one display object (#2189); an unbound display object reads null and
// ignores the setters.
#pragma once

#include "binding/core/PlayerClassClosure.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace velmora {

class DisplayObject;
class Matrix3DObject;
class PlayerToplevel;

class TransformObject final : public PlayerScriptObject {
 public:
  using PlayerScriptObject::PlayerScriptObject;
  ~TransformObject() override;

  DisplayObject* displayObject() const { return m_displayObject; }
  // The constructor part: #2007 for null.
  void ctor(ScriptObject* displayObject);

  ScriptObject* matrix();
  // Null before version 10 is #2007; from 10 on it makes the object 3D.
  void setMatrix(ScriptObject* value);
  ScriptObject* colorTransform();
  void setColorTransform(ScriptObject* value);
  ScriptObject* concatenatedMatrix();
  ScriptObject* concatenatedColorTransform();
  ScriptObject* pixelBounds();
  ScriptObject* matrix3D();
  void setMatrix3D(ScriptObject* value);
  ScriptObject* getRelativeMatrix3D(ScriptObject* relativeTo);
  ScriptObject* perspectiveProjection();
  void setPerspectiveProjection(ScriptObject* value);

 private:
  PlayerToplevel* playerToplevel() const;
  // The node's 3D state dropped: the bound Matrix3D unlinked, the state
  // destroyed, the surface no longer 3D and asked to rebuild.
  void drop3D();
  // Binds the Matrix3D to the display object (none: unbinds the old one).
  void bindMatrix3D(Matrix3DObject* matrix);
  // The node changed: invalidated and no longer under the timeline's control.
  void changed();

  DisplayObject* m_displayObject = nullptr;  // counted
};

class TransformClass final : public PlayerClassClosure {
 public:
  explicit TransformClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

}  // namespace velmora
