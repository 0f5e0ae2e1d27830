// The compiled methods of Object: `init`, which puts the six prototype
// functions in place once Function exists, `_dontEnumPrototype`, which every
// builtin class's static initializer uses to hide its prototype functions,
// the prototype functions themselves and the three AS3 methods. The work on
// properties is the class's natives', reached by method number.
// Invariant: Object's instance methods take any value as receiver; only
// the AS3 methods refuse null and undefined (1009, 1010).
#include "library/builtin/bodies/BuiltinBodies.h"

#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodEnvAccess.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotOperatorHelpers.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/objects/ScriptObject.h"

namespace velmora::abc::builtin {

namespace {

using C = AotTypeCode;

// Object's AS3 methods: receiver and V to the native of the method number,
// called on Object's class object.
AotBool callPropertyNative(MethodEnv* env, uint32_t native, uint32_t nativeName, Atom self, Atom v) {
  aotCheckNotNullAtom(env, self);
  const Atom objectClass = findStrict(env, nativeName);
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kAny, C::kAny>;
  return aotCallStaticBoolean(env, native, kSig, aotValues<kSig>(objectClass, self, v).data());
}

// A prototype function forwarding to the AS3 method of its name on `this`.
Atom callAs3Method(MethodEnv* env, uint32_t name, Atom self, Atom v) {
  constexpr AotTypeSignature kSig = kSignature<C::kAny, C::kAny>;
  return aotCallPropertyAtomOnAtom(env, name, self, kSig, aotValues<kSig>(self, v).data());
}

}  // namespace

Atom Methods::Object_static_init(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* activation = env->newActivationObject();
  if (!activation) aotThrowNullReceiver(env);
  const Atom scopes[] = {self->asAtom(), activation->asAtom()};
  putPrototypeFunctions(env, scopes,
                        {{method::Object_closure_hasOwnProperty, mn::hasOwnProperty},
                         {method::Object_closure_propertyIsEnumerable, mn::propertyIsEnumerable},
                         {method::Object_closure_setPropertyIsEnumerable, mn::setPropertyIsEnumerable},
                         {method::Object_closure_isPrototypeOf, mn::isPrototypeOf},
                         {method::Object_closure_toString, mn::toLocaleString, mn::toString},
                         {method::Object_closure_valueOf, mn::valueOf}});
  hidePrototypeFunctions(env, scopes);
  return kAtomUndefined;
}

// Walks proto and its prototype chain as a for-in loop does and makes every
// name found non-enumerable on proto itself.
void Methods::Object_static__dontEnumPrototype(MethodEnv* env, ScriptObject* self, Atom proto) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kAny, C::kString, C::kBoolean>;
  Atom object = proto;
  int32_t index = 0;
  while (aotHasNext2(env, object, index, &index, &object)) {
    String* name = stringOrNull(env, iterNextName(env, object, index));
    aotCallStaticAtom(env, method::Object_static__setPropertyIsEnumerable, kSig,
                      aotValues<kSig>(self, proto, name, int32_t(0)).data());
  }
}

AotBool Methods::Object_closure_hasOwnProperty(MethodEnv* env, Atom self, Atom v) {
  AOT_METHOD_FRAME(env);
  return atomToBoolean(callAs3Method(env, mn::Object_AS3_hasOwnProperty, self, v)) ? 1 : 0;
}

Atom Methods::Object_closure_propertyIsEnumerable(MethodEnv* env, Atom self, Atom v) {
  AOT_METHOD_FRAME(env);
  return callAs3Method(env, mn::Object_AS3_propertyIsEnumerable, self, v);
}

void Methods::Object_closure_setPropertyIsEnumerable(MethodEnv* env, Atom self, String* name,
                                                     AotBool enumerable) {
  AOT_METHOD_FRAME(env);
  const Atom objectClass = findStrict(env, mn::Object_static__setPropertyIsEnumerable);
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kAny, C::kString, C::kBoolean>;
  aotCallStaticAtom(env, method::Object_static__setPropertyIsEnumerable, kSig,
                    aotValues<kSig>(objectClass, self, name, int32_t(enumerable)).data());
}

AotBool Methods::Object_closure_isPrototypeOf(MethodEnv* env, Atom self, Atom v) {
  AOT_METHOD_FRAME(env);
  return atomToBoolean(callAs3Method(env, mn::Object_AS3_isPrototypeOf, self, v)) ? 1 : 0;
}

String* Methods::Object_closure_toString(MethodEnv* env, Atom self) {
  AOT_METHOD_FRAME(env);
  const Atom objectClass = findStrict(env, mn::Object_static__toString);
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kAny>;
  return aotCallStaticString(env, method::Object_static__toString, kSig,
                             aotValues<kSig>(objectClass, self).data());
}

Atom Methods::Object_closure_valueOf(MethodEnv* env, Atom self) {
  AOT_METHOD_FRAME(env);
  return self;
}

AotBool Methods::Object_AS3_isPrototypeOf(MethodEnv* env, Atom self, Atom v) {
  AOT_METHOD_FRAME(env);
  return callPropertyNative(env, method::Object_static__isPrototypeOf, mn::Object_static__isPrototypeOf, self,
                            v);
}

AotBool Methods::Object_AS3_hasOwnProperty(MethodEnv* env, Atom self, Atom v) {
  AOT_METHOD_FRAME(env);
  return callPropertyNative(env, method::Object_static__hasOwnProperty, mn::Object_static__hasOwnProperty,
                            self, v);
}

AotBool Methods::Object_AS3_propertyIsEnumerable(MethodEnv* env, Atom self, Atom v) {
  AOT_METHOD_FRAME(env);
  return callPropertyNative(env, method::Object_static__propertyIsEnumerable,
                            mn::Object_static__propertyIsEnumerable, self, v);
}

}  // namespace velmora::abc::builtin
