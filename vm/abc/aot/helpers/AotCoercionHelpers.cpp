// Coercion, `is` and `as` for compiled code. The `as` family is one
// template over the operand's native form and the result's, instantiated
// once per entry point of the header's table.
// Invariant: no helper changes anything before it raises; the class operand
// is checked before the operand is converted, so a bad class operand of
// aotAsTypeNumber raises before any boxed double is made.
#include "vm/abc/aot/helpers/AotCoercionHelpers.h"

#include <type_traits>

#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotClassCreation.h"
#include "vm/abc/aot/helpers/AotOperatorHelpers.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/BindingAccess.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"

namespace velmora {

namespace {

// Steps after the null test: the cell's traits, the tag table's shortcut,
// else Toplevel::coerceAtom (which converts or raises 1034 itself). An
// empty cell takes nothing: its 1034 names the value and, when the caller
// knows it, the class the cell stands for.
Atom coerceToCellType(MethodEnv* env, AotTypeCell typeCell, Atom value, Traits* named = nullptr) {
  Traits* traits = *typeCell;
  if (!traits) {
    AvmCore* core = env->core();
    env->toplevel()->throwTypeError(kTypeCoercionFailed, core->formatAtom(value),
                                    named ? core->formatTraitsName(named) : nullptr);
  }
  if (tagSatisfiesBuiltinType(value, traits->builtinType)) return value;
  return env->toplevel()->coerceAtom(value, traits);
}

// The instance traits of the class operand of `is` and `as`.
Traits* instanceTraitsOfClass(MethodEnv* env, Atom classAtom) {
  const uintptr_t tag = atomKind(classAtom);
  if ((tag != 0 && tag != kObjectType) || atomIsNull(classAtom)) {
    env->toplevel()->throwTypeErrorId(kNullObjectReference);
  }
  Traits* itraits = static_cast<ScriptObject*>(atomPtr(classAtom))->traits()->itraits;
  if (!itraits) env->toplevel()->throwTypeErrorId(kOperatorNeedsClass);
  return itraits;
}

// What an atom form of `as` answers for a value not of the type.
Atom typedNull(AvmCore* core, const Traits* itraits) {
  const BuiltinTraits& builtin = core->builtinTraits();
  if (itraits == builtin.traits[kBuiltinVoid]) return kUndefinedAtom;
  if (itraits == builtin.traits[kBuiltinString]) return kNullStringAtom;
  return kNullObjectAtom;
}

template <class T, class R>
R asType(MethodEnv* env, T operand, Atom classAtom) {
  Traits* itraits = instanceTraitsOfClass(env, classAtom);
  const Atom value = aotToAtom(env, operand);
  const bool accepted = atomIsType(value, itraits);
  if constexpr (std::is_pointer_v<R>) {
    return accepted ? static_cast<R>(atomPtr(value)) : nullptr;
  } else {
    return accepted ? value : typedNull(env->core(), itraits);
  }
}

}  // namespace

void* aotCoerceToClass(MethodEnv* env, AotTypeCell typeCell, Atom value) {
  if (atomIsNullOrUndefined(value)) return nullptr;
  return atomPtr(coerceToCellType(env, typeCell, value));
}

void* aotCoerceToBlockClass(MethodEnv* env, uint32_t classIndex, Atom value) {
  Traits* const cell = aotInstanceTraitsCell(env, classIndex);
  if (atomIsNullOrUndefined(value)) return nullptr;
  Traits* const named = cell ? nullptr : aotDeclaredInstanceTraits(env, classIndex);
  return atomPtr(coerceToCellType(env, &cell, value, named));
}

ScriptObject* aotCoerceToQName(MethodEnv* env, AotTypeCell typeCell, Atom value) {
  if (atomIsNullOrUndefined(value)) return nullptr;
  return atomAsQName(coerceToCellType(env, typeCell, value));
}

AotBool aotIsTypeObject(MethodEnv* env, ScriptObject* object, Atom classAtom) {
  return atomIsType(atomFromObject(object), instanceTraitsOfClass(env, classAtom));
}

#define AOT_DEFINE_AS_TYPE(name, T, R) \
  R name(MethodEnv* env, T value, Atom classAtom) { return asType<T, R>(env, value, classAtom); }
AOT_AS_TYPE_HELPERS(AOT_DEFINE_AS_TYPE)
#undef AOT_DEFINE_AS_TYPE

Atom aotApplyTypeAtom(MethodEnv* env, Atom type, AotTypeSignature sig, const AotWord* typeArgs) {
  return atomFromObject(aotApplyType(env, type, sig, typeArgs));
}

}  // namespace velmora
