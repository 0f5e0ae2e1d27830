// The compiled methods of String: the static initializer (the class-side
// fromCharCode and nineteen prototype names), the prototype functions that
// convert `this` and pick the native, and the AS3 methods. The work on
// characters is native (vm/builtins/StringClass); `_match`, `_replace`,
// `_search` and `_split` are entered through the block's method table.
// Invariant: a prototype function other than toString and valueOf reads
// `this` with ToString, and a String parameter null as "null"; toString and
// valueOf answer a String (or the prototype) only, TypeError 1004 otherwise.
#include "library/builtin/bodies/BuiltinBodies.h"

#include <vector>

#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/StringClass.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"

namespace velmora::abc::builtin {

namespace {

using C = AotTypeCode;

// String's class object, where the compiled code finds its static natives.
Atom stringClass(MethodEnv* env) { return findStrict(env, mn::String_static__split); }

// `this` of a prototype function with ToString.
String* textOf(MethodEnv* env, Atom self) { return atomToString(env->core(), self); }
// A String parameter as the prototype functions read it: null is "null".
String* argumentText(MethodEnv* env, String* s) { return s ? s : env->core()->nullString(); }

// The joining loop of concat: every rest element with ToString appended.
String* concatOf(MethodEnv* env, String* s, ArrayObject* args) {
  // Each step makes a new string from the text so far and the next element, left to right, so
  // ToString runs on the elements in argument order. A null element adds the text "null": "a" with
  // the arguments 1 and null gives "a1null". With no arguments, s comes back unchanged.
  AvmCore* core = env->core();
  const uint32_t n = args->getLength();
  for (uint32_t i = 0; i < n; ++i) s = String::concat(s, atomToString(core, args->getUintProperty(i)));
  return s;
}

// The static natives through the method table, with the class object first.
ArrayObject* matchOf(MethodEnv* env, String* s, Atom pattern) {
  // The signature and the values below it describe the same argument block and must agree in
  // count, order and type: class object, subject text, pattern. The pattern stays untyped, so this
  // helper does not decide whether it is a regular expression or plain text.
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kString, C::kAny>;
  // The argument block is built inside the call expression, so its pointer serves this one call
  // and must not be kept for later.
  return aotCallStaticArray(env, method::String_static__match, kSig,
                            aotValues<kSig>(stringClass(env), s, pattern).data());
}
// Pattern and replacement are both handed on as untyped values, with no ToString here. Converting
// the replacement early would lose a function passed in its place.
String* replaceOf(MethodEnv* env, String* s, Atom pattern, Atom replacement) {
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kString, C::kAny, C::kAny>;
  return aotCallStaticString(env, method::String_static__replace, kSig,
                             aotValues<kSig>(stringClass(env), s, pattern, replacement).data());
}
// Same argument layout as matchOf; only the native and the result type differ, a plain int here
// instead of an array.
int32_t searchOf(MethodEnv* env, String* s, Atom pattern) {
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kString, C::kAny>;
  return aotCallStaticInt(env, method::String_static__search, kSig,
                          aotValues<kSig>(stringClass(env), s, pattern).data());
}
// The limit rule: undefined and null (equal to undefined) become 2^32 - 1;
// the call converts the value to the native's uint.
ArrayObject* splitOf(MethodEnv* env, String* s, Atom delimiter, Atom limit) {
  // Without this step ToUint32 would turn undefined into 0, a limit of no parts at all. An
  // explicit 0 is not touched and still reaches the native as 0. The value goes in as a double
  // because 4294967295 does not fit in an int32_t.
  if (atomIsNullOrUndefined(limit)) limit = env->core()->doubleToAtom(4294967295.0);
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kString, C::kAny, C::kAny>;
  return aotCallStaticArray(env, method::String_static__split, kSig,
                            aotValues<kSig>(stringClass(env), s, delimiter, limit).data());
}

}  // namespace

Atom Methods::String_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  initConstant(env, self, slot::String_static_length, mn::String_static_length, makeIntAtom(1));
  // The class object is the one scope given to the closures made below, fromCharCode and the
  // prototype functions alike.
  const Atom scopes[] = {self->asAtom()};
  aotSetPropertyObjectOnAtom(env, mn::fromCharCode, self->asAtom(),
                             closureOver(env, scopes, method::String_closure_fromCharCode));
  // An entry with two names puts one compiled method under both, so toLocaleLowerCase and
  // toLowerCase share a body, as do the two upper-case names.
  putPrototypeFunctions(env, scopes,
                        {{method::String_closure_indexOf, mn::indexOf},
                         {method::String_closure_lastIndexOf, mn::lastIndexOf},
                         {method::String_closure_charAt, mn::charAt},
                         {method::String_closure_charCodeAt, mn::charCodeAt},
                         {method::String_closure_concat, mn::concat},
                         {method::String_closure_localeCompare, mn::localeCompare},
                         {method::String_closure_match, mn::match},
                         {method::String_closure_replace, mn::replace},
                         {method::String_closure_search, mn::search},
                         {method::String_closure_slice, mn::slice},
                         {method::String_closure_split, mn::split},
                         {method::String_closure_substring, mn::substring},
                         {method::String_closure_substr, mn::substr},
                         {method::String_closure_toLowerCase, mn::toLocaleLowerCase, mn::toLowerCase},
                         {method::String_closure_toUpperCase, mn::toLocaleUpperCase, mn::toUpperCase},
                         {method::String_closure_toString, mn::toString},
                         {method::String_closure_valueOf, mn::valueOf}});
  // This comes last because the prototype functions must be in place before they can be hidden.
  hidePrototypeFunctions(env, scopes);
  return kAtomUndefined;
}

