// The hand-written script initializer of the player block's script 10: the
// proxy namespace, then Proxy. (Script 5's is with the error classes; every
// other script's initializer is generated and only creates its classes.)
// Invariant: plumo_proxy holds its namespace before Proxy is created, so
// Proxy's class initializer and everything it runs can use it.
#include "library/player/playerAbc/system/Proxy.h"

#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotMechanical.h"
#include "vm/abc/aot/helpers/AotNameCache.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/ScriptObject.h"

namespace velmora::abc::player {

Atom Methods::script10_init(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The namespace of the block's names in plumo_proxy: the one Proxy's
  // members are declared in.
  Namespace* proxy = aotNameEntry(env, mn::proxyName)->name.namespaceOrNull();
  builtin::storeSlot(self, slot::script10_plumo_proxy, proxy ? proxy->asAtom() : kNullObjectAtom);
  static constexpr AotScriptClassInit kClasses[] = {{cls::Proxy, slot::script10_Proxy}};
  return aotMechanicalInitScript(env, self, kClasses, uint32_t(std::size(kClasses)));
}

}  // namespace velmora::abc::player
