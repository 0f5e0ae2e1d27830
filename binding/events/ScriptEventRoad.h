// The script side of the player's pointer input and plain events
// (player::PlayerScriptEvents) over the event builders: a mouse, touch or
// gesture event, or a plain Event, that the player sends to a node's script
// object goes out through that object's builder member, which asks whether
// anybody listens before anything is built. The host hands one road to its
// player's services, with the view's input when it has one.
//
// Invariant: an object that is no dispatcher of this side (a classic
// movie's script object) gets nothing and reports nothing dispatched; the
// road holds no object.
#pragma once

#include "player/core/PlayerScriptEvents.h"

namespace coreplayer {
class ViewInput;
}

namespace velmora {

class ScriptEventRoad final : public player::PlayerScriptEvents {
 public:
  bool dispatchMouseEventTo(gc::RCObject* target, const char* type, bool bubbles, bool cancelable,
                            double stageX, double stageY, gc::RCObject* related, int32_t delta,
                            int32_t clickCount, bool* dispatched) override;
  bool dispatchTouchEventTo(gc::RCObject* target, const char* type, bool bubbles, bool cancelable,
                            const player::TouchEventInfo& touch, gc::RCObject* related,
                            bool* dispatched) override;
  bool dispatchGestureEventTo(gc::RCObject* target, const char* type, bool bubbles, bool cancelable,
                              const player::GestureInfo& gesture, bool* dispatched) override;
  // The display object's node and its ancestors, the node first.
  void collectRollChain(gc::RCObject* object, player::RollChain& out) override;
  bool isDisplayObjectOnStage(gc::RCObject* object) override;
  bool doubleClickEnabled(gc::RCObject* object) override;
  void dispatchSimpleEvent(gc::RCObject* target, const char* type, bool bubbles, bool cancelable) override;

  // The view's input, whose button state is a MouseEvent's buttonDown
  // (none: always up); it outlives the road's use.
  coreplayer::ViewInput* input = nullptr;
};

}  // namespace velmora
