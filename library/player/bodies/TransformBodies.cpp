// The compiled members of the transform classes. Transform's and Matrix3D's
// constructors hand their argument to the native constructor part (the
// native part checks it: a null display object is TypeError 2007, a vector
// of other than 16 Numbers leaves the start matrix), PerspectiveProjection's
// calls its native part with nothing, and
// Matrix3D's clone constructs a new Matrix3D of the global definition from
// the rawData it reads, so a subclass's rawData getter is the one that runs.
// Every other member of these classes is native.
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/geom/Transforms.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"

namespace velmora::abc::player {

Atom Methods::Transform_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* displayObject) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  callByName<AotValueKind::kVoid>(env, mn::Transform_native_ctor, self, displayObject);
  return kAtomUndefined;
}

Atom Methods::Matrix3D_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* v) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  callByName<AotValueKind::kVoid>(env, mn::Matrix3D_native_ctor, self, v);
  return kAtomUndefined;
}

Atom Methods::PerspectiveProjection_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  callByName<AotValueKind::kVoid>(env, mn::PerspectiveProjection_native_ctor, self);
  return kAtomUndefined;
}

ScriptObject* Methods::Matrix3D_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* raw = aotGetPropertyObject(env, mn::rawData, self);
  return constructByName(env, mn::Matrix3D, raw);
}

}  // namespace velmora::abc::player
