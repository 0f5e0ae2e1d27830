// A member of the player block called by its generated multiname index, as
// compiled code calls it: the tests of the compiled bodies reach private,
// internal and namespaced members this way.
#pragma once

#include <cstdint>
#include <vector>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/names/Multiname.h"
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

}  // namespace velmora::test
