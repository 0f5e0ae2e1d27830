// A window's keyboard focus: moving it (setFocus and the text-field and
// button operations under it), the notifications of a change (classic
// handlers, the "Selection" listeners, "focusOut" and "focusIn"), the key
// activation of the focused button, the window's activation, the focus
// leaving a hidden or removed subtree, and the focus rectangle.
//
// Invariant: every handler and listener may remove or collect any object,
// so after each one the objects of the change are read again through weak
// references; a new focus that a handler removed or collected turns the
// change into one to no focus.
#include "gc/roots/GCWeakRef.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/SubDisp.h"

namespace player {

namespace {

// The button display states that show the keyboard focus.
constexpr int32_t kIdleState = 1, kOverUpState = 2, kOverDownState = 3;
// An object whose focusRect property holds this value leaves the choice to the window's
// m_showFocusRect; with 0 the rectangle stays hidden, with any other value it shows.
constexpr uint8_t kFocusRectInherit = 255;

// No object gives no reference, and alive() turns no reference into null, so a caller needs one
// null test after a handler for both "there was none" and "it was collected".
gc::GCWeakRef* weakOf(SObject* object) { return object ? gc::GC::getWeakRef(object) : nullptr; }
SObject* alive(gc::GCWeakRef* ref) { return ref ? static_cast<SObject*>(ref->get()) : nullptr; }
gc::RCObject* scriptOf(SObject* object) { return object ? object->getScriptObject() : nullptr; }

SRECT globalBounds(SObject* object) {
  SRECT r;
  object->getGlobalBounds(&r, false);
  return r;
}

SRECT emptyRect() {
  SRECT r;
  rectSetEmpty(&r);
  return r;
}

}  // namespace

SObject* DisplayList::textFocus() const { return m_refs ? alive(m_refs->textFocus) : nullptr; }
SObject* DisplayList::focusButton() const { return m_refs ? alive(m_refs->focusButton) : nullptr; }

// The question goes to the object that has the focus, or to the root when none has it. A holder
// that runs no ActionScript 3 or has no script object cannot object, so the answer is then false.
bool DisplayList::focusChangeCancelled(SObject* object, bool byKey) {
  SObject* focus = m_refs->focusObject;
  SObject* holder = focus ? focus : root();
  if (!holder || !holder->runsActionScript3()) return false;
  gc::RCObject* target = holder->getScriptObject();
  if (!target) return false;
  gc::RCObject* related = scriptOf(object);
  if (byKey) {
    return m_player->focusRole().dispatchFocusEvent(target, "keyFocusChange", true, true, related,
                                                    m_player->focusRole().lastKeyCode(),
                                                    m_player->focusRole().shiftKeyDown(), 0);
  }
  // Pointing at the object that already has the focus is no change and sends no event; a null
  // object, which means taking the focus away, is still asked about.
  if (object && object == focus) return false;
  return m_player->focusRole().dispatchFocusEvent(target, "mouseFocusChange", true, true, related, 0, false,
                                                  0);
}

// The old button and text focus go first and without notification, so handlers hear of one change
// from old to new. When setButtonFocus has moved the focus to a text field, focusChanged has
// already run inside setTextFocus and the call at the end returns at once.
void DisplayList::setFocus(SObject* object, int32_t reason, bool redraw, uintptr_t extra) {
  setButtonFocus(nullptr, false, reason, false);
  setTextFocus(nullptr, false);
  // Set before any handler of the change runs: forgetFocusOf clears this target when its object
  // goes away, and focusChanged takes a target that became null as the loss of the new focus.
  m_player->setFocusTarget(object);
  gc::GCWeakRef* ref = weakOf(object);
  if (object) {
    setButtonFocus(object, false, reason, redraw);
    object = alive(ref);
  }
  // No object and a video get an empty rectangle. The object was read again above because taking
  // the focus may have run handlers that collected it.
  setTabFocus(object, !object || object->kind() == kVideoCharacter ? emptyRect() : globalBounds(object));
  focusChanged(object, extra);
  m_player->setFocusChangeState(-1);
}

// Answers whether the field that lost the focus was editable, that is neither read-only nor with a
// style sheet. False also comes back when nothing changes or when a handler collected the new
// field.
bool DisplayList::setTextFocus(SObject* field, bool notify) {
  if (textFocus() == field) return false;
  gc::GCWeakRef* fieldRef = weakOf(field);
  const bool view = m_player->focusRole().hasView(this);
  if (view) m_player->focusRole().textInputMayChange(this);
  if (notify) {
    // This path needs no endTextInput of its own, since focusChanged ends the old object's text
    // input between the handlers.
    focusChanged(field);
  } else if (view) {
    m_player->focusRole().endTextInput(this, textFocus());
  }
  // Leaves before any state is written, so a collected field never becomes the tab focus.
  if (field && !alive(fieldRef)) return false;

  bool wasEditable = false;
  // Read only now, after the handlers, because they may have moved the text focus themselves.
  if (SObject* old = textFocus()) {
    if (RichEdit* editor = old->props().textEditor) {
      m_player->fieldRole().editorShowFocus(editor, false);
      wasEditable =
          !m_player->fieldRole().editorReadOnly(editor) && !m_player->fieldRole().editorHasStyleSheet(editor);
    }
  }
  // The text focus is held weakly but the tab focus as a plain pointer, which is why forgetFocusOf
  // has to clear it when the object goes away.
  m_refs->textFocus = fieldRef;
  m_refs->tabFocus = field;
  RichEdit* editor = field ? field->props().textEditor : nullptr;
  if (!field) {
    rectSetEmpty(&m_tabFocusRect);
  } else {
    if (editor) m_player->fieldRole().editorShowFocus(editor, true);
    m_tabFocusRect = globalBounds(field);
  }
  if (!view) return wasEditable;
  // An editable field gets native text input placed by its own and its caret's rectangle; a
  // read-only field, or no field, hides it.
  if (editor && !m_player->fieldRole().editorReadOnly(editor)) {
    SRECT caret;
    m_player->fieldRole().editorCaretBounds(field, &caret);
    m_player->focusRole().showTextInput(this, &m_tabFocusRect, &caret);
  } else {
    m_player->focusRole().hideTextInput(this);
  }
  return wasEditable;
}

// A text field of this window takes the text focus and returns early. Buttons and sprites take the
// button focus, with focused telling whether they are shown pressed, and a null object clears it.
// Other kinds are ignored.
void DisplayList::setButtonFocus(SObject* object, bool focused, int32_t reason, bool updateView) {
  const bool byKey = reason == kFocusByTab || reason == kFocusByScript || reason == kFocusByKey;
  // A lambda, because asking dispatches an event: it must run only once the other tests have shown
  // that the focus would really move. Focus by tab, script or key is not asked about here, nor are
  // movies before version 9.
  auto cancelled = [&] {
    return m_player->playerRole().effectiveMovieVersion() >= 9 && !byKey &&
           focusChangeCancelled(object, false);
  };
  if (object && object->kind() == kEditTextCharacter && object->getDisplayList() == this) {
    if (textFocus() == object || cancelled()) return;
    gc::GCWeakRef* ref = weakOf(object);
    setTextFocus(object, true);
    if (!(object = alive(ref))) return;
    if (RichEdit* editor = object->props().textEditor) {
      const bool ownSelectAll =
          (reason == kFocusByScript || reason == kFocusByKey) && object->runsActionScript3();
      m_player->fieldRole().editorSelectAll(editor, ownSelectAll);
    }
    object->invalidate(kChanged);
    // The null rectangles are enough, as setTextFocus has just passed the field's and the caret's.
    if (m_player->focusRole().hasView(this)) m_player->focusRole().showTextInput(this, nullptr, nullptr);
    return;
  }
  // Pressing a button takes the focus from a text field whose text cannot be selected; a
  // selectable field keeps it, and with it its selection.
  if (focused) {
    SObject* field = textFocus();
    RichEdit* editor = field ? field->props().textEditor : nullptr;
    if (editor && !m_player->fieldRole().editorSelectable(editor)) {
      if (cancelled()) return;
      setTextFocus(nullptr, true);
      m_player->focusRole().hideTextInput(this);
    }
  }
  if (object && object->kind() != kButtonCharacter && !isSpriteKind(object->kind())) return;

  if (m_player->focusRole().hasView(this)) {
    gc::GCWeakRef* ref = weakOf(object);
    SObject* previous = focusButton();
    // The previous holder leaves its focus state first, unless it is the same object, which would
    // otherwise drop to idle for a moment. The new object is read again after each state change,
    // as that may collect it.
    if (previous && previous != object) leaveFocusState(previous);
    object = alive(ref);
    if (object) enterFocusState(object, focused);
    object = alive(ref);
    m_refs->focusButton = weakOf(object);
    // Marks the old rectangle dirty while m_focusRect still holds it; the second call below marks
    // the new one. Without the first, the old outline would stay on the screen.
    invalidatePendingRect(nullptr);
    if (object && showsFocusRect(object)) {
      setFocusRectOwner(object, globalBounds(object));
    } else {
      setFocusRectOwner(nullptr, emptyRect());
    }
    invalidatePendingRect(object);
    if (updateView) m_player->focusRole().refreshView(this);
    SPOINT mouse;
    // The mouse position is in stage twips and has to go through the stage matrix before it is
    // compared with m_focusRect. The cursor is updated only when the new rectangle lies under it.
    matrixTransformPoint(m_stageMatrix, m_player->focusRole().mousePosition(), &mouse);
    if (!rectIsEmpty(m_focusRect) && rectContainsPoint(m_focusRect, mouse))
      m_player->focusRole().updateCursor(this);
  }
  m_player->setFocusChangeState(focused ? 1 : 0);
}

// A button goes to its over-down state when pressed and to over-up otherwise; a sprite has one
// focus state and ignores pressed.
void DisplayList::enterFocusState(SObject* object, bool pressed) {
  if (object->kind() == kButtonCharacter) {
    setButtonState(object, pressed ? kOverDownState : kOverUpState, false);
  } else {
    m_player->focusRole().showSpriteFocusState(object, true);
  }
}

void DisplayList::leaveFocusState(SObject* object) {
  if (object->kind() == kButtonCharacter) {
    setButtonState(object, kIdleState, false);
  } else {
    m_player->focusRole().showSpriteFocusState(object, false);
  }
}

bool DisplayList::showsFocusRect(SObject* object) const {
  const uint8_t setting = object->props().focusRect;
  return setting == kFocusRectInherit ? m_showFocusRect != 0 : setting != 0;
}

// The order is onKillFocus, end of text input, the new focus stored, onSetFocus, the Selection
// listeners, focusOut, focusIn. During onKillFocus the window therefore still reports the old
// focus. Setting the same focus again does nothing.
void DisplayList::focusChanged(SObject* newFocus, uintptr_t extra) {
  SObject* old = m_refs->focusObject;
  if (newFocus == old) return;
  SecurityContextClearScope noContext(m_player);
  gc::GCWeakRef* oldRef = weakOf(old);
  gc::GCWeakRef* newRef = weakOf(newFocus);
  // Noted before any handler runs, so that an object that was not on this window to begin with is
  // not mistaken below for one that a handler removed.
  const bool newOnList = newFocus && newFocus->getDisplayList() == this;
  const bool oldClassic = old && m_player->focusRole().hasClassicFocusObject(old);
  const bool newClassic = newOnList && m_player->focusRole().hasClassicFocusObject(newFocus);
  SObject* targetBefore = m_player->focusTarget();
  if (oldClassic) {
    m_player->focusRole().callClassicFocusHandler(old, "onKillFocus", newFocus);
    newFocus = alive(newRef);
    // A handler that removed or collected the new focus, or moved the focus
    // elsewhere, leaves no focus.
    if (newFocus && newOnList && newFocus->getDisplayList() != this) newFocus = nullptr;
    if (targetBefore && !m_player->focusTarget()) newFocus = nullptr;
    // The reference goes too, or the later alive(newRef) would bring back an object that was
    // removed from the window but not yet collected.
    if (!newFocus) newRef = nullptr;
    old = alive(oldRef);
  }
  // Tests the reference, not the object, so the text input ends even when onKillFocus collected
  // the old holder; the field passed is then null.
  if (oldRef) m_player->focusRole().endTextInput(this, old);
  m_refs->focusObject = newFocus;
  if (newFocus && newClassic) {
    m_player->focusRole().callClassicFocusHandler(newFocus, "onSetFocus", old);
    newFocus = alive(newRef);
    old = alive(oldRef);
  }
  DisplayList* oldWindow = old ? old->getDisplayList() : nullptr;
  // With no old focus the window is null and the listeners of all windows are told. When both
  // objects exist on different windows, the second broadcast below tells the new one's window as
  // well.
  m_player->focusRole().broadcastSelectionFocus(oldWindow, old, newFocus);
  if (old && newFocus) {
    old = alive(oldRef);
    newFocus = alive(newRef);
    DisplayList* newWindow = newFocus ? newFocus->getDisplayList() : nullptr;
    if (old && newFocus && newWindow != oldWindow)
      m_player->focusRole().broadcastSelectionFocus(newWindow, old, newFocus);
  }
  old = alive(oldRef);
  newFocus = alive(newRef);
  gc::RCObject* oldScript = scriptOf(old);
  if (oldScript)
    m_player->focusRole().dispatchFocusEvent(oldScript, "focusOut", true, false, scriptOf(newFocus), 0, false,
                                             0);
  // Reads the stored focus instead of newFocus, because a focusOut listener may have moved the
  // focus on; focusIn then goes to the object that holds it now.
  if (gc::RCObject* focusScript = scriptOf(m_refs->focusObject)) {
    m_player->focusRole().dispatchFocusEvent(focusScript, "focusIn", true, false, scriptOf(alive(oldRef)), 0,
                                             false, extra);
  }
}

// Plays a press and a release, over-down then over-up, and then sends the click. The object is
// looked up again between the steps, and the answer stays true even when it was collected on the
// way.
bool DisplayList::activateFocus() {
  SObject* object = tabFocus();
  bool acted = false;
  if (object && (object->kind() == kButtonCharacter || object->actsAsButton())) {
    gc::GCWeakRef* ref = weakOf(object);
    setButtonFocus(object, true, kFocusByActivation, true);
    if ((object = alive(ref))) setButtonFocus(object, false, kFocusByActivation, true);
    if (gc::RCObject* script = scriptOf(alive(ref)))
      m_player->focusRole().dispatchClick(script, m_player->focusRole().mousePosition());
    acted = true;
  }
  m_player->setFocusChangeState(-1);
  return acted;
}

void DisplayList::setActive(bool active) {
  m_player->focusRole().activateWindow(this, active);
  if (active) return;
  // The tab focus is saved while the window may still be the player's active one, before
  // leaveActiveWindow gives that up.
  saveTabFocus();
  m_player->focusRole().leaveActiveWindow(this);
}

// The object and its rectangle are saved together, since the rectangle belongs to that object.
void DisplayList::saveTabFocus() {
  m_refs->savedTabFocus = m_refs->tabFocus;
  m_savedTabFocusRect = m_tabFocusRect;
}

// Runs when a subtree is hidden or removed. Losing the text focus runs handlers and clears the tab
// focus, so the tab and focus objects are read only after it.
void DisplayList::releaseFocus(SObject* subtree) {
  if (!m_refs || !subtree) return;
  SObject* field = textFocus();
  if (field && objectIsAncestor(field, subtree)) setTextFocus(nullptr, true);
  SObject* tab = m_refs->tabFocus;
  SObject* focus = m_refs->focusObject;
  const bool tabInside = tab && objectIsAncestor(tab, subtree);
  if (!tabInside && !(focus && objectIsAncestor(focus, subtree))) return;
  focusChanged(nullptr);
  invalidatePendingRect(nullptr);
  // When only the focus object was in the subtree and the tab focus lies elsewhere, the tab focus
  // and the rectangle are kept.
  if (!tabInside && m_refs->tabFocus) return;
  setTabFocus(nullptr, emptyRect());
  setFocusRectOwner(nullptr, emptyRect());
}

void DisplayList::updateFocusRect() {
  if (!m_refs || m_player->focusRole().paused() || m_player->renderRole().quitting()) return;
  refreshFocusRectFor(m_refs->focusObject);
}

// Follows a focused object when it or an ancestor changed. An empty m_focusRect means that no
// rectangle is shown, and this call does not turn one on.
void DisplayList::refreshFocusRectFor(SObject* object) {
  SObject* focus = m_refs ? m_refs->focusObject : nullptr;
  if (!focus || !object || !objectIsAncestor(focus, object)) return;
  if (!showsFocusRect(focus) || rectIsEmpty(m_focusRect)) return;
  m_focusRect = globalBounds(focus);
  invalidatePendingRect(nullptr);
}

// The argument is ignored: what gets dirty is m_focusRect as it stands at the call, so callers
// that change it call once before and once after.
void DisplayList::invalidatePendingRect(SObject*) {
  if (rectIsEmpty(m_focusRect) || !m_rootTarget) return;
  m_player->surfaceRole().addDirtyRect(m_rootTarget, m_focusRect);
}

// The weak references are dropped as well, because a removed object can stay alive for a while and
// would otherwise still count as focused.
void DisplayList::forgetFocusOf(SObject* object) {
  if (m_refs->tabFocus == object) m_refs->tabFocus = nullptr;
  if (m_refs->savedTabFocus == object) m_refs->savedTabFocus = nullptr;
  for (SObject*& candidate : m_refs->directionObjects) {
    if (candidate == object) candidate = nullptr;
  }
  if (alive(m_refs->textFocus) == object) m_refs->textFocus = nullptr;
  if (alive(m_refs->focusButton) == object) m_refs->focusButton = nullptr;
  if (m_player->focusTarget() == object) m_player->setFocusTarget(nullptr);
}

}  // namespace player
