// TextField's property natives, the IME client operations and the field's
// life (see TextFieldClasses.h). The method natives and the engine
// callbacks are in TextFieldMethods.cpp.
#include "binding/text/TextFieldClasses.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "library/player/playerAbc/system/ErrorClasses.h"
#include "library/player/playerAbc/text/TextField.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/text/StyleSheetClasses.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "textfields/CSMSettings.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/strings/StringCopies.h"

namespace velmora {

namespace {

// Carries script reads and writes of a text field's properties to the text engine behind its
// display node, and serves the input method's requests. The constructor makes sure a node is
// bound; after that the natives go through engine(), which throws when there is no editor, or
// through settings() for the glyph settings. Setters that change what shows finish with
// invalidateField. Selection natives first ask isFocus, because an unfocused field reports a
// remembered selection in place of the live one. The input method operations work on the editor of
// the focus object, found by focusedEditor, and give up quietly when there is none.
constexpr EnumName kAutoSizeNames[] = {{"none", text::kAutoSizeNone},
                                       {"left", text::kAutoSizeLeft},
                                       {"center", text::kAutoSizeCenter},
                                       {"right", text::kAutoSizeRight}};
// setType turns these numbers straight into a bool, so "dynamic" has to stay nonzero and "input"
// zero.
constexpr EnumName kTypeNames[] = {{"dynamic", 1}, {"input", 0}};

// What a script-made field starts with: 100 by 100 pixels.
constexpr player::SRECT kScriptFieldBounds = {0, 2000, 0, 2000};

constexpr float kThicknessLimit = 200;
constexpr float kSharpnessLimit = 400;

// Holds a setting within the limit on both sides of zero: a thickness of 250 is stored as 200 and
// a sharpness of -500 as -400. NaN needs its own test, because std::clamp compares only and would
// hand it back unchanged.
float clampedSetting(double value, float limit) {
  if (std::isnan(value)) return 0;
  return float(std::clamp(value, double(-limit), double(limit)));
}

// Replaces whatever is in the top byte with full alpha: 0x12345678 becomes 0xFF345678. The colour
// getters mask the same byte off again, so script reads back 0x345678.
uint32_t opaqueColor(uint32_t value) { return (value & 0xFFFFFFu) | 0xFF000000u; }

}  // namespace

TextFieldObject::TextFieldObject(VTable* ivtable, ScriptObject* prototype)
    : InteractiveObject(ivtable, prototype) {
  // An object that already has its node keeps it; only one without a node gets the script text
  // field's character.
  if (!coreObject()) {
    if (player::SObject* node = createTextFieldDisplayObject()) bindCoreObject(node);
  }
  // Uses editor() and not engine(), so that construction goes through even where no text engine
  // was made. The error then comes from the first native that needs the engine.
  if (text::RichEdit* field = editor()) field->addFlags(text::kEditHtml);
}

player::SObject* TextFieldObject::createTextFieldDisplayObject() {
  auto* context = static_cast<PlayerCodeContext*>(core()->currentCodeContext());
  // Without a running code context the movie is null, and the character lookup is left to answer
  // for that case.
  player::ScriptPlayer* movie = context ? context->movie : nullptr;
  player::CharacterDefinition* character =
      seams().scriptCharacter(movie, kScriptTextFieldId, player::kEditTextCharacter);
  if (!character) return nullptr;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  player::SObject* node = playerCore()->createSObject(this, character, nullptr, top);
  if (!node) return nullptr;
  // Creating the node may already have made the editor; a second one is not created over it.
  if (!node->props().textEditor) node->createTextEditor();
  if (text::RichEdit* field = node->props().textEditor) {
    // Read-only is what makes type() answer "dynamic" on a new field.
    field->addFlags(text::kEditReadOnly);
    // The bounds go to the editor and to its geometry, and the changed mark is set last. The 2000
    // units are twips, 20 to a pixel.
    field->setBounds(kScriptFieldBounds);
    field->geometry().setBounds(kScriptFieldBounds);
    field->geometry().setBoundsChanged(true);
  }
  return node;
}

TextFieldObject* TextFieldObject::ofNode(player::SObject* node) {
  // A node bound to some other kind of script object answers null as well, thanks to the dynamic
  // cast.
  return node ? dynamic_cast<TextFieldObject*>(node->getScriptObject()) : nullptr;
}

text::RichEdit* TextFieldObject::editor() const {
  player::SObject* node = coreObject();
  return node ? node->props().textEditor : nullptr;
}

text::RichEdit* TextFieldObject::engine() const {
  text::RichEdit* field = editor();
  // Callers use the result without a null test, so this throw must not return.
  if (!field) toplevel()->throwPlainError(kFunctionsCalledIncorrectSequenceError);
  return field;
}

namespace {

// The name is the player block's, read from the pool of the class's own
// traits (the player library's).
Binding methodBinding(VTable* cvtable, uint32_t methodName) {
  // Each link from the class to its pool is tested, and a gap answers kBindNone, so the class
  // object can still be made.
  Traits* traits = cvtable->ivtable ? cvtable->ivtable->traits : nullptr;
  if (!traits || !traits->pool) return kBindNone;
  Multiname name;
  traits->pool->parseMultiname(methodName, name);
  const Binding b = cvtable->toplevel()->lookupBinding(traits, &name);
  // A name that resolves to anything but a method, such as a variable, counts as not bound.
  return bindingKind(b) == kBindMethod ? b : kBindNone;
}

}  // namespace

TextFieldClass::TextFieldClass(VTable* cvtable)
    : InteractiveObjectClassBase(cvtable),
      m_copyRichText(methodBinding(cvtable, abc::player::mn::TextField_copyRichText)),
      m_pasteRichText(methodBinding(cvtable, abc::player::mn::TextField_pasteRichText)) {}

Binding TextFieldClass::richTextBinding(uint32_t methodName) const {
  // Every name other than copyRichText gets the paste binding, so pass only one of the two
  // multinames.
  return methodName == abc::player::mn::TextField_copyRichText ? m_copyRichText : m_pasteRichText;
}

ScriptObject* TextFieldClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<TextFieldObject>(ivtable, ivtable, prototype);
}

