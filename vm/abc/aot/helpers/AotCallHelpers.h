// The call helpers of compiled code: callproperty by multiname (entry
// helper, dispatch routine, invoke core), callstatic by method number,
// callsuper and the call of a function value. Every entry point is generated
// from the lists below over one template core, so each, twins included, is a
// function of its own that compiled code calls by its own address.
//
// An entry helper of a signature word is inline: a call whose receiver is
// an object of the VTable its caller's call site kept a plain direct call
// for (AotNameCache.h) is made where compiled code calls, the values going
// into the callee's call block as they are; every other call goes to the
// helper's out-of-line part, aotCallPropertySlow<suffix>. Values that come
// as aotValues made them (AotCompiledCalls.h) keep their C++ types, and a
// plain call of a callee whose C++ type takes exactly those types is a C++
// call of its function with the values: no block, no adapter.
//
// Invariant: a call whose name resolves to a method of the receiver's class
// goes to the callee's invoke core with the caller's native values (no
// boxing when the callee is compiled); every other call boxes the values as
// atoms and goes through the top level's call by binding. The receiver is
// checked (TypeError 1009 for a null, 1010 for undefined) before any value
// is converted.
//
// The value list: `values` points at one slot per value that `sig`
// describes, the receiver first (as the call site holds it), each in the
// native form of its code (AotCompiledCalls.h: aotValues builds one from
// typed C++ values). The phone's two unread argument words do not exist on
// this host.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "vm/abc/aot/helpers/AotNameCache.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/convention/AotEntryAdapter.h"
#include "vm/abc/aot/convention/AotTypeSignature.h"
#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/objects/ScriptObject.h"

