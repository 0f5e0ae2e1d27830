// FieldRole: the display's text-field role answered by the fields'
// engines: each edit-text node's RichEdit, made by the host's FieldMaker,
// sizes the node's bounds, answers the focus and hit-test questions about
// itself (read-only, style sheet, selectable, links under a point, inline
// images, the caret on the stage), checks its scroll and drops its drawing
// caches and its node when asked.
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
  bool editorResize(RichEdit* editor, bool height, int32_t twips) override;
  void editorAutoSizeBounds(RichEdit* editor, player::SRECT* out) override;
  uint32_t editorFlags(RichEdit* editor) override;
  bool editorReadOnly(RichEdit* editor) override;
  bool editorHasStyleSheet(RichEdit* editor) override;
  bool editorSelectable(RichEdit* editor) override;
  bool editorHasInlineImages(RichEdit* editor) override;
  void editorSelectAll(RichEdit* editor, bool scriptSelectAll) override;
  void editorFreeRenderData(RichEdit* editor) override;
  void editorNodeDeleted(RichEdit* editor) override;
  // Hit tests ask for links at device pixels; a change lets the field
  // report a moved scroll; the focus asks for the caret on the stage.
  bool editorLinkAtPoint(RichEdit* editor, player::SPOINT pixels) override;
  bool editorCheckScroll(RichEdit* editor) override;
  void editorCaretBounds(player::SObject* field, player::SRECT* out) override;

 private:
  FieldMaker& m_maker;
};

}  // namespace text
