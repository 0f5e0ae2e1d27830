// The compiled methods of the typed vectors Vector$object, Vector$int,
// Vector$uint and Vector$double: written once over the element type T
// (Atom, int32_t, uint32_t, double) and bound four times. The storage, the
// length-changing primitives (push, pop, unshift, _spliceHelper, _reverse)
// and the callback iterations are the natives of TypedVectorObject<T> and the
// vector classes; everything here is built on them and on the index clamp.
// Invariant: every index and count argument passes through clamp, and
// nothing that can fail runs after the receiver has started to change
// (_shift checks `fixed` first, _splice copies the removed elements out
// before it splices).
#include "library/builtin/bodies/BuiltinBodies.h"

#include <cmath>
#include <type_traits>

#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotClassCreation.h"
#include "vm/abc/aot/helpers/AotCoercionHelpers.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/VectorClass.h"
#include "vm/builtins/VectorObject.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"

namespace velmora::abc::builtin {

namespace {

using C = AotTypeCode;

// The block's numbers of one specialisation, all from the generated header.
template <class T>
struct VectorKind;

// P is pasted into generated names, so P = Vector_int gives cls::Vector_int and
// method::Vector_int_static__every. The fields are of three sorts that must not be mixed: a class
// number, method numbers for direct calls, and multinames for lookups by property. The primary
// template is declared without a body, so using an element type that is not bound below fails at
// compile time.
#define PLUMO_VECTOR_KIND(T, P)                                       \
  template <>                                                         \
  struct VectorKind<T> {                                              \
    static constexpr uint32_t kClass = cls::P;                        \
    static constexpr uint32_t kEvery = method::P##_static__every;     \
    static constexpr uint32_t kForEach = method::P##_static__forEach; \
    static constexpr uint32_t kSome = method::P##_static__some;       \
    static constexpr uint32_t kSort = method::P##_static__sort;       \
    static constexpr uint32_t kFilter = method::P##__filter;          \
    static constexpr uint32_t kMap = method::P##__map;                \
    static constexpr uint32_t kStaticName = mn::P##_static__every;    \
    static constexpr uint32_t kLengthName = mn::P##_get_length;       \
    static constexpr uint32_t kFixedName = mn::P##_get_fixed;         \
    static constexpr uint32_t kPushName = mn::P##_AS3_push;           \
    static constexpr uint32_t kUnshiftName = mn::P##_AS3_unshift;     \
  };
// Each element type selects one specialisation, which requires Atom to be a type distinct from the
// three numeric ones. The same pairs of T and P must be used again where the methods are bound at
// the end, otherwise a method would work with the numbers of another vector class.
PLUMO_VECTOR_KIND(Atom, Vector_object)
PLUMO_VECTOR_KIND(int32_t, Vector_int)
PLUMO_VECTOR_KIND(uint32_t, Vector_uint)
PLUMO_VECTOR_KIND(double, Vector_double)
#undef PLUMO_VECTOR_KIND

// An element as a value, and a value as an element the way the typed
// results convert (ToInt32, the same 32 bits as uint, ToNumber).
template <class T>
Atom boxed(AvmCore* core, T value) {
  // Signed and unsigned elements need separate conversions: the uint 4294967295 boxed as an int
  // would read back as -1. For the object kind the element already is a value and passes through
  // unchanged.
  if constexpr (std::is_same_v<T, Atom>) return value;
  else if constexpr (std::is_same_v<T, int32_t>) return core->intToAtom(value);
  else if constexpr (std::is_same_v<T, uint32_t>) return core->uintToAtom(value);
  else return core->doubleToAtom(value);
}
template <class T>
T unboxed(Atom value) {
  // For int and uint the number goes through ToInt32 and is then cast to T, which keeps the 32
  // bits. 4294967295 becomes -1 as an int and 4294967295 again as a uint; 1.9 becomes 1. Undefined
  // is NaN as a number and therefore 0 for both, while a double vector keeps the NaN.
  if constexpr (std::is_same_v<T, Atom>) return value;
  else if constexpr (std::is_same_v<T, double>) return atomToNumber(value);
  else return T(doubleToInt32(atomToNumber(value)));
}

// A value passed on as thisObject: itself when it is an object or a
// primitive, null when it is null or undefined.
Atom thisObjectOf(Atom value) { return atomIsNullOrUndefined(value) ? kNullObjectAtom : value; }

// The shared bodies behind the prototype functions and the AS3 methods. The struct holds no state:
// each function gets the vector it works on as an argument. A prototype function arrives with an
// untyped `this` and goes through receiver, an AS3 method arrives with an object whose frame has
// been checked and goes through as; after that both run the same code.
template <class T>
struct VectorBodies {
  using Kind = VectorKind<T>;
  using Vector = TypedVectorObject<T>;

