// The thunks of native methods: small entries of the native-method form
// (environment, argument count, native argument area) that take each
// declared parameter from its slot, or its declared default when the caller
// passed fewer, hand any rest arguments on in place (first atom and count),
// call the handler in its own C++ form and return its result as one slot.
// Three forms, all made by templates from the handler's C++ type:
//   NativeThunkBySignature<F>  one per signature: reads the handler from the
//                              method record (the table row's handler);
//   NativeThunkDirect<&fn>     calls one fixed function, reads no record;
//   NativeMemberThunk<F, &C::f> calls a member function of the receiver's
//                              native class directly (no member-pointer
//                              arithmetic, no adjustment), or a static
//                              member taking the environment and receiver.
// The generated native-method rows keep the thunk in their adapter-typed
// field; nativeThunkOfEntry converts it back, and is the parser's hook.
//
// Invariant: a slot at or past argc is never read. Defaults come from the
// method's signature record, which holds the block's optional values, so no
// default is typed in C++; rest atoms are the area's slots after the
// declared parameters, never copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "vm/abc/ArgumentArea.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/aot/convention/AotAbcDescriptor.h"
#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/values/Atom.h"

namespace velmora {

static_assert(std::is_same_v<ArgumentSlot, Atom>, "rest atoms are read in place from the argument area");

// The declared default of parameter `param` (1-based) of the environment's
// method, as an atom (undefined when the parameter has none).
Atom nativeDefaultAtom(MethodEnv* env, int32_t param);
// A pointer parameter's native form of a default atom: null for null and
// undefined, else the atom's pointer.
void* nativeDefaultPointer(Atom atom);
int32_t nativeDefaultInt(Atom atom);
uint32_t nativeDefaultUint(Atom atom);
double nativeDefaultNumber(Atom atom);

// The entry of a native row: its thunk, or the no-code entry for a row of the
// no-body stub (a native whose handler is not written yet).
MethodEntry nativeThunkOfEntry(const AotNativeMethodEntry* entry);

// One native value: read from a slot, made from a default atom, and turned
// into a result slot.
template <class T>
struct NativeValue;

template <>
struct NativeValue<int32_t> {  // int, and Boolean (AotBool): 0 or 1 already
  static int32_t fromSlot(ArgumentSlot s) { return argumentSlotToInt(s); }
  static int32_t fromDefault(Atom a) { return nativeDefaultInt(a); }
  static ArgumentSlot toSlot(int32_t v) { return argumentSlotFromInt(v); }
};
template <>
struct NativeValue<uint32_t> {
  static uint32_t fromSlot(ArgumentSlot s) { return argumentSlotToUint(s); }
  static uint32_t fromDefault(Atom a) { return nativeDefaultUint(a); }
  static ArgumentSlot toSlot(uint32_t v) { return argumentSlotFromUint(v); }
};
template <>
struct NativeValue<double> {
  static double fromSlot(ArgumentSlot s) { return argumentSlotToDouble(s); }
  static double fromDefault(Atom a) { return nativeDefaultNumber(a); }
  static ArgumentSlot toSlot(double v) { return argumentSlotFromDouble(v); }
};
template <>
struct NativeValue<Atom> {
  static Atom fromSlot(ArgumentSlot s) { return Atom(argumentSlotToWord(s)); }
  static Atom fromDefault(Atom a) { return a; }
  static ArgumentSlot toSlot(Atom v) { return argumentSlotFromWord(v); }
};
template <class T>
struct NativeValue<T*> {
  static T* fromSlot(ArgumentSlot s) { return reinterpret_cast<T*>(argumentSlotToWord(s)); }
  static T* fromDefault(Atom a) { return static_cast<T*>(nativeDefaultPointer(a)); }
  static ArgumentSlot toSlot(T* v) { return argumentSlotFromWord(reinterpret_cast<uintptr_t>(v)); }
};

// The parameter list of a handler type split into receiver, declared
// parameters and the rest pair (const Atom*, uint32_t) when it ends in one.
template <class... P>
struct NativeParams {
  static constexpr bool kRest = false;
  using Declared = std::tuple<P...>;
};
template <class... P>
requires(sizeof...(P) >= 2) struct NativeParams<P...> {
  using All = std::tuple<P...>;
  static constexpr size_t N = sizeof...(P);
  static constexpr bool kRest = std::is_same_v<std::tuple_element_t<N - 2, All>, const Atom*> &&
                                std::is_same_v<std::tuple_element_t<N - 1, All>, uint32_t>;
  template <size_t... I>
  static auto head(std::index_sequence<I...>) -> std::tuple<std::tuple_element_t<I, All>...>;
  using Declared = std::conditional_t<kRest, decltype(head(std::make_index_sequence<N - 2>{})), All>;
};

// Unpacks the area for a handler of type R(MethodEnv*, Receiver, P...) and
// calls `call(receiver, declared..., [rest, count])`.
template <class R, class Receiver, class... P>
struct NativeUnpack {
  using Params = NativeParams<P...>;
  using Declared = typename Params::Declared;
  static constexpr int32_t kDeclared = int32_t(std::tuple_size_v<Declared>);

