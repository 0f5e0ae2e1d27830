// The operator helpers of compiled code, generated from the tables of the
// header: one template per family (comparison, addition), instantiated once
// per named entry point. Invariant: a helper's only decisions of its own are
// the operand conversions and, for the relations, which operand order it
// asks atomCompareLess about and which answer it takes as true.
#include "vm/abc/aot/helpers/AotOperatorHelpers.h"

#include "vm/abc/MethodEnv.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora {

namespace {

enum AotRelation { kLessThan, kGreaterThan, kLessEqual, kGreaterEqual, kEquals, kStrictEquals };

template <AotRelation R, class A, class B>
AotBool compareOperands(MethodEnv* env, A a, B b) {
  const Atom left = aotToAtom(env, a);
  const Atom right = aotToAtom(env, b);
  AvmCore* core = env->core();
  switch (R) {
    case kLessThan:
      return atomCompareLess(core, left, right) == kTrueAtom;
    case kGreaterThan:
      return atomCompareLess(core, right, left) == kTrueAtom;
    case kLessEqual:
      return atomCompareLess(core, right, left) == kFalseAtom;
    case kGreaterEqual:
      return atomCompareLess(core, left, right) == kFalseAtom;
    case kEquals:
      return atomEquals(core, left, right) == kTrueAtom;
    case kStrictEquals:
      return atomStrictEquals(core, left, right) == kTrueAtom;
  }
  return 0;
}

// The sum as the call site's native form: a String result is the string
// atom with its tag cleared, a Number result the atom's ToNumber. A null
// String operand makes atomAdd add numbers (null is 0), so a sum that is no
// string is converted with ToString rather than untagged into a bogus
// pointer.
template <class R>
R fromSum(AvmCore* core, Atom sum);
template <>
String* fromSum<String*>(AvmCore* core, Atom sum) {
  return atomIsString(sum) ? static_cast<String*>(atomPtr(sum)) : atomToString(core, sum);
}
template <>
double fromSum<double>(AvmCore*, Atom sum) {
  return atomToNumber(sum);
}

template <class R, class A, class B>
R addOperands(MethodEnv* env, A a, B b) {
  const Atom left = aotToAtom(env, a);
  const Atom right = aotToAtom(env, b);
  AvmCore* core = env->core();
  return fromSum<R>(core, atomAdd(core, left, right));
}

}  // namespace

Atom aotAllocDouble(MethodEnv* env, double value) { return env->core()->allocDouble(value); }

Atom atomFromDouble(MethodEnv* env, double value) { return env->core()->doubleToAtom(value); }

#define AOT_DEFINE_COMPARISON(name, relation, A, B) \
  AotBool name(MethodEnv* env, A a, B b) { return compareOperands<relation>(env, a, b); }
AOT_COMPARISON_HELPERS(AOT_DEFINE_COMPARISON)
#undef AOT_DEFINE_COMPARISON

#define AOT_DEFINE_ADDITION(name, R, A, B) \
  R name(MethodEnv* env, A a, B b) { return addOperands<R>(env, a, b); }
AOT_ADDITION_HELPERS(AOT_DEFINE_ADDITION)
#undef AOT_DEFINE_ADDITION

AotBool aotInUint(MethodEnv* env, uint32_t name, Atom object) {
  return env->toplevel()->inOperator(atomFromUint(env, name), object) == kTrueAtom;
}

AotBool aotIntToBoolean(MethodEnv*, int32_t value) { return value != 0; }

int32_t aotObjectToInt(MethodEnv*, ScriptObject* object) { return atomToInt32(atomFromObject(object)); }

uint32_t aotObjectToUint(MethodEnv* env, ScriptObject* object) {
  return static_cast<uint32_t>(aotObjectToInt(env, object));
}

AotBool aotHasNext2(MethodEnv* env, Atom object, int32_t index, int32_t* indexOut, Atom* objectOut) {
  const bool more = env->hasNext(&object, &index);
  *objectOut = object;
  *indexOut = index;
  return more;
}

}  // namespace velmora
