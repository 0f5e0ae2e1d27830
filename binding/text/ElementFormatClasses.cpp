// The element-format and font-description natives (see
// ElementFormatClasses.h) and the vocabulary's getter.
#include "binding/text/ElementFormatClasses.h"
#include "binding/text/LayoutFontResolver.h"

#include <cmath>
#include <string>
#include <string_view>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/text/JustifierClasses.h"
#include "binding/text/TextEngineVocabulary.h"
#include "binding/text/TextFontSeams.h"
#include "binding/text/TextScriptSeams.h"
#include "classic/values/StringRep16.h"
#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/geom/Rectangle.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "library/player/playerAbc/text/engine/ElementFormat.h"
#include "player/display/CharacterDefinition.h"
#include "player/movie/FontDefinitions.h"
#include "text/engine/devicefonts/DeviceFontSource.h"
#include "text/engine/devicefonts/FontCache.h"
#include "text/engine/font/Font.h"
#include "text/engine/services/CoreServices.h"
#include "vm/core/strings/Utf8Text.h"

namespace velmora {

namespace {

namespace p = abc::player;

// Never returns, so the setters that go through checkUnlocked need no branch of their own: nothing
// after the check runs on a locked object.
[[noreturn]] void throwLocked(ScriptObject* object, int32_t id) {
  PlayerToplevel* top = playerToplevelOf(object);
  PlayerAvmCore::of(object->core())->throwPlayerError(top->getClassById(p::cls::IllegalOperationError), id);
}

classic::ClassicPlayerServices& classicOf(ScriptObject* object) {
  return classicServicesOf(PlayerAvmCore::of(object->core()));
}

// The view is only a pointer and a length. It stays valid as long as the string it was taken from,
// which is why each record view here is paired with a cell that holds that string.
std::u16string_view unitsOf(classic::StringRep16* text) { return {text->buffer(), size_t(text->length())}; }

// A 16-bit copy of a non-null String into the cell (TypeError #2007 naming
// the property for null), the view pointed at its units.
void storeText(ScriptObject* object, classic::StringRep16** cell, std::u16string_view* view,
               const char* property, String* value) {
  // The null check comes before the copy and both stores, so a rejected null leaves the old text
  // and its view in place.
  playerToplevelOf(object)->checkNullArgument(value ? value->asAtom() : kNullStringAtom, property);
  classic::StringRep16* text = classic::newStringRep16FromString(classicOf(object), value);
  // The cell and the view must change together. Replacing only the cell would leave the record
  // reading the units of a string the object no longer holds.
  gc::writeBarrier(cell, text);
  *view = unitsOf(text);
}

// A comparison with NaN is always false, so range tests alone let it through; the number setters
// use this to keep it out of the record.
double zeroForNaN(double value) { return std::isnan(value) ? 0.0 : value; }

}  // namespace

// Turns a stored code back into its word by a linear search on the number, not by position, so the
// tables need no particular order. The first match wins.
String* vocabularyWord(AvmCore* core, std::span<const EnumName> words, int32_t code) {
  for (const EnumName& word : words) {
    if (word.number == code) return core->internLatin1(word.name);
  }
  // A code with no word in the table reads as null in script instead of raising an error.
  return nullptr;
}

// ---- FontDescription ----

FontDescriptionObject::FontDescriptionObject(VTable* ivtable, ScriptObject* prototype)
    : PlayerScriptObject(ivtable, prototype) {
  // Cell and view start on the empty string, so the getter and any reader of the record find valid
  // text before the first setFontName.
  classic::StringRep16* empty = classicOf(this).emptyString();
  gc::writeBarrier(&m_fontName, empty);
  m_record.fontName = unitsOf(empty);
}

// The text cell is only cleared, not released, because it was stored with the plain barrier and
// carries no count. The view is emptied with it so that the record keeps no pointer into the
// string.
FontDescriptionObject::~FontDescriptionObject() {
  m_fontName = nullptr;
  m_record.fontName = {};
}

void FontDescriptionObject::checkUnlocked() {
  if (m_locked) throwLocked(this, kFontDescriptionObjectLockedModifiedError);
}

// The lock is tested before the word, so a locked description given an unknown weight fails with
// the lock error, not with the one for the bad word.
int32_t FontDescriptionObject::checkedCode(std::span<const EnumName> words, const char* property,
                                           String* value) {
  checkUnlocked();
  return playerToplevelOf(this)->checkEnumString(words, property, value);
}

// The String is built anew from the 16-bit copy on each read; the object does not keep the String
// that script passed in.
String* FontDescriptionObject::fontName() { return classic::newStringFromRep16(core(), m_fontName); }
void FontDescriptionObject::setFontName(String* value) {
  checkUnlocked();
  storeText(this, &m_fontName, &m_record.fontName, "fontName", value);
}
String* FontDescriptionObject::fontWeight() {
  // The flag doubles as the word's code, so the record field needs no translation in either
  // direction; fontPosture and fontLookup work the same way.
  return vocabularyWord(core(), kFontWeightWords, m_record.isBold);
}
void FontDescriptionObject::setFontWeight(String* value) {
  // checkedCode throws before the assignment happens, so a rejected word leaves the old value. The
  // narrowing to one byte relies on the codes of this table being small.
  m_record.isBold = uint8_t(checkedCode(kFontWeightWords, "fontWeight", value));
}
String* FontDescriptionObject::fontPosture() {
  return vocabularyWord(core(), kFontPostureWords, m_record.isItalic);
}
void FontDescriptionObject::setFontPosture(String* value) {
  m_record.isItalic = uint8_t(checkedCode(kFontPostureWords, "fontPosture", value));
}
String* FontDescriptionObject::fontLookup() {
  return vocabularyWord(core(), kFontLookupWords, m_record.isEmbeddedCFF);
}
void FontDescriptionObject::setFontLookup(String* value) {
  m_record.isEmbeddedCFF = uint8_t(checkedCode(kFontLookupWords, "fontLookup", value));
}
String* FontDescriptionObject::renderingMode() {
  return vocabularyWord(core(), kRenderingModeWords, m_record.renderingMode);
}
void FontDescriptionObject::setRenderingMode(String* value) {
  m_record.renderingMode = checkedCode(kRenderingModeWords, "renderingMode", value);
}
String* FontDescriptionObject::cffHinting() {
  return vocabularyWord(core(), kCffHintingWords, m_record.cffHinting);
}
void FontDescriptionObject::setCffHinting(String* value) {
  m_record.cffHinting = checkedCode(kCffHintingWords, "cffHinting", value);
}
void FontDescriptionObject::setLocked(AotBool value) {
  checkUnlocked();
  // Past the check the flag is known to be false, so this store either sets it or changes nothing.
  m_locked = value != 0;
}

ScriptObject* FontDescriptionClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  // The first ivtable goes to the allocation; the second one and the prototype are the
  // constructor's arguments.
  return ScriptObject::createSized<FontDescriptionObject>(ivtable, ivtable, prototype);
}

