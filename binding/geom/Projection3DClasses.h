// The rest of the 3D geometry API beside Matrix3D: Utils3D's static
// projections (a class that cannot be instantiated), PerspectiveProjection
// (the script face of a display object's Viewport3D, or of a viewport of its
// own while unlinked) and the native halves of Vector3D, whose arithmetic is
// compiled script over its four Number slots.
//
// Invariants: projection divisions never divide by w = 0 (the undivided
// values stay); a PerspectiveProjection linked to an owner changes the
// owner's viewport when the owner has one and its own otherwise, and its own
// keeps a copy of the owner's projection data; the link is a weak reference.
#pragma once

#include <cstdint>
#include <memory>

#include "binding/core/PlayerClassClosure.h"
#include "player/display/Viewport3D.h"
#include "binding/geom/GeometryClasses.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace gc {
class GCWeakRef;
}

namespace velmora {

class DisplayObject;

class Utils3DClass final : public StaticClassClosure {
 public:
  explicit Utils3DClass(VTable* cvtable) : StaticClassClosure(cvtable) {}
  // (v.x, v.y, v.z, 1) x m, x, y and z divided by w.
  ScriptObject* projectVector(ScriptObject* m, ScriptObject* v);
  // Each vertex's x / w and y / w, and 1 / w as each uvt's third value.
  void projectVectors(ScriptObject* m, ScriptObject* verts, ScriptObject* projectedVerts, ScriptObject* uvts);
  // A new matrix turned from mat towards pos by percent.
  ScriptObject* pointTowards(double percent, ScriptObject* mat, ScriptObject* pos, ScriptObject* at,
                             ScriptObject* up);
};

class PerspectiveProjectionObject final : public PlayerScriptObject {
 public:
  PerspectiveProjectionObject(VTable* ivtable, ScriptObject* prototype);

  // The constructor part: the own viewport over 500 x 500 pixels at scale 4.
  void ctor();
  double fieldOfView();
  // #2182 for NaN and values outside (0, 180).
  void setFieldOfView(double degrees);
  double focalLength();
  // #2186 for values not above 0, NaN or infinite.
  void setFocalLength(double value);
  ScriptObject* projectionCenter();
  void setProjectionCenter(ScriptObject* p);
  ScriptObject* toMatrix3D();

  // Stands for the owner's projection from now on (rebuilt from it).
  void linkTo(DisplayObject* owner);
  DisplayObject* owner() const;
  // The viewport the natives read and change: the owner's when linked and
  // it has one (asked for a change, the owner is invalidated), else the
  // own one.
  player::Viewport3D* viewport(bool forChange);
  player::Viewport3D& ownViewport() { return *m_own; }

 private:
  // The viewport set up again from its field of view and centre.
  void rebuild(player::Viewport3D* viewport);

  gc::GCWeakRef* m_owner = nullptr;
  std::unique_ptr<player::Viewport3D> m_own;
};

class PerspectiveProjectionClass final : public PlayerClassClosure {
 public:
  explicit PerspectiveProjectionClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

// The instances of Vector3D: the four Number slots x, y, z, w right after
// the geometry part.
class Vector3DObject final : public GeometryObject {
  using GeometryObject::GeometryObject;
};

// The class object of Vector3D: three counted references, null when the
// class object is made and released with it.
class Vector3DClass final : public GeometryClass {
 public:
  explicit Vector3DClass(VTable* cvtable) : GeometryClass(cvtable) {}
  ~Vector3DClass() override;
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

 private:
  ScriptObject* m_references[3] = {nullptr, nullptr, nullptr};  // counted
};

}  // namespace velmora
