// Calls into compiled code: the conversions of values between the native
// forms that type-signature codes and declared types give them, the entry
// thunks of compiled methods, the packers that build a call block for the
// entry adapter (defaults, the rest or `arguments` Array, ArgumentError
// #1063) and the converters of results.
//
// Invariant: a value is one 64-bit slot whatever its type (ArgumentArea.h),
// so slot i of a value list is value i; an atom that points at an
// AtomHolder's own double (a stack double) never leaves the routine that
// made it: it becomes an integer atom or a collected double first.
#pragma once

#include <alloca.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "vm/abc/MethodInfo.h"
#include "vm/abc/aot/convention/AotAbcDescriptor.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotTypeSignature.h"
#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/values/Atom.h"

namespace gc {
class GC;
}

namespace velmora {

class ClassClosure;
class Toplevel;
class Traits;

// ---- holders and the two value conversions by type ----

// Room for one double and one atom; a double atom may point at `number`.
struct AtomHolder {
  alignas(8) double number = 0;
  Atom atom = kUndefinedAtom;

  bool holdsStackDouble() const;
};

// The atom of a one-word native value of the type (null: the word is an
// atom already), stored in holder.atom and returned. int and uint values
// outside the integer-atom range become a stack double.
Atom boxNativeValue(AtomHolder& holder, AotWord word, Traits* traits);
// The native word of the type for holder.atom (TypeError #1034 where the
// value cannot be of the type).
AotWord unboxNativeValue(AtomHolder& holder, Toplevel* toplevel, Traits* traits);

// Whether values of the builtin type are untagged pointers that a
// coercion checks by a subtype test (the class and interface types).
bool aotIsClassType(uint8_t builtinType);
// The builtin type by which a value of the code is boxed (kBuiltinAny for `*`).
uint8_t aotBuiltinTypeOfCode(AotTypeCode code);
// One value of the code as an atom that may be stored anywhere.
Atom aotValueToAtom(AvmCore* core, AotWord word, AotTypeCode code);

// ---- argument areas ----

// Bytes of the callee's native argument area for the values of the list.
size_t aotAreaSize(AotTypeSignature sig, MethodEnv* env);
size_t aotAreaSizeLongSig(const uint8_t* sig, MethodEnv* env);
// Fills the callee env's area from the values (receiver first, each in the
// native form of its code); returns the count of values after the receiver.
// Values beyond the declared parameters arrive as atoms; no count check.
int32_t aotArgsToArea(AotWord* area, AotTypeSignature sig, MethodEnv* env, const AotWord* values);
int32_t aotArgsToAreaLongSig(AotWord* area, const uint8_t* sig, MethodEnv* env, const AotWord* values);
// Every value of the list as an atom; returns the count of values.
size_t aotArgsToAtoms(Atom* atoms, AotTypeSignature sig, MethodEnv* env, const AotWord* values);
size_t aotArgsToAtomsLongSig(Atom* atoms, const uint8_t* sig, MethodEnv* env, const AotWord* values);
// Codes in the list (the receiver's included).
size_t aotSignatureCount(AotTypeSignature sig);
size_t aotSignatureCountLongSig(const uint8_t* sig);

// ---- call blocks, packers and converters ----

// Bytes of a method's call block: the environment, the receiver, each
// declared parameter and, with NEED_ARGUMENTS or NEED_REST, the Array.
size_t aotBlockSize(MethodInfo* method);

// (callee result word, expected type, callee env) -> the word in the
// expected type's native form.
using AotResultConverter = AotWord (*)(AotWord result, Traits* expected, MethodEnv* env);
AotWord aotConvertNumberResult(AotWord result, Traits* expected, MethodEnv* env);
AotWord aotConvertWordResult(AotWord result, Traits* expected, MethodEnv* env);
AotWord aotConvertWordResultToNumber(AotWord result, Traits* expected, MethodEnv* env);
// The entry a call takes for a callee returning a double: results travel in
// one 64-bit word here, so no register shuffle stands before the converter.
inline constexpr auto& aotConvertDoubleResult = aotConvertNumberResult;

// Fill block (aotBlockSize bytes) for the callee env from a native argument
// area of argc arguments, from values described by a signature word, or by
// a nibble string; return the converter of the callee's result to the
// expected type, or null when the word needs none. ArgumentError #1063 for
// a count outside the callee's range, before anything runs.
AotResultConverter aotPackFromArea(MethodEnv* env, Traits* expected, int32_t argc, const AotWord* area,
                                   AotWord* block);
AotResultConverter aotPackFromSig(MethodEnv* env, Traits* expected, AotTypeSignature sig,
                                  const AotWord* values, AotWord* block);
AotResultConverter aotPackFromLongSig(MethodEnv* env, Traits* expected, const uint8_t* sig,
                                      const AotWord* values, AotWord* block);

// The compiled function and adapter of a COMPILED method (from its block's
// descriptor); null when the method has none.
const AotMethodEntry* aotCompiledEntry(const MethodInfo* method);

// ---- planned calls ----

// How a call of one compiled callee with values of one signature word is
// packed when nothing beyond moving the values is needed: the callee's
// entry, the converter of its result to `expected`, the count of values
// (receiver included) and which of them change form on the way in (bit i
// for value i); every other value is the callee's word already.
struct AotCallPlan {
  AotMethodEntry entry;  // the callee's function and adapter
  AotResultConverter convert;
  Traits* expected;
  AvmCore* core;  // the callee's, whose stack limits the call checks
  uint32_t count;
  uint32_t moves;
  bool plain;  // no value moves and the result needs no converter
};

// A plan for the callee env with the values of sig converted to expected,
// or false where the call needs the full packing (no compiled function or
// the no-body stub, a rest or `arguments` Array, a count other than the
// declared parameters).
// receiverOfCallee: value 0 is an object whose VTable holds env, so a
// class-typed receiver passes as it is.
[[nodiscard]] bool aotMakeCallPlan(MethodEnv* env, Traits* expected, AotTypeSignature sig,
                                   bool receiverOfCallee, AotCallPlan& plan);
// Moves the values the plan marks into block (block[1 + i] for value i).
void aotMovePlannedValues(MethodEnv* env, const AotCallPlan& plan, AotTypeSignature sig,
                          const AotWord* values, AotWord* block);
// Fills block[1 + i] with values[i] for the count values (at most eight),
// one by one (a library copy costs more).
inline void aotCopyPlannedValues(AotWord* block, uint32_t count, const AotWord* values) {
  // The receiver and one argument at most, the most common calls, without
  // the switch's jump.
  if (count <= 2) {
    block[1] = values[0];
    if (count == 2) block[2] = values[1];
    return;
  }
  switch (count) {
    case 8:
      block[8] = values[7];
      [[fallthrough]];
    case 7:
      block[7] = values[6];
      [[fallthrough]];
    case 6:
      block[6] = values[5];
      [[fallthrough]];
    case 5:
      block[5] = values[4];
      [[fallthrough]];
    case 4:
      block[4] = values[3];
      [[fallthrough]];
    case 3:
      block[3] = values[2];
      [[fallthrough]];
    case 2:
      block[2] = values[1];
      [[fallthrough]];
    case 1:
      block[1] = values[0];
      [[fallthrough]];
    default:
      break;
  }
}
// Calls the callee by the plan made for it and sig: the same values, the
// same stack check and the same result as aotCallCompiled. The plan is read
// before the callee runs, which may replace a kept one. Inline for a plain
// plan; aotCallPlannedWithMoves does the rest.
AotWord aotCallPlannedWithMoves(MethodEnv* env, const AotCallPlan& plan, AotTypeSignature sig,
                                const AotWord* values);
inline AotWord aotCallPlanned(MethodEnv* env, const AotCallPlan& plan, AotTypeSignature sig,
                              const AotWord* values) {
  if (!plan.plain) [[unlikely]]
    return aotCallPlannedWithMoves(env, plan, sig, values);
  AotWord block[kAotSignatureWordCodes + 1];
  block[0] = argumentSlotFromWord(reinterpret_cast<uintptr_t>(env));
  aotCopyPlannedValues(block, plan.count, values);
  const AotMethodEntry& entry = plan.entry;
  // aotEnterCompiled's entry without its no-body test, which the plan made.
  aotStackCheckWith(plan.core, env);
  return entry.adapter(entry.function, block);
}

// The entry of compiled methods: packs the area, enters the function and
// gives back its result word; the Number form expects a Number result.
ArgumentSlot aotCompiledThunk(MethodEnv* env, int32_t argc, ArgumentSlot* area);
ArgumentSlot aotCompiledThunkNumber(MethodEnv* env, int32_t argc, ArgumentSlot* area);
// The entry of a compiled activation initializer. Such a method has no id of
// its own in the block's method table, but every one has the C++ type
// Atom(MethodEnv*, ScriptObject* activation): the thunk calls the method's
// function with the receiver slot's object.
ArgumentSlot aotActivationInitThunk(MethodEnv* env, int32_t argc, ArgumentSlot* area);

// Calls the callee env's compiled function with values described by sig
// (word or nibble string), converting its result to expected. The typed
// path of the call helpers and of the construction helpers.
AotWord aotCallCompiled(MethodEnv* env, Traits* expected, AotTypeSignature sig, const AotWord* values);
AotWord aotCallCompiledLongSig(MethodEnv* env, Traits* expected, const uint8_t* sig, const AotWord* values);

// The two signature forms under one overloaded name each, so that a helper
// template over the form serves the short and the long signature alike.
namespace aotsig {
inline size_t codeCount(AotTypeSignature sig) { return aotSignatureCount(sig); }
inline size_t codeCount(const uint8_t* sig) { return aotSignatureCountLongSig(sig); }
inline size_t areaBytes(AotTypeSignature sig, MethodEnv* env) { return aotAreaSize(sig, env); }
inline size_t areaBytes(const uint8_t* sig, MethodEnv* env) { return aotAreaSizeLongSig(sig, env); }
inline int32_t toArea(AotWord* area, AotTypeSignature sig, MethodEnv* env, const AotWord* values) {
  return aotArgsToArea(area, sig, env, values);
}
inline int32_t toArea(AotWord* area, const uint8_t* sig, MethodEnv* env, const AotWord* values) {
  return aotArgsToAreaLongSig(area, sig, env, values);
}
inline size_t toAtoms(Atom* atoms, AotTypeSignature sig, MethodEnv* env, const AotWord* values) {
  return aotArgsToAtoms(atoms, sig, env, values);
}
inline size_t toAtoms(Atom* atoms, const uint8_t* sig, MethodEnv* env, const AotWord* values) {
  return aotArgsToAtomsLongSig(atoms, sig, env, values);
}
inline AotWord callCompiled(MethodEnv* env, Traits* expected, AotTypeSignature sig, const AotWord* values) {
  return aotCallCompiled(env, expected, sig, values);
}
inline AotWord callCompiled(MethodEnv* env, Traits* expected, const uint8_t* sig, const AotWord* values) {
  return aotCallCompiledLongSig(env, expected, sig, values);
}
}  // namespace aotsig

// The entry of a compiled method: the Number form when the C++ type of its
// function returns a double (asked of its template-made adapter,
// aotAdapterResultKind), else the plain form.
MethodEntry aotCompiledThunkFor(const AotMethodEntry* entry);

// ---- scratch memory of one call ----

// Words for one call: on the machine stack up to kArgumentAreaStackBytes,
// else collector stack memory (scanned), given back when the scratch goes
// out of scope, also while an exception passes. Made by AOT_SCRATCH_WORDS,
// which takes the stack part in the frame of the function that uses it.
class AotScratchWords {
 public:
  // stack: count words of the caller's frame, or null for collector memory.
  AotScratchWords(gc::GC* gc, size_t count, AotWord* stack);
  ~AotScratchWords();
  AotScratchWords(const AotScratchWords&) = delete;
  AotScratchWords& operator=(const AotScratchWords&) = delete;