AotBool FontDescriptionClass::isFontCompatible(String* fontName, String* fontWeight, String* fontPosture) {
  if (!fontName) return false;
  PlayerToplevel* top = playerToplevelOf(this);
  // A word outside the table throws here, so bold and italic below are valid codes, and any code
  // other than 0 asks for the style.
  const int32_t bold = top->checkEnumString(kFontWeightWords, "fontWeight", fontWeight);
  const int32_t italic = top->checkEnumString(kFontPostureWords, "fontPosture", fontPosture);
  // The UTF-8 copy is a named local because the lookup takes a bare character pointer, which has
  // to stay valid for the whole call.
  const std::string name = toUtf8String(fontName);
  // The style is passed as a mask: "bold" with "italic" sets both flags, and two zero codes ask
  // for the plain face. Fallback is off, so another font is not accepted in its place.
  player::CharacterDefinition* font = player::findFontCharacter(
      top->currentScriptPlayer(), name.c_str(),
      uint32_t(bold ? player::kFontBold : 0) | uint32_t(italic ? player::kFontItalic : 0),
      /*font4=*/true, /*fallback=*/false);
  // Finding the character is not enough: one whose face cannot be obtained also answers false.
  return font && font->fontFace() != nullptr;
}

AotBool FontDescriptionClass::isDeviceFontCompatible(String* fontName, String* fontWeight,
                                                     String* fontPosture) {
  PlayerToplevel* top = playerToplevelOf(this);
  // All three null checks run before either word is looked up. A bad weight together with a null
  // posture therefore reports the null posture, not the weight.
  top->checkNullArgument(fontName ? fontName->asAtom() : kNullStringAtom, "fontName");
  top->checkNullArgument(fontWeight ? fontWeight->asAtom() : kNullStringAtom, "fontWeight");
  top->checkNullArgument(fontPosture ? fontPosture->asAtom() : kNullStringAtom, "fontPosture");
  // The weight and posture are only checked: a device font is found by
  // its name alone.
  top->checkEnumString(kFontWeightWords, "fontWeight", fontWeight);
  top->checkEnumString(kFontPostureWords, "fontPosture", fontPosture);
  PlayerAvmCore* core = PlayerAvmCore::of(top->core());
  TextFontSeams* seams = core->operations().textFonts(*core);
  cts::CoreServicesSlot* slot = seams ? seams->coreServicesSlot() : nullptr;
  if (!slot) return false;
  // Held until the function returns, so it covers reading the services, opening the font source
  // and destroying it again.
  cts::CoreLockScope lock(slot->lock());
  cts::CoreServices* services = seams->coreServices();
  // Both pointers are tested because the call below goes through fontCache to reach the platform.
  if (!services || !services->fontCache) return false;
  StringCharReader units;
  stringCharReaderInit(units, fontName);
  std::u16string name(size_t(fontName->length()), u'\0');
  // The name is copied unit by unit into a UTF-16 string, the form the font source takes; a
  // surrogate pair stays two units.
  for (int32_t i = 0; i < fontName->length(); ++i) name[size_t(i)] = char16_t(units[i]);
  // A font the platform has under exactly that name, with compact-font or
  // TrueType outlines; any failure only means no.
  cts::Status status = 0;
  cts::DeviceFontSource* source =
      cts::newDeviceFontSource(&services->memory, status, *services->fontCache->platform, name);
  if (!source) return false;
  // The source was opened only to learn whether it can be; it is destroyed at once, still under
  // the lock.
  source->destroy(source);
  return true;
}

