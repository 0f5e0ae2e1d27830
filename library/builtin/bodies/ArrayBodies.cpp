// The compiled methods of Array: the static initializer (the sort flags and
// twenty prototype functions), `_join`, the constructor's length rule, the
// generic push and unshift, the locale loop and the forwarders to the
// class's static natives. The natives take the array (or any array-like
// value) first, so one native serves the typed AS3 method and the generic
// prototype function.
// Invariant: a prototype function passes `this` on unconverted; only
// `toString` and `toLocaleString` require an Array (TypeError 1034).
#include "library/builtin/bodies/BuiltinBodies.h"

#include <cmath>

#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotClassCreation.h"
#include "vm/abc/aot/helpers/AotCoercionHelpers.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/helpers/AotOperatorHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora::abc::builtin {

namespace {

using C = AotTypeCode;

// Array's class object, where the compiled code finds its static natives.
Atom arrayClass(MethodEnv* env) { return findStrict(env, mn::Array_static__join); }

// `this` coerced to Array: TypeError 1034 for anything else.
// ToInt32 of a value, used as uint (the length rule of the generic methods).
uint32_t uintLengthOf(Atom value) { return uint32_t(doubleToInt32(atomToNumber(value))); }
// The length goes through ToInt32 and is then read as uint, so 2.7 counts as 2, 4294967297 as 1
// and -1 as 4294967295. A length of undefined becomes NaN and then 0, so such a receiver is
// treated as empty.
uint32_t lengthOf(MethodEnv* env, Atom o) { return uintLengthOf(getProperty(env, mn::Array_get_length, o)); }
// Writes the length as an ordinary property of any value, so the generic push and unshift can use
// it on receivers that are no Array.
void storeLength(MethodEnv* env, Atom o, uint32_t n) {
  aotSetPropertyUintOnAtom(env, mn::Array_get_length, o, n);
}

// The public name of an index, for the receivers that are no objects.
Multiname indexName(MethodEnv* env, uint32_t index) {
  return Multiname(env->core()->publicNamespace(), env->core()->internUintString(index));
}

// Indexed access on any value: objects through their indexed properties,
// other values through the top level's property access by name.
Atom getIndexed(MethodEnv* env, Atom o, uint32_t index) {
  // The null test belongs with the object test: the branch turns the atom into a ScriptObject
  // pointer and calls through it at once, so a null atom must take the path by name.
  if (atomIsObject(o) && !atomIsNull(o))
    return static_cast<ScriptObject*>(atomPtr(o))->getUintProperty(index);
  // The index becomes a public property name here: index 1 of a string value is looked up as the
  // property "1", with the binding taken from the receiver's own vtable.
  const Multiname name = indexName(env, index);
  return env->toplevel()->getPropertyByBinding(o, &name, aotReceiverVTable(env, o));
}
// The writing counterpart of getIndexed, with the same split. Both must send a given value down
// the same path, or unshift would read an element from one place and store it in another.
void setIndexed(MethodEnv* env, Atom o, uint32_t index, Atom value) {
  if (atomIsObject(o) && !atomIsNull(o)) {
    static_cast<ScriptObject*>(atomPtr(o))->setUintProperty(index, value);
    return;
  }
  const Multiname name = indexName(env, index);
  env->toplevel()->setProperty(o, &name, value, aotReceiverVTable(env, o));
}
// Removes an element so that its index counts as absent again, which storing undefined would not
// do. The generic unshift uses it to carry holes along.
void deleteIndexed(MethodEnv* env, Atom o, uint32_t index) {
  if (atomIsObject(o) && !atomIsNull(o)) {
    static_cast<ScriptObject*>(atomPtr(o))->deleteUintProperty(index);
    return;
  }
  const Multiname name = indexName(env, index);
  env->deleteProperty(o, &name);
}

// The join loop over any array-like value: holes, null and undefined add
// nothing but keep their separators. toLocale calls each element's public
// toLocaleString instead of adding the element itself.
String* joinOf(MethodEnv* env, Atom o, Atom separator, uint32_t n, bool toLocale) {
  AvmCore* core = env->core();
  // Starting from the empty string makes every atomAdd a concatenation: 1 and 2 joined with an
  // empty separator give "12", where a numeric start would add them up to a sum.
  Atom s = core->emptyString()->asAtom();
  // The count n is fixed by the caller before the loop, but each element is read only when its
  // turn comes. Converting an element can run script that changes the receiver; later reads see
  // such changes, while the number of separators stays the same.
  for (uint32_t i = 0; i < n; ++i) {
    const Atom x = getIndexed(env, o, i);
    if (!atomIsNullOrUndefined(x)) {
      // The element itself is the receiver and the only value passed, hence a signature with a
      // single code. Null and undefined have been filtered out before, so the call is not made on
      // them.
      const Atom part = toLocale ? aotCallPropertyAtomOnAtom(env, mn::toLocaleString, x, kSignature<C::kAny>,
                                                             aotValues<kSignature<C::kAny>>(x).data())
                                 : x;
      s = atomAdd(core, s, part);
    }
    // The separator follows every element but the last, whether or not the element added text. For
    // 1, null, 3 with a comma, s grows as "1,", then "1,,", then "1,,3".
    if (double(i) + 1 < double(n)) s = atomAdd(core, s, separator);
  }
  return atomToString(core, s);
}

// The static natives by number, with the receiver (or any value) first.
template <AotTypeCode... Codes, class... A>
Atom callNativeAtom(MethodEnv* env, uint32_t method, A... args) {
  // The class object takes the first place as the receiver of the static call, and the given codes
  // describe the values after it. Codes and arguments must agree in number and order, because
  // aotValues lays the values out by this signature.
  constexpr AotTypeSignature kSig = kSignature<C::kObject, Codes...>;
  return aotCallStaticAtom(env, method, kSig, aotValues<kSig>(arrayClass(env), args...).data());
}
// The same call for natives whose result is declared as an Array. It yields a typed pointer, so
// callers need no coercion of the result.
template <AotTypeCode... Codes, class... A>
ArrayObject* callNativeArray(MethodEnv* env, uint32_t method, A... args) {
  constexpr AotTypeSignature kSig = kSignature<C::kObject, Codes...>;
  return aotCallStaticArray(env, method, kSig, aotValues<kSig>(arrayClass(env), args...).data());
}

// The callback natives: (o, callback, thisObject).
Atom callIteration(MethodEnv* env, uint32_t method, Atom o, ScriptObject* callback, Atom thisObject) {
  // Every callback native is called with this one layout of codes. A native with other parameters
  // must not be routed through this helper or the two that follow.
  return callNativeAtom<C::kAny, C::kFunction, C::kAny>(env, method, o, callback, thisObject);
}
// For every and some: the native's answer comes back as an atom and is reduced to the 1 or 0 of an
// AotBool.
AotBool callTest(MethodEnv* env, uint32_t method, Atom o, ScriptObject* callback, Atom thisObject) {
  return atomToBoolean(callIteration(env, method, o, callback, thisObject)) ? 1 : 0;
}
// For filter and map, whose result is an Array and not a plain value.
ArrayObject* callProducer(MethodEnv* env, uint32_t method, Atom o, ScriptObject* callback, Atom thisObject) {
  return callNativeArray<C::kAny, C::kFunction, C::kAny>(env, method, o, callback, thisObject);
}

// The bounds are converted to Number but not to an integer, so a fraction, NaN or Infinity reaches
// the native as it is. Negative bounds are passed on in the same way.
ArrayObject* sliceOf(MethodEnv* env, Atom o, Atom start, Atom end) {
  return callNativeArray<C::kAny, C::kNumber, C::kNumber>(env, method::Array_static__slice, o,
                                                          atomToNumber(start), atomToNumber(end));
}
Atom spliceOf(MethodEnv* env, Atom o, ArrayObject* args) {
  // A splice without any argument gives undefined and leaves the receiver untouched, as the native
  // is not called. This case is why the result is an atom and not an ArrayObject pointer.
  if (args->getLength() == 0) return kUndefinedAtom;
  return callNativeArray<C::kAny, C::kArray>(env, method::Array_static__splice, o, args)->asAtom();
}
// The start index is passed as an int after ToInt32: 2.9 becomes 2, while NaN and Infinity both
// become 0. The value sought is passed unconverted.
int32_t searchOf(MethodEnv* env, uint32_t method, Atom o, Atom value, Atom from) {
  const Atom found =
      callNativeAtom<C::kAny, C::kAny, C::kInt>(env, method, o, value, doubleToInt32(atomToNumber(from)));
  return atomToInt32(found);
}

// Calls the compiled body of the static join directly instead of going through a signature. That
// body opens its frame on its own method environment and class object, so both are fetched here
// rather than passing the caller's env. The separator stays unconverted, since the static join
// decides what undefined means.
String* joinByStatic(MethodEnv* env, Atom o, Atom separator) {
  return Methods::Array_static__join(blockMethodEnv(env, method::Array_static__join),
                                     static_cast<ScriptObject*>(atomPtr(arrayClass(env))), o, separator);
}

}  // namespace

