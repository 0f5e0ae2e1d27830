// The compiled members of the window classes. This platform runs no window
// besides the application's own, so every compiled member of NativeWindow
// but its constructor is a fixed stub: it checks its receiver (TypeError
// 1009 for null, as every compiled method does), ignores its arguments,
// touches no state and answers the empty value of its declared result type
// (false, null, 0 or nothing). NativeWindow's constructor hands its options
// unchecked to the native _init, which checks them where it sets a window
// up; NativeWindowInitOptions' constructor sets its options through the
// native setters, in a fixed order, so the setters' checks apply.
// Invariant: a stub's answer depends on nothing but its result type, so
// what a script writes to a window is never read back.
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/display/NativeWindows.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"

namespace velmora::abc::player {
namespace {

using C = AotTypeCode;

// The answer of every stub: the receiver checked, then the empty value of
// the result type (false for AotBool, 0 for Number, null for pointers).
template <class Result = void>
Result windowStub(MethodEnv* env, ScriptObject* self) {
  // Entering the frame here covers all the stubs below, since none of them enters one itself. It
  // has to stay the first statement, so that a null receiver raises its error before an answer is
  // given. A member that stops going through this helper must make the check on its own.
  AOT_METHOD_FRAME_CHECKED(env, self);
  // For void the return is dropped at compile time and the function simply ends, which lets
  // setters and actions call windowStub(env, self) with the default Result. For other types,
  // Result{} value-initialises: 0.0 for double, nullptr for String* or ScriptObject*. A class type
  // used as Result would get its default constructor instead of a plain zero.
  if constexpr (!std::is_void_v<Result>) return Result{};
}

}  // namespace

// ---- NativeWindow ----

Atom Methods::NativeWindow_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* initOptions) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The base constructor runs before _init is called, so _init works on an object whose inherited
  // part is already constructed. If the base throws, _init is not reached.
  constructBase(env, self);
  // This signature tells the call how to read the packed values, so it must change together with
  // the aotValues list below: initOptions goes as an object and the flag as a Boolean.
  constexpr AotTypeSignature kSig = builtin::kSignature<C::kObject, C::kObject, C::kBoolean>;
  // _init is looked up by name on self and any result is dropped. initOptions is passed on as it
  // came, null included, and the flag is true for every window built here. The array of values is
  // a temporary that lives until the end of this statement, so the pointer from data() must not be
  // kept beyond the call.
  aotCallPropertyVoid(env, mn::NativeWindow__init, self, kSig,
                      aotValues<kSig>(self, initOptions, AotBool(true)).data());
  return kAtomUndefined;
}

AotBool Methods::NativeWindow_static_get_isSupported(MethodEnv* env, ScriptObject* self) {
  return windowStub<AotBool>(env, self);
}
AotBool Methods::NativeWindow_static_get_supportsMenu(MethodEnv* env, ScriptObject* self) {
  return windowStub<AotBool>(env, self);
}
AotBool Methods::NativeWindow_static_get_supportsNotification(MethodEnv* env, ScriptObject* self) {
  return windowStub<AotBool>(env, self);
}
AotBool Methods::NativeWindow_static_get_supportsTransparency(MethodEnv* env, ScriptObject* self) {
  return windowStub<AotBool>(env, self);
}
// The answer is null, not a size object holding zeros, so a caller has to test it before reading a
// member.
ScriptObject* Methods::NativeWindow_static_get_systemMinSize(MethodEnv* env, ScriptObject* self) {
  return windowStub<ScriptObject*>(env, self);
}
ScriptObject* Methods::NativeWindow_static_get_systemMaxSize(MethodEnv* env, ScriptObject* self) {
  return windowStub<ScriptObject*>(env, self);
}

