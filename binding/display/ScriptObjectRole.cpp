// The display's script-object role over the binding's display objects.
// See ScriptObjectRole.h.
#include "binding/display/ScriptObjectRole.h"

#include <cstring>

#include "binding/core/PlayerAvmCore.h"
#include "binding/display/ContainerClasses.h"
#include "binding/display/DisplayObjectClasses.h"
#include "binding/display/SimpleButtonClasses.h"
#include "binding/display/SpriteClasses.h"
#include "library/player/playerAbc/events/Event.h"
#include "player/display/SObject.h"

namespace velmora {
namespace {

// Null both for a null object and for one that is no DisplayObject; several callers take that as
// the sign to hand the question to m_others.
DisplayObject* displayObjectOf(gc::RCObject* object) {
  return object ? dynamic_cast<DisplayObject*>(object) : nullptr;
}

// Accepts null, so a hit area or hit-test state that is not set can be passed in directly and
// gives a null node.
player::SObject* nodeOf(ScriptObject* object) {
  auto* display = object ? dynamic_cast<DisplayObject*>(object) : nullptr;
  return display ? display->coreObject() : nullptr;
}

}  // namespace

std::unique_ptr<ScriptObjectRoleSeam> makeScriptObjectRole(player::ScriptObjectHost* others) {
  return std::make_unique<ScriptObjectRole>(others);
}

bool ScriptObjectRole::constructsChildren(player::SObject*) { return liveCore() != nullptr; }

void ScriptObjectRole::createScriptObjectFor(player::SObject* object) {
  PlayerAvmCore* core = liveCore();
  // The last two tests keep a node from getting a second script object: one may exist already, or
  // be under construction right now. Otherwise the node is only queued here.
  if (!core || object->getScriptObject() || object->hasFlag(player::kConstructing)) return;
  core->enqueueConstruction(object);
}

bool ScriptObjectRole::scriptButtonMode(gc::RCObject* object) {
  DisplayObject* display = displayObjectOf(object);
  if (!display) return m_others->scriptButtonMode(object);
  // The flag counts for sprites alone; another display object answers false even with it set.
  return dynamic_cast<SpriteObject*>(display) && display->hasDisplayFlag(DisplayObject::kButtonMode);
}

uint32_t ScriptObjectRole::scriptMouseFlags(gc::RCObject* object) {
  DisplayObject* display = displayObjectOf(object);
  if (!display) return m_others->scriptMouseFlags(object);
  // Translates the binding's flag bits into the player's own, so the two sets of constants may
  // differ in value.
  uint32_t flags = 0;
  if (display->hasDisplayFlag(DisplayObject::kMouseEnabled)) flags |= player::kScriptMouseEnabled;
  if (display->hasDisplayFlag(DisplayObject::kMouseChildren)) flags |= player::kScriptMouseChildren;
  return flags;
}

bool ScriptObjectRole::scriptIsSimpleButton(gc::RCObject* object) {
  return object && dynamic_cast<SimpleButtonObject*>(object) != nullptr;
}

void ScriptObjectRole::scriptListenerCounts(gc::RCObject* object, int32_t* touch, int32_t* gesture) {
  DisplayObject* display = displayObjectOf(object);
  if (!display) return m_others->scriptListenerCounts(object, touch, gesture);
  *touch = int32_t(display->countTouchRegistrations());
  *gesture = int32_t(display->countGestureRegistrations());
}

player::SObject* ScriptObjectRole::scriptHitTestState(gc::RCObject* object) {
  auto* button = object ? dynamic_cast<SimpleButtonObject*>(object) : nullptr;
  // Null for anything but a SimpleButton, and also for a button whose hit-test state has no node.
  return button ? nodeOf(button->hitTestState()) : nullptr;
}

player::SObject* ScriptObjectRole::scriptHitArea(gc::RCObject* object) {
  auto* sprite = object ? dynamic_cast<SpriteObject*>(object) : nullptr;
  return sprite ? nodeOf(sprite->hitArea()) : nullptr;
}

int32_t ScriptObjectRole::buttonStateObjects(player::SObject* button, bool localMode, player::SObject** out) {
  return SimpleButtonObject::stateNodes(button, localMode, out);
}

player::SObject* ScriptObjectRole::buttonStateObject(player::SObject* button) {
  // Starts out all null, so a state that stateNodes leaves unfilled is returned as null.
  player::SObject* states[3] = {};
  if (buttonStateObjects(button, true, states) == 0) return nullptr;
  // The state number the display list keeps in the node's flags: 1 up,
  // 2 over-up, 3 over-down, 4 out-down.
  const uint32_t state = (button->flags() & player::kButtonStateMask) >> 13;
  // Over-up and out-down share the second node: state 4 gives states[1] and state 3 gives
  // states[2]. Any other number, 0 included, falls back to the up node, states[0].
  return state == 2 || state == 4 ? states[1] : state == 3 ? states[2] : states[0];
}

void ScriptObjectRole::restartContainer(player::SObject* container) {
  ContainerObject::restartNode(container);
}

void ScriptObjectRole::timelineChildUnlinking(player::SObject* object) {
  DisplayObject::clearTimelineName(object);
}

void ScriptObjectRole::dispatchDisplayEvent(player::SObject* object, const char* type, bool bubbles) {
  PlayerAvmCore* core = liveCore();
  DisplayObject* target = core ? DisplayObject::ofNode(object) : nullptr;
  // A node without a script object has no one to hear the event, and the same exit covers a core
  // that is gone.
  if (!target) return;
  String* name = core->internLatin1(type);
  // A subtree joins or leaves the stage as a whole, so these two events must reach the descendants
  // too; other types go to the target alone.
  const bool wholeSubtree =
      std::strcmp(type, "addedToStage") == 0 || std::strcmp(type, "removedFromStage") == 0;
  if (wholeSubtree) EventDispatcherObject::dispatchSimpleEventToSubtree(target, name, bubbles, false, object);
  else target->dispatchSimpleEvent(abc::player::cls::Event, name, bubbles, false);
}

bool ScriptObjectRole::dispatchFocusEvent(gc::RCObject* target, const char* type, bool bubbles,
                                          bool cancelable, gc::RCObject* related, int32_t keyCode) {
  PlayerAvmCore* core = liveCore();
  // Unlike the mouse queries, a target that is no display object is not passed to m_others; the
  // answer is false.
  DisplayObject* display = core ? displayObjectOf(target) : nullptr;
  if (!display) return false;
  // A related object that is null or no display object is passed on as null, and the event is
  // still dispatched.
  return display->dispatchFocusEvent(core->internLatin1(type), bubbles, cancelable, displayObjectOf(related),
                                     uint32_t(keyCode), nullptr);
}

}  // namespace velmora
