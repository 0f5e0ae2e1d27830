// The construction helpers of compiled code: `new` on a class value
// (construct), `new` on a property named by a multiname (constructprop), the
// call of the base class's constructor (constructsuper), and array and
// object literals (newarray, newobject). Twins (Alt, Alt2) are functions of
// their own because compiled code calls each by its own address.
//
// Invariant: every value is boxed once into an atom in scratch memory of
// the call (machine stack up to 4000 bytes, else collector stack memory,
// given back on return and while an exception passes), and every value is
// converted before any receiver or class check, so the checks see what a
// constructor would.
//
// The value list is that of the call helpers (AotCallHelpers.h): `values`
// points at one slot per code of `sig`. construct and constructprop lists
// start with the receiver slot (a placeholder for construct, the object the
// name is looked up on for constructprop); newarray lists hold the
// elements; newobject lists alternate a name (String) and its value.
#pragma once

#include <cstdint>

#include "vm/abc/aot/convention/AotTypeSignature.h"
#include "vm/abc/aot/convention/AotTypes.h"

namespace velmora {

// new cls(arguments): TypeError #1007 for a class value that is not an
// object (null, a primitive); the result of its construct operation.
Atom aotConstruct(MethodEnv* env, ScriptObject* cls, AotTypeSignature sig, const AotWord* values);
Atom aotConstructAlt(MethodEnv* env, Atom cls, AotTypeSignature sig, const AotWord* values);

// new receiver.name(arguments), name the multiname index of env's block:
// TypeError #1009 for a null receiver, #1010 for undefined, #1064 for a name
// bound to a method. The results: the object (tag cleared), the atom, or
// (Typed) the object when it is a QName, else null.
ScriptObject* aotConstructProperty(MethodEnv* env, uint32_t index, AotTypeSignature sig,
                                   const AotWord* values);
ScriptObject* aotConstructPropertyAlt(MethodEnv* env, uint32_t index, AotTypeSignature sig,
                                      const AotWord* values);
ScriptObject* aotConstructPropertyAlt2(MethodEnv* env, uint32_t index, AotTypeSignature sig,
                                       const AotWord* values);
ScriptObject* aotConstructPropertyLongSig(MethodEnv* env, uint32_t index, const uint8_t* sig,
                                          const AotWord* values);
Atom aotConstructPropertyAtom(MethodEnv* env, uint32_t index, AotTypeSignature sig, const AotWord* values);
ScriptObject* aotConstructPropertyTyped(MethodEnv* env, uint32_t index, AotTypeSignature sig,
                                        const AotWord* values);

// super(arguments) from a constructor: the instance initializer of the base
// of the constructor's class runs with argv (receiver first, count atoms in
// all), as the caller built them. Nothing runs for a class without base.
void aotConstructSuper(MethodEnv* env, Atom* argv, int32_t count);

// [elements]: a new Array of the top level's Array class sized for them.
ArrayObject* aotNewArray(MethodEnv* env, AotTypeSignature sig, const AotWord* values);
ArrayObject* aotNewArrayLongSig(MethodEnv* env, const uint8_t* sig, const AotWord* values);

// {name: value, ...}: a new plain Object (its atom) with the pairs set in
// source order, so a name given twice keeps its later value.
Atom aotNewObject(MethodEnv* env, AotTypeSignature sig, const AotWord* values);
Atom aotNewObjectLongSig(MethodEnv* env, const uint8_t* sig, const AotWord* values);

}  // namespace velmora
