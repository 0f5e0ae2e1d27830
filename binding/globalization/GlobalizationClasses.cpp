// The globalization classes' script objects (see the header). Strings cross
// as UTF-16 with their lengths, so an embedded NUL reaches the natives as
// the script wrote it; a null String stays null.
#include "binding/globalization/GlobalizationClasses.h"

#include <cmath>
#include <optional>
#include <vector>

#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/globalization/LocaleServices.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/builtins/DateObject.h"
#include "vm/builtins/DateValues.h"
#include "vm/builtins/VectorClass.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/builtins/VectorObject.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace g = player::globalization;
using g::GlobalizationError;
using g::GlobalizationErrorClass;

namespace {

// A script String's text, or none for a null String. The units are read in
// place (Latin-1 units widened), so a comparison makes no collected copy.
class ScriptText {
 public:
  // A null String leaves m_text empty, so get() yields a null pointer. An empty String yields a
  // pointer to an empty text, and the natives can tell the two apart.
  explicit ScriptText(String* string) {
    if (!string) return;
    const auto length = size_t(string->length());
    if (!string->is8Bit()) {
      // The length is passed along because the pointer-only form would stop at the first U+0000.
      m_text.emplace(string->chars16(), length);
      return;
    }
    // The units are unsigned bytes, so each widens to the code point of the same value: byte 0xE9
    // becomes U+00E9. A signed char type could sign-extend it to 0xFFE9.
    const uint8_t* units = string->chars8();
    m_text.emplace(units, units + length);
  }
  // The pointer leads into this object and dies with it. The members below therefore keep each
  // ScriptText in a named local until the native call has returned.
  const std::u16string* get() const { return m_text ? &*m_text : nullptr; }

 private:
  std::optional<std::u16string> m_text;
};

String* scriptString(AvmCore* core, const std::u16string& text) { return core->newStringFromUtf16(text); }

// No text becomes a null String, while an empty text still becomes an empty String.
String* scriptString(AvmCore* core, const std::optional<std::u16string>& text) {
  return text ? scriptString(core, *text) : nullptr;
}

// A new Vector.<String> of the texts, in order.
ScriptObject* stringVector(Toplevel* toplevel, const std::vector<std::u16string>& texts) {
  auto* vectorClass = static_cast<VectorClass*>(toplevel->builtinClassAt(kVectorClassId));
  // The vector is created at its final length, so the loop only fills existing slots. With no
  // texts the result is an empty vector, not null.
  ObjectVectorObject* vector =
      vectorClass->newVector(toplevel->builtinClassAt(kStringClassId), uint32_t(texts.size()));
  for (uint32_t i = 0; i < texts.size(); ++i)
    vector->storeElement(i, scriptString(toplevel->core(), texts[i])->asAtom());
  return vector;
}

// The texts of a Vector.<String> (a null element reads as ""), or none for
// a null vector.
std::optional<std::vector<std::u16string>> vectorTexts(ScriptObject* object) {
  // Null is kept apart from an empty vector, so that determinePreferredLocales can hand the native
  // a null pointer for one and an empty list for the other.
  if (!object) return std::nullopt;
  auto* vector = static_cast<VectorBaseObject*>(object);
  std::vector<std::u16string> texts;
  texts.reserve(vector->getLength());
  for (uint32_t i = 0; i < vector->getLength(); ++i) {
    const Atom element = vector->getUintProperty(i);
    // The temporary ScriptText lives until the end of this statement, and the conditional copies
    // its text before then, so the stored element does not point into it.
    texts.emplace_back(atomIsString(element) ? *ScriptText(static_cast<String*>(atomPtr(element))).get()
                                             : std::u16string());
  }
  return texts;
}

// The names an available-locale listing gave, or its error thrown.
ScriptObject* availableNames(ScriptObject* self, GlobalizationError (*list)(std::vector<std::u16string>&)) {
  std::vector<std::u16string> names;
  // The error is thrown before any script vector is made, so a failed listing returns no partial
  // result. The class object passed as self supplies the toplevel and core for the throw.
  throwGlobalizationError(self, list(names));
  return stringVector(self->toplevel(), names);
}

// TypeError 2007 naming the parameter for a null String.
void requireString(ScriptObject* self, String* value, const char* name) {
  // A null pointer has no atom to ask for, so the null String atom is put in its place for the
  // check.
  static_cast<PlayerToplevel*>(self->toplevel())
      ->checkNullArgument(value ? value->asAtom() : kNullStringAtom, name);
}

// The String's units; the caller has refused null.
std::u16string unitsOf(String* string) { return *ScriptText(string).get(); }

}  // namespace

