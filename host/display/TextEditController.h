// TextEditController: the native text editor over the player's focused
// text field. The host has one editor model standing in for both native
// editors (single- and multi-line), fed by the window's text input and
// editing events; the controller binds it to the focused field (never to
// a read-only or styled one), places it over the field, copies text and
// selection in, writes every change back through EditFieldAccess and
// hands the player the Return key. The keyboard is synthetic: shown after
// binding (216 points high in portrait, 162 in landscape), the stage view
// shifted by ZVStageViewController so that the editor stays above it. A
// rotation ends editing (the text written back) and binds again after it.
//
// Invariants: a change that would pass the field's limit is refused whole;
// the editor's text is always valid UTF-8; secure text is only ever held
// in the editor and handed to the field, never logged or copied.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/display/TextEditRules.h"
#include "host/display/ZVStageViewController.h"
#include "host/display/ZVViewClient.h"

namespace shell {
class RunLoopTimers;
}

namespace host {

// What the controller asks of the player. The focus-time reads run inside
// the player (the view client's notices come from there); the writes
// take a core entry of their own in the implementation.
class EditFieldAccess {
 public:
  struct Field {
    bool found = false;  // the focused object is a text field
    bool styledOrReadOnly = false;
    bool multiline = false, password = false;
    int32_t maxChars = 0;
    std::string text;  // UTF-8, "\n" between lines
    TextRange selection;
    ViewRect rect;     // the field's global rectangle in the view's points
    float indent = 0;  // the paragraph's indent in the view's points
    EditorLook look;
  };
  virtual ~EditFieldAccess() = default;
  virtual Field focusedField() = 0;
  // A field rectangle of the player's notice in the view's points.
  virtual ViewRect globalRect(const player::SRECT& bounds) = 0;
  // Writes the editor's text into the field and dispatches what follows
  // (the change event, a bound variable); the selection to restore after
  // (location kNotFound: none). With textInput a "textInput" event with the
  // text goes first, and when a listener prevents it the field keeps its
  // text; without a bound field it goes to the keyboard-focus object from
  // movie version 10. The editor's own writes pass false. False when the
  // core entry was refused.
  virtual bool setTextAndDispatchEvents(std::string_view utf8, TextRange restore, bool textInput) = 0;
  virtual void setFieldSelection(TextRange selection) = 0;
  // Flag "native editor shown" set on the focused field (the field draws
  // no text of its own under the editor) or cleared on the field it was
  // set on, the field redrawn; the focused field is redrawn whenever the
  // editor's own drawing changes.
  virtual void setEditorShown(bool shown) = 0;
  // Key 13 down and up to the view, the focus removed, the soft keyboard off.
  virtual void returnKey() = 0;
};

// The editor model: what a native editor would show and hold.
struct HostTextEditor {
  bool bound = false;  // first responder, editing the field
  bool hidden = true;  // shown once the keyboard has appeared
  bool multiline = false, secure = false;
  int32_t maxChars = 0;     // 0 or less: no limit
  std::string text;         // valid UTF-8
  uint64_t units = 0;       // its length in UTF-16 units
  TextRange selection;      // in UTF-16 units
  std::string composition;  // an input method's uncommitted text
  NativeEditorFrame frame;
  EditorLook look;  // how its view draws over the field
  // The window's text input (and with it the input method) is on while a
  // field is bound, unless script turned the input method off; the
  // setting outlives the bindings.
  bool inputMethodOn = true;
  bool takesTextInput() const { return bound && inputMethodOn; }
};

// What the editor shows: its text with the composition, while there is
// one, in place of the selection (secure text a bullet a character, the
// composition too), the composition's bytes in it, the selected text's
// bytes while there is no composition, and the insertion point: after the
// composition, or at an empty selection (kNoCaret while a selection shows).
struct ShownEditorText {
  static constexpr size_t kNoCaret = size_t(-1);
  std::string utf8;
  size_t compositionBegin = 0, compositionEnd = 0;
  size_t selectionBegin = 0, selectionEnd = 0;
  size_t caret = kNoCaret;
};
ShownEditorText shownEditorText(const HostTextEditor& editor);

inline constexpr float kKeyboardHeightPortrait = 216, kKeyboardHeightLandscape = 162;

class TextEditController final : public TextEditNotices {
 public:
  // All outlive the controller.
  TextEditController(EditFieldAccess& field, ZVStageViewController& stageViewController);
  ~TextEditController() override;
  TextEditController(const TextEditController&) = delete;
  TextEditController& operator=(const TextEditController&) = delete;

