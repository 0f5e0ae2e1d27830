// The compiled members of NativeApplication, the application object. Over
// its natives it remembers every "invoke" and "browserInvoke" that goes
// through its dispatchEvent and replays them to a listener added late, by a
// zero-delay one-shot Timer and a private dispatcher of its own (so only
// that listener hears the replay); while "userIdle" listeners are counted a
// repeating Timer compares the time since the last input with the idle
// threshold and dispatches "userIdle" and "userPresent"; network-change
// reports restart one 2000 ms Timer whose tick dispatches "networkChange";
// its own "keyDown" listeners route key equivalents; and the default-
// application members check the extension against the file types of the
// application descriptor before the natives see it.
//
// Three faults of the plain algorithm are built soundly: a removal of a
// "userIdle" listener never added leaves the count at zero (a count below
// zero would keep the presence timer from ever starting again); activate()
// with no list of opened windows (this platform's answer) does nothing
// instead of failing on the null list; and the pending replay timers are
// kept in an Array, each until its replay ran, where one dynamic property
// named by a timer's String form (the same for every timer) would keep
// only the last, so an earlier one could be collected unfired.
//
// Invariant: every member is reached the way compiled code reaches it (by
// name through the property protocol, variables of the enclosing functions
// on the scope chain), so the overrides run and the closures see the
// activations they were made over.
#include <cstdint>

#include "library/player/bodies/PlayerBodies.h"
#include "library/player/bodies/ThrowError.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/desktop/NativeApplication.h"
#include "library/player/playerAbc/display/NativeWindows.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/EventDispatcher.h"
#include "library/player/playerAbc/net/URLLoading.h"
#include "library/player/playerAbc/system/Intervals.h"
#include "library/player/playerAbc/system/Security.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/abc/aot/helpers/AotCoercionHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"

