// The compiled members of Matrix3D: the constructor hands its vector to the
// native constructor part, and clone constructs a new Matrix3D of the
// global definition from the rawData it reads, so a subclass's rawData
// getter is the one that runs. Every other member is native.
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"

namespace velmora::abc::player {

Atom Methods::Matrix3D_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* v) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  callByName<AotValueKind::kVoid>(env, mn::Matrix3D_native_ctor, self, v);
  return kAtomUndefined;
}

ScriptObject* Methods::Matrix3D_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* raw = aotGetPropertyObject(env, mn::rawData, self);
  return constructByName(env, mn::Matrix3D, raw);
}

}  // namespace velmora::abc::player
