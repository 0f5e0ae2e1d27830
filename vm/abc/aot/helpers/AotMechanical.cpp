// The run time's side of the generated (mechanical) method bodies: slot
// access by slot id, the constant-storing class initializer, the
// base-calling constructor, the activation initializer and the
// class-creating script initializer.
// Invariant: each operation links its method frame first and checks a null
// receiver (TypeError 1009) before touching the object, exactly as the
// compiled method it stands for would.
#include "vm/abc/aot/helpers/AotMechanical.h"

#include <vector>

#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/abc/ScopeLookup.h"
#include "vm/abc/aot/helpers/AotClassCreation.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace {

// The object a slot accessor works on. Its word is an object pointer (tag
// bits clear) or, for an untyped receiver, an atom that must hold an object.
// Null and undefined raise 1009; a primitive has no declared slots, so an
// accessor reached with one is corrupt code.
ScriptObject* slotReceiver(MethodEnv* env, AotWord receiver) {
  const uintptr_t word = argumentSlotToWord(receiver);
  if (atomKind(word) == 0) {
    if (!word) aotThrowNullReceiver(env);
    return reinterpret_cast<ScriptObject*>(word);
  }
  if (atomIsNullOrUndefined(Atom(word))) aotThrowNullReceiver(env);
  if (!atomIsObject(Atom(word))) env->toplevel()->throwVerifyError(kCorruptByteCode);
  return static_cast<ScriptObject*>(atomPtr(Atom(word)));
}

// Slot id (from 1) to the object's slot index; a slot the object's traits do
// not have is corrupt code, never an out-of-bounds access.
uint32_t slotIndex(MethodEnv* env, ScriptObject* object, uint32_t slotId) {
  const TraitsBindings* tb = object->traits()->getTraitsBindings();
  if (slotId == 0 || slotId > tb->slotCount) env->toplevel()->throwVerifyError(kCorruptByteCode);
  return slotId - 1;
}

AotWord wordOfKind(Atom value, AotNativeKind kind) {
  switch (kind) {
    case AotNativeKind::kBool:
      return argumentSlotFromInt(atomToBoolean(value) ? 1 : 0);
    case AotNativeKind::kInt:
      return argumentSlotFromInt(atomToInt32(value));
    case AotNativeKind::kUint:
      return argumentSlotFromUint(atomToUint32(value));
    case AotNativeKind::kNumber:
      return argumentSlotFromDouble(atomToNumber(value));
    case AotNativeKind::kPointer:
      return argumentSlotFromWord(atomIsNullOrUndefined(value) ? 0
                                                               : reinterpret_cast<uintptr_t>(atomPtr(value)));
    case AotNativeKind::kVoid:
      return argumentSlotFromWord(kAtomUndefined);
    case AotNativeKind::kAtom:
      break;
  }
  return argumentSlotFromWord(value);
}

// A word of the kind as an atom for a slot of the given storage (which
// tells a pointer's tag).
Atom atomOfKind(AvmCore* core, AotWord word, AotNativeKind kind, SlotStorage storage) {
  switch (kind) {
    case AotNativeKind::kBool:
      return argumentSlotToInt(word) ? kTrueAtom : kFalseAtom;
    case AotNativeKind::kInt:
      return core->intToAtom(argumentSlotToInt(word));
    case AotNativeKind::kUint:
      return core->uintToAtom(argumentSlotToUint(word));
    case AotNativeKind::kNumber:
      return core->doubleToAtom(argumentSlotToDouble(word));
    case AotNativeKind::kPointer: {
      const uintptr_t pointer = argumentSlotToWord(word);
      if (!pointer) return kNullObjectAtom;
      const Atom tag = storage == kSlotString      ? kStringType
                       : storage == kSlotNamespace ? kNamespaceType
                                                   : kObjectType;
      return pointer | tag;
    }
    case AotNativeKind::kVoid:
      return kUndefinedAtom;
    case AotNativeKind::kAtom:
      break;
  }
  return Atom(argumentSlotToWord(word));
}

// The class object whose instances have traits itraits, found by the class's
// name: on the script's own global first (a class of the same script,
// created earlier in class order), else through the domain, which runs the
// defining script first. An ancestor that resolves to null (its slot not yet
// filled, or emptied) is the null reference of a property access (1009).
ScriptObject* classObjectOf(MethodEnv* env, ScriptObject* global, Traits* itraits) {
  Toplevel* top = env->toplevel();
  const Multiname name(itraits->ns(), itraits->name());
  Atom owner = global->asAtom();
  if (global->traits()->getTraitsBindings()->findBinding(name) == kBindNone) {
    owner = findGlobalDefinition(env, name);
  }
  const Atom value =
      top->getPropertyByBinding(owner, &name, static_cast<ScriptObject*>(atomPtr(owner))->vtable);
  if (atomIsNullOrUndefined(value)) aotThrowNullReceiver(env);
  if (!atomIsObject(value)) top->throwVerifyError(kCorruptByteCode);
  return static_cast<ScriptObject*>(atomPtr(value));
}

// A constant of a class initializer: a public one is initialised by its
// name, as a compiler would; any other is only stored in its slot.
void storeConstant(MethodEnv* env, ScriptObject* classObject, uint32_t slot, uint32_t publicName,
                   Atom value) {
  if (!publicName) {
    classObject->coerceAndSetSlotAtom(slot, value);
    return;
  }
  Multiname name;
  aotMultiname(env, publicName, name);
  aotInitPropertyByBinding(env, classObject->asAtom(), &name, value, classObject->vtable);
}

}  // namespace

