// FocusHost: what a window's keyboard focus and tab order ask (Focus.cpp,
// TabOrder.cpp): the player's last key and pointer, its pause, focus and
// click events, the classic handlers, the security scopes' player, the
// view's text input and the window's activation. The focus state itself is
// the DisplayRoles record's.
// Every operation has an inert default (nothing happens, none, false), so a
// host overrides only what it answers.
#pragma once

#include "player/display/DisplayRoleTypes.h"

namespace player {

class FocusHost {
 public:
  virtual ~FocusHost() = default;

  // The player's last key (its code and the shift state) and its mouse
  // position (stage twips).
  virtual int32_t lastKeyCode() { return 0; }
  virtual bool shiftKeyDown() { return false; }
  virtual SPOINT mousePosition() { return {0, 0}; }

  // The player is paused (the focus rectangle then stays as it is).
  virtual bool paused() const { return false; }

  // The level of the movie an object belongs to (the tab order may be
  // restricted to kReservedTabLevel).
  virtual int32_t movieLevelOf(SObject* /*object*/) { return 0; }

  // A focus event ("focusIn", "focusOut", "keyFocusChange",
  // "mouseFocusChange") to a script object; answers defaultPrevented.
  virtual bool dispatchFocusEvent(gc::RCObject* /*target*/, const char* /*type*/, bool /*bubbles*/,
                                  bool /*cancelable*/, gc::RCObject* /*related*/, int32_t /*keyCode*/,
                                  bool /*shiftKey*/, uintptr_t /*extra*/) {
    return false;
  }

  // "click" (bubbles, not cancelable) at a stage point (twips).
  virtual void dispatchClick(gc::RCObject* /*target*/, SPOINT /*stageTwips*/) {}

  // The classic side of a focus change: the object has a classic script
  // object (of a movie that is absent or no ActionScript 3 movie); its
  // handler ("onKillFocus", "onSetFocus") is called with the other object's
  // classic value, inside its own security context and through the access
  // check; the "Selection" listeners of every security context get
  // "onSetFocus" (old, new), limited to one window's (none: all).
  virtual bool hasClassicFocusObject(SObject* /*object*/) { return false; }
  virtual void callClassicFocusHandler(SObject* /*object*/, const char* /*handler*/, SObject* /*argument*/) {}
  virtual void broadcastSelectionFocus(DisplayList* /*window*/, SObject* /*oldFocus*/,
                                       SObject* /*newFocus*/) {}

  // The player whose security words the display's scopes change
  // (player/security/SecurityScopes.h); null: the scopes change nothing.
  virtual PlayerSecurity* securityPlayer() { return nullptr; }

  // The window's view: present, told that text input may change, ending a
  // field's native text input, showing it (with the field's and the caret's
  // stage rectangles when given) or hiding it, refreshing the screen and the
  // cursor.
  virtual bool hasView(DisplayList* /*list*/) { return false; }
  virtual void textInputMayChange(DisplayList* /*list*/) {}
  virtual void endTextInput(DisplayList* /*list*/, SObject* /*field*/) {}
  virtual void showTextInput(DisplayList* /*list*/, const SRECT* /*field*/, const SRECT* /*caret*/) {}
  virtual void hideTextInput(DisplayList* /*list*/) {}
  // A script changed the selection of the field that has the focus.
  virtual void textSelectionChanged(DisplayList* /*list*/) {}
  virtual void refreshView(DisplayList* /*list*/) {}
  virtual void updateCursor(DisplayList* /*list*/) {}

  // A window is activated or deactivated: the player's active window becomes
  // it, its script object gets "activate" or "deactivate" and its platform
  // hook runs; after a deactivation the player has no active window when
  // this one still is.
  virtual void activateWindow(DisplayList* /*list*/, bool /*active*/) {}
  virtual void leaveActiveWindow(DisplayList* /*list*/) {}

  // A sprite in button mode enters or leaves its keyboard-focus state
  // (buttons show their over state themselves).
  virtual void showSpriteFocusState(SObject* /*sprite*/, bool /*focused*/) {}
};

}  // namespace player
