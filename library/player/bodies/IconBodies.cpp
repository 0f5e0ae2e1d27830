// The compiled members of InteractiveIcon, the abstract base of the icons
// the platform backs. Only the runtime makes one: the constructor runs
// Icon's and then System.nativeConstructionOnly on the new object, which
// refuses a construction by script (ArgumentError 2012). Its images and
// size belong to the platform, so the base's members refuse with
// IllegalOperationError 2071; the dock, tray and window icons override them
// natively. (Icon's bitmaps accessors are generated: the Array is kept as
// given.)
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/bodies/ThrowError.h"
#include "library/player/playerAbc/desktop/Icons.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "library/player/playerAbc/system/SystemClasses.h"

namespace velmora::abc::player {
namespace {

// "The Stage class does not implement this property or method."
constexpr uint32_t kNotImplementedError = 2071;

[[noreturn]] void notImplemented(MethodEnv* env) {
  throwErrorByName(env, mn::IllegalOperationError, kNotImplementedError);
}

}  // namespace

Atom Methods::InteractiveIcon_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  ScriptObject* system = builtin::objectByName(env, mn::System);
  callByName<AotValueKind::kVoid>(env, mn::nativeConstructionOnly, system, self->asAtom());
  return kAtomUndefined;
}

ArrayObject* Methods::InteractiveIcon_get_bitmaps(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  notImplemented(env);
}

void Methods::InteractiveIcon_set_bitmaps(MethodEnv* env, ScriptObject* self, ArrayObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  notImplemented(env);
}

int32_t Methods::InteractiveIcon_get_width(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  notImplemented(env);
}

int32_t Methods::InteractiveIcon_get_height(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  notImplemented(env);
}

}  // namespace velmora::abc::player