// ---- shared steps ----

bool TextFieldObject::hasFlag(uint32_t bit) const { return engine()->flags() & bit; }

void TextFieldObject::setFlag(uint32_t bit, bool on) {
  text::RichEdit* field = engine();
  // Storing the same value again costs no redraw. The bool cast matters: the masked bit is a
  // number such as 4, which would not compare equal to true.
  if (bool(field->flags() & bit) == on) return;
  field->setFlags(on ? field->flags() | bit : field->flags() & ~bit);
  invalidateField();
}

// Reads the node without a null test. A result from engine(), or a non-null one from
// focusedEditor(), proves that the node is there.
void TextFieldObject::invalidateField() { coreObject()->invalidate(1); }

text::CSMSettings* TextFieldObject::settings() { return text::ensureCSMSettings(coreObject()); }

bool TextFieldObject::isFocus() const {
  player::DisplayList* list = coreObject()->getDisplayList();
  return list && list->focusObject() == coreObject();
}

double TextFieldObject::enginePixels(int32_t value) { return engine()->twipsToPixels(value); }

void TextFieldObject::checkNoStyleSheet() {
  if (!engine()->hasStyleSheet()) return;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  playerCore()->throwPlayerError(top->getClassById(abc::player::cls::IllegalOperationError),
                                 kMethodUsedTextFieldError);
}

void TextFieldObject::setText(String* value, bool html) {
  // A null String pointer has to be turned into the null string atom for this check. It stands
  // before the UTF-8 copy so that null is refused before the text is read.
  static_cast<PlayerToplevel*>(toplevel())
      ->checkNullArgument(value ? value->asAtom() : kNullStringAtom, "text");
  // The engine is handed a view into this copy, so the copy has to stay alive until setText has
  // returned.
  const Utf8StringCopy utf8(value);
  text::RichEdit* field = engine();
  field->setText({utf8.c_str(), size_t(utf8.length())}, html);
  field->writeVariable();
  invalidateField();
}

// ---- the properties ----

AotBool TextFieldObject::alwaysShowSelection() { return engine()->selection().alwaysShown(); }