// The members call this directly after the native and before they convert its output. On an error
// the output text or list is therefore dropped unread, and the script sees only the exception.
void throwGlobalizationError(ScriptObject* self, const GlobalizationError& error) {
  if (!error) return;
  auto* toplevel = static_cast<PlayerToplevel*>(self->toplevel());
  AvmCore* core = self->core();
  String* argument = core->internLatin1(error.argument);
  // The throwing cases have no break: each relies on its throw call not returning. A case added
  // here must also leave the function, or it would run on into the next one.
  switch (error.errorClass) {
    case GlobalizationErrorClass::kTypeError:
      toplevel->throwTypeError(error.number, argument);
    case GlobalizationErrorClass::kArgumentError:
      toplevel->throwArgumentErrorString(error.number, argument);
    case GlobalizationErrorClass::kIllegalOperationError:
      // This class and MemoryError are looked up by their class ids in the player's library,
      // whereas TypeError and ArgumentError have throwers of their own on the toplevel.
      throwErrorWithArgs(core, toplevel->getClassById(abc::player::cls::IllegalOperationError), error.number,
                         argument);
    case GlobalizationErrorClass::kMemoryError:
      throwErrorWithArgs(core, toplevel->getClassById(abc::player::cls::MemoryError), error.number, argument);
    case GlobalizationErrorClass::kNone:
      return;
  }
}

// ---- shared getters ----

template <class Native>
String* GlobalizationObject<Native>::lastOperationStatus() const {
  // Reading the status goes straight to the native and does not throw, so a script can ask for it
  // after any operation, failed ones included.
  return core()->internLatin1(m_native.lastOperationStatus());
}

template <class Native>
String* ServiceObject<Native>::requestedLocaleIDName() const {
  // The base class depends on Native, so its members must be reached through this->; the bare
  // names would not be looked up in it.
  return scriptString(this->core(), this->m_native.requestedLocaleIDName());
}

template <class Native>
String* ServiceObject<Native>::actualLocaleIDName() const {
  return scriptString(this->core(), this->m_native.actualLocaleIDName());
}

// The getters above are defined in this source file, so other files can link to them only through
// these explicit instantiations. A new native type needs a GlobalizationObject line, and a
// ServiceObject line too if its script object exposes the locale names. LocaleIDNative has just
// the first, because LocaleIDObject derives from GlobalizationObject directly.
template class GlobalizationObject<g::CollatorNative>;
template class GlobalizationObject<g::StringToolsNative>;
template class GlobalizationObject<g::LocaleIDNative>;
template class ServiceObject<g::CollatorNative>;
template class ServiceObject<g::StringToolsNative>;
template class GlobalizationObject<g::NumberFormatterWorker>;
template class ServiceObject<g::NumberFormatterWorker>;
template class GlobalizationObject<g::DateTimeFormatterNative>;
template class ServiceObject<g::DateTimeFormatterNative>;

// ---- Collator ----

void CollatorObject::ctor(String* requestedLocaleIDName, String* initialMode) {
  const ScriptText name(requestedLocaleIDName), mode(initialMode);
  // Null arguments are passed on as null pointers, not refused here, so the native decides which
  // error they give.
  throwGlobalizationError(this, m_native.construct(name.get(), mode.get()));
}

int32_t CollatorObject::compare(String* string1, String* string2) {
  const ScriptText first(string1), second(string2);
  // The result travels through an out parameter because the return value carries the error. It is
  // returned only when the call above did not throw.
  int32_t order = 0;
  throwGlobalizationError(this, m_native.compare(first.get(), second.get(), order));
  return order;
}