  AotWord* data() { return m_words; }
  Atom* atoms() { return reinterpret_cast<Atom*>(m_words); }
  bool onCollectorStack() const { return m_gc != nullptr; }

  static constexpr size_t kStackWords = kArgumentAreaStackBytes / kArgumentSlotBytes;
  static bool fitsOnStack(size_t count) { return count <= kStackWords; }

 private:
  AotWord* m_words;
  gc::GC* m_gc = nullptr;
  void* m_top = nullptr;
};

// Declares `name`, scratch of count words (evaluated once) for the rest of
// the enclosing function; never use it inside a loop.
#define AOT_SCRATCH_WORDS(name, gcOfCall, count)                                                       \
  const size_t name##WordCount = (count);                                                              \
  ::velmora::AotScratchWords name(                                                                     \
      (gcOfCall), name##WordCount,                                                                     \
      ::velmora::AotScratchWords::fitsOnStack(name##WordCount)                                         \
          ? static_cast<::velmora::AotWord*>(alloca(name##WordCount * sizeof(::velmora::AotWord) + 1)) \
          : nullptr)

// ---- signature codes from C++ types ----

// The code a C++ value type gets by default: int32_t int (a Boolean, also
// an int32_t, needs an explicit code), uint32_t, double, Atom `*`, and the
// pointer types of the value kinds.
template <class T>
struct AotCodeOf;
template <>
struct AotCodeOf<int32_t> {
  static constexpr AotTypeCode kCode = AotTypeCode::kInt;
};
template <>
struct AotCodeOf<uint32_t> {
  static constexpr AotTypeCode kCode = AotTypeCode::kUint;
};
template <>
struct AotCodeOf<double> {
  static constexpr AotTypeCode kCode = AotTypeCode::kNumber;
};
template <>
struct AotCodeOf<Atom> {
  static constexpr AotTypeCode kCode = AotTypeCode::kAny;
};
template <>
struct AotCodeOf<String*> {
  static constexpr AotTypeCode kCode = AotTypeCode::kString;
};
template <>
struct AotCodeOf<Namespace*> {
  static constexpr AotTypeCode kCode = AotTypeCode::kNamespace;
};
template <>
struct AotCodeOf<ArrayObject*> {
  static constexpr AotTypeCode kCode = AotTypeCode::kArray;
};
template <>
struct AotCodeOf<ClassClosure*> {
  static constexpr AotTypeCode kCode = AotTypeCode::kClass;
};
template <>
struct AotCodeOf<ScriptObject*> {
  static constexpr AotTypeCode kCode = AotTypeCode::kObject;
};

// Whether a C++ value of type T is the native form of a value of the code.
template <class T>
constexpr bool aotTypeFitsCode(AotTypeCode code) {
  switch (code) {
    case AotTypeCode::kNumber:
      return std::is_same_v<T, double>;
    case AotTypeCode::kInt:
    case AotTypeCode::kBoolean:
      return std::is_same_v<T, int32_t>;
    case AotTypeCode::kUint:
      return std::is_same_v<T, uint32_t>;
    case AotTypeCode::kAny:
      return std::is_same_v<T, Atom>;
    case AotTypeCode::kObject:
      return std::is_same_v<T, Atom> || std::is_pointer_v<T>;
    case AotTypeCode::kString:
      return std::is_same_v<T, String*>;
    case AotTypeCode::kNamespace:
      return std::is_same_v<T, Namespace*>;
    case AotTypeCode::kEnd:
      return false;
    default:
      return std::is_pointer_v<T>;
  }
}

// The signature word of a list of C++ value types (at most eight).
template <class... A>
constexpr AotTypeSignature aotSignatureOf() {
  static_assert(sizeof...(A) >= 1 && sizeof...(A) <= kAotSignatureWordCodes, "one to eight values in a word");
  AotTypeSignature sig = 0;
  int shift = 28;
  ((sig |= AotTypeSignature(AotCodeOf<A>::kCode) << shift, shift -= 4), ...);
  return sig;
}

// Whether the values of the C++ types are what the signature word describes,
// code for code, with nothing left over on either side.
template <class... A>
constexpr bool aotSignatureFits(AotTypeSignature sig) {
  bool fits = true;
  int index = 0;
  ((fits = fits && index < int(kAotSignatureWordCodes) &&
           aotTypeFitsCode<A>(AotTypeCode((sig >> (28 - 4 * index++)) & 0xF))),
   ...);
  return fits && (index == int(kAotSignatureWordCodes) || (sig << (4 * index)) >> 28 == 0);
}

// A pointer to the slots of a value list that aotValues made, keeping in
// its type the list's signature word and the values' C++ types. It converts
// to the plain `const AotWord*` that the helpers take; an entry helper that
// takes it as it is may call a compiled callee whose C++ type has exactly
// these parameters without a call block (AotCallHelpers.h).
template <AotTypeSignature Sig, class... A>
struct AotTypedValues {
  const AotWord* words;

  operator const AotWord*() const { return words; }
};

// The slots of a value list for signature Sig, from typed C++ values: an
// array whose data() is the typed pointer above.
template <AotTypeSignature Sig, class... A>
struct AotValueList : std::array<AotWord, sizeof...(A)> {
  AotTypedValues<Sig, A...> data() const { return {std::array<AotWord, sizeof...(A)>::data()}; }
};

// The slots of a value list for signature Sig, from typed C++ values; a
// value whose type does not fit its code fails to compile.
template <AotTypeSignature Sig, class... A>
AotValueList<Sig, A...> aotValues(A... values) {
  static_assert(aotSignatureFits<A...>(Sig), "the values do not match the type signature");
  return {{AotNativeValue<A>::toWord(values)...}};
}

// Whether a compiled function's C++ type takes what a declared signature
// word describes (receiver and parameters, without the environment).
template <class F>
struct AotFunctionFits;
template <class R, class... A>
struct AotFunctionFits<R(MethodEnv*, A...)> {
  static constexpr bool check(AotTypeSignature sig) { return aotSignatureFits<A...>(sig); }
};

}  // namespace velmora
