// A member of the player block called by its generated multiname index, as
// compiled code calls it: the tests of the compiled bodies reach private,
// internal and namespaced members this way. Beside it, construction through
// a class object (its compiled constructor runs) and a method read by
// public name and called with the receiver first.
#pragma once

#include <cstdint>
#include <vector>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/traits/VTable.h"

namespace velmora::test {

// receiver.<the block's name of index>(args...) on an object receiver.
inline Atom callBlockMember(PlayerAvmCore* core, Toplevel* top, Atom receiver, uint32_t index,
                            std::vector<Atom> args) {
  Multiname name;
  core->playerPool()->parseMultiname(index, name);
  VTable* vtable = static_cast<ScriptObject*>(atomPtr(receiver))->vtable;
  args.insert(args.begin(), receiver);
  return top->callPropertyByBinding(receiver, &name, int32_t(args.size() - 1), args.data(), vtable,
                                    top->lookupBinding(vtable->traits, &name));
}

inline Atom constructClass(ClassClosure* type, std::vector<Atom> args = {}) {
  args.insert(args.begin(), type->asAtom());
  return type->construct(int32_t(args.size() - 1), args.data());
}

inline Atom callMethod(PlayerToplevel* top, Atom object, const char* name, std::vector<Atom> args = {}) {
  const Atom function = top->getPublicProperty(object, name);
  args.insert(args.begin(), object);
  return static_cast<ScriptObject*>(atomPtr(function))->call(int32_t(args.size() - 1), args.data());
}

}  // namespace velmora::test