namespace velmora {

class Multiname;
class Traits;

// Results and receivers take the native forms of AotValueKind (AotTypes.h):
// results Void, Atom, Object, String, Array, Number, Int, Uint, Boolean;
// receivers Object, Atom, Number, String, Int, Uint.

// The two signature forms: a word, or a nibble string.
#define AOT_CALL_SIG_Word ::velmora::AotTypeSignature
#define AOT_CALL_SIG_Long const uint8_t*

// ---- callproperty ----
// X(suffix, result kind, receiver form, signature form, the suffix whose code
// and contract it shares). aotCallProperty<suffix> takes the name of the
// index from the pool's name cache and dispatches as
// aotDispatchCall<suffix> does, which finds the name on the receiver and
// calls the invoke core of its result kind on the direct path; the entry
// helper keeps the binding for the receiver's VTable and, for a compiled
// callee whose values need no packing beyond moving them, the plan of the
// call (AotNameCache.h), so a repeated call neither looks up nor re-plans.
// Results of the general path: Atom and void as called; Object and Array
// the object (null for anything that is not an object); String the string
// (null for null and undefined, ToString otherwise); Number ToNumber; int
// and uint ToInt32 and ToUint32; Boolean 1 only for the true atom.
#define AOT_CALL_PROPERTY_HELPERS(X)                      \
  X(Void, Void, Object, Word, Void)                       \
  X(VoidAlt, Void, Object, Word, Void)                    \
  X(VoidOnAtom, Void, Atom, Word, VoidOnAtom)             \
  X(VoidLongSig, Void, Object, Long, VoidLongSig)         \
  X(Atom, Atom, Object, Word, Atom)                       \
  X(AtomAlt, Atom, Object, Word, Atom)                    \
  X(AtomOnAtom, Atom, Atom, Word, AtomOnAtom)             \
  X(AtomOnNumber, Atom, Number, Word, AtomOnNumber)       \
  X(String, String, Object, Word, String)                 \
  X(StringAlt, String, Object, Word, String)              \
  X(StringOnString, String, String, Word, StringOnString) \
  X(StringOnInt, String, Int, Word, StringOnInt)          \
  X(StringOnUint, String, Uint, Word, StringOnUint)       \
  X(StringLongSig, String, Object, Long, StringLongSig)   \
  X(Array, Array, Object, Word, Array)                    \
  X(ArrayAlt, Array, Object, Word, Array)                 \
  X(Object, Object, Object, Word, Object)                 \
  X(Number, Number, Object, Word, Number)                 \
  X(Int, Int, Object, Word, Int)                          \
  X(IntAlt, Int, Object, Word, Int)                       \
  X(Uint, Uint, Object, Word, Uint)                       \
  X(Boolean, Boolean, Object, Word, Boolean)

// ---- the call site's direct call, inline where compiled code calls ----
namespace aotcallsite {

// The VTable of an object receiver (null for null and every other value).
template <AotValueKind F>
inline VTable* objectVTableOf(AotValueNativeT<F> receiver) {
  if constexpr (F == AotValueKind::kObject) {
    return receiver ? receiver->vtable : nullptr;
  } else if constexpr (F == AotValueKind::kAtom) {
    return atomIsObject(receiver) ? static_cast<ScriptObject*>(atomPtr(receiver))->vtable : nullptr;
  } else {
    (void)receiver;
    return nullptr;
  }
}

// The receiver word of an object-form call, whose value 0 passes unchecked
// when it is that same object (found through its own VTable); 0 for the
// other forms.
template <AotValueKind F>
inline AotWord receiverWordOf(AotValueNativeT<F> receiver) {
  if constexpr (F == AotValueKind::kObject)
    return argumentSlotFromWord(reinterpret_cast<uintptr_t>(receiver));
  (void)receiver;
  return 0;
}

// The shape of a direct call (AotNameCache.h): sig, and the key: the result
// kind, and the receiver rule when value 0 is the receiver word itself.
inline constexpr uint32_t kReceiverOfCalleeKey = 0x100;
template <AotValueKind K>
inline uint64_t directCallShape(AotTypeSignature sig, const AotWord* values, AotWord receiverWord) {
  const bool receiverOfCallee = receiverWord != 0 && values[0] == receiverWord;
  return aotCallShape(sig, uint32_t(K) | (receiverOfCallee ? kReceiverOfCalleeKey : 0));
}

// A callee's word in the native form of a result kind, for every kind whose
// form needs no type (all but Object).
template <AotValueKind K>
inline AotValueNativeT<K> resultOfWord(AotWord w) {
  using Kind = AotValueKind;
  if constexpr (K == Kind::kVoid) {
    (void)w;
  } else if constexpr (K == Kind::kAtom) {
    return Atom(argumentSlotToWord(w));
  } else if constexpr (K == Kind::kString) {
    return reinterpret_cast<String*>(argumentSlotToWord(w));
  } else if constexpr (K == Kind::kArray) {
    return reinterpret_cast<ArrayObject*>(argumentSlotToWord(w));
  } else if constexpr (K == Kind::kNumber) {
    return argumentSlotToDouble(w);
  } else if constexpr (K == Kind::kInt) {
    return argumentSlotToInt(w);
  } else if constexpr (K == Kind::kUint) {
    return argumentSlotToUint(w);
  } else {
    static_assert(K == Kind::kBoolean, "an Object result needs its type");
    return argumentSlotToUint(w) != 0 ? 1 : 0;
  }
}

// Which entry helpers make the call inline: object receivers, results that
// need no type.
template <AotValueKind K, AotValueKind F>
inline constexpr bool kInlineCall = K != AotValueKind::kObject &&
                                    (F == AotValueKind::kObject || F == AotValueKind::kAtom);

// The direct call the caller's site keeps for this call (its index, the
// receiver's VTable, the shape), or null; its plan is for siteCallOf to
// check. Only a plain one when plain is kAotPlainCallShape, any when 0.
// (An object's VTable is never null, so a receiver that is an object has
// one.)
template <AotValueKind K, AotValueKind F>
inline const AotDirectCall* siteMatchOf(MethodEnv* env, uint32_t index, AotValueNativeT<F> receiver,
                                        AotTypeSignature sig, const AotWord* values, uint64_t plain) {
  if constexpr (F == AotValueKind::kObject) {
    if (!receiver) [[unlikely]]
      return nullptr;
  } else if constexpr (F == AotValueKind::kAtom) {
    if (!atomIsObject(receiver)) [[unlikely]]
      return nullptr;
  } else {
    return nullptr;
  }
  AotCallSites* sites = env->callSites();
  if (!sites) [[unlikely]]
    return nullptr;
  const AotCallSites::Site& site = sites->siteOf(index);
  const uint64_t shape = directCallShape<K>(sig, values, receiverWordOf<F>(receiver));
  if (site.index != index) [[unlikely]]
    return nullptr;
  if (!site.call.keptFor(objectVTableOf<F>(receiver), shape, plain)) [[unlikely]]
    return nullptr;
  return &site.call;
}

// The same with its plan checked: the call the site keeps for this call,
// or null.
template <AotValueKind K, AotValueKind F>
inline const AotDirectCall* siteCallOf(MethodEnv* env, uint32_t index, AotValueNativeT<F> receiver,
                                       AotTypeSignature sig, const AotWord* values, uint64_t plain) {
  const AotDirectCall* call = siteMatchOf<K, F>(env, index, receiver, sig, values, plain);
  if (!call || !call->planHolds()) [[unlikely]]
    return nullptr;
  return call;
}

// The plain call's entry: block holds the callee's environment and the
// values, filled by the caller; aotCallPlanned's stack check, the adapter.
template <AotValueKind K>
inline AotValueNativeT<K> enterPlain(const AotDirectCall& call, const AotWord* block) {
  const AotMethodEntry entry = call.plan.entry;
  aotStackCheckWith(call.plan.core, call.callee);
  return resultOfWord<K>(entry.adapter(entry.function, block));
}

// The plain call: the values as they are behind the callee's environment
// (the count comes from sig, which the plan was made for, so that a literal
// sig unrolls the copy).
template <AotValueKind K>
inline AotValueNativeT<K> callPlain(const AotDirectCall& call, AotTypeSignature sig, const AotWord* values) {
  AotWord block[kAotSignatureWordCodes + 1];
  block[0] = argumentSlotFromWord(reinterpret_cast<uintptr_t>(call.callee));
  aotCopyPlannedValues(block, uint32_t(aotSignatureWordCount(sig)), values);
  return enterPlain<K>(call, block);
}

// The C++ type of a compiled callee that a plain call of values of the
// types A with a result of kind K may enter directly.
template <AotValueKind K, class... A>
using TypedCallee = AotValueNativeT<K>(MethodEnv*, A...);

// Whether the plain call's callee has that C++ type: its adapter is the one
// made for the type (one function per type, so the same address).
template <AotValueKind K, class... A>
inline bool takesTyped(const AotDirectCall& call) {
  return call.plan.entry.adapter == aotEntryAdapter<TypedCallee<K, A...>>;
}

// Whether a call the site keeps (the site matched) may enter its callee
// with the values of the types A themselves: the native stack clear, the
// plan still good, the callee of that C++ type.
template <AotValueKind K, class... A>
inline bool entersTyped(const AotDirectCall& call) {
  if (!aotStackClear(call.plan.core)) [[unlikely]]
    return false;
  if (!call.planHolds()) [[unlikely]]
    return false;
  return takesTyped<K, A...>(call);
}

// The plain call of a callee that takes the values' C++ types, while the
// stack is clear: the function called with the values themselves, no block
// and no adapter; the result as the adapter's word would give it.
template <AotValueKind K, class... A, size_t... I>
inline AotValueNativeT<K> callTyped(const AotDirectCall& call,
                                    const std::array<AotWord, sizeof...(A)>& values,
                                    std::index_sequence<I...>) {
  using Result = AotValueNativeT<K>;
  const auto function = reinterpret_cast<TypedCallee<K, A...>*>(call.plan.entry.function);
  if constexpr (K == AotValueKind::kVoid) {
    function(call.callee, AotNativeValue<A>::fromWord(values[I])...);
  } else {
    const Result result = function(call.callee, AotNativeValue<A>::fromWord(values[I])...);
    return resultOfWord<K>(AotNativeValue<Result>::toWord(result));
  }
}

// The out-of-line part of an entry helper.
template <AotValueKind K, AotValueKind F>
using SlowCall = AotValueNativeT<K> (*)(MethodEnv*, uint32_t, AotValueNativeT<F>, AotTypeSignature,
                                        const AotWord*);

// An entry helper of a signature word: the plain call its call site keeps,
// else slow.
template <AotValueKind K, AotValueKind F>
inline AotValueNativeT<K> callBySite(MethodEnv* env, uint32_t index, AotValueNativeT<F> receiver,
                                     AotTypeSignature sig, const AotWord* values, SlowCall<K, F> slow) {
  if constexpr (kInlineCall<K, F>) {
    if (const AotDirectCall* call = siteCallOf<K, F>(env, index, receiver, sig, values, kAotPlainCallShape))
      return callPlain<K>(*call, sig, values);
  }
  return slow(env, index, receiver, sig, values);
}

// A typed call that the caller's site does not make as it is (call null
// when the site keeps none for it): slow when the site has no call or its
// plan no longer holds, else the plain call with its block (which checks
// the stack). Out of line and cold, so that where compiled code calls only
// the typed call's tests and the call itself are laid out; the values come
// one by one (W all AotWord), so that none is stored there for it.
template <AotValueKind K, AotValueKind F, AotTypeSignature Sig, SlowCall<K, F> Slow, class... W>
[[gnu::noinline, gnu::cold]] AotValueNativeT<K> callByTypedSiteMiss(MethodEnv* env, uint32_t index,
                                                                    AotValueNativeT<F> receiver,
                                                                    const AotDirectCall* call, W... values) {
  if (!call || !call->planHolds()) {
    const AotWord words[] = {values...};
    return Slow(env, index, receiver, Sig, words);
  }
  const AotWord block[] = {argumentSlotFromWord(reinterpret_cast<uintptr_t>(call->callee)), values...};
  return enterPlain<K>(*call, block);
}

// The same for the typed list of Sig (A the values' C++ types): a callee
// that takes those types is called with the values themselves while the
// stack is clear (else callByTypedSiteMiss's plain call checks it). Where
// compiled code calls there are only the tests of the site and of
// entersTyped, and the call. The values are read from the list once and go
// to the miss by value, so that the caller's list never has to be in memory
// and the values stay in registers on the way to the callee; no call comes
// between reading the call site and calling the callee, so nothing it read
// has to be saved.
template <AotValueKind K, AotValueKind F, AotTypeSignature Sig, SlowCall<K, F> Slow, class... A, size_t... I>
inline AotValueNativeT<K> callBySiteTyped(MethodEnv* env, uint32_t index, AotValueNativeT<F> receiver,
                                          AotTypeSignature sig, const AotWord* list,
                                          std::index_sequence<I...>) {
  static_assert(sizeof...(A) != 0, "the values begin with the receiver");
  if constexpr (!kInlineCall<K, F>) {
    return Slow(env, index, receiver, sig, list);
  } else {
    if (sig != Sig) return callBySite<K, F>(env, index, receiver, sig, list, Slow);
    const std::array<AotWord, sizeof...(A)> values{list[I]...};
    const AotDirectCall* call =
        siteMatchOf<K, F>(env, index, receiver, sig, values.data(), kAotPlainCallShape);
    if (!call || !entersTyped<K, A...>(*call)) [[unlikely]]
      return callByTypedSiteMiss<K, F, Sig, Slow>(env, index, receiver, call, values[I]...);
    return callTyped<K, A...>(*call, values, std::index_sequence_for<A...>{});
  }
}

}  // namespace aotcallsite

#define AOT_DECLARE_CALL_PROPERTY_ENTRY_Word(suffix, rk, rf)                                               \
  AotValueNativeT<AotValueKind::k##rk> aotCallPropertySlow##suffix(                                        \
      MethodEnv* env, uint32_t index, AotValueNativeT<AotValueKind::k##rf> receiver, AotTypeSignature sig, \
      const AotWord* values);                                                                              \
  inline AotValueNativeT<AotValueKind::k##rk> aotCallProperty##suffix(                                     \
      MethodEnv* env, uint32_t index, AotValueNativeT<AotValueKind::k##rf> receiver, AotTypeSignature sig, \
      const AotWord* values) {                                                                             \
    return aotcallsite::callBySite<AotValueKind::k##rk, AotValueKind::k##rf>(                              \
        env, index, receiver, sig, values, &aotCallPropertySlow##suffix);                                  \
  }                                                                                                        \
  template <AotTypeSignature Sig, class... A>                                                              \
  inline AotValueNativeT<AotValueKind::k##rk> aotCallProperty##suffix(                                     \
      MethodEnv* env, uint32_t index, AotValueNativeT<AotValueKind::k##rf> receiver, AotTypeSignature sig, \
      AotTypedValues<Sig, A...> values) {                                                                  \
    return aotcallsite::callBySiteTyped<AotValueKind::k##rk, AotValueKind::k##rf, Sig,                     \
                                        &aotCallPropertySlow##suffix, A...>(                               \
        env, index, receiver, sig, values, std::index_sequence_for<A...>{});                               \
  }
