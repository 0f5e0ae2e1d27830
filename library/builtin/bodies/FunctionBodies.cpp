// The compiled methods of the classes of callable values: Function's static
// initializer and prototype functions, its empty function and `emptyCtor`
// (which the Function class object calls to make Function.prototype and the
// result of `new Function()`), and MethodClosure's `prototype` accessors.
// Class has nothing but generated bodies.
// Invariant: the prototype functions answer for any `this`; call and apply
// coerce it to Function first (TypeError 1034).
#include "library/builtin/bodies/BuiltinBodies.h"

#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotClassCreation.h"
#include "vm/abc/aot/helpers/AotCoercionHelpers.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"

namespace velmora::abc::builtin {

namespace {

using C = AotTypeCode;

// `this` coerced to Function, then its AS3 apply with the two values.
Atom applyOnFunction(MethodEnv* env, Atom self, Atom thisArg, Atom args) {
  auto* f = static_cast<ScriptObject*>(aotCoerceToBlockClass(env, cls::Function, self));
  constexpr AotTypeSignature kSig = kSignature<C::kFunction, C::kAny, C::kAny>;
  return aotCallPropertyAtom(env, mn::Function_AS3_apply, f, kSig, aotValues<kSig>(f, thisArg, args).data());
}

}  // namespace

// ---- Function ----

Atom Methods::Function_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  initConstant(env, self, slot::Function_static_length, mn::Function_static_length, makeIntAtom(1));
  const Atom scopes[] = {self->asAtom()};
  putPrototypeFunctions(env, scopes,
                        {{method::Function_closure_toString, mn::toString, mn::toLocaleString},
                         {method::Function_closure_call, mn::call},
                         {method::Function_closure_apply, mn::apply}});
  hidePrototypeFunctions(env, scopes);
  return kAtomUndefined;
}

String* Methods::Function_closure_toString(MethodEnv* env, Atom) {
  AOT_METHOD_FRAME(env);
  return blockString(env, str::functionText);
}

Atom Methods::Function_closure_call(MethodEnv* env, Atom self, Atom thisArg, ArrayObject* args) {
  AOT_METHOD_FRAME(env);
  return applyOnFunction(env, self, thisArg, args->asAtom());
}

Atom Methods::Function_closure_apply(MethodEnv* env, Atom self, Atom thisArg, Atom argArray) {
  AOT_METHOD_FRAME(env);
  return applyOnFunction(env, self, thisArg, argArray);
}

// The empty function's body (Function.prototype and every function emptyCtor
// makes): nothing to do.
Atom Methods::Function_closure_emptyFunction(MethodEnv* env, Atom) {
  AOT_METHOD_FRAME(env);
  return kAtomUndefined;
}

// A new closure of the empty function over the class object and emptyCtor's
// activation, as a compiler makes it for `return function () {}`.
Atom Methods::Function_static_emptyCtor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* activation = env->newActivationObject();
  if (!activation) aotThrowNullReceiver(env);
  const Atom scopes[] = {self->asAtom(), activation->asAtom()};
  return closureOver(env, scopes, method::Function_closure_emptyFunction)->asAtom();
}

// ---- MethodClosure ----

// A bound method has no prototype of its own, and none can be given to it.
Atom Methods::MethodClosure_get_prototype(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return kNullObjectAtom;
}

Atom Methods::MethodClosure_set_prototype(MethodEnv* env, ScriptObject* self, Atom) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  throwErrorById(env, mn::ReferenceError, kWriteToReadOnly,
                 {blockNameText(env, mn::prototype), blockNameText(env, mn::MethodClosure)});
}

}  // namespace velmora::abc::builtin
