// The handful of run-time names that compiled-block records and generated
// block code refer to, forward-declared so that the records compile before the
// virtual machine exists. Invariant: an Atom is one pointer-sized word, and
// every value of a call block (AotWord) is 64 bits wide.
#pragma once

#include <cstdint>

#include "vm/abc/ArgumentArea.h"

namespace velmora {

class AvmCore;
class MethodEnv;
class ScriptObject;
class String;
class Namespace;
class ArrayObject;

using Atom = uintptr_t;
inline constexpr Atom kAtomUndefined = 4;  // tag 4 with a zero pointer

// The native form of a Boolean in the compiled-method convention: one integer word, 0 or 1.
using AotBool = int32_t;

// One word of a call block (environment, receiver, parameters, arguments Array):
// a slot of the native argument area.
using AotWord = ArgumentSlot;

// A compiled function of any signature, as stored in tables; converted back to
// its real type only by the entry adapter generated for that type.
using AotFunction = void (*)();

// The native forms a declared type can take, for code that handles a value
// without knowing its C++ type (mechanical bodies, the runtime's converters).
enum class AotNativeKind : uint8_t { kAtom, kBool, kInt, kUint, kNumber, kPointer, kVoid };

// The native forms of the support routines' receivers, values and results,
// with their C++ types: one list for the call, property and keyed helpers.
enum class AotValueKind : uint8_t {
  kVoid,
  kAtom,
  kObject,
  kString,
  kNamespace,
  kArray,
  kBoolean,
  kInt,
  kUint,
  kNumber
};

template <AotValueKind K>
struct AotValueNative;
template <>
struct AotValueNative<AotValueKind::kVoid> {
  using type = void;
};
template <>
struct AotValueNative<AotValueKind::kAtom> {
  using type = Atom;
};
template <>
struct AotValueNative<AotValueKind::kObject> {
  using type = ScriptObject*;
};
template <>
struct AotValueNative<AotValueKind::kString> {
  using type = String*;
};
template <>
struct AotValueNative<AotValueKind::kNamespace> {
  using type = Namespace*;
};
template <>
struct AotValueNative<AotValueKind::kArray> {
  using type = ArrayObject*;
};
template <>
struct AotValueNative<AotValueKind::kBoolean> {
  using type = AotBool;
};
template <>
struct AotValueNative<AotValueKind::kInt> {
  using type = int32_t;
};
template <>
struct AotValueNative<AotValueKind::kUint> {
  using type = uint32_t;
};
template <>
struct AotValueNative<AotValueKind::kNumber> {
  using type = double;
};
template <AotValueKind K>
using AotValueNativeT = typename AotValueNative<K>::type;

}  // namespace velmora
