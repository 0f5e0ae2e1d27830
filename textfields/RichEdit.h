// RichEdit: the engine record of a text field. It is made from a movie's
// edit-text character for the field's display object, by script (the
// character without definition data), or without a display object as the
// measuring instance of the classic text objects. It holds the field's
// parts, each owning one cluster of state behind its own header:
// FieldText (the lines, format pools and formats of new text),
// FieldSelection (selection, caret, composition), FieldPointer (press,
// drag, hovered link), FieldScroll, FieldBinding (the bound variable),
// FieldRestriction (maxChars and the restrict pattern), FieldImages (the
// inline images and their layout pass), FieldGeometry (box, text
// rectangle, clip, inverse matrix), FieldLayoutCache, FieldEmbeddedShape
// and FieldTempBitmap (what a drawing pass keeps). No part calls the field
// or its host: what a part needs from the host is an interface it
// declares (FieldText::Formats, FieldTempBitmap::Canvases), which
// RichEditHost implements. The field itself keeps its flags, colours,
// device, matrices and the links to its host, display object and style
// sheet, and does what needs several parts: layout, editing, drawing.
//
// Invariants: a field registered in the player's table of variable-bound
// fields leaves it on every destruction path (deleted or collected), so
// the table never names a dead field. A deleted field clears its display
// object's link to it, so it is deleted while that object lives; a
// collected one touches no other collected object.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gc/collector/GCObject.h"
#include "player/util/PlumoString.h"
#include "render/geometry/Color.h"
#include "render/geometry/Geometry.h"
#include "textfields/EChar.h"
#include "textfields/ECharFormat.h"
#include "textfields/EditCommands.h"
#include "textfields/EDevice.h"
#include "textfields/ELine.h"
#include "textfields/EParaFormat.h"
#include "textfields/FieldBinding.h"
#include "textfields/FieldEmbeddedShape.h"
#include "textfields/FieldGeometry.h"
#include "textfields/FieldImages.h"
#include "textfields/FieldLayoutCache.h"
#include "textfields/FieldPointer.h"
#include "textfields/FieldRestriction.h"
#include "textfields/FieldScroll.h"
#include "textfields/FieldSelection.h"
#include "textfields/FieldTempBitmap.h"
#include "textfields/FieldText.h"
#include "textfields/RestrictSet.h"
#include "textfields/Utf16Text.h"

namespace player {
class SObject;
class ScriptPlayer;
}  // namespace player

namespace render {
class BitmapCacheList;
class Canvas;
class SBitmapCore;
struct LayerRecord;
}  // namespace render

namespace text {

class HtmlTagStack;
class ImageTag;
class Marigel;
class RichEdit;
class RichEditImageHost;
class SMarigelRenderer;
class StyleSheetImpl;

// The security context of a field's movie made current for one HTML parse:
// the host's scope, left when it is destroyed.
class RichEditSecurityScope {
 public:
  virtual ~RichEditSecurityScope() = default;
};

// A focused bound field's state, kept by its display list when the field
// went: its depth, variable path, selection, drag state and scroll.
struct SavedFieldFocus {
  int32_t depth = 0;
  std::string variablePath;
  int32_t selectionStart = 0, selectionEnd = 0;
  uint8_t dragState = 0;
  int32_t scrollH = 0, scrollV = 0;

  // The display list keeps the state as five words, in this one order.
  static constexpr int32_t kValueCount = 5;
  void toValues(int32_t values[kValueCount]) const {
    values[0] = selectionStart, values[1] = selectionEnd, values[2] = dragState;
    values[3] = scrollH, values[4] = scrollV;
  }
  static SavedFieldFocus fromValues(int32_t depth, const char* path, const int32_t values[kValueCount]) {
    return {depth, path ? path : "", values[0], values[1], uint8_t(values[2]), values[3], values[4]};
  }
};

// What a field asks of the player that shows it: the platform's device and
// character format, the rasterizer side, the movies, and the player's table
// of variable-bound text fields. The player's display host holds it and
// hands it to every field it makes; it outlives them.
class RichEditHost : public FieldText::Formats, public FieldTempBitmap::Canvases {
 public:
  // The platform subclasses of the device and of a character format.
  virtual std::unique_ptr<EDevice> makeDevice() = 0;
  std::unique_ptr<ECharFormat> makeCharFormat() override = 0;
  virtual render::RasterPlayer* rasterPlayer() = 0;
  // The timeline through which a field's display object reaches its movie.
  virtual player::ScriptThread* fieldTimeline(player::SObject* object) = 0;
  virtual player::ScriptPlayer* loadedMovie(int32_t index) = 0;
  virtual void requestQuit() = 0;
  // The full classic variable path of a name given to the field, resolved
  // against its owning timeline; false when the field has none or its
  // movie runs ActionScript 3.
  virtual bool resolveVariablePath(player::SObject* object, const char* name, player::PlumoString* path) = 0;
  // The table of variable-bound fields: the field becomes the first of the
  // path (its nextSameVariable the previous first); removal unlinks it.
  virtual void addBoundField(const char* path, RichEdit* field) = 0;
  virtual void removeBoundField(RichEdit* field) = 0;