AotBool CollatorObject::equals(String* string1, String* string2) {
  const ScriptText first(string1), second(string2);
  bool equal = false;
  throwGlobalizationError(this, m_native.equals(first.get(), second.get(), equal));
  return equal ? 1 : 0;
}

ScriptObject* CollatorClass::getAvailableLocaleIDNames() {
  return availableNames(this, &g::CollatorNative::getAvailableLocaleIDNames);
}

// ---- StringTools ----

void StringToolsObject::ctor(String* requestedLocaleIDName) {
  const ScriptText name(requestedLocaleIDName);
  throwGlobalizationError(this, m_native.construct(name.get()));
}

String* StringToolsObject::toLowerCase(String* s) {
  const ScriptText text(s);
  std::u16string out;
  // A null s reaches the native as a null pointer. The converted text is built in out and becomes
  // a new String only after the error check.
  throwGlobalizationError(this, m_native.toLowerCase(text.get(), out));
  return scriptString(core(), out);
}

String* StringToolsObject::toUpperCase(String* s) {
  const ScriptText text(s);
  std::u16string out;
  throwGlobalizationError(this, m_native.toUpperCase(text.get(), out));
  return scriptString(core(), out);
}

ScriptObject* StringToolsClass::getAvailableLocaleIDNames() {
  return availableNames(this, &g::StringToolsNative::getAvailableLocaleIDNames);
}

// ---- LocaleID ----

void LocaleIDObject::ctor(String* name) {
  const ScriptText text(name);
  throwGlobalizationError(this, m_native.construct(text.get()));
}

String* LocaleIDObject::getLanguage() { return scriptString(core(), m_native.getLanguage()); }
String* LocaleIDObject::getScript() { return scriptString(core(), m_native.getScript()); }
String* LocaleIDObject::getRegion() { return scriptString(core(), m_native.getRegion()); }
String* LocaleIDObject::getVariant() { return scriptString(core(), m_native.getVariant()); }
String* LocaleIDObject::name() { return scriptString(core(), m_native.name()); }
AotBool LocaleIDObject::isRightToLeft() { return m_native.isRightToLeft() ? 1 : 0; }

Atom LocaleIDObject::getKeysAndValues() {
  // Slot 0 is the receiver's place and is not part of the argument count, so a construct call with
  // zero arguments still passes a one-element array.
  Atom argv[1] = {kUndefinedAtom};
  const Atom object = toplevel()->objectClass()->construct(0, argv);
  auto* keywords = static_cast<ScriptObject*>(atomPtr(object));
  // Keys are interned because they serve as property names; values are ordinary Strings.
  for (const auto& [key, value] : m_native.getKeysAndValues())
    keywords->setAtomProperty(core()->internUtf16(key)->asAtom(), scriptString(core(), value)->asAtom());
  return object;
}

ScriptObject* LocaleIDClass::determinePreferredLocales(ScriptObject* want, ScriptObject* have,
                                                       String* keyword) {
  // Both vectors are copied into native texts before the call, so the native works on plain data
  // and does not touch script objects.
  const std::optional<std::vector<std::u16string>> wanted = vectorTexts(want), available = vectorTexts(have);
  const ScriptText keywordText(keyword);
  std::vector<std::u16string> ordered;
  // The native function is static, so this call uses no LocaleID instance and leaves no status on
  // one; a failure shows only as the thrown error.
  throwGlobalizationError(
      this, g::LocaleIDNative::determinePreferredLocales(
                wanted ? &*wanted : nullptr, available ? &*available : nullptr, keywordText.get(), ordered));
  return stringVector(toplevel(), ordered);
}

// ---- NumberFormatter and CurrencyFormatter ----

template <int32_t Style>
void FormatterObject<Style>::ctor(String* requestedLocaleIDName) {
  // This check has to come first, since unitsOf dereferences the text without testing for null.
  requireString(this, requestedLocaleIDName, "requestedLocaleIDName");
  throwGlobalizationError(this, m_native.init(unitsOf(requestedLocaleIDName), Style));
}