// Runs with the class object as self: first the constants are put in their slots, then the
// prototype gets its functions. A new prototype function needs its pair of method and name in the
// list below.
Atom Methods::Array_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The five sort flags are separate bits, so script can combine them: CASEINSENSITIVE with
  // NUMERIC is 1 + 16 = 17. The last row is no flag but the class's own length constant, which
  // merely shares the table.
  static constexpr struct {
    uint32_t slotId;
    uint32_t name;
    uint32_t value;
  } kConstants[] = {{slot::Array_static_CASEINSENSITIVE, mn::Array_static_CASEINSENSITIVE, 1},
                    {slot::Array_static_DESCENDING, mn::Array_static_DESCENDING, 2},
                    {slot::Array_static_UNIQUESORT, mn::Array_static_UNIQUESORT, 4},
                    {slot::Array_static_RETURNINDEXEDARRAY, mn::Array_static_RETURNINDEXEDARRAY, 8},
                    {slot::Array_static_NUMERIC, mn::Array_static_NUMERIC, 16},
                    {slot::Array_static_length, mn::Array_static_length, 1}};
  for (const auto& c : kConstants) initConstant(env, self, c.slotId, c.name, makeIntAtom(int32_t(c.value)));
  // The functions are created with a scope chain that holds the class object alone, and the same
  // chain serves the hiding step at the end.
  const Atom scopes[] = {self->asAtom()};
  putPrototypeFunctions(env, scopes,
                        {{method::Array_closure_join, mn::join},
                         {method::Array_closure_pop, mn::pop},
                         {method::Array_closure_toString, mn::toString},
                         {method::Array_closure_toLocaleString, mn::toLocaleString},
                         {method::Array_closure_push, mn::push},
                         {method::Array_closure_reverse, mn::reverse},
                         {method::Array_closure_concat, mn::concat},
                         {method::Array_closure_shift, mn::shift},
                         {method::Array_closure_slice, mn::slice},
                         {method::Array_closure_unshift, mn::unshift},
                         {method::Array_closure_splice, mn::splice},
                         {method::Array_closure_sort, mn::sort},
                         {method::Array_closure_sortOn, mn::sortOn},
                         {method::Array_closure_indexOf, mn::indexOf},
                         {method::Array_closure_lastIndexOf, mn::lastIndexOf},
                         {method::Array_closure_every, mn::every},
                         {method::Array_closure_filter, mn::filter},
                         {method::Array_closure_forEach, mn::forEach},
                         {method::Array_closure_map, mn::map},
                         {method::Array_closure_some, mn::some}});
  hidePrototypeFunctions(env, scopes);
  return kAtomUndefined;
}

