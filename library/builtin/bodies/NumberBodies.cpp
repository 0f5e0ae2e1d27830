// The compiled methods of Number, int and uint: the static initializers
// (constants and prototype functions), the prototype functions and the AS3
// methods. All text comes from Number's two natives, `_numberToString` and
// `_convert`, called through the block's method table; int and uint convert
// to Number and use Number's methods.
// Invariant: toString and valueOf of a prototype answer their own class only
// (TypeError 1004 naming the function; uint's toString accepts any Number);
// the three digit-count conversions take any `this` through ToNumber.
#include "library/builtin/bodies/BuiltinBodies.h"

#include <cmath>
#include <limits>

#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"

namespace velmora::abc::builtin {

namespace {

using C = AotTypeCode;

// Number's class object, where its natives and DTOSTR_ slots are.
ScriptObject* numberClass(MethodEnv* env) {
  // Asking for the owner of the name `_convert` yields the class object itself. The cast is
  // unchecked, so this relies on the lookup giving an object atom.
  return static_cast<ScriptObject*>(atomPtr(findStrict(env, mn::Number_static__convert)));
}

// Text "0", made from the integer atom 0; the prototype objects answer with it because they hold
// no number of their own.
String* zeroText(MethodEnv* env) { return atomToString(env->core(), makeIntAtom(0)); }

// `_numberToString`; the call converts the radix to int.
String* numberText(MethodEnv* env, double value, Atom radix) {
  // The first code is the receiver, Number's class object. The radix stays an untyped atom here,
  // so callers pass on whatever the script gave, undefined included.
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kNumber, C::kAny>;
  return aotCallStaticString(env, method::Number_static__numberToString, kSig,
                             aotValues<kSig>(numberClass(env), value, radix).data());
}

// `_convert` with ToInt32 of p and the mode read from the class's slot.
String* convertText(MethodEnv* env, double value, Atom p, uint32_t modeSlot) {
  ScriptObject* numbers = numberClass(env);
  // Slot ids count from 1 and getSlotAtom from 0, hence the minus one. The mode is read before p
  // is converted, and converting p can run script code when p is an object with its own valueOf.
  const int32_t mode = atomToInt32(numbers->getSlotAtom(modeSlot - 1));
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kNumber, C::kInt, C::kInt>;
  // For 1.5 with p = 2 and the DTOSTR_FIXED slot, which holds 1, the native receives the class
  // object, 1.5, 2 and 1. An undefined or null p becomes 0 under ToInt32, so toFixed() without an
  // argument asks for zero digits.
  return aotCallStaticString(env, method::Number_static__convert, kSig,
                             aotValues<kSig>(numbers, value, atomToInt32(p), mode).data());
}

// `toString` called by name on a value with the arguments, as a String.
template <AotTypeCode... Codes, class... A>
String* toStringByName(MethodEnv* env, Atom value, A... args) {
  // The receiver takes the first code and Codes describe the arguments alone, so they must match
  // args in number and order. With an empty pack the call carries no argument at all, which is how
  // precisionText uses it.
  constexpr AotTypeSignature kSig = kSignature<C::kAny, Codes...>;
  return stringOrNull(
      env, aotCallPropertyAtomOnAtom(env, mn::toString, value, kSig, aotValues<kSig>(value, args...).data()));
}

// toPrecision: an undefined (or null) p gives toString with no argument.
String* precisionText(MethodEnv* env, Atom self, double value, Atom p) {
  // This test has to come before convertText, where ToInt32 would turn undefined into a precision
  // of 0. The call goes to `self` and not to `value`, so the toString found is that of the
  // original receiver.
  if (atomIsNullOrUndefined(p)) return toStringByName(env, self);
  return convertText(env, value, p, slot::Number_static_DTOSTR_PRECISION);
}

// The AS3 conversions of Number, which int's and uint's call directly.
String* exponentialOf(MethodEnv* env, double value, Atom p) {
  // A direct C++ call, so a script that replaces toExponential on a prototype does not affect it.
  // The body runs with the MethodEnv of Number's own method, not with the caller's.
  return Methods::Number_AS3_toExponential(blockMethodEnv(env, method::Number_AS3_toExponential), value, p);
}
String* precisionOf(MethodEnv* env, double value, Atom p) {
  // With an undefined p the callee boxes the double and calls toString on that Number, so an int 5
  // is first widened to 5.0 and then answers "5".
  return Methods::Number_AS3_toPrecision(blockMethodEnv(env, method::Number_AS3_toPrecision), value, p);
}
String* fixedOf(MethodEnv* env, double value, Atom p) {
  return Methods::Number_AS3_toFixed(blockMethodEnv(env, method::Number_AS3_toFixed), value, p);
}

// What tells int and uint apart: the class, the class their toString tests
// against, the names their errors give, their methods' numbers.
struct IntegerClass {
  // The class valueOf tests against; a value of another class ends in the TypeError.
  uint32_t classId;
  // Kept apart from classId because uint's toString accepts a wider class than its valueOf does.
  uint32_t toStringTest;
  uint32_t toStringName;
  uint32_t valueOfName;
  // The other four are reached by adding 1 to 4 to this number, so the five methods must stay
  // consecutive and in this order.
  uint32_t firstClosure;  // toString, then valueOf, toExponential, toPrecision, toFixed
};
constexpr IntegerClass kInt{cls::int_, cls::int_, str::intToStringName, str::intValueOfName,
                            method::int_closure_toString};
// With Number as the toString test, uint's prototype toString called on 1.5 passes the check and
// gives Number's text, while valueOf on the same value throws.
constexpr IntegerClass kUint{cls::uint, cls::Number, str::uintToStringName, str::uintValueOfName,
                             method::uint_closure_toString};

// int's and uint's initializer after the constants: toString as a named
// function expression (made under an empty object that holds it as
// `toString`), stored as toString and toLocaleString, then the other four.
void putIntegerPrototypeFunctions(MethodEnv* env, ScriptObject* self, const IntegerClass& c) {
  ScriptObject* named = env->newObject(nullptr, 0);
  // Outermost scope first: the class, then the object that holds the function's name. The closure
  // captures that object while it is still empty; the property stored next becomes visible through
  // the same object, so the function can find itself as `toString`.
  const Atom scopes[] = {self->asAtom(), named->asAtom()};
  FunctionObject* toString = closureOver(env, scopes, c.firstClosure);
  aotSetPropertyObjectOnAtom(env, mn::toString, named->asAtom(), toString);
  // The remaining functions close over the class alone, since only toString is a named expression.
  const Atom classScope[] = {self->asAtom()};
  aotSetPropertyObjectOnAtom(env, mn::toString, prototypeByName(env, classScope), toString);
  // Both names hold the same function object, so comparing the two properties for identity gives
  // true.
  aotSetPropertyObjectOnAtom(env, mn::toLocaleString, prototypeByName(env, classScope), toString);
  putPrototypeFunctions(env, classScope,
                        {{c.firstClosure + 1, mn::valueOf},
                         {c.firstClosure + 2, mn::toExponential},
                         {c.firstClosure + 3, mn::toPrecision},
                         {c.firstClosure + 4, mn::toFixed}});
  // Must follow the last store: `_dontEnumPrototype` walks the names present when it runs, so a
  // function added later would still show up in for-in loops.
  hidePrototypeFunctions(env, classScope);
}

// int's and uint's prototype toString: Number(this).toString(radix).
String* integerToString(MethodEnv* env, Atom self, Atom radix, const IntegerClass& c) {
  // Comes before the class check so that the prototype itself answers "0", whatever the radix.
  if (isOwnPrototype(env, self)) return zeroText(env);
  // Called only for its TypeError; the returned value is dropped because the conversion below
  // starts from `self` again.
  ownClassValue(env, self, c.toStringTest, c.toStringName);
  // Element 0 is the receiver and element 1 the argument. The count passed to call is 1 because it
  // leaves the receiver out.
  Atom argv[2] = {kUndefinedAtom, self};
  const Atom number = static_cast<ClassClosure*>(objectByName(env, mn::Number))->call(1, argv);
  // The radix is passed on even when it is undefined, so this toString call has one argument,
  // unlike the one in precisionText.
  return toStringByName<C::kAny>(env, number, radix);
}

Atom integerValueOf(MethodEnv* env, Atom self, const IntegerClass& c) {
  // The prototype stands for zero here too, but as an integer atom and not as text.
  if (isOwnPrototype(env, self)) return makeIntAtom(0);
  return ownClassValue(env, self, c.classId, c.valueOfName);
}

}  // namespace

// ---- Number ----

Atom Methods::Number_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  // MIN_VALUE is the smallest positive double, the denormal of about 4.9e-324, and not the most
  // negative number; numeric_limits' min() would give the smallest normal value instead.
  const struct {
    uint32_t slotId;
    uint32_t name;
    Atom value;
  } constants[] = {
      {slot::Number_static_length, mn::Number_static_length, makeIntAtom(1)},
      {slot::Number_static_NaN, mn::Number_static_NaN,
       core->doubleToAtom(std::numeric_limits<double>::quiet_NaN())},
      {slot::Number_static_NEGATIVE_INFINITY, mn::Number_static_NEGATIVE_INFINITY,
       core->doubleToAtom(-HUGE_VAL)},
      {slot::Number_static_POSITIVE_INFINITY, mn::Number_static_POSITIVE_INFINITY,
       core->doubleToAtom(HUGE_VAL)},
      {slot::Number_static_MIN_VALUE, mn::Number_static_MIN_VALUE,
       core->doubleToAtom(std::numeric_limits<double>::denorm_min())},
      {slot::Number_static_MAX_VALUE, mn::Number_static_MAX_VALUE,
       core->doubleToAtom(std::numeric_limits<double>::max())},
  };
  for (const auto& c : constants) initConstant(env, self, c.slotId, c.name, c.value);
  // These three values are the modes convertText reads and hands to `_convert` unchanged, so they
  // must agree with what the native expects and be stored before the first conversion. Unlike the
  // constants above, they go straight into their slots.
  storeSlot(self, slot::Number_static_DTOSTR_FIXED, makeIntAtom(1));
  storeSlot(self, slot::Number_static_DTOSTR_PRECISION, makeIntAtom(2));
  storeSlot(self, slot::Number_static_DTOSTR_EXPONENTIAL, makeIntAtom(3));
  const Atom scopes[] = {self->asAtom()};
  // The first entry carries two names, so one function serves as both toString and toLocaleString.
  putPrototypeFunctions(env, scopes,
                        {{method::Number_closure_toString, mn::toString, mn::toLocaleString},
                         {method::Number_closure_valueOf, mn::valueOf},
                         {method::Number_closure_toExponential, mn::toExponential},
                         {method::Number_closure_toPrecision, mn::toPrecision},
                         {method::Number_closure_toFixed, mn::toFixed}});
  hidePrototypeFunctions(env, scopes);
  return kAtomUndefined;
}

