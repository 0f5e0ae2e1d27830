// The compiled members of the display-object classes: the constructors
// that chain the class tree and hand a new object to its private natives
// (the container's construction check, the sprite's binding of the
// children its timeline placed, the bitmap's data and settings), the two
// hit tests over the private _hitTest, MovieClip.currentLabels, and the
// constructors of the value classes Scene and FrameLabel, which the clip
// natives build with (name, labels, frame count) and (name, frame), their
// getters being generated slot reads; SimpleButton's gives the button the
// state objects passed to it.
// Invariant: Sprite binds the placed children only after every base
// constructor has run, so a subclass reads its named children as soon as
// super() returns; Scene and FrameLabel store their arguments unchanged
// into the private slots the getters read; SimpleButton sets only the
// states given (a placed button keeps those its records built) and then
// shows its up state.
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/system/MediaClasses.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"

namespace velmora::abc::player {
namespace {}  // namespace

// ---- the constructors ----

Atom Methods::DisplayObjectContainer_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  callByName<AotValueKind::kVoid>(env, mn::DisplayObjectContainer_native_ctor, self);
  return kAtomUndefined;
}

Atom Methods::Sprite_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  callByName<AotValueKind::kVoid>(env, mn::Sprite_constructChildren, self);
  return kAtomUndefined;
}

Atom Methods::Bitmap_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* bitmapData, String* pixelSnapping,
                          AotBool smoothing) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  callByName<AotValueKind::kVoid>(env, mn::Bitmap_native_ctor, self, objectAtom(bitmapData),
                                  stringAtom(pixelSnapping), booleanAtom(smoothing));
  return kAtomUndefined;
}

Atom Methods::Video_ctor(MethodEnv* env, ScriptObject* self, int32_t width, int32_t height) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  callByName<AotValueKind::kVoid>(env, mn::Video_nativeCtor, self, width, height);
  return kAtomUndefined;
}

// ---- the hit tests ----

// The stage boxes of the two objects; no point, no shapes.
AotBool Methods::DisplayObject_hitTestObject(MethodEnv* env, ScriptObject* self, ScriptObject* obj) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return callByName<AotValueKind::kBoolean>(env, mn::DisplayObject__hitTest, self, kFalseAtom, 0.0, 0.0,
                                            kFalseAtom, objectAtom(obj));
}

AotBool Methods::DisplayObject_hitTestPoint(MethodEnv* env, ScriptObject* self, double x, double y,
                                            AotBool shapeFlag) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return callByName<AotValueKind::kBoolean>(env, mn::DisplayObject__hitTest, self, kTrueAtom, x, y,
                                            booleanAtom(shapeFlag), kNullObjectAtom);
}

// ---- the clip's labels ----

// The labels of a new Scene on every read: currentScene, then its labels,
// both by name.
ArrayObject* Methods::MovieClip_get_currentLabels(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom scene = aotGetPropertyAtom(env, mn::currentScene, self);
  const Atom labels = builtin::getProperty(env, mn::labels, scene);
  Toplevel* top = env->toplevel();
  const Atom array = top->coerceAtom(labels, top->arrayClass()->instanceVTable()->traits);
  return atomIsNullOrUndefined(array) ? nullptr : static_cast<ArrayObject*>(atomPtr(array));
}

// ---- the value classes and the button ----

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