  template <class T>
  static T param(MethodEnv* env, int32_t argc, const ArgumentSlot* args, int32_t i) {
    if (i <= argc) return NativeValue<T>::fromSlot(args[i]);
    return NativeValue<T>::fromDefault(nativeDefaultAtom(env, i));
  }

  template <class Call, size_t... I>
  static ArgumentSlot run(MethodEnv* env, int32_t argc, ArgumentSlot* args, Call&& call,
                          std::index_sequence<I...>) {
    Receiver receiver = NativeValue<Receiver>::fromSlot(args[0]);
    if constexpr (Params::kRest) {
      const uint32_t restCount = argc > kDeclared ? uint32_t(argc - kDeclared) : 0;
      const Atom* rest = restCount ? reinterpret_cast<const Atom*>(args + 1 + kDeclared) : nullptr;
      return result(call, receiver,
                    param<std::tuple_element_t<I, Declared>>(env, argc, args, int32_t(I) + 1)..., rest,
                    restCount);
    } else {
      return result(call, receiver,
                    param<std::tuple_element_t<I, Declared>>(env, argc, args, int32_t(I) + 1)...);
    }
  }

  template <class Call, class... A>
  static ArgumentSlot result(Call& call, A... a) {
    if constexpr (std::is_void_v<R>) {
      call(a...);
      return argumentSlotFromWord(kAtomUndefined);
    } else {
      return NativeValue<R>::toSlot(call(a...));
    }
  }

  template <class Call>
  static ArgumentSlot enter(MethodEnv* env, int32_t argc, ArgumentSlot* args, Call&& call) {
    return run(env, argc, args, call, std::make_index_sequence<size_t(kDeclared)>{});
  }
};

// ---- the plain form: one thunk per handler type ----
template <class F>
struct NativeThunkBySignature;

template <class R, class Receiver, class... P>
struct NativeThunkBySignature<R(MethodEnv*, Receiver, P...)> {
  using Handler = R (*)(MethodEnv*, Receiver, P...);
  static ArgumentSlot entry(MethodEnv* env, int32_t argc, ArgumentSlot* args) {
    Handler handler = reinterpret_cast<Handler>(env->method()->handler());
    return NativeUnpack<R, Receiver, P...>::enter(env, argc, args,
                                                  [&](auto... a) -> R { return handler(env, a...); });
  }
};

// ---- the direct form: the function is part of the thunk ----
template <auto Fn>
struct NativeThunkDirect;

template <class R, class Receiver, class... P, R (*Fn)(MethodEnv*, Receiver, P...)>
struct NativeThunkDirect<Fn> {
  static ArgumentSlot entry(MethodEnv* env, int32_t argc, ArgumentSlot* args) {
    return NativeUnpack<R, Receiver, P...>::enter(env, argc, args,
                                                  [&](auto... a) -> R { return Fn(env, a...); });
  }
};

// ---- the member form: a member function of the receiver's native class ----
// Its parameters and result must be exactly the declared native forms of F
// (a void member stands for a method whose declared result is `*` or void).
// The class, result and parameters of a member function pointer type, const
// or not (a const member serves as well: a getter such as Array's length).
template <class T>
struct NativeMemberOf;
template <class C, class MR, class... MP>
struct NativeMemberOf<MR (C::*)(MP...)> {
  using Class = C;
  using Result = MR;
  using Params = std::tuple<MP...>;
};
template <class C, class MR, class... MP>
struct NativeMemberOf<MR (C::*)(MP...) const> : NativeMemberOf<MR (C::*)(MP...)> {};

template <class F, auto M>
struct NativeMemberThunk;

template <class R, class Receiver, class... P, auto M>
struct NativeMemberThunk<R(MethodEnv*, Receiver, P...), M> {
  using C = typename NativeMemberOf<decltype(M)>::Class;
  using MR = typename NativeMemberOf<decltype(M)>::Result;
  static_assert(std::is_same_v<typename NativeMemberOf<decltype(M)>::Params, std::tuple<P...>>,
                "the member's parameters differ from the declared native forms");
  static_assert(std::is_same_v<MR, R> ||
                    (std::is_void_v<MR> && (std::is_void_v<R> || std::is_same_v<R, Atom>)),
                "the member's result differs from the declared native form");
  static_assert(std::is_pointer_v<Receiver>, "a member handler needs an object receiver");

  static ArgumentSlot entry(MethodEnv* env, int32_t argc, ArgumentSlot* args) {
    return NativeUnpack<R, Receiver, P...>::enter(env, argc, args, [](Receiver self, auto... a) -> R {
      C* object = static_cast<C*>(self);
      if constexpr (std::is_void_v<MR> && !std::is_void_v<R>) {
        (object->*M)(a...);
        return R(kAtomUndefined);
      } else {
        return (object->*M)(a...);
      }
    });
  }
};

// A static member of the native class (a class whose instances are
// primitives, like String, keeps its instance natives so): the direct form.
template <class R, class Receiver, class... P, R (*Fn)(MethodEnv*, Receiver, P...)>
struct NativeMemberThunk<R(MethodEnv*, Receiver, P...), Fn> : NativeThunkDirect<Fn> {};

}  // namespace velmora
