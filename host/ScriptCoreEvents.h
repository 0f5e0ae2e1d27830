// The script side of pointer input as the host gives it to its player: the
// player's mouse dispatch reaches the display objects of the player's
// script core as MouseEvents (built by class and signature, their local
// point worked out for the target, run through the event flow, freed when
// nobody kept them), followed by the render a listener asked for with
// updateAfterEvent; plain events go out as Events. Roll chains, the
// on-stage question and doubleClickEnabled read the display objects.
// Before the core exists, after it is torn down, and for objects that are
// no display objects of the core, nothing is dispatched.
//
// Invariant: nothing is kept between calls; every dispatch reads the
// target's node at the moment of the call.
#pragma once

#include <functional>

#include "player/core/PlayerServices.h"

class CorePlayer;
namespace velmora {
class PlayerScriptCoreHost;
}

namespace host {

class ScriptCoreEvents final : public player::PlayerScriptEvents {
 public:
  bool dispatchMouseEventTo(gc::RCObject* target, const char* type, bool bubbles, bool cancelable,
                            double stageX, double stageY, gc::RCObject* related, int32_t delta,
                            int32_t clickCount, bool* dispatched) override;
  void collectRollChain(gc::RCObject* object, player::RollChain& out) override;
  bool isDisplayObjectOnStage(gc::RCObject* object) override;
  bool doubleClickEnabled(gc::RCObject* object) override;
  void dispatchSimpleEvent(gc::RCObject* target, const char* type, bool bubbles, bool cancelable) override;

  // The player's script core host, from the player's making to its end.
  velmora::PlayerScriptCoreHost* scripts = nullptr;
  // Whether the view holds the pointer's button down (none: never).
  std::function<bool()> buttonDown;
};

}  // namespace host
