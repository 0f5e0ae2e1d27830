// What the event fixture blocks' bodies share: a constructor that hands
// the type to its base with bubbles and cancelable true.
#pragma once

#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"

namespace velmora::test {

inline Atom constructEventWithType(MethodEnv* env, ScriptObject* self, String* type) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[] = {self->asAtom(), type ? type->asAtom() : kNullStringAtom, kTrueAtom, kTrueAtom};
  aotConstructSuper(env, argv, 4);
  return kAtomUndefined;
}

}  // namespace velmora::test
