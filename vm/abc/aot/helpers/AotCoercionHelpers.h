// The coercion and type-test helpers of compiled code: coercion to a class
// named by a type cell of the calling block (assignments, returns, typed
// parameters), `is` and `as` against a class value, and type application
// with an atom result.
//
// Invariant: a type cell is read on every call, never cached, and null and
// undefined coerce to the null pointer before the cell is looked at; the
// common coercions (a value whose atom tag already satisfies the target's
// builtin type) return without calling Toplevel::coerceAtom.
#pragma once

#include <cstdint>

#include "vm/abc/aot/convention/AotTypeSignature.h"
#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/values/Atom.h"

namespace velmora {

class Traits;

// The type cell of a class: the class's instance traits once it is
// resolved, null before.
using AotTypeCell = Traits* const*;

// ---- coercion to a class ----

// The value coerced to the cell's class, as an untagged pointer: null for
// null and undefined; TypeError 1034 when the cell is still empty or the
// value does not convert.
void* aotCoerceToClass(MethodEnv* env, AotTypeCell typeCell, Atom value);
// The value coerced to class classIndex of the calling block through its
// cell, read now: as aotCoerceToClass, except that the 1034 of a class not
// yet created names the class as well.
void* aotCoerceToBlockClass(MethodEnv* env, uint32_t classIndex, Atom value);
// Entry points that share aotCoerceToClass's code and contract.
inline constexpr auto& aotCoerceToClassAlt = aotCoerceToClass;
inline constexpr auto& aotCoerceToClassAlt2 = aotCoerceToClass;
// The same coercion, kept only when it gives a QName object; else null.
ScriptObject* aotCoerceToQName(MethodEnv* env, AotTypeCell typeCell, Atom value);

// ---- is and as ----
// The class operand must be a non-null object (else TypeError 1009) whose
// traits have an instance side (else TypeError 1041). Pointer forms of `as`
// answer the value's pointer or null; atom forms the value or the typed
// null of the class (undefined for void, the null String atom for String,
// the null object atom for every other class).

AotBool aotIsTypeObject(MethodEnv* env, ScriptObject* object, Atom classAtom);

// X(name, operand type, result type)
#define AOT_AS_TYPE_HELPERS(X)                     \
  X(aotAsTypeObject, ScriptObject*, ScriptObject*) \
  X(aotAsTypeObjectAtom, ScriptObject*, Atom)      \
  X(aotAsTypeAtom, Atom, Atom)                     \
  X(aotAsTypeAtomPointer, Atom, void*)             \
  X(aotAsTypeNumber, double, Atom)

#define AOT_DECLARE_AS_TYPE(name, T, R) R name(MethodEnv* env, T value, Atom classAtom);
AOT_AS_TYPE_HELPERS(AOT_DECLARE_AS_TYPE)
#undef AOT_DECLARE_AS_TYPE

// Entry points that share aotAsTypeAtomPointer's code and contract.
inline constexpr auto& aotAsTypeAtomPointerAlt = aotAsTypeAtomPointer;
inline constexpr auto& aotAsTypeAtomPointerAlt2 = aotAsTypeAtomPointer;
// The entry point that shares aotAsTypeObject's code and contract.
inline constexpr auto& aotAsTypeObjectLate = aotAsTypeObject;

// ---- type application ----

// aotApplyType (the type arguments converted by the signature, TypeError
// 1127 for a type that is no object, the vector element-type cache) with the
// resulting class as an object atom.
Atom aotApplyTypeAtom(MethodEnv* env, Atom type, AotTypeSignature sig, const AotWord* typeArgs);

}  // namespace velmora