namespace velmora::abc::player {
namespace {

using K = AotValueKind;

constexpr uint32_t kInvalidParamError = 2004;
constexpr int32_t kMinIdleThreshold = 5;
constexpr int32_t kMaxIdleThreshold = 86400;
// While the user is idle the presence timer polls for input this often.
constexpr int32_t kIdlePollMilliseconds = 500;

bool isText(MethodEnv* env, Atom value, uint32_t index) {
  return atomStrictEquals(env->core(), value, textAtom(env, index)) == kTrueAtom;
}
bool isInvocationType(MethodEnv* env, Atom type) {
  return isText(env, type, str::invoke) || isText(env, type, str::browserInvoke);
}

// receiver.name(values...) on any value (an Array, a String, XML), its
// result as an atom; a null receiver raises TypeError 1009.
template <class... A>
Atom callOn(MethodEnv* env, uint32_t name, Atom receiver, A... values) {
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, A...>();
  return aotCallPropertyAtomOnAtom(env, name, receiver, kSig, aotValues<kSig>(receiver, values...).data());
}

// A variable of an enclosing function (or a slot of the object whose method
// made the closure), found on the scope chain as compiled code finds it.
Atom scopeValue(MethodEnv* env, uint32_t name) {
  return builtin::getProperty(env, name, builtin::findStrict(env, name));
}
void setScopeValue(MethodEnv* env, uint32_t name, Atom value) {
  aotSetPropertyAtomOnAtom(env, name, builtin::findStrict(env, name), value);
}

// A value coerced to Array (null and undefined give null; anything else
// not an Array raises TypeError 1034).
ArrayObject* arrayOf(MethodEnv* env, Atom value) {
  Traits* const array = env->toplevel()->arrayClass()->instanceVTable()->traits;
  return static_cast<ArrayObject*>(aotCoerceToClass(env, &array, value));
}

ScriptObject* newActivation(MethodEnv* env) {
  ScriptObject* activation = env->newActivationObject();
  if (!activation) aotThrowNullReceiver(env);
  return activation;
}

// new Timer(delay, repeatCount)
ScriptObject* newTimer(MethodEnv* env, double delay, int32_t repeatCount) {
  return constructByName(env, mn::Timer, delay, repeatCount);
}
void listenForTicks(MethodEnv* env, ScriptObject* timer, Atom listener) {
  callByName<K::kVoid>(env, mn::addEventListener, timer, builtin::blockString(env, str::timer), listener);
}

// this.dispatchEvent(new Event(type)), through the override.
void dispatchNewEvent(MethodEnv* env, Atom application, uint32_t type) {
  ScriptObject* event = constructByName(env, mn::Event, builtin::blockString(env, type));
  callOn(env, mn::dispatchEvent, application, event->asAtom());
}

// The pending replay timers stay referenced from the application's Array
// until each has fired: a timer nothing references is collected before it
// fires, and its listener would never hear the replay.
void keepTimer(MethodEnv* env, Atom timers, Atom timer) { callOn(env, mn::as3Push, timers, timer); }
void dropTimer(MethodEnv* env, Atom timers, Atom timer) {
  const Atom index = callOn(env, mn::as3IndexOf, timers, timer);
  if (atomToNumber(index) >= 0) callOn(env, mn::as3Splice, timers, index, env->core()->intToAtom(1));
}

// super.name(values...) of the receiver, the atoms after it.
Atom superCall(MethodEnv* env, uint32_t name, std::initializer_list<Atom> values) {
  Multiname m = builtin::blockName(env, name);
  Atom argv[8];
  int32_t count = 0;
  for (Atom v : values) argv[count++] = v;
  return env->callSuper(&m, count - 1, argv);
}

// ArgumentError with the class's kInvalidParamError.
[[noreturn]] void invalidParameter(MethodEnv* env) {
  ScriptObject* applicationClass = builtin::definitionByName(env, mn::NativeApplication);
  const uint32_t id =
      aotGetPropertyUint(env, mn::NativeApplication_static_kInvalidParamError, applicationClass);
  throwErrorByName(env, mn::ArgumentError, id);
}

// ---- the application descriptor's file types ----

String* lowerCase(MethodEnv* env, String* text) {
  return stringOrNull(env, callOn(env, mn::as3ToLowerCase, stringAtom(text)));
}
String* localeLowerCase(MethodEnv* env, String* text) {
  return stringOrNull(env, callOn(env, mn::as3ToLocaleLowerCase, stringAtom(text)));
}

Atom applicationDescriptor(MethodEnv* env, ScriptObject* self) {
  return aotGetPropertyAtom(env, mn::NativeApplication_get_applicationDescriptor, self);
}

// xml.child(new QName(ns, localName)): the children of that name in the
// descriptor's namespace.
Atom childNamed(MethodEnv* env, Atom xml, Atom ns, uint32_t localName) {
  ScriptObject* name = constructByName(env, mn::QName, ns, builtin::blockString(env, localName));
  return callOn(env, mn::as3Child, xml, name->asAtom());
}
String* textOf(MethodEnv* env, Atom list) { return stringOrNull(env, callOn(env, mn::as3ToString, list)); }

// The first file type of the descriptor (read once) whose extension,
// lower-cased, equals the extension as given; undefined when none does.
struct FileType {
  Atom element = kAtomUndefined;
  Atom ns = kAtomUndefined;
  bool found() const { return element != kAtomUndefined; }
};
FileType matchingFileType(MethodEnv* env, ScriptObject* self, String* extension) {
  FileType out;
  const Atom descriptor = applicationDescriptor(env, self);
  out.ns = callOn(env, mn::as3Namespace, descriptor);
  const Atom types = callOn(env, mn::as3Elements, childNamed(env, descriptor, out.ns, str::fileTypes));
  const int32_t count = atomToInt32(callOn(env, mn::as3Length, types));
  ScriptObject* list = atomObjectOrNull(types);
  for (int32_t i = 0; i < count && list; ++i) {
    const Atom type = list->getUintProperty(uint32_t(i));
    String* declared = lowerCase(env, textOf(env, childNamed(env, type, out.ns, str::extension)));
    if (atomStrictEquals(env->core(), stringAtom(declared), stringAtom(extension)) == kTrueAtom) {
      out.element = type;
      return out;
    }
  }
  return out;
}

FileType knownFileType(MethodEnv* env, ScriptObject* self, String* extension) {
  const FileType type = matchingFileType(env, self, extension);
  if (!type.found()) invalidParameter(env);
  return type;
}

// The four arguments the registration natives take, evaluated in order.
struct Registration {
  String* name;
  String* contentType;
  ArrayObject* icons;
};
Registration registrationOf(MethodEnv* env, ScriptObject* self, String* extension) {
  Registration r;
  r.name = callByName<K::kString>(env, mn::NativeApplication_getKnownExtensionName, self, extension);
  r.contentType =
      callByName<K::kString>(env, mn::NativeApplication_getKnownExtensionContentType, self, extension);
  r.icons =
      arrayOf(env, callByName<K::kAtom>(env, mn::NativeApplication_getKnownExtensionIcons, self, extension));
  return r;
}

// The extension lower-cased and checked, or null when there is no
// descriptor (the member then answers its empty value).
String* checkedExtension(MethodEnv* env, ScriptObject* self, String* extension) {
  if (atomIsNullOrUndefined(applicationDescriptor(env, self))) return nullptr;
  String* lower = lowerCase(env, extension);
  callByName<K::kVoid>(env, mn::NativeApplication_verifyKnownExtension, self, lower);
  return lower;
}

}  // namespace

// ---- construction ----

Atom Methods::NativeApplication_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::NativeApplication_static_kInvalidParamError,
            env->core()->uintToAtom(kInvalidParamError));
  const struct {
    uint32_t slot;
    uint32_t native;
  } flags[] = {
      {slot::NativeApplication_static__supportsMenu, mn::NativeApplication_static_initSupportsMenu},
      {slot::NativeApplication_static__supportsDockIcon, mn::NativeApplication_static_initSupportsDockIcon},
      {slot::NativeApplication_static__supportsSystemTrayIcon,
       mn::NativeApplication_static_initSupportsSystemTrayIcon},
  };
  for (const auto& flag : flags)
    storeSlot(self, flag.slot, flagAtom(callByName<K::kBoolean>(env, flag.native, self)));
  String* path = callByName<K::kString>(env, mn::NativeApplication_static_initThisApplicationPath, self);
  storeSlot(self, slot::NativeApplication_static__thisApplicationPath, stringAtom(path));
  storeSlot(self, slot::NativeApplication_static__instance, kNullObjectAtom);
  return kAtomUndefined;
}

