// The compiled methods of Error and its eleven subclasses: the static
// initializers (`length`, the prototypes' `name` and `message`, Error's
// hidden `toString`), the constructors, the prototype function `toString`
// and `throwError` with its placeholder function, which raise an error by
// number with the core's message text, "%1" to "%6" filled in.
// Invariant: throwError never returns and leaves no frame record linked:
// its record goes with the exception like any other frame's.
#include "library/builtin/bodies/BuiltinBodies.h"

#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotClassCreation.h"
#include "vm/abc/aot/helpers/AotCoercionHelpers.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/helpers/AotOperatorHelpers.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/builtins/ErrorClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"

namespace velmora::abc::builtin {

namespace {

using C = AotTypeCode;

// ECMAScript ToInt32 of the id: an integer atom as it is, anything else
// through ToNumber, so 3.7 gives 3 and 4294967297 gives 1.
int32_t errorIdOf(Atom id) { return atomIsInteger(id) ? atomIntValue(id) : doubleToInt32(atomToNumber(id)); }

// The `name` of the prototype of the class the global name holds.
Atom prototypeName(MethodEnv* env, uint32_t className) {
  ScriptObject* cls = objectByName(env, className);
  return getProperty(env, mn::Error_name, getProperty(env, mn::prototype, cls->asAtom()));
}

// A subclass's static initializer: `length`, then its name on its prototype.
Atom initErrorSubclass(MethodEnv* env, ScriptObject* self, uint32_t lengthSlot, uint32_t lengthName,
                       uint32_t className) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  initConstant(env, self, lengthSlot, lengthName, makeIntAtom(1));
  const Atom scopes[] = {self->asAtom()};
  aotSetPropertyAtomOnAtom(env, mn::Error_name, prototypeByName(env, scopes), blockNameText(env, className));
  return kAtomUndefined;
}

// A subclass's constructor: Error's, then the subclass's own name.
Atom constructErrorSubclass(MethodEnv* env, ScriptObject* self, Atom message, Atom id, uint32_t className) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[3] = {self->asAtom(), message, id};
  aotConstructSuper(env, argv, 3);
  storeSlot(self, slot::Error_name, prototypeName(env, className));
  return kAtomUndefined;
}

// The digit after the percent sign of a placeholder as an argument position:
// "1" to "6" give 0 to 5, anything else -1.
int32_t placeholderPosition(Atom c) {
  if (!atomIsString(c)) return -1;
  const String* s = static_cast<const String*>(atomPtr(c));
  if (s->length() != 1 || s->unitAt(0) < '1' || s->unitAt(0) > '6') return -1;
  return int32_t(s->unitAt(0) - '1');
}

}  // namespace

// ---- Error ----

Atom Methods::Error_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  initConstant(env, self, slot::Error_static_length, mn::Error_static_length, makeIntAtom(1));
  const Atom scopes[] = {self->asAtom()};
  const Atom errorText = blockNameText(env, mn::Error);
  aotSetPropertyAtomOnAtom(env, mn::Error_name, prototypeByName(env, scopes), errorText);
  aotSetPropertyAtomOnAtom(env, mn::Error_message, prototypeByName(env, scopes), errorText);
  putPrototypeFunctions(env, scopes, {{method::Error_closure_toString, mn::toString}});
  // Only toString is hidden: name and message stay as they are.
  const Atom objectClass = findStrict(env, mn::Object_static__setPropertyIsEnumerable, scopes);
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kAny, C::kString, C::kBoolean>;
  const Atom proto = prototypeByName(env, scopes);
  String* toStringName = static_cast<String*>(atomPtr(blockNameText(env, mn::toString)));
  aotCallStaticAtom(env, method::Object_static__setPropertyIsEnumerable, kSig,
                    aotValues<kSig>(objectClass, proto, toStringName, int32_t(0)).data());
  return kAtomUndefined;
}

Atom Methods::Error_ctor(MethodEnv* env, ScriptObject* self, Atom message, Atom id) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::Error_message, kUndefinedAtom);
  storeSlot(self, slot::Error_name, kUndefinedAtom);
  Atom argv[1] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
  storeSlot(self, slot::Error_message, message);
  storeSlot(self, slot::Error__errorID, env->core()->intToAtom(errorIdOf(id)));
  storeSlot(self, slot::Error_name, prototypeName(env, mn::Error));
  return kAtomUndefined;
}

