// The product manager's class and constructor, and the system updater's
// natives: every answer is local.
#include "binding/system/ProductManagerClasses.h"

#include "library/player/playerAbc/system/SystemUpdater.h"
#include "vm/abc/MethodEnv.h"
#include "vm/core/runtime/AvmCore.h"

namespace velmora {

ScriptObject* ProductManagerClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<ProductManagerObject>(ivtable, ivtable, prototype);
}

ScriptObject* SystemUpdaterClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<EventDispatcherObject>(ivtable, ivtable, prototype);
}

void ProductManagerObject::ctor(String*, AotBool shared) { m_shared = shared != 0; }

}  // namespace velmora

namespace velmora::abc::player {

// No update is ever started: the updater hears why, and there is none to
// cancel.
AotBool Methods::SystemUpdater__update(MethodEnv* env, ScriptObject* self, String*, ScriptObject*) {
  if (!self) return false;
  String* status = env->core()->internLatin1("status");
  static_cast<EventDispatcherObject*>(self)->dispatchStatusEvent(status, false, false,
                                                                 "DRM.UpdateFailedNotSupported", "error");
  return false;
}

void Methods::SystemUpdater__cancel(MethodEnv*, ScriptObject*, AotBool, ScriptObject*) {}

}  // namespace velmora::abc::player
