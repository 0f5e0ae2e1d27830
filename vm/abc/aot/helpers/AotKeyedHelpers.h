// The keyed property helpers of compiled code: the bracket forms o[i] and
// o[k] of getproperty, setproperty, initproperty and deleteproperty whose
// multiname takes its name at run time from a typed number (uint, int,
// Number), an untyped atom or an object. The entry points are generated from
// the lists below over one template core each, so every entry point, twins
// included, is a function of its own that compiled code calls by address.
//
// Invariant: an index-valued key (every uint; an int from 0; a Number or a
// number atom that is an integer from 0 to 4294967295, -0 counting as 0) on a
// non-null object receiver goes straight to the object's indexed operation:
// no multiname is parsed, no string made, nothing allocated. Every other key
// names a property by its interned string, or by its own multiname when it is
// a QName; a dictionary receiver takes a non-null object key as the key itself.
#pragma once

#include <cstdint>

#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/abc/aot/convention/AotTypes.h"

namespace velmora {

// ---- reads ----
// X(name, receiver kind, key kind, the entry it shares code and contract
// with). The result is the atom read.
#define AOT_GET_BY_KEY_HELPERS(X)                                         \
  X(aotGetByUintIndex, Object, Uint, aotGetByUintIndex)                   \
  X(aotGetByUintIndexAlt, Object, Uint, aotGetByUintIndex)                \
  X(aotGetByUintIndexOnAtom, Atom, Uint, aotGetByUintIndexOnAtom)         \
  X(aotGetByIntIndex, Object, Int, aotGetByIntIndex)                      \
  X(aotGetByIntIndexAlt, Object, Int, aotGetByIntIndex)                   \
  X(aotGetByIntIndexOnAtom, Atom, Int, aotGetByIntIndexOnAtom)            \
  X(aotGetByNumberIndex, Object, Number, aotGetByNumberIndex)             \
  X(aotGetByNumberIndexAlt, Object, Number, aotGetByNumberIndex)          \
  X(aotGetByNumberIndexOnAtom, Atom, Number, aotGetByNumberIndexOnAtom)   \
  X(aotGetByAtomKey, Object, Atom, aotGetByAtomKey)                       \
  X(aotGetByAtomKeyAlt, Object, Atom, aotGetByAtomKey)                    \
  X(aotGetByAtomKeyOnAtom, Atom, Atom, aotGetByAtomKeyOnAtom)             \
  X(aotGetByAtomIndex, Object, Atom, aotGetByAtomKey)                     \
  X(aotGetByAtomIndexAlt, Object, Atom, aotGetByAtomKey)                  \
  X(aotGetPropertyByObjectKey, Object, Object, aotGetPropertyByObjectKey) \
  X(aotGetByObjectKeyOnAtom, Atom, Object, aotGetByObjectKeyOnAtom)

// ---- writes and initialisation ----
// X(name, operation Set or Init, receiver kind, key kind, value kind, the
// entry it shares code and contract with). Values become atoms as the
// property write helpers convert them (a Boolean word is true only when it
// is exactly 1). The init form always names the property by the index's
// text and keeps the initialisation rule of constant slots.
#define AOT_SET_BY_KEY_HELPERS(X)                                                                     \
  X(aotSetByUintIndexAtom, Set, Object, Uint, Atom, aotSetByUintIndexAtom)                            \
  X(aotSetByUintIndexAtomAlt, Set, Object, Uint, Atom, aotSetByUintIndexAtom)                         \
  X(aotSetByUintIndexAtomOnAtom, Set, Atom, Uint, Atom, aotSetByUintIndexAtomOnAtom)                  \
  X(aotSetByUintIndexNumber, Set, Object, Uint, Number, aotSetByUintIndexNumber)                      \
  X(aotSetByIntIndexObject, Set, Object, Int, Object, aotSetByIntIndexObject)                         \
  X(aotSetByNumberIndexAtomOnAtom, Set, Atom, Number, Atom, aotSetByNumberIndexAtomOnAtom)            \
  X(aotSetByAtomKeyAtom, Set, Object, Atom, Atom, aotSetByAtomKeyAtom)                                \
  X(aotSetByAtomKeyAtomOnAtom, Set, Atom, Atom, Atom, aotSetByAtomKeyAtomOnAtom)                      \
  X(aotSetByAtomKeyObject, Set, Object, Atom, Object, aotSetByAtomKeyObject)                          \
  X(aotSetByAtomKeyObjectOnAtom, Set, Atom, Atom, Object, aotSetByAtomKeyObjectOnAtom)                \
  X(aotSetByAtomKeyStringOnAtom, Set, Atom, Atom, String, aotSetByAtomKeyStringOnAtom)                \
  X(aotSetByAtomKeyBoolean, Set, Object, Atom, Boolean, aotSetByAtomKeyBoolean)                       \
  X(aotSetByObjectKeyAtom, Set, Object, Object, Atom, aotSetByObjectKeyAtom)                          \
  X(aotSetByObjectKeyAtomOnAtom, Set, Atom, Object, Atom, aotSetByObjectKeyAtomOnAtom)                \
  X(aotSetByObjectKeyObject, Set, Object, Object, Object, aotSetByObjectKeyObject)                    \
  X(aotSetByObjectKeyObjectOnAtom, Set, Atom, Object, Object, aotSetByObjectKeyObjectOnAtom)          \
  X(aotSetByObjectKeyInt, Set, Object, Object, Int, aotSetByObjectKeyInt)                             \
  X(aotSetByObjectKeyBoolean, Set, Object, Object, Boolean, aotSetByObjectKeyBoolean)                 \
  X(aotSetByObjectKeyBooleanOnAtom, Set, Atom, Object, Boolean, aotSetByObjectKeyBooleanOnAtom)       \
  X(aotSetByUintIndex, Set, Object, Uint, Atom, aotSetByUintIndexAtom)                                \
  X(aotSetByUintIndexOnAtom, Set, Atom, Uint, Atom, aotSetByUintIndexAtomOnAtom)                      \
  X(aotSetByNumberIndexOnAtom, Set, Atom, Number, Atom, aotSetByNumberIndexAtomOnAtom)                \
  X(aotSetByAtomIndexObject, Set, Object, Atom, Object, aotSetByAtomKeyObject)                        \
  X(aotSetByAtomIndexBoolean, Set, Object, Atom, Boolean, aotSetByAtomKeyBoolean)                     \
  X(aotSetByAtomIndexStringOnAtom, Set, Atom, Atom, String, aotSetByAtomKeyStringOnAtom)              \
  X(aotSetPropertyByAtomNameAtom, Set, Object, Atom, Atom, aotSetByAtomKeyAtom)                       \
  X(aotSetPropertyByAtomNameAtomOnAtom, Set, Atom, Atom, Atom, aotSetByAtomKeyAtomOnAtom)             \
  X(aotSetPropertyByAtomNameObjectOnAtom, Set, Atom, Atom, Object, aotSetByAtomKeyObjectOnAtom)       \
  X(aotSetPropertyByObjectNameObjectOnAtom, Set, Atom, Object, Object, aotSetByObjectKeyObjectOnAtom) \
  X(aotSetPropertyByObjectKeyInt, Set, Atom, Object, Int, aotSetPropertyByObjectKeyInt)               \
  X(aotInitByUintIndexAtom, Init, Object, Uint, Atom, aotInitByUintIndexAtom)

// ---- delete ----
// X(name, receiver kind, key kind, the entry it shares code and contract
// with). The result is 1 when the property was deleted, else 0. An XMLList
// key raises TypeError 1119 naming the XMLList type.
#define AOT_DELETE_BY_KEY_HELPERS(X)                                    \
  X(aotDeleteByUintIndex, Object, Uint, aotDeleteByUintIndex)           \
  X(aotDeleteByUintIndexOnAtom, Atom, Uint, aotDeleteByUintIndexOnAtom) \
  X(aotDeleteByNumberIndex, Object, Number, aotDeleteByNumberIndex)     \
  X(aotDeleteByAtomKey, Object, Atom, aotDeleteByAtomKey)               \
  X(aotDeleteByAtomIndex, Object, Atom, aotDeleteByAtomKey)             \
  X(aotDeleteByObjectKey, Object, Object, aotDeleteByObjectKey)

#define AOT_DECLARE_GET_BY_KEY(fn, rk, kk, same)                                    \
  Atom fn(MethodEnv* env, uint32_t index, AotValueNativeT<AotValueKind::k##kk> key, \
          AotValueNativeT<AotValueKind::k##rk> receiver);
#define AOT_DECLARE_SET_BY_KEY(fn, op, rk, kk, vk, same)                            \
  void fn(MethodEnv* env, uint32_t index, AotValueNativeT<AotValueKind::k##kk> key, \
          AotValueNativeT<AotValueKind::k##rk> receiver, AotValueNativeT<AotValueKind::k##vk> value);
#define AOT_DECLARE_DELETE_BY_KEY(fn, rk, kk, same)                                    \
  AotBool fn(MethodEnv* env, uint32_t index, AotValueNativeT<AotValueKind::k##kk> key, \
             AotValueNativeT<AotValueKind::k##rk> receiver);
AOT_GET_BY_KEY_HELPERS(AOT_DECLARE_GET_BY_KEY)
AOT_SET_BY_KEY_HELPERS(AOT_DECLARE_SET_BY_KEY)
AOT_DELETE_BY_KEY_HELPERS(AOT_DECLARE_DELETE_BY_KEY)
#undef AOT_DECLARE_GET_BY_KEY
#undef AOT_DECLARE_SET_BY_KEY
#undef AOT_DECLARE_DELETE_BY_KEY

}  // namespace velmora
