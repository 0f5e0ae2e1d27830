// The property read, write, initialisation and delete helpers: one template
// core per operation, and every entry point of the lists in the header as a
// one-line function over it.
//
// Invariant: the receiver is checked and its VTable chosen before the value
// is converted or anything is looked up (names by index come from the
// pool's name cache with the binding it keeps for the VTable, run-time
// names with the bindings their index keeps per VTable and name), so a
// failing receiver allocates nothing and stores nothing; a null run-time name goes to the late-bound
// access of MethodEnv with the null String atom as its key.
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"

#include <cstddef>

#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotNameCache.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace {

using Kind = AotValueKind;

enum class PropertyOp { kSet, kInit };

template <AotNameForm N>
struct NameArg {
  using type = std::nullptr_t;
};
template <>
struct NameArg<AotNameForm::kByName> {
  using type = String*;
};
template <>
struct NameArg<AotNameForm::kByNamespace> {
  using type = Namespace*;
};
template <AotNameForm N>
using NameArgT = typename NameArg<N>::type;

template <Kind K>
Atom receiverAtom(AotValueNativeT<K> receiver) {
  if constexpr (K == Kind::kAtom) return receiver;
  else if constexpr (K == Kind::kObject) return atomFromObject(receiver);
  else if constexpr (K == Kind::kString) return atomFromString(receiver);
  else return reinterpret_cast<Atom>(receiver) | kNamespaceType;
}

template <Kind K>
AotValueNativeT<K> convertResult(Atom value) {
  if constexpr (K == Kind::kAtom) return value;
  else if constexpr (K == Kind::kObject) return static_cast<ScriptObject*>(atomPtr(value));
  else if constexpr (K == Kind::kBoolean) return value == kTrueAtom ? 1 : 0;
  else if constexpr (K == Kind::kInt) return atomToInt32(value);
  else if constexpr (K == Kind::kUint) return atomToUint32(value);
  else return atomToNumber(value);
}

// TypeError 1010 for undefined, 1009 for a null of any kind or a word with
// no value tag, raised through the top level's TypeError class.
[[noreturn]] void throwReceiverError(MethodEnv* env, Atom receiver) {
  env->toplevel()->throwTypeErrorId(receiver == kUndefinedAtom ? kUndefinedHasNoProperties
                                                               : kNullObjectReference);
}

// The instance VTable of a primitive's class: the core class object, or the
// builtin class resolved by number while no core class is stored.
VTable* primitiveVTable(MethodEnv* env, CoreClassKind kind, BuiltinClassId id) {
  Toplevel* toplevel = env->toplevel();
  ClassClosure* classObject = toplevel->coreClass(kind);
  if (!classObject) classObject = toplevel->builtinClassAt(id);
  VTable* vtable = classObject ? classObject->instanceVTable() : nullptr;
  if (!vtable) toplevel->throwVerifyError(kCorruptByteCode);
  return vtable;
}

// The multiname of the index with the run-time part the form supplies: an
// interned name with the run-time-name flag cleared, or an interned
// namespace (TypeError 1080 for a null one) replacing the run-time namespace.
// The entry of a run-time-name index, with name its record named by the
// interned run-time name (the run-time-name flag cleared).
AotNameEntry* runtimeNamed(MethodEnv* env, uint32_t index, String* runtimeName, Multiname& name) {
  AotNameEntry* entry = aotNameEntry(env, index);
  name = entry->name;
  name.setName(env->core()->internString(runtimeName));
  name.setFlags(name.flags() & ~Multiname::kRuntimeName);
  return entry;
}

template <AotNameForm N>
void completeName(MethodEnv* env, uint32_t index, NameArgT<N> runtimePart, Multiname& name) {
  if constexpr (N == AotNameForm::kByNamespace) {
    aotMultiname(env, index, name);
    if (!runtimePart) env->toplevel()->throwTypeErrorId(kIllegalNamespaceValue);
    name.setNamespace(env->core()->internNamespace(runtimePart));
    name.setFlags(name.flags() & ~(Multiname::kRuntimeNamespace | Multiname::kNamespaceSet));
  } else if constexpr (N == AotNameForm::kByName) {
    runtimeNamed(env, index, runtimePart, name);
  } else {
    aotMultiname(env, index, name);
  }
}

