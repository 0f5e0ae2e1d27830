// construct, constructprop, constructsuper, newarray and newobject for
// compiled code. Each helper boxes its value list once (AOT_BOXED_VALUES)
// and hands the atoms to the object model: a class value's construct, the
// top level's construction by binding, the base initializer's invoker, the
// Array class, or the environment's object literal.
//
// Invariant: the boxed atoms live in the helper's own frame (or collector
// stack memory it gives back), never past its return.
#include "vm/abc/aot/helpers/AotConstructHelpers.h"

#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace {

using namespace aotsig;

// Declares `name` (the atoms of the list) and `name##Count` in the calling
// function's frame.
#define AOT_BOXED_VALUES(name, env, sig, values)                         \
  AOT_SCRATCH_WORDS(name##Scratch, (env)->core()->gc(), codeCount(sig)); \
  Atom* const name = name##Scratch.atoms();                              \
  const size_t name##Count = toAtoms(name, sig, env, values)

// Sig is a template parameter so that one body serves both signature forms: the packed
// AotTypeSignature and the byte pointer of the LongSig entry points. The slot at atoms[0] belongs
// to the receiver, so the argument count is one less than the list: `new C(1, 2)` arrives as three
// codes, and construct is told 2.
template <class Sig>
Atom construct(MethodEnv* env, Atom cls, Sig sig, const AotWord* values) {
  AOT_BOXED_VALUES(atoms, env, sig, values);
  // An empty list is refused together with a bad class, since without a receiver slot the count
  // below would become -1.
  if (!atomIsObject(cls) || atomsCount == 0) env->toplevel()->throwTypeErrorId(kInstantiateNonConstructor);
  return static_cast<ScriptObject*>(atomPtr(cls))->construct(int32_t(atomsCount) - 1, atoms);
}

// The lookup runs on atoms[0], the first value of the list, and the same array then serves as the
// construct call's receiver and arguments.
template <class Sig>
Atom constructProperty(MethodEnv* env, uint32_t index, Sig sig, const AotWord* values) {
  Multiname name;
  aotMultiname(env, index, name);
  AOT_BOXED_VALUES(atoms, env, sig, values);
  // This test must stay ahead of the read of atoms[0]. A list without a receiver slot raises the
  // same error as an undefined receiver.
  if (atomsCount == 0) env->toplevel()->throwTypeErrorId(kUndefinedHasNoProperties);
  // The receiver is checked here, after the whole list was converted, so an error raised by a
  // conversion comes before one about a null receiver.
  VTable* vtable = aotReceiverVTable(env, atoms[0]);
  return env->toplevel()->constructPropertyByBinding(&name, int32_t(atomsCount) - 1, atoms, vtable);
}

template <class Sig>
ArrayObject* newArray(MethodEnv* env, Sig sig, const AotWord* values) {
  AOT_BOXED_VALUES(atoms, env, sig, values);
  ArrayClass* arrayClass = env->toplevel()->arrayClass();
  // The class is tested before it is used, so a top level without an Array class raises a
  // VerifyError and no array is made.
  if (!arrayClass) env->toplevel()->throwVerifyError(kCorruptByteCode);
  ArrayObject* array = arrayClass->newArray(uint32_t(atomsCount));
  // Elements are stored by position, in source order. For an empty literal the loop does not run
  // and the array stays as newArray(0) made it.
  for (uint32_t i = 0; i < atomsCount; ++i) array->setUintProperty(i, atoms[i]);
  return array;
}

// Names and values alternate in the list, so the pair count is half the atom count: `{a: 1, b: 2}`
// gives four atoms and two pairs.
template <class Sig>
Atom newObject(MethodEnv* env, Sig sig, const AotWord* values) {
  AOT_BOXED_VALUES(atoms, env, sig, values);
  return env->newObject(atoms, uint32_t(atomsCount / 2))->asAtom();
}

}  // namespace

Atom aotConstruct(MethodEnv* env, ScriptObject* cls, AotTypeSignature sig, const AotWord* values) {
  // A null pointer is turned into the null object atom, so it fails the same class check in
  // construct as any other non-object, after the values are boxed.
  return construct(env, cls ? cls->asAtom() : kNullObjectAtom, sig, values);
}
Atom aotConstructAlt(MethodEnv* env, Atom cls, AotTypeSignature sig, const AotWord* values) {
  return construct(env, cls, sig, values);
}

ScriptObject* aotConstructProperty(MethodEnv* env, uint32_t index, AotTypeSignature sig,
                                   const AotWord* values) {
  return atomObjectOrNull(constructProperty(env, index, sig, values));
}
ScriptObject* aotConstructPropertyAlt(MethodEnv* env, uint32_t index, AotTypeSignature sig,
                                      const AotWord* values) {
  return atomObjectOrNull(constructProperty(env, index, sig, values));
}
ScriptObject* aotConstructPropertyAlt2(MethodEnv* env, uint32_t index, AotTypeSignature sig,
                                       const AotWord* values) {
  return atomObjectOrNull(constructProperty(env, index, sig, values));
}
ScriptObject* aotConstructPropertyLongSig(MethodEnv* env, uint32_t index, const uint8_t* sig,
                                          const AotWord* values) {
  return atomObjectOrNull(constructProperty(env, index, sig, values));
}
Atom aotConstructPropertyAtom(MethodEnv* env, uint32_t index, AotTypeSignature sig, const AotWord* values) {
  return constructProperty(env, index, sig, values);
}
// The type filter applies to the finished result: the constructor has already run, with its side
// effects, when a non-QName object is answered with null.
ScriptObject* aotConstructPropertyTyped(MethodEnv* env, uint32_t index, AotTypeSignature sig,
                                        const AotWord* values) {
  ScriptObject* made = atomObjectOrNull(constructProperty(env, index, sig, values));
  return made && made->traits()->builtinType == kBuiltinQName ? made : nullptr;
}

// The base is taken from the scope of the running method, not from the receiver's class. With C
// extending B extending A, B's constructor on a C object must reach A; going by the receiver would
// find B again.
void aotConstructSuper(MethodEnv* env, Atom* argv, int32_t count) {
  const VTable* base = env->scope()->vtable->base;
  MethodEnv* init = base ? base->init : nullptr;
  if (!init) return;
  // The caller's atoms are passed on in place, without boxing. count includes the receiver, so it
  // must be at least 1: a count of 3 means two arguments. The initializer's result is dropped.
  init->method()->invoker()(init, count - 1, argv);
}

ArrayObject* aotNewArray(MethodEnv* env, AotTypeSignature sig, const AotWord* values) {
  return newArray(env, sig, values);
}
ArrayObject* aotNewArrayLongSig(MethodEnv* env, const uint8_t* sig, const AotWord* values) {
  return newArray(env, sig, values);
}

Atom aotNewObject(MethodEnv* env, AotTypeSignature sig, const AotWord* values) {
  return newObject(env, sig, values);
}
Atom aotNewObjectLongSig(MethodEnv* env, const uint8_t* sig, const AotWord* values) {
  return newObject(env, sig, values);
}

}  // namespace velmora
