// ScriptObjectRole: the display's script-object role answered by the
// binding's display objects and the player's script core. A node placed in
// a movie that runs script gets its script object from the core's
// construction queue (unless script made it); a button's state objects
// (its SimpleButton's up, over, down and hit-test states), the one it
// shows and its hit-test state, a display object's mouse flags, a Sprite's
// hitArea and button mode come from the objects; a container shown as a
// button state restarts, and a child leaving an ActionScript 3 timeline
// clears the timeline variable its name set. The tree's display events and
// the focus events reach the objects' listeners through the host, which
// forwards its tree and focus roles' dispatches here. An object that is no display
// object of the binding (none, or another layer's object) is answered by
// the role of the other script engines, when one is given, else by the
// inert defaults.
//
// Invariant: every answer reads the objects at the moment of the call;
// nothing is kept but the script core host, set while the player lives
// (ScriptObjectRoleSeam, through which the assembly wires the role).
#pragma once

#include <cstdint>

#include "binding/core/ScriptObjectRoleSeam.h"

namespace velmora {

class ScriptObjectRole final : public ScriptObjectRoleSeam {
 public:
  // others: what the script engines that the binding does not run answer
  // for their objects (none: the inert defaults).
  explicit ScriptObjectRole(player::ScriptObjectHost* others = nullptr)
      : m_others(others ? others : &m_inert) {}

  bool constructsChildren(player::SObject* parent) override;
  void createScriptObjectFor(player::SObject* object) override;
  bool scriptButtonMode(gc::RCObject* object) override;
  uint32_t scriptMouseFlags(gc::RCObject* object) override;
  bool scriptIsSimpleButton(gc::RCObject* object) override;
  player::SObject* scriptHitArea(gc::RCObject* object) override;
  player::SObject* scriptHitTestState(gc::RCObject* object) override;
  // The object's touch and gesture registrations, which its display list
  // counts while it is on it.
  void scriptListenerCounts(gc::RCObject* object, int32_t* touch, int32_t* gesture) override;
  // In local mode the up, over and down states' nodes (3), else the
  // hit-test state's (1); 0 without a SimpleButton or such a state.
  int32_t buttonStateObjects(player::SObject* button, bool localMode, player::SObject** out) override;
  // The node of the state the button shows now (its state number: over for
  // over-up and out-down, down for over-down, up otherwise); null for a
  // node that has no SimpleButton.
  player::SObject* buttonStateObject(player::SObject* button) override;
  void restartContainer(player::SObject* container) override;
  void timelineChildUnlinking(player::SObject* object) override;

  // The tree role's display event to the node's display object: "added"
  // and "removed" at the object, "addedToStage" and "removedFromStage" at
  // it and every display object below it. Nothing without a live core or
  // an object.
  void dispatchDisplayEvent(player::SObject* object, const char* type, bool bubbles) override;
  // The focus role's FocusEvent to a display object of the binding, the
  // related object and the key code as given (the Shift key is the
  // player's); answers defaultPrevented, false when nothing was sent.
  bool dispatchFocusEvent(gc::RCObject* target, const char* type, bool bubbles, bool cancelable,
                          gc::RCObject* related, int32_t keyCode) override;

 private:
  player::ScriptObjectHost m_inert;
  player::ScriptObjectHost* m_others;
};

}  // namespace velmora
