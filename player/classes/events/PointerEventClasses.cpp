// The pointer events' natives (see PointerEventClasses.h).
#include "player/classes/events/PointerEventClasses.h"

#include "library/player/playerAbc.h"
#include "player/classes/core/PlayerAvmCore.h"
#include "player/classes/core/PlayerToplevel.h"
#include "player/classes/events/EventDispatcherClasses.h"
#include "player/classes/geom/GeometryConversions.h"
#include "player/core/CorePlayer.h"

namespace velmora {

// Converts an event's local point to one stage coordinate in pixels, and forwards update requests
// to the player. The result is 0 without a target, for a target that is no InteractiveObject, or
// without a display node; the class check must precede the cast. Both axes are converted even
// though one is returned, as a rotated node mixes them.
double stagePositionOf(EventObject* event, double localX, double localY, bool vertical) {
  ScriptObject* target = event->targetObject();
  auto* top = static_cast<PlayerToplevel*>(event->toplevel());
  if (!target || !top->isInstanceOfClassId(target->asAtom(), abc::player::cls::InteractiveObject)) return 0.0;
  player::SObject* node = static_cast<EventDispatcherObject*>(target)->renderNode();
  if (!node) return 0.0;
  player::SPOINT point{truncateToTwips(localX), truncateToTwips(localY)};
  PlayerAvmCore::of(event->core())->player().localToGlobal(node, &point, false);
  return double(vertical ? point.y : point.x) / 20.0;
}

// Goes through the event's own core, so the request reaches the player that event belongs to.
void LocalPointEventObject::updateAfterEvent() {
  PlayerAvmCore::of(core())->player().requestUpdateAfterEvent();
}

}  // namespace velmora
