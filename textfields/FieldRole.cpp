// The text-field role over the fields' engines.
#include "textfields/FieldRole.h"

#include <climits>
#include <string>

#include "player/core/PlumoKey.h"
#include "player/display/SObject.h"
#include "textfields/RichEdit.h"

namespace text {

bool FieldRole::editorResize(RichEdit* editor, bool height, int32_t twips) {
  return editor->resize(height, twips);
}

void FieldRole::editorAutoSizeBounds(RichEdit* editor, player::SRECT* out) { *out = editor->applyAutoSize(); }

uint32_t FieldRole::editorFlags(RichEdit* editor) { return editor->flags(); }

// The result is the masked flag turned to bool: whichever bit kEditReadOnly is, a set bit gives
// true.
bool FieldRole::editorReadOnly(RichEdit* editor) { return editor->flags() & kEditReadOnly; }

bool FieldRole::editorHasStyleSheet(RichEdit* editor) { return editor->hasStyleSheet(); }

bool FieldRole::editorSelectable(RichEdit* editor) { return editor->isSelectable(); }

bool FieldRole::editorHasInlineImages(RichEdit* editor) { return editor->images().first() != nullptr; }

// The selection runs from 0 to the text's length, so its end, which is the caret, lands after the
// last character. The second argument is ignored: a select-all from script and one from elsewhere
// do the same here.
void FieldRole::editorSelectAll(RichEdit* editor, bool) {
  editor->setSelection(0, editor->textLength(), kSelectNoScroll);
}

void FieldRole::editorShowFocus(RichEdit* editor, bool focused) { editor->focusChanged(focused); }

void FieldRole::editorFocusState(RichEdit* editor, const char** variableName, int32_t values[5]) {
  // The name handed back points into the binding's own path and is not a copy, so it has to be
  // used before the path changes or the editor goes.
  const player::PlumoString& path = editor->binding().path();
  *variableName = path.hasText() ? path.c_str() : nullptr;
  SavedFieldFocus state;
  // The ends go out as they are, not sorted: a selection made backwards from 7 to 3 is kept as
  // start 7, end 3, so the caret's side survives.
  state.selectionStart = editor->selection().start();
  state.selectionEnd = editor->selection().end();
  state.dragState = editor->pointer().dragState();
  state.scrollH = editor->scrollH();
  state.scrollV = editor->scrollV();
  state.toValues(values);
}

void FieldRole::editorUpdateFromVariable(RichEdit* editor) { editor->updateFromVariable(); }

void FieldRole::editorFreeRenderData(RichEdit* editor) { editor->releaseDrawingCaches(); }

void FieldRole::editorNodeDeleted(RichEdit* editor) { editor->forgetDisplayObject(); }

bool FieldRole::editorLinkAtPoint(RichEdit* editor, player::SPOINT pixels) {
  // The point comes in device pixels, so the matrix is brought up to date before the search; a
  // stale one would look in the wrong place. editorLinkUnder takes a point in the field's twips
  // and does without this step.
  editor->updateDeviceMatrix();
  return !editor->findLinkAtPoint(pixels.x, pixels.y, nullptr, true).empty();
}

bool FieldRole::editorCheckScroll(RichEdit* editor) { return editor->checkScroll(); }

void FieldRole::editorCaretBounds(player::SObject* field, player::SRECT* out) {
  // Emptied first, so that a null field or one without an editor leaves an empty rectangle and not
  // the caller's old values.
  player::rectSetEmpty(out);
  if (RichEdit* editor = field ? field->props().textEditor : nullptr) editor->caretStageBounds(out);
}

void FieldRole::editorRefreshTextInput(RichEdit* editor) { editor->updateNativeTextFrame(); }

bool FieldRole::editorMouse(RichEdit* editor, player::SPOINT point, int32_t kind, int32_t clickCount) {
  return editor->mouseEvent(point.x, point.y, kind, clickCount);
}

bool FieldRole::editorLinkUnder(RichEdit* editor, player::SPOINT point) {
  return !editor->findLinkAtPoint(point.x, point.y, nullptr).empty();
}

bool FieldRole::editorImageUnder(RichEdit* editor, player::SPOINT point) {
  // The first image is looked for before the hit test, so a field without images answers without
  // searching.
  return editor->images().first() && editor->imageAtPoint(point);
}

// Two answers come back: the return value says whether the editor handled the key, textChanged
// whether the text differs afterwards. A key can be handled and change nothing, as a caret move
// does.
bool FieldRole::editorKey(player::SObject* field, const PlumoKey& key, bool* textChanged) {
  *textChanged = false;
  RichEdit* editor = field ? field->props().textEditor : nullptr;
  if (!editor) return false;
  KeyEventRecord record;
  record.code = key.keyValue;
  record.isKeyCode = key.isSpecial ? 1 : 0;
  record.shift = key.isShifted;
  record.control = key.isCtrled;
  record.option = key.isAlt;
  record.command = key.isCmd;
  // The whole text is copied before the key and compared after it, since keyDown reports only
  // whether it handled the key. A change of format alone leaves the bytes equal and does not
  // count.
  const std::string before = editor->getTextBytes(0, INT32_MAX);
  const bool handled = editor->keyDown(record);
  // The key's own script (a text input listener) may have taken the field.
  if ((editor = field->props().textEditor)) *textChanged = editor->getTextBytes(0, INT32_MAX) != before;
  return handled;
}

void FieldRole::editorKeyDone(player::SObject* field, bool textChanged) {
  // The editor is read from the field again and not carried over from editorKey, because script
  // may have run in between.
  RichEdit* editor = field ? field->props().textEditor : nullptr;
  if (!editor) return;
  // The bound variable is written before the change is dispatched, so a handler that reads the
  // variable finds the new text. The dispatch itself does not depend on textChanged.
  if (textChanged) editor->writeEditedVariable();
  editor->host()->dispatchTextChange(field);
}

}  // namespace text
