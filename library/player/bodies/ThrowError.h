// Error.throwError called from a compiled body of the player block: the
// error class found by its global name and raised with the id's text, as
// compiled code raises it (findpropstrict Error, callproperty throwError),
// and an error thrown by construction with a message of its own.
#pragma once

#include <cstdint>

#include "library/builtin/bodies/BuiltinBodies.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/Common.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/core/objects/ScriptObject.h"

namespace velmora::abc::player {

// Error.throwError(<the class of the global name type>, id).
[[noreturn]] inline void throwErrorByName(MethodEnv* env, uint32_t type, uint32_t id) {
  ScriptObject* error = builtin::definitionByName(env, mn::Error);
  ScriptObject* errorClass = builtin::definitionByName(env, type);
  constexpr AotTypeSignature kSig =
      builtin::kSignature<AotTypeCode::kClass, AotTypeCode::kClass, AotTypeCode::kUint>;
  aotCallPropertyVoid(env, mn::throwError, error, kSig, aotValues<kSig>(error, errorClass, id).data());
  aotThrowFailed("Error.throwError returned");
}

// Error.throwError(<the class of the global name type>, id, args...), the
// message arguments in their native forms (Number, int, uint, String*).
template <class... A>
[[noreturn]] void throwErrorByName(MethodEnv* env, uint32_t type, uint32_t id, A... args) {
  ScriptObject* error = builtin::definitionByName(env, mn::Error);
  ScriptObject* errorClass = builtin::definitionByName(env, type);
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, ScriptObject*, uint32_t, A...>();
  aotCallPropertyVoid(env, mn::throwError, error, kSig,
                      aotValues<kSig>(error, errorClass, id, args...).data());
  aotThrowFailed("Error.throwError returned");
}

// throw new <the class of the global name type>(message): an error of the
// block string's text and no id.
[[noreturn]] inline void throwNewError(MethodEnv* env, uint32_t type, uint32_t message) {
  ScriptObject* error = constructByName(env, type, builtin::blockString(env, message));
  aotThrow(env, error->asAtom());
}

}  // namespace velmora::abc::player