  // --- what editing and scrolling tell script and the platform (inert by default) ---
  // The display object belongs to the script layer; there it may have a
  // script object, which receives the text input, change and scroll events.
  virtual bool isScriptLayer(player::SObject* /*object*/) { return false; }
  virtual bool hasScriptObject(player::SObject* /*object*/) { return false; }
  // Dispatches the script object's text input event with the 8-bit text;
  // true when a listener cancelled it.
  virtual bool dispatchTextInput(player::SObject* /*object*/, std::string_view /*text*/) { return false; }
  virtual void dispatchTextChange(player::SObject* /*object*/) {}
  virtual bool hasScrollListener(player::SObject* /*object*/) { return false; }
  virtual void dispatchScroll(player::SObject* /*object*/) {}
  // Queues the classic scroll notification on the action list, once until it runs.
  virtual void queueClassicScroll(player::SObject* /*object*/) {}
  // The player's change notification of classic content whose timeline is
  // of the edit-text kind.
  virtual void broadcastClassicChange(player::SObject* /*object*/) {}
  // The variable of a bound path read as text (false: it has no value) and
  // written (writeVariableText), each inside a temporary classic action
  // context of the field's movie version.
  virtual bool readVariableText(RichEdit* /*field*/, const char* /*path*/, player::PlumoString* /*out*/) {
    return false;
  }
  virtual void writeVariableText(RichEdit* /*field*/, const char* /*path*/, const char* /*text*/) {}
  // After an edit of the user's wrote the field's variable: the classic
  // function named after the variable with "_changed" appended, on the
  // field's timeline, when it exists.
  virtual void callChangedHandler(RichEdit* /*field*/) {}
  // The focus the display list saved from a bound field it removed (null:
  // none), and the field made the display list's focus object, its saved
  // focus rectangle recomputed from the field's global bounds.
  virtual const SavedFieldFocus* savedFocus(RichEdit* /*field*/) { return nullptr; }
  virtual void takeFocus(RichEdit* /*field*/) {}
  // The images and links of the field's player (none: nothing loads).
  virtual RichEditImageHost* imageHost() { return nullptr; }
  // The player's overwrite mode, flipped by "ToggleInsert" for all its fields.
  virtual bool overwriteMode() { return false; }
  virtual void setOverwriteMode(bool /*on*/) {}
  // The system clipboard: its plain text for the movie version (this
  // platform's classic clipboard holds none), and the rich form that the
  // script-level text field reads and writes.
  virtual std::string clipboardText(int32_t /*movieVersion*/) { return {}; }
  virtual void clearClipboard() {}
  virtual void setClipboardText(std::string_view /*text*/) {}
  virtual bool clipboardHasRichText() { return false; }
  // False when the rich paste did not take: the plain text is pasted.
  virtual bool pasteRichText(RichEdit* /*field*/) { return false; }
  virtual void copyRichText(RichEdit* /*field*/, int32_t /*start*/, int32_t /*end*/) {}
  // The field holds the platform text input; its caret rectangle in stage
  // twips (the platform places nothing by it here).
  virtual bool hasTextInput(RichEdit* /*field*/) { return false; }
  virtual void setTextInputRect(const player::SRECT& /*rect*/) {}
  // The temporary canvas of a field drawn offscreen (32-bit premultiplied
  // ARGB), made through the view; and the player's bitmap cache, which
  // may release it while the player's purge-blocking count is 0.
  render::Canvas* makeTempCanvas(int32_t width, int32_t height) override;
  render::BitmapCacheList* bitmapCache() override { return nullptr; }
  int32_t purgeBlockingCount() override { return 0; }

  // --- what the HTML reader asks (inert by default) ---
  // The player's code-page flag: character references of movies of
  // version 6 and above name system code-page bytes.
  virtual bool useCodePage() { return false; }
  // Makes the security context of the field's movie current until the
  // scope goes; null when there is none to enter.
  virtual std::unique_ptr<RichEditSecurityScope> enterMovieSecurityContext(RichEdit* /*field*/) {
    return nullptr;
  }
  // The current security context is of the application or the runtime
  // sandbox, where IMG tags load nothing.
  virtual bool currentSandboxIsApplicationOrRuntime() { return false; }

  // --- what the pointer handling asks (inert by default) ---
  // The player clock in milliseconds.
  virtual int32_t clockMilliseconds() { return 0; }
  virtual bool mouseButtonDown() { return false; }

  // The platform's native text-input view, kept over the player's focused
  // text field (there is none on this platform): whether the field is that
  // field, the controller, and a rectangle of the field on the stage.
  virtual bool isFocusedTextField(RichEdit* /*field*/) { return false; }
  virtual bool hasNativeTextInput() { return false; }
  virtual player::SRECT toStage(RichEdit* /*field*/, const player::SRECT& rect) { return rect; }
  virtual void moveNativeTextInput(const player::SRECT& /*stageRect*/) {}

  // The player's input-method editor (none by default): whether there is
  // one, its composition is open and uncommitted, told of a press, its
  // composition cancelled or given the selection (start and length), told
  // of a movie of version 5 or below, and activated or deactivated.
  virtual bool hasInputMethod() { return false; }
  virtual bool inputMethodComposing() { return false; }
  virtual void inputMethodPress() {}
  virtual void cancelComposition() {}
  virtual void setCompositionSelection(int32_t /*start*/, int32_t /*length*/) {}
  virtual void setInputMethodLegacyMovie(bool /*versionFiveOrBelow*/) {}
  virtual void activateInputMethod(bool /*active*/) {}

