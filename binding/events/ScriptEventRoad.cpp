// The player's pointer input and plain events through the event builders
// (see ScriptEventRoad.h).
#include "binding/events/ScriptEventRoad.h"

#include "gc/collector/GC.h"
#include "gc/roots/GCWeakRef.h"
#include "library/player/playerAbc/events/Event.h"
#include "binding/display/DisplayObjectClasses.h"
#include "binding/display/InteractiveObjectClasses.h"
#include "binding/events/EventDispatcherClasses.h"
#include "player/core/View.h"
#include "player/display/SObject.h"
#include "vm/core/runtime/AvmCore.h"

namespace velmora {

namespace {

// A node's script object is a classic one in classic content.
EventDispatcherObject* dispatcherOf(gc::RCObject* object) {
  // A null object and an object of another class both come back as null, so callers need a single
  // test.
  return dynamic_cast<EventDispatcherObject*>(object);
}

// Interns through the dispatcher's own core, so d and type must be tested for null before the
// call.
String* typeOf(EventDispatcherObject* d, const char* type) { return d->core()->internLatin1(type); }

}  // namespace

// A refused target or a null type returns false and leaves *dispatched as the caller set it.
bool ScriptEventRoad::dispatchMouseEventTo(gc::RCObject* target, const char* type, bool bubbles,
                                           bool cancelable, double stageX, double stageY,
                                           gc::RCObject* related, int32_t delta, int32_t clickCount,
                                           bool* dispatched) {
  EventDispatcherObject* d = dispatcherOf(target);
  if (!d || !type) return false;
  // The related object goes through the same cast: one that is no dispatcher arrives as null and
  // does not stop the event. Without an input the last argument is false.
  return d->dispatchMouseEvent(typeOf(d, type), bubbles, cancelable, stageX, stageY, dispatcherOf(related),
                               delta, clickCount, dispatched, input && input->mouseButtonDown());
}

bool ScriptEventRoad::dispatchTouchEventTo(gc::RCObject* target, const char* type, bool bubbles,
                                           bool cancelable, const player::TouchEventInfo& touch,
                                           gc::RCObject* related, bool* dispatched) {
  EventDispatcherObject* d = dispatcherOf(target);
  if (!d || !type) return false;
  return d->dispatchTouchEvent(typeOf(d, type), bubbles, cancelable, touch, dispatcherOf(related),
                               dispatched);
}

bool ScriptEventRoad::dispatchGestureEventTo(gc::RCObject* target, const char* type, bool bubbles,
                                             bool cancelable, const player::GestureInfo& gesture,
                                             bool* dispatched) {
  EventDispatcherObject* d = dispatcherOf(target);
  if (!d || !type) return false;
  return d->dispatchGestureEvent(typeOf(d, type), bubbles, cancelable, gesture, dispatched);
}

// An object that is no DisplayObject, or whose core node is null, adds nothing to the chain. The
// entries are weak references, so the chain itself does not keep a removed node alive.
void ScriptEventRoad::collectRollChain(gc::RCObject* object, player::RollChain& out) {
  auto* display = dynamic_cast<DisplayObject*>(object);
  // Climbs until a node has no parent: a button in a panel on a root gives button, panel, root.
  for (player::SObject* node = display ? display->coreObject() : nullptr; node; node = node->parent())
    out.add(gc::GC::getWeakRef(node));
}

bool ScriptEventRoad::isDisplayObjectOnStage(gc::RCObject* object) {
  EventDispatcherObject* d = dispatcherOf(object);
  return d && d->isDisplayObjectOnStage();
}

// The cast is narrower than dispatcherOf: a dispatcher that is not an InteractiveObject answers
// false.
bool ScriptEventRoad::doubleClickEnabled(gc::RCObject* object) {
  auto* interactive = dynamic_cast<InteractiveObject*>(object);
  return interactive && interactive->doubleClickEnabled();
}

// Nothing is reported back, so a caller cannot tell a refused target from an event that was sent.
void ScriptEventRoad::dispatchSimpleEvent(gc::RCObject* target, const char* type, bool bubbles,
                                          bool cancelable) {
  EventDispatcherObject* d = dispatcherOf(target);
  if (!d || !type) return;
  d->dispatchSimpleEvent(abc::player::cls::Event, typeOf(d, type), bubbles, cancelable);
}

}  // namespace velmora
