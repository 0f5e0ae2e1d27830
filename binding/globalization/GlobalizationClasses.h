// The script objects of the globalization classes: the
// class objects and instances the player block's native tables name, whose
// members are the natives (bound by the declarations' member handlers).
// Each instance holds one native of GlobalizationNatives.h; a member turns
// Strings and Vector.<String> into its types, calls it, throws the error it
// returns as the script error of its class, and makes the result a script
// value.
//
// Invariant: an instance owns its native (and through it the service
// handle) from creation until the collector finalizes it; its status field
// changes only where the native reports into it.
#pragma once

#include <cstdint>
#include <string>

#include "binding/core/PlayerClassClosure.h"
#include "binding/globalization/DateTimeFormatterNative.h"
#include "binding/globalization/GlobalizationNatives.h"
#include "binding/globalization/NumberFormatterWorker.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace velmora {

// Throws the error the logic returned; returns when there is none.
void throwGlobalizationError(ScriptObject* self, const player::globalization::GlobalizationError& error);

// The plumbing every globalization instance shares: its native and the
// lastOperationStatus getter.
template <class Native>
class GlobalizationObject : public PlayerScriptObject {
 public:
  template <class... Args>
  GlobalizationObject(VTable* ivtable, ScriptObject* prototype, Args&&... args)
      : PlayerScriptObject(ivtable, prototype), m_native(static_cast<Args&&>(args)...) {}

  String* lastOperationStatus() const;

 protected:
  Native m_native;
};

// An instance over a service handle: also the requested and actual names.
template <class Native>
class ServiceObject : public GlobalizationObject<Native> {
 public:
  using GlobalizationObject<Native>::GlobalizationObject;

  String* requestedLocaleIDName() const;
  String* actualLocaleIDName() const;
};

class CollatorObject final : public ServiceObject<player::globalization::CollatorNative> {
 public:
  // The services resolve against the user's first preferred language.
  static constexpr bool kResolvesAgainstCurrentLocale = true;
  using ServiceObject::ServiceObject;

  void ctor(String* requestedLocaleIDName, String* initialMode);
  // The compare flag of the option bit (platform::icu::kIgnoreCase ...).
  template <int32_t Bit>
  AotBool option() const {
    return m_native.option(Bit) ? 1 : 0;
  }
  template <int32_t Bit>
  void setOption(AotBool on) {
    m_native.setOption(Bit, on != 0);
  }
  int32_t compare(String* string1, String* string2);
  AotBool equals(String* string1, String* string2);
};

class StringToolsObject final : public ServiceObject<player::globalization::StringToolsNative> {
 public:
  static constexpr bool kResolvesAgainstCurrentLocale = true;
  using ServiceObject::ServiceObject;

  void ctor(String* requestedLocaleIDName);
  String* toLowerCase(String* s);
  String* toUpperCase(String* s);
};

class LocaleIDObject final : public GlobalizationObject<player::globalization::LocaleIDNative> {
 public:
  static constexpr bool kResolvesAgainstCurrentLocale = false;
  using GlobalizationObject::GlobalizationObject;

  void ctor(String* name);
  String* getLanguage();
  String* getScript();
  String* getRegion();
  String* getVariant();
  String* name();
  AotBool isRightToLeft();
  // A new plain Object with one property per keyword.
  Atom getKeysAndValues();
};

// What both formatters share: the constructor native and the properties,
// each a forwarder with its fixed selector (platform::icu's attribute and
// symbol selectors, player::globalization::kGroupingPatternProperty). The
// String setters refuse null with TypeError 2007 naming "value"; getters
// leave lastOperationStatus alone.
template <int32_t Style>
class FormatterObject : public ServiceObject<player::globalization::NumberFormatterWorker> {
 public:
  static constexpr bool kResolvesAgainstCurrentLocale = true;
  using ServiceObject::ServiceObject;

  void ctor(String* requestedLocaleIDName);
  template <int32_t Selector>
  int32_t intAttribute() const {
    return m_native.attribute(Selector);
  }
  template <int32_t Selector>
  void setIntAttribute(int32_t value) {
    m_native.setAttribute(Selector, value);
  }
  template <int32_t Selector>
  uint32_t uintAttribute() const {
    return static_cast<uint32_t>(m_native.attribute(Selector));
  }
  template <int32_t Selector>
  void setUintAttribute(uint32_t value) {
    m_native.setAttribute(Selector, static_cast<int32_t>(value));
  }
  template <int32_t Selector>
  AotBool flagAttribute() const {
    return m_native.attribute(Selector) != 0 ? 1 : 0;
  }
  template <int32_t Selector>
  void setFlagAttribute(AotBool on) {
    m_native.setAttribute(Selector, on ? 1 : 0);
  }
  template <int32_t Selector>
  String* text() {
    return textProperty(Selector);
  }
  template <int32_t Selector>
  void setText(String* value) {
    setTextProperty(Selector, value);
  }

 protected:
  String* textProperty(int32_t selector);
  void setTextProperty(int32_t selector, String* value);
};