template <int32_t Style>
String* FormatterObject<Style>::textProperty(int32_t selector) {
  std::u16string out;
  throwGlobalizationError(this, m_native.getTextAttributeOrSymbol(selector, out));
  return scriptString(core(), out);
}

template <int32_t Style>
void FormatterObject<Style>::setTextProperty(int32_t selector, String* value) {
  // Null is the one input refused with an exception here. Whatever the native makes of the value
  // itself is not thrown by this setter.
  requireString(this, value, "value");
  m_native.setTextAttributeOrSymbol(selector, unitsOf(value));
}

// The decimal and currency styles are the two for which the members above are compiled. Another
// style needs its own line here.
template class FormatterObject<platform::icu::kDecimalStyle>;
template class FormatterObject<platform::icu::kCurrencyStyle>;

String* NumberFormatterObject::formatInt(int32_t value) {
  std::u16string out;
  throwGlobalizationError(this, m_native.formatInt(value, out));
  return scriptString(core(), out);
}

String* NumberFormatterObject::formatUint(uint32_t value) {
  std::u16string out;
  // Unsigned values have their own native call so that the upper half keeps its size: 4294967295
  // passed as an int32_t would read as -1.
  throwGlobalizationError(this, m_native.formatUint(value, out));
  return scriptString(core(), out);
}

String* NumberFormatterObject::formatNumber(double value) {
  // The second argument is 0 here, the same value CurrencyFormatterObject passes when the currency
  // symbol is wanted.
  return scriptString(core(), m_native.formatNumber(value, 0));
}

double NumberFormatterObject::parseNumber(String* parseString) {
  requireString(this, parseString, "parseString");
  return m_native.parseNumber(unitsOf(parseString));
}

ScriptObject* NumberFormatterObject::parse(String* parseString) {
  requireString(this, parseString, "parseString");
  const g::NumberFormatterWorker::NumberParse found = m_native.parse(unitsOf(parseString));
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // The signature "nii" stands for a number and two ints, matching NumberParseResultObject::ctor.
  // The result is made through its script class, so that constructor fills the record.
  ScriptObject* result = top->constructWithSignature<"nii">(
      top->getClassById(abc::player::cls::NumberParseResult), found.value, found.startIndex, found.endIndex);
  // The status is overwritten only when no result object came back. Otherwise the status left by
  // the native's parse stands.
  if (!result) m_native.setStatus(platform::icu::kParseError);
  return result;
}

String* CurrencyFormatterObject::formatImplementation(double value, AotBool withCurrencySymbol) {
  // The flag is turned round on the way: true passes 0 and false passes 1.
  return scriptString(core(), m_native.formatNumber(value, withCurrencySymbol ? 0 : 1));
}

ScriptObject* CurrencyFormatterObject::parse(String* inputString) {
  requireString(this, inputString, "value");
  const g::NumberFormatterWorker::CurrencyParse found = m_native.parseCurrency(unitsOf(inputString));
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // The signature "nS" stands for a number and a String, matching CurrencyParseResultObject::ctor,
  // which refuses a null symbol and stores a copy of its own.
  ScriptObject* result =
      top->constructWithSignature<"nS">(top->getClassById(abc::player::cls::CurrencyParseResult), found.value,
                                        scriptString(core(), found.currencyString));
  if (!result) m_native.setStatus(platform::icu::kParseError);
  return result;
}

void CurrencyFormatterObject::setCurrency(String* currencyISOCode, String* currencySymbol) {
  // Both arguments are checked before either is used, so a null symbol leaves the currency
  // unchanged. If both are null, the error names currencyISOCode.
  requireString(this, currencyISOCode, "currencyISOCode");
  requireString(this, currencySymbol, "currencySymbol");
  m_native.setCurrency(unitsOf(currencyISOCode), unitsOf(currencySymbol));
}

AotBool CurrencyFormatterObject::formattingWithCurrencySymbolIsSafe(String* requestedISOCode) {
  requireString(this, requestedISOCode, "requestedISOCode");
  bool safe = false;
  // A failed check is thrown, so a returned 0 means the native answered no, not that it could not
  // tell.
  throwGlobalizationError(this, m_native.formattingWithCurrencySymbolIsSafe(unitsOf(requestedISOCode), safe));
  return safe ? 1 : 0;
}

