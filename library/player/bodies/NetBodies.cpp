// The responder's constructor, which hands both functions to its native
// part, and the local connection's isSupported, false: the player block's
// local connections are not offered here.
#include "library/player/bodies/FixedAnswers.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/net/LocalConnection.h"
#include "library/player/playerAbc/net/NetConnection.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"

namespace velmora::abc::player {
namespace {

using builtin::kSignature;
using C = AotTypeCode;

}  // namespace

Atom Methods::Responder_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* result, ScriptObject* status) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kObject, C::kObject>;
  aotCallPropertyVoid(env, mn::Responder_ctorNative, self, kSig,
                      aotValues<kSig>(self, result, status).data());
  return kAtomUndefined;
}

PLUMO_FIXED_ANSWER(LocalConnection_static_get_isSupported, AotBool, 0)

}  // namespace velmora::abc::player