  // The synthetic keyboard on the run loop (timers outlive the
  // controller): it appears on the pass after a field is bound and goes on
  // the pass after editing ends with no field bound again. Without timers
  // the caller sends the keyboard's notices itself.
  void setKeyboardTimers(shell::RunLoopTimers* timers) { m_keyboardTimers = timers; }

  // The stage view's bounds in points and whether the interface is landscape.
  void setStageBounds(const ViewRect& bounds, bool landscape) {
    m_stageBounds = bounds;
    m_landscape = landscape;
    m_stageViewController.setViewBoundsHeight(bounds.height);
  }
  const HostTextEditor& editor() const { return m_editor; }

  // ---- TextEditNotices (from inside the player) ----
  void onFocusEditText(bool focused) override;
  void onEditTextGlobalBoundsChanged(const player::SRECT& bounds, bool scroll) override;
  void onEditTextSelectionChanged(bool byController) override;
  bool isKeyboardActive() override { return m_editor.bound; }

  // ---- the window's text events, while bound ----
  // Committed text (typed or pasted) over the selection.
  void textInput(std::string_view bytes);
  // An input method's composition in progress (empty: none).
  void textEditing(std::string_view composition);
  void backspace();
  // The caret one character left (-1) or right (1).
  void moveCaret(int32_t direction);
  // Return: a new line in a multi-line editor; otherwise the text written
  // back, the key to the player, the focus and the keyboard gone.
  void returnKey();
  // The editor's selection changed by the user.
  void selectRange(TextRange selection);
  // The player changed the bound field's text by its own key handling:
  // the editor takes the field's text and selection, so that its next
  // write does not put back what it held before.
  void fieldTextChanged();

  // ---- the input method, as the classic input-method natives ask ----
  // On while the window's text input is: a field bound and the input
  // method not turned off. Off, the window gives no text input and keys
  // reach the player as keys.
  bool inputMethodEnabled() const { return m_editor.takesTextInput(); }
  void setInputMethodEnabled(bool on) { m_editor.inputMethodOn = on; }
  // The composition the input method shows, as its editing would give it;
  // false without a bound field.
  bool setComposition(std::string_view text);

  // ---- the synthetic keyboard and the rotation notices ----
  void keyboardDidShow();
  void keyboardWillHide();
  void keyboardDidHide();
  float keyboardHeight() const { return m_landscape ? kKeyboardHeightLandscape : kKeyboardHeightPortrait; }
  void interfaceWillRotate();
  void interfaceDidRotate();

 private:
  // Binds the editor to the focused field; false when it gets none.
  bool bindFocusedField(bool focused);
  // The synthetic keyboard's did-show (or did-hide) on the next pass.
  void keyboardAfterPass(bool show);
  // Replaces the selection with valid text; false when over the limit.
  bool replaceSelection(const EditorText& replacement);
  bool writeBack();
  void endEditing();
  void place(const ViewRect& rect, float indent);

  EditFieldAccess& m_field;
  ZVStageViewController& m_stageViewController;
  HostTextEditor m_editor;
  bool m_rebindAfterRotation = false;
  float m_indent = 0;
  ViewRect m_stageBounds;
  bool m_landscape = false;
  shell::RunLoopTimers* m_keyboardTimers = nullptr;
  std::shared_ptr<TextEditController*> m_self;  // the timers hold it weakly
};

}  // namespace host
