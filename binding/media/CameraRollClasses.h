// The native side of plumo.media.CameraRoll: the class object, which owns
// the player's media manager (made by the core's operations, so the host
// gives its own), and its instances, which save a BitmapData's pixels into
// the user's album through one operation a save. The outcome arrives as
// "complete", or as "error" with #2038, on a later drain of the player's
// message queue (MediaManager.h).
//
// Invariant: a pending save holds its CameraRoll object through the
// operation's counted reference, so the event always finds its target.
#pragma once

#include <memory>

#include "binding/core/PlayerClassClosure.h"
#include "binding/events/EventDispatcherClasses.h"
#include "binding/media/MediaManager.h"
#include "vm/abc/aot/convention/AotTypes.h"

namespace velmora {

class CameraRollObject final : public EventDispatcherObject {
 public:
  using EventDispatcherObject::EventDispatcherObject;

  // TypeError #2007 for null, ArgumentError #2004 for a BitmapData without
  // pixels; otherwise the save starts and the call returns before its
  // outcome is known.
  void addBitmapData(ScriptObject* bitmapData);

  // The completion of this class's operations: "complete", or "error"
  // (an ErrorEvent with #2038 and its text) for a failed save.
  static void dispatchOutcome(ScriptObject* target, uint8_t failed);
};

class CameraRollClass final : public PlayerClassClosure {
 public:
  explicit CameraRollClass(VTable* cvtable);
  ~CameraRollClass() override;
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  AotBool supportsAddBitmapData();
  MediaManager& mediaManager() { return *m_manager; }

 private:
  std::unique_ptr<MediaManager> m_manager;
};

}  // namespace velmora
