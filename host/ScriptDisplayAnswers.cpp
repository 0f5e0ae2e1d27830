// The display list's questions about script objects, answered from the
// binding's display objects. See ScriptDisplayAnswers.h.
#include "host/ScriptDisplayAnswers.h"

#include "binding/display/DisplayObjectClasses.h"
#include "binding/display/SimpleButtonClasses.h"
#include "binding/display/SpriteClasses.h"
#include "player/display/DisplayRoles.h"
#include "player/display/SObject.h"

namespace host {
namespace {

// Null and an object of some other class both come back as null, so callers need one test.
velmora::DisplayObject* displayObjectOf(gc::RCObject* object) {
  return object ? dynamic_cast<velmora::DisplayObject*>(object) : nullptr;
}

// Null covers three cases alike: no object, an object that is no display object, and a display
// object whose coreObject is null.
player::SObject* nodeOf(velmora::ScriptObject* object) {
  auto* display = object ? dynamic_cast<velmora::DisplayObject*>(object) : nullptr;
  return display ? display->coreObject() : nullptr;
}

}  // namespace

int32_t scriptButtonStateNodes(player::SObject* button, bool localMode, player::SObject** out) {
  return velmora::SimpleButtonObject::stateNodes(button, localMode, out);
}

player::SObject* scriptButtonShownState(player::SObject* button) {
  player::SObject* states[3] = {};
  // A count of 0 leaves before the flags are read. The slots start out null, so a slot the call
  // leaves unset is returned as null.
  if (scriptButtonStateNodes(button, true, states) == 0) return nullptr;
  // The state number the display list keeps in the node's flags: 1 up,
  // 2 over-up, 3 over-down, 4 out-down.
  const uint32_t state = (button->flags() & player::kButtonStateMask) >> 13;
  // Flag bits of 0x6000 shift down to 3 and pick states[2], the down node; 0x8000 gives 4 and
  // picks states[1]. Any number other than 2, 3 or 4, 0 included, shows the up node.
  return state == 2 || state == 4 ? states[1] : state == 3 ? states[2] : states[0];
}

bool scriptIsSimpleButton(gc::RCObject* object) {
  return object && dynamic_cast<velmora::SimpleButtonObject*>(object) != nullptr;
}

player::SObject* scriptHitTestState(gc::RCObject* object) {
  auto* button = object ? dynamic_cast<velmora::SimpleButtonObject*>(object) : nullptr;
  return button ? nodeOf(button->hitTestState()) : nullptr;
}

player::SObject* scriptHitArea(gc::RCObject* object) {
  auto* sprite = object ? dynamic_cast<velmora::SpriteObject*>(object) : nullptr;
  return sprite ? nodeOf(sprite->hitArea()) : nullptr;
}

std::optional<uint32_t> scriptMouseFlags(gc::RCObject* object) {
  velmora::DisplayObject* display = displayObjectOf(object);
  // Nothing differs from 0 here: 0 is a real answer, a display object with both flags off.
  if (!display) return std::nullopt;
  uint32_t flags = 0;
  if (display->hasDisplayFlag(velmora::DisplayObject::kMouseEnabled)) flags |= player::kScriptMouseEnabled;
  if (display->hasDisplayFlag(velmora::DisplayObject::kMouseChildren)) flags |= player::kScriptMouseChildren;
  return flags;
}

std::optional<bool> scriptButtonMode(gc::RCObject* object) {
  velmora::DisplayObject* display = displayObjectOf(object);
  if (!display) return std::nullopt;
  // A display object that is no Sprite answers false, not nothing, so the caller's default does
  // not apply to it.
  return dynamic_cast<velmora::SpriteObject*>(display) &&
         display->hasDisplayFlag(velmora::DisplayObject::kButtonMode);
}

}  // namespace host
