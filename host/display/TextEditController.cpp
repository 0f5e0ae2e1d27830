// The native text editor's binding, editing and keyboard. See
// TextEditController.h.
#include "host/display/TextEditController.h"

#include <algorithm>
#include <utility>

#include "host/shell/ZVUtilities.h"

namespace host {

namespace {

// The UTF-16 units of a UTF-8 sequence of the length.
uint32_t sequenceUnits(size_t length) { return length == 4 ? 2 : 1; }

// The byte offset of a UTF-16 unit position of valid UTF-8 text (the end
// when past it; inside a pair, after the pair).
size_t byteOffsetOfUnit(const std::string& text, uint64_t unit) {
  size_t at = 0;
  uint64_t units = 0;
  // Whole sequences are stepped over, so the result never splits a character. In "a", a four-byte
  // character, "b", unit 1 gives byte 1, while units 2 and 3 both give byte 5.
  while (at < text.size() && units < unit) {
    const size_t length = utf8SequenceLength(static_cast<unsigned char>(text[at]));
    units += sequenceUnits(length);
    at += length;
  }
  return std::min(at, text.size());
}

// The units of the character that ends at a UTF-16 unit position (> 0).
uint32_t unitsBefore(const std::string& text, uint64_t unit) {
  const size_t end = byteOffsetOfUnit(text, unit);
  size_t start = end;
  // Steps back at least one byte, then on over continuation bytes (10xxxxxx) to the lead byte. The
  // end must be above 0, or the unsigned start would wrap.
  do --start;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80);
  return sequenceUnits(end - start);
}

// A range inside a text of the given units.
TextRange clampedRange(TextRange range, uint64_t units) {
  // The sum is taken in 64 bits so that a large location plus length cannot wrap. With 10 units,
  // {8, 5} becomes {8, 2} and {12, 3} becomes {10, 0}.
  const uint64_t end = std::min<uint64_t>(uint64_t(range.location) + range.length, units);
  const uint32_t location = uint32_t(std::min<uint64_t>(range.location, end));
  return {location, uint32_t(end - location)};
}

// U+2022 once for each character of valid UTF-8 text.
std::string bullets(std::string_view text) {
  std::string out;
  // Counting only bytes that are not continuation bytes gives one bullet a character, whatever its
  // length in bytes.
  for (const char byte : text)
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) out += "\xE2\x80\xA2";
  return out;
}

}  // namespace

ShownEditorText shownEditorText(const HostTextEditor& editor) {
  const TextRange range = clampedRange(editor.selection, editor.units);
  const size_t from = byteOffsetOfUnit(editor.text, range.location);
  const size_t to = byteOffsetOfUnit(editor.text, uint64_t(range.location) + range.length);
  std::string before = editor.text.substr(0, from), after = editor.text.substr(to);
  // Without a composition the selected text stays, shown selected.
  std::string middle = editor.composition.empty() ? editor.text.substr(from, to - from) : editor.composition;
  // Masking comes after the cuts, which need the real text's offsets, and before the sizes below
  // are taken, since a bullet is three bytes: with "abc" and the caret after "b", the caret is at
  // byte 6, not 2.
  if (editor.secure) {
    before = bullets(before);
    after = bullets(after);
    middle = bullets(middle);
  }
  ShownEditorText shown;
  // Both ranges start out empty at the cut; only one of them is widened below, so the composition
  // and the selection are never both shown.
  shown.compositionBegin = shown.compositionEnd = shown.selectionBegin = shown.selectionEnd = before.size();
  if (editor.composition.empty()) {
    shown.selectionEnd += middle.size();
    if (middle.empty()) shown.caret = before.size();
  } else {
    shown.compositionEnd += middle.size();
    shown.caret = shown.compositionEnd;
  }
  shown.utf8 = before + middle + after;
  return shown;
}

TextEditController::TextEditController(EditFieldAccess& field, ZVStageViewController& stageViewController)
    : m_field(field),
      m_stageViewController(stageViewController),
      m_self(std::make_shared<TextEditController*>(this)) {}

// Pending keyboard tasks reach the controller only through this shared cell, so one that runs
// after the controller is gone finds no cell or a null pointer and returns.
TextEditController::~TextEditController() { *m_self = nullptr; }