template <AotNameForm N>
bool isNullName(NameArgT<N> runtimePart) {
  if constexpr (N == AotNameForm::kByName) return runtimePart == nullptr;
  else return false;
}

template <Kind R, AotNameForm N>
Atom readProperty(MethodEnv* env, uint32_t index, NameArgT<N> runtimePart, AotValueNativeT<R> receiver) {
  const Atom object = receiverAtom<R>(receiver);
  if constexpr (N == AotNameForm::kIndex) {
    // The name as the pool's cache keeps it, with the binding last found
    // for this receiver's VTable.
    AotNameEntry* entry = aotNameEntry(env, index);
    VTable* vtable = aotReceiverVTable(env, object);
    return env->toplevel()->getPropertyByBinding(object, &entry->name, vtable,
                                                 aotNameBinding(env, entry, vtable));
  }
  Multiname name;
  if (isNullName<N>(runtimePart)) {
    VTable* vtable = aotReceiverVTable(env, object);
    aotMultiname(env, index, name);
    return env->getPropertyByName(object, &name, vtable, kNullStringAtom);
  }
  if constexpr (N == AotNameForm::kByName) {
    AotNameEntry* entry = runtimeNamed(env, index, runtimePart, name);
    VTable* vtable = aotReceiverVTable(env, object);
    return env->toplevel()->getPropertyByBinding(object, &name, vtable,
                                                 aotRuntimeNameBinding(env, entry, vtable, name));
  }
  completeName<N>(env, index, runtimePart, name);
  VTable* vtable = aotReceiverVTable(env, object);
  return env->toplevel()->getPropertyByBinding(object, &name, vtable);
}

template <PropertyOp O, Kind R, AotNameForm N, Kind V>
void writeProperty(MethodEnv* env, uint32_t index, NameArgT<N> runtimePart, AotValueNativeT<R> receiver,
                   AotValueNativeT<V> value) {
  const Atom object = receiverAtom<R>(receiver);
  if constexpr (O == PropertyOp::kSet && N == AotNameForm::kIndex) {
    AotNameEntry* entry = aotNameEntry(env, index);
    VTable* vtable = aotReceiverVTable(env, object);
    const Atom stored = aotPropertyValueAtom<V>(env, value);
    env->toplevel()->setPropertyByBinding(object, &entry->name, stored, vtable,
                                          aotNameBinding(env, entry, vtable));
    return;
  }
  Multiname name;
  if (isNullName<N>(runtimePart)) {
    VTable* vtable = aotReceiverVTable(env, object);
    aotMultiname(env, index, name);
    env->setPropertyByName(object, &name, aotPropertyValueAtom<V>(env, value), vtable, kNullStringAtom);
    return;
  }
  if constexpr (O == PropertyOp::kSet && N == AotNameForm::kByName) {
    AotNameEntry* entry = runtimeNamed(env, index, runtimePart, name);
    VTable* vtable = aotReceiverVTable(env, object);
    const Atom stored = aotPropertyValueAtom<V>(env, value);
    env->toplevel()->setPropertyByBinding(object, &name, stored, vtable,
                                          aotRuntimeNameBinding(env, entry, vtable, name));
    return;
  }
  completeName<N>(env, index, runtimePart, name);
  VTable* vtable = aotReceiverVTable(env, object);
  const Atom stored = aotPropertyValueAtom<V>(env, value);
  if constexpr (O == PropertyOp::kSet) {
    env->toplevel()->setProperty(object, &name, stored, vtable);
  } else {
    aotInitPropertyByBinding(env, object, &name, stored, vtable);
  }
}

}  // namespace