ScriptObject* Methods::NativeWindow_get_stage(MethodEnv* env, ScriptObject* self) {
  return windowStub<ScriptObject*>(env, self);
}
// Null is not the empty string: after set_title("A") this still gives null.
String* Methods::NativeWindow_get_title(MethodEnv* env, ScriptObject* self) {
  return windowStub<String*>(env, self);
}
void Methods::NativeWindow_set_title(MethodEnv* env, ScriptObject* self, String*) { windowStub(env, self); }
// Comparing this null with any state name gives false, so a script can't conclude from it that the
// window is in a particular state.
String* Methods::NativeWindow_get_displayState(MethodEnv* env, ScriptObject* self) {
  return windowStub<String*>(env, self);
}
String* Methods::NativeWindow_get_systemChrome(MethodEnv* env, ScriptObject* self) {
  return windowStub<String*>(env, self);
}
String* Methods::NativeWindow_get_type(MethodEnv* env, ScriptObject* self) {
  return windowStub<String*>(env, self);
}

// Bounds and the plain numbers answer differently: this is null, while get_x, get_y, get_width and
// get_height give 0. Code can't swap one for the other without a null check.
ScriptObject* Methods::NativeWindow_get_bounds(MethodEnv* env, ScriptObject* self) {
  return windowStub<ScriptObject*>(env, self);
}
// The new value is never read, so null or an object of an unexpected class is accepted without an
// error.
void Methods::NativeWindow_set_bounds(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  windowStub(env, self);
}
ScriptObject* Methods::NativeWindow_get_minSize(MethodEnv* env, ScriptObject* self) {
  return windowStub<ScriptObject*>(env, self);
}
void Methods::NativeWindow_set_minSize(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  windowStub(env, self);
}
ScriptObject* Methods::NativeWindow_get_maxSize(MethodEnv* env, ScriptObject* self) {
  return windowStub<ScriptObject*>(env, self);
}
void Methods::NativeWindow_set_maxSize(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  windowStub(env, self);
}
ScriptObject* Methods::NativeWindow_get_menu(MethodEnv* env, ScriptObject* self) {
  return windowStub<ScriptObject*>(env, self);
}
void Methods::NativeWindow_set_menu(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  windowStub(env, self);
}

// This stays false even after NativeWindow_close, as that stub records nothing. A loop waiting for
// it to turn true would not end.
AotBool Methods::NativeWindow_get_closed(MethodEnv* env, ScriptObject* self) {
  return windowStub<AotBool>(env, self);
}
// Still false after set_visible(true).
AotBool Methods::NativeWindow_get_visible(MethodEnv* env, ScriptObject* self) {
  return windowStub<AotBool>(env, self);
}
void Methods::NativeWindow_set_visible(MethodEnv* env, ScriptObject* self, AotBool) { windowStub(env, self); }
AotBool Methods::NativeWindow_get_transparent(MethodEnv* env, ScriptObject* self) {
  return windowStub<AotBool>(env, self);
}
AotBool Methods::NativeWindow_get_minimizable(MethodEnv* env, ScriptObject* self) {
  return windowStub<AotBool>(env, self);
}
AotBool Methods::NativeWindow_get_maximizable(MethodEnv* env, ScriptObject* self) {
  return windowStub<AotBool>(env, self);
}
// False here even if the options object given to the constructor has resizable set to true; this
// getter does not consult it.
AotBool Methods::NativeWindow_get_resizable(MethodEnv* env, ScriptObject* self) {
  return windowStub<AotBool>(env, self);
}
AotBool Methods::NativeWindow_get_alwaysInFront(MethodEnv* env, ScriptObject* self) {
  return windowStub<AotBool>(env, self);
}
void Methods::NativeWindow_set_alwaysInFront(MethodEnv* env, ScriptObject* self, AotBool) {
  windowStub(env, self);
}
AotBool Methods::NativeWindow_get_active(MethodEnv* env, ScriptObject* self) {
  return windowStub<AotBool>(env, self);
}

