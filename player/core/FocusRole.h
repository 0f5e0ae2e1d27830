// FocusRole: the keyboard focus's role of a player: the player's pause and
// pointer, the focus events, which reach the script objects through the
// script-object role, and the native text input of the list's view (the
// headless view is always there).
#pragma once

#include <utility>

#include "player/core/PlayerState.h"
#include "player/core/PointerInput.h"
#include "player/core/View.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayRoles.h"

namespace player {

class FocusRole final : public FocusHost {
 public:
  explicit FocusRole(DisplayRoles& roles) : m_roles(roles) {}
  FocusRole(const FocusRole&) = delete;
  FocusRole& operator=(const FocusRole&) = delete;

  bool dispatchFocusEvent(gc::RCObject* target, const char* type, bool bubbles, bool cancelable,
                          gc::RCObject* related, int32_t keyCode, bool, uintptr_t) override {
    return m_roles.scriptRole().dispatchFocusEvent(target, type, bubbles, cancelable, related, keyCode);
  }
  bool paused() const override { return state && state->paused; }
  SPOINT mousePosition() override { return pointer ? pointer->lastMousePosition() : SPOINT{0, 0}; }
  bool hasView(DisplayList*) override { return true; }
  // Its client hears once that a field took the text focus (an editable
  // one binds the editor, which reads the field itself), and that the
  // field loses it while the field still holds the text focus, so the
  // editor's text is written back to it.
  void showTextInput(DisplayList* list, const SRECT*, const SRECT*) override {
    coreplayer::ViewClient* client = textInputClient();
    if (!client || m_textInputShown || !list->textFocus()) return;
    m_textInputShown = true;
    client->onFocusEditText(true);
  }
  void endTextInput(DisplayList*, SObject*) override {
    coreplayer::ViewClient* client = textInputClient();
    if (!client || !std::exchange(m_textInputShown, false)) return;
    client->onFocusEditText(false);
  }
  void hideTextInput(DisplayList* list) override { endTextInput(list, nullptr); }
  // The editor bound to the focused field copies a selection the script set.
  void textSelectionChanged(DisplayList*) override {
    coreplayer::ViewClient* client = textInputClient();
    if (client && m_textInputShown) client->onEditTextSelectionChanged(false);
  }

  // The player's state and pointer, while the player and the list live.
  const PlayerState* state = nullptr;
  const PointerInput* pointer = nullptr;
  coreplayer::View* view = nullptr;  // the list's view, while it lives

 private:
  coreplayer::ViewClient* textInputClient() const { return view ? view->client() : nullptr; }
  DisplayRoles& m_roles;
  bool m_textInputShown = false;  // the client heard of the focused field
};

}  // namespace player
