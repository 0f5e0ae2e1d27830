// CameraRoll's save of a BitmapData and the events of its outcome (see
// CameraRollClasses.h).
#include "binding/media/CameraRollClasses.h"

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/BitmapDataClasses.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/TextEvents.h"
#include "library/player/playerAbc/system/MediaClasses.h"
#include "render/bitmap/BitmapDataCore.h"

namespace velmora {

namespace p = abc::player;

// Returns before the outcome is known. Bad input raises here at once, while a failed save is
// reported later through dispatchOutcome.
void CameraRollObject::addBitmapData(ScriptObject* bitmapData) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!bitmapData) top->throwTypeError(kNullParameterError, core()->internLatin1("bitmapData"));
  auto* data = dynamic_cast<BitmapDataObject*>(bitmapData);
  render::BitmapDataCore* pixels = data ? data->bitmapCore() : nullptr;
  // A library bitmap's pixels are made the core's own first; a disposed
  // BitmapData has none.
  if (pixels && pixels->source) pixels->reloadFromSource();
  // One test covers an object that is no BitmapData, a disposed one and a core without rows. It
  // has to follow the reload, which can supply the canvas it looks for.
  if (!pixels || !pixels->canvas || !pixels->firstRow) top->throwArgumentError(kParametersInvalidError);

  auto* rollClass = static_cast<CameraRollClass*>(top->getClassById(p::cls::CameraRoll));
  MediaManagerOperation* operation = rollClass ? rollClass->mediaManager().createOperation() : nullptr;
  // The portable manager makes no operation for a player without a message queue; the call then
  // ends with neither event.
  if (!operation) return;
  // Target and completion go in before start: the portable operation posts its failure from inside
  // start, and a delivery that finds either one unset closes the operation without an event.
  operation->setTarget(this);
  operation->setCompletion(&CameraRollObject::dispatchOutcome);
  // The picture points into the bitmap's own rows and is valid only during this call, so an
  // operation that saves later has to copy them first.
  operation->start({pixels->firstRow, pixels->width(), pixels->height(), pixels->rowStride});
}

void CameraRollObject::dispatchOutcome(ScriptObject* target, uint8_t failed) {
  auto* roll = static_cast<CameraRollObject*>(target);
  PlayerAvmCore* core = PlayerAvmCore::of(roll->core());
  if (!failed) {
    roll->dispatchSimpleEvent(p::cls::Event, core->internLatin1("complete"), false, false);
    return;
  }
  roll->dispatchNativeEvent<"SbbSi">(p::cls::ErrorEvent, core->internLatin1("error"), false, false,
                                     core->getErrorMessage(kFileIOError), int32_t(kFileIOError));
}

CameraRollClass::CameraRollClass(VTable* cvtable)
    : PlayerClassClosure(cvtable),
      m_manager(PlayerAvmCore::of(core())->operations().createMediaManager(*PlayerAvmCore::of(core()))) {}

CameraRollClass::~CameraRollClass() = default;

ScriptObject* CameraRollClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<CameraRollObject>(ivtable, ivtable, prototype);
}

AotBool CameraRollClass::supportsAddBitmapData() { return m_manager->supportsAddBitmapData(); }

}  // namespace velmora
