// Stand-ins for the run time's mechanical-body operations: each records its
// call so the tests can check what a generated body passed. Compiled under
// other names (see CMakeLists.txt), like the fixture blocks that call them,
// so they never collide with the run time's own definitions.
#include "tools/abcdecl/tests/FixtureHooks.h"

namespace velmora::test {
// Fakes run-time operations by appending one Call per invocation to the shared gCalls, in call
// order, without acting on any object. Each function ignores its MethodEnv and fills the fields
// its operation has, leaving the rest zero, kVoid or empty. Nothing here clears gCalls, so records
// pile up until a test empties it. Slot reads answer with gSlotValue, while the operations that
// return an Atom give kAtomUndefined.
std::vector<Call> gCalls;
velmora::AotWord gSlotValue = 0;
}  // namespace velmora::test

namespace velmora {

using velmora::test::gCalls;

AotWord aotMechanicalGetSlot(MethodEnv*, AotWord receiver, uint32_t slotId, AotNativeKind kind) {
  gCalls.push_back({"getSlot", receiver, slotId, kind, 0, {}, {}, {}});
  return velmora::test::gSlotValue;
}

// Leaves gSlotValue alone, so a later aotMechanicalGetSlot does not return this value; it is kept
// only in the record.
void aotMechanicalSetSlot(MethodEnv*, AotWord receiver, uint32_t slotId, AotNativeKind kind, AotWord value) {
  gCalls.push_back({"setSlot", receiver, slotId, kind, value, {}, {}, {}});
}

Atom aotMechanicalStoreConstants(MethodEnv*, ScriptObject* classObject, const AotConstantInit* constants,
                                 uint32_t count) {
  // The object pointer is kept as an integer word, which is enough to compare identity. The
  // constants are copied, so the record keeps its own list after the call; a count of 0 gives an
  // empty one.
  gCalls.push_back({"storeConstants",
                    AotWord(reinterpret_cast<uintptr_t>(classObject)),
                    0,
                    AotNativeKind::kVoid,
                    0,
                    std::vector<AotConstantInit>(constants, constants + count),
                    {},
                    {}});
  return kAtomUndefined;
}

Atom aotMechanicalStoreConstantArrays(MethodEnv*, ScriptObject* classObject,
                                      const AotConstantArrayInit* arrays, uint32_t count) {
  velmora::test::Call call{"storeConstantArrays",
                           AotWord(reinterpret_cast<uintptr_t>(classObject)),
                           0,
                           AotNativeKind::kVoid,
                           0,
                           {},
                           {},
                           {}};
  // Each input holds only a pointer and a count for its element slots, so they are copied into a
  // vector the record owns. A count of 3 copies elementSlots[0] to elementSlots[2].
  for (uint32_t i = 0; i < count; ++i)
    call.arrays.push_back(
        {arrays[i].slotId, arrays[i].publicName,
         std::vector<uint32_t>(arrays[i].elementSlots, arrays[i].elementSlots + arrays[i].count)});
  gCalls.push_back(std::move(call));
  return kAtomUndefined;
}

Atom aotMechanicalConstructSuper(MethodEnv*, AotWord receiver, AotNativeKind receiverKind) {
  gCalls.push_back({"constructSuper", receiver, 0, receiverKind, 0, {}, {}, {}});
  return kAtomUndefined;
}

Atom aotMechanicalInitActivation(MethodEnv*, ScriptObject* activation) {
  gCalls.push_back({"initActivation",
                    AotWord(reinterpret_cast<uintptr_t>(activation)),
                    0,
                    AotNativeKind::kVoid,
                    0,
                    {},
                    {},
                    {}});
  return kAtomUndefined;
}

Atom aotMechanicalInitScript(MethodEnv*, ScriptObject* global, const AotScriptClassInit* classes,
                             uint32_t count) {
  velmora::test::Call call{
      "initScript", AotWord(reinterpret_cast<uintptr_t>(global)), 0, AotNativeKind::kVoid, 0, {}, {}, {}};
  call.classes.assign(classes, classes + count);
  gCalls.push_back(call);
  return kAtomUndefined;
}

}  // namespace velmora