  // An unchecked downcast, meant for the receiver of an AS3 method. A value that comes from script
  // as an argument or as a prototype function's `this` has to go through cast instead.
  static Vector* as(ScriptObject* object) { return static_cast<Vector*>(object); }

  // castToThisType: null and undefined give null; anything else must be an
  // instance of the specialisation (TypeError 1034).
  static Vector* cast(MethodEnv* env, Atom value) {
    // The static_cast is sound because the coercion lets through only null or an instance of the
    // class for T. Null is a normal result, so a caller that goes on to use the vector must test
    // for it, as receiver and concat do.
    return static_cast<Vector*>(aotCoerceToBlockClass(env, Kind::kClass, value));
  }
  // A prototype function's `this`, which must be a vector of this kind.
  static Vector* receiver(MethodEnv* env, Atom self) {
    // cast raises the TypeError for a value of another class but lets null and undefined pass as
    // null, so those two need the separate error on the next line. Callers can use the result
    // without a test.
    Vector* v = cast(env, self);
    if (!v) aotThrowNullReceiver(env);
    return v;
  }
  // An empty vector made from the receiver rather than from the class, so that for the object kind
  // the result has the receiver's own element class. concat, slice and splice fill it through
  // spliceHelper.
  static Vector* fresh(Vector* v) { return static_cast<Vector*>(v->newOfSameType(0)); }
  // The lookup uses the name of a static member of the class, and the object found to carry it is
  // the class object, which the static natives take as their first argument.
  static Atom classObject(MethodEnv* env) { return findStrict(env, Kind::kStaticName); }

  // The index clamp: negative values count back from len, NaN gives 0, and
  // everything lands in 0..len truncated toward zero.
  static uint32_t clamp(double value, uint32_t len) {
    // With len 5, -2 gives 3 and -0.5 gives 4, because the length is added before the fraction is
    // dropped.
    if (value < 0) {
      const double t = value + len;
      // A value further back than the whole length stops at 0: -9 with len 5 gives t = -4 and so
      // 0. Negative infinity ends here as well.
      return t < 0 ? 0 : uint32_t(doubleToInt32(t));
    }
    // Values past the end, positive infinity included, are cut to len before the 32-bit
    // conversion, which would otherwise wrap them. The result may equal len, which is one past the
    // last element, so callers must treat it as a bound and not as an index to read.
    if (value > len) return len;
    // NaN fails both comparisons above, so it gets this far and needs its own test. This is what
    // makes an undefined start or count act as 0 once it has been converted to a number.
    if (std::isnan(value)) return 0;
    // The step through int32_t does not lose large positions: 3000000000 becomes -1294967296 and
    // the cast to uint32_t restores 3000000000.
    return uint32_t(doubleToInt32(value));
  }

  // Runs the superclass constructor first and then sets both properties by name on the new object,
  // so the checks made by the setters apply to constructor arguments as well.
  static void construct(MethodEnv* env, ScriptObject* self, uint32_t length, AotBool fixed) {
    // The receiver occupies slot 0 and is included in the count, so a count of 1 means that the
    // superclass constructor gets no arguments.
    Atom argv[1] = {self->asAtom()};
    aotConstructSuper(env, argv, 1);
    // length, then fixed, through their setters: the initial length is set
    // while the vector is still growable.
    aotSetPropertyUint(env, Kind::kLengthName, self, length);
    aotSetPropertyBoolean(env, Kind::kFixedName, self, fixed);
  }

  static String* join(MethodEnv* env, Vector* v, String* separator) {
    AvmCore* core = env->core();
    // Only the AS3 join can arrive here with a null separator; the prototype join turns null and
    // undefined into a comma beforehand. For the elements 1 and 2, a null separator therefore
    // gives "1null2" from the AS3 method and "1,2" from the prototype function.
    String* sep = separator ? separator : core->internLatin1("null");
    String* s = core->emptyString();
    const uint32_t n = v->getLength();
    for (uint32_t i = 0; i < n; ++i) {
      // The separator goes in front of every element but the first, so n elements get n - 1
      // separators and an empty vector gives the empty string.
      if (i) s = String::concat(s, sep);
      // Null elements are written out as "null" here, whereas toLocaleString leaves them blank.
      s = String::concat(s, atomToString(core, v->getUintProperty(i)));
    }
    return s;
  }

