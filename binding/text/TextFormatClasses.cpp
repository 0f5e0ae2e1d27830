// TextFormat's native object over its format record (see
// TextFormatClasses.h).
#include "binding/text/TextFormatClasses.h"

#include <cfenv>
#include <cmath>
#include <vector>

#include "base/Check.h"
#include "classic/values/StringRep16.h"
#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/text/TextFormats.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/text/TextScriptSeams.h"
#include "textfields/TextFormatRecord.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace {

namespace p = abc::player;
using text::TextFormatRecord;

// Script strings are UTF-16: the record's strings follow the rules of
// version 6 and above.
constexpr int32_t kScriptTextVersion = 10;

// The numbers are what the record's align field holds: setAlign stores the one checkEnumString
// finds for a name, and align() turns it back through nameOf. Both directions read this one table,
// so a changed number also changes the meaning of records already filled.
constexpr EnumName kAlignNames[] = {{"left", 0}, {"right", 1}, {"center", 2}, {"justify", 3}};
constexpr EnumName kDisplayNames[] = {{"block", 0}, {"inline", 1}, {"none", 2}};

bool isNullish(Atom value) { return atomIsNullOrUndefined(value); }

// The number to the nearest integer, halves to the even neighbour.
int32_t roundedInt(double value) {
  // nearbyint follows the thread's current rounding mode, so the halves-to-even rule holds only in
  // this mode: 2.5 gives 2 and 3.5 gives 4.
  PLUMO_DCHECK(std::fegetround() == FE_TONEAREST);
  // NaN and the infinities become 0, so a size set to a non-numeric string is stored as 0 with its
  // bit set; it does not read back as null.
  if (!std::isfinite(value)) return 0;
  return doubleToInt32(std::nearbyint(value));
}

// A linear search, first match wins. A number without an entry gives null, which is how display()
// reports a stored 3.
String* nameOf(AvmCore* core, std::span<const EnumName> table, int32_t number) {
  for (const EnumName& entry : table) {
    if (entry.number == number) return core->internLatin1(entry.name);
  }
  return nullptr;
}

}  // namespace

TextFormatObject::TextFormatObject(VTable* ivtable, ScriptObject* prototype)
    : PlayerScriptObject(ivtable, prototype) {
  // The record is made here, before any native can run on the object, so the natives use m_record
  // without a null test. It is a collected object, hence the write barrier on the store.
  auto* player = static_cast<PlayerAvmCore*>(core());
  gc::writeBarrier(&m_record, TextFormatRecord::create(classicServicesOf(player)));
}

TextFormatObject* TextFormatObject::create(PlayerToplevel* toplevel) {
  return static_cast<TextFormatObject*>(
      toplevel->constructWithSignature(toplevel->getClassById(p::cls::TextFormat)));
}

// A null object gives null too, since dynamic_cast passes null through.
TextFormatRecord* TextFormatObject::recordOf(ScriptObject* object) {
  auto* format = dynamic_cast<TextFormatObject*>(object);
  return format ? &format->record() : nullptr;
}

ScriptObject* TextFormatClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<TextFormatObject>(ivtable, ivtable, prototype);
}

// ---- the shared forms ----

Atom TextFormatObject::intProperty(uint32_t bit, int32_t value) {
  // Callers read the field before the bit is tested. A field whose bit is clear may hold an old
  // number, which is dropped here in favour of null.
  return m_record->has(bit) ? core()->intToAtom(value) : kNullObjectAtom;
}

Atom TextFormatObject::boolProperty(uint32_t bit, uint8_t value) {
  if (!m_record->has(bit)) return kNullObjectAtom;
  return value ? kTrueAtom : kFalseAtom;
}

// Takes the bit and the field as a pair, which must belong to the same property. 12.5 stores 12
// and 13.5 stores 14.
void TextFormatObject::setRoundedInt(uint32_t bit, int32_t* field, Atom value) {
  if (isNullish(value)) {
    // Only the bit is cleared; the field keeps its last number, so code that reads the record must
    // test the bit first.
    m_record->setMask &= ~bit;
    return;
  }
  *field = roundedInt(atomToNumber(value));
  // The bit is set last: a conversion above that throws changes neither the field nor the bit.
  m_record->setMask |= bit;
}