Atom Methods::NativeApplication_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::NativeApplication_queuedEvents, env->toplevel()->arrayClass()->newArray(0)->asAtom());
  storeSlot(self, slot::NativeApplication_timers, env->toplevel()->arrayClass()->newArray(0)->asAtom());
  constructBase(env, self);
  const Atom onNetworkChange = aotGetPropertyAtom(env, mn::NativeApplication_onNetworkChange, self);
  callByName<K::kVoid>(env, mn::NativeApplication_registerClosures, self, onNetworkChange);
  // Last among the application's own "keyDown" listeners of each phase.
  const struct {
    uint32_t method;
    Atom useCapture;
  } keyListeners[] = {{mn::NativeApplication__onKeyDownCapture, kTrueAtom},
                      {mn::NativeApplication__onKeyDownBubble, kFalseAtom}};
  for (const auto& key : keyListeners) {
    const Atom listener = aotGetPropertyAtom(env, key.method, self);
    callByName<K::kVoid>(env, mn::addEventListener, self, builtin::blockString(env, str::keyDown), listener,
                         key.useCapture, INT32_MIN, kFalseAtom);
  }
  return kAtomUndefined;
}

ScriptObject* Methods::NativeApplication_static_get_nativeApplication(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom sandbox = aotGetPropertyAtom(env, mn::sandboxType, builtin::objectByName(env, mn::Security));
  if (!isText(env, sandbox, str::application) && !isText(env, sandbox, str::runtime))
    throwNewError(env, mn::Error, str::kApplicationOnlyApplicationContent);
  if (atomIsNullOrUndefined(slotAtom(self, slot::NativeApplication_static__instance)))
    callByName<K::kVoid>(env, mn::NativeApplication_static__createSingleton, self);
  return atomObjectOrNull(slotAtom(self, slot::NativeApplication_static__instance));
}

AotBool Methods::NativeApplication_static_get_supportsMenu(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return slotAtom(self, slot::NativeApplication_static__supportsMenu) == kTrueAtom;
}

AotBool Methods::NativeApplication_static_get_supportsDockIcon(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return slotAtom(self, slot::NativeApplication_static__supportsDockIcon) == kTrueAtom;
}

AotBool Methods::NativeApplication_static_get_supportsSystemTrayIcon(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return slotAtom(self, slot::NativeApplication_static__supportsSystemTrayIcon) == kTrueAtom;
}

// ---- invocation replay ----

