// The call helpers: one template each for the entry helper, the dispatch
// routine, the invoke core and the callstatic helper, instantiated for every
// row of the lists in the header.
//
// Invariant: scratch memory (argument areas, atom arrays) is taken through
// AOT_SCRATCH_WORDS, so whatever goes to the collector's stack memory is
// given back on return and while an exception passes.
#include "vm/abc/aot/helpers/AotCallHelpers.h"

#include "vm/abc/BoxedEntry.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/MethodSignature.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotNameCache.h"
#include "vm/abc/aot/helpers/AotOperatorHelpers.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/BuiltinType.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace {

using Kind = AotValueKind;
using Form = AotValueKind;

using namespace aotsig;  // the two signature forms

// ---- result kinds ----

// The type a compiled callee's result is converted to for the kind; for
// Object the callee's own return type, so that nothing is converted.
template <Kind K>
Traits* expectedTraits(AvmCore* core, const MethodSignatureRecord* ms) {
  Traits* const* builtin = core->builtinTraits().traits;
  switch (K) {
    case Kind::kVoid:
      return builtin[kBuiltinVoid];
    case Kind::kAtom:
      return nullptr;
    case Kind::kObject:
      return ms->returnTraits;
    case Kind::kString:
      return builtin[kBuiltinString];
    case Kind::kArray:
      return builtin[kBuiltinArray];
    case Kind::kNumber:
      return builtin[kBuiltinNumber];
    case Kind::kInt:
      return builtin[kBuiltinInt];
    case Kind::kUint:
      return builtin[kBuiltinUint];
    case Kind::kBoolean:
      return builtin[kBuiltinBoolean];
  }
  return nullptr;
}

// The object a word of the type holds: an atom's object, a class type's
// pointer, none for the numeric, Boolean, String and Namespace types.
ScriptObject* objectOfWord(AotWord w, const Traits* t) {
  const Atom a = argumentSlotToWord(w);
  const uint8_t type = t ? t->builtinType : uint8_t(kBuiltinAny);
  if (aotIsClassType(type)) return reinterpret_cast<ScriptObject*>(a);
  return type == kBuiltinAny || type == kBuiltinObject || type == kBuiltinVoid ? atomObjectOrNull(a)
                                                                               : nullptr;
}

// A compiled callee's word, already in the native form of expectedTraits<K>.
template <Kind K>
AotValueNativeT<K> fromWord(AotWord w, const Traits* form) {
  if constexpr (K == Kind::kObject) {
    return objectOfWord(w, form);
  } else {
    (void)form;
    return aotcallsite::resultOfWord<K>(w);
  }
}

// An atom result in the kind's native form.
template <Kind K>
AotValueNativeT<K> fromAtom(MethodEnv* env, Atom a) {
  if constexpr (K == Kind::kVoid) {
    (void)env, (void)a;
  } else if constexpr (K == Kind::kAtom) {
    return a;
  } else if constexpr (K == Kind::kObject) {
    return atomObjectOrNull(a);
  } else if constexpr (K == Kind::kArray) {
    return static_cast<ArrayObject*>(atomObjectOrNull(a));
  } else if constexpr (K == Kind::kString) {
    if (atomIsNullOrUndefined(a)) return nullptr;
    return atomIsString(a) ? static_cast<String*>(atomPtr(a)) : atomToString(env->core(), a);
  } else if constexpr (K == Kind::kNumber) {
    return atomToNumber(a);
  } else if constexpr (K == Kind::kInt) {
    return atomToInt32(a);
  } else if constexpr (K == Kind::kUint) {
    return atomToUint32(a);
  } else {
    return a == kTrueAtom ? 1 : 0;
  }
}

MethodSignatureRecord* resolvedSignature(MethodEnv* env) {
  MethodInfo* method = env->method();
  if (!method->hasFlag(MethodInfo::RESOLVED)) method->resolveSignature(env->toplevel());
  return method->getMethodSignature(env->toplevel());
}

// ---- the three layers ----

template <Kind K, class Sig>
AotValueNativeT<K> invoke(MethodEnv* callee, Sig sig, const AotWord* values) {
  MethodSignatureRecord* ms = resolvedSignature(callee);
  if (aotCompiledEntry(callee->method())) {
    Traits* expected = expectedTraits<K>(callee->core(), ms);
    return fromWord<K>(callCompiled(callee, expected, sig, values), expected);
  }
  AOT_SCRATCH_WORDS(area, callee->core()->gc(), areaBytes(sig, callee) / kArgumentSlotBytes);
  const int32_t argc = toArea(area.data(), sig, callee, values);
  MethodInfo::checkArgumentCount(callee, argc);
  const ArgumentSlot result = callee->call(argc, area.data());
  return fromAtom<K>(callee, boxResult(callee, result, ms->returnTraits));
}

