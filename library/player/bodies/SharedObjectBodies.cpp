// The compiled members of SharedObject: each hands its command number and
// arguments to the core shared object through the private invoke natives
// (send passes its rest array whole), flush turns the core's answer into
// "flushed" or "pending", and setProperty stores the value in data and
// marks the name changed.
#include "library/player/playerAbc/net/SharedObject.h"

#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::player {
namespace {

using builtin::blockString;
using builtin::callBlockMethod;
using K = AotValueKind;

// The core shared object's command numbers.
enum : uint32_t { kConnect = 0, kSend = 1, kFlush = 2, kClose = 3, kGetSize = 4, kSetFps = 5, kClear = 6 };

template <class... A>
Atom invoke(MethodEnv* env, ScriptObject* self, uint32_t command, A... values) {
  return callBlockMethod<K::kAtom>(env, method::SharedObject_invoke, self, command, values...);
}

}  // namespace

void Methods::SharedObject_connect(MethodEnv* env, ScriptObject* self, ScriptObject* myConnection,
                                   String* params) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  invoke(env, self, kConnect, myConnection ? myConnection->asAtom() : kNullObjectAtom,
         params ? params->asAtom() : kNullStringAtom);
}

void Methods::SharedObject_close(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  invoke(env, self, kClose);
}

String* Methods::SharedObject_flush(MethodEnv* env, ScriptObject* self, int32_t minDiskSpace) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom written = invoke(env, self, kFlush, minDiskSpace);
  return blockString(env, written == kTrueAtom ? str::kFlushFlushed : str::kFlushPending);
}

uint32_t Methods::SharedObject_get_size(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return atomToUint32(invoke(env, self, kGetSize));
}

void Methods::SharedObject_set_fps(MethodEnv* env, ScriptObject* self, double updatesPerSecond) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  invoke(env, self, kSetFps, updatesPerSecond);
}

void Methods::SharedObject_send(MethodEnv* env, ScriptObject* self, ArrayObject* rest) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callBlockMethod<K::kAtom>(env, method::SharedObject_invokeWithArgsArray, self, uint32_t(kSend), rest);
}

void Methods::SharedObject_clear(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  invoke(env, self, kClear);
}

void Methods::SharedObject_setProperty(MethodEnv* env, ScriptObject* self, String* propertyName, Atom value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // setDirty refuses a null name before anything is stored.
  if (propertyName) {
    ScriptObject* data = callBlockMethod<K::kObject>(env, method::SharedObject_get_data, self);
    if (data) data->setAtomProperty(env->core()->internString(propertyName)->asAtom(), value);
  }
  callBlockMethod<K::kVoid>(env, method::SharedObject_setDirty, self, propertyName);
}

}  // namespace velmora::abc::player