void Methods::NativeApplication_addEventListener(MethodEnv* env, ScriptObject* self, String* type,
                                                 ScriptObject* listener, AotBool useCapture, int32_t priority,
                                                 AotBool useWeakReference) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  ScriptObject* activation = newActivation(env);
  const Atom scopes[] = {self->asAtom(), activation->asAtom()};
  storeSlot(activation, slot::NativeApplication_addEventListener_type, stringAtom(type));
  storeSlot(activation, slot::NativeApplication_addEventListener_listener, objectAtom(listener));
  storeSlot(activation, slot::NativeApplication_addEventListener_useCapture, flagAtom(useCapture));
  storeSlot(activation, slot::NativeApplication_addEventListener_priority, core->intToAtom(priority));
  storeSlot(activation, slot::NativeApplication_addEventListener_useWeakReference,
            flagAtom(useWeakReference));

  if (isInvocationType(env, stringAtom(type))) {
    storeSlot(activation, slot::NativeApplication_addEventListener_target, self->asAtom());
    ScriptObject* timer = newTimer(env, 0, 1);
    storeSlot(activation, slot::NativeApplication_addEventListener_timer, timer->asAtom());
    const Atom events = callOn(env, mn::as3Concat, slotAtom(self, slot::NativeApplication_queuedEvents));
    storeSlot(activation, slot::NativeApplication_addEventListener_events, events);
    keepTimer(env, slotAtom(self, slot::NativeApplication_timers), timer->asAtom());
    FunctionObject* replay = builtin::closureOver(env, scopes, method::NativeApplication_closure_1);
    listenForTicks(env, timer, replay->asAtom());
    callByName<K::kVoid>(env, mn::start, timer);
  }
  if (isText(env, stringAtom(type), str::userIdle)) {
    const int32_t listeners = atomToInt32(slotAtom(self, slot::NativeApplication_nPresenceListeners));
    if (listeners == 0) {
      const double threshold = aotGetPropertyInt(env, mn::NativeApplication_get_idleThreshold, self);
      ScriptObject* timer = newTimer(env, threshold * 1000, 0);
      storeSlot(self, slot::NativeApplication_presenceChangeTimer, timer->asAtom());
      listenForTicks(env, timer,
                     aotGetPropertyAtom(env, mn::NativeApplication_onCheckForPresenceChange, self));
      callByName<K::kVoid>(env, mn::start, timer);
    }
    storeSlot(self, slot::NativeApplication_nPresenceListeners, core->intToAtom(listeners + 1));
  }
  superCall(env, mn::addEventListener,
            {self->asAtom(), stringAtom(type), objectAtom(listener), flagAtom(useCapture),
             core->intToAtom(priority), flagAtom(useWeakReference)});
}

// The replay: the remembered events, through a private dispatcher that
// reports the application as their target, to the one listener added.
void Methods::NativeApplication_closure_1(MethodEnv* env, Atom, ScriptObject*) {
  AOT_METHOD_FRAME(env);
  ScriptObject* activation = newActivation(env);
  const Atom scopes[] = {activation->asAtom()};
  const Atom target = scopeValue(env, mn::NativeApplication_addEventListener_target);
  const Atom dispatcher = constructByName(env, mn::EventDispatcher, target)->asAtom();
  storeSlot(activation, slot::NativeApplication_closure_1_dispatcher, dispatcher);
  const Atom type = scopeValue(env, mn::NativeApplication_addEventListener_type);
  const Atom listener = scopeValue(env, mn::NativeApplication_addEventListener_listener);
  const Atom useCapture = scopeValue(env, mn::NativeApplication_addEventListener_useCapture);
  callOn(env, mn::addEventListener, dispatcher, type, listener, useCapture,
         scopeValue(env, mn::NativeApplication_addEventListener_priority),
         scopeValue(env, mn::NativeApplication_addEventListener_useWeakReference));
  FunctionObject* each = builtin::closureOver(env, scopes, method::NativeApplication_closure_2);
  callOn(env, mn::as3ForEach, scopeValue(env, mn::NativeApplication_addEventListener_events), each->asAtom());
  callOn(env, mn::removeEventListener, dispatcher, type, listener, useCapture);
  dropTimer(env, scopeValue(env, mn::NativeApplication_timers),
            scopeValue(env, mn::NativeApplication_addEventListener_timer));
}