void TextFieldObject::setAlwaysShowSelection(AotBool value) {
  text::RichEdit* field = engine();
  // More than a shortcut: a second false on an unfocused field would remember the already
  // collapsed selection and lose the real one.
  if (bool(field->selection().alwaysShown()) == bool(value)) return;
  // With the focus the live selection is on show either way, so only the setting changes. Without
  // it, turning the setting on brings the remembered selection back and turning it off puts the
  // live one away.
  if (!isFocus()) {
    if (value) {
      field->restoreSelection();
    } else {
      // Has to come before the collapse, which wipes out the range being remembered.
      field->rememberSelection();
      field->selection().collapse(0);
    }
    invalidateField();
  }
  field->selection().setAlwaysShown(value);
}

String* TextFieldObject::antiAliasType() {
  return core()->internLatin1(
      text::effectiveAntiAliasType(*settings()) == text::kAntiAliasAdvanced ? "advanced" : "normal");
}

void TextFieldObject::setAntiAliasType(String* value) {
  static_cast<PlayerToplevel*>(toplevel())
      ->checkNullArgument(value ? value->asAtom() : kNullStringAtom, "antiAliasType");
  // Any word other than "advanced" selects normal, without an error.
  settings()->antiAliasType =
      value->equalsLatin1("advanced") ? text::kAntiAliasAdvanced : text::kAntiAliasNormal;
  invalidateField();
  // Changing the type lays the text out again, where sharpness and thickness only invalidate the
  // field.
  engine()->relayout(0, 0);
}

String* TextFieldObject::autoSize() {
  for (const EnumName& entry : kAutoSizeNames) {
    // The "none" entry is passed over because the return after the loop gives that word, which
    // also covers a mode missing from the table.
    if (entry.number == engine()->geometry().autoSize() && entry.number != text::kAutoSizeNone)
      return core()->internLatin1(entry.name);
  }
  return core()->internLatin1("none");
}

void TextFieldObject::setAutoSize(String* value) {
  const int32_t mode =
      static_cast<PlayerToplevel*>(toplevel())->checkEnumString(kAutoSizeNames, "autoSize", value);
  if (mode == engine()->geometry().autoSize()) return;
  engine()->setAutoSize(mode);
  invalidateField();
}

uint32_t TextFieldObject::backgroundColor() { return engine()->backgroundColor().word() & 0xFFFFFFu; }

void TextFieldObject::setBackgroundColor(uint32_t value) {
  engine()->setBackgroundColor(player::SRGB::fromWord(opaqueColor(value)));
  invalidateField();
}

uint32_t TextFieldObject::borderColor() { return engine()->borderColor().word() & 0xFFFFFFu; }

void TextFieldObject::setBorderColor(uint32_t value) {
  engine()->setBorderColor(player::SRGB::fromWord(opaqueColor(value)));
  invalidateField();
}

uint32_t TextFieldObject::textColor() { return engine()->defaultCharFormat()->color.word() & 0xFFFFFFu; }

void TextFieldObject::setTextColor(uint32_t value) {
  engine()->setTextColor(player::SRGB::fromWord(opaqueColor(value)));
  invalidateField();
}

int32_t TextFieldObject::bottomScrollV() {
  text::RichEdit* field = engine();
  return std::max(field->visibleLineCount(), 1) + field->scrollV();
}

int32_t TextFieldObject::caretIndex() {
  // Takes the selection's end, not its higher index, so after a backward selection the caret is
  // reported at the lower side.
  return isFocus() ? engine()->selection().end() : engine()->selection().rememberedEnd();
}

AotBool TextFieldObject::condenseWhite() { return engine()->condenseWhite(); }
void TextFieldObject::setCondenseWhite(AotBool value) { engine()->setCondenseWhite(value ? 1 : 0); }

void TextFieldObject::setEmbedFonts(AotBool value) { setFlag(text::kEditUseOutlines, value); }

String* TextFieldObject::gridFitType() {
  switch (text::effectiveGridFitType(*settings(), text::kGridFitRendererDefault)) {
    case text::kGridFitPixel:
    // The renderer's default has no word of its own and reads as "pixel".
    case text::kGridFitRendererDefault:
      return core()->internLatin1("pixel");
    case text::kGridFitSubpixel:
      return core()->internLatin1("subpixel");
    default:
      return core()->internLatin1("none");
  }
}