class NumberFormatterObject final : public FormatterObject<platform::icu::kDecimalStyle> {
 public:
  using FormatterObject::FormatterObject;

  String* formatInt(int32_t value);
  String* formatUint(uint32_t value);
  String* formatNumber(double value);
  double parseNumber(String* parseString);
  // A NumberParseResult, or null when none could be made.
  ScriptObject* parse(String* parseString);
};

class CurrencyFormatterObject final : public FormatterObject<platform::icu::kCurrencyStyle> {
 public:
  using FormatterObject::FormatterObject;

  String* formatImplementation(double value, AotBool withCurrencySymbol);
  // A CurrencyParseResult, or null when none could be made.
  ScriptObject* parse(String* inputString);
  void setCurrency(String* currencyISOCode, String* currencySymbol);
  AotBool formattingWithCurrencySymbolIsSafe(String* requestedISOCode);
};

// The date formatter: a date read by the Date field reader (UTC or local
// fields, each through ToInt32) and formatted by the service; the local
// fields carry the zone offset the reader used, so the text shows them.
class DateTimeFormatterObject final : public ServiceObject<player::globalization::DateTimeFormatterNative> {
 public:
  static constexpr bool kResolvesAgainstCurrentLocale = true;
  using ServiceObject::ServiceObject;

  void ctor(String* requestedLocaleIDName, String* dateStyle, String* timeStyle);
  void setDateTimeStyles(String* dateStyle, String* timeStyle);
  String* getDateStyle();
  String* getTimeStyle();
  String* getDateTimePattern();
  void setDateTimePattern(String* pattern);
  // TypeError 2007 naming "dateTime" for null.
  String* formatImplementation(ScriptObject* dateTime, AotBool utc);
  ScriptObject* getMonthNames(String* nameStyle, String* context);
  ScriptObject* getWeekdayNames(String* nameStyle, String* context);
  int32_t getFirstWeekday();
};

// A parse result: a plain record its constructor native fills.
class NumberParseResultObject final : public PlayerScriptObject {
 public:
  static constexpr bool kResolvesAgainstCurrentLocale = false;
  NumberParseResultObject(VTable* ivtable, ScriptObject* prototype)
      : PlayerScriptObject(ivtable, prototype) {}

  void ctor(double value, int32_t startIndex, int32_t endIndex);
  double value() const { return m_value; }
  int32_t startIndex() const { return m_startIndex; }
  int32_t endIndex() const { return m_endIndex; }

 private:
  double m_value = 0;
  int32_t m_startIndex = 0;
  int32_t m_endIndex = 0;
};

class CurrencyParseResultObject final : public PlayerScriptObject {
 public:
  static constexpr bool kResolvesAgainstCurrentLocale = false;
  CurrencyParseResultObject(VTable* ivtable, ScriptObject* prototype)
      : PlayerScriptObject(ivtable, prototype) {}
  ~CurrencyParseResultObject() override;

  // TypeError 2007 naming "symbol" for a null symbol.
  void ctor(double value, String* symbol);
  double value() const { return m_value; }
  // A new copy of the stored text (up to a U+0000), or null.
  String* currencyString();

 private:
  double m_value = 0;
  String* m_currencyString = nullptr;  // counted
};

// The class objects: each makes instances of its type.
template <class Object>
class GlobalizationClass : public PlayerClassClosure {
 public:
  explicit GlobalizationClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

class CollatorClass final : public GlobalizationClass<CollatorObject> {
 public:
  using GlobalizationClass::GlobalizationClass;
  ScriptObject* getAvailableLocaleIDNames();
};

class StringToolsClass final : public GlobalizationClass<StringToolsObject> {
 public:
  using GlobalizationClass::GlobalizationClass;
  ScriptObject* getAvailableLocaleIDNames();
};

class LocaleIDClass final : public GlobalizationClass<LocaleIDObject> {
 public:
  using GlobalizationClass::GlobalizationClass;
  ScriptObject* determinePreferredLocales(ScriptObject* want, ScriptObject* have, String* keyword);
};

class DateTimeFormatterClass final : public GlobalizationClass<DateTimeFormatterObject> {
 public:
  using GlobalizationClass::GlobalizationClass;
  ScriptObject* getAvailableLocaleIDNames();
};

class NumberFormatterClass final : public GlobalizationClass<NumberFormatterObject> {
 public:
  using GlobalizationClass::GlobalizationClass;
  ScriptObject* getAvailableLocaleIDNames();
};

class CurrencyFormatterClass final : public GlobalizationClass<CurrencyFormatterObject> {
 public:
  using GlobalizationClass::GlobalizationClass;
  ScriptObject* getAvailableLocaleIDNames();
};

class NumberParseResultClass final : public GlobalizationClass<NumberParseResultObject> {
 public:
  using GlobalizationClass::GlobalizationClass;
};

class CurrencyParseResultClass final : public GlobalizationClass<CurrencyParseResultObject> {
 public:
  using GlobalizationClass::GlobalizationClass;
};

}  // namespace velmora