AotWord aotMechanicalGetSlot(MethodEnv* env, AotWord receiver, uint32_t slotId, AotNativeKind kind) {
  AOT_METHOD_FRAME(env);
  ScriptObject* object = slotReceiver(env, receiver);
  return wordOfKind(object->getSlotAtom(slotIndex(env, object, slotId)), kind);
}

void aotMechanicalSetSlot(MethodEnv* env, AotWord receiver, uint32_t slotId, AotNativeKind kind,
                          AotWord value) {
  AOT_METHOD_FRAME(env);
  ScriptObject* object = slotReceiver(env, receiver);
  const uint32_t slot = slotIndex(env, object, slotId);
  const SlotStorage storage = object->traits()->getTraitsBindings()->slotStorage(slot);
  object->coerceAndSetSlotAtom(slot, atomOfKind(env->core(), value, kind, storage));
}

Atom aotMechanicalStoreConstants(MethodEnv* env, ScriptObject* classObject, const AotConstantInit* constants,
                                 uint32_t count) {
  AOT_METHOD_FRAME_CHECKED(env, classObject);
  PoolObject* pool = env->method()->pool();
  Toplevel* top = env->toplevel();
  const TraitsBindings* tb = classObject->traits()->getTraitsBindings();
  for (uint32_t i = 0; i < count; ++i) {
    const AotConstantInit& c = constants[i];
    const uint32_t slot = slotIndex(env, classObject, c.slotId);
    storeConstant(env, classObject, slot, c.publicName,
                  pool->getLegalDefaultValue(top, c.valueIndex, c.valueKind, tb->slotType(slot)));
  }
  return kAtomUndefined;
}

Atom aotMechanicalStoreConstantArrays(MethodEnv* env, ScriptObject* classObject,
                                      const AotConstantArrayInit* arrays, uint32_t count) {
  AOT_METHOD_FRAME_CHECKED(env, classObject);
  ArrayClass* arrayClass = env->toplevel()->arrayClass();
  if (!arrayClass) env->toplevel()->throwVerifyError(kCorruptByteCode);
  for (uint32_t i = 0; i < count; ++i) {
    const AotConstantArrayInit& a = arrays[i];
    ArrayObject* array = arrayClass->newArray(a.count);
    for (uint32_t k = 0; k < a.count; ++k)
      array->setUintProperty(k, classObject->getSlotAtom(slotIndex(env, classObject, a.elementSlots[k])));
    storeConstant(env, classObject, slotIndex(env, classObject, a.slotId), a.publicName, array->asAtom());
  }
  return kAtomUndefined;
}

Atom aotMechanicalConstructSuper(MethodEnv* env, AotWord receiver, AotNativeKind receiverKind) {
  AOT_METHOD_FRAME(env);
  const uintptr_t word = argumentSlotToWord(receiver);
  if ((receiverKind == AotNativeKind::kPointer && !word) ||
      (receiverKind == AotNativeKind::kAtom && atomIsNullOrUndefined(Atom(word)))) {
    aotThrowNullReceiver(env);
  }
  // The receiver boxed by the constructor's own instance type (a String
  // receiver gets its string tag, a Boolean its Boolean atom).
  AtomHolder holder;
  Atom argv[1] = {boxNativeValue(holder, receiver, env->scope()->vtable->traits)};
  aotConstructSuper(env, argv, 1);
  return kAtomUndefined;
}

Atom aotMechanicalInitActivation(MethodEnv* env, ScriptObject* activation) {
  // The activation's declared values were stored when it was created
  // (applySlotDefaults), before this initializer runs; nothing is left.
  AOT_METHOD_FRAME_CHECKED(env, activation);
  return kAtomUndefined;
}

Atom aotMechanicalInitScript(MethodEnv* env, ScriptObject* global, const AotScriptClassInit* classes,
                             uint32_t count) {
  AOT_METHOD_FRAME_CHECKED(env, global);
  PoolObject* pool = env->method()->pool();
  std::vector<Traits*> types;
  std::vector<Atom> values;
  for (uint32_t i = 0; i < count; ++i) {
    const AotScriptClassInit& row = classes[i];
    if (row.classIndex >= pool->classes.length() || !pool->classes[row.classIndex]->itraits) {
      env->toplevel()->throwVerifyError(kCorruptByteCode);
    }
    Traits* itraits = pool->classes[row.classIndex]->itraits;
    // An interface has no base class: its scope is the global object alone.
    std::vector<Traits*> bases;
    if (!itraits->isInterface()) {
      for (Traits* b = itraits->base; b; b = b->base) bases.push_back(b);
    }
    types.assign(1, global->traits());
    values.assign(1, global->asAtom());
    ScriptObject* base = nullptr;
    for (auto b = bases.rbegin(); b != bases.rend(); ++b) {
      base = classObjectOf(env, global, *b);
      types.push_back(base->traits());
      values.push_back(base->asAtom());
    }
    // Stored at once, so a later class's failure leaves this one in its slot.
    ClassClosure* made =
        aotNewClass(env, types.data(), uint32_t(types.size()), 0, values.data(), base, row.classIndex);
    global->coerceAndSetSlotAtom(slotIndex(env, global, row.slotId), made->asAtom());
  }
  return kAtomUndefined;
}

}  // namespace velmora