String* Methods::Number_closure_toString(MethodEnv* env, Atom self, Atom radix) {
  AOT_METHOD_FRAME(env);
  if (isOwnPrototype(env, self)) return zeroText(env);
  // The class check throws before the number is taken and before the radix is converted. For 255
  // and radix 16 the native gets 255.0 and 16, giving "ff".
  return numberText(env, atomToNumber(ownClassValue(env, self, cls::Number, str::numberToStringName)), radix);
}

Atom Methods::Number_closure_valueOf(MethodEnv* env, Atom self) {
  AOT_METHOD_FRAME(env);
  if (isOwnPrototype(env, self)) return makeIntAtom(0);
  // Gives back the checked value as an atom, with no conversion to double and back.
  return ownClassValue(env, self, cls::Number, str::numberValueOfName);
}

String* Methods::Number_closure_toExponential(MethodEnv* env, Atom self, Atom p) {
  AOT_METHOD_FRAME(env);
  // No class check: a String "12.5" as `this` is formatted as 12.5. ToNumber on `this` runs before
  // ToInt32 on p, an order scripts can observe through valueOf.
  return convertText(env, atomToNumber(self), p, slot::Number_static_DTOSTR_EXPONENTIAL);
}

String* Methods::Number_closure_toPrecision(MethodEnv* env, Atom self, Atom p) {
  AOT_METHOD_FRAME(env);
  // Passing `self` beside its number matters when p is undefined: for a String "abc" the result is
  // "abc" from its own toString, whereas ToNumber gives NaN. That conversion still happens first,
  // with its side effects.
  return precisionText(env, self, atomToNumber(self), p);
}