void TextEditController::onFocusEditText(bool focused) {
  // Ending the current editing writes its text back.
  const bool wasBound = m_editor.bound;
  // This has to come before binding, which overwrites the editor's text and would lose what was
  // typed. When focus moves from one field to another only the show is scheduled, so the keyboard
  // does not go in between.
  if (wasBound) endEditing();
  if (bindFocusedField(focused)) {
    keyboardAfterPass(true);
  } else if (wasBound) {
    keyboardAfterPass(false);
  }
}

void TextEditController::keyboardAfterPass(bool show) {
  if (!m_keyboardTimers) return;
  std::weak_ptr<TextEditController*> self = m_self;
  m_keyboardTimers->scheduleOnce(0, [self, show] {
    const std::shared_ptr<TextEditController*> held = self.lock();
    TextEditController* controller = held ? *held : nullptr;
    if (!controller) return;
    // What happened since decides: a field bound again keeps the keyboard.
    if (show && controller->m_editor.bound && controller->m_editor.hidden) controller->keyboardDidShow();
    if (!show && !controller->m_editor.bound) controller->keyboardDidHide();
  });
}

bool TextEditController::bindFocusedField(bool focused) {
  const EditFieldAccess::Field field = m_field.focusedField();
  // A refusal leaves the editor model untouched; the caller has already ended any earlier binding,
  // so it stays unbound.
  if (!focused || !field.found || field.styledOrReadOnly) return false;
  const EditorText text = editorTextOf(field.text);
  m_editor.bound = true;
  m_editor.hidden = true;  // until the keyboard has appeared
  m_editor.multiline = field.multiline;
  m_editor.secure = field.password;
  m_editor.maxChars = field.maxChars;
  m_editor.look = field.look;
  m_editor.text = text.utf8;
  m_editor.units = text.units;
  m_editor.composition.clear();
  // The single-line editor does not take the field's selection: its
  // caret goes to the end.
  m_editor.selection = field.multiline ? field.selection : TextRange{uint32_t(text.units), 0};
  // Placed only after multiline is set, because the frame is computed from it.
  place(field.rect, field.indent);
  return true;
}

void TextEditController::fieldTextChanged() {
  if (!m_editor.bound) return;
  const EditFieldAccess::Field field = m_field.focusedField();
  if (!field.found) return;
  const EditorText text = editorTextOf(field.text);
  m_editor.text = text.utf8;
  m_editor.units = text.units;
  m_editor.composition.clear();
  // Unlike binding, this takes the field's selection for a single-line editor too, clamped to the
  // units of the converted text.
  m_editor.selection = clampedRange(field.selection, text.units);
}

void TextEditController::place(const ViewRect& rect, float indent) {
  // Kept because the later bounds notice brings only a rectangle, and the frame is then recomputed
  // with this indent.
  m_indent = indent;
  m_editor.frame = nativeEditorFrame(rect, indent, m_editor.multiline);
}

void TextEditController::onEditTextGlobalBoundsChanged(const player::SRECT& bounds, bool) {
  if (!m_editor.bound) return;
  place(m_field.globalRect(bounds), m_indent);
  // Its view follows the field on the canvas.
  const EditFieldAccess::Field field = m_field.focusedField();
  if (field.found) m_editor.look = field.look;
}

void TextEditController::onEditTextSelectionChanged(bool byController) {
  // A single-line editor keeps its own caret, and a notice marked as the controller's own brings
  // nothing to copy back.
  if (!m_editor.bound || !m_editor.multiline || byController) return;
  m_editor.selection = m_field.focusedField().selection;
}

bool TextEditController::replaceSelection(const EditorText& replacement) {
  const TextRange range = m_editor.selection;
  // Checked before anything is altered, so a refused change leaves text, units and selection as
  // they were. The selected units are passed along because the replacement takes their place.
  if (!allowsTextChange(m_editor.maxChars, m_editor.units, range.length, replacement.units)) return false;
  const size_t from = byteOffsetOfUnit(m_editor.text, range.location);
  const size_t to = byteOffsetOfUnit(m_editor.text, uint64_t(range.location) + range.length);
  m_editor.text.replace(from, to - from, replacement.utf8);
  m_editor.units = editorTextOf(m_editor.text).units;
  // The caret lands after the inserted text: in 10 units, replacing {2, 3} with one unit leaves 8
  // units and the caret at 3.
  m_editor.selection = {uint32_t(std::min<uint64_t>(range.location + replacement.units, m_editor.units)), 0};
  return true;
}

bool TextEditController::writeBack() {
  return m_field.setTextAndDispatchEvents(m_editor.text, m_editor.selection, false);
}