template <Form F>
Atom receiverAtom(MethodEnv* env, AotValueNativeT<F> receiver) {
  if constexpr (F == Form::kAtom) {
    (void)env;
    return receiver;
  } else {
    return aotToAtom(env, receiver);
  }
}

using aotcallsite::directCallShape;
using aotcallsite::objectVTableOf;
using aotcallsite::receiverWordOf;

// A kept direct call. What is read of it after the callee returns is read
// before: the callee may replace it (a call by the same name on a receiver
// of another VTable).
template <Kind K>
AotValueNativeT<K> callDirect(const AotDirectCall& call, AotTypeSignature sig, const AotWord* values) {
  Traits* const expected = call.plan.expected;
  return fromWord<K>(aotCallPlanned(call.callee, call.plan, sig, values), expected);
}

// The direct call the entry keeps for a callee found on a receiver of the
// VTable, with sig and the shape of the call; made and kept when the call
// allows a plan, else null.
template <Kind K>
const AotDirectCall* directCallFor(AotNameEntry* entry, VTable* vtable, MethodEnv* callee,
                                   AotTypeSignature sig, uint64_t shape) {
  if (entry->call.holdsFor(vtable, shape, 0)) return &entry->call;
  MethodSignatureRecord* ms = resolvedSignature(callee);
  AotDirectCall made{vtable, callee, callee->method(), shape, {}};
  const bool receiverOfCallee = ((shape >> 32) & aotcallsite::kReceiverOfCalleeKey) != 0;
  if (!aotMakeCallPlan(callee, expectedTraits<K>(callee->core(), ms), sig, receiverOfCallee, made.plan))
    return nullptr;
  if (made.plan.plain) made.shape |= kAotPlainCallShape;
  aotNameKeepCall(callee, entry, made);
  return &entry->call;
}

// A direct call by a cached name on a receiver of the VTable: the kept
// call, else the invoke core.
template <Kind K>
AotValueNativeT<K> invokeByName(AotNameEntry* entry, VTable* vtable, MethodEnv* callee, AotTypeSignature sig,
                                const AotWord* values, AotWord receiverWord) {
  const uint64_t shape = directCallShape<K>(sig, values, receiverWord);
  if (const AotDirectCall* call = directCallFor<K>(entry, vtable, callee, sig, shape))
    return callDirect<K>(*call, sig, values);
  return invoke<K>(callee, sig, values);
}
template <Kind K>
AotValueNativeT<K> invokeByName(AotNameEntry*, VTable*, MethodEnv* callee, const uint8_t* sig,
                                const AotWord* values, AotWord) {
  return invoke<K>(callee, sig, values);
}

// entry: the cached name of an entry helper, whose binding it keeps; null
// for a dispatch routine, which looks the binding up.
template <Kind K, Form F, class Sig>
AotValueNativeT<K> dispatch(MethodEnv* env, AotNameEntry* entry, const Multiname* name,
                            AotValueNativeT<F> receiver, Sig sig, const AotWord* values) {
  const Atom object = receiverAtom<F>(env, receiver);
  VTable* vtable = aotReceiverVTable(env, object);
  const Binding binding =
      entry ? aotNameBinding(env, entry, vtable) : env->toplevel()->lookupBinding(vtable->traits, name);
  if (bindingKind(binding) == kBindMethod) {
    MethodEnv* callee = vtable->methodAt(bindingId(binding));
    if (!entry) return invoke<K>(callee, sig, values);
    return invokeByName<K>(entry, vtable, callee, sig, values, receiverWordOf<F>(receiver));
  }
  Toplevel* toplevel = env->toplevel();
  const size_t count = codeCount(sig);
  AOT_SCRATCH_WORDS(atoms, env->core()->gc(), count);
  toAtoms(atoms.atoms(), sig, env, values);
  const Atom result =
      toplevel->callPropertyByBinding(object, name, int32_t(count) - 1, atoms.atoms(), vtable, binding);
  return fromAtom<K>(env, result);
}