void TextFieldObject::setGridFitType(String* value) {
  static_cast<PlayerToplevel*>(toplevel())
      ->checkNullArgument(value ? value->asAtom() : kNullStringAtom, "gridFitType");
  // Starting from none means that an unknown word selects "none" without an error.
  int32_t type = text::kGridFitNone;
  if (value->equalsLatin1("pixel")) type = text::kGridFitPixel;
  if (value->equalsLatin1("subpixel")) type = text::kGridFitSubpixel;
  settings()->gridFitType = type;
  invalidateField();
  engine()->relayout(0, 0);
}

String* TextFieldObject::htmlText() {
  const player::PlumoString html = engine()->getHtmlText();
  // The engine's string may have no buffer; script then gets an empty string, not null.
  return core()->newStringFromUtf8Z(html.c_str() ? html.c_str() : "");
}

int32_t TextFieldObject::length() { return engine()->textLength(); }
int32_t TextFieldObject::maxChars() { return engine()->restriction().maxChars(); }
void TextFieldObject::setMaxChars(int32_t value) { engine()->restriction().setMaxChars(value); }

int32_t TextFieldObject::maxScrollH() {
  engine()->updateDeviceMatrix();
  // The cast drops the fraction, so 12.7 pixels reads as 12.
  return int32_t(enginePixels(engine()->maxScrollH()));
}

// The engine's top line counts from 0, script's from 1: a text that cannot scroll, with a highest
// top line of 0, answers 1.
int32_t TextFieldObject::maxScrollV() { return engine()->maxTopLine() + 1; }
int32_t TextFieldObject::numLines() { return engine()->lineCount(); }

String* TextFieldObject::restrict() {
  text::RichEdit* field = engine();
  // Null means no restriction at all, which script can tell apart from an empty pattern.
  if (!field->restriction().isSet()) return nullptr;
  return core()->newStringFromUtf8Z(
      field->restriction().pattern().c_str() ? field->restriction().pattern().c_str() : "");
}

void TextFieldObject::setRestrict(String* value) {
  if (!value) {
    engine()->restriction().unset();
    return;
  }
  const Utf8StringCopy utf8(value);
  engine()->setRestrict(utf8.c_str());
}

int32_t TextFieldObject::scrollH() {
  engine()->updateDeviceMatrix();
  return int32_t(enginePixels(engine()->scrollH()));
}

void TextFieldObject::setScrollH(int32_t value) {
  text::RichEdit* field = engine();
  field->addFlags(text::kEditScrollHSet);
  field->updateDeviceMatrix();
  // Pixels to twips: 10 becomes 200. The product is formed as a double because a large int32 times
  // 20 would overflow.
  double x = double(value) * 20, y = 0;
  // With embedded fonts the distance is used as it is; otherwise it is carried into device space.
  // A matrix that doubles the size turns 200 into 400.
  if (!field->embedFonts()) {
    // The device matrix without its translation (16.16 fixed or float form
    // alike through the delta transform).
    player::SPOINT in{int32_t(std::clamp(x, -2e9, 2e9)), 0}, out{};
    player::matrixDeltaTransformPoint(field->deviceMatrix(), in, &out);
    x = out.x;
    y = out.y;
  }
  // A rotating matrix spreads the distance over both axes, so the length of the vector is taken:
  // (120, 160) gives 200.
  field->setScrollH(int32_t(std::hypot(x, y)));
  invalidateField();
}

int32_t TextFieldObject::scrollV() { return engine()->scrollV() + 1; }

void TextFieldObject::setScrollV(int32_t value) {
  engine()->setScrollV(value - 1);
  invalidateField();
}

int32_t TextFieldObject::selectionBeginIndex() {
  text::RichEdit* field = engine();
  // The remembered ends may be in either order, hence the minimum here and the maximum in
  // selectionEndIndex.
  return isFocus() ? field->selection().low()
                   : std::min(field->selection().rememberedStart(), field->selection().rememberedEnd());
}