// ---- the compiled algorithms ----

String* Methods::Array_static__join(MethodEnv* env, ScriptObject* self, Atom o, Atom sep) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  // Only undefined selects the comma; null is converted to text like any other value. The
  // separator is converted before the length is read, so script run by that conversion can still
  // affect the length that is used.
  const Atom separator =
      atomIsUndefined(sep) ? blockString(env, str::comma)->asAtom() : atomToString(core, sep)->asAtom();
  return joinOf(env, o, separator, lengthOf(env, o), false);
}

// The length before the elements; a single Number argument is the length
// itself and must be a whole number from 0 to 2^32 - 1 (RangeError 1005).
Atom Methods::Array_ctor(MethodEnv* env, ArrayObject* self, ArrayObject* args) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The superclass constructor receives the new object and no arguments; the arguments concern
  // only the code below.
  Atom argv[1] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
  const uint32_t n = args->getLength();
  // The test is on the type, not on whether the value looks numeric: the number 3 asks for a
  // length of 3, whereas the string "3" becomes the single element of an array of length 1.
  if (n == 1 && atomIsNumber(args->getUintProperty(0))) {
    const double d = atomToNumber(args->getUintProperty(0));
    const uint32_t u = doubleToUint32(d);
    // Comparing the round trip catches every bad length at once: 3.5 comes back as 3, -1 as
    // 4294967295 and 4294967296 as 0. NaN differs from any number, so it is refused as well.
    if (double(u) != d) throwErrorById(env, mn::RangeError, 1005, {env->core()->doubleToAtom(d)});
    aotSetPropertyUint(env, mn::Array_get_length, self, u);
    return kAtomUndefined;
  }
  aotSetPropertyUint(env, mn::Array_get_length, self, n);
  // Reached for no argument, for several, and for one that is not a Number. With two numbers, 3
  // and 4, they are elements and not lengths.
  for (uint32_t i = 0; i < n; ++i) self->setUintProperty(i, args->getUintProperty(i));
  return kAtomUndefined;
}

