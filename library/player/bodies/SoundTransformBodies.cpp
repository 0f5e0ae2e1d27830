// The sound classes' compiled members: Sound's constructor (the dispatcher
// base, then a load when a request is given), and SoundTransform's
// constructor and pan accessors. SoundTransform's five stored values live in the native instance, so every
// read and write here goes through their native accessors by name; pan itself is not stored, it is read back
// from the left channel's weights.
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

Atom Methods::Sound_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* stream, ScriptObject* context) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  if (stream) callByName<AotValueKind::kVoid>(env, mn::Sound_load, self, stream, context);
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