// False is a value of its own, not an absence: 0 or an empty string stores 0 and sets the bit, so
// script reads false, while null clears the bit and script reads null.
void TextFormatObject::setBool(uint32_t bit, uint8_t* field, Atom value) {
  if (isNullish(value)) {
    m_record->setMask &= ~bit;
    return;
  }
  *field = atomToBoolean(value) ? 1 : 0;
  m_record->setMask |= bit;
}

// The bit and the flag name the same property twice: true goes with the target bit, false with the
// url bit. A mismatched pair would test one property and return the other.
String* TextFormatObject::linkText(uint32_t bit, bool target) {
  if (!m_record->has(bit)) return nullptr;
  return classic::newStringFromRep16(core(), target ? m_record->target() : m_record->url());
}

void TextFormatObject::setLinkText(uint32_t bit, bool target, String* value) {
  if (!value) {
    m_record->setMask &= ~bit;
    return;
  }
  // The record holds its strings in the classic layer's form, so the script string is converted
  // here and linkText converts it back on each read.
  classic::StringRep16* text = classic::newStringRep16FromString(*m_record->player(), value);
  if (target) {
    m_record->setTarget(text);
  } else {
    m_record->setUrl(text);
  }
  m_record->setMask |= bit;
}

// ---- the properties ----

String* TextFormatObject::align() {
  if (!m_record->has(text::kTextFormatAlign)) return nullptr;
  return nameOf(core(), kAlignNames, m_record->align);
}

void TextFormatObject::setAlign(String* value) {
  if (!value) {
    m_record->setMask &= ~text::kTextFormatAlign;
    return;
  }
  // checkEnumString throws for an unknown name before the assignment, so the old alignment and its
  // bit stay.
  m_record->align = static_cast<PlayerToplevel*>(toplevel())->checkEnumString(kAlignNames, "align", value);
  m_record->setMask |= text::kTextFormatAlign;
}

// Display has no presence bit: the stored number alone decides, and null comes back only for a
// number outside 0 to 2.
String* TextFormatObject::display() { return nameOf(core(), kDisplayNames, m_record->display); }

void TextFormatObject::setDisplay(String* value) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // Must come first, because the loop below calls through value.
  top->checkNullArgument(value ? value->asAtom() : kNullStringAtom, "display");
  // Start from the number that no table entry has and let a match replace it: "inline" ends as 1,
  // while an unknown word stays 3 and then reads back as null.
  m_record->display = 3;
  for (const EnumName& entry : kDisplayNames) {
    if (value->equalsLatin1(entry.name)) m_record->display = entry.number;
  }
}

String* TextFormatObject::font() {
  if (!m_record->has(text::kTextFormatFont)) return nullptr;
  return classic::newStringFromRep16(core(), m_record->font());
}

void TextFormatObject::setFont(String* value) {
  if (!value) {
    m_record->setMask &= ~text::kTextFormatFont;
    return;
  }
  // The local copy owns the characters that c_str() points at, so it has to live until setFontName
  // returns.
  const Utf16StringCopy units(value);
  m_record->setFontName(units.c_str(), kScriptTextVersion);
}

Atom TextFormatObject::color() { return intProperty(text::kTextFormatColor, int32_t(m_record->color)); }

void TextFormatObject::setColor(Atom value) {
  if (isNullish(value)) {
    m_record->setMask &= ~text::kTextFormatColor;
    return;
  }
  // The 32 bits are kept as they are, without masking to 24. color() casts them back to a signed
  // integer, so 0xFF0000 reads as 16711680.
  m_record->color = uint32_t(atomToInt32(value));
  m_record->setMask |= text::kTextFormatColor;
}

Atom TextFormatObject::letterSpacing() {
  if (!m_record->has(text::kTextFormatLetterSpacing)) return kNullObjectAtom;
  return core()->doubleToAtom(m_record->letterSpacing);
}

void TextFormatObject::setLetterSpacing(Atom value) {
  if (isNullish(value)) {
    m_record->setMask &= ~text::kTextFormatLetterSpacing;
    return;
  }
  // Kept as a double, unlike the margins and indents: 0.5 stays 0.5, and no rounding or finiteness
  // test is applied.
  m_record->letterSpacing = atomToNumber(value);
  m_record->setMask |= text::kTextFormatLetterSpacing;
}

