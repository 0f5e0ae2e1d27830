// TextFieldObject and TextFieldClass: the native half of
// plumo.text.TextField (player class 407). The object owns nothing of the
// text: every native reaches the field's engine (textfields' RichEdit)
// through its display node's property record, and the glyph settings
// through the node's CSMSettings. TextFieldScriptEvents is the script side
// of the engine-client interface: a player's RichEditHost derives from it,
// so that the engine's change and scroll notifications reach the field's
// script object.
//
// Invariants: every TextFieldObject has a node with an engine from its
// construction on (a script-made field gets the script text-field
// character's node), and the engine carries the HTML flag. A call from the
// engine into script never lets an error back into the engine: it is
// reported as uncaught and the call answers null or false.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "binding/display/InteractiveObjectClasses.h"
#include "textfields/RichEdit.h"
#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/traits/TraitsBindings.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace text {
class CSMSettings;
}

namespace velmora {

class ArrayObject;
class MethodEnv;
class String;

// The character id of the script text-field character of a movie.
inline constexpr uint16_t kScriptTextFieldId = 0xFFF9;

class TextFieldObject final : public InteractiveObject {
 public:
  TextFieldObject(VTable* ivtable, ScriptObject* prototype);

  // The field bound to a node, or null.
  static TextFieldObject* ofNode(player::SObject* node);
  text::RichEdit* editor() const;

  // ---- property natives ----
  AotBool alwaysShowSelection();
  void setAlwaysShowSelection(AotBool value);
  String* antiAliasType();
  void setAntiAliasType(String* value);
  String* autoSize();
  void setAutoSize(String* value);
  AotBool background() { return hasFlag(text::kEditBackground); }
  void setBackground(AotBool value) { setFlag(text::kEditBackground, value); }
  uint32_t backgroundColor();
  void setBackgroundColor(uint32_t value);
  AotBool border() { return hasFlag(text::kEditBorder); }
  void setBorder(AotBool value) { setFlag(text::kEditBorder, value); }
  uint32_t borderColor();
  void setBorderColor(uint32_t value);
  int32_t bottomScrollV();
  int32_t caretIndex();
  AotBool condenseWhite();
  void setCondenseWhite(AotBool value);
  ScriptObject* defaultTextFormat();
  void setDefaultTextFormat(ScriptObject* format);
  AotBool displayAsPassword() { return hasFlag(text::kEditPassword); }
  void setDisplayAsPassword(AotBool value) { setFlag(text::kEditPassword, value); }
  AotBool embedFonts() { return hasFlag(text::kEditUseOutlines); }
  void setEmbedFonts(AotBool value);
  String* gridFitType();
  void setGridFitType(String* value);
  String* htmlText();
  void setHtmlText(String* value) { setText(value, true); }
  int32_t length();
  int32_t maxChars();
  void setMaxChars(int32_t value);
  int32_t maxScrollH();
  int32_t maxScrollV();
  AotBool mouseWheelEnabled() { return false; }
  void setMouseWheelEnabled(AotBool) {}
  AotBool multiline() { return hasFlag(text::kEditMultiline); }
  void setMultiline(AotBool value) { setFlag(text::kEditMultiline, value); }
  int32_t numLines();
  String* restrict();
  void setRestrict(String* value);
  int32_t scrollH();
  void setScrollH(int32_t value);
  int32_t scrollV();
  void setScrollV(int32_t value);
  AotBool selectable() { return !hasFlag(text::kEditNoSelect); }
  void setSelectable(AotBool value) { setFlag(text::kEditNoSelect, !value); }
  int32_t selectionBeginIndex();
  int32_t selectionEndIndex();
  double sharpness();
  void setSharpness(double value);
  ScriptObject* styleSheet();
  void setStyleSheet(ScriptObject* value);
  String* text();
  void setTextProperty(String* value) { setText(value, false); }
  uint32_t textColor();
  void setTextColor(uint32_t value);
  double textHeight();
  double textWidth();
  double thickness();
  void setThickness(double value);
  String* type();
  void setType(String* value);
  AotBool useRichTextClipboard() { return hasFlag(text::kEditRichClipboard); }
  void setUseRichTextClipboard(AotBool value);
  AotBool wordWrap() { return hasFlag(text::kEditWordWrap); }
  void setWordWrap(AotBool value);

