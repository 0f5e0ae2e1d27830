// Entry adapters: for each compiled function's C++ type, a template-generated
// function that unpacks a call block into the native parameters, calls the
// function and returns its result as one word. Invariant: the block layout is
// word 0 the MethodEnv, word 1 the receiver, then one word per declared
// parameter (a double as its bit pattern), then the arguments or rest Array
// when the method takes one; a void result comes back as undefined.
#pragma once

#include "vm/abc/aot/convention/AotTypes.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace velmora {

using AotEntryAdapter = AotWord (*)(AotFunction function, const AotWord* block);

// Conversion of one native value to and from a block word.
template <class T>
struct AotNativeValue;

template <>
struct AotNativeValue<int32_t> {
  static int32_t fromWord(AotWord w) { return argumentSlotToInt(w); }
  static AotWord toWord(int32_t v) { return argumentSlotFromInt(v); }
  static constexpr AotNativeKind kKind = AotNativeKind::kInt;
};

template <>
struct AotNativeValue<uint32_t> {
  static uint32_t fromWord(AotWord w) { return argumentSlotToUint(w); }
  static AotWord toWord(uint32_t v) { return argumentSlotFromUint(v); }
  static constexpr AotNativeKind kKind = AotNativeKind::kUint;
};

template <>
struct AotNativeValue<double> {
  static double fromWord(AotWord w) { return argumentSlotToDouble(w); }
  static AotWord toWord(double v) { return argumentSlotFromDouble(v); }
  static constexpr AotNativeKind kKind = AotNativeKind::kNumber;
};

template <>
struct AotNativeValue<Atom> {
  static Atom fromWord(AotWord w) { return Atom(argumentSlotToWord(w)); }
  static AotWord toWord(Atom v) { return argumentSlotFromWord(v); }
  static constexpr AotNativeKind kKind = AotNativeKind::kAtom;
};

template <class T>
struct AotNativeValue<T*> {
  static T* fromWord(AotWord w) { return reinterpret_cast<T*>(argumentSlotToWord(w)); }
  static AotWord toWord(T* v) { return argumentSlotFromWord(reinterpret_cast<uintptr_t>(v)); }
  static constexpr AotNativeKind kKind = AotNativeKind::kPointer;
};

template <class F>
struct AotEntryAdapterFor;

template <class R, class... A>
struct AotEntryAdapterFor<R(MethodEnv*, A...)> {
  using Function = R (*)(MethodEnv*, A...);

  static AotWord enter(AotFunction function, const AotWord* block) {
    if (!block) return AotWord(resultKind());  // the question of aotAdapterResultKind
    return call(reinterpret_cast<Function>(function), block, std::index_sequence_for<A...>{});
  }

  static constexpr AotNativeKind resultKind() {
    if constexpr (std::is_void_v<R>) return AotNativeKind::kVoid;
    else return AotNativeValue<R>::kKind;
  }

 private:
  template <size_t... I>
  static AotWord call(Function fn, const AotWord* block, std::index_sequence<I...>) {
    MethodEnv* env = reinterpret_cast<MethodEnv*>(uintptr_t(block[0]));
    if constexpr (std::is_void_v<R>) {
      fn(env, AotNativeValue<A>::fromWord(block[1 + I])...);
      return AotWord(kAtomUndefined);
    } else {
      return AotNativeValue<R>::toWord(fn(env, AotNativeValue<A>::fromWord(block[1 + I])...));
    }
  }
};

// The adapter of a compiled function type, e.g. aotEntryAdapter<Atom(MethodEnv*, ScriptObject*)>.
template <class F>
inline constexpr AotEntryAdapter aotEntryAdapter = &AotEntryAdapterFor<F>::enter;

// The native form of the result of the function type an adapter was made
// for: an adapter called with a null block answers it instead of calling, so
// the run time tells a Number result from the C++ type alone. Never ask the
// no-body adapter (it ends the process on any call).
inline AotNativeKind aotAdapterResultKind(AotEntryAdapter adapter) {
  return AotNativeKind(adapter(nullptr, nullptr));
}

}  // namespace velmora
