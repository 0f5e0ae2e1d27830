// TextField's method natives and the calls the engine makes back into the
// field (see TextFieldClasses.h). Indexes are the engine's; every geometry
// answer is in pixels (twips / 20).
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/geom/Rectangle.h"
#include "library/player/playerAbc/text/TextField.h"
#include "library/player/playerAbc/text/TextFormats.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/UncaughtErrorReport.h"
#include "binding/text/TextFieldClasses.h"
#include "binding/text/TextFormatClasses.h"
#include "player/display/SObject.h"
#include "player/movie/FontDefinitions.h"
#include "textfields/TextFormatRecord.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/traits/VTable.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/debug/Sampler.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/errors/StackTrace.h"
#include "vm/core/strings/StringCopies.h"

namespace velmora {

namespace {

namespace p = abc::player;

// The length is passed along, so a zero character inside the text does not cut it short. The
// callers rule out a null value first.
std::u16string unitsOf(String* value) {
  const Utf16StringCopy units(value);
  return {units.c_str(), size_t(units.length())};
}

// The slots of a record built by signature, written by name as well: the
// record classes' constructors do not store their arguments yet.
ScriptObject* storeSlots(PlayerToplevel* top, ScriptObject* made, std::span<const char* const> names,
                         std::span<const Atom> values) {
  // Names and values are paired by position, so values must hold at least as many entries as
  // names.
  for (size_t i = 0; i < names.size(); ++i) top->setPublicProperty(made->asAtom(), names[i], values[i]);
  return made;
}

}  // namespace

// ---- line and character queries ----

int32_t TextFieldObject::getCharIndexAtPoint(double x, double y) {
  // The engine's device matrix is refreshed before the point is tested, so that the answer does
  // not rest on an earlier state of the field. The other point queries and getCharBoundaries do
  // the same.
  engine()->updateDeviceMatrix();
  return engine()->getCharIndexAtPoint(x, y);
}

int32_t TextFieldObject::getCharIndexNearestPoint(double x, double y) {
  engine()->updateDeviceMatrix();
  return engine()->getCharIndexNearestPoint(x, y);
}

int32_t TextFieldObject::getLineIndexAtPoint(double x, double y) {
  engine()->updateDeviceMatrix();
  return engine()->getLineIndexAtPoint(x, y);
}

int32_t TextFieldObject::getFirstCharInParagraph(int32_t charIndex) {
  // No range check here, nor in the next two queries: for an index outside the text the engine's
  // own answer is passed to script.
  return engine()->paragraphStart(charIndex);
}
int32_t TextFieldObject::getParagraphLength(int32_t charIndex) {
  return engine()->paragraphLength(charIndex);
}
int32_t TextFieldObject::getLineIndexOfChar(int32_t charIndex) { return engine()->lineIndexOfPos(charIndex); }

int32_t TextFieldObject::getLineLength(int32_t lineIndex) {
  // Valid indexes run from 0 to lineCount - 1: with three lines, 2 is accepted and 3 raises the
  // RangeError.
  if (lineIndex < 0 || lineIndex >= engine()->lineCount())
    toplevel()->throwRangeError(kIndexOutOfBoundsError);
  return engine()->lineLength(lineIndex);
}

int32_t TextFieldObject::getLineOffset(int32_t lineIndex) {
  const int32_t offset = engine()->lineStartPos(lineIndex);
  // The engine marks a line that does not exist by a negative start position, so no separate
  // comparison with the line count is needed.
  if (offset < 0) toplevel()->throwRangeError(kIndexOutOfBoundsError);
  return offset;
}

String* TextFieldObject::getLineText(int32_t lineIndex) {
  std::u16string line;
  // Here the engine reports a bad line by returning false; an existing but empty line still gives
  // an empty string.
  if (!engine()->getLineText(lineIndex, &line)) toplevel()->throwRangeError(kIndexOutOfBoundsError);
  return core()->newStringFromUtf16(line);
}

String* TextFieldObject::getRawText() {
  text::RichEdit* field = engine();
  return core()->newStringFromUtf16(field->getText16(0, field->textLength()));
}

// Returns null, not an error, when the engine has no box for the character. Otherwise the box
// becomes a Rectangle of position and size in pixels: xmin 40 and xmax 240 give x 2 and width 10.
// Dividing by 20.0 keeps fractions of a pixel.
ScriptObject* TextFieldObject::getCharBoundaries(int32_t charIndex) {
  text::RichEdit* field = engine();
  field->updateDeviceMatrix();
  player::SRECT box;
  if (!field->getCharBoundaries(charIndex, &box, false)) return nullptr;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  return top->constructWithSignature(top->getClassById(p::cls::Rectangle), box.xmin / 20.0, box.ymin / 20.0,
                                     (box.xmax - box.xmin) / 20.0, (box.ymax - box.ymin) / 20.0);
}

ScriptObject* TextFieldObject::getLineMetrics(int32_t lineIndex) {
  text::RichEdit* field = engine();
  // Checked up front, because the result of getLineMetricsPixels is not tested below. Its values
  // are already in pixels and need no division.
  if (lineIndex < 0 || lineIndex >= field->lineCount()) toplevel()->throwRangeError(kIndexOutOfBoundsError);
  text::LineMetricsPixels m;
  field->getLineMetricsPixels(lineIndex, &m);
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  ScriptObject* made = top->constructWithSignature(top->getClassById(p::cls::TextLineMetrics), m.x, m.width,
                                                   m.height, m.ascent, m.descent, m.leading);
  static constexpr const char* kNames[] = {"x", "width", "height", "ascent", "descent", "leading"};
  // The order must match kNames, as storeSlots pairs the two arrays by position; a swap would put
  // one metric under another's name.
  const Atom values[] = {core()->doubleToAtom(m.x),       core()->doubleToAtom(m.width),
                         core()->doubleToAtom(m.height),  core()->doubleToAtom(m.ascent),
                         core()->doubleToAtom(m.descent), core()->doubleToAtom(m.leading)};
  return made ? storeSlots(top, made, kNames, values) : nullptr;
}

// ---- formats and runs ----

ScriptObject* TextFieldObject::defaultTextFormat() {
  // Each call makes a new format object and fills it from the field's defaults.
  TextFormatObject* format = TextFormatObject::create(static_cast<PlayerToplevel*>(toplevel()));
  format->record().setFromFieldDefaults(engine());
  return format;
}

void TextFieldObject::setDefaultTextFormat(ScriptObject* format) {
  static_cast<PlayerToplevel*>(toplevel())
      ->checkNullArgument(format ? format->asAtom() : kNullObjectAtom, "format");
  // Comes before the record is applied, so a field with a style sheet keeps its defaults
  // unchanged.
  checkNoStyleSheet();
  // Affects text added later, not the text already there. A format without a record changes
  // nothing, though the field is still invalidated.
  if (text::TextFormatRecord* record = TextFormatObject::recordOf(format)) record->applyToNewText(engine());
  invalidateField();
}

// Reads the format shared by a range, where -1 stands for an open end. Both -1 mean the whole
// text, and an end of -1 alone means one character, so (3, -1) reads from 3 up to 4.
ScriptObject* TextFieldObject::getTextFormat(int32_t beginIndex, int32_t endIndex) {
  text::RichEdit* field = engine();
  const int32_t length = field->textLength();
  // For ten characters, begin may be -1 to 9 and end either -1 or 1 to 10. An end of 0 is refused,
  // since it could not close a range that holds a character.
  const bool valid = beginIndex >= -1 && beginIndex <= length - 1 &&
                     (endIndex == -1 || (endIndex > 0 && endIndex <= length));
  const bool emptyWhole = length == 0 && beginIndex == -1 && endIndex == -1;
  if (!valid && !emptyWhole) toplevel()->throwRangeError(kIndexOutOfBoundsError);
  int32_t begin = beginIndex, end = endIndex;
  if (beginIndex == -1 && endIndex == -1) {
    begin = 0;
    end = length;
  } else if (endIndex == -1) {
    end = beginIndex + 1;
  }
  TextFormatObject* format = TextFormatObject::create(static_cast<PlayerToplevel*>(toplevel()));
  // A begin of -1 with a real end is still negative here; the clamp makes (-1, 5) read from 0 up
  // to 5.
  format->record().setFromRange(field, std::max(begin, 0), end);
  return format;
}

// Takes the same -1 forms as getTextFormat. The null, style sheet and range checks all come before
// the first change, so a refused call leaves the text as it was.
void TextFieldObject::setTextFormat(ScriptObject* format, int32_t beginIndex, int32_t endIndex) {
  static_cast<PlayerToplevel*>(toplevel())
      ->checkNullArgument(format ? format->asAtom() : kNullObjectAtom, "format");
  checkNoStyleSheet();
  text::RichEdit* field = engine();
  const int32_t length = field->textLength();
  if (beginIndex < -1 || beginIndex > length - 1) toplevel()->throwRangeError(kIndexOutOfBoundsError);
  int32_t begin = beginIndex, end = endIndex;
  if (endIndex == -1) {
    if (beginIndex == -1) {
      begin = 0;
      end = length;
    } else {
      end = beginIndex + 1;
    }
  } else if (endIndex < 1 || endIndex > length) {
    toplevel()->throwRangeError(kIndexOutOfBoundsError);
  }
  begin = std::max(begin, 0);
  text::TextFormatRecord* record = TextFormatObject::recordOf(format);
  // An empty or reversed range such as (5, 3) passes the checks above and is skipped here without
  // an error.
  if (record && begin < end) record->applyToRange(field, begin, end);
  invalidateField();
  // A new format can change line heights and breaks, and with them the last line that may stand at
  // the top. If the field was scrolled to 8 and the limit is now 5, it goes back to 5.
  if (field->scrollV() != 0 && field->scrollV() > field->maxTopLine()) field->setScrollV(field->maxTopLine());
}

// Clamps the range to the text rather than refusing it: in a ten-character field (-5, 100) becomes
// 0 to 10. A begin beyond the clamped end is an error, as with (12, 20), which becomes 12 to 10.
ArrayObject* TextFieldObject::getTextRuns(int32_t beginIndex, int32_t endIndex) {
  text::RichEdit* field = engine();
  const int32_t begin = std::max(beginIndex, 0);
  const int32_t end = std::min(endIndex, field->textLength());
  if (begin > end) {
    toplevel()->throwErrorOfClass(ErrorClass::kArgumentError, kWrongArgumentTypeError,
                                  core()->internLatin1("0"), core()->internLatin1("TextField"));
  }
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  ArrayObject* runs = top->arrayClass()->newArray();
  ClassClosure* runClass = top->getClassById(p::cls::TextRun);
  static constexpr const char* kNames[] = {"beginIndex", "endIndex", "textFormat"};
  // Advances just when a run is stored, so a skipped run leaves no hole in the array.
  uint32_t next = 0;
  for (const text::FormatRun& run : field->getFormatRuns(begin, end)) {
    TextFormatObject* format = TextFormatObject::create(top);
    // The format is read for this run's own bounds, so the array entries do not share a format
    // object.
    format->record().setFromRange(field, run.start, run.end);
    ScriptObject* made =
        top->constructWithSignature(runClass, run.start, run.end, static_cast<ScriptObject*>(format));
    if (!made) continue;
    const Atom values[] = {core()->intToAtom(run.start), core()->intToAtom(run.end), format->asAtom()};
    runs->setUintProperty(next++, storeSlots(top, made, kNames, values)->asAtom());
  }
  return runs;
}

// ---- replacing text ----

void TextFieldObject::replaceSelectedText(String* value) {
  static_cast<PlayerToplevel*>(toplevel())
      ->checkNullArgument(value ? value->asAtom() : kNullStringAtom, "text");
  checkNoStyleSheet();
  // The engine's insertion takes the place of the current selection; replaceText below builds on
  // this by moving the selection first.
  engine()->insertString(unitsOf(value), false);
  invalidateField();
}

void TextFieldObject::replaceText(int32_t beginIndex, int32_t endIndex, String* newText) {
  static_cast<PlayerToplevel*>(toplevel())
      ->checkNullArgument(newText ? newText->asAtom() : kNullStringAtom, "text");
  checkNoStyleSheet();
  // Reversed or negative ranges are ignored without an error, after the null and style sheet
  // checks have had their say. Equal indexes pass and make a pure insertion at that point.
  if (endIndex < beginIndex || beginIndex < 0 || endIndex < 0) return;
  text::RichEdit* field = engine();
  // The selection is borrowed to mark the range to replace, so the user's own is noted first and
  // set again afterwards. The old index numbers go back as they were; they are not shifted by the
  // change in length.
  const int32_t keptStart = field->selection().low();
  const int32_t keptEnd = field->selection().high();
  field->setSelection(beginIndex, endIndex, 0);
  field->insertString(unitsOf(newText), false);
  field->setSelection(keptStart, keptEnd, 0);
  invalidateField();
}

ScriptObject* TextFieldObject::getImageReference(String* id) {
  static_cast<PlayerToplevel*>(toplevel())->checkNullArgument(id ? id->asAtom() : kNullStringAtom, "name");
  // Looks at the field's direct children alone and returns the first whose name matches. Children
  // without a script object are passed over, as there would be nothing to hand to script.
  for (player::SObject* child = coreObject()->firstChild(); child; child = child->nextSibling()) {
    DisplayObject* object = DisplayObject::ofNode(child);
    if (!object) continue;
    String* name = seams().nameString(*playerCore(), child->name());
    if (name && name->equals(id)) return object;
  }
  return nullptr;
}

AotBool TextFieldClass::isFontCompatible(String* fontName, String* fontStyle) {
  if (!fontName) return false;
  // Bit 1 is bold and bit 2 italic, so boldItalic is 3. A null style, or a word other than these
  // three, stays at 0 and asks for the plain face.
  uint32_t style = 0;
  if (fontStyle) {
    if (fontStyle->equalsLatin1("bold")) style = 1;
    if (fontStyle->equalsLatin1("italic")) style = 2;
    if (fontStyle->equalsLatin1("boldItalic")) style = 3;
  }
  auto* context = static_cast<PlayerCodeContext*>(core()->currentCodeContext());
  // The font is searched for in the movie of the calling code; without such a movie the answer is
  // false.
  if (!context || !context->movie) return false;
  const Utf8StringCopy name(fontName);
  return player::findFontCharacter(context->movie, name.c_str(), style, false, false) != nullptr;
}

// ---- the engine's calls ----

bool TextFieldObject::callFromEngine(const std::function<void()>& body) {
  auto* player = playerCore();
  // The boundary for calls that come from the engine rather than from script: an error thrown in
  // body is caught here and reported under the field's creation context instead of unwinding
  // through the engine. Results therefore travel through variables captured by body, which keep
  // their initial value when it fails.
  return runAtFrameBoundary(core(), body, [&](Exception* exception) {
    reportUncaughtScriptError(player, exception, creationSecurityContext(),
                              static_cast<PlayerToplevel*>(toplevel()));
  });
}

// The event inside the sampler's pseudo frame of the label (a frame only
// while the core samples).
void TextFieldObject::dispatchEngineEvent(const char* label, const char* type, bool bubbles) {
  Sampler* sampler = core()->sampler();
  // Declared outside the if, so that the pseudo frame is still on the call stack during the
  // dispatch below; without a sampler it stays empty.
  std::optional<CallStackEntry> frame;
  if (sampler) frame.emplace(core(), sampler->lookupFakeFrameName(label));
  callFromEngine([&] { dispatchSimpleEvent(p::cls::Event, core()->internLatin1(type), bubbles, false); });
}

// Bubbles, so listeners on the field's ancestors hear it too; the scroll event below stays with
// the field.
void TextFieldObject::textChangeEvent() { dispatchEngineEvent("[textChangeEvent]", "change", true); }

void TextFieldObject::textScrollEvent() { dispatchEngineEvent("[textScrollEvent]", "scroll", false); }

void TextFieldObject::textLinkEvent(std::string_view text) {
  callFromEngine([&] {
    AvmCore* c = core();
    // The length comes from the view, which need not end in a zero.
    dispatchTextEvent(c->internLatin1("link"), true, false, c->newStringFromUtf8WithLength(text));
  });
}

// Calls a method of the field by its name in the player's pool, using the binding the TextField
// class supplies. A missing class or a binding that is no method gives the null atom. Errors are
// not caught here, so both callers wrap the call in callFromEngine.
Atom TextFieldObject::callRichTextMethod(uint32_t methodName, String* argument) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  auto* fieldClass = dynamic_cast<TextFieldClass*>(top->getClassById(p::cls::TextField));
  const Binding b = fieldClass ? fieldClass->richTextBinding(methodName) : kBindNone;
  if (bindingKind(b) != kBindMethod) return kNullObjectAtom;
  Multiname name;
  playerCore()->playerPool()->parseMultiname(methodName, name);
  Atom args[] = {asAtom(), argument ? argument->asAtom() : kNullStringAtom};
  // The first slot of args is the receiver and is not counted, so the count is 0 or 1. A null
  // argument thus means a call without arguments, not one that passes null.
  return top->callPropertyByBinding(asAtom(), &name, argument ? 1 : 0, args, vtable, b);
}

