// The responder's constructor, which hands both functions to its native
// part.
#include "library/player/bodies/PlayerBodies.h"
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

}  // namespace velmora::abc::player