#define AOT_DECLARE_CALL_PROPERTY_ENTRY_Long(suffix, rk, rf)                                             \
  AotValueNativeT<AotValueKind::k##rk> aotCallProperty##suffix(                                          \
      MethodEnv* env, uint32_t index, AotValueNativeT<AotValueKind::k##rf> receiver, const uint8_t* sig, \
      const AotWord* values);
#define AOT_DECLARE_CALL_PROPERTY(suffix, rk, rf, sf, same)                                         \
  AOT_DECLARE_CALL_PROPERTY_ENTRY_##sf(suffix, rk, rf) AotValueNativeT<AotValueKind::k##rk>         \
      aotDispatchCall##suffix(MethodEnv* env, const Multiname* name,                                \
                              AotValueNativeT<AotValueKind::k##rf> receiver, AOT_CALL_SIG_##sf sig, \
                              const AotWord* values);
AOT_CALL_PROPERTY_HELPERS(AOT_DECLARE_CALL_PROPERTY)
#undef AOT_DECLARE_CALL_PROPERTY
#undef AOT_DECLARE_CALL_PROPERTY_ENTRY_Word
#undef AOT_DECLARE_CALL_PROPERTY_ENTRY_Long

// ---- invoke cores ----
// X(suffix, result kind, signature form): aotInvoke<suffix>(callee env, sig,
// values). A compiled callee is entered with the values moved from their
// codes' types to its declared types (no boxing where they match); any
// other callee gets a native argument area through its entry. Both check
// the argument count (ArgumentError 1063 naming the method) before it runs.
// Results: Object is the callee's object (its pointer for a class type, the
// object of an atom result, null otherwise); the other kinds as the
// general path above, int and uint words passing unchanged between the two.
#define AOT_INVOKE_CORES(X)      \
  X(Void, Void, Word)            \
  X(Atom, Atom, Word)            \
  X(Object, Object, Word)        \
  X(String, String, Word)        \
  X(Array, Array, Word)          \
  X(Number, Number, Word)        \
  X(Int, Int, Word)              \
  X(Uint, Uint, Word)            \
  X(Boolean, Boolean, Word)      \
  X(AtomLongSig, Atom, Long)     \
  X(StringLongSig, String, Long) \
  X(VoidLongSig, Void, Long)

