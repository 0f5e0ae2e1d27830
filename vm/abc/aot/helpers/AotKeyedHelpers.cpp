// The keyed property helpers: one template core per operation (get, set or
// init, delete) and every entry point of the lists in the header as a
// one-line function over it.
//
// Invariant: the index fast path touches only the receiver's indexed virtual
// operation. Off that path the receiver is checked and its VTable chosen
// before the key is named, and every key that is not a number goes through
// the late-bound access of MethodEnv, which owns the QName and dictionary
// rules; number keys are named by their interned text.
#include "vm/abc/aot/helpers/AotKeyedHelpers.h"

#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodEnvAccess.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotOperatorHelpers.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace {

using Kind = AotValueKind;
template <Kind K>
using Native = AotValueNativeT<K>;

enum class KeyedOp { kSet, kInit };

// Whether the key is index-valued, and its index.
template <Kind K>
[[nodiscard]] bool keyIndex(Native<K> key, uint32_t& index) {
  if constexpr (K == Kind::kUint) {
    index = key;
    return true;
  } else if constexpr (K == Kind::kInt) {
    if (key < 0) return false;
    index = uint32_t(key);
    return true;
  } else if constexpr (K == Kind::kNumber) {
    return doubleIsUint32(key, index);
  } else if constexpr (K == Kind::kAtom) {
    if (atomIsInteger(key)) {
      if (atomIntValue(key) < 0) return false;
      index = uint32_t(atomIntValue(key));
      return true;
    }
    return atomIsDouble(key) && doubleIsUint32(atomDoubleValue(key), index);
  } else {
    return false;  // object keys never take the index path
  }
}

// The working state of the name path: the multiname of the call site, the
// VTable of the checked receiver, the key as an atom.
struct KeyedName {
  Multiname name;
  VTable* vtable;
  Atom key;

  KeyedName(MethodEnv* env, uint32_t index, Atom keyAtom, Atom object) : key(keyAtom) {
    aotMultiname(env, index, name);
    vtable = aotReceiverVTable(env, object);
    // Number keys are named by their text here; every other key is named
    // by the late-bound access it is handed to.
    if (atomIsNumber(key)) nameMultinameByKey(env, name, key);
  }
  bool named() const { return atomIsNumber(key); }
};

template <Kind R, Kind K>
Atom getByKey(MethodEnv* env, uint32_t index, Native<K> key, Native<R> receiver) {
  const Atom object = aotToAtom(env, receiver);
  uint32_t i;
  if (atomIsObject(object) && keyIndex<K>(key, i)) return atomObject(object)->getUintProperty(i);
  KeyedName k(env, index, aotToAtom(env, key), object);
  if (k.named()) return env->toplevel()->getPropertyByBinding(object, &k.name, k.vtable);
  return env->getPropertyByName(object, &k.name, k.vtable, k.key);
}

template <KeyedOp O, Kind R, Kind K, Kind V>
void setByKey(MethodEnv* env, uint32_t index, Native<K> key, Native<R> receiver, Native<V> value) {
  const Atom object = aotToAtom(env, receiver);
  uint32_t i;
  if (O == KeyedOp::kSet && atomIsObject(object) && keyIndex<K>(key, i)) {
    atomObject(object)->setUintProperty(i, aotPropertyValueAtom<V>(env, value));
    return;
  }
  KeyedName k(env, index, aotToAtom(env, key), object);
  const Atom stored = aotPropertyValueAtom<V>(env, value);
  if constexpr (O == KeyedOp::kInit) {
    aotInitPropertyByBinding(env, object, &k.name, stored, k.vtable);
  } else if (k.named()) {
    env->toplevel()->setProperty(object, &k.name, stored, k.vtable);
  } else {
    env->setPropertyByName(object, &k.name, stored, k.vtable, k.key);
  }
}

template <Kind R, Kind K>
AotBool deleteByKey(MethodEnv* env, uint32_t index, Native<K> key, Native<R> receiver) {
  const Atom object = aotToAtom(env, receiver);
  uint32_t i;
  if (atomIsObject(object) && keyIndex<K>(key, i)) return atomObject(object)->deleteUintProperty(i) ? 1 : 0;
  KeyedName k(env, index, aotToAtom(env, key), object);
  if (k.named()) return env->deleteProperty(object, &k.name) == kTrueAtom;
  checkDeletableKey(env, k.key);
  return env->deletePropertyByName(object, &k.name, k.key) == kTrueAtom;
}

}  // namespace

#define AOT_DEFINE_GET_BY_KEY(fn, rk, kk, same)                                                    \
  Atom fn(MethodEnv* env, uint32_t index, Native<Kind::k##kk> key, Native<Kind::k##rk> receiver) { \
    return getByKey<Kind::k##rk, Kind::k##kk>(env, index, key, receiver);                          \
  }
#define AOT_DEFINE_SET_BY_KEY(fn, op, rk, kk, vk, same)                                                \
  void fn(MethodEnv* env, uint32_t index, Native<Kind::k##kk> key, Native<Kind::k##rk> receiver,       \
          Native<Kind::k##vk> value) {                                                                 \
    setByKey<KeyedOp::k##op, Kind::k##rk, Kind::k##kk, Kind::k##vk>(env, index, key, receiver, value); \
  }
#define AOT_DEFINE_DELETE_BY_KEY(fn, rk, kk, same)                                                    \
  AotBool fn(MethodEnv* env, uint32_t index, Native<Kind::k##kk> key, Native<Kind::k##rk> receiver) { \
    return deleteByKey<Kind::k##rk, Kind::k##kk>(env, index, key, receiver);                          \
  }
AOT_GET_BY_KEY_HELPERS(AOT_DEFINE_GET_BY_KEY)
AOT_SET_BY_KEY_HELPERS(AOT_DEFINE_SET_BY_KEY)
AOT_DELETE_BY_KEY_HELPERS(AOT_DEFINE_DELETE_BY_KEY)
#undef AOT_DEFINE_GET_BY_KEY
#undef AOT_DEFINE_SET_BY_KEY
#undef AOT_DEFINE_DELETE_BY_KEY

}  // namespace velmora
