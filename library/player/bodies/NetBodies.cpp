// The constructors of the responder and of the peer group, which hand
// their arguments to their native parts, and the local connection's
// isSupported, false: the player block's local connections are not
// offered here.
#include "library/player/bodies/FixedAnswers.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/net/LocalConnection.h"
#include "library/player/playerAbc/net/NetConnection.h"
#include "library/player/playerAbc/net/NetGroup.h"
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