  // The player's command map, made on the first command any of its fields runs.
  CommandMap& commandMap() {
    if (!m_commandMap) m_commandMap.reset(CommandMap::build());
    return *m_commandMap;
  }

 protected:
  ~RichEditHost() = default;

 private:
  std::unique_ptr<CommandMap> m_commandMap;
};

// The flags of RichEdit::setSelection.
enum SelectionFlag : uint32_t {
  kSelectNoScroll = 1,
  kSelectRemember = 2,
  kSelectTakeFormat = 4,  // the caret's format becomes that of the text at it
  kSelectForce = 8,       // refreshes the caret rectangle and scroll of an unchanged selection
};

// The engine's flag word: the character's own flags below 0x10000.
enum RichEditFlag : uint32_t {
  kEditHasFont = 0x0001,
  kEditHasMaxLength = 0x0002,
  kEditHasTextColor = 0x0004,
  kEditReadOnly = 0x0008,
  kEditPassword = 0x0010,
  kEditMultiline = 0x0020,
  kEditWordWrap = 0x0040,
  kEditHasText = 0x0080,
  kEditUseOutlines = 0x0100,
  kEditHtml = 0x0200,
  kEditWasStatic = 0x0400,
  kEditBorder = 0x0800,
  kEditNoSelect = 0x1000,
  kEditHasLayout = 0x2000,
  kEditAutoSize = 0x4000,
  kEditHasFontClass = 0x8000,
  kEditDrawingSuppressed = 0x20000,
  kEditScrollHSet = 0x80000,
  kEditRichClipboard = 0x100000,
  kEditBackground = 0x200000,
};

enum RichEditAutoSize : int32_t {
  kAutoSizeNone = 0,
  kAutoSizeLeft = 1,
  kAutoSizeCenter = 2,
  kAutoSizeRight = 3
};

// The HTML writer's open FONT elements, innermost last: the pooled
// format each one opened.
struct HtmlFontStack {
  static constexpr int32_t kLimit = 256;
  const ECharFormat* entries[kLimit];
  int32_t count = 0;
};

// A line's metrics for script, in pixels.
struct LineMetricsPixels {
  double x = 0, width = 0, ascent = 0, descent = 0, height = 0, leading = 0;
};

// A line's vertical metrics in device units.
struct LineMetrics {
  bool valid = false;
  int32_t ascent = 0, descent = 0, leading = 0, height = 0;
};

// A line's horizontal layout: the paragraph format in force, its indents
// and margins in device units and the line's cached runs.
struct LineLayout {
  const EParaFormat* paraFormat = nullptr;
  int32_t indentTotal = 0;
  int32_t leftMargin = 0, rightMargin = 0;
  int32_t startX = 0;  // where the line's first run starts
  LineSegments* segments = nullptr;
};

class RichEdit final : public gc::GCFinalizedTracedObject, public EDeviceOwner {
 public:
  // The field of a display object, on the object's collector; its link is
  // the caller's to store (SObject::setTextEditor).
  static RichEdit* create(player::SObject* object, RichEditHost* host);
  // The display-less measuring instance of a movie, with the format.
  static RichEdit* createMeasuring(gc::GC* gc, RichEditHost* host, player::ScriptPlayer* movie,
                                   const ECharFormat& format);

  RichEdit(player::SObject* object, RichEditHost* host);
  RichEdit(RichEditHost* host, player::ScriptPlayer* movie, const ECharFormat& format);
  ~RichEdit() override;
  RichEdit(const RichEdit&) = delete;
  RichEdit& operator=(const RichEdit&) = delete;

  // --- variable binding ---
  // Stores the name and (re)binds the field to it.
  void setVariableName(const char* name);
  void bindVariable();
  bool isBound() const { return m_binding.registered(); }
  // Reads the bound variable into the field (initial text, focus restore;
  // RichEdit.cpp, beside the binding); not while it already runs.
  void updateFromVariable();
  // The field's htmlText into the bound variable.
  void writeVariable();
  // The user's edit changed the text: the bound variable is written and
  // its "_changed" handler called.
  void writeEditedVariable();

