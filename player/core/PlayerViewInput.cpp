// The player's side of a view's input: the gates, the mouse state and the
// audiences over the player's pointer, requests and clip events, a field's
// pointer and keys, the script core's key, text and orientation events, the
// buttons' key press and the focus navigation of the input list (see the
// header).
#include "player/core/PlayerViewInput.h"

#include <vector>

#include "gc/collector/GC.h"
#include "player/core/CoreEntry.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"

namespace player {
namespace {

// The classic buttons and the sprites acting as buttons of a subtree, in
// tree order.
void collectButtons(SObject* object, std::vector<gc::GCWeakRef*>& out) {
  for (; object; object = object->nextSibling()) {
    if (object->kind() == kButtonCharacter || object->actsAsButton())
      out.push_back(gc::GC::getWeakRef(object));
    collectButtons(object->firstChild(), out);
  }
}

// The field's editor (null: none), and the stage point in the field's
// own twips.
RichEdit* fieldEditorAt(CorePlayer& player, SObject* field, SPOINT* point) {
  RichEdit* editor = field ? field->props().textEditor : nullptr;
  if (editor) player.displayProperties().globalToLocal(field, point, false);
  return editor;
}

}  // namespace

bool PlayerViewInput::enterCore(const std::function<void()>& work) {
  return player::enterCore(&m_player, work) == CoreEntryResult::kCompleted;
}

bool PlayerViewInput::coreAborted() {
  if (!m_player.runControl().isMemoryAborted()) return false;
  m_player.runControl().destroyAfterMemoryAbort();
  return true;
}

bool PlayerViewInput::quitPending() { return m_player.scriptRun().quitRequested() || m_quitCommand; }

bool PlayerViewInput::inputPaused() { return m_player.state().paused; }

int32_t PlayerViewInput::movieVersion() { return m_player.movies().movieVersion(m_player.rootPlayer()); }

bool PlayerViewInput::runClipEvents(uint32_t events, int32_t) {
  m_player.broadcastClipEvent(events, false);
  return false;
}

bool PlayerViewInput::refusesFieldPress(SObject*) { return m_player.inputRefusedTo(m_inputContext); }

bool PlayerViewInput::dispatchMouse(MouseEventKind kind, SPOINT point, int32_t clickCount) {
  const bool byUser = kind == MouseEventKind::kPress || kind == MouseEventKind::kRelease ||
                      kind >= MouseEventKind::kRightPress;
  const SavedFlag userEvent = m_player.requests().userEventScope(byUser);
  return m_player.pointer().dispatchMouseEvent(m_inputList, kind, point.x, point.y, clickCount, nullptr);
}

bool PlayerViewInput::dispatchTouch(const TouchEventInfo& touch) {
  return m_player.pointer().dispatchTouchEvent(m_inputList, touch, nullptr);
}

bool PlayerViewInput::dispatchGesture(const GestureInfo& gesture) {
  return m_player.pointer().dispatchGestureEvent(m_inputList, gesture, nullptr);
}

void PlayerViewInput::setMouseButtonDown(bool down) { m_player.setMouseButtonDown(down); }

bool PlayerViewInput::mouseButtonDown() { return m_player.mouseButtonDown(); }

void PlayerViewInput::setLastMousePosition(SPOINT point) {
  m_player.setLastMousePosition(point, m_inputList);
}

int32_t PlayerViewInput::buttonState() { return m_player.buttonState(); }

void PlayerViewInput::setButtonState(int32_t state) { m_player.setButtonState(state); }

int32_t PlayerViewInput::cursorOverride() { return m_player.stage().cursorKind(); }

bool PlayerViewInput::mouseHidden() { return m_player.stage().mouseHidden(); }

bool PlayerViewInput::hasDragTarget() { return m_player.pointer().dragTarget() != nullptr; }

void PlayerViewInput::updateDrag(SPOINT point) { m_player.pointer().dragTo(point); }

void PlayerViewInput::updateTouchDrag(int32_t touchId, SPOINT stagePoint) {
  m_player.pointer().touchDragTo(touchId, stagePoint);
}

void PlayerViewInput::takeKeyRecord(const PlumoKey& key) {
  PlumoKey record = key;
  record.m_securityContext = m_inputContext;
  m_player.keys().recordKey(record);
}

void PlayerViewInput::afterButtonTracking() {
  m_player.profilerService().debuggerCheckpoint(0);
  m_player.requests().processPendingUrlRequests(false);
}

bool PlayerViewInput::dispatchKeyboardEvent(bool down, int32_t keyCode, int32_t charCode,
                                            uint32_t keyLocation, bool* prevented) {
  return m_player.scriptCore().dispatchKeyboardEvent(m_inputList, down, keyCode, charCode, keyLocation,
                                                     prevented);
}

bool PlayerViewInput::dispatchTextEvent(SObject* target, int32_t character) {
  return m_player.scriptCore().dispatchTextEvent(target, character);
}

bool PlayerViewInput::dispatchStageOrientation(bool changing, const char* before, const char* after) {
  return m_player.scriptCore().dispatchStageOrientation(changing, before, after);
}

void PlayerViewInput::dispatchRenderEvents(DisplayList& list) {
  m_player.scriptCore().dispatchRenderEvents(list);
}

bool PlayerViewInput::textFieldMouse(SObject* field, SPOINT point, int32_t kind, int32_t clickCount) {
  RichEdit* editor = fieldEditorAt(m_player, field, &point);
  if (!editor) return false;
  // A move drags the selection only while the mouse is down.
  if (kind == kFieldMove && !mouseIsDown()) return false;
  return field->host()->fieldRole().editorMouse(editor, point, kind, clickCount);
}

uint32_t PlayerViewInput::textFieldAt(SObject* field, SPOINT point) {
  RichEdit* editor = fieldEditorAt(m_player, field, &point);
  if (!editor) return 0;
  TextFieldHost& fields = field->host()->fieldRole();
  uint32_t under = 0;
  if (fields.editorLinkUnder(editor, point)) under |= kFieldLink;
  if (fields.editorImageUnder(editor, point)) under |= kFieldImage;
  if (!fields.editorSelectable(editor)) under |= kFieldUnselectable;
  return under;
}

bool PlayerViewInput::textFieldKey(SObject* field, const PlumoKey& key, bool* textChanged) {
  *textChanged = false;
  return field && field->host()->fieldRole().editorKey(field, key, textChanged);
}

void PlayerViewInput::textFieldChanged(SObject* field, bool textChanged) {
  if (field) field->host()->fieldRole().editorKeyDone(field, textChanged);
}

bool PlayerViewInput::runButtonKeyPress(int32_t keyValue) {
  if (!m_inputList || !m_inputList->root()) return false;
  // Queueing runs no script, but the buttons are held weakly all the same.
  std::vector<gc::GCWeakRef*> buttons;
  collectButtons(m_inputList->root(), buttons);
  bool queued = false;
  for (gc::GCWeakRef* button : buttons)
    if (auto* object = static_cast<SObject*>(button->get()))
      queued |= m_inputList->queueButtonKeyPress(object, keyValue);
  return queued;
}

bool PlayerViewInput::navigateFocus(const PlumoKey& key) {
  if (!m_inputList) return false;
  // Enter or Space presses the focused button; on anything else they go on.
  const bool enter = key.keyValue == 13 || key.scanValue == 13;
  const bool space = key.keyValue == 32 || key.scanValue == 32;
  if ((enter || space) && m_inputList->activateFocus()) return true;
  // Tab by its key code or as the special key 18; the arrows by their key
  // codes or as the special keys.
  const int32_t code = key.scanValue;
  if (code == 9 || (key.isSpecial && key.keyValue == 18)) {
    m_inputList->tabFocus(key.isShifted, nullptr);
    return true;
  }
  struct Arrow {
    int32_t keyCode, special, direction;
  };
  static constexpr Arrow kArrows[] = {{38, 14, DisplayList::kUp},
                                      {40, 15, DisplayList::kDown},
                                      {39, 2, DisplayList::kRight},
                                      {37, 1, DisplayList::kLeft}};
  for (const Arrow& arrow : kArrows) {
    if (code == arrow.keyCode || (key.isSpecial && key.keyValue == arrow.special)) {
      m_inputList->moveFocusInDirection(arrow.direction);
      return true;
    }
  }
  return false;
}

}  // namespace player