// One remembered event: dispatched (as a clone, since it went out before)
// with the re-entrancy flag up, which comes down again whatever happens.
void Methods::NativeApplication_closure_2(MethodEnv* env, Atom, Atom item, int32_t index,
                                          ArrayObject* array) {
  AOT_METHOD_FRAME(env);
  ScriptObject* activation = newActivation(env);
  storeSlot(activation, slot::NativeApplication_closure_2_item, item);
  storeSlot(activation, slot::NativeApplication_closure_2_index, env->core()->intToAtom(index));
  storeSlot(activation, slot::NativeApplication_closure_2_array, objectAtom(array));
  const Atom dispatcher = scopeValue(env, mn::NativeApplication_closure_1_dispatcher);
  setScopeValue(env, mn::NativeApplication_inDispatchInvokeEvent, kTrueAtom);
  aotTryCatch(
      env, nullptr, [&] { callOn(env, mn::dispatchEvent, dispatcher, item); },
      [&](Atom thrown) {
        setScopeValue(env, mn::NativeApplication_inDispatchInvokeEvent, kFalseAtom);
        aotThrow(env, thrown);
      });
  setScopeValue(env, mn::NativeApplication_inDispatchInvokeEvent, kFalseAtom);
}

// An invocation is remembered before it goes out, heard or not; one that a
// replay dispatches again is not remembered twice.
AotBool Methods::NativeApplication_dispatchEvent(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (slotAtom(self, slot::NativeApplication_inDispatchInvokeEvent) != kTrueAtom) {
    checkNotNull(env, event);
    if (isInvocationType(env, aotGetPropertyAtom(env, mn::type, event)))
      callOn(env, mn::as3Push, slotAtom(self, slot::NativeApplication_queuedEvents), event->asAtom());
  }
  return atomToBoolean(superCall(env, mn::dispatchEvent, {self->asAtom(), objectAtom(event)}));
}

// ---- presence ----

void Methods::NativeApplication_removeEventListener(MethodEnv* env, ScriptObject* self, String* type,
                                                    ScriptObject* listener, AotBool useCapture) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (isText(env, stringAtom(type), str::userIdle)) {
    const int32_t listeners = atomToInt32(slotAtom(self, slot::NativeApplication_nPresenceListeners));
    // A removal that finds none counted changes nothing.
    if (listeners > 0) {
      storeSlot(self, slot::NativeApplication_nPresenceListeners, env->core()->intToAtom(listeners - 1));
      if (listeners == 1) {
        callOn(env, mn::stop, slotAtom(self, slot::NativeApplication_presenceChangeTimer));
        storeSlot(self, slot::NativeApplication_presenceChangeTimer, kNullObjectAtom);
      }
    }
  }
  superCall(env, mn::removeEventListener,
            {self->asAtom(), stringAtom(type), objectAtom(listener), flagAtom(useCapture)});
}

void Methods::NativeApplication_onCheckForPresenceChange(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  auto threshold = [&] { return aotGetPropertyInt(env, mn::NativeApplication_get_idleThreshold, self); };
  auto sinceInput = [&] {
    return aotGetPropertyInt(env, mn::NativeApplication_get_timeSinceLastUserInput, self);
  };
  auto userIsIdle = [&] { return slotAtom(self, slot::NativeApplication_bPresenceUserIsIdle) == kTrueAtom; };
  int32_t next = doubleToInt32((double(threshold()) - double(sinceInput())) * 1000);
  if (userIsIdle() && sinceInput() < threshold()) {
    storeSlot(self, slot::NativeApplication_bPresenceUserIsIdle, kFalseAtom);
    dispatchNewEvent(env, self->asAtom(), str::userPresent);
  } else if (!userIsIdle() && sinceInput() >= threshold()) {
    storeSlot(self, slot::NativeApplication_bPresenceUserIsIdle, kTrueAtom);
    next = kIdlePollMilliseconds;
    dispatchNewEvent(env, self->asAtom(), str::userIdle);
  } else if (userIsIdle()) {
    next = kIdlePollMilliseconds;
  }
  // A listener may have removed the last "userIdle" listener meanwhile.
  const Atom timer = slotAtom(self, slot::NativeApplication_presenceChangeTimer);
  if (atomIsNullOrUndefined(timer)) return;
  if (next < 0) next = doubleToInt32(double(threshold()) * 1000);
  aotSetPropertyAtomOnAtom(env, mn::delay, timer, env->core()->intToAtom(next));
}

int32_t Methods::NativeApplication_get_idleThreshold(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return atomToInt32(slotAtom(self, slot::NativeApplication_nPresenceIdleThreshold));
}