  // --- the text (FieldText) ---
  FieldText& text() { return m_text; }
  const FieldText& text() const { return m_text; }
  int32_t textLength() const { return m_text.length(); }
  int32_t lineCount() const { return m_text.lineCount(); }
  void posToLine(int32_t pos, int32_t* line, int32_t* offset) const { m_text.posToLine(pos, line, offset); }
  int32_t lineStartPos(int32_t line) const { return m_text.lineStartPos(line); }
  int32_t linePosToPos(int32_t line, int32_t column) const { return m_text.linePosToPos(line, column); }
  int32_t lineLength(int32_t line) const { return m_text.lineLength(line); }
  // -1: the caret's line; -1 answered for a line out of range.
  int32_t lineLengthAt(int32_t line) const;
  int32_t lineIndexOfPos(int32_t pos) const { return m_text.lineIndexOfPos(pos); }
  bool charAt(int32_t pos, EChar* out) const { return m_text.charAt(pos, out); }
  char16_t charCodeAt(int32_t pos) const { return m_text.charCodeAt(pos); }
  int32_t paragraphStart(int32_t pos) const { return m_text.paragraphStart(pos); }
  int32_t paragraphEnd(int32_t pos) const { return m_text.paragraphEnd(pos); }
  int32_t paragraphLength(int32_t pos) const { return m_text.paragraphLength(pos); }
  std::vector<EChar> copyChars(int32_t start, int32_t end) const { return m_text.copyChars(start, end); }
  std::u16string getText16(int32_t start, int32_t end, const char* lineBreak = nullptr) const {
    return m_text.getText16(start, end, lineBreak);
  }
  // LF the text lineBreak (default "\r"), CR left out; version 5 and below
  // one byte a unit below 256, two (high first) else; later UTF-8.
  std::string getTextBytes(int32_t start, int32_t end, const char* lineBreak = nullptr) const {
    return m_text.getTextBytes(start, end, lineBreak, movieVersion() >= 6);
  }
  Utf16Text getTextRange(int32_t start, int32_t end) const { return m_text.getTextRange(start, end); }
  bool getLineText(int32_t line, std::u16string* out) const { return m_text.getLineText(line, out); }
  std::vector<FormatRun> getFormatRuns(int32_t start, int32_t end) const {
    return m_text.getFormatRuns(start, end);
  }
  void overwriteChars(int32_t pos, std::span<const EChar> src) { m_text.overwriteChars(pos, src); }
  bool insertLine(int32_t index) { return m_text.insertLine(index); }
  void deleteLines(int32_t first, int32_t last) { m_text.deleteLines(first, last); }
  int32_t findOrAddCharFormat(const ECharFormat& format) { return m_text.findOrAddCharFormat(format); }
  int32_t findOrAddParaFormat(const EParaFormat& format) { return m_text.findOrAddParaFormat(format); }
  ECharFormat* charFormatAt(int32_t index) const { return m_text.charFormatAt(index); }
  EParaFormat* paraFormatAt(int32_t index) const { return m_text.paraFormatAt(index); }
  int32_t charFormatCount() const { return m_text.charFormatCount(); }
  int32_t paraFormatCount() const { return m_text.paraFormatCount(); }
  void setTextColor(player::SRGB color) { m_text.setTextColor(color); }
  void resetLineMargins() { m_text.resetLineMargins(); }
  // The formats of new text.
  ECharFormat* defaultCharFormat() const { return m_text.defaultCharFormat(); }
  EParaFormat& defaultParaFormat() { return m_text.defaultParaFormat(); }
  const EParaFormat& defaultParaFormat() const { return m_text.defaultParaFormat(); }

  // --- field state ---
  // Read-only, or styled by an attached style sheet.
  bool isStyledOrReadOnly() const { return (m_flags & kEditReadOnly) || m_styleSheet; }
  bool isEditable() const { return !isStyledOrReadOnly(); }
  bool hasSelection() const { return !m_selection.empty(); }
  bool isSelectable() const { return !(m_flags & kEditNoSelect); }
  bool isNotPassword() const { return !(m_flags & kEditPassword); }
  bool canCopy() const { return isNotPassword() && hasSelection(); }
  bool canClear() const { return hasSelection() && isEditable(); }
  bool canCut() const { return isNotPassword() && hasSelection() && isEditable(); }
  bool canPaste() const;

  // --- selection and editing commands (RichEditCommands.cpp) ---
  // Sets the selection (clamped to the text) with SelectionFlag bits.
  void setSelection(int32_t start, int32_t end, uint32_t selectFlags);
  // A key code runs its bound command; a typed character is typed.
  bool keyDown(const KeyEventRecord& event);
  // Runs the named command when it is known and available.
  bool doCommand(const char* name);
  void rememberSelection() { m_selection.remember(); }
  // The remembered selection; the whole text when both are negative.
  void restoreSelection();
  // Focus lost: the selection is remembered and, unless always shown, cleared.
  void focusChanged(bool gained);
  void selectCompositionRange();
  // Keeps the native text-input view over the focused editable field; for
  // any other field the stored frame becomes the empty marker.
  void updateNativeTextFrame();
  void getCompositionRange(int32_t* start, int32_t* end) const {
    *start = m_selection.compositionStart();
    *end = m_selection.compositionEnd();
  }
  void orderedDragRange(int32_t* low, int32_t* high) const { m_pointer.orderedDragRange(low, high); }

  // --- pointer selection and link hover (RichEditPointer.cpp) ---
  // Kinds: 0 press, 1 move, 2 release, 3 ignored; x, y in field twips.
  bool mouseEvent(int32_t x, int32_t y, int32_t kind, int32_t clickCount);
  void updateHover(int32_t x, int32_t y);
  // Called once a frame while the button is down.
  void autoScrollTick();
  // The URL of the link at a point of an HTML field (its target through
  // target), or empty: an inline image's link first, else the character's.
  // fromStage: the point is in stage twips of an embedded-font field.
  std::string_view findLinkAtPoint(int32_t x, int32_t y, std::string_view* target, bool fromStage = false);
  bool hasLinkAtPoint(int32_t x, int32_t y) { return !findLinkAtPoint(x, y, nullptr).empty(); }
  // "event:" links of a script object raise its link event; others
  // navigate ("_self" without a target) when the sandbox allows.
  void activateLink(std::string_view url, std::string_view target);

