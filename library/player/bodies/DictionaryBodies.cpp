// Dictionary's compiled constructor: the base constructor, then the native
// init step that builds the table (weak-keyed when weakKeys is true).
#include "library/player/playerAbc/system/ByteArrays.h"

#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/core/objects/ScriptObject.h"

namespace velmora::abc::player {

Atom Methods::Dictionary_ctor(MethodEnv* env, ScriptObject* self, AotBool weakKeys) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[1] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
  constexpr AotTypeSignature kSig = builtin::kSignature<AotTypeCode::kObject, AotTypeCode::kBoolean>;
  aotCallStaticAtom(env, method::Dictionary_init, kSig, aotValues<kSig>(self, weakKeys).data());
  return kAtomUndefined;
}

}  // namespace velmora::abc::player