  static String* toLocaleString(MethodEnv* env, Vector* v) {
    AvmCore* core = env->core();
    String* s = core->emptyString();
    const uint32_t n = v->getLength();
    for (uint32_t i = 0; i < n; ++i) {
      // The comma is added before the element is looked at, so a skipped null or undefined still
      // keeps its place: 1, null, 2 gives "1,,2".
      if (i) s = String::concat(s, blockString(env, str::comma));
      const Atom x = v->getUintProperty(i);
      if (atomIsNullOrUndefined(x)) continue;
      // The element is the receiver of its own toLocaleString and the only value in the block, so
      // the script method gets no arguments. It may return something other than a string, hence
      // the ToString around the call.
      constexpr AotTypeSignature kSig = kSignature<C::kAny>;
      s = String::concat(s, atomToString(core, aotCallPropertyAtomOnAtom(env, mn::toLocaleString, x, kSig,
                                                                         aotValues<kSig>(x).data())));
    }
    return s;
  }

  static Vector* concat(MethodEnv* env, Vector* v, ArrayObject* items) {
    // All copying goes into a new vector, so an argument of the wrong kind stops the call with the
    // receiver unchanged; the partly filled result is simply dropped.
    Vector* result = fresh(v);
    // The arguments of spliceHelper are the position, the number of elements to insert, the number
    // to delete, the source, and the offset in the source. This call puts all of v at the front of
    // the empty result.
    result->spliceHelper(0, v->getLength(), 0, v->asAtom(), 0);
    const uint32_t n = items->getLength();
    for (uint32_t j = 0; j < n; ++j) {
      // Every argument must be a vector of the same kind; a plain array or a single element is
      // refused by cast. Null and undefined pass the cast as null and get the null error on the
      // next line.
      Vector* item = cast(env, items->getUintProperty(j));
      if (!item) aotThrowNullReceiver(env);
      // The length of the result is read again for each item because it is the append position and
      // grows with every round: after a receiver of 2 elements and an item of 3, the next item
      // goes in at 5.
      result->spliceHelper(result->getLength(), item->getLength(), 0, item->asAtom(), 0);
    }
    return result;
  }

  static Vector* slice(MethodEnv* env, Vector* v, double start, double end) {
    // Both bounds are clamped against the same length and may be negative. With 5 elements, start
    // 1 and end -1 become 1 and 4, so elements 1, 2 and 3 are copied. A NaN start counts as 0.
    const uint32_t first = clamp(start, v->getLength());
    const uint32_t limit = clamp(end, v->getLength());
    Vector* result = fresh(v);
    // An end before the start gives an empty vector.
    if (limit > first) result->spliceHelper(0, limit - first, 0, v->asAtom(), int32_t(first));
    (void)env;
    return result;
  }

  static Vector* splice(MethodEnv* env, Vector* v, double start, double deleteCount, ArrayObject* items) {
    (void)env;
    // The AS3 splice passes its numbers straight through, while the other two callers convert
    // untyped values first, so an undefined start or count reaches this point as NaN and becomes
    // 0.
    const uint32_t first = clamp(start, v->getLength());
    // The count is clamped against what is left after first, so it cannot run past the end. A
    // negative count is measured from there too: with 5 elements and start 1, four remain, and -1
    // removes three of them.
    const uint32_t count = clamp(deleteCount, v->getLength() - first);
    Vector* removed = fresh(v);
    // The copy has to be made before the receiver is changed, since the next call overwrites or
    // moves these elements. It is also the return value.
    removed->spliceHelper(0, count, 0, v->asAtom(), int32_t(first));
    // Insertion and removal happen in one step at the same position, taking the new elements from
    // the start of items. With no items this is a pure deletion, and with a count of 0 a pure
    // insertion.
    v->spliceHelper(first, items->getLength(), count, items->asAtom(), 0);
    return removed;
  }

  static Atom shift(MethodEnv* env, Vector* v) {
    // The fixed test comes before the length test, so a fixed vector raises the RangeError even
    // when it is empty.
    if (v->getFixed()) throwErrorById(env, mn::RangeError, 1126, {});
    // An empty vector answers undefined without being changed. What the caller sees depends on how
    // it converts this: the AS3 shift of a numeric kind turns it into a number.
    if (v->getLength() == 0) return kUndefinedAtom;
    // The element is read before the splice, which moves its neighbour into position 0.
    const Atom x = v->getUintProperty(0);
    // Deletes one element at the front and inserts none, which is why no source vector is needed
    // and null is passed.
    v->spliceHelper(0, 0, 1, kNullObjectAtom, 0);
    return x;
  }

