// The run-time operations that generated (mechanical) method bodies call: a
// getter or setter of one slot, a class initializer that only stores
// constants, a constructor that only calls its base, the initializer of an
// activation's slots, and a script initializer that only creates its classes. Declared here for the generated
// code; defined by the run time. Invariant: each operation keeps the compiled-method convention for the
// method it stands for (method frame linked and unlinked, TypeError 1009 on a null receiver), so a generated
// body is nothing but one call.
#pragma once

#include "vm/abc/aot/convention/AotTypes.h"

#include <cstdint>

namespace velmora {

// One static slot a constant-storing class initializer sets: the slot id, the
// multiname of its public name (0 for a non-public slot, which is only stored
// directly) and its declared value as the block encodes it.
struct AotConstantInit {
  uint32_t slotId;
  uint32_t publicName;
  uint32_t valueIndex;
  uint8_t valueKind;
  AotNativeKind kind;
};

// One static Array constant a constant-storing class initializer builds after
// the others: its slot id, its public name (0 when not public) and the slot
// ids of the constants whose values it holds, in order.
struct AotConstantArrayInit {
  uint32_t slotId;
  uint32_t publicName;
  const uint32_t* elementSlots;
  uint32_t count;
};

// One class a script initializer creates: the class number in the block and
// the script's global slot (id from 1) that receives the class object.
struct AotScriptClassInit {
  uint32_t classIndex;
  uint32_t slotId;
};

AotWord aotMechanicalGetSlot(MethodEnv* env, AotWord receiver, uint32_t slotId, AotNativeKind kind);
void aotMechanicalSetSlot(MethodEnv* env, AotWord receiver, uint32_t slotId, AotNativeKind kind,
                          AotWord value);
Atom aotMechanicalStoreConstants(MethodEnv* env, ScriptObject* classObject, const AotConstantInit* constants,
                                 uint32_t count);
// Each Array a new Array of the top level's Array class holding the values
// the element slots hold now, stored as the constants are.
Atom aotMechanicalStoreConstantArrays(MethodEnv* env, ScriptObject* classObject,
                                      const AotConstantArrayInit* arrays, uint32_t count);
Atom aotMechanicalConstructSuper(MethodEnv* env, AotWord receiver, AotNativeKind receiverKind);
Atom aotMechanicalInitActivation(MethodEnv* env, ScriptObject* activation);
// Creates the classes in row order (base classes first), each with the scope a
// compiler pushes for it (the global object, then its base classes outermost
// first; an interface's scope is the global object alone), and stores each
// class object in its global slot as soon as it exists. An ancestor that
// resolves to null raises TypeError 1009 at that class; the classes stored
// before it stay, later ones are not created.
Atom aotMechanicalInitScript(MethodEnv* env, ScriptObject* global, const AotScriptClassInit* classes,
                             uint32_t count);

}  // namespace velmora
