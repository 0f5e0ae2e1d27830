// The compiled members of LocalConnection, which this platform does not
// offer: the connection operations keep their signatures and do nothing,
// and the one value the object keeps, client, lives by name in the
// stubProperties Object the constructor makes.
// Invariant: nothing here dispatches, throws (beyond the receiver check)
// or looks at its arguments; isPerUser reads false whatever was written.
#include "library/player/bodies/FixedAnswers.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/net/LocalConnection.h"
#include "vm/abc/MethodEnv.h"

namespace velmora::abc::player {
namespace {

using K = AotValueKind;

}  // namespace

Atom Methods::LocalConnection_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  builtin::storeSlot(self, slot::LocalConnection_stubProperties, kNullObjectAtom);
  constructBase(env, self);
  callBlockMethod<K::kVoid>(env, method::LocalConnection_initStubProperties, self);
  callBlockMethod<K::kAtom>(env, method::LocalConnection_setStubProperty, self,
                            blockString(env, str::kStubClientProperty), kNullObjectAtom);
  return kAtomUndefined;
}

void Methods::LocalConnection_initStubProperties(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  builtin::storeSlot(self, slot::LocalConnection_stubProperties, constructByName(env, mn::Object)->asAtom());
}

Atom Methods::LocalConnection_setStubProperty(MethodEnv* env, ScriptObject* self, String* name, Atom value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  aotSetPropertyByNameAtomOnAtom(env, mn::stubPropertyName, name,
                                 slotAtom(self, slot::LocalConnection_stubProperties), value);
  return kAtomUndefined;
}

Atom Methods::LocalConnection_getStubProperty(MethodEnv* env, ScriptObject* self, String* name) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return aotGetPropertyByNameAtomOnAtom(env, mn::stubPropertyName, name,
                                        slotAtom(self, slot::LocalConnection_stubProperties));
}

// Any value the script stored comes back, but undefined reads as null.
Atom Methods::LocalConnection_get_client(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom client = callBlockMethod<K::kAtom>(env, method::LocalConnection_getStubProperty, self,
                                                blockString(env, str::kStubClientProperty));
  return atomIsUndefined(client) ? kNullObjectAtom : client;
}

void Methods::LocalConnection_set_client(MethodEnv* env, ScriptObject* self, Atom client) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callBlockMethod<K::kAtom>(env, method::LocalConnection_setStubProperty, self,
                            blockString(env, str::kStubClientProperty), client);
}

PLUMO_FIXED_ANSWER(LocalConnection_close, void, void())
PLUMO_FIXED_ANSWER(LocalConnection_connect, void, void(), String*)
PLUMO_FIXED_ANSWER(LocalConnection_get_domain, String*, nullptr)
PLUMO_FIXED_ANSWER(LocalConnection_send, void, void(), String*, String*, ArrayObject*)
PLUMO_FIXED_ANSWER(LocalConnection_get_isPerUser, AotBool, 0)
PLUMO_FIXED_ANSWER(LocalConnection_set_isPerUser, void, void(), AotBool)
PLUMO_FIXED_ANSWER(LocalConnection_allowDomain, void, void(), ArrayObject*)
PLUMO_FIXED_ANSWER(LocalConnection_allowInsecureDomain, void, void(), ArrayObject*)

}  // namespace velmora::abc::player