// ---- ElementFormat ----

ElementFormatObject::ElementFormatObject(VTable* ivtable, ScriptObject* prototype)
    : PlayerScriptObject(ivtable, prototype) {
  classic::StringRep16* empty = classicOf(this).emptyString();
  gc::writeBarrier(&m_locale, empty);
  m_record.locale = unitsOf(empty);
}

ElementFormatObject::~ElementFormatObject() {
  // The description is stored with the counted barrier, so its count is given back here. The
  // record's pointer leads into that description and is cleared right after, since the release may
  // be the last one.
  gc::releaseRCPointer(&m_fontDescription);
  m_record.fontDescriptionRecord = nullptr;
  m_locale = nullptr;
  m_record.locale = {};
}

void ElementFormatObject::checkUnlocked() {
  if (m_locked) throwLocked(this, kElementFormatObjectLockedModifiedError);
}

String* ElementFormatObject::word(std::span<const EnumName> words, int32_t code) {
  return vocabularyWord(core(), words, code);
}

// Shared body of the word setters; field points into this object's own record. Both the lock test
// and the word check throw before the store, so a failed set changes nothing.
void ElementFormatObject::setWord(int32_t* field, std::span<const EnumName> words, const char* property,
                                  String* value) {
  checkUnlocked();
  *field = playerToplevelOf(this)->checkEnumString(words, property, value);
}

String* ElementFormatObject::alignmentBaseline() {
  return word(kAlignmentBaselineWords, m_record.alignmentBaseline);
}
void ElementFormatObject::setAlignmentBaseline(String* value) {
  setWord(&m_record.alignmentBaseline, kAlignmentBaselineWords, "alignmentBaseline", value);
}
String* ElementFormatObject::breakOpportunity() {
  return word(kBreakOpportunityWords, m_record.breakOpportunity);
}
void ElementFormatObject::setBreakOpportunity(String* value) {
  setWord(&m_record.breakOpportunity, kBreakOpportunityWords, "breakOpportunity", value);
}
String* ElementFormatObject::digitCase() { return word(kDigitCaseWords, m_record.digitCase); }
void ElementFormatObject::setDigitCase(String* value) {
  setWord(&m_record.digitCase, kDigitCaseWords, "digitCase", value);
}
String* ElementFormatObject::digitWidth() { return word(kDigitWidthWords, m_record.digitWidth); }
void ElementFormatObject::setDigitWidth(String* value) {
  setWord(&m_record.digitWidth, kDigitWidthWords, "digitWidth", value);
}
String* ElementFormatObject::dominantBaseline() {
  return word(kDominantBaselineWords, m_record.dominantBaseline);
}
void ElementFormatObject::setDominantBaseline(String* value) {
  setWord(&m_record.dominantBaseline, kDominantBaselineWords, "dominantBaseline", value);
}
String* ElementFormatObject::kerning() { return word(kKerningWords, m_record.kerning); }
void ElementFormatObject::setKerning(String* value) {
  setWord(&m_record.kerning, kKerningWords, "kerning", value);
}
String* ElementFormatObject::ligatureLevel() { return word(kLigatureLevelWords, m_record.ligatureLevel); }
void ElementFormatObject::setLigatureLevel(String* value) {
  setWord(&m_record.ligatureLevel, kLigatureLevelWords, "ligatureLevel", value);
}
String* ElementFormatObject::textRotation() { return word(kFormatRotationWords, m_record.textRotation); }
void ElementFormatObject::setTextRotation(String* value) {
  setWord(&m_record.textRotation, kFormatRotationWords, "textRotation", value);
}
String* ElementFormatObject::typographicCase() {
  return word(kTypographicCaseWords, m_record.typographicCase);
}
void ElementFormatObject::setTypographicCase(String* value) {
  setWord(&m_record.typographicCase, kTypographicCaseWords, "typographicCase", value);
}