void Methods::NativeApplication_set_idleThreshold(MethodEnv* env, ScriptObject* self, int32_t value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (value < kMinIdleThreshold || value > kMaxIdleThreshold) invalidParameter(env);
  storeSlot(self, slot::NativeApplication_nPresenceIdleThreshold, env->core()->intToAtom(value));
}

// ---- network changes ----

// Each report restarts one pending countdown; its tick clears the slot and
// then dispatches "networkChange".
void Methods::NativeApplication_onNetworkChange(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constexpr double kDelay = 2000;
  ScriptObject* activation = newActivation(env);
  storeSlot(activation, slot::NativeApplication_onNetworkChange_DELAY, env->core()->doubleToAtom(kDelay));
  const Atom pending = slotAtom(self, slot::NativeApplication_networkChangeTimer);
  if (!atomIsNullOrUndefined(pending)) {
    aotSetPropertyAtomOnAtom(env, mn::delay, pending, env->core()->doubleToAtom(kDelay));
    return;
  }
  ScriptObject* timer = newTimer(env, kDelay, 1);
  storeSlot(self, slot::NativeApplication_networkChangeTimer, timer->asAtom());
  const Atom scopes[] = {self->asAtom(), activation->asAtom()};
  listenForTicks(env, timer,
                 builtin::closureOver(env, scopes, method::NativeApplication_closure_3)->asAtom());
  callByName<K::kVoid>(env, mn::start, timer);
}

void Methods::NativeApplication_closure_3(MethodEnv* env, Atom, ScriptObject*) {
  AOT_METHOD_FRAME(env);
  setScopeValue(env, mn::NativeApplication_networkChangeTimer, kNullObjectAtom);
  dispatchNewEvent(env, builtin::findStrict(env, mn::dispatchEvent), str::networkChange);
}

// ---- key equivalents and windows ----

void Methods::NativeApplication__onKeyDownCapture(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (callByName<K::kBoolean>(env, mn::isDefaultPrevented, event)) return;
  Atom menu = kNullObjectAtom;
  ScriptObject* applicationClass = builtin::objectByName(env, mn::NativeApplication);
  if (aotGetPropertyBoolean(env, mn::supportsMenu, applicationClass)) {
    menu = aotGetPropertyAtom(env, mn::menu, self);
  } else if (atomToBoolean(aotGetPropertyAtom(env, mn::NativeApplication_get_activeWindow, self)) &&
             aotGetPropertyBoolean(env, mn::supportsMenu, builtin::objectByName(env, mn::NativeWindow))) {
    menu = aotGetPropertyAtomOnAtom(env, mn::menu,
                                    aotGetPropertyAtom(env, mn::NativeApplication_get_activeWindow, self));
  }
  if (!atomToBoolean(menu)) return;
  if (!callByName<K::kBoolean>(env, mn::NativeApplication__menuPerformKeyEquivalent, self, menu, event))
    return;
  callByName<K::kVoid>(env, mn::preventDefault, event);
  callByName<K::kVoid>(env, mn::stopPropagation, event);
}

void Methods::NativeApplication__onKeyDownBubble(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (callByName<K::kBoolean>(env, mn::isDefaultPrevented, event)) return;
  callByName<K::kBoolean>(env, mn::NativeApplication_performKeyEquivalent, self, event);
}

// The given window, or the last visible one of the opened windows. Without
// a list of opened windows there is nothing to activate.
void Methods::NativeApplication_activate(MethodEnv* env, ScriptObject* self, ScriptObject* window) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* activation = newActivation(env);
  const Atom scopes[] = {self->asAtom(), activation->asAtom()};
  storeSlot(activation, slot::NativeApplication_activate_window, objectAtom(window));
  const Atom opened = aotGetPropertyAtom(env, mn::NativeApplication_get_openedWindows, self);
  if (atomIsNullOrUndefined(opened)) return;
  FunctionObject* isVisible = builtin::closureOver(env, scopes, method::NativeApplication_closure_0);
  ArrayObject* windows = arrayOf(env, callOn(env, mn::as3Filter, opened, isVisible->asAtom()));
  storeSlot(activation, slot::NativeApplication_activate_windows, objectAtom(windows));
  if (!window && windows && windows->getLength() > 0)
    window = builtin::coercedTo(env, cls::NativeWindow, windows->getUintProperty(windows->getLength() - 1));
  storeSlot(activation, slot::NativeApplication_activate_window, objectAtom(window));
  callByName<K::kVoid>(env, mn::NativeApplication__activate, self, objectAtom(window));
}

