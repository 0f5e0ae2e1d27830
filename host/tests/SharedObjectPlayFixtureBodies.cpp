// The body of the fixture block "sharedobjectplayfixtures": Document's
// record appends the event it hears to the Array in its events variable;
// echo answers its argument.
#include "host/tests/sharedobjectplayfixturesAbc.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/objects/ScriptObject.h"

namespace velmora::abc::sharedobjectplayfixtures {

void Methods::Document_record(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom list = self->getSlotAtom(slot::Document_events - 1);
  if (atomIsObject(list) && !atomIsNull(list)) static_cast<ArrayObject*>(atomPtr(list))->push(&event, 1);
}

Atom Methods::Document_echo(MethodEnv* env, ScriptObject* self, Atom value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return value;
}

}  // namespace velmora::abc::sharedobjectplayfixtures