ScriptObject* NumberFormatterClass::getAvailableLocaleIDNames() {
  // The native listing also takes a method name, so this lambda supplies it. It must capture
  // nothing, because availableNames accepts a plain function pointer.
  return availableNames(this, [](std::vector<std::u16string>& names) {
    return g::NumberFormatterWorker::getAvailableLocaleIDNames(" NumberFormatter.getAvailableLocaleIDNames",
                                                               names);
  });
}

ScriptObject* CurrencyFormatterClass::getAvailableLocaleIDNames() {
  return availableNames(this, [](std::vector<std::u16string>& names) {
    return g::NumberFormatterWorker::getAvailableLocaleIDNames(" CurrencyFormatter.getAvailableLocaleIDNames",
                                                               names);
  });
}

// ---- DateTimeFormatter ----

namespace {

// The date's fields as the Date field reader gives them, in UTC or in
// local time with the offset of local time at that instant.
platform::icu::DateFields dateFields(double time, bool utc) {
  // The reader numbers the local fields as the UTC ones plus a fixed shift, so one base selects
  // the whole set and UTC and local fields cannot be mixed.
  const int32_t base = utc ? 0 : kLocalFields;
  auto field = [&](int32_t index) { return doubleToInt32(dateFieldGet(time, base + index)); };
  platform::icu::DateFields fields;
  fields.year = field(kDateYear);
  // Date months count from 0 and the service's from 1, so December goes from 11 to 12.
  fields.month = field(kDateMonth) + 1;
  fields.day = field(kDateDay);
  fields.hour = field(kDateHours);
  fields.minute = field(kDateMinutes);
  fields.second = field(kDateSeconds);
  fields.isUTC = utc ? 1 : 0;
  // An invalid date has NaN as its time, and the difference below would be NaN too. For that case
  // and for UTC the offset keeps its default.
  if (!utc && std::isfinite(time))
    fields.zoneOffsetSeconds = doubleToInt32((localTime(time) - time) / kMsPerSecond);
  return fields;
}

}  // namespace

void DateTimeFormatterObject::ctor(String* requestedLocaleIDName, String* dateStyle, String* timeStyle) {
  const ScriptText name(requestedLocaleIDName), date(dateStyle), time(timeStyle);
  // The handle is opened here and not when the object is created; createInstance only gives the
  // native its current locale.
  throwGlobalizationError(this, m_native.construct(name.get(), date.get(), time.get()));
}

void DateTimeFormatterObject::setDateTimeStyles(String* dateStyle, String* timeStyle) {
  const ScriptText date(dateStyle), time(timeStyle);
  throwGlobalizationError(this, m_native.setDateTimeStyles(date.get(), time.get()));
}

String* DateTimeFormatterObject::getDateStyle() {
  std::u16string out;
  // This can throw even though it is a getter: a stored style without a name is reported as an
  // error, not as an empty String.
  throwGlobalizationError(this, m_native.getDateStyle(out));
  return scriptString(core(), out);
}

String* DateTimeFormatterObject::getTimeStyle() {
  std::u16string out;
  throwGlobalizationError(this, m_native.getTimeStyle(out));
  return scriptString(core(), out);
}

String* DateTimeFormatterObject::getDateTimePattern() {
  // Unlike the style getters, this one has no error to throw; the native returns the text
  // directly.
  return scriptString(core(), m_native.getDateTimePattern());
}

void DateTimeFormatterObject::setDateTimePattern(String* pattern) {
  const ScriptText text(pattern);
  throwGlobalizationError(this, m_native.setDateTimePattern(text.get()));
}

String* DateTimeFormatterObject::formatImplementation(ScriptObject* dateTime, AotBool utc) {
  // The null check must precede the read of the date's value below, which goes through the
  // pointer.
  static_cast<PlayerToplevel*>(toplevel())
      ->checkNullArgument(dateTime ? dateTime->asAtom() : kNullObjectAtom, "dateTime");
  const double time = static_cast<DateObject*>(dateTime)->value();
  // The time value is read once and passed by value, so the fields and the zone offset describe
  // the same instant.
  return scriptString(core(), m_native.format(dateFields(time, utc != 0)));
}

