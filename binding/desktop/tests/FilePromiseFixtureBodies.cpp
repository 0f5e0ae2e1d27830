// The bodies of the fixture block "filepromisefixtures": a file promise
// that answers the values the test stored in its slots.
#include "binding/desktop/tests/filepromisefixturesAbc.h"

#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::filepromisefixtures {

String* Methods::FakeFilePromise_get_relativePath(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return env->core()->internLatin1("promised.txt");
}

AotBool Methods::FakeFilePromise_get_isAsync(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The slot constants count from 1 while getSlotAtom counts from 0, hence the - 1 here and below;
  // storeSlot takes the constant unchanged.
  return atomToBoolean(self->getSlotAtom(slot::FakeFilePromise_async - 1));
}

ScriptObject* Methods::FakeFilePromise_open(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Hands back the very object the test stored, so repeated calls return the same source until the
  // slot changes.
  return atomObjectOrNull(self->getSlotAtom(slot::FakeFilePromise_source - 1));
}

void Methods::FakeFilePromise_close(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Counts the calls: a slot holding 0 reads 1 after one close and 2 after another, which lets a
  // test see how often the promise was closed.
  const int32_t closes = atomToInt32(self->getSlotAtom(slot::FakeFilePromise_closes - 1));
  builtin::storeSlot(self, slot::FakeFilePromise_closes, env->core()->intToAtom(closes + 1));
}

void Methods::FakeFilePromise_reportError(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  // The error is dropped and no slot changes.
  AOT_METHOD_FRAME_CHECKED(env, self);
}

}  // namespace velmora::abc::filepromisefixtures
