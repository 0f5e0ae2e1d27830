// The property helpers of compiled code: getproperty, setproperty,
// initproperty and deleteproperty by multiname wherever the property is not
// bound ahead of time. The entry points are generated from the lists below
// (one line each over a template core), so every entry point, twins included,
// is a function of its own that compiled code calls by its own address.
//
// Invariant: names come parsed from the pool's name cache (AotNameCache.h),
// which also keeps the binding of an index name for the last receiver
// VTable, and of a run-time name per receiver VTable and interned name;
// dynamic properties are looked up on every access. A receiver is checked
// (TypeError 1009 for a null of any kind, 1010 for undefined) before
// anything is read, converted or stored.
#pragma once

#include <cstdint>

#include "vm/abc/aot/helpers/AotOperatorHelpers.h"
#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/objects/ScriptObject.h"

namespace velmora {

class Multiname;
class Toplevel;
class VTable;

// How a helper gets its name: the multiname index alone, or with a run-time
// String name, or with a run-time Namespace.
enum class AotNameForm : uint8_t { kIndex, kByName, kByNamespace };

// ---- shared with the keyed helpers ----

// The VTable the receiver's properties are looked up in: an object's own, the
// instance VTable of String, Namespace or Boolean, Number's for integer and
// double atoms. Undefined raises TypeError 1010 and a null of any kind 1009.
VTable* aotPrimitiveReceiverVTable(MethodEnv* env, Atom receiver);
inline VTable* aotReceiverVTable(MethodEnv* env, Atom receiver) {
  if (atomKind(receiver) == kObjectType && !atomIsNull(receiver))
    return static_cast<ScriptObject*>(atomPtr(receiver))->vtable;
  return aotPrimitiveReceiverVTable(env, receiver);
}

// The atom a write stores for a value of the kind: the operand conversions of
// compiled code, and for a Boolean word the true atom only when it is exactly 1.
template <AotValueKind K>
Atom aotPropertyValueAtom(MethodEnv* env, AotValueNativeT<K> value) {
  if constexpr (K == AotValueKind::kBoolean) return value == 1 ? kTrueAtom : kFalseAtom;
  else return aotToAtom(env, value);
}

// initproperty of the name on a checked receiver with its VTable: a constant
// slot only from the initializer of the traits that declare it (otherwise
// ReferenceError 1074 and nothing stored), anything else as setproperty.
void aotInitPropertyByBinding(MethodEnv* env, Atom receiver, const Multiname* name, Atom value,
                              VTable* vtable);

// ---- reads ----
// X(name, receiver kind, name form, result kind, the entry it shares code and
// contract with). Results: Object clears the tag bits (null, any typed null
// and undefined read as a null pointer); Boolean is 1 only for the true atom;
// Number is ToNumber; int and uint are ToInt32 and ToUint32 (exact for the
// integer atoms and boxed doubles that int and uint properties hold).
// A null run-time name reads the property "null"; a null run-time Namespace
// raises TypeError 1080 before the receiver is looked at.
#define AOT_GET_PROPERTY_HELPERS(X)                                                             \
  X(aotGetPropertyAtom, Object, Index, Atom, aotGetPropertyAtom)                                \
  X(aotGetPropertyAtomAlt, Object, Index, Atom, aotGetPropertyAtom)                             \
  X(aotGetPropertyAtomOnAtom, Atom, Index, Atom, aotGetPropertyAtomOnAtom)                      \
  X(aotGetPropertyObject, Object, Index, Object, aotGetPropertyObject)                          \
  X(aotGetPropertyObjectAlt, Object, Index, Object, aotGetPropertyObject)                       \
  X(aotGetPropertyObjectAlt2, Object, Index, Object, aotGetPropertyObject)                      \
  X(aotGetPropertyObjectAlt3, Object, Index, Object, aotGetPropertyObject)                      \
  X(aotGetPropertyObjectAlt4, Object, Index, Object, aotGetPropertyObject)                      \
  X(aotGetPropertyBoolean, Object, Index, Boolean, aotGetPropertyBoolean)                       \
  X(aotGetPropertyNumber, Object, Index, Number, aotGetPropertyNumber)                          \
  X(aotGetPropertyInt, Object, Index, Int, aotGetPropertyInt)                                   \
  X(aotGetPropertyUint, Object, Index, Uint, aotGetPropertyUint)                                \
  X(aotGetPropertyUintAlt, Object, Index, Uint, aotGetPropertyUint)                             \
  X(aotGetPropertyIntOnString, String, Index, Int, aotGetPropertyIntOnString)                   \
  X(aotGetPropertyObjectOnNamespace, Namespace, Index, Object, aotGetPropertyObjectOnNamespace) \
  X(aotGetPropertyByNameAtom, Object, ByName, Atom, aotGetPropertyByNameAtom)                   \
  X(aotGetPropertyByNameAtomOnAtom, Atom, ByName, Atom, aotGetPropertyByNameAtomOnAtom)         \
  X(aotGetPropertyByNameObjectOnAtom, Atom, ByName, Object, aotGetPropertyByNameObjectOnAtom)   \
  X(aotGetPropertyByNamespaceAtom, Object, ByNamespace, Atom, aotGetPropertyByNamespaceAtom)    \
  X(aotGetPropertyAtomWithNamespace, Object, ByNamespace, Atom, aotGetPropertyByNamespaceAtom)

// ---- writes and initialisation ----
// X(name, operation Set or Init, receiver kind, name form, value kind, the
// entry it shares code and contract with). Values become atoms by the
// operand conversions of compiled code (AotOperatorHelpers.h); a Boolean
// word stores true only when it is exactly 1. An init of a constant slot is
// allowed only from the initializer of the traits that declare it (class
// constructor, class initializer, script initializer); from any other method
// it raises ReferenceError 1074 and stores nothing. A null run-time name
// stores the property "null".
#define AOT_SET_PROPERTY_HELPERS(X)                                                                   \
  X(aotSetPropertyAtom, Set, Object, Index, Atom, aotSetPropertyAtom)                                 \
  X(aotSetPropertyAtomOnAtom, Set, Atom, Index, Atom, aotSetPropertyAtomOnAtom)                       \
  X(aotSetPropertyObject, Set, Object, Index, Object, aotSetPropertyObject)                           \
  X(aotSetPropertyObjectAlt, Set, Object, Index, Object, aotSetPropertyObject)                        \
  X(aotSetPropertyObjectOnAtom, Set, Atom, Index, Object, aotSetPropertyObjectOnAtom)                 \
  X(aotSetPropertyString, Set, Object, Index, String, aotSetPropertyString)                           \
  X(aotSetPropertyStringOnAtom, Set, Atom, Index, String, aotSetPropertyStringOnAtom)                 \
  X(aotSetPropertyInt, Set, Object, Index, Int, aotSetPropertyInt)                                    \
  X(aotSetPropertyIntAlt, Set, Object, Index, Int, aotSetPropertyInt)                                 \
  X(aotSetPropertyUint, Set, Object, Index, Uint, aotSetPropertyUint)                                 \
  X(aotSetPropertyUintOnAtom, Set, Atom, Index, Uint, aotSetPropertyUintOnAtom)                       \
  X(aotSetPropertyNumber, Set, Object, Index, Number, aotSetPropertyNumber)                           \
  X(aotSetPropertyNumberAlt, Set, Object, Index, Number, aotSetPropertyNumber)                        \
  X(aotSetPropertyBoolean, Set, Object, Index, Boolean, aotSetPropertyBoolean)                        \
  X(aotSetPropertyByNameAtom, Set, Object, ByName, Atom, aotSetPropertyByNameAtom)                    \
  X(aotSetPropertyByNameAtomOnAtom, Set, Atom, ByName, Atom, aotSetPropertyByNameAtomOnAtom)          \
  X(aotSetPropertyByNameObject, Set, Object, ByName, Object, aotSetPropertyByNameObject)              \
  X(aotSetPropertyByNameObjectAlt, Set, Object, ByName, Object, aotSetPropertyByNameObject)           \
  X(aotSetPropertyByNameObjectOnAtom, Set, Atom, ByName, Object, aotSetPropertyByNameObjectOnAtom)    \
  X(aotSetPropertyByNameString, Set, Object, ByName, String, aotSetPropertyByNameString)              \
  X(aotSetPropertyByNameStringOnAtom, Set, Atom, ByName, String, aotSetPropertyByNameStringOnAtom)    \
  X(aotSetPropertyByNameBoolean, Set, Object, ByName, Boolean, aotSetPropertyByNameBoolean)           \
  X(aotSetPropertyByNameBooleanOnAtom, Set, Atom, ByName, Boolean, aotSetPropertyByNameBooleanOnAtom) \
  X(aotInitPropertyAtom, Init, Object, Index, Atom, aotInitPropertyAtom)                              \
  X(aotInitPropertyObject, Init, Object, Index, Object, aotInitPropertyObject)                        \
  X(aotInitPropertyObjectAlt, Init, Object, Index, Object, aotInitPropertyObject)                     \
  X(aotInitPropertyString, Init, Object, Index, String, aotInitPropertyString)                        \
  X(aotInitPropertyInt, Init, Object, Index, Int, aotInitPropertyInt)                                 \
  X(aotInitPropertyUint, Init, Object, Index, Uint, aotInitPropertyUint)                              \
  X(aotInitPropertyUintAlt, Init, Object, Index, Uint, aotInitPropertyUint)                           \
  X(aotInitPropertyNumber, Init, Object, Index, Number, aotInitPropertyNumber)                        \
  X(aotInitPropertyBoolean, Init, Object, Index, Boolean, aotInitPropertyBoolean)

// The name's parameter of each form (none for the index form).
#define AOT_PROPERTY_NAME_PARAM_Index
#define AOT_PROPERTY_NAME_PARAM_ByName ::velmora::String *name,
#define AOT_PROPERTY_NAME_PARAM_ByNamespace ::velmora::Namespace *ns,

#define AOT_DECLARE_GET_PROPERTY(fn, rk, nf, vk, same) \
  AotValueNativeT<AotValueKind::k##vk> fn(             \
      MethodEnv* env, uint32_t index,                  \
      AOT_PROPERTY_NAME_PARAM_##nf AotValueNativeT<AotValueKind::k##rk> receiver);
#define AOT_DECLARE_SET_PROPERTY(fn, op, rk, nf, vk, same)                            \
  void fn(MethodEnv* env, uint32_t index,                                             \
          AOT_PROPERTY_NAME_PARAM_##nf AotValueNativeT<AotValueKind::k##rk> receiver, \
          AotValueNativeT<AotValueKind::k##vk> value);
AOT_GET_PROPERTY_HELPERS(AOT_DECLARE_GET_PROPERTY)
AOT_SET_PROPERTY_HELPERS(AOT_DECLARE_SET_PROPERTY)
#undef AOT_DECLARE_GET_PROPERTY
#undef AOT_DECLARE_SET_PROPERTY

// ---- delete ----

// `delete receiver[name]` with a run-time String name: 1 when the property
// was deleted, else 0. Undefined raises TypeError 1010 and any other null
// (or a word without a value tag) 1009; a primitive receiver raises
// ReferenceError 1120. A null name deletes the property "null".
AotBool aotDeletePropertyByName(MethodEnv* env, uint32_t index, String* name, Atom receiver);

}  // namespace velmora