// The values as atoms to call, which gets (argc, atoms) with the receiver
// first.
template <class Call>
Atom callWithAtoms(MethodEnv* env, AotTypeSignature sig, const AotWord* values, Call call) {
  const size_t count = aotSignatureCount(sig);
  AOT_SCRATCH_WORDS(atoms, env->core()->gc(), count);
  aotArgsToAtoms(atoms.atoms(), sig, env, values);
  return call(int32_t(count) - 1, atoms.atoms());
}

MethodEnv* staticCallee(MethodEnv* env, uint32_t method) {
  AbcEnv* abcEnv = env->abcEnv();
  MethodEnv* callee = abcEnv ? abcEnv->methodAt(method) : nullptr;
  if (!callee) throwVmError(env->core(), env->toplevel(), ErrorClass::kVerifyError, kCorruptByteCode);
  return callee;
}

// The entry helpers' out-of-line part. An object receiver goes to the
// direct call that the caller's call site keeps for its VTable (what the
// inline part does for the plain calls of the kinds it takes); failing
// that, the name's entry gives the callee and the call, which the call site
// then keeps. Every other receiver, and a name that is no method, takes the
// dispatch.
template <Kind K, Form F, class Sig>
AotValueNativeT<K> callByNameSlow(MethodEnv* env, uint32_t index, AotValueNativeT<F> receiver, Sig sig,
                                  const AotWord* values) {
  if constexpr (std::is_same_v<Sig, AotTypeSignature>) {
    if (const AotDirectCall* call = aotcallsite::siteCallOf<K, F>(env, index, receiver, sig, values, 0))
      return callDirect<K>(*call, sig, values);
    if (VTable* vtable = objectVTableOf<F>(receiver)) {
      const uint64_t shape = directCallShape<K>(sig, values, receiverWordOf<F>(receiver));
      AotNameEntry* entry = aotNameEntry(env, index);
      const Binding binding = aotNameBinding(env, entry, vtable);
      if (bindingKind(binding) == kBindMethod) {
        MethodEnv* callee = vtable->methodAt(bindingId(binding));
        const AotDirectCall* call = directCallFor<K>(entry, vtable, callee, sig, shape);
        if (!call) return invoke<K>(callee, sig, values);
        aotKeepCallSite(env, index, *call);
        return callDirect<K>(*call, sig, values);
      }
      return dispatch<K, F>(env, entry, &entry->name, receiver, sig, values);
    }
  }
  AotNameEntry* entry = aotNameEntry(env, index);
  return dispatch<K, F>(env, entry, &entry->name, receiver, sig, values);
}

}  // namespace

// The out-of-line function of an entry helper: the slow part of an inline
// one, the whole of a nibble-string one.
#define AOT_CALL_PROPERTY_OUT_OF_LINE_Word(suffix) aotCallPropertySlow##suffix
#define AOT_CALL_PROPERTY_OUT_OF_LINE_Long(suffix) aotCallProperty##suffix
#define AOT_DEFINE_CALL_PROPERTY(suffix, rk, rf, sf, same)                                                   \
  AotValueNativeT<AotValueKind::k##rk> aotDispatchCall##suffix(                                              \
      MethodEnv* env, const Multiname* name, AotValueNativeT<AotValueKind::k##rf> receiver,                  \
      AOT_CALL_SIG_##sf sig, const AotWord* values) {                                                        \
    return dispatch<AotValueKind::k##rk, AotValueKind::k##rf>(env, nullptr, name, receiver, sig, values);    \
  }                                                                                                          \
  AotValueNativeT<AotValueKind::k##rk> AOT_CALL_PROPERTY_OUT_OF_LINE_##sf(suffix)(                           \
      MethodEnv * env, uint32_t index, AotValueNativeT<AotValueKind::k##rf> receiver, AOT_CALL_SIG_##sf sig, \
      const AotWord* values) {                                                                               \
    return callByNameSlow<AotValueKind::k##rk, AotValueKind::k##rf>(env, index, receiver, sig, values);      \
  }
AOT_CALL_PROPERTY_HELPERS(AOT_DEFINE_CALL_PROPERTY)
#undef AOT_DEFINE_CALL_PROPERTY
#undef AOT_CALL_PROPERTY_OUT_OF_LINE_Word
#undef AOT_CALL_PROPERTY_OUT_OF_LINE_Long

#define AOT_DEFINE_INVOKE_CORE(suffix, rk, sf)                                                     \
  AotValueNativeT<AotValueKind::k##rk> aotInvoke##suffix(MethodEnv* callee, AOT_CALL_SIG_##sf sig, \
                                                         const AotWord* values) {                  \
    return invoke<AotValueKind::k##rk>(callee, sig, values);                                       \
  }