AotBool Methods::NativeApplication_closure_0(MethodEnv* env, Atom, Atom item, int32_t, ArrayObject*) {
  AOT_METHOD_FRAME(env);
  return atomToBoolean(aotGetPropertyAtomOnAtom(env, mn::visible, item));
}

// ---- known file types and default applications ----

void Methods::NativeApplication_verifyKnownExtension(MethodEnv* env, ScriptObject* self, String* extension) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The runtime's own package extension is never handled.
  if (isText(env, stringAtom(lowerCase(env, extension)), str::nimbo)) invalidParameter(env);
  knownFileType(env, self, extension);
}

String* Methods::NativeApplication_getKnownExtensionName(MethodEnv* env, ScriptObject* self,
                                                         String* extension) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const FileType type = knownFileType(env, self, extension);
  return textOf(env, childNamed(env, type.element, type.ns, str::name));
}

String* Methods::NativeApplication_getKnownExtensionContentType(MethodEnv* env, ScriptObject* self,
                                                                String* extension) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const FileType type = knownFileType(env, self, extension);
  return textOf(env, childNamed(env, type.element, type.ns, str::contentType));
}

// The icon paths for 16, 32, 48 and 128 pixels; "" for a size not given.
ArrayObject* Methods::NativeApplication_getKnownExtensionIcons(MethodEnv* env, ScriptObject* self,
                                                               String* extension) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const FileType type = knownFileType(env, self, extension);
  const Atom icon = childNamed(env, type.element, type.ns, str::icon);
  ArrayObject* paths = env->toplevel()->arrayClass()->newArray(0);
  for (uint32_t size : {str::image16x16, str::image32x32, str::image48x48, str::image128x128}) {
    const Atom path = stringAtom(textOf(env, childNamed(env, icon, type.ns, size)));
    paths->push(&path, 1);
  }
  return paths;
}

String* Methods::NativeApplication_getDefaultApplication(MethodEnv* env, ScriptObject* self,
                                                         String* extension) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  String* lower = checkedExtension(env, self, extension);
  if (!lower) return nullptr;
  return callByName<K::kString>(env, mn::NativeApplication__getDefaultApplication, self, lower);
}

AotBool Methods::NativeApplication_isSetAsDefaultApplication(MethodEnv* env, ScriptObject* self,
                                                             String* extension) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  String* lower = checkedExtension(env, self, extension);
  if (!lower) return false;
  ScriptObject* applicationClass = builtin::definitionByName(env, mn::NativeApplication);
  String* path = atomToString(
      env->core(), slotAtom(applicationClass, slot::NativeApplication_static__thisApplicationPath));
  if (callByName<K::kBoolean>(env, mn::NativeApplication_static__hasBundleIdentifier, applicationClass)) {
    String* name = callByName<K::kString>(env, mn::NativeApplication_getKnownExtensionName, self, lower);
    return callByName<K::kBoolean>(env, mn::NativeApplication__isSetAsDefaultApplication, self, path, lower,
                                   name);
  }
  String* current = callByName<K::kString>(env, mn::NativeApplication__getDefaultApplication, self, lower);
  if (current && current->length() > 0) current = localeLowerCase(env, current);
  return atomStrictEquals(env->core(), stringAtom(current), stringAtom(localeLowerCase(env, path))) ==
         kTrueAtom;
}

void Methods::NativeApplication_setAsDefaultApplication(MethodEnv* env, ScriptObject* self,
                                                        String* extension) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  String* lower = checkedExtension(env, self, extension);
  if (!lower) return;
  const Registration r = registrationOf(env, self, lower);
  callByName<K::kVoid>(env, mn::NativeApplication__setAsDefaultApplication, self, lower, r.name,
                       r.contentType, r.icons);
}

void Methods::NativeApplication_removeAsDefaultApplication(MethodEnv* env, ScriptObject* self,
                                                           String* extension) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  String* lower = checkedExtension(env, self, extension);
  if (!lower) return;
  if (!callByName<K::kBoolean>(env, mn::NativeApplication_isSetAsDefaultApplication, self, lower)) return;
  const Registration r = registrationOf(env, self, lower);
  callByName<K::kVoid>(env, mn::NativeApplication__removeAsDefaultApplication, self, lower, r.name,
                       r.contentType, r.icons);
}

}  // namespace velmora::abc::player