// A real 0, not NaN, so arithmetic on it goes on quietly, but dividing by it gives infinity or
// NaN.
double Methods::NativeWindow_get_width(MethodEnv* env, ScriptObject* self) {
  return windowStub<double>(env, self);
}
// No range check is made: a negative number or NaN passes like 640 does, and get_width answers 0
// after each.
void Methods::NativeWindow_set_width(MethodEnv* env, ScriptObject* self, double) { windowStub(env, self); }
double Methods::NativeWindow_get_height(MethodEnv* env, ScriptObject* self) {
  return windowStub<double>(env, self);
}
void Methods::NativeWindow_set_height(MethodEnv* env, ScriptObject* self, double) { windowStub(env, self); }
double Methods::NativeWindow_get_x(MethodEnv* env, ScriptObject* self) {
  return windowStub<double>(env, self);
}
void Methods::NativeWindow_set_x(MethodEnv* env, ScriptObject* self, double) { windowStub(env, self); }
double Methods::NativeWindow_get_y(MethodEnv* env, ScriptObject* self) {
  return windowStub<double>(env, self);
}
void Methods::NativeWindow_set_y(MethodEnv* env, ScriptObject* self, double) { windowStub(env, self); }

// False tells the caller that the move did not start; the ordering and resizing calls below report
// in the same way, without throwing.
AotBool Methods::NativeWindow_startMove(MethodEnv* env, ScriptObject* self) {
  return windowStub<AotBool>(env, self);
}
AotBool Methods::NativeWindow_orderToFront(MethodEnv* env, ScriptObject* self) {
  return windowStub<AotBool>(env, self);
}
AotBool Methods::NativeWindow_orderToBack(MethodEnv* env, ScriptObject* self) {
  return windowStub<AotBool>(env, self);
}
// The string is not compared with anything, so null or an unknown name gives the same false as a
// valid one.
AotBool Methods::NativeWindow_startResize(MethodEnv* env, ScriptObject* self, String*) {
  return windowStub<AotBool>(env, self);
}
AotBool Methods::NativeWindow_orderInFrontOf(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  return windowStub<AotBool>(env, self);
}
AotBool Methods::NativeWindow_orderInBackOf(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  return windowStub<AotBool>(env, self);
}
// The point is neither converted nor handed back: the result is null even for a valid argument.
ScriptObject* Methods::NativeWindow_globalToScreen(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  return windowStub<ScriptObject*>(env, self);
}

void Methods::NativeWindow_minimize(MethodEnv* env, ScriptObject* self) { windowStub(env, self); }
void Methods::NativeWindow_maximize(MethodEnv* env, ScriptObject* self) { windowStub(env, self); }
void Methods::NativeWindow_restore(MethodEnv* env, ScriptObject* self) { windowStub(env, self); }
// Returns normally and sends no event from here, so code that waits for a closing event after this
// call gets none from it.
void Methods::NativeWindow_close(MethodEnv* env, ScriptObject* self) { windowStub(env, self); }
void Methods::NativeWindow_activate(MethodEnv* env, ScriptObject* self) { windowStub(env, self); }
void Methods::NativeWindow_notifyUser(MethodEnv* env, ScriptObject* self, String*) { windowStub(env, self); }

// ---- NativeWindowInitOptions ----

Atom Methods::NativeWindowInitOptions_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The base part is constructed before the first property is set, because the setters below run
  // on self.
  constructBase(env, self);
  // Each default goes through a property set by name and not a direct field write. If one of them
  // throws, the constructor stops there and the defaults after it are not applied.
  aotSetPropertyString(env, mn::systemChrome, self, builtin::blockString(env, str::standard));
  // Written out although it is false, so that its setter runs as well, and after systemChrome has
  // its value.
  aotSetPropertyBoolean(env, mn::transparent, self, false);
  aotSetPropertyBoolean(env, mn::resizable, self, true);
  aotSetPropertyBoolean(env, mn::maximizable, self, true);
  aotSetPropertyBoolean(env, mn::minimizable, self, true);
  return kAtomUndefined;
}

}  // namespace velmora::abc::player