// The class-side function: the AS3 static over the rest's elements.
Atom Methods::String_closure_fromCharCode(MethodEnv* env, Atom, ArrayObject* rest) {
  // The receiver parameter has no name because it is not used: the class object is looked up
  // instead, so the function works the same when it is called detached from String. The native
  // takes a pointer and a count, which is why the rest elements are first copied into one
  // contiguous buffer.
  AOT_METHOD_FRAME(env);
  const uint32_t n = rest->getLength();
  std::vector<Atom> codes(n);
  for (uint32_t i = 0; i < n; ++i) codes[i] = rest->getUintProperty(i);
  return StringClass::fromCharCode(env, static_cast<ScriptObject*>(atomPtr(stringClass(env))), codes.data(),
                                   n)
      ->asAtom();
}

// ---- the prototype functions ----

int32_t Methods::String_closure_indexOf(MethodEnv* env, Atom self, String* s, double i) {
  // The start index is passed on as the double it arrived as. No clamping or truncation happens
  // here, so the rules for negative, fractional or NaN positions are the native's.
  AOT_METHOD_FRAME(env);
  return StringClass::indexOf(env, textOf(env, self), argumentText(env, s), i);
}

int32_t Methods::String_closure_lastIndexOf(MethodEnv* env, Atom self, String* s, double i) {
  AOT_METHOD_FRAME(env);
  return StringClass::lastIndexOf(env, textOf(env, self), argumentText(env, s), i);
}

String* Methods::String_closure_charAt(MethodEnv* env, Atom self, double i) {
  AOT_METHOD_FRAME(env);
  return StringClass::charAt(env, textOf(env, self), i);
}

double Methods::String_closure_charCodeAt(MethodEnv* env, Atom self, double i) {
  AOT_METHOD_FRAME(env);
  return StringClass::charCodeAt(env, textOf(env, self), i);
}

String* Methods::String_closure_concat(MethodEnv* env, Atom self, ArrayObject* args) {
  AOT_METHOD_FRAME(env);
  // Shares its loop with the AS3 concat; the difference is that here the receiver goes through
  // ToString first, so a number or another object can be `this`.
  return concatOf(env, textOf(env, self), args);
}

int32_t Methods::String_closure_localeCompare(MethodEnv* env, Atom self, String* other) {
  AOT_METHOD_FRAME(env);
  return StringClass::localeCompare(env, textOf(env, self), argumentText(env, other));
}

ArrayObject* Methods::String_closure_match(MethodEnv* env, Atom self, Atom p) {
  AOT_METHOD_FRAME(env);
  return matchOf(env, textOf(env, self), p);
}

