// The product manager's class and constructor, and the system updater's
// natives: every answer is local.
#include "binding/system/ProductManagerClasses.h"

#include "library/player/playerAbc/system/SystemUpdater.h"

namespace velmora {

ScriptObject* ProductManagerClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<ProductManagerObject>(ivtable, ivtable, prototype);
}

void ProductManagerObject::ctor(String*, AotBool shared) { m_shared = shared != 0; }

}  // namespace velmora

namespace velmora::abc::player {

// No update is ever started, and there is none to cancel.
AotBool Methods::SystemUpdater__update(MethodEnv*, ScriptObject*, String*, ScriptObject*) { return false; }

void Methods::SystemUpdater__cancel(MethodEnv*, ScriptObject*, AotBool, ScriptObject*) {}

}  // namespace velmora::abc::player