  // --- inline images (RichEditImages.cpp) ---
  // The image whose box holds the point strictly inside, or null.
  ImageTag* imageAtPoint(player::SPOINT point, bool fromStage = false);
  // Creates the tag's display object (and its mask clip).
  void loadImage(ImageTag* tag);
  // After a layout: every image's line top, loads, and placement.
  void placeImages();
  // While laying out, after line was composed: reaches its images and
  // widens the following lines' margins beside the images being wrapped.
  void wrapImageLines(int32_t line);
  // A media image arrived with its natural size in pixels.
  void imageLoaded(player::SObject* object, int32_t naturalWidth, int32_t naturalHeight);
  // The x and y of the image's display object in pixels; a scrollOffset
  // of 0 takes the current one.
  void placeImageX(ImageTag* tag);
  void placeImageY(ImageTag* tag, int32_t scrollOffset);
  // Removes the images whose placeholder lies in [first, last) and moves
  // later ones back by last - first.
  void removeImagesInRange(int32_t first, int32_t last);
  void removeImageObject(ImageTag* tag);
  // The field movie's placeholder character 65530 (kind 6), made on first use.
  player::CharacterDefinition* imageContainerCharacter();
  // The mask clip of the image, named "clipper-o-Depth" and the counter
  // (raised by 10000 each time).
  player::SObject* createImageClipper(ImageTag* tag);
  // The line states of the images are cleared before a layout from the top.
  void resetImages();

  // --- insertion, deletion and input (RichEditEditing.cpp) ---
  // Inserts count units at the caret, a non-empty selection deleted first.
  // Typed input passes the restriction and maxChars; with embedded fonts
  // characters the font cannot draw are dropped. A surrogate pair is kept
  // or dropped whole.
  void insertText(const char16_t* chars, int32_t count, bool typed);
  // Removes [start, end) (widened so as not to split a surrogate pair).
  void deleteRange(int32_t start, int32_t end);
  void deleteSelection(bool takeFormat);
  // A typed character; false when a listener cancelled its text input event.
  bool typeChar(char16_t c);
  // The platform text input's typed text: one text input event, inserted
  // as typed input whole (a pair is never split across events).
  bool typeText(std::u16string_view text);
  void insertString(std::u16string_view text, bool typed);
  // 8-bit text (code page for version 5 and below, else UTF-8) inserted at the caret.
  void setTextFromBytes(std::string_view text, bool typed);
  void replaceAllFromBytes(std::string_view text);
  // The restrict property's value; null is the script null.
  void setRestrict(const char* value);
  std::u16string restrictPattern16() const;
  void copy();
  void cut();
  void paste();
  void compositionUpdate(std::u16string_view text, int32_t caretStart, int32_t caretEnd);
  void compositionCommit(std::u16string_view text);
  // The input method's end of composition (the selection part holds its
  // range).
  void endComposition(std::u16string_view text);

  // --- the HTML subset and style sheets (RichEditHtmlReader.cpp, RichEditHtmlWriter.cpp) ---
  // Replaces the text (up to a NUL) with plain or HTML text: HTML when html
  // is given and the field is an HTML field, and always with a style sheet.
  // Text equal to the current htmlText changes only the link (version 8
  // and below) or the saved formats (9 and above).
  void setText(std::string_view text, bool html);
  // The formats for new text become again those the field's edit-text
  // character gave it when it was made (its font, height, colour and
  // layout); a field without a character keeps its own.
  void resetFormatsFromDefinition();
  // With a style sheet the kept source (none when nothing is kept); an
  // HTML field's text as HTML; else the characters with LF as CR.
  player::PlumoString getHtmlText() const;
  // Characters [first, last) as HTML, each paragraph closed.
  player::PlumoString buildHtmlText(int32_t first, int32_t last) const;
  // A run's FONT change (against the previous run's format, none at a
  // paragraph start), image tag, link and style tags.
  void writeFontOpen(const ECharFormat& format, const ECharFormat* previous, HtmlFontStack* stack,
                     player::PlumoString* out) const;
  void writeRunClose(const ECharFormat& format, player::PlumoString* out) const;
  // Attaches the sheet (null detaches) and parses the text again with it.
  void setStyleSheet(StyleSheetImpl* sheet);
  void reparseWithStyleSheet();
  bool hasStyleSheet() const { return m_styleSheet != nullptr; }
  StyleSheetImpl* getStyleSheet() const { return m_styleSheet; }
  // The sheet's style of the tag (or, classSelector, "." + name) in lower
  // case applied to the formats for new text, its display to the stack's
  // top; false when the field has no sheet or it no such style.
  bool applyStyle(std::string_view name, bool classSelector, HtmlTagStack* stack);