// The generic push: every element stored past the old length, which is
// written back even when nothing was pushed.
uint32_t Methods::Array_closure_push(MethodEnv* env, Atom self, ArrayObject* args) {
  AOT_METHOD_FRAME(env);
  // The working index starts at the old length: with a length of 3 and two arguments, the elements
  // go to 3 and 4, and 5 is stored and returned. There is no type test here, so a real Array takes
  // this path too, unlike in unshift.
  uint32_t n = lengthOf(env, self);
  const uint32_t count = args->getLength();
  for (uint32_t i = 0; i < count; ++i) setIndexed(env, self, n++, args->getUintProperty(i));
  storeLength(env, self, n);
  return n;
}

// An Array goes to the native; any other object moves its elements up by
// the count (deleting where the source index is absent), then takes the
// arguments at the front.
uint32_t Methods::Array_closure_unshift(MethodEnv* env, Atom self, ArrayObject* args) {
  AOT_METHOD_FRAME(env);
  Traits* const arrayType = aotInstanceTraitsCell(env, cls::Array);
  // Past this test the receiver need not be an object at all, which is why the rest works through
  // the indexed helpers and not through a ScriptObject pointer.
  if (atomIsType(self, arrayType)) {
    return atomToUint32(callNativeAtom<C::kAny, C::kArray>(env, method::Array_static__unshift, self, args));
  }
  const uint32_t len = lengthOf(env, self);
  const uint32_t count = args->getLength();
  // The move runs from the last element down, so that no element is overwritten before it has been
  // moved. With length 3 and one argument it goes 2 to 3, 1 to 2, 0 to 1, which frees index 0. As
  // k is unsigned, it is tested before it is lowered; a test for k >= 0 would never end the loop.
  for (uint32_t k = len; k > 0;) {
    --k;
    const uint32_t to = k + count;
    // A hole must stay a hole at its new place. Without the delete, the target would keep the
    // element that stood there before and the value would appear twice.
    if (aotInUint(env, k, self)) setIndexed(env, self, to, getIndexed(env, self, k));
    else deleteIndexed(env, self, to);
  }
  for (uint32_t i = 0; i < count; ++i) setIndexed(env, self, i, args->getUintProperty(i));
  // The sum of two 32-bit counts is exact in a double; the conversion then reduces it modulo 2^32
  // to fit the uint length.
  const uint32_t length = doubleToUint32(double(len) + double(count));
  storeLength(env, self, length);
  return length;
}

String* Methods::Array_closure_toLocaleString(MethodEnv* env, Atom self) {
  AOT_METHOD_FRAME(env);
  // After this coercion the length can be read from the array directly, without the property
  // lookup and conversion that lengthOf does for arbitrary values.
  ArrayObject* a = arrayOf(env, self);
  return joinOf(env, a->asAtom(), blockString(env, str::comma)->asAtom(), a->getLength(), true);
}

// ---- the prototype functions ----

String* Methods::Array_closure_join(MethodEnv* env, Atom self, Atom sep) {
  // The prototype functions use the frame macro without a receiver, because self is an atom of any
  // kind here. The AS3 methods further down have a typed receiver and hand it to the checked
  // macro.
  AOT_METHOD_FRAME(env);
  return joinByStatic(env, self, sep);
}

