// What the player block's compiled bodies share: abstract equality, the
// Object constructor as a constructor's first step, the null check of an argument read directly,
// the instance test of a class of the block, constructing a class found by
// its global name and calling a member by name through the property
// protocol.
#pragma once

#include <cstdint>

#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotClassCreation.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/abc/MethodEnv.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/values/AtomOperators.h"

namespace velmora::abc::player {

// The builtin block's helpers the player bodies use throughout.
using builtin::blockString;
using builtin::callBlockMethod;
using builtin::storeSlot;
using builtin::stringOrNull;

// Values as atoms, null pointers as the typed nulls.
inline Atom stringAtom(String* s) { return s ? s->asAtom() : kNullStringAtom; }
inline Atom objectAtom(ScriptObject* o) { return o ? o->asAtom() : kNullObjectAtom; }
inline Atom flagAtom(AotBool value) { return booleanAtom(value); }
// The block's string of the index as an atom.
inline Atom textAtom(MethodEnv* env, uint32_t index) { return builtin::blockString(env, index)->asAtom(); }
// The slot of the id (from 1, the generated slot:: constants) as an atom.
inline Atom slotAtom(ScriptObject* self, uint32_t slotId) { return self->getSlotAtom(slotId - 1); }

// Abstract equality (==) of two values.
inline bool looselyEqual(MethodEnv* env, Atom a, Atom b) {
  return atomEquals(env->core(), a, b) == kTrueAtom;
}

// The constructors' first step: the Object constructor on the receiver.
inline void constructBase(MethodEnv* env, ScriptObject* self) {
  Atom argv[1] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
}

// TypeError 1009 for a null argument that a body reads directly.
inline void checkNotNull(MethodEnv* env, const ScriptObject* object) {
  if (!object) aotThrowNullReceiver(env);
}

// Whether the object is an instance of the block's class or interface (an
// unresolved class has no instances yet).
inline bool isInstance(MethodEnv* env, const ScriptObject* object, uint32_t classId) {
  Traits* type = aotInstanceTraitsCell(env, classId);
  return object && type && object->traits()->isSubtypeOf(type);
}

// new <name>(values...) of the global definition name found on the scope
// chain (findpropstrict, then constructprop), so a subclass receiver still
// makes a plain instance of the class the body names.
template <class... A>
ScriptObject* constructByName(MethodEnv* env, uint32_t name, A... values) {
  const Atom owner = builtin::findStrict(env, name);
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, A...>();
  return aotConstructProperty(env, name, kSig, aotValues<kSig>(owner, values...).data());
}

// receiver.name(values...) through the property protocol, so a subclass's
// override runs; the result in the native form of kind K. A null receiver
// raises TypeError 1009 before anything is called.
template <AotValueKind K, class... A>
AotValueNativeT<K> callByName(MethodEnv* env, uint32_t name, ScriptObject* receiver, A... values) {
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, A...>();
  const auto words = aotValues<kSig>(receiver, values...);
  if constexpr (K == AotValueKind::kVoid) aotCallPropertyVoid(env, name, receiver, kSig, words.data());
  else if constexpr (K == AotValueKind::kObject)
    return aotCallPropertyObject(env, name, receiver, kSig, words.data());
  else if constexpr (K == AotValueKind::kBoolean)
    return aotCallPropertyBoolean(env, name, receiver, kSig, words.data());
  else if constexpr (K == AotValueKind::kString)
    return aotCallPropertyString(env, name, receiver, kSig, words.data());
  else if constexpr (K == AotValueKind::kAtom)
    return aotCallPropertyAtom(env, name, receiver, kSig, words.data());
  else if constexpr (K == AotValueKind::kInt)
    return aotCallPropertyInt(env, name, receiver, kSig, words.data());
  else {
    static_assert(K == AotValueKind::kNumber);
    return aotCallPropertyNumber(env, name, receiver, kSig, words.data());
  }
}

}  // namespace velmora::abc::player