  // --- scrolling, hit testing and geometry (RichEditScroll.cpp) ---
  int32_t scrollOffset();
  int32_t visibleLineCount();
  int32_t maxTopLine();
  void setScrollV(int32_t n);
  void scrollLines(int32_t delta);
  // Both pools hold one format each: the height of line 0; else 0.
  int32_t singleFormatLineHeight();
  int32_t textHeight();
  int32_t textWidth();
  int32_t maxScrollH();
  void setScrollH(int32_t x);
  // A length along x in device units as pixels (non-negative).
  double twipsToPixels(int32_t value) const;
  void pointToLinePos(int32_t x, int32_t y, int32_t* line, int32_t* column, bool roundToNearest, bool strict);
  int32_t pointToPos(int32_t x, int32_t y);
  // Points in pixels of the field's local space.
  int32_t getLineIndexAtPoint(double x, double y);
  int32_t getCharIndexAtPoint(double x, double y);
  int32_t getCharIndexNearestPoint(double x, double y);
  bool getCharBoundaries(int32_t pos, player::SRECT* rect, bool caretMode);
  bool getLineMetricsPixels(int32_t line, LineMetricsPixels* out);
  void scrollToCaret();
  // The reason 0x100000 is a layout pass nobody asked to hear of.
  void notifyScrollChanged(uint32_t reason, bool* changed);
  // The caret's rectangle in the layout's space (device units with device
  // fonts, the field's twips with embedded ones), inside the text
  // rectangle; false when the caret is not on a visible line.
  bool caretRect(player::SRECT* out);
  void updateTextInputRect();
  // The caret's rectangle in stage twips (empty and false when the field
  // is on no display list or its caret is not shown).
  bool caretStageBounds(player::SRECT* out);
  // The display object changed: true when the scroll values moved since
  // they were last reported (and the scroll event went out).
  bool checkScroll();

  // --- drawing (RichEditDraw.cpp) ---
  // Paints background, border and the visible lines through the device:
  // on the context's canvas with device fonts, into the field's edge list
  // with embedded ones. clip (device units) bounds the pass; deviceRect
  // replaces the mapped bounds as the box of a device-font field.
  void draw(const EDrawContext* context, bool inverted = false, const player::SRECT* clip = nullptr,
            const player::SRECT* deviceRect = nullptr);
  // A device-font field drawn into the temporary canvas (kept while its
  // size stays) and composited as one bitmap-filled quad in the context;
  // false when nothing was added.
  bool drawToTempBitmap(render::RasterContext* context, render::RColor* clipColor);
  void releaseTempCanvas();
  // An embedded-font field: its edge list and fills built anew under the
  // frame's colour transform for the context (the border, the background
  // and the glyphs: placed by the process glyph renderer where the field
  // may use it, else as outlines) and added to it as one shape; false when
  // nothing was added.
  bool addEmbeddedShape(render::RasterContext* context, render::RColor* clipColor,
                        const player::ColorTransform& colorTransform, render::LayerRecord* layers,
                        Marigel* glyphs = nullptr);
  // A field's lists for a pass that needs its edges (the field used as a
  // mask): the border, the background and every glyph as an outline, built
  // anew under the colour transform for the display object's raster
  // context and handed to the caller, who owns them from then on. Device
  // fonts give their outlines through the device's outline pass (in its
  // pixels, at the context's anti-alias factor). False when nothing was
  // built.
  bool takeOutlineLists(const player::ColorTransform& colorTransform, render::REdge** edges,
                        render::RColor** fills);
  // Renews the field's glyph renderer: one is made (rendererValid) when the
  // field shows embedded fonts of version 8 or above with advanced
  // anti-aliasing, no node from it up caches a bitmap or has filters, the
  // device matrix has positive scales and no skew, and no visible line is
  // taller than 5120 device twips.
  void updateGlyphRenderer(Marigel* glyphs);
  // The renderer the field's runs use: none unless rendererValid.
  SMarigelRenderer* activeRenderer() const;
  // Frees the edge list and fills of the embedded-font drawing.
  void releaseEmbeddedLists();
  // Frees what drawing keeps between frames: the temporary canvas and its
  // colour, and the embedded-font lists.
  void releaseDrawingCaches();
  // Builds the embedded-font lists of one pass for the context: glyphs
  // through glyphs' renderer where the field may use it, else outlines;
  // the pass runs with drawing (a device-font outline pass) when given.
  void buildEmbeddedLists(render::RasterContext* context, const player::ColorTransform& colorTransform,
                          bool hasLayers, Marigel* glyphs, const EDrawContext* drawing = nullptr);

  // --- measurement (RichEditLayout.cpp) ---
  // A length in twips in device units (unchanged with embedded fonts).
  int32_t scaleToDevice(int32_t value, bool vertical) const;
  LineMetrics computeLineMetrics(int32_t line);
  void measureLine(int32_t line, LineLayout* layout);
  // The x of the left edge of character index; lineEnd the x after the
  // line. wrapMode measures as the line breaking does: no alignment.
  double charIndexToX(int32_t line, int32_t index, int32_t* lineEnd, bool wrapMode);
  // The index whose x equals x, else the first whose x is greater.
  int32_t xToCharIndex(int32_t line, int32_t x, bool wrapMode);
  // As charIndexToX, measured afresh (no cached runs) from character from;
  // relative: from the line's start x.
  double measureToX(int32_t line, int32_t from, int32_t to, int32_t* lineEnd, bool relative, bool wrapMode);
  void invalidateLayout();
  void setAutoSize(int32_t mode);