Atom Methods::Array_closure_pop(MethodEnv* env, Atom self) {
  AOT_METHOD_FRAME(env);
  return callNativeAtom<C::kAny>(env, method::Array_static__pop, self);
}

// The receiver is coerced before joining, so an object that merely has a length and indices can be
// joined with join but not with toString.
String* Methods::Array_closure_toString(MethodEnv* env, Atom self) {
  AOT_METHOD_FRAME(env);
  return joinByStatic(env, arrayOf(env, self)->asAtom(), blockString(env, str::comma)->asAtom());
}

Atom Methods::Array_closure_reverse(MethodEnv* env, Atom self) {
  AOT_METHOD_FRAME(env);
  return callNativeAtom<C::kAny>(env, method::Array_static__reverse, self);
}

// The arguments stay together in one Array and are passed as a single value. The code kArray marks
// it as the list of arguments, not as one element to append.
ArrayObject* Methods::Array_closure_concat(MethodEnv* env, Atom self, ArrayObject* args) {
  AOT_METHOD_FRAME(env);
  return callNativeArray<C::kAny, C::kArray>(env, method::Array_static__concat, self, args);
}

Atom Methods::Array_closure_shift(MethodEnv* env, Atom self) {
  AOT_METHOD_FRAME(env);
  return callNativeAtom<C::kAny>(env, method::Array_static__shift, self);
}

ArrayObject* Methods::Array_closure_slice(MethodEnv* env, Atom self, Atom a, Atom b) {
  AOT_METHOD_FRAME(env);
  return sliceOf(env, self, a, b);
}

Atom Methods::Array_closure_splice(MethodEnv* env, Atom self, ArrayObject* args) {
  AOT_METHOD_FRAME(env);
  return spliceOf(env, self, args);
}

// The arguments are passed on without a look at them, so telling a comparison function from sort
// flags is left to the native.
Atom Methods::Array_closure_sort(MethodEnv* env, Atom self, ArrayObject* args) {
  AOT_METHOD_FRAME(env);
  return callNativeAtom<C::kAny, C::kArray>(env, method::Array_static__sort, self, args);
}

// The unnamed rest array lets a call carry more than two arguments; the surplus is dropped without
// reaching the native.
Atom Methods::Array_closure_sortOn(MethodEnv* env, Atom self, Atom names, Atom options, ArrayObject*) {
  AOT_METHOD_FRAME(env);
  return callNativeAtom<C::kAny, C::kAny, C::kAny>(env, method::Array_static__sortOn, self, names, options);
}

int32_t Methods::Array_closure_indexOf(MethodEnv* env, Atom self, Atom value, Atom from) {
  AOT_METHOD_FRAME(env);
  return searchOf(env, method::Array_static__indexOf, self, value, from);
}

int32_t Methods::Array_closure_lastIndexOf(MethodEnv* env, Atom self, Atom value, Atom from) {
  AOT_METHOD_FRAME(env);
  return searchOf(env, method::Array_static__lastIndexOf, self, value, from);
}

AotBool Methods::Array_closure_every(MethodEnv* env, Atom self, ScriptObject* callback, Atom thisObject) {
  AOT_METHOD_FRAME(env);
  return callTest(env, method::Array_static__every, self, callback, thisObject);
}

// The result is already an ArrayObject even when self is not, since only the receiver is generic
// here.
ArrayObject* Methods::Array_closure_filter(MethodEnv* env, Atom self, ScriptObject* callback,
                                           Atom thisObject) {
  AOT_METHOD_FRAME(env);
  return callProducer(env, method::Array_static__filter, self, callback, thisObject);
}

// The native still returns an atom through the common helper; it is discarded, as the method is
// void.
void Methods::Array_closure_forEach(MethodEnv* env, Atom self, ScriptObject* callback, Atom thisObject) {
  AOT_METHOD_FRAME(env);
  callIteration(env, method::Array_static__forEach, self, callback, thisObject);
}

ArrayObject* Methods::Array_closure_map(MethodEnv* env, Atom self, ScriptObject* callback, Atom thisObject) {
  AOT_METHOD_FRAME(env);
  return callProducer(env, method::Array_static__map, self, callback, thisObject);
}

AotBool Methods::Array_closure_some(MethodEnv* env, Atom self, ScriptObject* callback, Atom thisObject) {
  AOT_METHOD_FRAME(env);
  return callTest(env, method::Array_static__some, self, callback, thisObject);
}

