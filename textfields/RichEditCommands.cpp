// The selection of a field and its editing commands: setSelection with the
// caret format taken from the text, the key binding table that turns key
// presses into command names, the command map and the 45 perform routines
// (typing, deleting, the clipboard and the caret moves).
//
// Invariant: a caret step crosses a surrogate pair whole, so no command
// leaves the caret between the two units of a pair.
#include <algorithm>

#include "player/display/SObject.h"
#include "base/UnicodeUtils.h"
#include "textfields/RichEdit.h"

namespace text {

namespace {

using base::isHighSurrogate;
using base::isLowSurrogate;

// pos sits between the two units of a pair.
bool splitsPair(const RichEdit& f, int32_t pos) {
  // The range tests come first so both charCodeAt reads stay inside the text. Position 0 and the
  // text's end never split a pair, and a lone surrogate counts as an ordinary character.
  return pos > 0 && pos < f.textLength() && isLowSurrogate(f.charCodeAt(pos)) &&
         isHighSurrogate(f.charCodeAt(pos - 1));
}

// One caret step to the left. With a pair at 4 and 5, a caret at 6 first lands on 5, which splits
// the pair, and so goes on to 4. At 0 the clamp keeps the caret at 0.
int32_t stepBack(const RichEdit& f, int32_t pos) {
  pos = std::clamp(pos - 1, 0, f.textLength());
  return splitsPair(f, pos) ? pos - 1 : pos;
}

// The mirror of stepBack: from 4, before a pair at 4 and 5, the step reaches 5 and then 6. The
// extra step can't pass the end, because splitsPair is false there.
int32_t stepForward(const RichEdit& f, int32_t pos) {
  pos = std::clamp(pos + 1, 0, f.textLength());
  return splitsPair(f, pos) ? pos + 1 : pos;
}

// A column's position on a line, never inside a pair.
int32_t columnPos(const RichEdit& f, int32_t line, int32_t column) {
  const int32_t pos = f.linePosToPos(line, column);
  // A column that falls inside a pair is rounded back to the pair's first unit, so a vertical move
  // lands before the character.
  return splitsPair(f, pos) ? pos - 1 : pos;
}

// Every move takes the caret's format from the text and scrolls to it.
bool moveTo(RichEdit& f, int32_t pos, bool extend) {
  // The selection's start is the anchor and its end is the caret. Extending keeps the anchor, so
  // start may exceed end: anchor 8 and caret 3 moved one to the left gives start 8, end 2.
  f.setSelection(extend ? f.selection().start() : pos, pos, kSelectTakeFormat);
  return true;
}

// Sets both ends outright, for commands that do not keep the anchor rule of moveTo. It reports
// success even if the selection did not change.
bool select(RichEdit& f, int32_t start, int32_t end) {
  f.setSelection(start, end, kSelectTakeFormat);
  return true;
}

// The left and right edges whichever way the selection was made; code that needs text order uses
// these rather than start and end.
int32_t low(const RichEdit& f) { return f.selection().low(); }
int32_t high(const RichEdit& f) { return f.selection().high(); }

// Returns the line of the caret, which is the selection's end, and writes its column through the
// pointer.
int32_t caretLine(const RichEdit& f, int32_t* column) {
  int32_t line;
  f.posToLine(f.selection().end(), &line, column);
  return line;
}

// --- typing and deleting ---

bool clear(RichEdit& f) {
  // False tells doCommand's caller that there was nothing to delete.
  if (!f.hasSelection()) return false;
  f.deleteSelection(true);
  return true;
}

bool forwardDelete(RichEdit& f) {
  if (f.hasSelection()) return clear(f);
  const int32_t caret = f.selection().end();
  // Nothing follows the caret, so the command reports that it did nothing.
  if (caret >= f.textLength()) return false;
  // The removed text lies after the caret, so the caret's position stays valid and needs no
  // collapse, unlike in backwardDelete.
  f.deleteRange(caret, stepForward(f, caret));
  f.scrollToCaret();
  return true;
}

bool backwardDelete(RichEdit& f) {
  if (f.hasSelection()) return clear(f);
  const int32_t caret = f.selection().end();
  if (caret <= 0) return false;
  // The target is worked out before the text changes, since stepBack reads the characters about to
  // go. With a pair at 4 and 5 and the caret at 6, the range 4 to 6 is removed and the caret is
  // put at 4.
  const int32_t to = stepBack(f, caret);
  f.deleteRange(to, caret);
  f.selection().collapse(to);
  f.scrollToCaret();
  return true;
}

// Deletes from the selection's start to the next word start after its end. With no selection both
// are the caret; with 2 to 5 selected and the next word at 8, the text from 2 to 8 goes. The
// selection must then be collapsed, because its old end may lie past the shortened text.
bool deleteWordForward(RichEdit& f) {
  const int32_t start = f.selection().start();
  f.deleteRange(start, f.nextWordStart(f.selection().end()));
  f.selection().collapse(std::clamp(start, 0, f.textLength()));
  f.scrollToCaret();
  return true;
}

bool deleteWordBackward(RichEdit& f) {
  // Taken from the selection's start, while the deletion below runs to its end, so selected text
  // goes together with the word part before it. The caret ends where the removed text began.
  const int32_t to = f.previousWordStart(f.selection().start());
  f.deleteRange(to, f.selection().end());
  f.selection().collapse(std::clamp(to, 0, f.textLength()));
  f.scrollToCaret();
  return true;
}

// Flips a mode held by the host, not by the field. It returns false although the mode changed, so
// doCommand and keyDown return false for this command too.
bool toggleInsert(RichEdit& f) {
  f.host()->setOverwriteMode(!f.host()->overwriteMode());
  return false;
}

bool selectAll(RichEdit& f) {
  select(f, 0, f.textLength());
  // Must follow the selection: setSelection scrolls to the caret, now at the end of the text, and
  // this brings the horizontal scroll back to the left edge.
  f.setScrollH(0);
  return true;
}

// --- caret moves ---

bool moveLeft(RichEdit& f) {
  // An open selection collapses to its left edge without a further step: with 3 to 7 selected,
  // this goes to 3 and moveRight goes to 7, whichever end is the caret.
  return moveTo(f, f.hasSelection() ? low(f) : stepBack(f, f.selection().end()), false);
}

bool moveRight(RichEdit& f) {
  return moveTo(f, f.hasSelection() ? high(f) : stepForward(f, f.selection().end()), false);
}

bool moveWordLeft(RichEdit& f, bool extend) {
  return moveTo(f, f.previousWordStart(f.selection().end()), extend);
}

bool moveWordRight(RichEdit& f, bool extend) {
  // The loop below carries the caret on over blanks and line breaks to the next visible character,
  // so a word move can cross into a following line. If only blanks remain, it stops at the text's
  // end.
  int32_t pos = std::min(f.nextWordStart(f.selection().end()), f.textLength());
  while (pos < f.textLength()) {
    const char16_t c = f.charCodeAt(pos);
    if (c != u'\t' && c != u' ' && c != u'\r' && c != u'\n') break;
    ++pos;
  }
  return moveTo(f, pos, extend);
}

bool moveLine(RichEdit& f, int32_t delta, bool extend) {
  int32_t column;
  // The column is read afresh from the caret on each move; none is remembered from earlier
  // vertical moves.
  const int32_t line = caretLine(f, &column) + delta;
  // Above the first line or below the last, the caret stays where it is, but without extend an
  // open selection still collapses to it.
  if (line < 0 || line >= f.lineCount()) return moveTo(f, f.selection().end(), extend);
  return moveTo(f, columnPos(f, line, column), extend);
}

// One page: the text scrolls by the visible lines and the caret follows
// by as many, keeping its column.
bool movePage(RichEdit& f, bool down, bool extend) {
  // At least one line, so a field too small to show a whole line still pages.
  int32_t count = std::max(f.visibleLineCount(), 1);
  f.scrollLines(down ? count : -count);
  // After scrolling up, other lines are in view and their heights may differ, so the caret moves
  // by the number visible now. Going down, it moves by the number that was visible before the
  // scroll.
  if (!down) count = std::max(f.visibleLineCount(), 1);
  int32_t column;
  const int32_t line = caretLine(f, &column) + (down ? count : -count);
  if (line < 0) return moveTo(f, 0, extend);
  if (line >= f.lineCount()) {
    const int32_t last = f.lineCount() - 1;
    return moveTo(f, f.linePosToPos(last, f.lineLength(last)), extend);
  }
  return moveTo(f, columnPos(f, line, column), extend);
}

bool moveLineEdge(RichEdit& f, bool toEnd, bool extend) {
  int32_t column;
  const int32_t line = caretLine(f, &column);
  return moveTo(f, toEnd ? f.linePosToPos(line, f.lineLength(line)) : f.lineStartPos(line), extend);
}

// A negative answer from the paragraph lookups means the edge of the text: 0 here, the text's
// length in paragraphEndOf.
int32_t paragraphStartOf(const RichEdit& f, int32_t pos) { return std::max(f.paragraphStart(pos), 0); }
int32_t paragraphEndOf(const RichEdit& f, int32_t pos) {
  const int32_t end = f.paragraphEnd(pos);
  return end < 0 ? f.textLength() : end;
}

bool toParagraphStart(RichEdit& f) { return moveTo(f, paragraphStartOf(f, f.selection().start()), false); }
bool toParagraphEnd(RichEdit& f) { return moveTo(f, paragraphEndOf(f, f.selection().end()), false); }
// Unlike an extending moveTo, this moves the selection's start and leaves the caret end alone: 8
// to 10 in a paragraph that begins at 5 becomes 5 to 10.
bool toParagraphStartExtending(RichEdit& f) {
  return select(f, paragraphStartOf(f, f.selection().start()), f.selection().end());
}
bool toParagraphEndExtending(RichEdit& f) {
  return select(f, f.selection().start(), paragraphEndOf(f, f.selection().end()));
}

// Each entry pairs a name with the test that must pass before its routine runs, so the routines
// don't check again whether the field is editable or selectable. CommandMap stores the addresses
// of these entries, so the table must keep static storage.
const EditCommand kCommands[] = {
    {"InsertSpace", CommandTest::kEditable, [](RichEdit& f) { return f.typeChar(u' '); }},
    {"InsertNonBreakingSpace", CommandTest::kEditable, [](RichEdit& f) { return f.typeChar(u'\u00A0'); }},
    {"InsertNewline", CommandTest::kEditable,
     [](RichEdit& f) { return (f.flags() & kEditMultiline) && f.typeChar(u'\n'); }},
    {"Clear", CommandTest::kCanClear, clear},
    {"ToggleInsert", CommandTest::kEditable, toggleInsert},
    {"Copy", CommandTest::kCanCopy,
     [](RichEdit& f) {
       // Copy, cut and paste return true once their test has passed; what the field's own call
       // achieved is not reported.
       f.copy();
       return true;
     }},
    {"Cut", CommandTest::kCanCut,
     [](RichEdit& f) {
       f.cut();
       return true;
     }},
    {"Paste", CommandTest::kCanPaste,
     [](RichEdit& f) {
       f.paste();
       return true;
     }},
    {"SelectAll", CommandTest::kSelectable, selectAll},
    {"ForwardDelete", CommandTest::kEditable, forwardDelete},
    {"BackwardDelete", CommandTest::kEditable, backwardDelete},
    {"DeleteWordForward", CommandTest::kEditable, deleteWordForward},
    {"DeleteWordBackward", CommandTest::kEditable, deleteWordBackward},
    {"MoveLeft", CommandTest::kSelectable, moveLeft},
    {"MoveLeftAndModifySelection", CommandTest::kSelectable,
     [](RichEdit& f) { return moveTo(f, stepBack(f, f.selection().end()), true); }},
    {"MoveRight", CommandTest::kSelectable, moveRight},
    {"MoveRightAndModifySelection", CommandTest::kSelectable,
     [](RichEdit& f) { return moveTo(f, stepForward(f, f.selection().end()), true); }},
    {"MoveUp", CommandTest::kSelectable, [](RichEdit& f) { return moveLine(f, -1, false); }},
    {"MoveUpAndModifySelection", CommandTest::kSelectable, [](RichEdit& f) { return moveLine(f, -1, true); }},
    {"MoveDown", CommandTest::kSelectable, [](RichEdit& f) { return moveLine(f, 1, false); }},
    {"MoveDownAndModifySelection", CommandTest::kSelectable,
     [](RichEdit& f) { return moveLine(f, 1, true); }},
    {"MoveWordLeft", CommandTest::kSelectable, [](RichEdit& f) { return moveWordLeft(f, false); }},
    {"MoveWordLeftAndModifySelection", CommandTest::kSelectable,
     [](RichEdit& f) { return moveWordLeft(f, true); }},
    {"MoveWordRight", CommandTest::kSelectable, [](RichEdit& f) { return moveWordRight(f, false); }},
    {"MoveWordRightAndModifySelection", CommandTest::kSelectable,
     [](RichEdit& f) { return moveWordRight(f, true); }},
    {"MoveToBeginningOfLine", CommandTest::kSelectable,
     [](RichEdit& f) { return moveLineEdge(f, false, false); }},
    {"MoveToBeginningOfLineAndModifySelection", CommandTest::kSelectable,
     [](RichEdit& f) { return moveLineEdge(f, false, true); }},
    {"MoveToEndOfLine", CommandTest::kSelectable, [](RichEdit& f) { return moveLineEdge(f, true, false); }},
    {"MoveToEndOfLineAndModifySelection", CommandTest::kSelectable,
     [](RichEdit& f) { return moveLineEdge(f, true, true); }},
    {"MoveUpByPageAndModifyCaret", CommandTest::kSelectable,
     [](RichEdit& f) { return movePage(f, false, false); }},
    {"MoveDownByPageAndModifyCaret", CommandTest::kSelectable,
     [](RichEdit& f) { return movePage(f, true, false); }},
    {"MovePageUpAndModifySelection", CommandTest::kSelectable,
     [](RichEdit& f) { return movePage(f, false, true); }},
    {"MovePageDownAndModifySelection", CommandTest::kSelectable,
     [](RichEdit& f) { return movePage(f, true, true); }},
    {"MoveBackwardAndToBeginningOfParagraph", CommandTest::kSelectable,
     [](RichEdit& f) { return moveLeft(f) && toParagraphStart(f); }},
    {"MoveBackwardAndToBeginningOfParagraphAndModifySelection", CommandTest::kSelectable,
     [](RichEdit& f) { return moveLeft(f) && toParagraphStartExtending(f); }},
    {"MoveForwardAndToEndOfParagraph", CommandTest::kSelectable,
     [](RichEdit& f) { return moveRight(f) && toParagraphEnd(f); }},
    {"MoveForwardAndToEndOfParagraphAndModifySelection", CommandTest::kSelectable,
     [](RichEdit& f) { return moveRight(f) && toParagraphEndExtending(f); }},
    {"MoveToBeginningOfParagraph", CommandTest::kSelectable, toParagraphStart},
    {"MoveToBeginningOfParagraphAndModifySelection", CommandTest::kSelectable, toParagraphStartExtending},
    {"MoveToEndOfParagraph", CommandTest::kSelectable, toParagraphEnd},
    {"MoveToEndOfParagraphAndModifySelection", CommandTest::kSelectable, toParagraphEndExtending},
    {"MoveToBeginningOfDocument", CommandTest::kSelectable, [](RichEdit& f) { return moveTo(f, 0, false); }},
    {"MoveToBeginningOfDocumentAndModifySelection", CommandTest::kSelectable,
     [](RichEdit& f) { return select(f, 0, f.selection().end()); }},
    {"MoveToEndOfDocument", CommandTest::kSelectable,
     [](RichEdit& f) { return moveTo(f, f.textLength(), false); }},
    {"MoveToEndOfDocumentAndModifySelection", CommandTest::kSelectable,
     [](RichEdit& f) { return select(f, f.selection().start(), f.textLength()); }},
};
// Adding or removing a command stops the build until this count is changed as well.
static_assert(std::size(kCommands) == 45);

// The key bindings, searched in order: the first entry whose key and
// modifiers both match exactly.
struct KeyBinding {
  // Compared with the code of a key event whose isKeyCode is set; typed characters never reach
  // this table.
  int32_t key;
  // The whole set must be equal, not just contained: Shift with Control and Left finds its own
  // entry, while Option with Control and Left finds none.
  uint8_t modifiers;
  // Looked up by name at each key press. Nothing checks the spelling at build time; a name absent
  // from kCommands makes the key do nothing and keyDown return false.
  const char* command;
};

// Built from the same kMod bits that keyDown combines, so one equality test compares all four
// modifiers.
constexpr uint8_t kShift = kModShift, kOption = kModOption, kOptionShift = kModOption | kModShift;
constexpr uint8_t kCommand = kModCommand, kCommandShift = kModCommand | kModShift;
constexpr uint8_t kControl = kModControl, kControlShift = kModControl | kModShift;

const KeyBinding kBindings[] = {
    {kKeySpace, 0, "InsertSpace"},
    {kKeySpace, kShift, "InsertSpace"},
    {kKeyEnter, 0, "InsertNewline"},
    {kKeyClear, 0, "Clear"},
    {kKeyInsert, 0, "ToggleInsert"},
    {kKeyCut, 0, "Cut"},
    {kKeyCopy, 0, "Copy"},
    {kKeyPaste, 0, "Paste"},
    {kKeySelectAll, 0, "SelectAll"},
    {kKeyDelete, 0, "ForwardDelete"},
    {kKeyDelete, kShift, "ForwardDelete"},
    {kKeyBackspace, 0, "BackwardDelete"},
    {kKeyBackspace, kShift, "BackwardDelete"},
    {kKeyLeft, 0, "MoveLeft"},
    {kKeyLeft, kShift, "MoveLeftAndModifySelection"},
    {kKeyRight, 0, "MoveRight"},
    {kKeyRight, kShift, "MoveRightAndModifySelection"},
    {kKeyUp, 0, "MoveUp"},
    {kKeyUp, kShift, "MoveUpAndModifySelection"},
    {kKeyDown, 0, "MoveDown"},
    {kKeyDown, kShift, "MoveDownAndModifySelection"},
    {kKeyPageUp, 0, "MoveUpByPageAndModifyCaret"},
    {kKeyPageUp, kShift, "MovePageUpAndModifySelection"},
    {kKeyPageDown, 0, "MoveDownByPageAndModifyCaret"},
    {kKeyPageDown, kShift, "MovePageDownAndModifySelection"},
    {kKeySpace, kOption, "InsertNonBreakingSpace"},
    {kKeySpace, kOptionShift, "InsertNonBreakingSpace"},
    {kKeyDelete, kOption, "DeleteWordForward"},
    {kKeyBackspace, kOption, "DeleteWordBackward"},
    {kKeyLeft, kOption, "MoveWordLeft"},
    {kKeyLeft, kOptionShift, "MoveWordLeftAndModifySelection"},
    {kKeyRight, kOption, "MoveWordRight"},
    {kKeyRight, kOptionShift, "MoveWordRightAndModifySelection"},
    {kKeyUp, kOption, "MoveBackwardAndToBeginningOfParagraph"},
    {kKeyUp, kOptionShift, "MoveToBeginningOfParagraphAndModifySelection"},
    {kKeyDown, kOption, "MoveForwardAndToEndOfParagraph"},
    {kKeyDown, kOptionShift, "MoveToEndOfParagraphAndModifySelection"},
    {kKeyUp, kCommand, "MoveToBeginningOfDocument"},
    {kKeyUp, kCommandShift, "MoveToBeginningOfDocumentAndModifySelection"},
    {kKeyDown, kCommand, "MoveToEndOfDocument"},
    {kKeyDown, kCommandShift, "MoveToEndOfDocumentAndModifySelection"},
    {kKeyHome, 0, "MoveToBeginningOfDocument"},
    {kKeyHome, kShift, "MoveToBeginningOfDocumentAndModifySelection"},
    {kKeyEnd, 0, "MoveToEndOfDocument"},
    {kKeyEnd, kShift, "MoveToEndOfDocumentAndModifySelection"},
    {kKeyLeft, kCommand, "MoveToBeginningOfLine"},
    {kKeyLeft, kCommandShift, "MoveToBeginningOfLineAndModifySelection"},
    {kKeyLeft, kControl, "MoveToBeginningOfLine"},
    {kKeyLeft, kControlShift, "MoveToBeginningOfLineAndModifySelection"},
    {kKeyRight, kCommand, "MoveToEndOfLine"},
    {kKeyRight, kCommandShift, "MoveToEndOfLineAndModifySelection"},
    {kKeyRight, kControl, "MoveToEndOfLine"},
    {kKeyRight, kControlShift, "MoveToEndOfLineAndModifySelection"},
};
static_assert(std::size(kBindings) == 53);

// The gate doCommand applies before a routine runs. Each test asks the field anew, so the answer
// follows its present flags, selection and clipboard.
bool passes(const RichEdit& f, CommandTest test) {
  switch (test) {
    case CommandTest::kEditable:
      return f.isEditable();
    case CommandTest::kSelectable:
      return f.isSelectable();
    case CommandTest::kCanCopy:
      return f.canCopy();
    case CommandTest::kCanCut:
      return f.canCut();
    case CommandTest::kCanClear:
      return f.canClear();
    case CommandTest::kCanPaste:
      return f.canPaste();
  }
  // Reached only for a value outside the listed tests, which is refused.
  return false;
}

}  // namespace

// The map holds pointers into kCommands as integers, not copies of the entries. The caller
// receives the new map and owns it.
CommandMap* CommandMap::build() {
  auto* map = new CommandMap();
  for (const EditCommand& command : kCommands)
    map->insert(command.name, reinterpret_cast<uintptr_t>(&command));
  return map;
}

const EditCommand* CommandMap::find(const char* name) const {
  uintptr_t value = 0;
  // A null name is refused before the lookup, and the integer is turned back into a pointer only
  // when the lookup succeeded.
  return name && lookup(name, &value) ? reinterpret_cast<const EditCommand*>(value) : nullptr;
}

// Reads the clipboard text on each call, and only for an editable field, because the test for it
// comes first.
bool RichEdit::canPaste() const { return isEditable() && !m_host->clipboardText(movieVersion()).empty(); }

// The one routine through which the moves here change the selection. It clamps both ends to the
// text but does not move them off the middle of a pair; that is left to the callers, through
// stepBack, stepForward and columnPos.
void RichEdit::setSelection(int32_t start, int32_t end, uint32_t selectFlags) {
  if (m_selection.alwaysShown() && m_displayObject) m_displayObject->invalidate(0);
  start = std::clamp(start, 0, m_text.length());
  end = std::clamp(end, 0, m_text.length());
  bool takeFormat = selectFlags & kSelectTakeFormat;
  // An unchanged selection ends here unless forced, so it neither scrolls nor takes a format. A
  // forced one goes on, but keeps the present format for new text.
  if (start == m_selection.start() && end == m_selection.end()) {
    if (!(selectFlags & kSelectForce)) return;
    takeFormat = false;
  }
  // Must come before the format choice below, since hasSelection and the caret position read there
  // are those of the new selection.
  m_selection.set(start, end);
  // A caret at 0 is not remembered unless asked for. This lets focusChanged reset the selection to
  // 0 without losing the one it has just remembered.
  if (start != 0 || end != 0 || (selectFlags & kSelectRemember)) rememberSelection();
  // The format of new text: from version 9 the character before an empty
  // caret (unless it starts its line), in 8 only while dragging.
  int32_t pos = m_selection.end();
  const int32_t version = movieVersion();
  const bool dragging = m_pointer.dragState() != 0;
  int32_t line, offset;
  posToLine(pos, &line, &offset);
  // In version 9 with nothing selected, a caret at 5 that is 2 into its line takes the format of
  // character 4; at the start of its line it takes that of character 5. While dragging, version 8
  // steps back even at a line's start, so at 0 the position becomes -1 and the line below restores
  // it.
  if (version >= 9 ? (!hasSelection() || dragging) && offset > 0 : version == 8 && dragging) --pos;
  pos = std::max(pos, 0);
  EChar c;
  if (takeFormat && charAt(pos, &c)) {
    // The field's own default formats are saved only at the first takeover. Later caret moves find
    // the flag set and skip this; otherwise a format taken from the text would replace the saved
    // one.
    if (!m_text.formatFromText()) {
      m_text.savedFormat()->assign(*m_text.defaultCharFormat());
      m_text.setSavedParaFormat(m_text.defaultParaFormat());
    }
    m_text.defaultCharFormat()->assign(*charFormatAt(c.charFormat));
    // Below version 9 only the character format follows the caret; the paragraph format for new
    // text stays as it was.
    if (version >= 9) m_text.setDefaultParaFormat(*paraFormatAt(c.paraFormat));
    m_text.setFormatFromText(true);
  }
  updateTextInputRect();
  // The input rectangle has been updated by now in either case; the flag skips only the matrix
  // update and the scroll.
  if (selectFlags & kSelectNoScroll) return;
  updateDeviceMatrix();
  scrollToCaret();
}

bool RichEdit::doCommand(const char* name) {
  // False covers an unknown name, a failed test and a routine that reports it did nothing; the
  // caller can't tell these apart.
  const EditCommand* command = m_host->commandMap().find(name);
  if (!command || !passes(*this, command->test)) return false;
  return command->perform(*this);
}

bool RichEdit::keyDown(const KeyEventRecord& event) {
  // Key codes go through the bindings and never type by themselves: a key with no exact match
  // returns false. Space and Enter therefore type through their commands, and other events insert
  // their character below.
  if (event.isKeyCode) {
    const uint8_t modifiers = uint8_t((event.control ? kModControl : 0) | (event.option ? kModOption : 0) |
                                      (event.shift ? kModShift : 0) | (event.command ? kModCommand : 0));
    for (const KeyBinding& binding : kBindings) {
      if (binding.key == event.code && binding.modifiers == modifiers) return doCommand(binding.command);
    }
    return false;
  }
  // Characters typed with Command held are left alone, so they do not end up in the text.
  if (event.command || !isEditable()) return false;
  const bool typed = typeChar(char16_t(event.code & 0xFFFF));
  scrollToCaret();
  return typed;
}

void RichEdit::restoreSelection() {
  // Both ends negative means nothing has been remembered yet, and then the whole text is selected.
  // If just one is negative, the clamp in setSelection turns it into 0.
  if (m_selection.rememberedStart() < 0 && m_selection.rememberedEnd() < 0) {
    setSelection(0, m_text.length(), 0);
    return;
  }
  setSelection(m_selection.rememberedStart(), m_selection.rememberedEnd(), 0);
}

void RichEdit::focusChanged(bool gained) {
  if (gained) {
    updateTextInputRect();
  } else {
    // Must come before the reset on the next line, which would otherwise leave only the caret at 0
    // to remember.
    if (m_displayObject) rememberSelection();
    // Forced so that a selection already at 0 still gets its updates, and without scrolling so
    // that losing focus does not move the text. A field whose selection is always shown keeps it.
    if (!m_selection.alwaysShown()) setSelection(0, 0, kSelectForce | kSelectNoScroll | kSelectTakeFormat);
  }
  if (m_host->isFocusedTextField(this) && m_host->hasInputMethod()) {
    // The mode is set before the input method is activated, and only on gaining focus; movies up
    // to version 5 get the legacy one.
    if (gained) m_host->setInputMethodLegacyMovie(movieVersion() <= 5);
    m_host->activateInputMethod(gained);
  }
  if (m_displayObject) m_displayObject->invalidate(0);
}

void RichEdit::selectCompositionRange() {
  // An empty or reversed composition range leaves the selection as it is.
  if (m_selection.compositionStart() < m_selection.compositionEnd())
    setSelection(m_selection.compositionStart(), m_selection.compositionEnd(), 0);
}

void RichEdit::updateNativeTextFrame() {
  if (!m_host->isFocusedTextField(this) || !isEditable() || !m_host->hasNativeTextInput()) {
    // Forgetting the last frame here keeps a later call, once the field has focus again, from
    // being compared with a position sent earlier.
    m_geometry.clearLastNativeFrame();
    return;
  }
  const player::SRECT frame = m_host->toStage(this, m_geometry.bounds());
  const player::SRECT& last = m_geometry.lastNativeFrame();
  // RichEdit::draw calls this on every pass, so the native input is moved only when the stage
  // rectangle differs from the last one sent.
  if (frame.xmin == last.xmin && frame.xmax == last.xmax && frame.ymin == last.ymin &&
      frame.ymax == last.ymax)
    return;
  m_geometry.setLastNativeFrame(frame);
  m_host->moveNativeTextInput(frame);
}

}  // namespace text