#define AOT_DECLARE_INVOKE_CORE(suffix, rk, sf)                                                    \
  AotValueNativeT<AotValueKind::k##rk> aotInvoke##suffix(MethodEnv* callee, AOT_CALL_SIG_##sf sig, \
                                                         const AotWord* values);
AOT_INVOKE_CORES(AOT_DECLARE_INVOKE_CORE)
#undef AOT_DECLARE_INVOKE_CORE

// ---- callstatic ----
// X(suffix, result kind, invoke core, signature form): aotCallStatic<suffix>(env, method number of env's
// own block, sig, values) calls entry i of the block's method table through
// the core. No receiver check: a compiled callee checks its own.
#define AOT_CALL_STATIC_HELPERS(X)   \
  X(Atom, Atom, Atom, Word)          \
  X(Object, Object, Object, Word)    \
  X(String, String, String, Word)    \
  X(Array, Array, Array, Word)       \
  X(Number, Number, Number, Word)    \
  X(Int, Int, Int, Word)             \
  X(Uint, Uint, Uint, Word)          \
  X(Boolean, Boolean, Boolean, Word) \
  X(LongSig, Atom, AtomLongSig, Long)

#define AOT_DECLARE_CALL_STATIC(suffix, rk, core, sf)                                         \
  AotValueNativeT<AotValueKind::k##rk> aotCallStatic##suffix(MethodEnv* env, uint32_t method, \
                                                             AOT_CALL_SIG_##sf sig, const AotWord* values);