  // Object elements compare by strict equality, so the number 1 does not match the string "1".
  // Numeric kinds use the plain C++ comparison, under which NaN is unequal to itself: a search for
  // NaN in a double vector returns -1.
  static bool sameElement(MethodEnv* env, T a, T b) {
    if constexpr (std::is_same_v<T, Atom>) return atomStrictEquals(env->core(), a, b) == kTrueAtom;
    else return a == b;
  }
  static T elementAt(Vector* v, uint32_t i) {
    // The numeric kinds read the raw element, so the search loops compare machine numbers without
    // boxing each one.
    if constexpr (std::is_same_v<T, Atom>) return v->getUintProperty(i);
    else return v->elementAt(i);
  }
  static double indexOf(MethodEnv* env, Vector* v, T value, double from) {
    // A negative start counts from the end: in 4, 7, 7 a search for 7 from -1 starts at index 2
    // and returns 2. A start at or past the length becomes the length, the loop does not run, and
    // the answer is -1.
    uint32_t i = clamp(from, v->getLength());
    for (const uint32_t limit = v->getLength(); i < limit; ++i)
      if (sameElement(env, elementAt(v, i), value)) return i;
    return -1;
  }
  static double lastIndexOf(MethodEnv* env, Vector* v, T value, double from) {
    const uint32_t length = v->getLength();
    // The index is a signed 64-bit number because the loop ends by counting below zero. As a
    // uint32_t it would wrap and never end, and as an int32_t it could not hold every uint32_t
    // length.
    int64_t i = clamp(from, length);
    // clamp can return the length itself, which is no valid index, so the search begins one lower.
    // For an empty vector this makes the index -1 and the loop is skipped.
    if (i == length) --i;
    // Walks backwards to index 0 inclusive, so the first match is the last one in the vector at or
    // before the start.
    for (; i >= 0; --i)
      if (sameElement(env, elementAt(v, uint32_t(i)), value)) return double(i);
    return -1;
  }

  // The class's static callback natives and _sort, and the instance natives
  // _filter and _map, by their numbers.
  static Atom callStatic(MethodEnv* env, uint32_t method, Vector* v, Atom callback, Atom thisObject) {
    // The class object comes first because the target is a static native, and the vector follows
    // as an ordinary argument. One signature serves every, forEach and some, so the method number
    // is all that tells the calls apart; forEach ignores the result.
    constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kAny, C::kAny, C::kAny>;
    return aotCallStaticAtom(env, method, kSig,
                             aotValues<kSig>(classObject(env), v->asAtom(), callback, thisObject).data());
  }
  static Atom callInstance(MethodEnv* env, uint32_t method, Vector* v, Atom callback, Atom thisObject) {
    // The native is an instance method, so the vector itself takes the first slot and no class
    // object is passed, although the helper used for the call is the same one as for static
    // methods.
    constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kAny, C::kAny>;
    return aotCallStaticAtom(env, method, kSig, aotValues<kSig>(v->asAtom(), callback, thisObject).data());
  }
  static Atom sort(MethodEnv* env, Vector* v, Atom compareFunction) {
    // The sort native takes its options as a rest array, so the single argument is wrapped into an
    // array of length 1. It is wrapped even when the comparison value is undefined.
    ArrayObject* args = env->createRest(&compareFunction, 1);
    constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kAny, C::kArray>;
    // The value returned is the native's answer. The prototype sort passes it on, while the AS3
    // sort drops it and returns the receiver.
    return aotCallStaticAtom(env, Kind::kSort, kSig,
                             aotValues<kSig>(classObject(env), v->asAtom(), args).data());
  }

  // The prototype push and unshift: the vector's AS3 method, applied.
  static uint32_t applyAs3(MethodEnv* env, uint32_t name, Vector* v, Atom self, ArrayObject* rest) {
    // The AS3 method is fetched from the vector by name and invoked through its `apply`, which
    // spreads the rest array into separate arguments. Calling it with the array directly would
    // push the array as one element.
    const Atom method = getProperty(env, name, v->asAtom());
    constexpr AotTypeSignature kSig = kSignature<C::kAny, C::kAny, C::kArray>;
    // The first value is the function, as receiver of `apply`; then come `this` for the method and
    // its arguments. The untyped answer, the value that push or unshift gives back, is converted
    // to uint for the typed return.
    return atomToUint32(
        aotCallPropertyAtomOnAtom(env, mn::apply, method, kSig, aotValues<kSig>(method, self, rest).data()));
  }

  // The searched value of the prototype indexOf and lastIndexOf.
  static T searched(Atom value) {
    // An object vector is searched for null when script asks for undefined. For the numeric kinds
    // undefined becomes a number instead: an int or uint vector is searched for 0, and a double
    // vector for NaN, which matches nothing.
    if constexpr (std::is_same_v<T, Atom>) return atomIsUndefined(value) ? kNullObjectAtom : value;
    else return unboxed<T>(value);
  }
  static double boundOrDefault(Atom value, double otherwise) {
    // Null counts as missing here, unlike in a plain ToNumber, which would make it 0. The
    // difference matters to lastIndexOf: its default is infinity, clamped to the length, so a null
    // start searches from the end instead of looking at element 0 alone. slice uses it with 0 and
    // 2147483647 as defaults.
    return atomIsNullOrUndefined(value) ? otherwise : atomToNumber(value);
  }