int32_t TextFieldObject::selectionEndIndex() {
  text::RichEdit* field = engine();
  return isFocus() ? field->selection().high()
                   : std::max(field->selection().rememberedStart(), field->selection().rememberedEnd());
}

double TextFieldObject::sharpness() { return settings()->sharpness; }

void TextFieldObject::setSharpness(double value) {
  settings()->sharpness = clampedSetting(value, kSharpnessLimit);
  invalidateField();
}

double TextFieldObject::thickness() { return settings()->thickness; }

void TextFieldObject::setThickness(double value) {
  settings()->thickness = clampedSetting(value, kThicknessLimit);
  invalidateField();
}

ScriptObject* TextFieldObject::styleSheet() {
  // Null when the engine has no sheet, or has one that is not the adapter setStyleSheet installs.
  auto* sheet = dynamic_cast<StyleSheetObjectImpl*>(engine()->getStyleSheet());
  return sheet ? sheet->sheet() : nullptr;
}

void TextFieldObject::setStyleSheet(ScriptObject* value) {
  text::RichEdit* field = engine();
  auto* sheet = dynamic_cast<StyleSheetObject*>(value);
  // Null, or an object that is no style sheet, takes the current sheet off the field.
  if (!sheet) {
    field->setStyleSheet(nullptr);
    return;
  }
  auto* impl = dynamic_cast<StyleSheetObjectImpl*>(field->getStyleSheet());
  // An adapter already on the field is reused with the new sheet; only the first sheet allocates
  // one. The sheet is put in before the engine receives the adapter, so the engine is never given
  // an empty one.
  if (!impl) impl = new (core()->gc()) StyleSheetObjectImpl(nullptr);
  impl->setSheet(sheet);
  field->setStyleSheet(impl);
}

String* TextFieldObject::text() {
  text::RichEdit* field = engine();
  return core()->newStringFromUtf16(field->getText16(0, field->textLength(), "\r"));
}

double TextFieldObject::textHeight() {
  engine()->updateDeviceMatrix();
  return enginePixels(engine()->textHeight());
}

double TextFieldObject::textWidth() {
  engine()->updateDeviceMatrix();
  return enginePixels(engine()->textWidth());
}

String* TextFieldObject::type() {
  return core()->internLatin1(hasFlag(text::kEditReadOnly) ? "dynamic" : "input");
}

void TextFieldObject::setType(String* value) {
  const bool dynamic = static_cast<PlayerToplevel*>(toplevel())->checkEnumString(kTypeNames, "type", value);
  text::RichEdit* field = engine();
  // Writes the word directly, so the field is invalidated even when the type stays the same,
  // unlike with setFlag.
  field->setFlags(dynamic ? field->flags() | text::kEditReadOnly : field->flags() & ~text::kEditReadOnly);
  invalidateField();
}

void TextFieldObject::setUseRichTextClipboard(AotBool value) {
  text::RichEdit* field = engine();
  // Goes past setFlag, so changing this property does not invalidate the field.
  field->setFlags(value ? field->flags() | text::kEditRichClipboard
                        : field->flags() & ~text::kEditRichClipboard);
}

void TextFieldObject::setWordWrap(AotBool value) {
  text::RichEdit* field = engine();
  // Has to run before setFlag stores the bit; afterwards old and new would compare equal and the
  // bounds would not be marked as changed.
  if (bool(field->flags() & text::kEditWordWrap) != bool(value)) field->geometry().setBoundsChanged(true);
  setFlag(text::kEditWordWrap, value);
}

// ---- selection ----

void TextFieldObject::setSelection(int32_t beginIndex, int32_t endIndex) {
  text::RichEdit* field = engine();
  if (isFocus()) {
    field->setSelection(beginIndex, endIndex, 0);
    // The native editor over the field follows the script's selection.
    player::DisplayList* list = coreObject()->getDisplayList();
    coreObject()->host()->focusRole().textSelectionChanged(list);
    return;
  }
  // A selection that shows without the focus is replaced on the spot, with no need to keep the old
  // range.
  if (field->selection().alwaysShown()) {
    field->setSelection(beginIndex, endIndex, 0);
    return;
  }
  // Unfocused: the request becomes the remembered selection, which the
  // field reports and shows once it has the focus; what shows stays.
  const int32_t keptStart = field->selection().low();
  const int32_t keptEnd = field->selection().high();
  field->setSelection(beginIndex, endIndex, 0);
  // The order matters: restoring the kept ends first would remember the old range. With 2 to 5
  // showing and 7 to 9 requested, 7 to 9 is remembered and 2 to 5 is live again.
  field->rememberSelection();
  field->selection().setStart(keptStart);
  field->selection().setEnd(keptEnd);
}

