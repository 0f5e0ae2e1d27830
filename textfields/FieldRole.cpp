// The text-field role over the fields' engines.
#include "textfields/FieldRole.h"

#include "player/display/SObject.h"
#include "textfields/RichEdit.h"

namespace text {

bool FieldRole::editorResize(RichEdit* editor, bool height, int32_t twips) {
  return editor->resize(height, twips);
}

void FieldRole::editorAutoSizeBounds(RichEdit* editor, player::SRECT* out) { *out = editor->applyAutoSize(); }

uint32_t FieldRole::editorFlags(RichEdit* editor) { return editor->flags(); }

bool FieldRole::editorReadOnly(RichEdit* editor) { return editor->flags() & kEditReadOnly; }

bool FieldRole::editorHasStyleSheet(RichEdit* editor) { return editor->hasStyleSheet(); }

bool FieldRole::editorSelectable(RichEdit* editor) { return editor->isSelectable(); }

bool FieldRole::editorHasInlineImages(RichEdit* editor) { return editor->images().first() != nullptr; }

void FieldRole::editorSelectAll(RichEdit* editor, bool) {
  editor->setSelection(0, editor->textLength(), kSelectNoScroll);
}

void FieldRole::editorFreeRenderData(RichEdit* editor) { editor->releaseDrawingCaches(); }

void FieldRole::editorNodeDeleted(RichEdit* editor) { editor->forgetDisplayObject(); }

bool FieldRole::editorLinkAtPoint(RichEdit* editor, player::SPOINT pixels) {
  editor->updateDeviceMatrix();
  return !editor->findLinkAtPoint(pixels.x, pixels.y, nullptr, true).empty();
}

bool FieldRole::editorCheckScroll(RichEdit* editor) { return editor->checkScroll(); }

void FieldRole::editorCaretBounds(player::SObject* field, player::SRECT* out) {
  player::rectSetEmpty(out);
  if (RichEdit* editor = field ? field->props().textEditor : nullptr) editor->caretStageBounds(out);
}

}  // namespace text