  // --- line breaking (RichEditLayout.cpp) ---
  // Composes the lines from first up to lineCount - keep.
  void relayout(int32_t first, int32_t keep);
  // Compose from the line to the end of its paragraph: version 8 and
  // above, and version 7 and below; each answers the paragraph's last line.
  int32_t composeLine(int32_t line);
  int32_t composeLineClassic(int32_t line);
  // Re-splits the lines of the paragraph from line on after an edit.
  void reflowFrom(int32_t line);
  // 0 none, 1 Latin, 2 Japanese, 3 Korean, 4 simplified, 5 traditional Chinese.
  int32_t fontLanguageCode() const;
  bool canBreakAfter(int32_t pos) const;
  bool isWordBoundary(int32_t pos) const;
  int32_t wordStart(int32_t pos) const;
  int32_t wordEnd(int32_t pos) const;
  int32_t previousWordStart(int32_t pos) const;
  int32_t nextWordStart(int32_t pos) const;

  // --- matrix, bounds and auto-size (RichEditLayout.cpp) ---
  void updateDeviceMatrix();
  // With embedded fonts, the field's part inside the visible rectangle of
  // the pass being built (the raster context's clip), in the field's twips;
  // empty outside a pass or when the field is not in view.
  void updateClipBounds();
  // Takes a new device matrix: relayouts when its scale changed.
  void applyDeviceMatrix(const player::MATRIX& matrix);
  // Answers whether the lines were laid out again.
  bool setBounds(const player::SRECT& rect);
  player::SRECT applyAutoSize();
  // Width or height set by script: the right (bottom) edge of bounds at
  // twips from the left (top); true when that changed them.
  bool resize(bool height, int32_t twips);

  // The movie version of the field (computed once).
  int32_t movieVersion() const override;

  // --- EDeviceOwner ---
  bool embedFonts() const override { return m_flags & kEditUseOutlines; }
  const player::ColorTransform* colorTransform() const override;
  bool isMask() const override;
  render::REdge** edgeList() override { return m_embedded.edgeList(); }
  render::RColor** fillList() override { return m_embedded.fillList(); }
  // The context of the drawing pass being built (none outside one: fills
  // made then stay unprepared).
  render::RasterContext* rasterContext() override { return m_drawRasterContext; }
  render::RasterPlayer* rasterPlayer() override;
  const player::MATRIX& deviceMatrix() const override { return m_deviceMatrix; }
  player::SRECT characterBounds() const override;
  int32_t deviceLetterSpacing(int32_t spacing) const override { return spacing; }
  EBorderStyle borderStyle() const override { return {}; }
  player::ScriptThread* timeline() const override;
  player::ScriptPlayer* loadedMovie(int32_t index) const override;
  void requestQuit() override;
  int32_t fontLanguageClass() const override { return fontLanguageCode(); }

  player::SObject* displayObject() const { return m_displayObject; }
  // The display object is deleted before the field: the field leaves the
  // bound-variable table and no longer names it.
  void forgetDisplayObject();
  // The player's side, which makes the platform formats.
  RichEditHost* host() const { return m_host; }

  // --- the parts ---
  FieldSelection& selection() { return m_selection; }
  const FieldSelection& selection() const { return m_selection; }
  FieldPointer& pointer() { return m_pointer; }
  const FieldPointer& pointer() const { return m_pointer; }
  FieldBinding& binding() { return m_binding; }
  const FieldBinding& binding() const { return m_binding; }
  FieldRestriction& restriction() { return m_restriction; }
  const FieldRestriction& restriction() const { return m_restriction; }
  FieldImages& images() { return m_images; }
  const FieldImages& images() const { return m_images; }
  const FieldEmbeddedShape& embeddedShape() const { return m_embedded; }
  const FieldTempBitmap& tempBitmap() const { return m_tempBitmap; }
  // The engine's flag word (RichEditFlag).
  uint32_t flags() const { return m_flags; }
  void setFlags(uint32_t flags) { m_flags = flags; }
  void addFlags(uint32_t bits) { m_flags |= bits; }
  void clearFlags(uint32_t bits) { m_flags &= ~bits; }
  player::SRGB borderColor() const { return m_borderColor; }
  void setBorderColor(player::SRGB color) { m_borderColor = color; }
  player::SRGB backgroundColor() const { return m_backgroundColor; }
  void setBackgroundColor(player::SRGB color) { m_backgroundColor = color; }
  // The HTML parse condenses white space (version 8 and above).
  bool condenseWhite() const { return m_condenseWhite; }
  void setCondenseWhite(bool condense) { m_condenseWhite = condense; }
  // The system code page is double-byte (its break sets apply to
  // Shift-JIS text of version 5 and below).
  bool doubleByteSystem() const { return m_doubleByteSystem; }
  void setDoubleByteSystem(bool doubleByte) { m_doubleByteSystem = doubleByte; }
  // The output device (the platform's subclass).
  EDevice* device() const { return m_device.get(); }

  FieldGeometry& geometry() { return m_geometry; }
  const FieldGeometry& geometry() const { return m_geometry; }
  FieldLayoutCache& layoutCache() { return m_layoutCache; }
  const FieldLayoutCache& layoutCache() const { return m_layoutCache; }
  FieldScroll& scroll() { return m_scroll; }
  // The top line shown and the horizontal offset.
  int32_t scrollV() const { return m_scroll.topLine(); }
  int32_t scrollH() const { return m_scroll.offsetX(); }