void TextEditController::textInput(std::string_view bytes) {
  if (!m_editor.bound) return;
  m_editor.composition.clear();
  // The composition is dropped even when the text is refused, but the field is written only after
  // an actual change.
  if (replaceSelection(editorTextOf(bytes))) writeBack();
}

void TextEditController::textEditing(std::string_view composition) {
  if (!m_editor.bound) return;
  m_editor.composition = editorTextOf(composition).utf8;
  // The field is redrawn, and the shown editor's composition over it.
  if (!m_editor.hidden) m_field.setEditorShown(true);
}

bool TextEditController::setComposition(std::string_view text) {
  if (!m_editor.bound) return false;
  textEditing(text);
  return true;
}

void TextEditController::backspace() {
  if (!m_editor.bound) return;
  TextRange& range = m_editor.selection;
  if (range.length == 0) {
    if (range.location == 0) return;
    // One character back: a pair's two units go together.
    const uint32_t units = std::min(range.location, unitsBefore(m_editor.text, range.location));
    range = {range.location - units, units};
  }
  if (replaceSelection({})) writeBack();
}

void TextEditController::moveCaret(int32_t direction) {
  if (!m_editor.bound) return;
  TextRange& range = m_editor.selection;
  if (range.length > 0) {
    // With a selection the caret only collapses to the edge on that side: {2, 3} goes to 2 on the
    // left and 5 on the right.
    range = {direction < 0 ? range.location : range.location + range.length, 0};
  } else if (direction < 0 && range.location > 0) {
    range.location -= std::min(range.location, unitsBefore(m_editor.text, range.location));
  } else if (direction > 0 && range.location < m_editor.units) {
    const size_t at = byteOffsetOfUnit(m_editor.text, range.location);
    range.location += sequenceUnits(utf8SequenceLength(static_cast<unsigned char>(m_editor.text[at])));
  }
  // For a single-line editor the field learns of the new caret only with the next write back.
  if (m_editor.multiline) m_field.setFieldSelection(range);
}

void TextEditController::selectRange(TextRange selection) {
  if (!m_editor.bound) return;
  m_editor.selection = clampedRange(selection, m_editor.units);
  if (m_editor.multiline) m_field.setFieldSelection(m_editor.selection);
}

void TextEditController::returnKey() {
  if (!m_editor.bound) return;
  if (m_editor.multiline) {
    textInput("\n");
    return;
  }
  // The text goes first so that the field holds it when the player handles the key.
  writeBack();
  m_field.returnKey();
  // Must run while the editor is still bound, since keyboardWillHide clears the field's "editor
  // shown" flag only then.
  keyboardWillHide();
  m_editor.bound = false;
  keyboardDidHide();
}

void TextEditController::endEditing() {
  // Both calls need the binding's state and so precede its clearing. An editor still hidden was
  // never shown over the field, so there is nothing to take back.
  writeBack();
  if (!m_editor.hidden) keyboardWillHide();
  m_editor.bound = false;
  m_editor.hidden = true;
  m_editor.composition.clear();
}

void TextEditController::keyboardDidShow() {
  if (!m_editor.bound) return;
  m_field.setEditorShown(true);
  // The part of the stage above the keyboard: a 480-point stage in portrait leaves 264. A taller
  // editor is trimmed to that height, so that the rectangle asked for can fit.
  const float visibleHeight = m_stageBounds.height - keyboardHeight();
  ViewRect rect = m_editor.frame.frame;
  rect.height = std::min(rect.height, visibleHeight);
  m_stageViewController.scrollRectIntoView(
      rect, {m_stageBounds.x, m_stageBounds.y, m_stageBounds.width, visibleHeight});
  m_editor.hidden = false;
}

void TextEditController::keyboardWillHide() {
  m_editor.hidden = true;
  if (m_editor.bound) m_field.setEditorShown(false);
}

void TextEditController::keyboardDidHide() {
  // The full stage is both the rectangle and the visible area, with no keyboard height taken off.
  m_stageViewController.scrollRectIntoView(m_stageBounds, m_stageBounds);
}

void TextEditController::interfaceWillRotate() {
  if (!m_editor.bound) return;
  endEditing();
  m_rebindAfterRotation = true;
}

void TextEditController::interfaceDidRotate() {
  // The flag is cleared as it is read, so one rotation binds again at most once, and only if a
  // field was bound when it began.
  if (!std::exchange(m_rebindAfterRotation, false)) return;
  onFocusEditText(true);
}

}  // namespace host
