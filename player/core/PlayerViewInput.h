// The player's side of a view's input: the gates (the quit request or the
// host's quit command, the pause), the mouse state the player keeps, the
// audiences of the pointer that the player owns (its clip events, the
// pointer's dispatch and drag on the list the input goes to), the key
// record, the buttons' key press and the focus navigation of the list,
// the cursor scripts chose and the follow-up of button tracking; the key,
// text and orientation events go to the player's script core, a field's
// pointer and keys to the text-field role of its display. A platform
// derives from it and answers what only it has (the core entry, its
// native text editor).
//
// Invariant: the input list is the player's display list the view shows,
// or null before the list exists; the player outlives this input.
#pragma once

#include <cstdint>

#include "player/core/View.h"

class CorePlayer;

namespace player {

class SecurityContext;

class PlayerViewInput : public coreplayer::ViewInput {
 public:
  explicit PlayerViewInput(CorePlayer& player) : m_player(player) {}

  CorePlayer& player() const { return m_player; }
  // The list the drained input goes to and the security context of its
  // movie (null: none).
  void setInputList(DisplayList* list, SecurityContext* context) {
    m_inputList = list;
    m_inputContext = context;
  }
  DisplayList* inputList() const { return m_inputList; }
  SecurityContext* inputContext() const { return m_inputContext; }
  // The host's quit command came: the input is dropped from then on.
  void setQuitCommand() { m_quitCommand = true; }
  bool quitCommand() const { return m_quitCommand; }
  // Every touch and gesture is listened for (a driver's own script events).
  void setListensForAll(bool all) { m_listensForAll = all; }
  bool userAction() const { return m_userAction; }

  // ---- gates ----
  // An aborted player is destroyed here; nothing of it is touched after.
  // A press or release runs inside a core entry of the player (CoreEntry.h).
  bool enterCore(const std::function<void()>& work) override;
  bool coreAborted() override;
  bool quitPending() override;
  bool inputPaused() override;
  int32_t movieVersion() override;

  // ---- the player's audiences ----
  bool runClipEvents(uint32_t events, int32_t) override;
  // The fields are the input's movie's: refused while input is restricted
  // and that movie's context is not privileged.
  bool refusesFieldPress(SObject*) override;
  // A button's press or release is the user's action while it is
  // dispatched (what needs one, a file dialog, may open); moves and
  // rollovers are not.
  bool dispatchMouse(MouseEventKind kind, SPOINT point, int32_t clickCount) override;
  bool listensForTouch(const DisplayList& list) override {
    return m_listensForAll || ViewInput::listensForTouch(list);
  }
  bool listensForGestures(const DisplayList& list) override {
    return m_listensForAll || ViewInput::listensForGestures(list);
  }
  bool dispatchTouch(const TouchEventInfo& touch) override;
  bool dispatchGesture(const GestureInfo& gesture) override;
  // The script core's events, the key's to the input list.
  bool dispatchKeyboardEvent(bool down, int32_t keyCode, int32_t charCode, uint32_t keyLocation,
                             bool* prevented) override;
  bool dispatchTextEvent(SObject* target, int32_t character) override;
  bool dispatchStageOrientation(bool changing, const char* before, const char* after) override;
  void dispatchRenderEvents(DisplayList& list) override;
  // The field's editor through its display's text-field role, the point in
  // the field's own twips.
  bool textFieldMouse(SObject* field, SPOINT point, int32_t kind, int32_t clickCount) override;
  uint32_t textFieldAt(SObject* field, SPOINT point) override;
  bool textFieldKey(SObject* field, const PlumoKey& key, bool* textChanged) override;
  void textFieldChanged(SObject* field, bool textChanged) override;
  // Every classic button and sprite acting as a button of the input list
  // queues the key press.
  bool runButtonKeyPress(int32_t keyValue) override;
  // Enter or Space on the focused button, Tab, and the arrows.
  bool navigateFocus(const PlumoKey& key) override;

  // ---- the mouse state, the player's ----
  void setMouseButtonDown(bool down) override;
  bool mouseButtonDown() override;
  void setMouseIsDown(bool down) override { m_mouseIsDown = down; }
  bool mouseIsDown() override { return m_mouseIsDown; }
  void setLastMousePosition(SPOINT point) override;
  int32_t buttonState() override;
  void setButtonState(int32_t state) override;
  // Mouse.cursor's kinds (1 arrow, 2 button, 3 hand, 4 ibeam) are the
  // view's (arrow, hand, pan, I-beam) by number.
  int32_t cursorOverride() override;
  bool mouseHidden() override;
  void setUserAction(bool on) override { m_userAction = on; }
  bool hasDragTarget() override;
  void updateDrag(SPOINT point) override;
  void updateTouchDrag(int32_t touchId, SPOINT stagePoint) override;
  // The key is the player's key record under the input movie's context.
  void takeKeyRecord(const PlumoKey& key) override;
  void afterButtonTracking() override;

 private:
  CorePlayer& m_player;
  DisplayList* m_inputList = nullptr;
  SecurityContext* m_inputContext = nullptr;
  bool m_quitCommand = false;
  bool m_listensForAll = false;
  bool m_mouseIsDown = false;
  bool m_userAction = false;
};

}  // namespace player