 private:
  // Selects the pooled format (the default for an unknown index) into the
  // open device with its metrics; answers it.
  ECharFormat* selectFormat(int32_t index);
  const EParaFormat* paraFormatOf(int32_t line) const;
  // The width of count characters of the line from start, x the run's start.
  int32_t runWidth(const ELine& line, int32_t start, int32_t count, int32_t x);
  // The line's runs built afresh, over its first limit characters at most.
  void buildSegments(int32_t line, const LineLayout& layout, LineSegments* out, int32_t limit = INT32_MAX);
  // Where the line's runs end: before its CR, LF or CR LF.
  int32_t segmentsEnd(const ELine& line) const;
  // Where the run from character i ends: a tab alone, else the characters
  // of its format up to a tab or end.
  int32_t segmentEnd(const ELine& line, int32_t i, int32_t end) const;
  // The run from character i and its width, starting at x.
  LineSegment nextSegment(const ELine& line, const LineLayout& layout, int32_t i, int32_t end, int32_t x);
  class LineFit;
  void fillLayout(int32_t line, LineLayout* layout);
  double positionOnLine(int32_t line, const LineLayout& layout, const LineSegments& runs, int32_t index,
                        int32_t* lineEnd, bool wrapMode);
  // Moves the characters from offset on into a new line after it.
  void splitLine(int32_t line, int32_t offset);
  void mergeNextLine(int32_t line);
  int32_t composeParagraph(int32_t line, bool classic);
  // The layout the line is cut in; false when it is not cut to a width.
  bool cutContext(int32_t line, bool classic, LineCutContext* out);
  // The line's composition record holds: composing it again would leave it.
  bool keepsComposedLine(int32_t line, bool classic);
  bool breakFlags(const EChar& before, bool* unicode, bool* shiftJis) const;
  // The x after a count of a line's characters never falls as the count
  // grows: device fonts (advances are never negative, nothing kerns) and
  // no format with a negative letter spacing.
  bool widthsGrowWithCount() const;

  // Defaults shared by both constructors up to the device and formats.
  void initCommon();
  // The character's edit-text data, read within its bounds.
  void readDefinition(const uint8_t* data, int32_t length);
  // The font the edit-text character names, by id or (in a script movie)
  // by class; none when it names none or the name is not found.
  const player::CharacterDefinition* definitionFont() const;
  // The character's data names neither a font id nor (in a script movie)
  // a font class.
  bool definitionNamesNoFont() const;
  // The default format takes the name and style of that font, or the
  // serif fallback when the character names no font.
  void loadDefinitionFont();
  void clearRegistration();
  // Draws one line's runs, underlines and bullet with its baseline at baseline.
  void drawLine(int32_t line, int32_t baseline, const LineMetrics& metrics);
  // Writes units into the caret's line from its offset, each CR or LF
  // (a CR LF pair together) ending the line; answers the units written.
  int32_t writeAtCaret(const EChar* chars, int32_t count, bool overwrite);
  // The units that pass the font and restriction tests (typed: other-case fallback).
  std::vector<EChar> filterInput(const char16_t* chars, int32_t count, bool typed,
                                 const RestrictSet& restriction, uint16_t charFormat, uint16_t paraFormat);
  int32_t limitForMaxChars(const std::vector<EChar>& chars, bool overwrite);
  // The local pixel point as a device point of the text rectangle.
  player::SPOINT localToDevice(double x, double y) const;
  // Selects the composition range and replaces it with the text.
  void replaceComposition(std::u16string_view text, bool typed);
  // Walks the lines from scrollV to the one holding y; -1 when strict and none does.
  int32_t lineAtY(int32_t y, bool strict, int32_t* lineStart = nullptr);

  FieldText m_text;
  FieldSelection m_selection;
  FieldPointer m_pointer;
  FieldBinding m_binding;
  FieldRestriction m_restriction;
  FieldScroll m_scroll;
  FieldImages m_images;
  FieldEmbeddedShape m_embedded;
  FieldTempBitmap m_tempBitmap;
  FieldGeometry m_geometry;
  FieldLayoutCache m_layoutCache;
  RichEditHost* m_host;
  player::SObject* m_displayObject = nullptr;  // collected, through the write barrier
  player::ScriptPlayer* m_movie = nullptr;     // the measuring instance's movie
  mutable int32_t m_cachedMovieVersion = 0;
  player::MATRIX m_deviceMatrix;
  player::SPOINT m_drawOrigin{0, 0};  // device units moved to 0, 0 while drawing offscreen
  player::ColorTransform m_colorTransform;
  render::RasterContext* m_drawRasterContext = nullptr;
  bool m_drawLayers = false;               // the pass draws into blend layers
  StyleSheetImpl* m_styleSheet = nullptr;  // write barrier
  player::PlumoString m_sourceHtml;        // kept while a style sheet is attached
  uint32_t m_flags = 0;
  player::SRGB m_borderColor = player::SRGB::fromWord(0xFF000000u);
  player::SRGB m_backgroundColor = player::SRGB::fromWord(0xFFFFFFFFu);
  bool m_condenseWhite = false;
  bool m_doubleByteSystem = false;
  std::unique_ptr<EDevice> m_device;
  // The formats the character gave at construction; null without one.
  std::unique_ptr<ECharFormat> m_definitionFormat;
  EParaFormat m_definitionParaFormat;
};

}  // namespace text
