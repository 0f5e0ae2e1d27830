// The compiled members of Stage. Thirty-one inherited members that make no
// sense for the stage are closed: each throws IllegalOperationError 2071
// without looking at its argument. The members through which content could
// reach into the stage make the owner check of the private native
// requireOwnerPermissions and then run the base class's member through a
// super call or super property access, with the arguments unchanged. The
// focus, orientation and aspect-ratio calls validate their strings
// (ArgumentError 2004) before the private natives get them.
// Invariant: the owner check runs before any base member, so a refused
// caller changes nothing.
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/bodies/ThrowError.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/display/Stage.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodEnvAccess.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"

namespace velmora::abc::player {
namespace {

// "The Stage class does not implement this property or method."
constexpr uint32_t kStageDoesNotImplementError = 2071;

[[noreturn]] void notImplemented(MethodEnv* env) {
  throwErrorByName(env, mn::IllegalOperationError, kStageDoesNotImplementError);
}

// ArgumentError with the class's kInvalidParamError (2004).
[[noreturn]] void invalidParameter(MethodEnv* env) {
  ScriptObject* stageClass = builtin::definitionByName(env, mn::Stage);
  const uint32_t id = aotGetPropertyUint(env, mn::Stage_static_kInvalidParamError, stageClass);
  throwErrorByName(env, mn::ArgumentError, id);
}

void requireOwner(MethodEnv* env, ScriptObject* self) {
  callByName<AotValueKind::kVoid>(env, mn::Stage_requireOwnerPermissions, self);
}

// The base class's member of the block name called with the atoms
// (receiver first), its result as an atom.
Atom superCall(MethodEnv* env, uint32_t name, std::initializer_list<Atom> values) {
  Multiname m = builtin::blockName(env, name);
  Atom argv[8];
  int32_t count = 0;
  for (Atom v : values) argv[count++] = v;
  return env->callSuper(&m, count - 1, argv);
}

Atom superGet(MethodEnv* env, ScriptObject* self, uint32_t name) {
  const Multiname m = builtin::blockName(env, name);
  return getSuperProperty(env, self->asAtom(), &m);
}

void superSet(MethodEnv* env, ScriptObject* self, uint32_t name, Atom value) {
  const Multiname m = builtin::blockName(env, name);
  setSuperProperty(env, self->asAtom(), &m, value);
}

ScriptObject* asDisplayObject(MethodEnv* env, Atom value) {
  return builtin::coercedTo(env, cls::DisplayObject, value);
}

bool isTrue(Atom value) { return value == kTrueAtom; }

// Whether the string is one of the block strings, compared with ===.
bool strictlyOneOf(MethodEnv* env, String* value, std::initializer_list<uint32_t> strings) {
  AvmCore* core = env->core();
  const Atom v = value ? value->asAtom() : kNullStringAtom;
  for (uint32_t s : strings) {
    if (isTrue(atomStrictEquals(core, v, builtin::blockString(env, s)->asAtom()))) return true;
  }
  return false;
}

}  // namespace

// ---- the closed members ----

#define PLUMO_STAGE_CLOSED_SETTERS(X)           \
  X(name, String*)                              \
  X(mask, ScriptObject*)                        \
  X(visible, AotBool)                           \
  X(x, double)                                  \
  X(y, double)                                  \
  X(z, double)                                  \
  X(scaleX, double)                             \
  X(scaleY, double)                             \
  X(scaleZ, double)                             \
  X(rotation, double)                           \
  X(rotationX, double)                          \
  X(rotationY, double)                          \
  X(rotationZ, double)                          \
  X(alpha, double)                              \
  X(cacheAsBitmap, AotBool)                     \
  X(opaqueBackground, Atom)                     \
  X(scrollRect, ScriptObject*)                  \
  X(filters, ArrayObject*)                      \
  X(blendMode, String*)                         \
  X(transform, ScriptObject*)                   \
  X(accessibilityProperties, ScriptObject*)     \
  X(scale9Grid, ScriptObject*)                  \
  X(width, double)                              \
  X(height, double)                             \
  X(tabEnabled, AotBool)                        \
  X(tabIndex, int32_t)                          \
  X(focusRect, Atom)                            \
  X(mouseEnabled, AotBool)                      \
  X(accessibilityImplementation, ScriptObject*) \
  X(contextMenu, ScriptObject*)

#define PLUMO_STAGE_CLOSED_SETTER(property, T)                                \
  void Methods::Stage_set_##property(MethodEnv* env, ScriptObject* self, T) { \
    AOT_METHOD_FRAME_CHECKED(env, self);                                      \
    notImplemented(env);                                                      \
  }
PLUMO_STAGE_CLOSED_SETTERS(PLUMO_STAGE_CLOSED_SETTER)
#undef PLUMO_STAGE_CLOSED_SETTER
#undef PLUMO_STAGE_CLOSED_SETTERS

// A getter, closed all the same.
ScriptObject* Methods::Stage_get_textSnapshot(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  notImplemented(env);
}

// ---- the members behind the owner check ----

ScriptObject* Methods::Stage_addChild(MethodEnv* env, ScriptObject* self, ScriptObject* child) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  requireOwner(env, self);
  return asDisplayObject(env, superCall(env, mn::Stage_addChild, {self->asAtom(), objectAtom(child)}));
}

