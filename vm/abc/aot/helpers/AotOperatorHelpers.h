// The operator helpers of compiled code: relational and equality operators
// on typed numeric operands, `in` with a uint name, `+` on a String and an
// integer or on a mixed numeric pair, a few conversions and the hasnext2
// step of for-in loops; plus the operand conversions (native value to atom)
// that every helper family of compiled code shares.
//
// Invariant: every helper turns its operands into atoms exactly as the
// conversions below do and defers to the core's atom operation, so a typed
// operator means what the untyped one means for the same values. Integer
// operands inside the integer-atom range never allocate.
#pragma once

#include <cstdint>

#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/values/Atom.h"

namespace velmora {

// ---- operand conversions ----

// A boxed double of the value (the out-of-range step of the int and uint
// conversions).
Atom aotAllocDouble(MethodEnv* env, double value);
// The atom of a double, the same atom AvmCore::doubleToAtom makes: an
// integer atom when the value is integral, inside the 29-bit range and not
// negative zero; else a boxed double (NaN, infinities, fractions, -0).
Atom atomFromDouble(MethodEnv* env, double value);
// An integer atom when the value fits 29 signed bits, else a boxed double.
inline Atom atomFromInt(MethodEnv* env, int32_t value) {
  return fitsIntAtom(value) ? makeIntAtom(value) : aotAllocDouble(env, value);
}
// An integer atom up to 0x0FFFFFFF, else a boxed double.
inline Atom atomFromUint(MethodEnv* env, uint32_t value) {
  return value <= uint32_t(kIntAtomMax) ? makeIntAtom(int32_t(value)) : aotAllocDouble(env, value);
}
// The pointer with its tag; a null pointer gives the null String / object atom.
inline Atom atomFromString(const String* value) { return reinterpret_cast<Atom>(value) | kStringType; }
inline Atom atomFromObject(const ScriptObject* value) { return reinterpret_cast<Atom>(value) | kObjectType; }

// The same conversions chosen by native form, for code generated over
// operand types. An Atom is passed through.
inline Atom aotToAtom(MethodEnv* env, int32_t value) { return atomFromInt(env, value); }
inline Atom aotToAtom(MethodEnv* env, uint32_t value) { return atomFromUint(env, value); }
inline Atom aotToAtom(MethodEnv* env, double value) { return atomFromDouble(env, value); }
inline Atom aotToAtom(MethodEnv*, const String* value) { return atomFromString(value); }
inline Atom aotToAtom(MethodEnv*, const ScriptObject* value) { return atomFromObject(value); }
inline Atom aotToAtom(MethodEnv*, Atom value) { return value; }

// ---- comparison and equality ----
// Each answers 1 or 0. Relations ask atomCompareLess once (operands swapped
// for > and <=) and test for one definite answer, so a NaN operand makes all
// four relations false; == and === ask atomEquals and atomStrictEquals.

// X(name, relation, type of a, type of b)
#define AOT_COMPARISON_HELPERS(X)                               \
  X(aotLessThanIntInt, kLessThan, int32_t, int32_t)             \
  X(aotLessThanIntUint, kLessThan, int32_t, uint32_t)           \
  X(aotLessThanUintInt, kLessThan, uint32_t, int32_t)           \
  X(aotLessThanUintUint, kLessThan, uint32_t, uint32_t)         \
  X(aotLessThanNumberInt, kLessThan, double, int32_t)           \
  X(aotLessThanNumberUint, kLessThan, double, uint32_t)         \
  X(aotGreaterThanIntInt, kGreaterThan, int32_t, int32_t)       \
  X(aotGreaterThanUintInt, kGreaterThan, uint32_t, int32_t)     \
  X(aotGreaterThanUintUint, kGreaterThan, uint32_t, uint32_t)   \
  X(aotGreaterThanIntNumber, kGreaterThan, int32_t, double)     \
  X(aotGreaterThanUintNumber, kGreaterThan, uint32_t, double)   \
  X(aotGreaterThanNumberInt, kGreaterThan, double, int32_t)     \
  X(aotGreaterThanNumberUint, kGreaterThan, double, uint32_t)   \
  X(aotLessEqualIntInt, kLessEqual, int32_t, int32_t)           \
  X(aotLessEqualIntUint, kLessEqual, int32_t, uint32_t)         \
  X(aotLessEqualUintInt, kLessEqual, uint32_t, int32_t)         \
  X(aotGreaterEqualIntInt, kGreaterEqual, int32_t, int32_t)     \
  X(aotGreaterEqualIntUint, kGreaterEqual, int32_t, uint32_t)   \
  X(aotGreaterEqualUintInt, kGreaterEqual, uint32_t, int32_t)   \
  X(aotGreaterEqualUintUint, kGreaterEqual, uint32_t, uint32_t) \
  X(aotGreaterEqualNumberInt, kGreaterEqual, double, int32_t)   \
  X(aotEqualsIntInt, kEquals, int32_t, int32_t)                 \
  X(aotEqualsIntUint, kEquals, int32_t, uint32_t)               \
  X(aotEqualsUintInt, kEquals, uint32_t, int32_t)               \
  X(aotEqualsUintUint, kEquals, uint32_t, uint32_t)             \
  X(aotEqualsUintNumber, kEquals, uint32_t, double)             \
  X(aotEqualsNumberInt, kEquals, double, int32_t)               \
  X(aotEqualsNumberUint, kEquals, double, uint32_t)             \
  X(aotStrictEqualsIntInt, kStrictEquals, int32_t, int32_t)     \
  X(aotStrictEqualsUintUint, kStrictEquals, uint32_t, uint32_t)

#define AOT_DECLARE_COMPARISON(name, relation, A, B) AotBool name(MethodEnv* env, A a, B b);
AOT_COMPARISON_HELPERS(AOT_DECLARE_COMPARISON)
#undef AOT_DECLARE_COMPARISON

// ---- membership ----

// `name in object` with a uint name: 1 when Toplevel::inOperator answers
// true. A null or undefined object raises its TypeError 1009 or 1010.
AotBool aotInUint(MethodEnv* env, uint32_t name, Atom object);
// The entry point that shares aotInUint's code and contract.
inline constexpr auto& aotInUintOnAtom = aotInUint;

// ---- addition ----
// atomAdd of the converted operands. The String forms give the result's
// String (for a null String, which atomAdd adds as the number 0, the sum's
// ToString); the numeric forms its Number, so a uint sum past 32 bits stays
// exact.

// X(name, result type, type of a, type of b)
#define AOT_ADDITION_HELPERS(X)                      \
  X(aotConcatStringInt, String*, String*, int32_t)   \
  X(aotConcatStringUint, String*, String*, uint32_t) \
  X(aotAddUintUint, double, uint32_t, uint32_t)      \
  X(aotAddIntUint, double, int32_t, uint32_t)        \
  X(aotAddNumberUint, double, double, uint32_t)      \
  X(aotAddUintNumber, double, uint32_t, double)

#define AOT_DECLARE_ADDITION(name, R, A, B) R name(MethodEnv* env, A a, B b);
AOT_ADDITION_HELPERS(AOT_DECLARE_ADDITION)
#undef AOT_DECLARE_ADDITION

// ---- conversions ----

// 1 unless the value is 0.
AotBool aotIntToBoolean(MethodEnv* env, int32_t value);
// ToInt32 of the object atom (valueOf may run script); a null object gives 0.
int32_t aotObjectToInt(MethodEnv* env, ScriptObject* object);
// The same ToInt32 bits read as an unsigned word.
uint32_t aotObjectToUint(MethodEnv* env, ScriptObject* object);

// ---- iteration ----

// One hasnext2 step (MethodEnv::hasNext): advances the index to the next
// enumerable property of the object or of an object along its prototype
// chain (moving the object there); null object and index 0 once nothing is
// left. Writes both through the out-pointers and answers 1 while a property
// remains.
AotBool aotHasNext2(MethodEnv* env, Atom object, int32_t index, int32_t* indexOut, Atom* objectOut);

}  // namespace velmora
