// The constructors of the responder and of the peer group, which hand
// their arguments to their native parts.
#include "library/player/bodies/PlayerBodies.h"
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

}  // namespace velmora::abc::player
