// The check that members only application content may use make first:
// Security.sandboxType, read by name, compared with "application" by
// abstract equality; anything else raises SecurityError with the caller's
// id before the member reads or writes anything.
#pragma once

#include <cstdint>

#include "library/player/bodies/ThrowError.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/net/URLRequest.h"
#include "library/player/playerAbc/system/Security.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/values/AtomOperators.h"

namespace velmora::abc::player {

inline void requireApplicationSandbox(MethodEnv* env, uint32_t errorId) {
  ScriptObject* security = builtin::definitionByName(env, mn::Security);
  const Atom sandbox = aotGetPropertyAtom(env, mn::sandboxType, security);
  const Atom application = builtin::blockString(env, str::kApplicationSandbox)->asAtom();
  if (atomEquals(env->core(), sandbox, application) != kTrueAtom)
    throwErrorByName(env, mn::SecurityError, errorId);
}

}  // namespace velmora::abc::player