void ElementFormatObject::setAlpha(double value) {
  checkUnlocked();
  // NaN is tested by name because it would fail both comparisons and be stored as it is. So -0.2
  // and NaN give 0, 1.5 gives 1 and 0.4 stays 0.4.
  m_record.alpha = std::isnan(value) || value < 0 ? 0.0 : value > 1 ? 1.0 : value;
}
void ElementFormatObject::setBaselineShift(double value) {
  checkUnlocked();
  // Stored unchanged: negative shifts are accepted, and NaN is not replaced as it is in the size
  // and tracking setters.
  m_record.baselineShift = value;
}
void ElementFormatObject::setColor(uint32_t value) {
  checkUnlocked();
  m_record.color = value;
}
void ElementFormatObject::setFontSize(double value) {
  checkUnlocked();
  // NaN is not below 0, so it passes this test and becomes 0 in the next line; -1 throws and the
  // old size stays.
  if (value < 0) playerToplevelOf(this)->throwArgumentError(kParametersInvalidError);
  m_record.fontSize = zeroForNaN(value);
}
void ElementFormatObject::setTrackingLeft(double value) {
  checkUnlocked();
  // Negative tracking is accepted; only NaN is replaced, by 0.
  m_record.trackingLeft = zeroForNaN(value);
}
void ElementFormatObject::setTrackingRight(double value) {
  checkUnlocked();
  m_record.trackingRight = zeroForNaN(value);
}

String* ElementFormatObject::locale() { return classic::newStringFromRep16(core(), m_locale); }
void ElementFormatObject::setLocale(String* value) {
  checkUnlocked();
  storeText(this, &m_locale, &m_record.locale, "locale", value);
}

void ElementFormatObject::setFontDescription(ScriptObject* value) {
  checkUnlocked();
  PlayerToplevel* top = playerToplevelOf(this);
  top->checkNullArgument(value ? value->asAtom() : kNullObjectAtom, "fontDescription");
  // The declared parameter type lets only FontDescriptions through.
  auto* description = static_cast<FontDescriptionObject*>(value);
  // The counted reference keeps the description alive for as long as the record points into it. It
  // has to be replaced together with the pointer set in the next line.
  gc::writeBarrierRC(&m_fontDescription, description);
  m_record.fontDescriptionRecord = &description->record();
  // The record is shared, not copied, so the description is locked to stop later edits from
  // changing this format. The test is needed because setLocked throws on a locked object: without
  // it, a description already used by one format could not be given to a second.
  if (!description->isLocked()) description->setLocked(true);
}

void ElementFormatObject::setLocked(AotBool value) {
  checkUnlocked();
  m_locked = value != 0;
}

ScriptObject* ElementFormatClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<ElementFormatObject>(ivtable, ivtable, prototype);
}

}  // namespace velmora