String* TextFieldObject::callCopyRichText() {
  String* result = nullptr;
  callFromEngine([&] {
    const Atom value = callRichTextMethod(p::mn::TextField_copyRichText, nullptr);
    // Anything but a string, including the null atom of a method that was not found, leaves the
    // result null, which copyRichText reads as a failed copy.
    if (atomIsString(value)) result = static_cast<String*>(atomPtr(value));
  });
  return result;
}

bool TextFieldObject::callPasteRichText(String* richText) {
  bool pasted = false;
  callFromEngine([&] {
    static_cast<PlayerToplevel*>(toplevel())
        ->checkNullArgument(richText ? richText->asAtom() : kNullStringAtom, "richText");
    // Compares with the true atom itself: another value, even one script would treat as true,
    // counts as not pasted. The null check stands inside the body so that its error is reported as
    // well.
    pasted = callRichTextMethod(p::mn::TextField_pasteRichText, richText) == kTrueAtom;
  });
  return pasted;
}

// ---- the engine-client operations that reach script ----

bool TextFieldScriptEvents::hasScriptObject(player::SObject* object) {
  return TextFieldObject::ofNode(object) != nullptr;
}

void TextFieldScriptEvents::dispatchTextChange(player::SObject* object) {
  if (TextFieldObject* field = TextFieldObject::ofNode(object)) field->textChangeEvent();
}