bool TextFieldObject::tabEnabledValue() {
  // The last argument follows the type: true for an input field, false for a dynamic one.
  return readClassicFlag(this, ClassicFlag::kTabEnabled, !hasFlag(text::kEditReadOnly));
}

// ---- the IME client ----

text::RichEdit* TextFieldObject::focusedEditor() const {
  player::DisplayList* list = coreObject() ? coreObject()->getDisplayList() : nullptr;
  player::SObject* focus = list ? list->focusObject() : nullptr;
  // A focus object that is no text field has no editor, and so answers null like no focus at all.
  return focus ? focus->props().textEditor : nullptr;
}

bool TextFieldObject::insertText(std::u16string_view text) {
  text::RichEdit* field = focusedEditor();
  // A field that is read-only or has a style sheet takes no typed text; false tells the caller
  // that nothing was inserted.
  if (!field || field->isStyledOrReadOnly()) return false;
  field->insertText(text.data(), int32_t(text.size()), true);
  // Sent after the insertion so that a listener reads the new text.
  textChangeEvent();
  invalidateField();
  return true;
}

void TextFieldObject::updateComposition(std::u16string_view text, int32_t selectionStart,
                                        int32_t selectionEnd) {
  text::RichEdit* field = focusedEditor();
  if (!field) return;
  // Unlike insertText, this sends no change event from here, nor does confirmComposition.
  field->compositionUpdate(text, selectionStart, selectionEnd);
  invalidateField();
}

void TextFieldObject::confirmComposition(std::u16string_view text, bool) {
  text::RichEdit* field = focusedEditor();
  if (!field) return;
  field->endComposition(text);
  invalidateField();
}

bool TextFieldObject::getTextBounds(int32_t start, int32_t, player::SRECT* out) {
  text::RichEdit* field = focusedEditor();
  player::SRECT box;
  // The output is written only on success, so a caller must not read it after false.
  if (!field || !field->getCharBoundaries(start, &box, false)) return false;
  const int32_t top = field->scrollOffset();
  *out = {box.xmin / 20 - field->scrollH(), box.xmax / 20 - field->scrollH(), box.ymin / 20 - top,
          box.ymax / 20 - top};
  return true;
}

bool TextFieldObject::getCompositionRange(int32_t* start, int32_t* end) {
  text::RichEdit* field = focusedEditor();
  if (!field) return false;
  field->getCompositionRange(start, end);
  // An empty range counts as no composition: 4 to 4 answers false, though both outputs have been
  // passed to the engine by then.
  return *start < *end;
}

// Reports the ends in ascending order, so a selection made backwards from 8 to 3 arrives as anchor
// 3 and active 8.
bool TextFieldObject::getSelectionRange(int32_t* anchor, int32_t* active, bool* hasClient) {
  text::RichEdit* field = focusedEditor();
  if (!field) return false;
  *anchor = field->selection().low();
  *active = field->selection().high();
  *hasClient = field->isEditable();
  return true;
}

bool TextFieldObject::getTextInRange(int32_t start, int32_t end, std::u16string* out) {
  text::RichEdit* field = focusedEditor();
  // A reversed range is refused, while an empty one, with start equal to end, goes through.
  if (!field || end < start) return false;
  const std::vector<text::EChar> chars = field->copyChars(start, end);
  out->clear();
  // Leaves out the last element copied. The test adds 1 to i because size() - 1 would wrap round
  // to a huge unsigned number for an empty vector.
  for (size_t i = 0; i + 1 < chars.size(); ++i) out->push_back(chars[i].code);
  return true;
}

}  // namespace velmora
