// ProductManagerClass and ProductManagerObject: vantric.utils.ProductManager
// (player class 345), which names a companion product of the player, and
// SystemUpdaterClass with its two natives (plumo.system.SystemUpdater, class
// 346), which would update the player through one: an update request is
// refused with one "status" event ("DRM.UpdateFailedNotSupported", level
// "error") on the updater.
//
// Invariant: on this platform nothing is installed, launched, downloaded or
// upgraded: every member answers locally (false, null or nothing) and no
// path reaches a process, a file or the network, whatever the arguments.
#pragma once

#include <cstdint>

#include "binding/events/EventDispatcherClasses.h"
#include "library/player/playerAbc/system/SystemUpdater.h"
#include "vm/abc/aot/convention/AotTypes.h"

namespace velmora {

class ProductManagerClass final : public PlayerClassClosure {
 public:
  static constexpr uint32_t kClassId = velmora::abc::player::cls::ProductManager;

  explicit ProductManagerClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

class ProductManagerObject final : public EventDispatcherObject {
 public:
  using EventDispatcherObject::EventDispatcherObject;

  bool shared() const { return m_shared; }

  // ---- the natives, in their native forms ----
  // Keeps shared; the name is not kept.
  void ctor(String* name, AotBool shared);
  AotBool running() { return false; }
  AotBool installed() { return false; }
  String* installedVersion() { return nullptr; }
  AotBool launch(String*) { return false; }
  AotBool doDownload(String*, String*) { return false; }
  AotBool doSelfUpgrade(String*) { return false; }

 private:
  bool m_shared = false;
};

class SystemUpdaterClass final : public PlayerClassClosure {
 public:
  static constexpr uint32_t kClassId = velmora::abc::player::cls::SystemUpdater;

  explicit SystemUpdaterClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

}  // namespace velmora
