// The bodies of the fixture block "moviecodefixtures": the static
// initializer of a class whose first lookup must fail with a script error.
#include "binding/core/tests/moviecodefixturesAbc.h"

#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/abc/MethodEnv.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"

namespace velmora::abc::moviecodefixtures {

Atom Methods::Refusing_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  aotThrow(env, env->core()->internLatin1("refused")->asAtom());
}

}  // namespace velmora::abc::moviecodefixtures