  // ---- method natives ----
  ScriptObject* getCharBoundaries(int32_t charIndex);
  int32_t getCharIndexAtPoint(double x, double y);
  int32_t getCharIndexNearestPoint(double x, double y);
  int32_t getFirstCharInParagraph(int32_t charIndex);
  int32_t getLineIndexAtPoint(double x, double y);
  int32_t getLineIndexOfChar(int32_t charIndex);
  int32_t getLineLength(int32_t lineIndex);
  ScriptObject* getLineMetrics(int32_t lineIndex);
  int32_t getLineOffset(int32_t lineIndex);
  String* getLineText(int32_t lineIndex);
  int32_t getParagraphLength(int32_t charIndex);
  ScriptObject* getTextFormat(int32_t beginIndex, int32_t endIndex);
  ArrayObject* getTextRuns(int32_t beginIndex, int32_t endIndex);
  String* getRawText();
  void replaceSelectedText(String* value);
  void replaceText(int32_t beginIndex, int32_t endIndex, String* newText);
  void setSelection(int32_t beginIndex, int32_t endIndex);
  void setTextFormat(ScriptObject* format, int32_t beginIndex, int32_t endIndex);
  ScriptObject* getImageReference(String* id);

  // ---- what the engine calls (through TextFieldScriptEvents) ----
  // "change" (bubbles) and "scroll"; a listener's error is reported.
  void textChangeEvent();
  // The "link" TextEvent of an "event:" link, with the text after it.
  void textLinkEvent(std::string_view text);
  void textScrollEvent();
  // The compiled rich-text clipboard methods; null or false after a
  // reported error.
  String* callCopyRichText();
  bool callPasteRichText(String* richText);

  // ---- the image children of the engine's images (TextFieldImages.cpp) ----
  // Each runs at a frame boundary, inside the code context of the field's
  // movie: an error is reported as uncaught and answers null (or nothing).
  // A Sprite filled and framed white over (0, 0, width, height) twips.
  player::SObject* createImagePlaceholder(double widthTwips, double heightTwips);
  // An instance of the named class (ReferenceError 1014 when missing,
  // TypeError 2022 when it is no display object; a Video gets the size in
  // pixels), its sprite timeline stopped unless it is a MovieClip, named by
  // id when given.
  player::SObject* createLinkedImage(String* className, String* id, double widthTwips, double heightTwips);
  // A Loader loading the URL under a new child of the current application
  // domain, named by id when given; null for a field without a timeline.
  player::SObject* loadImage(String* url, String* id, bool checkPolicyFile);
  // The child inserted at index 0 (TypeError 2007, ArgumentError 2024 for
  // the field itself, 2150 for an ancestor), or removed (ArgumentError
  // 2025 when it is no child of the field).
  void addImageChild(ScriptObject* child);
  void removeImageChild(ScriptObject* child);

  // ---- InteractiveObject ----
  bool tabEnabledValue() override;
  bool insertText(std::u16string_view text) override;
  void updateComposition(std::u16string_view text, int32_t selectionStart, int32_t selectionEnd) override;
  void confirmComposition(std::u16string_view text, bool preserveSelection) override;
  bool getTextBounds(int32_t start, int32_t end, player::SRECT* out) override;
  bool getCompositionRange(int32_t* start, int32_t* end) override;
  bool isVerticalTextLayout() override { return false; }
  bool getSelectionRange(int32_t* anchor, int32_t* active, bool* hasClient) override;
  void selectRange(int32_t anchor, int32_t active) override { setSelection(anchor, active); }
  bool getTextInRange(int32_t start, int32_t end, std::u16string* out) override;