  // The prototype shift: the object kind returns _shift's value; the
  // numeric ones convert it as their AS3 shift does (undefined gives 0, 0, NaN).
  static Atom prototypeShift(MethodEnv* env, Vector* v) {
    // The fixed check and the removal happen in shift, so what follows only changes the form of a
    // value that has already left the vector.
    const Atom x = shift(env, v);
    // The value is unboxed and boxed again on purpose: a value read from the vector comes through
    // unchanged, but the undefined of an empty vector becomes a number, just as for the AS3
    // method.
    if constexpr (std::is_same_v<T, Atom>) return x;
    else return boxed(env->core(), unboxed<T>(x));
  }
};

}  // namespace

// Every compiled method of one specialisation P over VectorBodies<T>.
#define PLUMO_VECTOR_METHODS(T, P)                                                                           \
  Atom Methods::P##_cinit(MethodEnv* env, ScriptObject* self) {                                              \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                     \
    const Atom scopes[] = {self->asAtom()};                                                                  \
    putPrototypeFunctions(env, scopes,                                                                       \
                          {{method::P##_closure_toString, mn::toString},                                     \
                           {method::P##_closure_toLocaleString, mn::toLocaleString},                         \
                           {method::P##_closure_join, mn::join},                                             \
                           {method::P##_closure_concat, mn::concat},                                         \
                           {method::P##_closure_every, mn::every},                                           \
                           {method::P##_closure_filter, mn::filter},                                         \
                           {method::P##_closure_forEach, mn::forEach},                                       \
                           {method::P##_closure_indexOf, mn::indexOf},                                       \
                           {method::P##_closure_lastIndexOf, mn::lastIndexOf},                               \
                           {method::P##_closure_map, mn::map},                                               \
                           {method::P##_closure_pop, mn::pop},                                               \
                           {method::P##_closure_push, mn::push},                                             \
                           {method::P##_closure_reverse, mn::reverse},                                       \
                           {method::P##_closure_shift, mn::shift},                                           \
                           {method::P##_closure_slice, mn::slice},                                           \
                           {method::P##_closure_some, mn::some},                                             \
                           {method::P##_closure_sort, mn::sort},                                             \
                           {method::P##_closure_splice, mn::splice},                                         \
                           {method::P##_closure_unshift, mn::unshift}});                                     \
    hidePrototypeFunctions(env, scopes);                                                                     \
    return kAtomUndefined;                                                                                   \
  }                                                                                                          \
  String* Methods::P##_closure_toString(MethodEnv* env, Atom self) {                                         \
    AOT_METHOD_FRAME(env);                                                                                   \
    return VectorBodies<T>::join(env, VectorBodies<T>::receiver(env, self), blockString(env, str::comma));   \
  }                                                                                                          \
  String* Methods::P##_closure_toLocaleString(MethodEnv* env, Atom self) {                                   \
    AOT_METHOD_FRAME(env);                                                                                   \
    return VectorBodies<T>::toLocaleString(env, VectorBodies<T>::receiver(env, self));                       \
  }                                                                                                          \
  String* Methods::P##_closure_join(MethodEnv* env, Atom self, Atom separator) {                             \
    AOT_METHOD_FRAME(env);                                                                                   \
    auto* v = VectorBodies<T>::receiver(env, self);                                                          \
    String* sep = atomIsNullOrUndefined(separator) ? blockString(env, str::comma)                            \
                                                   : atomToString(env->core(), separator);                   \
    return VectorBodies<T>::join(env, v, sep);                                                               \
  }                                                                                                          \
  Atom Methods::P##_closure_concat(MethodEnv* env, Atom self, ArrayObject* items) {                          \
    AOT_METHOD_FRAME(env);                                                                                   \
    return VectorBodies<T>::concat(env, VectorBodies<T>::receiver(env, self), items)->asAtom();              \
  }                                                                                                          \
  AotBool Methods::P##_closure_every(MethodEnv* env, Atom self, Atom callback, Atom thisObject) {            \
    AOT_METHOD_FRAME(env);                                                                                   \
    return atomToBoolean(VectorBodies<T>::callStatic(env, VectorKind<T>::kEvery,                             \
                                                     VectorBodies<T>::receiver(env, self), callback,         \
                                                     thisObjectOf(thisObject)));                             \
  }                                                                                                          \
  Atom Methods::P##_closure_filter(MethodEnv* env, Atom self, Atom callback, Atom thisObject) {              \
    AOT_METHOD_FRAME(env);                                                                                   \
    return VectorBodies<T>::callInstance(env, VectorKind<T>::kFilter, VectorBodies<T>::receiver(env, self),  \
                                         callback, thisObjectOf(thisObject));                                \
  }                                                                                                          \
  void Methods::P##_closure_forEach(MethodEnv* env, Atom self, Atom callback, Atom thisObject) {             \
    AOT_METHOD_FRAME(env);                                                                                   \
    VectorBodies<T>::callStatic(env, VectorKind<T>::kForEach, VectorBodies<T>::receiver(env, self),          \
                                callback, thisObjectOf(thisObject));                                         \
  }                                                                                                          \
  double Methods::P##_closure_indexOf(MethodEnv* env, Atom self, Atom value, Atom from) {                    \
    AOT_METHOD_FRAME(env);                                                                                   \
    auto* v = VectorBodies<T>::receiver(env, self);                                                          \
    return VectorBodies<T>::indexOf(env, v, VectorBodies<T>::searched(value), atomToNumber(from));           \
  }                                                                                                          \
  double Methods::P##_closure_lastIndexOf(MethodEnv* env, Atom self, Atom value, Atom from) {                \
    AOT_METHOD_FRAME(env);                                                                                   \
    auto* v = VectorBodies<T>::receiver(env, self);                                                          \
    return VectorBodies<T>::lastIndexOf(env, v, VectorBodies<T>::searched(value),                            \
                                        VectorBodies<T>::boundOrDefault(from, INFINITY));                    \
  }                                                                                                          \
  Atom Methods::P##_closure_map(MethodEnv* env, Atom self, Atom callback, Atom thisObject) {                 \
    AOT_METHOD_FRAME(env);                                                                                   \
    return VectorBodies<T>::callInstance(env, VectorKind<T>::kMap, VectorBodies<T>::receiver(env, self),     \
                                         callback, thisObjectOf(thisObject));                                \
  }                                                                                                          \
  Atom Methods::P##_closure_pop(MethodEnv* env, Atom self) {                                                 \
    AOT_METHOD_FRAME(env);                                                                                   \
    return boxed(env->core(), VectorBodies<T>::receiver(env, self)->pop());                                  \
  }                                                                                                          \
  uint32_t Methods::P##_closure_push(MethodEnv* env, Atom self, ArrayObject* items) {                        \
    AOT_METHOD_FRAME(env);                                                                                   \
    auto* v = VectorBodies<T>::receiver(env, self);                                                          \
    return VectorBodies<T>::applyAs3(env, VectorKind<T>::kPushName, v, v->asAtom(), items);                  \
  }                                                                                                          \
  Atom Methods::P##_closure_reverse(MethodEnv* env, Atom self) {                                             \
    AOT_METHOD_FRAME(env);                                                                                   \
    auto* v = VectorBodies<T>::receiver(env, self);                                                          \
    v->reverse();                                                                                            \
    return v->asAtom();                                                                                      \
  }                                                                                                          \
  Atom Methods::P##_closure_shift(MethodEnv* env, Atom self) {                                               \
    AOT_METHOD_FRAME(env);                                                                                   \
    return VectorBodies<T>::prototypeShift(env, VectorBodies<T>::receiver(env, self));                       \
  }                                                                                                          \
  Atom Methods::P##_closure_slice(MethodEnv* env, Atom self, Atom start, Atom end) {                         \
    AOT_METHOD_FRAME(env);                                                                                   \
    auto* v = VectorBodies<T>::receiver(env, self);                                                          \
    return VectorBodies<T>::slice(env, v, VectorBodies<T>::boundOrDefault(start, 0),                         \
                                  VectorBodies<T>::boundOrDefault(end, 2147483647))                          \
        ->asAtom();                                                                                          \
  }                                                                                                          \
  AotBool Methods::P##_closure_some(MethodEnv* env, Atom self, Atom callback, Atom thisObject) {             \
    AOT_METHOD_FRAME(env);                                                                                   \
    return atomToBoolean(VectorBodies<T>::callStatic(env, VectorKind<T>::kSome,                              \
                                                     VectorBodies<T>::receiver(env, self), callback,         \
                                                     thisObjectOf(thisObject)));                             \
  }                                                                                                          \
  Atom Methods::P##_closure_sort(MethodEnv* env, Atom self, Atom compareFunction) {                          \
    AOT_METHOD_FRAME(env);                                                                                   \
    return VectorBodies<T>::sort(env, VectorBodies<T>::receiver(env, self), compareFunction);                \
  }                                                                                                          \
  Atom Methods::P##_closure_splice(MethodEnv* env, Atom self, Atom start, Atom deleteCount,                  \
                                   ArrayObject* items) {                                                     \
    AOT_METHOD_FRAME(env);                                                                                   \
    auto* v = VectorBodies<T>::receiver(env, self);                                                          \
    return VectorBodies<T>::splice(env, v, atomToNumber(start), atomToNumber(deleteCount), items)->asAtom(); \
  }                                                                                                          \
  uint32_t Methods::P##_closure_unshift(MethodEnv* env, Atom self, ArrayObject* items) {                     \
    AOT_METHOD_FRAME(env);                                                                                   \
    auto* v = VectorBodies<T>::receiver(env, self);                                                          \
    return VectorBodies<T>::applyAs3(env, VectorKind<T>::kUnshiftName, v, self, items);                      \
  }                                                                                                          \
  ScriptObject* Methods::P##_static_castToThisType(MethodEnv* env, ScriptObject* self, Atom item) {          \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                     \
    return VectorBodies<T>::cast(env, item);                                                                 \
  }                                                                                                          \
  Atom Methods::P##_ctor(MethodEnv* env, ScriptObject* self, uint32_t length, AotBool fixed) {               \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                     \
    VectorBodies<T>::construct(env, self, length, fixed);                                                    \
    return kAtomUndefined;                                                                                   \
  }                                                                                                          \
  String* Methods::P##_AS3_toString(MethodEnv* env, ScriptObject* self) {                                    \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                     \
    return VectorBodies<T>::join(env, VectorBodies<T>::as(self), blockString(env, str::comma));              \
  }                                                                                                          \
  String* Methods::P##_AS3_toLocaleString(MethodEnv* env, ScriptObject* self) {                              \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                     \
    return VectorBodies<T>::toLocaleString(env, VectorBodies<T>::as(self));                                  \
  }                                                                                                          \
  String* Methods::P##_AS3_join(MethodEnv* env, ScriptObject* self, String* separator) {                     \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                     \
    return VectorBodies<T>::join(env, VectorBodies<T>::as(self), separator);                                 \
  }                                                                                                          \
  Atom Methods::P##__concat(MethodEnv* env, ScriptObject* self, ArrayObject* items) {                        \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                     \
    return VectorBodies<T>::concat(env, VectorBodies<T>::as(self), items)->asAtom();                         \
  }                                                                                                          \
  AotBool Methods::P##_AS3_every(MethodEnv* env, ScriptObject* self, ScriptObject* checker,                  \
                                 Atom thisObject) {                                                          \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                     \
    return atomToBoolean(VectorBodies<T>::callStatic(env, VectorKind<T>::kEvery, VectorBodies<T>::as(self),  \
                                                     atomFromObject(checker), thisObjectOf(thisObject)));    \
  }                                                                                                          \
  void Methods::P##_AS3_forEach(MethodEnv* env, ScriptObject* self, ScriptObject* eacher, Atom thisObject) { \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                     \
    VectorBodies<T>::callStatic(env, VectorKind<T>::kForEach, VectorBodies<T>::as(self),                     \
                                atomFromObject(eacher), thisObjectOf(thisObject));                           \
  }                                                                                                          \
  Atom Methods::P##_AS3_map(MethodEnv* env, ScriptObject* self, ScriptObject* mapper, Atom thisObject) {     \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                     \
    return VectorBodies<T>::callInstance(env, VectorKind<T>::kMap, VectorBodies<T>::as(self),                \
                                         atomFromObject(mapper), thisObjectOf(thisObject));                  \
  }                                                                                                          \
  AotBool Methods::P##_AS3_some(MethodEnv* env, ScriptObject* self, Atom checker, Atom thisObject) {         \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                     \
    return atomToBoolean(VectorBodies<T>::callStatic(env, VectorKind<T>::kSome, VectorBodies<T>::as(self),   \
                                                     checker, thisObjectOf(thisObject)));                    \
  }                                                                                                          \
  Atom Methods::P##__slice(MethodEnv* env, ScriptObject* self, double start, double end) {                   \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                     \
    return VectorBodies<T>::slice(env, VectorBodies<T>::as(self), start, end)->asAtom();                     \
  }                                                                                                          \
  Atom Methods::P##__splice(MethodEnv* env, ScriptObject* self, Atom start, Atom deleteCount,                \
                            ArrayObject* items) {                                                            \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                     \
    return VectorBodies<T>::splice(env, VectorBodies<T>::as(self), atomToNumber(start),                      \
                                   atomToNumber(deleteCount), items)                                         \
        ->asAtom();                                                                                          \
  }                                                                                                          \
  Atom Methods::P##__shift(MethodEnv* env, ScriptObject* self) {                                             \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                     \
    return VectorBodies<T>::shift(env, VectorBodies<T>::as(self));                                           \
  }                                                                                                          \
  uint32_t Methods::P##_clamp(MethodEnv* env, ScriptObject* self, double value, uint32_t len) {              \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                     \
    return VectorBodies<T>::clamp(value, len);                                                               \
  }                                                                                                          \
  ScriptObject* Methods::P##_AS3_concat(MethodEnv* env, ScriptObject* self, ArrayObject* items) {            \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                     \
    return VectorBodies<T>::concat(env, VectorBodies<T>::as(self), items);                                   \
  }                                                                                                          \
  ScriptObject* Methods::P##_AS3_filter(MethodEnv* env, ScriptObject* self, ScriptObject* checker,           \
                                        Atom thisObject) {                                                   \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                     \
    return VectorBodies<T>::cast(                                                                            \
        env, VectorBodies<T>::callInstance(env, VectorKind<T>::kFilter, VectorBodies<T>::as(self),           \
                                           atomFromObject(checker), thisObject));                            \
  }                                                                                                          \
  ScriptObject* Methods::P##_AS3_reverse(MethodEnv* env, ScriptObject* self) {                               \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                     \
    VectorBodies<T>::as(self)->reverse();                                                                    \
    return self;                                                                                             \
  }                                                                                                          \
  T Methods::P##_AS3_shift(MethodEnv* env, ScriptObject* self) {                                             \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                     \
    return unboxed<T>(VectorBodies<T>::shift(env, VectorBodies<T>::as(self)));                               \
  }                                                                                                          \
  ScriptObject* Methods::P##_AS3_slice(MethodEnv* env, ScriptObject* self, double start, double end) {       \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                     \
    return VectorBodies<T>::slice(env, VectorBodies<T>::as(self), start, end);                               \
  }                                                                                                          \
  ScriptObject* Methods::P##_AS3_sort(MethodEnv* env, ScriptObject* self, Atom compareFunction) {            \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                     \
    VectorBodies<T>::sort(env, VectorBodies<T>::as(self), compareFunction);                                  \
    return self;                                                                                             \
  }                                                                                                          \
  ScriptObject* Methods::P##_AS3_splice(MethodEnv* env, ScriptObject* self, double start,                    \
                                        double deleteCount, ArrayObject* items) {                            \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                     \
    return VectorBodies<T>::splice(env, VectorBodies<T>::as(self), start, deleteCount, items);               \
  }                                                                                                          \
  double Methods::P##_AS3_indexOf(MethodEnv* env, ScriptObject* self, T value, double from) {                \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                     \
    return VectorBodies<T>::indexOf(env, VectorBodies<T>::as(self), value, from);                            \
  }                                                                                                          \
  double Methods::P##_AS3_lastIndexOf(MethodEnv* env, ScriptObject* self, T value, double from) {            \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                     \
    return VectorBodies<T>::lastIndexOf(env, VectorBodies<T>::as(self), value, from);                        \
  }