bool TextFieldScriptEvents::hasScrollListener(player::SObject* object) {
  // Answers by whether a script object exists; its listeners are not looked up, so true does not
  // mean that one is registered.
  return TextFieldObject::ofNode(object) != nullptr;
}

void TextFieldScriptEvents::dispatchScroll(player::SObject* object) {
  if (TextFieldObject* field = TextFieldObject::ofNode(object)) field->textScrollEvent();
}

std::string TextFieldScriptEvents::clipboardText(int32_t) {
  return m_clipboard ? m_clipboard->text : std::string();
}

void TextFieldScriptEvents::clearClipboard() {
  if (m_clipboard) m_clipboard->clear();
}

void TextFieldScriptEvents::setClipboardText(std::string_view text) {
  if (!m_clipboard) return;
  // The clear has to precede the assignment, or it would wipe the text just set.
  m_clipboard->clear();
  m_clipboard->text = text;
}

bool TextFieldScriptEvents::clipboardHasRichText() { return m_clipboard && m_clipboard->hasRichText; }

// Fills the clipboard in two stages: first the plain text of the range, then the document that the
// field's script method returns. A field without a script object stops after the first stage.
void TextFieldScriptEvents::copyRichText(text::RichEdit* field, int32_t start, int32_t end) {
  if (!m_clipboard || !field) return;
  m_clipboard->clear();
  m_clipboard->text = field->getTextBytes(start, end, "\r");
  TextFieldObject* object = TextFieldObject::ofNode(field->displayObject());
  String* rich = object ? object->callCopyRichText() : nullptr;
  if (!rich) return;  // a failed copy keeps the plain text
  Utf8StringCopy document(rich);
  m_clipboard->richText.assign(document.c_str(), size_t(document.length()));
  // Set last, once the document is stored, because pasteRichText takes this flag as its sign that
  // there is one to paste.
  m_clipboard->hasRichText = true;
}

// False covers a field without a script object, a missing clipboard and a clipboard with plain
// text alone, as well as a script method that failed or declined.
bool TextFieldScriptEvents::pasteRichText(text::RichEdit* field) {
  TextFieldObject* object = field ? TextFieldObject::ofNode(field->displayObject()) : nullptr;
  if (!object || !m_clipboard || !m_clipboard->hasRichText) return false;
  const std::string& document = m_clipboard->richText;
  String* rich = object->core()->newStringFromUtf8WithLength(std::string_view(document));
  return object->callPasteRichText(rich);
}

}  // namespace velmora