String* Methods::Number_closure_toFixed(MethodEnv* env, Atom self, Atom p) {
  AOT_METHOD_FRAME(env);
  return convertText(env, atomToNumber(self), p, slot::Number_static_DTOSTR_FIXED);
}

String* Methods::Number_AS3_toString(MethodEnv* env, double self, Atom radix) {
  AOT_METHOD_FRAME(env);
  // The receiver arrives as a plain double, so neither the prototype case nor the class check of
  // the prototype function applies.
  return numberText(env, self, radix);
}

double Methods::Number_AS3_valueOf(MethodEnv* env, double self) {
  AOT_METHOD_FRAME(env);
  return self;
}

String* Methods::Number_AS3_toExponential(MethodEnv* env, double self, Atom p) {
  AOT_METHOD_FRAME(env);
  return convertText(env, self, p, slot::Number_static_DTOSTR_EXPONENTIAL);
}

String* Methods::Number_AS3_toPrecision(MethodEnv* env, double self, Atom p) {
  AOT_METHOD_FRAME(env);
  // precisionText needs an atom to call toString on when p is undefined, so the double is boxed
  // again.
  return precisionText(env, env->core()->doubleToAtom(self), self, p);
}

String* Methods::Number_AS3_toFixed(MethodEnv* env, double self, Atom p) {
  AOT_METHOD_FRAME(env);
  return convertText(env, self, p, slot::Number_static_DTOSTR_FIXED);
}