AOT_INVOKE_CORES(AOT_DEFINE_INVOKE_CORE)
#undef AOT_DEFINE_INVOKE_CORE

#define AOT_DEFINE_CALL_STATIC(suffix, rk, core, sf)                                                         \
  AotValueNativeT<AotValueKind::k##rk> aotCallStatic##suffix(MethodEnv* env, uint32_t method,                \
                                                             AOT_CALL_SIG_##sf sig, const AotWord* values) { \
    return aotInvoke##core(staticCallee(env, method), sig, values);                                          \
  }
AOT_CALL_STATIC_HELPERS(AOT_DEFINE_CALL_STATIC)
#undef AOT_DEFINE_CALL_STATIC

Atom aotCallSuperAlt(MethodEnv* env, uint32_t index, AotTypeSignature sig, const AotWord* values) {
  Multiname name;
  aotMultiname(env, index, name);
  return callWithAtoms(env, sig, values,
                       [&](int32_t argc, Atom* atoms) { return env->callSuper(&name, argc, atoms); });
}

void aotCallSuper(MethodEnv* env, uint32_t index, AotTypeSignature sig, const AotWord* values) {
  aotCallSuperAlt(env, index, sig, values);
}

Atom aotCallValue(MethodEnv* env, ScriptObject* f, AotTypeSignature sig, const AotWord* values) {
  if (!f) env->toplevel()->throwTypeErrorForName(kNotAFunction, "value");
  return callWithAtoms(env, sig, values, [f](int32_t argc, Atom* atoms) { return f->call(argc, atoms); });
}

Atom aotCallValueAlt(MethodEnv* env, Atom f, AotTypeSignature sig, const AotWord* values) {
  if (!atomIsObject(f)) env->toplevel()->throwTypeErrorForName(kNotAFunction, "value");
  return aotCallValue(env, static_cast<ScriptObject*>(atomPtr(f)), sig, values);
}

// ---- the list of entry points ----

// The names as view literals, so the table is filled at load time like the
// addresses (no length is counted at start-up).
using namespace std::string_view_literals;
#define AOT_ENTRY_ROW(fn, same) {#fn ""sv, reinterpret_cast<AotFunction>(&fn), #same ""sv},
// An entry helper of a signature word is also a template over typed value
// lists: the row takes the function of plain slots.
#define AOT_ENTRY_HELPER(suffix, rk, rf, sf)                                                           \
  static_cast<AotValueNativeT<AotValueKind::k##rk> (*)(                                                \
      MethodEnv*, uint32_t, AotValueNativeT<AotValueKind::k##rf>, AOT_CALL_SIG_##sf, const AotWord*)>( \
      &aotCallProperty##suffix)
#define AOT_PROPERTY_ROWS(suffix, rk, rf, sf, same)                                                     \
  {"aotCallProperty" #suffix ""sv, reinterpret_cast<AotFunction>(AOT_ENTRY_HELPER(suffix, rk, rf, sf)), \
   "aotCallProperty" #same ""sv},                                                                       \
      AOT_ENTRY_ROW(aotDispatchCall##suffix, aotDispatchCall##same)
#define AOT_INVOKE_ROWS(suffix, rk, sf) AOT_ENTRY_ROW(aotInvoke##suffix, aotInvoke##suffix)
#define AOT_STATIC_ROWS(suffix, rk, core, sf) AOT_ENTRY_ROW(aotCallStatic##suffix, aotCallStatic##suffix)

const AotCallEntryPoint kCallEntryPoints[] = {
    AOT_CALL_PROPERTY_HELPERS(AOT_PROPERTY_ROWS) AOT_INVOKE_CORES(AOT_INVOKE_ROWS)
        AOT_CALL_STATIC_HELPERS(AOT_STATIC_ROWS) AOT_ENTRY_ROW(aotCallSuper, aotCallSuper)
            AOT_ENTRY_ROW(aotCallSuperAlt, aotCallSuper) AOT_ENTRY_ROW(aotCallValue, aotCallValue)
                AOT_ENTRY_ROW(aotCallValueAlt, aotCallValue)};
constinit const std::span<const AotCallEntryPoint> kAotCallEntryPoints(kCallEntryPoints);

#undef AOT_ENTRY_ROW
#undef AOT_PROPERTY_ROWS
#undef AOT_ENTRY_HELPER
#undef AOT_INVOKE_ROWS
#undef AOT_STATIC_ROWS

}  // namespace velmora
