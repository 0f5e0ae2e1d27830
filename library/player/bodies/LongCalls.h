// Calls with more values than one signature word holds (receiver included,
// more than eight): the signature as a byte string of type codes, two a
// byte, high nibble first, ended by a zero code. The bodies whose natives
// take eight or more parameters (the gradient fills, lineStyle, the filter
// constructors) call through these.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"

namespace velmora::abc::player {

// The values of a call in their words, with their long signature.
template <class... A>
struct LongValues {
  explicit LongValues(A... values) : words{AotNativeValue<A>::toWord(values)...} {
    size_t i = 0;
    ((signature[i / 2] |= uint8_t(uint8_t(AotCodeOf<A>::kCode) << (i % 2 ? 0 : 4)), ++i), ...);
  }
  std::array<uint8_t, sizeof...(A) / 2 + 1> signature{};
  std::array<AotWord, sizeof...(A)> words;
};

// The block's method called directly by number (callstatic), the receiver
// first among the values.
template <class... A>
void callStaticLong(MethodEnv* env, uint32_t method, A... values) {
  const LongValues<A...> list(values...);
  aotCallStaticLongSig(env, method, list.signature.data(), list.words.data());
}

// new <name>(values...) of the global definition found on the scope chain.
template <class... A>
ScriptObject* constructByNameLong(MethodEnv* env, uint32_t name, A... values) {
  const LongValues<Atom, A...> list(builtin::findStrict(env, name), values...);
  return aotConstructPropertyLongSig(env, name, list.signature.data(), list.words.data());
}

}  // namespace velmora::abc::player