ScriptObject* DateTimeFormatterObject::getMonthNames(String* nameStyle, String* context) {
  const ScriptText style(nameStyle), where(context);
  std::vector<std::u16string> names;
  // The native checks both choices and throws for a bad one before any vector exists, so a script
  // never receives a partly filled list.
  throwGlobalizationError(this, m_native.getMonthNames(style.get(), where.get(), names));
  return stringVector(toplevel(), names);
}

ScriptObject* DateTimeFormatterObject::getWeekdayNames(String* nameStyle, String* context) {
  const ScriptText style(nameStyle), where(context);
  std::vector<std::u16string> names;
  throwGlobalizationError(this, m_native.getWeekdayNames(style.get(), where.get(), names));
  return stringVector(toplevel(), names);
}

int32_t DateTimeFormatterObject::getFirstWeekday() { return m_native.getFirstWeekday(); }

ScriptObject* DateTimeFormatterClass::getAvailableLocaleIDNames() {
  return availableNames(this, &g::DateTimeFormatterNative::getAvailableLocaleIDNames);
}

// ---- parse results ----

void NumberParseResultObject::ctor(double value, int32_t startIndex, int32_t endIndex) {
  m_value = value;
  m_startIndex = startIndex;
  m_endIndex = endIndex;
}

// Gives back the counted reference that ctor stored through the write barrier; without this the
// String's count would stay one too high.
CurrencyParseResultObject::~CurrencyParseResultObject() { gc::releaseRCPointer(&m_currencyString); }

void CurrencyParseResultObject::ctor(double value, String* symbol) {
  // The check runs before any field is written, so a refused call leaves the record as it was.
  requireString(this, symbol, "symbol");
  m_value = value;
  const std::u16string units = unitsOf(symbol);
  // Building from c_str() cuts the text at its first U+0000: units U, S, U+0000, D are stored as
  // "US". The barrier keeps the reference count right, which a plain assignment would not, and the
  // destructor's release depends on it.
  gc::writeBarrierRC(&m_currencyString, scriptString(core(), std::u16string(units.c_str())));
}

String* CurrencyParseResultObject::currencyString() {
  // The field is null until ctor has run, and unitsOf must not be given null.
  if (!m_currencyString) return nullptr;
  const std::u16string units = unitsOf(m_currencyString);
  return scriptString(core(), std::u16string(units.c_str()));
}

// ---- class objects ----

template <class Object>
ScriptObject* GlobalizationClass<Object>::createInstance(VTable* ivtable, ScriptObject* prototype) {
  // The choice is made at compile time, and it has to be: the parse result types have no
  // constructor that takes a locale name, so the first branch would not compile for them.
  if constexpr (Object::kResolvesAgainstCurrentLocale) {
    // The preferred languages are read anew for each instance, so a later change affects new
    // objects but not existing ones.
    const std::string preferred = PlayerAvmCore::of(core())->preferredLanguages();
    // The first ivtable is for the allocation; the second, with the arguments after it, goes to
    // the object's constructor. The locale name ends up in the native's constructor, before the
    // script-level ctor runs.
    return ScriptObject::createSized<Object>(ivtable, ivtable, prototype, g::currentLocaleName(preferred));
  } else {
    return ScriptObject::createSized<Object>(ivtable, ivtable, prototype);
  }
}

// createInstance is defined in this file, so each script type with a class object needs its line
// here.
template class GlobalizationClass<CollatorObject>;
template class GlobalizationClass<StringToolsObject>;
template class GlobalizationClass<LocaleIDObject>;
template class GlobalizationClass<DateTimeFormatterObject>;
template class GlobalizationClass<NumberFormatterObject>;
template class GlobalizationClass<CurrencyFormatterObject>;
template class GlobalizationClass<NumberParseResultObject>;
template class GlobalizationClass<CurrencyParseResultObject>;

}  // namespace velmora