ArrayObject* TextFormatObject::tabStops() {
  if (!m_record->has(text::kTextFormatTabStops)) return nullptr;
  const std::span<const int32_t> stops = m_record->tabStopList();
  // Each read builds a new array, so script that edits the returned list does not change the
  // format until it assigns the list back.
  ArrayObject* list = toplevel()->arrayClass()->newArray(uint32_t(stops.size()));
  for (size_t i = 0; i < stops.size(); ++i) list->setUintProperty(uint32_t(i), core()->intToAtom(stops[i]));
  return list;
}

void TextFormatObject::setTabStops(ArrayObject* value) {
  if (!value) {
    m_record->setMask &= ~text::kTextFormatTabStops;
    return;
  }
  // The length is read once, because converting an element may run script that changes the array;
  // the loop and the vector both keep to this count.
  const uint32_t length = value->getLength();
  if (length < 1) {
    m_record->clearTabStops();
    return;
  }
  // Every element is converted into a local list before the record is touched, so a throw halfway
  // leaves the old stops whole. 10, 20.5 and undefined become 10, 20 and 0.
  std::vector<int32_t> stops(length);
  for (uint32_t i = 0; i < length; ++i) stops[i] = roundedInt(atomToNumber(value->getUintProperty(i)));
  m_record->setTabStops(stops.data(), int32_t(length));
}

Atom TextFormatObject::blockIndent() {
  return intProperty(text::kTextFormatBlockIndent, m_record->blockIndent);
}
void TextFormatObject::setBlockIndent(Atom value) {
  setRoundedInt(text::kTextFormatBlockIndent, &m_record->blockIndent, value);
}
Atom TextFormatObject::indent() { return intProperty(text::kTextFormatIndent, m_record->indent); }
void TextFormatObject::setIndent(Atom value) {
  setRoundedInt(text::kTextFormatIndent, &m_record->indent, value);
}
Atom TextFormatObject::leading() { return intProperty(text::kTextFormatLeading, m_record->leading); }
void TextFormatObject::setLeading(Atom value) {
  setRoundedInt(text::kTextFormatLeading, &m_record->leading, value);
}
Atom TextFormatObject::leftMargin() { return intProperty(text::kTextFormatLeftMargin, m_record->leftMargin); }
void TextFormatObject::setLeftMargin(Atom value) {
  setRoundedInt(text::kTextFormatLeftMargin, &m_record->leftMargin, value);
}
Atom TextFormatObject::rightMargin() {
  return intProperty(text::kTextFormatRightMargin, m_record->rightMargin);
}
void TextFormatObject::setRightMargin(Atom value) {
  setRoundedInt(text::kTextFormatRightMargin, &m_record->rightMargin, value);
}
Atom TextFormatObject::size() { return intProperty(text::kTextFormatSize, m_record->size); }
void TextFormatObject::setSize(Atom value) { setRoundedInt(text::kTextFormatSize, &m_record->size, value); }

Atom TextFormatObject::bold() { return boolProperty(text::kTextFormatBold, m_record->bold); }
void TextFormatObject::setBold(Atom value) { setBool(text::kTextFormatBold, &m_record->bold, value); }
Atom TextFormatObject::bullet() { return boolProperty(text::kTextFormatBullet, m_record->bullet); }
void TextFormatObject::setBullet(Atom value) { setBool(text::kTextFormatBullet, &m_record->bullet, value); }
Atom TextFormatObject::italic() { return boolProperty(text::kTextFormatItalic, m_record->italic); }
void TextFormatObject::setItalic(Atom value) { setBool(text::kTextFormatItalic, &m_record->italic, value); }
Atom TextFormatObject::kerning() { return boolProperty(text::kTextFormatKerning, m_record->kerning); }
void TextFormatObject::setKerning(Atom value) {
  setBool(text::kTextFormatKerning, &m_record->kerning, value);
}
Atom TextFormatObject::underline() { return boolProperty(text::kTextFormatUnderline, m_record->underline); }
void TextFormatObject::setUnderline(Atom value) {
  setBool(text::kTextFormatUnderline, &m_record->underline, value);
}

String* TextFormatObject::target() { return linkText(text::kTextFormatTarget, true); }
void TextFormatObject::setTarget(String* value) { setLinkText(text::kTextFormatTarget, true, value); }
String* TextFormatObject::url() { return linkText(text::kTextFormatUrl, false); }
void TextFormatObject::setUrl(String* value) { setLinkText(text::kTextFormatUrl, false, value); }

}  // namespace velmora
