// The classic TextField natives (see the header): the dispatch from a
// TextField object through its timeline to the RichEdit, the property
// table, the format and replacement methods, and field creation.
#include "textfields/ClassicTextField.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "player/core/PlayerMovies.h"
#include "classic/calls/ClassicCalls.h"
#include "classic/calls/FilterScriptArrays.h"
#include "classic/natives/ClassicDisplay.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/NativeConversions.h"
#include "classic/values/ScriptObject.h"
#include "classic/values/StringRep16.h"
#include "player/display/DisplayRoles.h"
#include "player/runtime/ZVGlobals.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "textfields/CSMSettings.h"
#include "textfields/ClassicTextFormat.h"
#include "textfields/ClassicTextSide.h"
#include "textfields/RichEdit.h"
#include "textfields/StyleSheet.h"
#include "textfields/TextFormatRecord.h"

namespace text {

namespace {

using classic::ClassicCalls;
using classic::ClassicNativeCall;
using classic::ClassicPlayerServices;
using classic::ScriptAtom;
using classic::ScriptObject;

// Set by the constructor and checked in classicTextFieldNative before the object is asked for its
// timeline.
constexpr uint8_t kTextFieldKind = 2;

// The order of the names is the numbering of the accessors. Registered from index 1, the name at
// position n, counted from zero, has getter 2n + 1 and setter 2n + 2: scroll is 1 and 2, autoSize
// 13 and 14, styleSheet 59 and 60. A name inserted in the middle would shift every later case in
// runGetter, runSetter and kFlagProperties. The last explicit zero and the literal's own
// terminator leave an empty name at the end.
constexpr char kAccessors[] =
    "scroll\0maxscroll\0borderColor\0backgroundColor\0textColor\0tabIndex\0autoSize\0text\0type\0htmlText\0"
    "variable\0hscroll\0maxhscroll\0maxChars\0embedFonts\0html\0border\0background\0wordWrap\0password\0"
    "multiline\0selectable\0length\0bottomScroll\0textWidth\0textHeight\0restrict\0condenseWhite\0"
    "mouseWheelEnabled\0styleSheet\0";

// In these tables the position of a name is the value it stands for, and entry 0 is also what the
// getters answer for a value out of range. The exception is the anti-alias table, whose positions
// runSetting maps to constants.
constexpr const char* kAutoSizeNames[] = {"none", "left", "center", "right"};
constexpr const char* kGridFitNames[] = {"none", "pixel", "subpixel"};
constexpr const char* kAntiAliasNames[] = {"normal", "advanced"};
constexpr int32_t kThicknessLimit = 200;
constexpr int32_t kSharpnessLimit = 400;
// Fields at depths from 16384 below this limit are the script's to remove.
constexpr int32_t kRemovableLimitVersion9 = 0x7EFFFFF0;
// The limit is 1048576 above the base depth of 16384, so up to version 8 script depths 0 to
// 1048575 can be removed.
constexpr int32_t kRemovableLimitVersion8 = 0x104000;

// The flag properties (getters 29 to 43): the getter's index, the bit, and
// whether the property reads the bit inverted (selectable).
struct FlagProperty {
  // The matching setter is this index plus one, which is how runSetter searches the same table.
  int32_t getter;
  uint32_t bit;
  bool inverted;
};
// Both accessors look here before their switch, so these indices have no case there.
constexpr FlagProperty kFlagProperties[] = {
    {29, kEditUseOutlines, false}, {31, kEditHtml, false},     {33, kEditBorder, false},
    {35, kEditBackground, false},  {37, kEditWordWrap, false}, {39, kEditPassword, false},
    {41, kEditMultiline, false},   {43, kEditNoSelect, true},
};

// The sizes are compared first because std::equal reads as many characters of b as a has. The
// casts are needed because tolower is undefined for negative char values, which bytes above 127
// can be.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The field a call works on: the TextField object, its timeline's display
// object and that object's RichEdit.
struct FieldCall {
  // Built by classicTextFieldNative, which goes on only when a field was found. The getters,
  // setters and methods therefore use display and field without testing them. The pointers are
  // borrowed for the length of one call.
  ClassicNativeCall& call;
  ClassicTextSide& side;
  ScriptObject* object = nullptr;
  player::ScriptThread* timeline = nullptr;
  player::SObject* display = nullptr;
  RichEdit* field = nullptr;