// ---- int and uint ----

Atom Methods::int_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  initConstant(env, self, slot::int_static_MIN_VALUE, mn::int_static_MIN_VALUE,
               env->core()->intToAtom(std::numeric_limits<int32_t>::min()));
  initConstant(env, self, slot::int_static_MAX_VALUE, mn::int_static_MAX_VALUE,
               env->core()->intToAtom(std::numeric_limits<int32_t>::max()));
  initConstant(env, self, slot::int_static_length, mn::int_static_length, makeIntAtom(1));
  // Number must be reachable by the time these functions are called, not now: integerToString
  // looks it up by name on each call.
  putIntegerPrototypeFunctions(env, self, kInt);
  return kAtomUndefined;
}

Atom Methods::uint_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  initConstant(env, self, slot::uint_static_MIN_VALUE, mn::uint_static_MIN_VALUE, makeIntAtom(0));
  // 4294967295 is 2^32 - 1 and exceeds the int32 range, so it is made from a double, which holds
  // it exactly; as an int32 the same bits would read as -1.
  initConstant(env, self, slot::uint_static_MAX_VALUE, mn::uint_static_MAX_VALUE,
               env->core()->doubleToAtom(4294967295.0));
  initConstant(env, self, slot::uint_static_length, mn::uint_static_length, makeIntAtom(1));
  putIntegerPrototypeFunctions(env, self, kUint);
  return kAtomUndefined;
}

// The prototype functions and AS3 methods of both, by one macro over the
// class's name, its receiver type and its IntegerClass row.
#define PLUMO_INTEGER_BODIES(Name, T, row)                                           \
  String* Methods::Name##_closure_toString(MethodEnv* env, Atom self, Atom radix) {  \
    AOT_METHOD_FRAME(env);                                                           \
    return integerToString(env, self, radix, row);                                   \
  }                                                                                  \
  Atom Methods::Name##_closure_valueOf(MethodEnv* env, Atom self) {                  \
    AOT_METHOD_FRAME(env);                                                           \
    return integerValueOf(env, self, row);                                           \
  }                                                                                  \
  String* Methods::Name##_closure_toExponential(MethodEnv* env, Atom self, Atom p) { \
    AOT_METHOD_FRAME(env);                                                           \
    return exponentialOf(env, atomToNumber(self), p);                                \
  }                                                                                  \
  String* Methods::Name##_closure_toPrecision(MethodEnv* env, Atom self, Atom p) {   \
    AOT_METHOD_FRAME(env);                                                           \
    return precisionOf(env, atomToNumber(self), p);                                  \
  }                                                                                  \
  String* Methods::Name##_closure_toFixed(MethodEnv* env, Atom self, Atom p) {       \
    AOT_METHOD_FRAME(env);                                                           \
    return fixedOf(env, atomToNumber(self), p);                                      \
  }                                                                                  \
  String* Methods::Name##_AS3_toString(MethodEnv* env, T self, Atom radix) {         \
    AOT_METHOD_FRAME(env);                                                           \
    return numberText(env, double(self), radix);                                     \
  }                                                                                  \
  T Methods::Name##_AS3_valueOf(MethodEnv* env, T self) {                            \
    AOT_METHOD_FRAME(env);                                                           \
    return self;                                                                     \
  }                                                                                  \
  String* Methods::Name##_AS3_toExponential(MethodEnv* env, T self, Atom p) {        \
    AOT_METHOD_FRAME(env);                                                           \
    return exponentialOf(env, double(self), p);                                      \
  }                                                                                  \
  String* Methods::Name##_AS3_toPrecision(MethodEnv* env, T self, Atom p) {          \
    AOT_METHOD_FRAME(env);                                                           \
    return precisionOf(env, double(self), p);                                        \
  }                                                                                  \
  String* Methods::Name##_AS3_toFixed(MethodEnv* env, T self, Atom p) {              \
    AOT_METHOD_FRAME(env);                                                           \
    return fixedOf(env, double(self), p);                                            \
  }

// The prototype conversions take ToNumber of `this` without narrowing it to T, so int's toFixed
// borrowed for 1.5 formats 1.5 and not 1. The AS3 methods get a T already, and double represents
// each 32-bit integer exactly, so widening loses nothing. The row matters only to the prototype
// toString and valueOf; AS3 toString skips their checks and goes to numberText.
PLUMO_INTEGER_BODIES(int, int32_t, kInt)
PLUMO_INTEGER_BODIES(uint, uint32_t, kUint)

#undef PLUMO_INTEGER_BODIES

}  // namespace velmora::abc::builtin
