// TextFieldHost: what display objects ask of their text-field editors (textfields'
// RichEdit, opaque here): the editor made for a node, its flags, focus and
// caret, links and images, scrolling, sizing and render data, and the
// pointer and the keys the view's input hands a field. The text-field floor
// answers it.
// Every operation has an inert default (nothing happens, none, false), so a
// host overrides only what it answers.
#pragma once

#include "player/display/DisplayRoleTypes.h"

struct PlumoKey;

namespace player {

class TextFieldHost {
 public:
  virtual ~TextFieldHost() = default;

  // A text editor's bound variable name (none: unbound; valid until the
  // editor changes) and the five values a rebuild keeps of the focused field.
  virtual void editorFocusState(RichEdit* /*editor*/, const char** variableName, int32_t values[5]) {
    *variableName = nullptr;
    for (int32_t i = 0; i < 5; ++i) values[i] = 0;
  }

  // A text field's editor: read-only, styled by a style sheet, selectable;
  // its caret and selection shown or hidden, its whole text selected (the
  // script field's own select-all when asked), and its caret's stage
  // rectangle.
  virtual bool editorReadOnly(RichEdit* /*editor*/) { return false; }
  virtual bool editorHasStyleSheet(RichEdit* /*editor*/) { return false; }
  virtual bool editorSelectable(RichEdit* /*editor*/) { return true; }
  virtual void editorShowFocus(RichEdit* /*editor*/, bool /*focused*/) {}
  virtual void editorSelectAll(RichEdit* /*editor*/, bool /*scriptSelectAll*/) {}
  virtual void editorCaretBounds(SObject* /*field*/, SRECT* out) { rectSetEmpty(out); }

  // A text field's engine flags, whether a point (pixels, local to the
  // field's view) lies over a link, and whether it shows inline images.
  virtual uint32_t editorFlags(RichEdit* /*editor*/) { return 0; }
  virtual bool editorLinkAtPoint(RichEdit* /*editor*/, SPOINT /*pixels*/) { return false; }
  virtual bool editorHasInlineImages(RichEdit* /*editor*/) { return false; }

  // Lets the editor check its scroll position: true when it changed.
  virtual bool editorCheckScroll(RichEdit* /*editor*/) { return false; }
  virtual void editorRefreshGlyphs(RichEdit* /*editor*/) {}
  virtual void editorFreeRenderData(RichEdit* /*editor*/) {}

  // The editor's node is being deleted: the editor, which the collector
  // frees later, must not name it any more.
  virtual void editorNodeDeleted(RichEdit* /*editor*/) {}

  // The field's bounds after its automatic sizing.
  // Sets the right (or, for height, the bottom) edge of the field's own
  // bounds at this distance from the left (top) edge; true when that
  // changed them, and the field is then marked for layout.
  virtual bool editorResize(RichEdit* /*editor*/, bool /*height*/, int32_t /*twips*/) { return false; }
  virtual void editorAutoSizeBounds(RichEdit* /*editor*/, SRECT* /*out*/) {}

  // Tells the platform text input the field's new rectangle when it has
  // the keyboard focus.
  virtual void editorReportBounds(RichEdit* /*editor*/, const SRECT& /*bounds*/) {}
  // The field, when it holds the platform text input, reports its
  // on-screen rectangle to it again (when that changed): its ancestors
  // moved while a cached surface kept it from being drawn.
  virtual void editorRefreshTextInput(RichEdit* /*editor*/) {}

  // The text-field editor made for a node (collected).
  virtual RichEdit* makeTextEditor(SObject* /*object*/) { return nullptr; }
  // The field shows its variable's value again.
  virtual void editorUpdateFromVariable(RichEdit* /*editor*/) {}

  // The editor's layout-pending byte is cleared.
  virtual void editorClearLayoutPending(RichEdit* /*editor*/) {}

  // ---- the view's input on a field, at points in the field's own twips ----
  // The pointer's press, move or release (ViewInput's kinds) with its
  // click count; whether the editor took it (a release that followed a
  // link).
  virtual bool editorMouse(RichEdit* /*editor*/, SPOINT /*point*/, int32_t /*kind*/, int32_t /*clickCount*/) {
    return false;
  }
  // Whether a link, or an inline image, lies under the point.
  virtual bool editorLinkUnder(RichEdit* /*editor*/, SPOINT /*point*/) { return false; }
  virtual bool editorImageUnder(RichEdit* /*editor*/, SPOINT /*point*/) { return false; }
  // The focused field's editor takes a key: a special key carries the
  // player's key number, which is the editor's command key; any other key
  // is a typed character. *textChanged tells whether the field's text
  // changed; whether the editor handled the key.
  virtual bool editorKey(SObject* /*field*/, const PlumoKey& /*key*/, bool* textChanged) {
    *textChanged = false;
    return false;
  }
  // After a key: a changed text goes to the field's bound variable, then
  // the field's "change" event goes out.
  virtual void editorKeyDone(SObject* /*field*/, bool /*textChanged*/) {}
};

}  // namespace player
