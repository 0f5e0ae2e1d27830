// The classic TextFormat natives (see the header): the constructor's
// positional arguments, the getters' null for an unset property and the
// setters' version rules (rounding, clamping of margins) over the
// object's TextFormatRecord.
#include "textfields/ClassicTextFormat.h"

#include <cfenv>
#include <cmath>
#include <memory>
#include <string>

#include "base/Check.h"
#include "classic/calls/ClassicCalls.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/NativeConversions.h"
#include "classic/values/ScriptObject.h"
#include "classic/values/StringRep16.h"
#include "player/core/PlayerUtilities.h"
#include "textfields/ClassicTextExtent.h"
#include "textfields/ClassicTextSide.h"
#include "textfields/TextFormatRecord.h"

namespace text {

namespace {

using classic::ScriptAtom;
using classic::ScriptObject;

// The accessor names in their method order, zero-separated and ended by an
// empty name; the older list stops before kerning.
constexpr char kAccessorsVersion8[] =
    "font\0size\0color\0url\0target\0bold\0italic\0underline\0align\0leftMargin\0rightMargin\0"
    "indent\0leading\0blockIndent\0tabStops\0bullet\0display\0kerning\0letterSpacing\0";
// The position of a name fixes its method numbers: with font at 0, position p is read by method 2p
// + 1 and written by 2p + 2, so align at 8 is 17 and 18. A name inserted anywhere but at the end
// shifts the numbers of all that follow, and the cases of runGetter and runSetter must move with
// them.
constexpr char kAccessorsVersion7[] =
    "font\0size\0color\0url\0target\0bold\0italic\0underline\0align\0leftMargin\0rightMargin\0"
    "indent\0leading\0blockIndent\0tabStops\0bullet\0display\0";

// Indexed by the record's align value in runGetter, so the order has to follow the numbers the
// record stores: 0 answers "left", 3 "justify".
constexpr const char* kAlignNames[] = {"left", "right", "center", "justify"};
// Indexed by the record's display value; the order has to agree with the kDisplay constants that
// runSetter stores.
constexpr const char* kDisplayNames[] = {"block", "inline", "none"};

// The nearest integer, a half to the even neighbour, then the modular
// 32-bit integer (NaN and the infinities 0), so no script number is out of
// range for the record.
int32_t roundedInteger(double value) {
  // std::nearbyint follows the thread's current rounding mode, so ties go to the even neighbour
  // only in this mode: 2.5 gives 2 and 3.5 gives 4.
  PLUMO_DCHECK(std::fegetround() == FE_TONEAREST);
  return int32_t(player::scriptNumberToInt32(std::nearbyint(value)));
}

// The string's units ended by a 0, as setFontName reads them.
std::u16string unitsOf(classic::StringRep16* string) {
  // A null or empty string gives an empty result, so callers can pass on a failed conversion
  // without a test of their own.
  if (!string || string->length() <= 0) return {};
  return std::u16string(string->buffer(), size_t(string->length()));
}

// The first argument in each of the forms the setters read.
struct FirstArgument {
  // False only when the call had no argument at all; an explicit undefined counts as present and
  // is told apart by isNull.
  bool present = false;
  bool boolean = false;
  int32_t integer = 0;
  double number = 0;
  // True for undefined as well as null. It stays false when there is no argument, which is why
  // runSetter tests present first.
  bool isNull = false;
  classic::StringRep16* string = nullptr;  // the argument's text, held by the atom below
  classic::HeldAtom held;
  classic::StringRep16* text() const { return string; }
};

// Makes all the conversions up front, whichever method was called, so that script run by them has
// finished before the caller fetches the record. Without an argument the text is the empty string
// and the other members keep their defaults.
void readFirstArgument(classic::ClassicNativeCall& call, FirstArgument& out) {
  classic::ClassicCalls& calls = call.player->calls();
  classic::ClassicPlayerServices& services = calls.services();
  if (call.argc < 1) {
    out.string = services.emptyString();
    ScriptAtom::setString(out.held.atom, out.string);
    return;
  }
  const ScriptAtom& value = call.arg(0);
  out.present = true;
  out.boolean = calls.atomToBoolean(value);
  out.integer = classic::nativeInteger(calls, value);
  out.number = classic::nativeNumber(calls, value);
  out.isNull = isUndefinedOrNull(value);
  out.string = calls.atomToWideString(value);
  // The atom holds the text for as long as the FirstArgument lives; a failed conversion leaves
  // both the pointer null and the atom unset.
  if (out.string) ScriptAtom::setString(out.held.atom, out.string);
}

// A null string leaves the result as it was.
void setString(ScriptAtom& result, classic::StringRep16* string) {
  if (string) ScriptAtom::setString(result, string);
}

void setText(classic::ClassicNativeCall& call, const char* text, int32_t version) {
  ScriptAtom::initStringFromText(call.result, call.player->services(), text, version);
}

// The constructor: every argument present (neither undefined nor null)
// sets its property unclamped, by position.
void construct(classic::ClassicNativeCall& call, ScriptObject* self, ClassicTextSide& side) {
  classic::ClassicCalls& calls = call.player->calls();
  classic::ClassicPlayerServices& services = calls.services();
  const int32_t version = side.effectiveMovieVersion();
  // Kind and accessors come first and the record last. On an object that had no native data, a
  // property used by script during the conversions below therefore finds no record, and
  // classicTextFormatNative returns early.
  initClassicTextFormatObject(self, &side);
  TextFormatRecord* record = TextFormatRecord::create(services);
  // A skipped position does not shift the others: the arguments (null, 12) leave the font unset
  // and set the size to 12.
  const auto present = [&](int32_t i) { return i < call.argc && !isUndefinedOrNull(call.arg(i)); };
  const auto integer = [&](int32_t i) { return classic::nativeInteger(calls, call.arg(i)); };
  const auto boolean = [&](int32_t i) -> uint8_t { return calls.atomToBoolean(call.arg(i)) ? 1 : 0; };
  const auto string = [&](int32_t i) { return calls.atomToWideString(call.arg(i)); };
  if (present(0)) record->setFontName(unitsOf(string(0)).c_str(), version);
  // The comma operator puts both assignments under the one condition; a semicolon in its place
  // would set the bit even for an absent argument.
  if (present(1)) record->size = integer(1), record->setMask |= kTextFormatSize;
  if (present(2)) record->color = uint32_t(integer(2)), record->setMask |= kTextFormatColor;
  if (present(3)) record->bold = boolean(3), record->setMask |= kTextFormatBold;
  if (present(4)) record->italic = boolean(4), record->setMask |= kTextFormatItalic;
  if (present(5)) record->underline = boolean(5), record->setMask |= kTextFormatUnderline;
  if (present(6)) record->setUrl(string(6)), record->setMask |= kTextFormatUrl;
  if (present(7)) record->setTarget(string(7)), record->setMask |= kTextFormatTarget;
  if (present(8)) {
    classic::NativeText align(calls.atomToNewText(call.arg(8)));
    if (align.text) record->setAlignFromText(align.text);
  }
  // No lower limit here, unlike the setter: an integer of -5 is stored as -5, while method 20
  // would store 0.
  if (present(9)) record->leftMargin = integer(9), record->setMask |= kTextFormatLeftMargin;
  if (present(10)) record->rightMargin = integer(10), record->setMask |= kTextFormatRightMargin;
  if (present(11)) record->indent = integer(11), record->setMask |= kTextFormatIndent;
  if (present(12)) record->leading = integer(12), record->setMask |= kTextFormatLeading;
  if (present(13))
    record->letterSpacing = classic::nativeNumber(calls, call.arg(13)),
    record->setMask |= kTextFormatLetterSpacing;
  if (present(14)) record->kerning = boolean(14), record->setMask |= kTextFormatKerning;
  self->setNativeData(record);
}

// The tab stops of a script array: each element rounded (version 8 and
// above) or taken as an integer; an empty array empties the list and keeps
// the bit.
void setTabStops(classic::ClassicNativeCall& call, TextFormatRecord& record, int32_t version) {
  classic::ClassicCalls& calls = call.player->calls();
  // A value that yields no object leaves both the tab stops and their bit untouched.
  ScriptObject* list = calls.toObject(call.arg(0));
  if (!list) return;
  classic::HeldAtom held;
  // Keeps the array alive while its elements are converted, since those conversions can run
  // script.
  ScriptAtom::setObject(held.atom, list, calls.services());
  // Read once: it sizes the buffer and bounds the loop, so an array that grows during the
  // conversions cannot make the loop write past the end.
  const int32_t count = list->getLength();
  if (count <= 0) {
    record.clearTabStops();
    return;
  }
  auto stops = std::make_unique<int32_t[]>(size_t(count));
  for (int32_t k = 0; k < count; ++k) {
    classic::HeldAtom element;
    list->getElement(k, element.atom);
    // From version 8 on, stops of 10.5 and 11.5 become 10 and 12.
    stops[k] = version >= 8 ? roundedInteger(calls.atomToNumber(element.atom))
                            : classic::nativeInteger(calls, element.atom);
  }
  // The buffer still belongs to this function and is freed on return.
  record.setTabStops(stops.get(), count);
}

void getTabStops(classic::ClassicNativeCall& call, const TextFormatRecord& record) {
  classic::ClassicPlayerServices& services = call.player->services();
  ScriptObject* array = call.player->newArray();
  if (!array) return;
  // Stored in the result before it is filled, so the new array is already referenced while
  // elements are added. An empty list with its bit set thus answers an empty array, not null.
  ScriptAtom::setObject(call.result, array, services);
  int32_t k = 0;
  for (int32_t stop : record.tabStopList()) {
    ScriptAtom value;
    ScriptAtom::setInt(value, stop, services);
    array->setElement(k++, value);
    // Empties the plain atom by hand after each element, before it goes out of scope.
    ScriptAtom::setUndefined(value);
  }
}

// An integer property of the version rules: version 8 and above the
// rounded number, else the integer; a negative value 0 when clamped.
int32_t versionInteger(const FirstArgument& a, int32_t version, bool clampNegative) {
  const int32_t value = version >= 8 ? roundedInteger(a.number) : a.integer;
  // Clamping follows rounding: in version 8, -3.5 becomes -4 and then 0 if clamped, or stays -4 if
  // not.
  return clampNegative && value < 0 ? 0 : value;
}

void runGetter(classic::ClassicNativeCall& call, TextFormatRecord& record, int32_t index, int32_t version) {
  classic::ClassicPlayerServices& services = call.player->services();
  ScriptAtom& result = call.result;
  // Gate shared by the getters whose property has a mask bit: with the bit clear the result is
  // null, even if the record still holds an earlier value.
  const auto answer = [&](uint32_t bit) {
    if (record.has(bit)) return true;
    ScriptAtom::setNull(result);
    return false;
  };
  const auto number = [&](uint32_t bit, double value) {
    if (answer(bit)) ScriptAtom::setNumber(result, value, services);
  };
  const auto boolean = [&](uint32_t bit, uint8_t value) {
    if (answer(bit)) ScriptAtom::setBoolean(result, value);
  };
  switch (index) {
    case 1:
      if (answer(kTextFormatFont)) setString(result, record.font());
      break;
    case 3:
      number(kTextFormatSize, record.size);
      break;
    case 5:
      // Converted from the unsigned value, so a colour with its top bit set reads as a positive
      // number: 0xFFFFFFFF gives 4294967295, not -1.
      number(kTextFormatColor, double(record.color));
      break;
    case 7:
      if (answer(kTextFormatUrl)) setString(result, record.url());
      break;
    case 9:
      if (answer(kTextFormatTarget)) setString(result, record.target());
      break;
    case 11:
      boolean(kTextFormatBold, record.bold);
      break;
    case 13:
      boolean(kTextFormatItalic, record.italic);
      break;
    case 15:
      boolean(kTextFormatUnderline, record.underline);
      break;
    case 17:
      // The range test guards the table index; a value outside 0 to 3 leaves the result as it was.
      if (answer(kTextFormatAlign) && record.align >= 0 && record.align < 4)
        setText(call, kAlignNames[record.align], version);
      break;
    case 19:
      number(kTextFormatLeftMargin, record.leftMargin);
      break;
    case 21:
      number(kTextFormatRightMargin, record.rightMargin);
      break;
    case 23:
      number(kTextFormatIndent, record.indent);
      break;
    case 25:
      number(kTextFormatLeading, record.leading);
      break;
    case 27:
      number(kTextFormatBlockIndent, record.blockIndent);
      break;
    case 29:
      if (answer(kTextFormatTabStops)) getTabStops(call, record);
      break;
    case 31:
      boolean(kTextFormatBullet, record.bullet);
      break;
    case 33:
      // Display has no mask bit, so this getter never answers null for an unset value; it reports
      // whatever the record holds.
      if (record.display >= 0 && record.display < 3) setText(call, kDisplayNames[record.display], version);
      break;
    case 35:
      boolean(kTextFormatKerning, record.kerning);
      break;
    case 37:
      number(kTextFormatLetterSpacing, record.letterSpacing);
      break;
    default:
      break;
  }
}

void runSetter(classic::ClassicNativeCall& call, TextFormatRecord& record, int32_t index, int32_t version,
               const FirstArgument& a) {
  // A setter called without an argument changes nothing, whereas an explicit undefined goes on and
  // clears the bit.
  if (!a.present) return;
  // The common rule: undefined and null clear the bit and keep the value.
  const auto store = [&](uint32_t bit, auto&& write) {
    // After a size of 12, assigning null makes the getter answer null while record.size remains
    // 12.
    if (a.isNull) {
      record.setMask &= ~bit;
      return;
    }
    write();
    record.setMask |= bit;
  };
  switch (index) {
    case 2:
      store(kTextFormatFont, [&] { record.setFontName(unitsOf(a.text()).c_str(), version); });
      break;
    case 4:
      // Size is not clamped in any version, so a negative number is stored as it is.
      store(kTextFormatSize, [&] { record.size = version >= 8 ? roundedInteger(a.number) : a.integer; });
      break;
    case 6:
      // Colour takes the integer conversion in every version; the rounding of version 8 does not
      // apply.
      store(kTextFormatColor, [&] { record.color = uint32_t(a.integer); });
      break;
    case 8:
      store(kTextFormatUrl, [&] { record.setUrl(a.text()); });
      break;
    case 10:
      store(kTextFormatTarget, [&] { record.setTarget(a.text()); });
      break;
    case 12:
      store(kTextFormatBold, [&] { record.bold = a.boolean; });
      break;
    case 14:
      store(kTextFormatItalic, [&] { record.italic = a.boolean; });
      break;
    case 16:
      store(kTextFormatUnderline, [&] { record.underline = a.boolean; });
      break;
    case 18: {
      // Undefined and null only fail to match: the alignment stays.
      char* text = a.text() ? a.text()->toEncodedCopy() : nullptr;
      classic::NativeText align(text);
      if (align.text) record.setAlignFromText(align.text);
      break;
    }
    case 20:
      // Both margins are clamped at 0 in every version, unlike indent, leading and blockIndent
      // below.
      store(kTextFormatLeftMargin, [&] { record.leftMargin = versionInteger(a, version, true); });
      break;
    case 22:
      store(kTextFormatRightMargin, [&] { record.rightMargin = versionInteger(a, version, true); });
      break;
    case 24:
      // Negative values are clamped only up to version 7: an indent of -10 is stored as 0 there
      // and as -10 from version 8 on.
      store(kTextFormatIndent, [&] { record.indent = versionInteger(a, version, version <= 7); });
      break;
    case 26:
      store(kTextFormatLeading, [&] { record.leading = versionInteger(a, version, version <= 7); });
      break;
    case 28:
      store(kTextFormatBlockIndent, [&] { record.blockIndent = versionInteger(a, version, version <= 7); });
      break;
    case 30:
      // Clears the bit only; the list itself stays in the record. Handled apart from store because
      // setTabStops may leave the property alone when the value is no object.
      if (a.isNull) record.setMask &= ~kTextFormatTabStops;
      else setTabStops(call, record, version);
      break;
    case 32:
      store(kTextFormatBullet, [&] { record.bullet = a.boolean; });
      break;
    case 34: {
      // With no bit to clear, undefined and null put the property back to block.
      if (a.isNull) {
        record.display = kDisplayBlock;
        break;
      }
      classic::NativeText text(call.player->calls().atomToNewText(call.arg(0)));
      if (!text.text) break;
      const std::string display = text.text;
      // The match is exact and case-sensitive, and any other text selects block: "Inline" gives
      // block, not inline.
      record.display = display == "inline" ? kDisplayInline
                       : display == "none" ? kDisplayNone
                                           : kDisplayBlock;
      break;
    }
    case 36:
      store(kTextFormatKerning, [&] { record.kerning = a.boolean; });
      break;
    case 38:
      // Kept as a double, so a fraction such as 0.5 survives in every version.
      store(kTextFormatLetterSpacing, [&] { record.letterSpacing = a.number; });
      break;
    default:
      break;
  }
}

}  // namespace

// Gives the object its kind, accessors and method but no record; the natives do nothing on it
// until native data is attached, as construct does at its end.
void initClassicTextFormatObject(ScriptObject* object, ClassicTextSide* side) {
  if (!object) return;
  object->setKind(kClassicTextFormatKind);
  // Without a side the version is unknown and the shorter list is used.
  const bool longList = side && side->effectiveMovieVersion() > 7;
  object->addNativeAccessorList(longList ? kAccessorsVersion8 : kAccessorsVersion7,
                                classic::textFormatPropertyAccessor, 1);
  // The method number travels in the pointer-sized data argument and selects the extent branch of
  // classicTextFormatNative.
  object->defineNativeFunction("getTextExtent", classic::textFormatPropertyAccessor,
                               reinterpret_cast<void*>(uintptr_t(kTextExtentMethod)), 0);
}

void classicTextFormatNative(classic::ClassicNativeCall& call, ClassicTextSide& side) {
  classic::ClassicCalls& calls = call.player->calls();
  ScriptObject* self = calls.toObject(call.thisValue);
  if (!self) return;
  // Holds the receiver for the whole call, as the conversions below can run script that drops
  // other references to it.
  classic::HeldAtom held;
  ScriptAtom::setObject(held.atom, self, calls.services());
  const int32_t index = call.methodIndex;
  // Handled before the kind test because an object under construction does not have the kind yet.
  // Called without new, it does nothing.
  if (index == 0) {
    if (call.isConstructing) construct(call, self, side);
    return;
  }
  // Turns away unsuitable receivers before any argument is converted, so no script runs on their
  // behalf.
  if (self->kind() != kClassicTextFormatKind || !self->nativeData()) return;
  // The argument's conversions run script, which may replace the record:
  // the record is read after them.
  FirstArgument first;
  readFirstArgument(call, first);
  auto* record = static_cast<TextFormatRecord*>(self->nativeData());
  // Repeats the earlier test because the script run in between may have changed the kind or the
  // native data.
  if (self->kind() != kClassicTextFormatKind || !record) return;
  const int32_t version = side.effectiveMovieVersion();
  if (index == kTextExtentMethod) return classicTextExtent(call, *record, side);
  // Nineteen properties with two methods each make 38 the last number; the version is not checked,
  // so the kerning and letterSpacing methods work here even when their names were not defined.
  if (index < 1 || index > 38) return;
  if (index % 2) runGetter(call, *record, index, version);
  else runSetter(call, *record, index, version, first);
}

}  // namespace text