namespace velmora {

// Collects all values in font units first and writes out only after the last call has succeeded,
// so on failure out keeps what it held. The status is tested after each call so that the first
// failure is the one reported.
bool measureFontMetrics(cts::ZVS_FCM_Font_* font, double size, FontMetricsValues& out, cts::Status& status) {
  status = 0;
  // Held as a double so that the divisions of the integer metrics below keep their fractions.
  const double unitsPerEm = cts::FCM_GetUnitsPerEm(status, font);
  if (status != 0) return false;
  int32_t strikePosition = 0, strikeSize = 0, underlinePosition = 0, underlineSize = 0;
  int32_t verticalBottom = 0, horizontalBottom = 0, verticalTop = 0, horizontalTop = 0;
  int32_t sub[4] = {}, super[4] = {};  // x size, y size, x offset, y offset
  cts::FCM_GetStrikeout(status, font, &strikePosition, &strikeSize);
  if (status != 0) return false;
  cts::FCM_GetUnderline(status, font, &underlinePosition, &underlineSize);
  if (status != 0) return false;
  cts::FCM_GetIdeographicBaselines(status, font, &verticalBottom, &horizontalBottom, &verticalTop,
                                   &horizontalTop);
  if (status != 0) return false;
  cts::FCM_GetSubscript(status, font, &sub[0], &sub[1], &sub[2], &sub[3]);
  if (status != 0) return false;
  cts::FCM_GetSuperscript(status, font, &super[0], &super[1], &super[2], &super[3]);
  if (status != 0) return false;
  // Pixels per font unit: at size 10 with 1000 units per em the scale is 0.01.
  const double scale = size / unitsPerEm;
  out.emBox[0] = verticalBottom * scale;
  // Font units grow upward and the box's y grows downward, hence the sign. With a horizontal top
  // of 880, a bottom of -120 and a scale of 0.01, y is -8.8 and the height is 10.
  out.emBox[1] = -horizontalTop * scale;
  out.emBox[2] = (verticalTop - verticalBottom) * scale;
  out.emBox[3] = (horizontalTop - horizontalBottom) * scale;
  // Negated for the same reason: a strike line above the baseline gets a negative offset, so a
  // position of 300 at a scale of 0.01 gives -3. The thickness keeps its sign.
  out.strikethroughOffset = -strikePosition * scale;
  out.strikethroughThickness = strikeSize * scale;
  out.underlineOffset = -underlinePosition * scale;
  out.underlineThickness = underlineSize * scale;
  // Only the y size and y offset are used, and they are divided by the em instead of scaled, so
  // these four values do not depend on the size. A superscript offset of 350 in 1000 units gives
  // -0.35.
  out.subscriptOffset = sub[3] / unitsPerEm;
  out.subscriptScale = sub[1] / unitsPerEm;
  out.superscriptOffset = -super[3] / unitsPerEm;
  out.superscriptScale = super[1] / unitsPerEm;
  return true;
}

ScriptObject* ElementFormatObject::getFontMetrics() {
  PlayerToplevel* top = playerToplevelOf(this);
  PlayerAvmCore* core = PlayerAvmCore::of(top->core());
  TextFontSeams* seams = core->operations().textFonts(*core);
  cts::CoreServicesSlot* slot = seams ? seams->coreServicesSlot() : nullptr;
  ToplevelLayoutErrors errors(top);
  // A host without a layout core has no font to measure.
  if (!slot) {
    cts::raiseLayoutError(cts::failureCode(0, cts::kDeviceFontsComponent, cts::kNotFound), errors);
    return nullptr;
  }
  // Plain numbers that outlive the lock scope: measuring happens inside it, and the script objects
  // are built from them after it ends.
  FontMetricsValues values;
  cts::Status status = 0;
  {
    cts::CoreLockScope lock(slot->lock());
    cts::CoreServices* services = seams->coreServices();
    if (!services || !services->fontCache)
      status = cts::failureCode(0, cts::kDeviceFontsComponent, cts::kOutOfMemory);
    // The status test guards the dereference: when the services or the font cache are absent,
    // status is already set and the resolver is not called.
    cts::ZVS_FCM_Font_* font =
        status == 0 ? resolveLayoutFont(*services, top, m_record.fontDescriptionRecord) : nullptr;
    // A null font without a status of its own is turned into a failure here, so the measuring
    // below only ever gets a real font.
    if (status == 0 && !font) status = cts::failureCode(0, cts::kDeviceFontsComponent, cts::kOutOfMemory);
    // The returned bool is not needed, because a failure is also left in status, which is tested
    // once the lock is released.
    if (status == 0) measureFontMetrics(font, m_record.fontSize, values, status);
  }
  // Raised outside the lock: the raise throws.
  if (status != 0) {
    cts::raiseLayoutError(status, errors);
    return nullptr;
  }
  ScriptObject* emBox =
      top->constructWithSignature(top->getClassById(abc::player::cls::Rectangle), values.emBox[0],
                                  values.emBox[1], values.emBox[2], values.emBox[3]);
  // The arguments are matched by position, so their order has to stay that of the FontMetrics
  // constructor, with the em box first.
  return top->constructWithSignature(
      top->getClassById(abc::player::cls::FontMetrics), emBox, values.strikethroughOffset,
      values.strikethroughThickness, values.underlineOffset, values.underlineThickness,
      values.subscriptOffset, values.subscriptScale, values.superscriptOffset, values.superscriptScale);
}

}  // namespace velmora
