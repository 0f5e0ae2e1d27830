// What the display list asks the host about the script objects of its
// nodes, answered from the player class binding's display objects: a
// button's state objects (its SimpleButton's up, over, down and hit-test
// states), the one it shows, its hit-test state; a display object's mouse
// flags, a Sprite's hitArea and button mode. An object that is no display
// object of the binding (none, or another layer's stand-in) gets no answer
// here: the caller's default stands.
//
// Invariant: every answer reads the objects at the moment of the call;
// nothing is kept.
#pragma once

#include <cstdint>
#include <optional>

namespace gc {
class RCObject;
}
namespace player {
class SObject;
}

namespace host {

// In local mode the up, over and down states' nodes (3), else the
// hit-test state's (1); 0 without a SimpleButton or such a state.
int32_t scriptButtonStateNodes(player::SObject* button, bool localMode, player::SObject** out);
// The node of the state the button shows now (its state number: over for
// over-up and out-down, down for over-down, up otherwise); null for a
// node that has no SimpleButton.
player::SObject* scriptButtonShownState(player::SObject* button);
bool scriptIsSimpleButton(gc::RCObject* object);
player::SObject* scriptHitTestState(gc::RCObject* object);
player::SObject* scriptHitArea(gc::RCObject* object);
// kScriptMouseEnabled and kScriptMouseChildren as the object's flags say;
// nothing for an object of no display class.
std::optional<uint32_t> scriptMouseFlags(gc::RCObject* object);
std::optional<bool> scriptButtonMode(gc::RCObject* object);

}  // namespace host