 private:
  // The engine; Error #2037 for a field whose player made none (a host
  // without text fields), rather than a read through null.
  text::RichEdit* engine() const;
  bool hasFlag(uint32_t bit) const;
  // The Boolean properties' flag bits: a change stores the word and
  // invalidates the field.
  void setFlag(uint32_t bit, bool on);
  void setText(String* value, bool html);
  void invalidateField();
  text::CSMSettings* settings();
  bool isFocus() const;
  // A length along x in engine units as pixels.
  double enginePixels(int32_t value);
  // IllegalOperationError #2009 on a field with a style sheet.
  void checkNoStyleSheet();
  void dispatchEngineEvent(const char* label, const char* type, bool bubbles);
  // The package-internal rich-text method of the multiname (copyRichText
  // with no argument, pasteRichText with one); null when it is not bound.
  Atom callRichTextMethod(uint32_t methodName, String* argument);
  // A script call from the engine's side, its error reported as uncaught.
  bool callFromEngine(const std::function<void()>& body);
  // The image-child steps: they throw, their callers report.
  void insertImageChild(ScriptObject* child);
  // body with the code context of the field's movie current.
  void inFieldCodeContext(const std::function<void()>& body);
  // The engine of the player's focus object, or null.
  text::RichEdit* focusedEditor() const;
  // The node of a script-made field: the running movie's script
  // text-field character's, 100 by 100 pixels and dynamic.
  player::SObject* createTextFieldDisplayObject();
};

class TextFieldClass final : public InteractiveObjectClassBase {
 public:
  // Looks up the package-internal copyRichText and pasteRichText in the
  // instance traits once, for the rich-text clipboard calls.
  explicit TextFieldClass(VTable* cvtable);
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // A font of the name and style ("bold", "italic", "boldItalic", else
  // regular) in the running code's movie that is no text-engine font.
  AotBool isFontCompatible(String* fontName, String* fontStyle);

  // The binding of the rich-text method of the multiname (kBindNone when
  // the traits have no such method); a subclass keeps its dispatch slot.
  Binding richTextBinding(uint32_t methodName) const;

 private:
  Binding m_copyRichText;
  Binding m_pasteRichText;
};

// The clipboard the user's copy and paste of text fields reach: the plain
// text and, copied from a field that uses the rich-text clipboard, the rich
// document of the same selection beside it. The host that has a clipboard
// gives one; without one the fields copy to nothing and paste nothing.
struct FieldClipboard {
  std::string text;
  std::string richText;
  bool hasRichText = false;

  void clear() {
    text.clear();
    richText.clear();
    hasRichText = false;
  }
};

// The engine-client operations that reach script: a player's RichEditHost
// derives from this and adds the platform's.
class TextFieldScriptEvents : public text::RichEditHost {
 public:
  bool hasScriptObject(player::SObject* object) override;
  void dispatchTextChange(player::SObject* object) override;
  bool hasScrollListener(player::SObject* object) override;
  void dispatchScroll(player::SObject* object) override;

  // The clipboard (none: inert). A rich copy stores the document that the
  // field's compiled copyRichText writes beside the selection's plain
  // text; a rich paste hands the stored document to its pasteRichText.
  void setClipboard(FieldClipboard* clipboard) { m_clipboard = clipboard; }
  std::string clipboardText(int32_t movieVersion) override;
  void clearClipboard() override;
  void setClipboardText(std::string_view text) override;
  bool clipboardHasRichText() override;
  bool pasteRichText(text::RichEdit* field) override;
  void copyRichText(text::RichEdit* field, int32_t start, int32_t end) override;

 protected:
  ~TextFieldScriptEvents() = default;

 private:
  FieldClipboard* m_clipboard = nullptr;
};

}  // namespace velmora
