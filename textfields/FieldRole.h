// FieldRole: the display's text-field role answered by the fields'
// engines: each edit-text node's RichEdit, made by the host's FieldMaker,
// sizes the node's bounds, answers the focus and hit-test questions about
// itself (read-only, style sheet, selectable, links under a point, inline
// images, the caret on the stage), checks its scroll, drops its drawing
// caches and its node when asked, and takes the pointer and the keys the
// view's input hands it.
//
// Invariant: every editor the role is asked about is one its maker made;
// the role keeps nothing of them.
#pragma once

#include "player/display/TextFieldHost.h"

namespace text {

// What makes the engine of a new edit-text node: the host, which owns the
// devices and formats the engine draws with.
class FieldMaker {
 public:
  virtual RichEdit* makeEditor(player::SObject* object) = 0;

 protected:
  ~FieldMaker() = default;
};

class FieldRole final : public player::TextFieldHost {
 public:
  explicit FieldRole(FieldMaker& maker) : m_maker(maker) {}

  RichEdit* makeTextEditor(player::SObject* object) override { return m_maker.makeEditor(object); }
  void editorUpdateFromVariable(RichEdit* editor) override;
  bool editorResize(RichEdit* editor, bool height, int32_t twips) override;
  void editorAutoSizeBounds(RichEdit* editor, player::SRECT* out) override;
  uint32_t editorFlags(RichEdit* editor) override;
  bool editorReadOnly(RichEdit* editor) override;
  bool editorHasStyleSheet(RichEdit* editor) override;
  bool editorSelectable(RichEdit* editor) override;
  bool editorHasInlineImages(RichEdit* editor) override;
  void editorSelectAll(RichEdit* editor, bool scriptSelectAll) override;
  // The field's focus change: a field losing the text focus remembers and
  // drops its selection, the input method follows the focused field.
  void editorShowFocus(RichEdit* editor, bool focused) override;
  // What the display list keeps of the focused field across a rebuild:
  // its bound variable's path and its SavedFieldFocus values.
  void editorFocusState(RichEdit* editor, const char** variableName, int32_t values[5]) override;
  void editorFreeRenderData(RichEdit* editor) override;
  void editorNodeDeleted(RichEdit* editor) override;
  // Hit tests ask for links at device pixels; a change lets the field
  // report a moved scroll; the focus asks for the caret on the stage.
  bool editorLinkAtPoint(RichEdit* editor, player::SPOINT pixels) override;
  bool editorCheckScroll(RichEdit* editor) override;
  void editorCaretBounds(player::SObject* field, player::SRECT* out) override;
  // The focused editable field moves the native text input over itself.
  void editorRefreshTextInput(RichEdit* editor) override;
  // The view's pointer and keys on the field (points in its own twips).
  bool editorMouse(RichEdit* editor, player::SPOINT point, int32_t kind, int32_t clickCount) override;
  bool editorLinkUnder(RichEdit* editor, player::SPOINT point) override;
  bool editorImageUnder(RichEdit* editor, player::SPOINT point) override;
  bool editorKey(player::SObject* field, const PlumoKey& key, bool* textChanged) override;
  void editorKeyDone(player::SObject* field, bool textChanged) override;

 private:
  FieldMaker& m_maker;
};

}  // namespace text
