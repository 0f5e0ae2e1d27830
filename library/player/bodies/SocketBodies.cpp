// The compiled members of Socket: the connect time-out over its natives.
// Each socket has one Timer (made once by _init, repeating until stopped);
// connect prepares the "securityError" event of the attempt, restarts the
// timer with the current time-out and asks the native connect. When the
// timer fires first, application content gets the native error path
// ("ioError"), other content the prepared event unless the connection
// stands without a failure.
// Invariant: the native half stops the timer in the second declared slot
// (_timeoutTimer) when it reports "connect" or "ioError", so the handler
// runs only for an attempt that has not been reported.
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/events/StatusEvents.h"
#include "library/player/playerAbc/events/TextEvents.h"
#include "library/player/playerAbc/net/Sockets.h"
#include "library/player/playerAbc/system/Intervals.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::player {
namespace {

using builtin::callBlockMethod;
using builtin::storeSlot;
using K = AotValueKind;

constexpr uint32_t kDefaultTimeout = 20000;

ScriptObject* timerOf(MethodEnv* env, ScriptObject* self) {
  const Atom timer = slotAtom(self, slot::Socket__timeoutTimer);
  if (!atomIsObject(timer) || atomIsNull(timer)) aotThrowNullReceiver(env);
  return static_cast<ScriptObject*>(atomPtr(timer));
}

uint32_t minimumTimeout(MethodEnv* env) {
  ScriptObject* socketClass = builtin::definitionByName(env, mn::Socket);
  return atomToUint32(slotAtom(socketClass, slot::Socket_static_MIN_TIMEOUT));
}

void runInit(MethodEnv* env, ScriptObject* self) {
  callBlockMethod<K::kVoid>(env, method::Socket__init, self);
}

}  // namespace

Atom Methods::Socket_ctor(MethodEnv* env, ScriptObject* self, String* host, int32_t port) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  runInit(env, self);
  if (host) callByName<K::kVoid>(env, mn::Socket_connect, self, host, port);
  return kAtomUndefined;
}

void Methods::Socket__init(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom present = slotAtom(self, slot::Socket__timeoutTimer);
  if (atomIsObject(present) && !atomIsNull(present)) return;
  storeSlot(self, slot::Socket__timeout, env->core()->uintToAtom(kDefaultTimeout));
  ScriptObject* timer = constructByName(env, mn::Timer, double(kDefaultTimeout));
  storeSlot(self, slot::Socket__timeoutTimer, timer->asAtom());
  callByName<K::kVoid>(env, mn::addEventListener, timer, textAtom(env, str::kSocketTimerEvent),
                       aotGetPropertyAtom(env, mn::Socket_onTimeout, self));
}

void Methods::Socket_connect(MethodEnv* env, ScriptObject* self, String* host, int32_t port) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  runInit(env, self);
  String* message = callByName<K::kString>(env, mn::Socket_internalGetSecurityErrorMessage, self, host, port);
  ScriptObject* event = constructByName(env, mn::SecurityErrorEvent, textAtom(env, str::kSocketSecurityError),
                                        kFalseAtom, kFalseAtom, stringAtom(message));
  storeSlot(self, slot::Socket__timeoutEvent, event->asAtom());
  ScriptObject* timer = timerOf(env, self);
  callByName<K::kVoid>(env, mn::reset, timer);
  aotSetPropertyAtom(env, mn::delay, timer, slotAtom(self, slot::Socket__timeout));
  callByName<K::kVoid>(env, mn::start, timer);
  callByName<K::kVoid>(env, mn::Socket_internalConnect, self, host, port);
}

uint32_t Methods::Socket_get_timeout(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return atomToUint32(slotAtom(self, slot::Socket__timeout));
}

// The smallest time-out is the class's MIN_TIMEOUT; there is no largest.
void Methods::Socket_set_timeout(MethodEnv* env, ScriptObject* self, uint32_t value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const uint32_t minimum = minimumTimeout(env);
  storeSlot(self, slot::Socket__timeout, env->core()->uintToAtom(value < minimum ? minimum : value));
}

// didFailureOccur runs first in every case but application content's: it
// also tells the native half that this attempt was given up.
void Methods::Socket_onTimeout(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callByName<K::kVoid>(env, mn::stop, timerOf(env, self));
  if (callByName<K::kBoolean>(env, mn::Socket_wasCalledByAppContent, self,
                              textAtom(env, str::kSocketAppContentVersion))) {
    callByName<K::kVoid>(env, mn::Socket_OnError, self);
    return;
  }
  const bool failed = callByName<K::kBoolean>(env, mn::Socket_didFailureOccur, self);
  if (failed || !aotGetPropertyBoolean(env, mn::Socket_get_connected, self))
    callByName<K::kBoolean>(env, mn::dispatchEvent, self, slotAtom(self, slot::Socket__timeoutEvent));
}

void Methods::Socket_close(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  runInit(env, self);
  ScriptObject* timer = timerOf(env, self);
  callByName<K::kVoid>(env, mn::stop, timer);
  callByName<K::kVoid>(env, mn::reset, timer);
  callByName<K::kVoid>(env, mn::Socket_internalClose, self);
}

}  // namespace velmora::abc::player