ScriptObject* Methods::Stage_addChildAt(MethodEnv* env, ScriptObject* self, ScriptObject* child,
                                        int32_t index) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  requireOwner(env, self);
  const Atom made = superCall(env, mn::Stage_addChildAt,
                              {self->asAtom(), objectAtom(child), env->core()->intToAtom(index)});
  return asDisplayObject(env, made);
}

void Methods::Stage_setChildIndex(MethodEnv* env, ScriptObject* self, ScriptObject* child, int32_t index) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  requireOwner(env, self);
  superCall(env, mn::Stage_setChildIndex, {self->asAtom(), objectAtom(child), env->core()->intToAtom(index)});
}

void Methods::Stage_addEventListener(MethodEnv* env, ScriptObject* self, String* type, ScriptObject* listener,
                                     AotBool useCapture, int32_t priority, AotBool useWeakReference) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  requireOwner(env, self);
  superCall(env, mn::Stage_addEventListener,
            {self->asAtom(), stringAtom(type), objectAtom(listener), booleanAtom(useCapture),
             env->core()->intToAtom(priority), booleanAtom(useWeakReference)});
}

AotBool Methods::Stage_dispatchEvent(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  requireOwner(env, self);
  return atomToBoolean(superCall(env, mn::Stage_dispatchEvent, {self->asAtom(), objectAtom(event)}));
}

AotBool Methods::Stage_hasEventListener(MethodEnv* env, ScriptObject* self, String* type) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  requireOwner(env, self);
  return atomToBoolean(superCall(env, mn::Stage_hasEventListener, {self->asAtom(), stringAtom(type)}));
}

AotBool Methods::Stage_willTrigger(MethodEnv* env, ScriptObject* self, String* type) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  requireOwner(env, self);
  return atomToBoolean(superCall(env, mn::Stage_willTrigger, {self->asAtom(), stringAtom(type)}));
}

double Methods::Stage_get_width(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  requireOwner(env, self);
  return atomToNumber(superGet(env, self, mn::Stage_get_width));
}

double Methods::Stage_get_height(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  requireOwner(env, self);
  return atomToNumber(superGet(env, self, mn::Stage_get_height));
}

AotBool Methods::Stage_get_mouseChildren(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  requireOwner(env, self);
  return atomToBoolean(superGet(env, self, mn::Stage_get_mouseChildren));
}

void Methods::Stage_set_mouseChildren(MethodEnv* env, ScriptObject* self, AotBool value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  requireOwner(env, self);
  superSet(env, self, mn::Stage_set_mouseChildren, booleanAtom(value));
}

// An integer value unchanged, a Number truncated.
int32_t Methods::Stage_get_numChildren(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  requireOwner(env, self);
  return atomToInt32(superGet(env, self, mn::Stage_get_numChildren));
}

AotBool Methods::Stage_get_tabChildren(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  requireOwner(env, self);
  return atomToBoolean(superGet(env, self, mn::Stage_get_tabChildren));
}

void Methods::Stage_set_tabChildren(MethodEnv* env, ScriptObject* self, AotBool value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  requireOwner(env, self);
  superSet(env, self, mn::Stage_set_tabChildren, booleanAtom(value));
}

// ---- the validated calls ----

// The direction is compared with ==, in the order TOP, BOTTOM, NONE, each
// read from FocusDirection by name; null passes none of them.
void Methods::Stage_assignFocus(MethodEnv* env, ScriptObject* self, ScriptObject* objectToFocus,
                                String* direction) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  const Atom d = stringAtom(direction);
  bool known = false;
  for (uint32_t constant :
       {mn::FocusDirection_static_TOP, mn::FocusDirection_static_BOTTOM, mn::FocusDirection_static_NONE}) {
    ScriptObject* directions = builtin::definitionByName(env, mn::FocusDirection);
    if (isTrue(atomEquals(core, d, aotGetPropertyAtom(env, constant, directions)))) {
      known = true;
      break;
    }
  }
  if (!known) invalidParameter(env);
  callByName<AotValueKind::kVoid>(env, mn::Stage__assignFocus, self, objectAtom(objectToFocus), d);
}

// "unknown" is refused like any other string.
void Methods::Stage_setOrientation(MethodEnv* env, ScriptObject* self, String* newOrientation) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!strictlyOneOf(env, newOrientation,
                     {str::Stage_orientationDefault, str::rotatedLeft, str::rotatedRight, str::upsideDown}))
    invalidParameter(env);
  aotSetPropertyAtom(env, mn::Stage_set__orientation, self, stringAtom(newOrientation));
}

void Methods::Stage_setAspectRatio(MethodEnv* env, ScriptObject* self, String* newAspectRatio) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!strictlyOneOf(env, newAspectRatio, {str::portrait, str::landscape})) invalidParameter(env);
  aotSetPropertyAtom(env, mn::Stage_set__aspectRatio, self, stringAtom(newAspectRatio));
}

// ---- the other compiled members ----

void Methods::Stage_set_displayState(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callByName<AotValueKind::kVoid>(env, mn::Stage_native_set_displayState, self, stringAtom(value));
}

// No stage has a native window here; the private native is never asked.
ScriptObject* Methods::Stage_get_nativeWindow(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return nullptr;
}

}  // namespace velmora::abc::player
