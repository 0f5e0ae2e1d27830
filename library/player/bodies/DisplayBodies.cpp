// The compiled constructors of the display package's value classes Scene
// and FrameLabel, which the clip natives build with (name, labels, frame
// count) and (name, frame), their getters being generated slot reads; and
// SimpleButton's, which gives the button the state objects passed to it.
// Invariant: Scene and FrameLabel store their arguments unchanged into the
// private slots the getters read; SimpleButton sets only the states given
// (a placed button keeps those its records built) and then shows its up
// state.
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"

namespace velmora::abc::player {
namespace {

using builtin::storeSlot;

Atom stringAtom(String* s) { return s ? s->asAtom() : kNullStringAtom; }

}  // namespace

Atom Methods::Scene_ctor(MethodEnv* env, ScriptObject* self, String* name, ArrayObject* labels,
                         int32_t numFrames) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  storeSlot(self, slot::Scene__name, stringAtom(name));
  storeSlot(self, slot::Scene__labels, labels ? labels->asAtom() : kNullObjectAtom);
  storeSlot(self, slot::Scene__numFrames, env->core()->intToAtom(numFrames));
  return kAtomUndefined;
}

Atom Methods::FrameLabel_ctor(MethodEnv* env, ScriptObject* self, String* name, int32_t frame) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  storeSlot(self, slot::FrameLabel__name, stringAtom(name));
  storeSlot(self, slot::FrameLabel__frame, env->core()->intToAtom(frame));
  return kAtomUndefined;
}

Atom Methods::SimpleButton_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* upState,
                                ScriptObject* overState, ScriptObject* downState,
                                ScriptObject* hitTestState) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  const struct {
    uint32_t name;
    ScriptObject* value;
  } states[] = {{mn::upState, upState},
                {mn::overState, overState},
                {mn::downState, downState},
                {mn::hitTestState, hitTestState}};
  for (const auto& state : states) {
    if (state.value) aotSetPropertyObject(env, state.name, self, state.value);
  }
  callByName<AotValueKind::kVoid>(env, mn::SimpleButton__updateButton, self);
  return kAtomUndefined;
}

}  // namespace velmora::abc::player
