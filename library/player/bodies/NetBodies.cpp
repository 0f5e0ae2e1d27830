// The connection's compiled members, each a command sender through its
// private invoke natives (close, addHeader with its three values, call with
// the command name and responder in front of the caller's values), the
// constructors of the responder and of the peer group, which hand their
// arguments to their native parts, and the local connection's isSupported,
// false: the player block's local connections are not offered here.
// The compiled senders check nothing: a null name or responder reaches the
// core connection unchanged.
#include "library/player/bodies/BridgeCommands.h"
#include "library/player/bodies/FixedAnswers.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/net/LocalConnection.h"
#include "library/player/playerAbc/net/NetConnection.h"
#include "library/player/playerAbc/net/NetGroup.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"

namespace velmora::abc::player {
namespace {

using builtin::kSignature;
using C = AotTypeCode;
using K = AotValueKind;

uint32_t connectionCommand(MethodEnv* env, uint32_t slotId) {
  return bridgeCommand(env, mn::NetConnection, slotId);
}

}  // namespace

void Methods::NetConnection_close(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callBlockMethod<K::kAtom>(env, method::NetConnection_invoke, self,
                            connectionCommand(env, slot::NetConnection_static_kClose));
}

void Methods::NetConnection_addHeader(MethodEnv* env, ScriptObject* self, String* operation,
                                      AotBool mustUnderstand, Atom param) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Exactly three elements, the defaults included.
  ArrayObject* header = env->toplevel()->arrayClass()->newArray(3);
  header->setUintProperty(0, stringAtom(operation));
  header->setUintProperty(1, flagAtom(mustUnderstand));
  header->setUintProperty(2, param);
  callBlockMethod<K::kAtom>(env, method::NetConnection_invokeWithArgsArray, self,
                            connectionCommand(env, slot::NetConnection_static_kAddHeader), header);
}

void Methods::NetConnection_call(MethodEnv* env, ScriptObject* self, String* command, ScriptObject* responder,
                                 ArrayObject* rest) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  unshiftInFront(env, rest, stringAtom(command), objectAtom(responder));
  callBlockMethod<K::kAtom>(env, method::NetConnection_invokeWithArgsArray, self,
                            connectionCommand(env, slot::NetConnection_static_kCall), rest);
}

Atom Methods::Responder_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* result, ScriptObject* status) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kObject, C::kObject>;
  aotCallPropertyVoid(env, mn::Responder_ctorNative, self, kSig,
                      aotValues<kSig>(self, result, status).data());
  return kAtomUndefined;
}

Atom Methods::NetGroup_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* connection, String* groupspec) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kObject, C::kString>;
  aotCallPropertyVoid(env, mn::NetGroup_ctorNative, self, kSig,
                      aotValues<kSig>(self, connection, groupspec).data());
  return kAtomUndefined;
}

PLUMO_FIXED_ANSWER(LocalConnection_static_get_isSupported, AotBool, 0)

}  // namespace velmora::abc::player
