// The justifier natives and their records (see JustifierClasses.h).
#include "binding/text/JustifierClasses.h"

#include <string_view>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/text/TextEngineVocabulary.h"
#include "gc/barriers/WriteBarrier.h"
#include "text/engine/lines/Justification.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace {

// Takes the object to reach its top level, whose error class the script then sees.
void throwInvalid(ScriptObject* object) {
  playerToplevelOf(object)->throwArgumentError(kParametersInvalidError);
}

// A spacing in 1/2048 of a space, truncated after adding a half.
int32_t spacingUnits(double spacing) { return doubleToInt32(spacing * 2048 + 0.5); }

using JustifierMaker = cts::Justifier* (*)(cts::MemoryServices&, cts::Status&, std::string_view);

// A new record for the locale (UTF-8; null reads as the default row),
// a failure raised.
cts::Justifier* makeRecord(JustifierMaker make, String* locale, cts::MemoryServices& memory,
                           cts::LayoutErrorRaiser& errors) {
  cts::Status status = 0;
  cts::Justifier* record = nullptr;
  if (locale) {
    // The view passed to the maker points into this copy, so the copy has to outlive the call.
    const Utf8StringCopy utf8(locale);
    record = make(memory, status, std::string_view(utf8.c_str(), size_t(utf8.length())));
  } else {
    record = make(memory, status, {});
  }
  // The status is raised before the record is returned, because the callers dereference it at
  // once.
  cts::raiseLayoutError(status, errors);
  return record;
}

}  // namespace

// Turns an error number of the layout code into a player error of this top level, so scripts can
// catch it like one raised by a native.
void ToplevelLayoutErrors::raiseError(int32_t errorId) {
  PlayerAvmCore::of(m_toplevel->core())->throwPlayerError(m_toplevel->errorClass(), errorId);
}

// ---- TextJustifier ----

TextJustifierObject::~TextJustifierObject() {
  // The object owns the record from keep() on and frees it here, together with its count on the
  // locale string.
  cts::freeJustifier(m_record);
  m_record = nullptr;
  gc::releaseRCPointer(&m_locale);
}

// The base type has no record of its own and answers null; the space and East Asian justifiers
// override this.
cts::Justifier* TextJustifierObject::justifierRecord(cts::MemoryServices&, cts::LayoutErrorRaiser&) {
  return nullptr;
}

void TextJustifierObject::setLocale(String* value) {
  PlayerToplevel* top = playerToplevelOf(this);
  // Must come first, since the length test below dereferences the value.
  top->checkNullArgument(value ? value->asAtom() : kNullStringAtom, "locale");
  // A locale needs at least two units: "e" is refused and "en" is accepted.
  if (value->length() < 2) throwInvalid(this);
  gc::writeBarrierRC(&m_locale, core()->internString(value));
}

// The field holds a code, not the string; the same word table serves the getter and the setter, so
// the two stay in step.
String* TextJustifierObject::lineJustification() {
  return vocabularyWord(core(), kLineJustificationWords, m_lineJustification);
}

void TextJustifierObject::setLineJustification(String* value) {
  m_lineJustification =
      playerToplevelOf(this)->checkEnumString(kLineJustificationWords, "lineJustification", value);
}

// The last step of building a record: it stores the pointer that later calls return and the
// destructor frees. The line justification is copied into the record here, at the time it is made.
cts::Justifier* TextJustifierObject::keep(cts::Justifier* record) {
  m_record = record;
  cts::setJustificationMode(*record, uint32_t(m_lineJustification));
  return record;
}

ScriptObject* TextJustifierClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<TextJustifierObject>(ivtable, ivtable, prototype);
}

// ---- SpaceJustifier ----

cts::Justifier* SpaceJustifierObject::justifierRecord(cts::MemoryServices& memory,
                                                      cts::LayoutErrorRaiser& errors) {
  // A record already kept is returned unchanged, so the locale, spacings and letter spacing are
  // read only when one is made.
  if (m_record) return m_record;
  // If making the record fails, the raised error leaves before keep(), so m_record stays null and
  // a later call tries again.
  cts::Justifier* record = makeRecord(cts::newSpaceJustifier, locale(), memory, errors);
  // Rule 1 is that of an ordinary space.
  cts::setSpaceRule(*record, 1, spacingUnits(m_minimumSpacing), spacingUnits(m_optimumSpacing),
                    spacingUnits(m_maximumSpacing));
  // Set before keep() hands the record out, and only when the flag is on; otherwise the record
  // keeps what its maker gave it.
  if (m_letterSpacing) cts::setLetterSpacing(*record, 0, 0, 2048);
  return keep(record);
}

// The three setters hold 0 <= minimum <= optimum <= maximum by testing against the current
// neighbours, so the order of calls matters. To move all three above the current maximum, set the
// maximum first, then the optimum, then the minimum.
void SpaceJustifierObject::setMinimumSpacing(double value) {
  if (value < 0 || value > m_optimumSpacing) throwInvalid(this);
  m_minimumSpacing = value;
}

// The optimum is bounded on both sides; a value equal to either neighbour is accepted.
void SpaceJustifierObject::setOptimumSpacing(double value) {
  if (m_minimumSpacing > value || value > m_maximumSpacing) throwInvalid(this);
  m_optimumSpacing = value;
}

// Needs no test against the minimum, which is already at or below the optimum.
void SpaceJustifierObject::setMaximumSpacing(double value) {
  if (m_optimumSpacing > value) throwInvalid(this);
  m_maximumSpacing = value;
}

void SpaceJustifierObject::cloneSpacing(ScriptObject* source) {
  playerToplevelOf(this)->checkNullArgument(source ? source->asAtom() : kNullObjectAtom, "source");
  // The declared parameter type lets only SpaceJustifiers through.
  auto* from = static_cast<SpaceJustifierObject*>(source);
  // Copies the fields directly because the setters could refuse a valid set halfway: taking 2, 3,
  // 4 into an object holding 0.5, 1, 1.5 would fail at once, as 2 is above the optimum of 1. The
  // source's values already passed the same tests.
  m_minimumSpacing = from->m_minimumSpacing;
  m_optimumSpacing = from->m_optimumSpacing;
  m_maximumSpacing = from->m_maximumSpacing;
}

ScriptObject* SpaceJustifierClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<SpaceJustifierObject>(ivtable, ivtable, prototype);
}

// ---- EastAsianJustifier ----

cts::Justifier* EastAsianJustifierObject::justifierRecord(cts::MemoryServices& memory,
                                                          cts::LayoutErrorRaiser& errors) {
  // As with the space justifier, the style and locale take effect when the record is made, not on
  // later calls that return the kept one.
  if (m_record) return m_record;
  cts::Justifier* record = makeRecord(cts::newEastAsianJustifier, locale(), memory, errors);
  // The style code is narrowed to the one byte the record's setter is given.
  cts::setStyle(*record, uint8_t(m_justificationStyle));
  return keep(record);
}

String* EastAsianJustifierObject::justificationStyle() {
  return vocabularyWord(core(), kJustificationStyleWords, m_justificationStyle);
}

// Stores the code found for the word; a record that has already been made is not touched.
void EastAsianJustifierObject::setJustificationStyle(String* value) {
  m_justificationStyle =
      playerToplevelOf(this)->checkEnumString(kJustificationStyleWords, "justificationStyle", value);
}

ScriptObject* EastAsianJustifierClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<EastAsianJustifierObject>(ivtable, ivtable, prototype);
}

}  // namespace velmora
