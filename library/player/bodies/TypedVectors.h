// The typed vectors the player block's bodies make: `new Vector.<T>(n)` as
// compiled code makes it (the global Vector applied to the class of the
// global name T, constructed with one Number), so the length check and
// the element type are the vector class's own.
#pragma once

#include <cstdint>

#include "library/builtin/bodies/BuiltinBodies.h"
#include "library/player/playerAbc/display/GraphicsData.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotCoercionHelpers.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/core/objects/ScriptObject.h"

namespace velmora::abc::player {

// A new Vector.<element> of length elements, all the element type's empty
// value.
inline ScriptObject* newVectorOf(MethodEnv* env, uint32_t element, double length) {
  const Atom vector = builtin::objectByName(env, mn::Vector)->asAtom();
  ScriptObject* type = builtin::objectByName(env, element);
  constexpr AotTypeSignature kTypeSig = aotSignatureOf<ScriptObject*>();
  const Atom cls = aotApplyTypeAtom(env, vector, kTypeSig, aotValues<kTypeSig>(type).data());
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, double>();
  return static_cast<ScriptObject*>(
      atomPtr(aotConstructAlt(env, cls, kSig, aotValues<kSig>(kNullObjectAtom, length).data())));
}

}  // namespace velmora::abc::player