AOT_CALL_STATIC_HELPERS(AOT_DECLARE_CALL_STATIC)
#undef AOT_DECLARE_CALL_STATIC

// ---- callsuper and function values ----
// The values as atoms to MethodEnv::callSuper (ReferenceError 1070 for a
// name the base class lacks, 1077 for a setter alone, TypeError 1006 for a
// value that is no function); aotCallSuper discards the result.
void aotCallSuper(MethodEnv* env, uint32_t index, AotTypeSignature sig, const AotWord* values);
Atom aotCallSuperAlt(MethodEnv* env, uint32_t index, AotTypeSignature sig, const AotWord* values);
// f called with the values as atoms (the receiver is `this`). TypeError 1006
// naming "value" for a null f (or an f atom that is no object) before any
// value is converted; an object that is no function raises it from call.
Atom aotCallValue(MethodEnv* env, ScriptObject* f, AotTypeSignature sig, const AotWord* values);
Atom aotCallValueAlt(MethodEnv* env, Atom f, AotTypeSignature sig, const AotWord* values);

// ---- the list of entry points ----
// Every call helper compiled code may name, with its address and the entry
// whose code and contract it shares (itself unless it is a twin); made from
// the lists above.
struct AotCallEntryPoint {
  std::string_view name;
  AotFunction address;
  std::string_view sameAs;
};
extern const std::span<const AotCallEntryPoint> kAotCallEntryPoints;

}  // namespace velmora
