// The script objects of the Collator, StringTools and LocaleID classes: the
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

#include "player/classes/core/PlayerClassClosure.h"
#include "player/classes/globalization/GlobalizationNatives.h"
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

}  // namespace velmora