// name, or name + ": " + message when the message is not the empty string.
String* Methods::Error_closure_toString(MethodEnv* env, Atom self) {
  AOT_METHOD_FRAME(env);
  AvmCore* core = env->core();
  const Atom e = atomFromObject(static_cast<ScriptObject*>(aotCoerceToBlockClass(env, cls::Error, self)));
  const Atom message = getProperty(env, mn::Error_message, e);
  const Atom name = getProperty(env, mn::Error_name, e);
  if (atomIsString(message) && static_cast<String*>(atomPtr(message))->length() == 0)
    return stringOrNull(env, name);
  const Atom joined =
      atomAdd(core, atomAdd(core, name, blockString(env, str::nameSeparator)->asAtom()), message);
  return atomToString(core, joined);
}

Atom Methods::Error_static_throwError(MethodEnv* env, ScriptObject* self, ScriptObject* type, uint32_t index,
                                      ArrayObject* rest) {
  throwErrorOf(env, self, type, index, rest);
}

void throwErrorOf(MethodEnv* env, ScriptObject* errorClass, ScriptObject* type, uint32_t index,
                  ArrayObject* rest) {
  AOT_METHOD_FRAME_CHECKED(env, errorClass);
  AvmCore* core = env->core();
  ScriptObject* activation = env->newActivationObject();
  if (!activation) aotThrowNullReceiver(env);
  const Atom scopes[] = {errorClass->asAtom(), activation->asAtom()};
  storeSlot(activation, slot::Error_static_throwError_type, type ? type->asAtom() : kNullObjectAtom);
  storeSlot(activation, slot::Error_static_throwError_index, core->uintToAtom(index));
  storeSlot(activation, slot::Error_static_throwError_rest, rest ? rest->asAtom() : kNullObjectAtom);
  FunctionObject* placeholder = closureOver(env, scopes, method::Error_closure_placeholder);
  storeSlot(activation, slot::Error_static_throwError_f, placeholder->asAtom());

  constexpr AotTypeSignature kMessageSig = kSignature<C::kClass, C::kInt>;
  String* text = aotCallStaticString(env, method::Error_static_getErrorMessage, kMessageSig,
                                     aotValues<kMessageSig>(errorClass, int32_t(index)).data());
  constexpr AotTypeSignature kPatternSig = kSignature<C::kAny, C::kString, C::kString>;
  const Atom pattern =
      aotConstruct(env, definitionByName(env, mn::RegExp), kPatternSig,
                   aotValues<kPatternSig>(kUndefinedAtom, blockString(env, str::placeholderPattern),
                                          blockString(env, str::globalFlag))
                       .data());
  constexpr AotTypeSignature kReplaceSig = kSignature<C::kClass, C::kString, C::kAny, C::kAny>;
  String* message = aotCallStaticString(
      env, method::String_static__replace, kReplaceSig,
      aotValues<kReplaceSig>(definitionByName(env, mn::String), text, pattern, placeholder->asAtom()).data());
  constexpr AotTypeSignature kConstructSig = kSignature<C::kAny, C::kString, C::kUint>;
  aotThrow(env, aotConstruct(env, type, kConstructSig,
                             aotValues<kConstructSig>(kUndefinedAtom, message, index).data()));
}

// The replacement of one "%d" of the message: the argument at the digit's
// position unconverted, or the empty string.
Atom Methods::Error_closure_placeholder(MethodEnv* env, Atom, Atom match, Atom, Atom) {
  AOT_METHOD_FRAME(env);
  constexpr AotTypeSignature kSig = kSignature<C::kAny, C::kInt>;
  const Atom c = aotCallPropertyAtomOnAtom(env, mn::String_AS3_charAt, match, kSig,
                                           aotValues<kSig>(match, int32_t(1)).data());
  const int32_t k = placeholderPosition(c);
  const Atom rest =
      getProperty(env, mn::Error_static_throwError_rest, findStrict(env, mn::Error_static_throwError_rest));
  if (k > -1 && double(k) < atomToNumber(getProperty(env, mn::Array_get_length, rest)))
    return static_cast<ScriptObject*>(atomPtr(rest))->getUintProperty(uint32_t(k));
  return env->core()->emptyString()->asAtom();
}

// ---- the eleven subclasses ----

#define PLUMO_ERROR_SUBCLASS_BODIES(Name)                                                                \
  Atom Methods::Name##_cinit(MethodEnv* env, ScriptObject* self) {                                       \
    return initErrorSubclass(env, self, slot::Name##_static_length, mn::Name##_static_length, mn::Name); \
  }                                                                                                      \
  Atom Methods::Name##_ctor(MethodEnv* env, ScriptObject* self, Atom message, Atom id) {                 \
    return constructErrorSubclass(env, self, message, id, mn::Name);                                     \
  }
PLUMO_NATIVE_ERROR_CLASSES(PLUMO_ERROR_SUBCLASS_BODIES)
#undef PLUMO_ERROR_SUBCLASS_BODIES

}  // namespace velmora::abc::builtin