// Each line defines the full set of methods for one kind, and the wrappers stay thin: open the
// frame, obtain the vector, convert the arguments, call VectorBodies. Some pairs differ in their
// result. The `_shift` method returns the raw value, undefined for an empty vector, while the AS3
// shift converts it to T. The prototype indexOf and lastIndexOf pass their value through searched,
// while the AS3 ones get it already typed as T. The static initializer puts the prototype
// functions in place before it hides them.
PLUMO_VECTOR_METHODS(Atom, Vector_object)
PLUMO_VECTOR_METHODS(int32_t, Vector_int)
PLUMO_VECTOR_METHODS(uint32_t, Vector_uint)
PLUMO_VECTOR_METHODS(double, Vector_double)
#undef PLUMO_VECTOR_METHODS

// newThisType: the object kind's is an instance method (a vector of the
// receiver's own element class), the numeric kinds' a static one of their class.
ScriptObject* Methods::Vector_object_newThisType(MethodEnv* env, ScriptObject* self, uint32_t length) {
  // The receiver here is a vector, not the class object, so the element class of the new vector is
  // taken from the instance.
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The same primitive that fresh uses, but with the length chosen by the caller instead of 0.
  return static_cast<ObjectVectorObject*>(self)->newOfSameType(length);
}

// In these static methods self is the class object, hence the cast to the vector class base rather
// than to a vector. A numeric class has one fixed element type, so the class alone is enough to
// make the new vector.
#define PLUMO_VECTOR_NEW_THIS_TYPE(P)                                                                  \
  ScriptObject* Methods::P##_static_newThisType(MethodEnv* env, ScriptObject* self, uint32_t length) { \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                               \
    return static_cast<VectorClassBase*>(self)->newVectorOfLength(length);                             \
  }
// The object kind is left out because its method is defined above under a name without `_static`.
PLUMO_VECTOR_NEW_THIS_TYPE(Vector_int)
PLUMO_VECTOR_NEW_THIS_TYPE(Vector_uint)
PLUMO_VECTOR_NEW_THIS_TYPE(Vector_double)
#undef PLUMO_VECTOR_NEW_THIS_TYPE

}  // namespace velmora::abc::builtin
