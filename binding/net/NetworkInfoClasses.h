// NetworkInfoClass and NetworkInfoObject: the native half of
// plumo.net.NetworkInfo, the core's one network-information object. Only
// native code makes it (PlayerAvmCore::networkInfo, #2012 for script's
// new), only for application and runtime content (#3205); this platform
// never lists its network interfaces (findInterfaces answers null).
#pragma once

#include "binding/core/PlayerClassClosure.h"
#include "binding/events/EventDispatcherClasses.h"

namespace velmora {

class NetworkInfoClass final : public PlayerClassClosure {
 public:
  explicit NetworkInfoClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // The core's object, made by the first call.
  ScriptObject* getInstance();
};

class NetworkInfoObject final : public EventDispatcherObject {
 public:
  NetworkInfoObject(VTable* ivtable, ScriptObject* prototype);

  ScriptObject* findInterfaces() { return nullptr; }
};

}  // namespace velmora
