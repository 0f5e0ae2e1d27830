// The compiled methods of Namespace and Boolean: the static initializers,
// the prototype functions (the neutral value on the prototype itself, then
// the receiver's class checked) and the AS3 methods. The namespace getters
// are natives (BuiltinNatives.cpp).
// Invariant: a prototype function answers its own class only: Namespace's
// coerce (TypeError 1034), Boolean's raise 1004 naming the function.
#include "library/builtin/bodies/BuiltinBodies.h"

#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotClassCreation.h"
#include "vm/abc/aot/helpers/AotCoercionHelpers.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"

namespace velmora::abc::builtin {

namespace {

// `this` coerced to Namespace, null refused (1009).
Namespace* namespaceOf(MethodEnv* env, Atom self) {
  auto* ns = static_cast<Namespace*>(aotCoerceToBlockClass(env, cls::Namespace, self));
  if (!ns) aotThrowNullReceiver(env);
  return ns;
}

// `this` of a Boolean prototype function: the Boolean, or TypeError 1004
// naming the function.
Atom booleanOf(MethodEnv* env, Atom self, uint32_t functionName) {
  return ownClassValue(env, self, cls::Boolean, functionName);
}

}  // namespace

// ---- Namespace ----

Atom Methods::Namespace_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  initConstant(env, self, slot::Namespace_static_length, mn::Namespace_static_length, makeIntAtom(2));
  const Atom scopes[] = {self->asAtom()};
  putPrototypeFunctions(
      env, scopes,
      {{method::Namespace_closure_valueOf, mn::valueOf}, {method::Namespace_closure_toString, mn::toString}});
  hidePrototypeFunctions(env, scopes);
  return kAtomUndefined;
}

String* Methods::Namespace_closure_valueOf(MethodEnv* env, Atom self) {
  AOT_METHOD_FRAME(env);
  if (isOwnPrototype(env, self)) return env->core()->emptyString();
  return Methods::Namespace_get_uri(env, namespaceOf(env, self));
}

String* Methods::Namespace_closure_toString(MethodEnv* env, Atom self) {
  AOT_METHOD_FRAME(env);
  if (isOwnPrototype(env, self)) return env->core()->emptyString();
  Namespace* ns = namespaceOf(env, self);
  return Methods::Namespace_AS3_toString(blockMethodEnv(env, method::Namespace_AS3_toString), ns);
}

// The URI alone: a prefix plays no part.
String* Methods::Namespace_AS3_valueOf(MethodEnv* env, Namespace* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return Methods::Namespace_get_uri(env, self);
}

String* Methods::Namespace_AS3_toString(MethodEnv* env, Namespace* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return Methods::Namespace_get_uri(env, self);
}

// ---- Boolean ----

Atom Methods::Boolean_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  initConstant(env, self, slot::Boolean_static_length, mn::Boolean_static_length, makeIntAtom(1));
  const Atom scopes[] = {self->asAtom()};
  putPrototypeFunctions(
      env, scopes,
      {{method::Boolean_closure_toString, mn::toString}, {method::Boolean_closure_valueOf, mn::valueOf}});
  hidePrototypeFunctions(env, scopes);
  return kAtomUndefined;
}

String* Methods::Boolean_closure_toString(MethodEnv* env, Atom self) {
  AOT_METHOD_FRAME(env);
  AvmCore* core = env->core();
  if (isOwnPrototype(env, self)) return core->booleanString(0);
  return core->booleanString(atomToBoolean(booleanOf(env, self, str::booleanToStringName)) ? 1 : 0);
}

Atom Methods::Boolean_closure_valueOf(MethodEnv* env, Atom self) {
  AOT_METHOD_FRAME(env);
  if (isOwnPrototype(env, self)) return kFalseAtom;
  return booleanOf(env, self, str::booleanValueOfName);
}

String* Methods::Boolean_AS3_toString(MethodEnv* env, AotBool self) {
  AOT_METHOD_FRAME(env);
  return env->core()->booleanString(self ? 1 : 0);
}

AotBool Methods::Boolean_AS3_valueOf(MethodEnv* env, AotBool self) {
  AOT_METHOD_FRAME(env);
  return self;
}

}  // namespace velmora::abc::builtin
