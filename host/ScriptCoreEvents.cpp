// The player's pointer events to the script core's display objects. See
// ScriptCoreEvents.h.
#include "host/ScriptCoreEvents.h"

#include <cmath>
#include <cstdint>

#include "gc/collector/GC.h"
#include "library/player/playerAbc.h"
#include "player/classes/core/PlayerAvmCore.h"
#include "player/classes/core/PlayerToplevel.h"
#include "player/classes/display/InteractiveObjectClasses.h"
#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"
#include "player/security/SecurityContext.h"
#include "vm/core/errors/ExceptionFrame.h"

namespace host {
namespace {

namespace pl = velmora::abc::player;

// Stage twips as whole twips, toward zero (NaN: 0, held in range).
int32_t wholeTwips(double value) {
  if (!(value == value)) return 0;
  const double t = std::trunc(value);
  return t <= double(INT32_MIN) ? INT32_MIN : t >= double(INT32_MAX) ? INT32_MAX : int32_t(t);
}

// Two display objects' code may reach each other both ways (or one of
// them has no security context to ask).
bool mutuallyAccessible(const velmora::DisplayObject& a, const velmora::DisplayObject& b) {
  const player::SecurityContext* first = a.securityContext();
  const player::SecurityContext* second = b.securityContext();
  if (!first || !second || first == second) return true;
  return first->canAccess(second, 0) && second->canAccess(first, 0);
}

player::SObject* nodeOf(gc::RCObject* object) {
  auto* display = object ? dynamic_cast<velmora::DisplayObject*>(object) : nullptr;
  return display ? display->coreObject() : nullptr;
}

}  // namespace

bool ScriptCoreEvents::dispatchMouseEventTo(gc::RCObject* target, const char* type, bool bubbles,
                                            bool cancelable, double stageX, double stageY,
                                            gc::RCObject* related, int32_t delta, int32_t clickCount,
                                            bool* dispatched) {
  velmora::PlayerAvmCore* core = scripts ? scripts->existingCore() : nullptr;
  if (!core || core->tornDown()) return false;
  // Only interactive objects hear the mouse, and only an interactive
  // object is a related object.
  auto* dispatcher = target ? dynamic_cast<velmora::InteractiveObject*>(target) : nullptr;
  if (!dispatcher) return false;
  auto* relatedObject = related ? dynamic_cast<velmora::InteractiveObject*>(related) : nullptr;
  if (related && !relatedObject) return false;
  // A related object the target's code may not reach (or that may not
  // reach it) arrives as null, and the event says it was withheld.
  const bool withheld = relatedObject && !mutuallyAccessible(*dispatcher, *relatedObject);
  if (withheld) relatedObject = nullptr;

  CorePlayer& player = core->player();
  player::SPOINT local{wholeTwips(stageX), wholeTwips(stageY)};
  if (player::SObject* node = dispatcher->coreObject()) player.globalToLocal(node, &local, false);
  const double localX = local.x / 20.0, localY = local.y / 20.0;
  // No key state reaches the headless host: every modifier is up.
  const bool down = buttonDown && buttonDown();
  velmora::String* eventType = core->internLatin1(type);
  bool made = false;
  const bool prevented = dispatcher->dispatchMadeEvent(eventType, [&](velmora::EventPropagationPath* path,
                                                                      bool* defaultPrevented) {
    velmora::EventObject* event = dispatcher->constructEventById<"Sbbnnobbbbibbi">(
        pl::cls::MouseEvent, eventType, bubbles, cancelable, localX, localY,
        static_cast<velmora::ScriptObject*>(relatedObject), false, false, false, down, delta, false, false,
        clickCount);
    if (!event) return;
    if (withheld) {
      auto* top = static_cast<velmora::PlayerToplevel*>(dispatcher->toplevel());
      velmora::runProtected(
          core,
          [&] { top->setPublicProperty(event->asAtom(), "isRelatedObjectInaccessible", velmora::kTrueAtom); },
          [](velmora::Exception*) {});
    }
    made = true;
    dispatcher->dispatchWithPath(event, path, defaultPrevented);
    velmora::EventDispatcherObject::freeIfUnkept(event);
  });
  if (made) *dispatched = true;
  // A listener's updateAfterEvent: the target's window redraws now, once
  // however often it was asked.
  player.renderAfterEventIfRequested(dispatcher->displayList());
  return prevented;
}

void ScriptCoreEvents::collectRollChain(gc::RCObject* object, player::RollChain& out) {
  for (player::SObject* node = nodeOf(object); node; node = node->parent()) out.add(gc::GC::getWeakRef(node));
}

bool ScriptCoreEvents::isDisplayObjectOnStage(gc::RCObject* object) {
  player::SObject* node = nodeOf(object);
  if (!node) return false;
  while (node->parent()) node = node->parent();
  return node->kind() == player::kStageCharacter;
}

bool ScriptCoreEvents::doubleClickEnabled(gc::RCObject* object) {
  auto* interactive = object ? dynamic_cast<velmora::InteractiveObject*>(object) : nullptr;
  return interactive && interactive->doubleClickEnabled();
}

void ScriptCoreEvents::dispatchSimpleEvent(gc::RCObject* target, const char* type, bool bubbles,
                                           bool cancelable) {
  velmora::PlayerAvmCore* core = scripts ? scripts->existingCore() : nullptr;
  if (!core || core->tornDown()) return;
  auto* dispatcher = target ? dynamic_cast<velmora::EventDispatcherObject*>(target) : nullptr;
  if (dispatcher)
    dispatcher->dispatchSimpleEvent(pl::cls::Event, core->internLatin1(type), bubbles, cancelable);
}

}  // namespace host