// ---- the AS3 methods: the same with the checked receiver first ----

String* Methods::Array_AS3_join(MethodEnv* env, ArrayObject* self, Atom sep) {
  // Turning the typed receiver into an atom is all that separates this from the prototype's join.
  // Both end in the same static body, so a change there shows in both.
  AOT_METHOD_FRAME_CHECKED(env, self);
  return joinByStatic(env, self->asAtom(), sep);
}

ArrayObject* Methods::Array_AS3_reverse(MethodEnv* env, ArrayObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The native hands back an atom, while this method is declared to return an Array. The result is
  // therefore coerced, with a TypeError for anything else; the prototype form returns the atom
  // unchanged.
  return arrayOf(env, callNativeAtom<C::kAny>(env, method::Array_static__reverse, self->asAtom()));
}

ArrayObject* Methods::Array_AS3_concat(MethodEnv* env, ArrayObject* self, ArrayObject* args) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return callNativeArray<C::kAny, C::kArray>(env, method::Array_static__concat, self->asAtom(), args);
}

Atom Methods::Array_AS3_shift(MethodEnv* env, ArrayObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return callNativeAtom<C::kAny>(env, method::Array_static__shift, self->asAtom());
}

ArrayObject* Methods::Array_AS3_slice(MethodEnv* env, ArrayObject* self, Atom a, Atom b) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return sliceOf(env, self->asAtom(), a, b);
}

// The case of no arguments is settled in spliceOf, so this method and the prototype function both
// give undefined for it.
Atom Methods::Array_AS3_splice(MethodEnv* env, ArrayObject* self, ArrayObject* args) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return spliceOf(env, self->asAtom(), args);
}

Atom Methods::Array_AS3_sort(MethodEnv* env, ArrayObject* self, ArrayObject* args) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return callNativeAtom<C::kAny, C::kArray>(env, method::Array_static__sort, self->asAtom(), args);
}

// Here too the rest array only absorbs surplus arguments. Names and options go on as atoms,
// because each may be a single value or a list.
Atom Methods::Array_AS3_sortOn(MethodEnv* env, ArrayObject* self, Atom names, Atom options, ArrayObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return callNativeAtom<C::kAny, C::kAny, C::kAny>(env, method::Array_static__sortOn, self->asAtom(), names,
                                                   options);
}

// The start index is typed as an atom and converted in searchOf, so both the typed and the generic
// form follow the same ToInt32 rule.
int32_t Methods::Array_AS3_indexOf(MethodEnv* env, ArrayObject* self, Atom value, Atom from) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return searchOf(env, method::Array_static__indexOf, self->asAtom(), value, from);
}

int32_t Methods::Array_AS3_lastIndexOf(MethodEnv* env, ArrayObject* self, Atom value, Atom from) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return searchOf(env, method::Array_static__lastIndexOf, self->asAtom(), value, from);
}

// The callback is a plain ScriptObject pointer here and in the methods below; it is passed under
// the function code without being called or inspected on this side.
AotBool Methods::Array_AS3_every(MethodEnv* env, ArrayObject* self, ScriptObject* callback, Atom thisObject) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return callTest(env, method::Array_static__every, self->asAtom(), callback, thisObject);
}

ArrayObject* Methods::Array_AS3_filter(MethodEnv* env, ArrayObject* self, ScriptObject* callback,
                                       Atom thisObject) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return callProducer(env, method::Array_static__filter, self->asAtom(), callback, thisObject);
}

void Methods::Array_AS3_forEach(MethodEnv* env, ArrayObject* self, ScriptObject* callback, Atom thisObject) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callIteration(env, method::Array_static__forEach, self->asAtom(), callback, thisObject);
}

ArrayObject* Methods::Array_AS3_map(MethodEnv* env, ArrayObject* self, ScriptObject* callback,
                                    Atom thisObject) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return callProducer(env, method::Array_static__map, self->asAtom(), callback, thisObject);
}

// It differs from every only in the method number; the conversion of the answer to 1 or 0 is
// shared.
AotBool Methods::Array_AS3_some(MethodEnv* env, ArrayObject* self, ScriptObject* callback, Atom thisObject) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return callTest(env, method::Array_static__some, self->asAtom(), callback, thisObject);
}

}  // namespace velmora::abc::builtin
