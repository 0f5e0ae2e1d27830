// The compiled members of SharedObject: each hands its command number (the
// class's private constant) and arguments to the core shared object
// through the private invoke natives (send passes its rest array whole).
// connect raises 2139 unless the core answers a true value, flush turns the
// answer into "flushed" or "pending" by loose equality or raises 2130, and
// setProperty stores and marks a name only when the value differs from the
// stored one by loose equality.
// Invariant: an object made with new has no core object, so invoke answers
// undefined: flush and connect raise, size is 0, the rest do nothing.
#include "library/player/playerAbc/net/SharedObject.h"

#include "library/builtin/bodies/BuiltinBodies.h"
#include "library/player/bodies/BridgeCommands.h"
#include "library/player/bodies/DynamicEntries.h"
#include "library/player/bodies/ThrowError.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"

namespace velmora::abc::player {
namespace {

using builtin::blockString;
using builtin::callBlockMethod;
using K = AotValueKind;

// The error ids of the two refused answers.
constexpr uint32_t kSharedObjectConnectFailed = 2139;
constexpr uint32_t kSharedObjectFlushFailed = 2130;

template <class... A>
Atom sharedObjectInvoke(MethodEnv* env, ScriptObject* self, uint32_t slotId, A... values) {
  return callBlockMethod<K::kAtom>(env, method::SharedObject_invoke, self,
                                   bridgeCommand(env, mn::SharedObject, slotId), values...);
}

}  // namespace

void Methods::SharedObject_connect(MethodEnv* env, ScriptObject* self, ScriptObject* myConnection,
                                   String* params) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom connected = sharedObjectInvoke(env, self, slot::SharedObject_static_kConnect,
                                            objectAtom(myConnection), stringAtom(params));
  if (!atomToBoolean(connected)) throwErrorByName(env, mn::Error, kSharedObjectConnectFailed);
}

void Methods::SharedObject_close(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  sharedObjectInvoke(env, self, slot::SharedObject_static_kClose);
}

String* Methods::SharedObject_flush(MethodEnv* env, ScriptObject* self, int32_t minDiskSpace) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom answer =
      sharedObjectInvoke(env, self, slot::SharedObject_static_kFlush, env->core()->intToAtom(minDiskSpace));
  if (answer == kAtomUndefined) answer = kNullObjectAtom;  // taken as an Object
  if (looselyEqual(env, answer, kTrueAtom)) return blockString(env, str::kFlushFlushed);
  String* pending = blockString(env, str::kFlushPending);
  if (looselyEqual(env, answer, pending->asAtom())) return pending;
  throwErrorByName(env, mn::Error, kSharedObjectFlushFailed);
}

uint32_t Methods::SharedObject_get_size(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return atomToUint32(sharedObjectInvoke(env, self, slot::SharedObject_static_kGetSize));
}

void Methods::SharedObject_set_fps(MethodEnv* env, ScriptObject* self, double updatesPerSecond) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  sharedObjectInvoke(env, self, slot::SharedObject_static_kSetFps,
                     env->core()->doubleToAtom(updatesPerSecond));
}

void Methods::SharedObject_send(MethodEnv* env, ScriptObject* self, ArrayObject* rest) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callBlockMethod<K::kAtom>(env, method::SharedObject_invokeWithArgsArray, self,
                            bridgeCommand(env, mn::SharedObject, slot::SharedObject_static_kSend), rest);
}

void Methods::SharedObject_clear(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  sharedObjectInvoke(env, self, slot::SharedObject_static_kClear);
}

void Methods::SharedObject_setProperty(MethodEnv* env, ScriptObject* self, String* propertyName, Atom value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  auto data = [&] {
    return objectAtom(callBlockMethod<K::kObject>(env, method::SharedObject_get_data, self));
  };
  // setDirty refuses a null name; it does so before anything is stored.
  if (!propertyName) {
    callBlockMethod<K::kVoid>(env, method::SharedObject_setDirty, self, propertyName);
    return;
  }
  if (looselyEqual(env, entryOf(env, data(), propertyName), value)) return;
  setEntry(env, data(), propertyName, value);
  callBlockMethod<K::kVoid>(env, method::SharedObject_setDirty, self, propertyName);
}

}  // namespace velmora::abc::player