  ClassicCalls& calls() const { return call.player->calls(); }
  ClassicPlayerServices& services() const { return call.player->services(); }
  // The version of the running code, which can differ from that of the movie the field belongs to,
  // given by fieldVersion. Each property picks one of the two deliberately, so they are not
  // interchangeable.
  int32_t runningVersion() const { return side.effectiveMovieVersion(); }
  int32_t fieldVersion() const { return field->movieVersion(); }
  void redraw() const { display->invalidate(player::kChanged); }
  // The first argument's text (systemNew), null when it has none.
  char* newText(int32_t i = 0) const { return calls().atomToNewText(call.arg(i)); }
  void answerText(const char* text, int32_t version) const {
    ScriptAtom::initStringFromText(call.result, services(), text, version);
  }
  void answerNumber(double value) const { ScriptAtom::setNumber(call.result, value, services()); }
};

// A pixel length of the field's twips, through its device matrix when it
// lays out in device metrics, toward zero.
double fieldPixels(RichEdit* field, int32_t twips) {
  // The matrix and the bound variable are brought up to date before the conversion, which depends
  // on the field's current scale.
  field->updateDeviceMatrix();
  field->updateFromVariable();
  return std::trunc(field->twipsToPixels(twips));
}

// A setting clamped to ±limit for fields of version 9 and above (NaN passes).
float clampedSetting(double value, int32_t limit, int32_t fieldVersion) {
  // With a limit of 200, a value of 250 becomes 200 and -250 becomes -200 in a version 9 field; a
  // version 8 field keeps both as given.
  if (fieldVersion > 8) {
    if (value < -limit) value = -limit;
    if (value > limit) value = limit;
  }
  return float(value);
}

// A property without an answer leaves call.result as it was: a tab index that is not set, a field
// without a classic sheet, and the indices that fall to the default case.
void runGetter(const FieldCall& f, int32_t index) {
  RichEdit* field = f.field;
  for (const FlagProperty& flag : kFlagProperties) {
    if (flag.getter != index) continue;
    const bool set = (field->flags() & flag.bit) != 0;
    // The comparison flips the bit for inverted properties. With kEditNoSelect set, selectable is
    // true != true, so false; with the bit clear it reads true.
    ScriptAtom::setBoolean(f.call.result, set != flag.inverted);
    return;
  }
  switch (index) {
    case 1:
      // The field counts lines from 0 and script from 1. Setter 2 takes the 1 off again.
      f.answerNumber(field->scrollV() + 1);
      break;
    case 3:
      f.answerNumber(field->maxTopLine() + 1);
      break;
    case 5:
      // The mask drops the top byte, so script sees 24 bits: a word of 0xFF3366CC is answered as
      // 0x3366CC.
      f.answerNumber(field->borderColor().word() & 0xFFFFFFu);
      break;
    case 7:
      f.answerNumber(field->backgroundColor().word() & 0xFFFFFFu);
      break;
    case 9:
      // This is the colour of the field's default format; ranges of text with a colour of their
      // own do not affect it.
      f.answerNumber(field->defaultCharFormat()->color.word() & 0xFFFFFFu);
      break;
    case 11:
      if (f.display->props().tabIndex != -1) f.answerNumber(f.display->props().tabIndex);
      break;
    case 13: {
      const int32_t mode = field->geometry().autoSize();
      // The range test keeps an unexpected mode from reading past the name table.
      f.answerText(kAutoSizeNames[mode >= 0 && mode < 4 ? mode : 0], f.runningVersion());
      break;
    }
    case 15:
      f.answerText(field->getTextBytes(0, field->textLength(), "\r").c_str(), f.fieldVersion());
      break;
    case 17:
      f.answerText(field->flags() & kEditReadOnly ? "dynamic" : "input", f.runningVersion());
      break;
    case 19: {
      const player::PlumoString html = field->getHtmlText();
      f.answerText(html.c_str() ? html.c_str() : "", f.fieldVersion());
      break;
    }
    case 21: {
      const player::PlumoString& name = field->binding().variableName();
      // A field without a variable answers null rather than an empty name.
      if (!name.c_str() || !*name.c_str()) ScriptAtom::setNull(f.call.result);
      else f.answerText(name.c_str(), f.fieldVersion());
      break;
    }
    case 23:
      // From version 9 script works with horizontal scroll in pixels; older code gets the field's
      // stored value unconverted. Setter 24 makes the same split, so a value read can be written
      // back in the same unit.
      if (f.runningVersion() >= 9) f.answerNumber(fieldPixels(field, field->scrollH()));
      else f.answerNumber(field->scrollH());
      break;
    case 25:
      if (f.runningVersion() >= 9) f.answerNumber(fieldPixels(field, field->maxScrollH()));
      else f.answerNumber(field->maxScrollH());
      break;
    case 27:
      // Zero is the stored form of no limit and is shown to script as null; setter 28 turns null
      // back into zero.
      if (field->restriction().maxChars() == 0) ScriptAtom::setNull(f.call.result);
      else f.answerNumber(field->restriction().maxChars());
      break;
    case 45:
      f.answerNumber(field->textLength());
      break;
    case 47:
      f.answerNumber(field->scrollV() + std::max(field->visibleLineCount(), 1));
      break;
    case 49:
      f.answerNumber(fieldPixels(field, field->textWidth()));
      break;
    case 51:
      f.answerNumber(fieldPixels(field, field->textHeight()));
      break;
    case 53:
      // No restriction and an empty restriction are different states: the first answers null, the
      // second an empty string.
      if (!field->restriction().isSet()) ScriptAtom::setNull(f.call.result);
      else
        f.answerText(field->restriction().pattern().c_str() ? field->restriction().pattern().c_str() : "",
                     f.runningVersion());
      break;
    case 55:
      ScriptAtom::setBoolean(f.call.result, field->condenseWhite());
      break;
    case 59: {
      // A sheet that is not a classic one fails the cast, and the property then answers nothing.
      auto* sheet = dynamic_cast<ClassicStyleSheetImpl*>(field->getStyleSheet());
      if (ScriptObject* object = sheet ? sheet->sheetObject() : nullptr)
        ScriptAtom::setObject(f.call.result, object, f.services());
      break;
    }
    default:
      break;  // 57 mouseWheelEnabled answers nothing
  }
}

void setFlag(const FieldCall& f, uint32_t bit, bool on) {
  RichEdit* field = f.field;
  const bool was = (field->flags() & bit) != 0;
  field->setFlags(on ? field->flags() | bit : field->flags() & ~bit);
  // Word wrap changes where lines break, so the layout is discarded, but only on a real change.
  // Setting the same value again costs just the redraw.
  if (bit == kEditWordWrap && was != on) field->invalidateLayout();
  f.redraw();
}

// The caller has already converted the first argument: v is its integer and c its colour. Cases
// that need a text or a boolean convert the argument again themselves.
void runSetter(const FieldCall& f, int32_t index, int32_t v, player::SRGB c) {
  RichEdit* field = f.field;
  // Without an argument v is 0, so scroll and hscroll go to the start, and the colours get the
  // zero word.
  const ClassicNativeCall& call = f.call;
  // Only scroll, hscroll and the colours act without an argument.
  const bool argumentless = index == 2 || index == 6 || index == 8 || index == 10 || index == 24;
  if (call.argc < 1 && !argumentless) return;
  for (const FlagProperty& flag : kFlagProperties) {
    if (flag.getter + 1 != index) continue;
    // The inverse of the getter's comparison: selectable = true gives true != true, so
    // kEditNoSelect is cleared.
    const bool value = f.calls().atomToBoolean(call.arg(0));
    setFlag(f, flag.bit, value != flag.inverted);
    return;
  }
  switch (index) {
    case 2:
      // Takes the one-based line to a zero-based one within the field's range. With a maxTopLine
      // of 10, 5 becomes 4, 50 becomes 10 and -3 becomes 0.
      field->setScrollV(v == 0 ? 0 : std::max(std::min(v - 1, field->maxTopLine()), 0));
      f.redraw();
      break;
    case 6:
      field->setBorderColor(c), f.redraw();
      break;
    case 8:
      field->setBackgroundColor(c), f.redraw();
      break;
    case 10:
      field->setTextColor(c), f.redraw();
      break;
    case 12:
      // Undefined and null store -1, the value for which getter 11 answers nothing.
      f.display->setTabIndex(isUndefinedOrNull(call.arg(0)) ? -1 : v);
      break;
    case 14: {
      // Mode 0 is the fallback, so a name that matches no entry turns auto-sizing off instead of
      // keeping the old mode.
      int32_t mode = 0;
      const ScriptAtom& value = call.arg(0);
      if (value.kind() == classic::kAtomFalse) {
        // A boolean is accepted in place of a name: true means "left" and false means "none".
        mode = value.booleanValue() ? 1 : 0;
      } else {
        classic::NativeText text(f.newText());
        const std::string_view name = text.text ? text.text : "";
        for (int32_t m = 1; m < 4; ++m)
          if (equalsIgnoringCase(name, kAutoSizeNames[m])) mode = m;
      }
      field->setAutoSize(mode);
      f.redraw();
      break;
    }
    case 16: {
      classic::NativeText text(f.newText());
      // A value that is no string and has no text leaves the field alone, while a string without
      // text empties it.
      if (!text.text && !classic::isStringKind(call.arg(0))) break;
      field->setText(text.text ? text.text : "", false);
      // The new text is written to the bound variable as well; otherwise the next read of the
      // variable would bring the old text back.
      field->writeVariable();
      f.redraw();
      break;
    }
    case 18: {
      classic::NativeText text(f.newText());
      const std::string_view type = text.text ? text.text : "";
      if (equalsIgnoringCase(type, "dynamic")) field->addFlags(kEditReadOnly);
      else if (equalsIgnoringCase(type, "input")) field->clearFlags(kEditReadOnly);
      else break;
      f.redraw();
      break;
    }
    case 20: {
      classic::NativeText text(f.newText());
      field->setText(text.text ? text.text : "", true);
      f.redraw();
      break;
    }
    case 22: {
      if (isUndefinedOrNull(call.arg(0))) {
        // Undefined and null unbind the field; they must be caught before the conversion to text,
        // which could make a variable name of them.
        field->setVariableName("");
      } else {
        classic::NativeText text(f.newText());
        field->setVariableName(text.text ? text.text : "");
      }
      f.redraw();
      break;
    }
    case 24: {
      // Records on the field that the horizontal scroll was set, in both version branches.
      field->addFlags(kEditScrollHSet);
      if (f.runningVersion() >= 9) {
        field->updateDeviceMatrix();
        field->updateFromVariable();
        // The point (v pixels, 0) in device twips, unless the field draws
        // its own glyphs.
        const double twips = double(v) * 20;
        const player::MATRIX& m = field->deviceMatrix();
        // The length of the transformed vector is what counts. For v = 10 the point is 200 twips;
        // with a = 2 and b = 0 in the matrix the scroll is 400, and with embedded fonts it stays
        // 200. Since it is a length, -10 scrolls as far as 10.
        const double length = field->embedFonts()
                                  ? std::abs(twips)
                                  : std::hypot(twips * player::matrixGetA(m), twips * player::matrixGetB(m));
        field->setScrollH(classic::truncateSaturated(length));
      } else {
        field->setScrollH(v);
      }
      f.redraw();
      break;
    }
    case 28:
      field->restriction().setMaxChars(isUndefinedOrNull(call.arg(0)) ? 0 : v);
      f.redraw();
      break;
    case 54: {
      if (isUndefinedOrNull(call.arg(0))) {
        // Removes the restriction altogether, which an empty pattern does not do: that one is
        // stored and read back as a string.
        field->restriction().unset();
        break;
      }
      classic::NativeText text(f.newText());
      field->setRestrict(text.text ? text.text : "");
      break;
    }
    case 56:
      field->setCondenseWhite(f.calls().atomToBoolean(call.arg(0)));
      break;
    case 60: {
      // Anything but an object (a timeline's handle too) detaches the
      // sheet; an object becomes the field's sheet, its HTML parsed again.
      const ScriptAtom& value = call.arg(0);
      ScriptObject* sheet = value.kind() == classic::kAtomObject ? classic::objectOfAtom(value) : nullptr;
      if (!sheet) {
        if (field->hasStyleSheet()) field->setStyleSheet(nullptr);
        break;
      }
      auto* current = dynamic_cast<ClassicStyleSheetImpl*>(field->getStyleSheet());
      // Setting the object that is already attached reuses its sheet instead of wrapping the
      // object again. The sheet still goes through setStyleSheet, which is what applies rules the
      // script has changed since.
      if (!current || current->sheetObject() != sheet)
        current = ClassicStyleSheetImpl::create(f.services(), sheet);
      field->setStyleSheet(current);
      break;
    }
    default:
      break;  // read-only properties; 58 mouseWheelEnabled
  }
}

// Settings 300 to 307 on the display object's CSM settings, 308 and 309 on
// its filters.
void runSetting(const FieldCall& f, int32_t index) {
  // The filter indices are handled before ensureCSMSettings, so that using filters does not bring
  // text settings into being on the display object.
  if (index == 308) {
    classic::nodeFiltersToScriptArray(f.call.result, f.display, f.calls(), f.call.player->seams(),
                                      f.call.timeline);
    return;
  }
  if (index == 309) {
    if (f.call.argc > 0) classic::setNodeFiltersFromScriptArray(f.display, f.call.arg(0));
    return;
  }
  CSMSettings* settings = ensureCSMSettings(f.display);
  if (!settings) return;
  // Names match by exact case here, unlike those of autoSize and type. An argument without text or
  // with an unknown name gives -1, which store ignores.
  const auto matchName = [&](const char* const* names, int32_t count) {
    classic::NativeText text(f.newText());
    if (!text.text) return -1;
    for (int32_t i = 0; i < count; ++i)
      if (std::strcmp(text.text, names[i]) == 0) return i;
    return -1;
  };
  // An unknown name or an unchanged value ends here without work. A real change needs a new layout
  // besides the redraw, since these settings can alter the text's metrics.
  const auto store = [&](int32_t* slot, int32_t value) {
    if (value < 0 || value == *slot) return;
    *slot = value;
    f.redraw();
    f.field->relayout(0, 0);
  };
  switch (index) {
    case 300: {
      const int32_t type = settings->gridFitType;
      f.answerText(kGridFitNames[type >= 0 && type < 3 ? type : 0], f.runningVersion());
      break;
    }
    case 301:
      if (f.call.argc > 0) store(&settings->gridFitType, matchName(kGridFitNames, 3));
      break;
    case 302:
      f.answerText(kAntiAliasNames[settings->antiAliasType == kAntiAliasAdvanced ? 1 : 0],
                   f.runningVersion());
      break;
    case 303:
      if (f.call.argc > 0) {
        const int32_t type = matchName(kAntiAliasNames, 2);
        // The table position is translated to the stored constant, and no match stays -1 so that
        // store leaves the setting alone.
        store(&settings->antiAliasType, type == 1 ? kAntiAliasAdvanced : type == 0 ? kAntiAliasNormal : -1);
      }
      break;
    case 304:
      f.answerNumber(settings->thickness);
      break;
    case 305:
      if (f.call.argc > 0) {
        // The clamp follows the version of the field's own movie, not of the running code.
        // Thickness and sharpness ask for a redraw only, without the new layout that store
        // requests.
        settings->thickness =
            clampedSetting(f.calls().atomToNumber(f.call.arg(0)), kThicknessLimit, f.fieldVersion());
        f.redraw();
      }
      break;
    case 306:
      f.answerNumber(settings->sharpness);
      break;
    case 307:
      if (f.call.argc > 0) {
        settings->sharpness =
            clampedSetting(f.calls().atomToNumber(f.call.arg(0)), kSharpnessLimit, f.fieldVersion());
        f.redraw();
      }
      break;
    default:
      break;
  }
}

// A new TextFormat object whose record the caller filled, of the global
// TextFormat class when there is one; the record is let go when no object
// could be made.
void answerTextFormat(const FieldCall& f, TextFormatRecord* record) {
  classic::ClassicNatives& natives = *f.call.player;
  ScriptObject* object = natives.newPlainObject();
  if (!object) return;
  ScriptAtom::setObject(f.call.result, object, f.services());
  natives.setInstanceOfGlobalClass(object, "TextFormat", false);
  initClassicTextFormatObject(object, &f.side);
  object->setNativeData(record);
}

// The record of a TextFormat argument, null for any other value.
TextFormatRecord* formatRecordOf(const FieldCall& f, const ScriptAtom& value) {
  ScriptObject* object = f.calls().toObject(value);
  // The kind has to be checked before the cast: native data carries no type of its own, and
  // another kind of object may keep something else there.
  if (!object || object->kind() != kClassicTextFormatKind) return nullptr;
  return static_cast<TextFormatRecord*>(object->nativeData());
}

// Methods that change text or formats do nothing while a style sheet is attached, because the
// sheet then decides the formats. The reading methods and the depth methods work either way.
void runMethod(const FieldCall& f, int32_t index) {
  RichEdit* field = f.field;
  ClassicNativeCall& call = f.call;
  ClassicCalls& calls = f.calls();
  switch (index) {
    case 100: {
      if (field->hasStyleSheet() || call.argc < 1) return;
      classic::NativeText text(f.newText());
      if (!text.text) return;
      field->setTextFromBytes(text.text, false);
      f.redraw();
      return;
    }
    case 101:
    case 104: {
      TextFormatRecord* record = TextFormatRecord::create(f.services());
      if (index == 104) {
        record->setFromFieldDefaults(field);
      } else {
        // Without arguments the range is the whole text. One argument n means the single character
        // from n to n + 1, so 3 covers 3 to 4; with two or more, the first two are the begin and
        // the end.
        int32_t begin = 0, end = field->textLength();
        if (call.argc == 1) {
          begin = classic::nativeInteger(calls, call.arg(0));
          end = begin + 1;
        } else if (call.argc >= 2) {
          begin = classic::nativeInteger(calls, call.arg(0));
          end = classic::nativeInteger(calls, call.arg(1));
        }
        record->setFromRange(field, begin, end);
      }
      answerTextFormat(f, record);
      return;
    }
    case 102:
    case 105: {
      if (field->hasStyleSheet() || call.argc < 1) return;
      // The two methods differ only in the range used when a single argument is given: 102 formats
      // the whole text, and 105 uses -1, -1, the mark for the format of text still to come.
      int32_t begin = index == 102 ? 0 : -1, end = index == 102 ? field->textLength() : -1;
      int32_t formatAt = 0;
      // The format is the last argument of the forms with two and three, so its position moves
      // with the count. A call with (5, format) formats 5 to 6, and (5, 9, format) formats 5 to 9.
      if (call.argc == 2) {
        begin = classic::nativeInteger(calls, call.arg(0));
        end = begin + 1;
        formatAt = 1;
      } else if (call.argc >= 3) {
        begin = classic::nativeInteger(calls, call.arg(0));
        end = classic::nativeInteger(calls, call.arg(1));
        formatAt = 2;
      }
      TextFormatRecord* record = formatRecordOf(f, call.arg(formatAt));
      if (!record) return;
      // An explicit range of -1, -1 is caught here too, whichever of the two methods it came from.
      // New text changes nothing on screen, so there is no redraw.
      if (begin == -1 && end == -1) {
        record->applyToNewText(field);
        return;
      }
      record->applyToRange(field, begin, end);
      field->updateDeviceMatrix();
      f.redraw();
      return;
    }
    case 103: {
      const int32_t depth = f.display->depth();
      const int32_t limit = f.runningVersion() >= 9 ? kRemovableLimitVersion9 : kRemovableLimitVersion8;
      player::DisplayList* list = f.side.display()->displayList();
      // Fields the timeline placed below the script's base depth stay, as do those at or above the
      // limit. The field may be gone after the removal, so nothing of it is used afterwards.
      if (list && depth > kScriptFieldDepthBase - 1 && depth < limit)
        list->removeObjectAtDepth(f.display->parent(), depth);
      return;
    }
    case 106:
      // Undoes the offset createClassicTextField adds, so script reads back the depth it passed.
      f.answerNumber(f.display->depth() - kScriptFieldDepthBase);
      return;
    case 107: {
      if (field->hasStyleSheet() || call.argc < 3) return;
      const int32_t begin = classic::nativeInteger(calls, call.arg(0));
      const int32_t end = classic::nativeInteger(calls, call.arg(1));
      // Equal ends are allowed and insert text without removing any. Reversed or negative ranges
      // are ignored.
      if (begin > end || begin < 0 || end < 0) return;
      classic::NativeText text(f.newText(2));
      if (!text.text) return;
      // The replacement works through the selection: the range is selected, the text goes in over
      // it, and the old selection is put back. The old positions are restored as numbers, not
      // shifted by the change in length.
      const int32_t keptStart = field->selection().low();
      const int32_t keptEnd = field->selection().high();
      field->setSelection(begin, end, 0);
      field->setTextFromBytes(text.text, false);
      field->setSelection(keptStart, keptEnd, 0);
      f.redraw();
      return;
    }
    default:
      return;
  }
}

// The movie whose dictionary holds the script-made fields' character: the
// timeline's, or for a movie of version 6 and below the root movie unless
// that is an ActionScript 3 movie.
player::ScriptPlayer* scriptFieldMovie(const classic::ClassicDisplay& display,
                                       player::ScriptThread* timeline) {
  // Placement by script needs a character in some movie's dictionary, and this choice decides
  // which movie the new field's character belongs to. A timeline without a movie falls back to the
  // root.
  player::ScriptPlayer* movie = timeline ? timeline->movie() : nullptr;
  player::ScriptPlayer* root = display.rootMovie();
  if (movie && movie->movieVersion() <= 6 && root && !root->isActionScript3) movie = root;
  return movie ? movie : root;
}

// Method 201: the device's font families in a new array, which stays
// empty for code the platform keeps from listing device fonts.
void answerFontNames(ClassicNativeCall& call, ClassicTextSide& side) {
  classic::ClassicNatives& natives = *call.player;
  ScriptObject* array = natives.newArray();
  if (!array) return;
  // The array is answered before the permission check, so code that may not list fonts gets an
  // empty array rather than no value.
  ScriptAtom::setObject(call.result, array, natives.services());
  const classic::ClassicDisplay* display = side.display();
  if (display && display->globals &&
      display->globals->fontFlagForNonApplicationContent(natives.services().currentSecurityContext()))
    return;
  int32_t k = 0;
  for (const std::string& name : side.deviceFontNames()) {
    ScriptAtom value;
    // The names are UTF-8, so they are converted with version 8 rules whatever the version of the
    // calling movie.
    ScriptAtom::initStringFromText(value, natives.services(), name.c_str(), 8);
    array->setElement(k++, value);
    ScriptAtom::setUndefined(value);
  }
}

}  // namespace

// All script-made fields of a movie share one character: the first call creates it and later calls
// find it under its reserved number. It has no definition data, so what sets one field apart is
// set on the field after placement.
player::CharacterDefinition* scriptFieldCharacter(player::ScriptPlayer* movie) {
  if (!movie) return nullptr;
  if (player::CharacterDefinition* found = movie->findCharacter(kScriptFieldCharacter)) return found;
  player::CharacterDefinition* made = movie->createCharacter(kScriptFieldCharacter);
  if (!made) return nullptr;
  made->kind = player::kEditTextCharacter;
  made->data = nullptr;
  made->dataLength = 0;
  return made;
}

// Shared by createTextField and the measuring of text extents. Null means that no field was
// placed, so callers test the result before they use it.
player::SObject* placeScriptField(const classic::ClassicDisplay& display, player::ScriptThread* timeline,
                                  player::SObject* parent, int32_t depth, uintptr_t name,
                                  bool parentClipDepth) {
  player::DisplayList* list = display.displayList();
  player::CharacterDefinition* character = scriptFieldCharacter(scriptFieldMovie(display, timeline));
  if (!list || !parent || !character) return nullptr;
  player::PlaceObjectRecord record;
  record.character = character;
  record.depth = depth;
  record.name = name;
  player::matrixSetIdentity(&record.matrix, nullptr);
  record.flags = player::kPlaceHasCharacter | player::kPlaceHasName | player::kPlaceByScript;
  // The clip depth is passed on only when the caller asks for it and the parent has one. The text
  // measurement passes false.
  if (parentClipDepth && parent->props().clipDepth != 0) {
    record.flags |= player::kPlaceHasClipDepth;
    record.clipDepth = uint16_t(parent->props().clipDepth);
  }
  // Whatever stands at the depth is removed first, so a new field takes the place of an earlier
  // one there.
  list->removeObjectAtDepth(parent, depth);
  return list->placeObject(parent, record);
}

void createClassicTextField(ClassicNativeCall& call, ClassicTextSide& side) {
  if (!side.display()) return;
  const classic::ClassicDisplay& display = *side.display();
  player::ScriptThread* timeline = ScriptAtom::toScriptThread(call.thisValue);
  player::SObject* clip = timeline ? display.movies.timelineObject(timeline) : nullptr;
  // All six arguments are required: name, depth, x, y, width and height. With fewer, nothing is
  // created.
  if (!clip || call.argc < 6) return;
  ClassicCalls& calls = call.player->calls();
  classic::NativeText nameText(calls.atomToNewText(call.arg(0)));
  if (!nameText.text || !*nameText.text) return;
  int32_t values[5];
  for (int32_t i = 0; i < 5; ++i) values[i] = classic::nativeInteger(calls, call.arg(i + 1));
  const int32_t depth = values[0], x = values[1], y = values[2], width = values[3], height = values[4];
  // Script depths start above those of the timeline's own content, so the base is added here and
  // taken off again by method 106.
  player::SObject* made = placeScriptField(display, timeline, clip, depth + kScriptFieldDepthBase,
                                           display.naming.makeNameAtom(nameText.text), true);
  RichEdit* field = made ? made->props().textEditor : nullptr;
  if (!field) return;
  // A new field starts out read-only, which script reads as the type "dynamic".
  field->addFlags(kEditReadOnly);
  player::SRECT bounds = field->applyAutoSize();
  // The rectangle lists both x bounds, then both y bounds, in twips: a width of 100 and a height
  // of 22 give {0, 2000, 0, 440}. It replaces the rectangle from the auto-size step, which was
  // called for its effect on the field.
  bounds = {0, classic::truncateSaturated(double(width) * 20), 0,
            classic::truncateSaturated(double(height) * 20)};
  field->setBounds(bounds);
  field->invalidateLayout();
  // The field was placed with the identity matrix, so only the position is left to set: x = 10
  // becomes 200 twips. The box itself starts at 0, 0.
  player::MATRIX m = made->matrix();
  m.tx = classic::truncateSaturated(double(x) * 20);
  m.ty = classic::truncateSaturated(double(y) * 20);
  made->setMatrix(m);
  made->invalidate(player::kChanged);
  // Only timelines of movies above version 7 get the new field back as a value; for older ones the
  // call answers nothing.
  if (timeline->movie() && timeline->movie()->movieVersion() > 7 && made->timeline())
    ScriptAtom::initHandle(call.result, call.player->services(), made->timeline());
}

// Entry for all field natives. It finds the field behind the object, converts the first argument
// once, refreshes the text from a bound variable, and then hands over by index: 1 to 60 are
// properties, 100 to 107 methods and 300 to 309 settings.
void classicTextFieldNative(ClassicNativeCall& call, ClassicTextSide& side) {
  const int32_t index = call.methodIndex;
  // Field creation and the font list come first because neither works on an existing field object.
  if (index == 200) return createClassicTextField(call, side);
  if (index == 201) return answerFontNames(call, side);
  ClassicCalls& calls = call.player->calls();
  ScriptObject* object = calls.toObject(call.thisValue);
  if (!object) return;
  // Holds the object through the conversions below, which can run script that drops other
  // references to it.
  classic::HeldAtom held;
  ScriptAtom::setObject(held.atom, object, calls.services());
  if (index == 0) {
    if (!call.isConstructing) return;
    object->addNativeAccessorList(kAccessors, classic::textFieldPropertyAccessor, 1);
    object->setKind(kTextFieldKind);
    ScriptObject* listeners = call.player->newArray();
    if (!listeners) return;
    ScriptAtom self, list;
    ScriptAtom::setObject(self, object, calls.services());
    // The field is the first entry of its own listener list, so what is broadcast to the list
    // reaches the field itself too.
    listeners->pushValue(self, 0);
    ScriptAtom::setObject(list, listeners, calls.services());
    object->setVariableNamed("_listeners", list, 3);
    ScriptAtom::setUndefined(self);
    ScriptAtom::setUndefined(list);
    return;
  }
  FieldCall f{call, side};
  f.object = object;
  // Each step of this chain gives null when the one before it failed. An object whose field has
  // left the display therefore ends at the test below, and the call does nothing.
  f.timeline = object->kind() == kTextFieldKind ? object->getScriptThread() : nullptr;
  f.display = f.timeline && side.display() ? side.display()->movies.timelineObject(f.timeline) : nullptr;
  f.field = f.display ? f.display->props().textEditor : nullptr;
  if (!f.field) return;
  int32_t v = 0;
  // The text and htmlText setters are left out because they need only the argument's text, and
  // converting an object to a number first could run script for nothing.
  if (index != 16 && index != 20 && call.argc > 0) v = classic::nativeInteger(calls, call.arg(0));
  // The low 24 bits of the integer become an opaque colour: 0x123456 gives the word 0xFF123456,
  // and -1 gives 0xFFFFFFFF.
  const player::SRGB c = player::SRGB::fromWord(0xFF000000u | (uint32_t(v) & 0xFFFFFFu));
  const player::SRGB colour = call.argc > 0 ? c : player::SRGB::fromWord(0);
  // The conversions ran script: the field is found again.
  f.field = f.display->props().textEditor;
  if (!f.field) return;
  // A bound field takes its variable's current value before the operation. Getters then see what
  // script last stored there, and a change made by a setter or method starts from it.
  if (f.field->isBound()) {
    f.field->binding().setVariableNeedsRead(true);
    f.field->updateFromVariable();
  }
  if (index >= 1 && index <= 60) {
    // Odd indices read and even ones write, as the accessor list assigns them.
    if (index % 2) runGetter(f, index);
    else runSetter(f, index, v, colour);
  } else if (index >= 100 && index <= 107) {
    runMethod(f, index);
  } else if (index >= 300 && index <= 309) {
    runSetting(f, index);
  }
}

}  // namespace text
