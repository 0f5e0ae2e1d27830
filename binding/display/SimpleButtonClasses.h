// SimpleButtonObject, the native half of SimpleButton: a button whose look
// is one of four display objects (up, over, down, hit test). A placed
// button builds them from its character's button records; a script-made
// one starts from the class's linked button character or the running
// movie's empty script button (65526) and takes its states from script.
// The core keeps the button's state number (1 up, 2 over, 3 down, 4 out
// and down) and swaps the shown child through the display list's
// setButtonState, asking the display host for the state objects
// (stateNodes answers it).
//
// Invariants: the shown child is always one of the state objects; the
// hit-test state is never shown; a state setter shows its state again
// (forced) only when the button stands in a state that shows it.
#pragma once

#include <cstdint>
#include <span>

#include "binding/display/InteractiveObjectClasses.h"
#include "library/player/playerAbc/display/DisplayObjects.h"

namespace velmora {

class SimpleButtonObject : public InteractiveObject {
 public:
  static constexpr uint32_t kClassId = velmora::abc::player::cls::SimpleButton;

  // Binds the node (placed, or made for the button character) and names
  // the button on its parent when placed under an instance name.
  SimpleButtonObject(VTable* ivtable, ScriptObject* prototype);
  ~SimpleButtonObject() override;
  // Builds the states from the character once the button is whole
  // (createSized runs it): the parent's property and the node already
  // hold the button, so an error here (VerifyError #1107 for records that
  // end before their terminator) must leave a complete button behind.
  void completeConstruction() { buildStatesFromCharacter(); }

  // ---- the natives ----
  ScriptObject* upState() { return m_states[kUp]; }
  ScriptObject* overState() { return m_states[kOver]; }
  ScriptObject* downState() { return m_states[kDown]; }
  ScriptObject* hitTestState() { return m_states[kHitTest]; }
  void setUpState(ScriptObject* value);
  void setOverState(ScriptObject* value);
  void setDownState(ScriptObject* value);
  void setHitTestState(ScriptObject* value);
  // Shows state 1 unless the button already does.
  void _updateButton();
  AotBool enabled();
  void setEnabled(AotBool value);
  AotBool useHandCursor();
  void setUseHandCursor(AotBool value);
  // Unset: the character's track-as-menu bit.
  AotBool trackAsMenu();
  void setTrackAsMenu(AotBool value);
  // The player-wide button sound transform, shared by every button.
  ScriptObject* soundTransform();
  // TypeError #2007 naming "sndTransform" for null.
  void setSoundTransform(ScriptObject* value);

  // The script property "tabEnabled", true while unset.
  bool getTabEnabled();
  bool tabEnabledValue() override { return getTabEnabled(); }

  // The object a state shows for its list of display objects: the one
  // object itself, else a new Sprite holding them in list order (the last
  // on top; none: an empty Sprite). No exception frame: a failing Sprite
  // constructor or addChild reaches the caller.
  static ScriptObject* makeStateObject(SimpleButtonObject* button, std::span<ScriptObject* const> objects);
  // What the display host answers for a button node: in local mode the
  // nodes of the up, over and down states (3), else the hit-test state's
  // (1); 0 without a button object, or in hit-test mode without that state.
  static int32_t stateNodes(player::SObject* button, bool localMode, player::SObject** out);

 private:
  enum State : int32_t { kUp, kOver, kDown, kHitTest, kStateCount };

  // Reads the character's records into the four states, then shows state 1.
  void buildStatesFromCharacter();
  // The core's updateButtonState: the display list shows the state's object.
  void updateButtonState(int32_t state, bool force);
  // The state number the core object stands in (0 before the first update).
  int32_t shownState() const;
  void storeState(State which, ScriptObject* value);

  ScriptObject* m_states[kStateCount] = {};  // counted DisplayObjects
};

class SimpleButtonClass : public InteractiveObjectClassBase {
 public:
  explicit SimpleButtonClass(VTable* cvtable) : InteractiveObjectClassBase(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

}  // namespace velmora