String* Methods::String_closure_replace(MethodEnv* env, Atom self, Atom p, Atom repl) {
  AOT_METHOD_FRAME(env);
  return replaceOf(env, textOf(env, self), p, repl);
}

int32_t Methods::String_closure_search(MethodEnv* env, Atom self, Atom p) {
  AOT_METHOD_FRAME(env);
  return searchOf(env, textOf(env, self), p);
}

String* Methods::String_closure_slice(MethodEnv* env, Atom self, double start, double end) {
  AOT_METHOD_FRAME(env);
  return StringClass::slice(env, textOf(env, self), start, end);
}

ArrayObject* Methods::String_closure_split(MethodEnv* env, Atom self, Atom delim, Atom limit) {
  AOT_METHOD_FRAME(env);
  // The receiver becomes text first, and splitOf then applies the default for a missing limit.
  return splitOf(env, textOf(env, self), delim, limit);
}

String* Methods::String_closure_substring(MethodEnv* env, Atom self, double start, double end) {
  AOT_METHOD_FRAME(env);
  return StringClass::substring(env, textOf(env, self), start, end);
}

String* Methods::String_closure_substr(MethodEnv* env, Atom self, double start, double len) {
  AOT_METHOD_FRAME(env);
  return StringClass::substr(env, textOf(env, self), start, len);
}

String* Methods::String_closure_toLowerCase(MethodEnv* env, Atom self) {
  AOT_METHOD_FRAME(env);
  // This body also answers for toLocaleLowerCase, so both names give the same result.
  return StringClass::toLowerCase(env, textOf(env, self));
}

String* Methods::String_closure_toUpperCase(MethodEnv* env, Atom self) {
  AOT_METHOD_FRAME(env);
  return StringClass::toUpperCase(env, textOf(env, self));
}

String* Methods::String_closure_toString(MethodEnv* env, Atom self) {
  AOT_METHOD_FRAME(env);
  // The prototype is tested before the class check and answers with the empty string, so calling
  // toString on it does not end in the TypeError.
  if (isOwnPrototype(env, self)) return env->core()->emptyString();
  // ownClassValue has already refused anything that is not a String, with the method name passed
  // along for the error, so atomToString merely takes the string out of the checked value.
  return atomToString(env->core(), ownClassValue(env, self, cls::String, str::stringToStringName));
}

Atom Methods::String_closure_valueOf(MethodEnv* env, Atom self) {
  AOT_METHOD_FRAME(env);
  if (isOwnPrototype(env, self)) return env->core()->emptyString()->asAtom();
  // Unlike toString, this returns the checked value as it is, since the result type is already an
  // untyped value.
  return ownClassValue(env, self, cls::String, str::stringValueOfName);
}

// ---- the AS3 methods: the checked receiver ----

String* Methods::String_AS3_concat(MethodEnv* env, String* self, ArrayObject* args) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The receiver is already typed as a String here, so the AS3 methods skip the ToString step and
  // go straight to the helpers they share with the prototype functions.
  return concatOf(env, self, args);
}

ArrayObject* Methods::String_AS3_match(MethodEnv* env, String* self, Atom p) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return matchOf(env, self, p);
}

String* Methods::String_AS3_replace(MethodEnv* env, String* self, Atom p, Atom repl) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return replaceOf(env, self, p, repl);
}

int32_t Methods::String_AS3_search(MethodEnv* env, String* self, Atom p) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return searchOf(env, self, p);
}

ArrayObject* Methods::String_AS3_split(MethodEnv* env, String* self, Atom delim, Atom limit) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return splitOf(env, self, delim, limit);
}

String* Methods::String_AS3_toLocaleLowerCase(MethodEnv* env, String* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Runs the same native as the prototype toLowerCase, with no locale argument.
  return StringClass::toLowerCase(env, self);
}

String* Methods::String_AS3_toLocaleUpperCase(MethodEnv* env, String* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return StringClass::toUpperCase(env, self);
}

String* Methods::String_AS3_toString(MethodEnv* env, String* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Strings are immutable, so the receiver itself can be returned without a copy.
  return self;
}

String* Methods::String_AS3_valueOf(MethodEnv* env, String* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return self;
}

}  // namespace velmora::abc::builtin
