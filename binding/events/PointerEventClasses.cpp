// The pointer events' natives (see PointerEventClasses.h).
#include "binding/events/PointerEventClasses.h"

#include "player/core/DisplayProperties.h"
#include "player/core/PlayerParts.h"
#include "player/core/RenderSettings.h"
#include "library/player/playerAbc/display/InteractiveObject.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/events/EventDispatcherClasses.h"
#include "binding/geom/GeometryConversions.h"

namespace velmora {

double stagePositionOf(EventObject* event, double localX, double localY, bool vertical) {
  ScriptObject* target = event->targetObject();
  auto* top = static_cast<PlayerToplevel*>(event->toplevel());
  // This check is what permits the cast to EventDispatcherObject below.
  if (!target || !top->isInstanceOfClassId(target->asAtom(), abc::player::cls::InteractiveObject)) return 0.0;
  player::SObject* node = static_cast<EventDispatcherObject*>(target)->renderNode();
  if (!node) return 0.0;
  // A twip is a twentieth of a pixel: 10.37 pixels become 207 twips, which an unchanged position
  // returns as 10.35.
  player::SPOINT point{truncateToTwips(localX), truncateToTwips(localY)};
  // Maps the point in place. Both coordinates are needed even for one result, since under a
  // rotation x also depends on y.
  PlayerAvmCore::of(event->core())->parts().displayProperties.localToGlobal(node, &point, false);
  return double(vertical ? point.y : point.x) / 20.0;
}

void LocalPointEventObject::updateAfterEvent() {
  // The request goes to the player's render settings, reached through the core; the event itself
  // keeps no record of it.
  PlayerAvmCore::of(core())->parts().render.requestUpdateAfterEvent();
}

}  // namespace velmora