VTable* aotPrimitiveReceiverVTable(MethodEnv* env, Atom receiver) {
  if (atomIsNullOrUndefined(receiver)) throwReceiverError(env, receiver);
  switch (atomKind(receiver)) {
    case kObjectType:
      return static_cast<ScriptObject*>(atomPtr(receiver))->vtable;
    case kStringType:
      return primitiveVTable(env, kStringCoreClass, kStringClassId);
    case kNamespaceType:
      return primitiveVTable(env, kNamespaceCoreClass, kNamespaceClassId);
    case kBooleanType:
      return primitiveVTable(env, kBooleanCoreClass, kBooleanClassId);
    case kIntegerType:
    case kDoubleType:
      return primitiveVTable(env, kNumberCoreClass, kNumberClassId);
    default:
      throwReceiverError(env, receiver);
  }
}

void aotInitPropertyByBinding(MethodEnv* env, Atom receiver, const Multiname* name, Atom value,
                              VTable* vtable) {
  // A constant slot takes its value only from the initializer of the traits
  // that declare it; for that writer it is a variable slot.
  Toplevel* toplevel = env->toplevel();
  Traits* declarer = nullptr;
  Binding binding = toplevel->lookupBindingAndDeclarer(vtable->traits, name, &declarer);
  if (bindingKind(binding) == kBindConst) {
    if (!declarer || declarer->init != env->method())
      toplevel->throwReferenceError(kWriteToReadOnly, name, vtable->traits);
    binding = makeBinding(bindingId(binding), kBindVar);
  }
  toplevel->setPropertyByBinding(receiver, name, value, vtable, binding);
}

#define AOT_PROPERTY_NAME_ARG_Index nullptr
#define AOT_PROPERTY_NAME_ARG_ByName name
#define AOT_PROPERTY_NAME_ARG_ByNamespace ns

#define AOT_DEFINE_GET_PROPERTY(fn, rk, nf, vk, same)                                                     \
  AotValueNativeT<Kind::k##vk> fn(MethodEnv* env, uint32_t index,                                         \
                                  AOT_PROPERTY_NAME_PARAM_##nf AotValueNativeT<Kind::k##rk> receiver) {   \
    return convertResult<Kind::k##vk>(                                                                    \
        readProperty<Kind::k##rk, AotNameForm::k##nf>(env, index, AOT_PROPERTY_NAME_ARG_##nf, receiver)); \
  }
#define AOT_DEFINE_SET_PROPERTY(fn, op, rk, nf, vk, same)                           \
  void fn(MethodEnv* env, uint32_t index,                                           \
          AOT_PROPERTY_NAME_PARAM_##nf AotValueNativeT<Kind::k##rk> receiver,       \
          AotValueNativeT<Kind::k##vk> value) {                                     \
    writeProperty<PropertyOp::k##op, Kind::k##rk, AotNameForm::k##nf, Kind::k##vk>( \
        env, index, AOT_PROPERTY_NAME_ARG_##nf, receiver, value);                   \
  }
AOT_GET_PROPERTY_HELPERS(AOT_DEFINE_GET_PROPERTY)
AOT_SET_PROPERTY_HELPERS(AOT_DEFINE_SET_PROPERTY)
#undef AOT_DEFINE_GET_PROPERTY
#undef AOT_DEFINE_SET_PROPERTY

AotBool aotDeletePropertyByName(MethodEnv* env, uint32_t index, String* name, Atom receiver) {
  const uintptr_t tag = atomKind(receiver);
  if (atomIsNullOrUndefined(receiver) || tag == 0 || tag == kSpecialType) throwReceiverError(env, receiver);
  Multiname multiname;
  if (!name) {
    aotMultiname(env, index, multiname);
    return env->deletePropertyByName(receiver, &multiname, kNullStringAtom) == kTrueAtom;
  }
  completeName<AotNameForm::kByName>(env, index, name, multiname);
  return env->deleteProperty(receiver, &multiname) == kTrueAtom;
}

}  // namespace velmora
