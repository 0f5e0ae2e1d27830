// The sound classes' compiled members: Sound's constructor (the dispatcher
// base, then its load, also of a null request), its load over the private
// native with the effective context, SoundLoaderContext's constructor, and
// SoundTransform's constructor and pan accessors. SoundTransform's five stored values live in the native
// instance, so every read and write here goes through their native accessors by name; pan itself is not
// stored, it is read back from the left channel's weights.
#include <cmath>

#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/system/MediaClasses.h"

#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/objects/ScriptObject.h"

namespace velmora::abc::player {

// The load goes through the object, so a subclass's override runs.
Atom Methods::Sound_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* stream, ScriptObject* context) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  callByName<AotValueKind::kVoid>(env, mn::Sound_load, self, stream, context);
  return kAtomUndefined;
}

// The context's values are read now: a later change to it does not reach
// a load already started.
void Methods::Sound_load(MethodEnv* env, ScriptObject* self, ScriptObject* stream, ScriptObject* context) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* effective =
      callByName<AotValueKind::kObject>(env, mn::Sound__buildLoaderContext, self, context);
  checkNotNull(env, effective);
  const AotBool checkPolicyFile =
      aotGetPropertyBoolean(env, mn::SoundLoaderContext_checkPolicyFile, effective);
  const double bufferTime = aotGetPropertyNumber(env, mn::SoundLoaderContext_bufferTime, effective);
  callByName<AotValueKind::kVoid>(env, mn::Sound__load, self, stream, checkPolicyFile, bufferTime);
}

ScriptObject* Methods::Sound__buildLoaderContext(MethodEnv* env, ScriptObject* self, ScriptObject* context) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (context) return context;
  return constructByName(env, mn::SoundLoaderContext);
}

Atom Methods::SoundLoaderContext_ctor(MethodEnv* env, ScriptObject* self, double bufferTime,
                                      AotBool checkPolicyFile) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  aotSetPropertyNumber(env, mn::SoundLoaderContext_bufferTime, self, bufferTime);
  aotSetPropertyBoolean(env, mn::SoundLoaderContext_checkPolicyFile, self, checkPolicyFile);
  return kAtomUndefined;
}

// The volume, then the pan through its setter (which sets all four weights).
Atom Methods::SoundTransform_ctor(MethodEnv* env, ScriptObject* self, double vol, double panning) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[1] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
  aotSetPropertyNumber(env, mn::SoundTransform_get_volume, self, vol);
  aotSetPropertyNumber(env, mn::SoundTransform_get_pan, self, panning);
  return kAtomUndefined;
}

// Without cross weights, the pan the left weight was set for; any cross
// weight (NaN included, which compares unequal) reads as no pan.
double Methods::SoundTransform_get_pan(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (aotGetPropertyNumber(env, mn::SoundTransform_get_leftToRight, self) != 0 ||
      aotGetPropertyNumber(env, mn::SoundTransform_get_rightToLeft, self) != 0)
    return 0;
  const double leftToLeft = aotGetPropertyNumber(env, mn::SoundTransform_get_leftToLeft, self);
  return 1 - leftToLeft * leftToLeft;
}

// Nothing limits the pan: beyond -1 or 1 one of the weights becomes NaN.
void Methods::SoundTransform_set_pan(MethodEnv* env, ScriptObject* self, double panning) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  aotSetPropertyNumber(env, mn::SoundTransform_get_leftToLeft, self, std::sqrt(1 - panning));
  aotSetPropertyNumber(env, mn::SoundTransform_get_leftToRight, self, 0);
  aotSetPropertyNumber(env, mn::SoundTransform_get_rightToRight, self, std::sqrt(1 + panning));
  aotSetPropertyNumber(env, mn::SoundTransform_get_rightToLeft, self, 0);
}

}  // namespace velmora::abc::player
