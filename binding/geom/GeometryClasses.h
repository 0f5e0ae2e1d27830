// The native sides of the script geometry classes Point, Rectangle, Matrix
// and ColorTransform. All their behaviour is compiled script over declared
// Number slots; the native side only lets the player make, recognise and
// read them. GeometryClass and GeometryObject are the common bases; each
// concrete class object allocates its instance with room for its slots.
//
// Invariant: the instances add no native fields, so their Number slots
// start right after the GeometryObject part, where the generated slot
// offsets place them.
#pragma once

#include "binding/core/PlayerClassClosure.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace velmora {

class GeometryObject : public PlayerScriptObject {
 public:
  using PlayerScriptObject::PlayerScriptObject;
};

class GeometryClass : public PlayerClassClosure {
 public:
  explicit GeometryClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
};

// One class object per geometry class: an instance of Instance, sized for
// the class's slots.
template <class Instance>
class GeometryClassOf final : public GeometryClass {
 public:
  explicit GeometryClassOf(VTable* cvtable) : GeometryClass(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override {
    return ScriptObject::createSized<Instance>(ivtable, ivtable, prototype);
  }
};

class PointObject final : public GeometryObject {
  using GeometryObject::GeometryObject;
};
class RectangleObject final : public GeometryObject {
  using GeometryObject::GeometryObject;
};
class MatrixObject final : public GeometryObject {
  using GeometryObject::GeometryObject;
};
class ColorTransformObject final : public GeometryObject {
  using GeometryObject::GeometryObject;
};

using PointClass = GeometryClassOf<PointObject>;
using RectangleClass = GeometryClassOf<RectangleObject>;
using MatrixClass = GeometryClassOf<MatrixObject>;
using ColorTransformClass = GeometryClassOf<ColorTransformObject>;

}  // namespace velmora
