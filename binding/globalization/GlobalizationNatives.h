// The logic of the Collator, StringTools and LocaleID natives and of the
// operations every globalization class shares (lastOperationStatus, the
// requested and actual locale names, the available names), in plain C++
// over the locale services of platform/icu. Script Strings are UTF-16
// (`const std::u16string*`, null for a null String); an error the binding
// must throw comes back as a GlobalizationError.
//
// Invariant: an object owns its service handle from a successful construct
// until it is destroyed; its status field changes only where an operation
// reports into it (getters of options and locale names use a scratch status).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/icu/IcuCollation.h"
#include "platform/icu/IcuLocale.h"

namespace player::globalization {

using platform::icu::LocaleStatus;

enum class GlobalizationErrorClass {
  kNone,
  kTypeError,
  kArgumentError,
  kIllegalOperationError,
  kMemoryError
};

// What the binding throws: the error class, its number and the %1 text.
struct GlobalizationError {
  GlobalizationErrorClass errorClass = GlobalizationErrorClass::kNone;
  int32_t number = 0;
  std::string argument;

  explicit operator bool() const { return errorClass != GlobalizationErrorClass::kNone; }
};

inline constexpr int32_t kOutOfMemoryError = 1000;        // "The system is out of memory."
inline constexpr int32_t kIllegalMethodBodyError = 1067;  // "Native method %1 has illegal method body."
inline constexpr int32_t kInvalidArgumentValueError =
    1508;                                                // "The value specified for argument %1 is invalid."
inline constexpr int32_t kNullParameterError = 2007;     // "Parameter %1 must be non-null."
inline constexpr int32_t kNotAcceptedValueError = 2008;  // "Parameter %1 must be one of the accepted values."
inline constexpr const char* kConstructorFailed = "Constructor Failed";

// TypeError 2007 naming the parameter.
inline GlobalizationError nullParameter(const char* name) {
  return {GlobalizationErrorClass::kTypeError, kNullParameterError, name};
}

// The current locale of the services: the first item of the user's
// preferred languages joined by ";" (platform::preferredLanguagesList),
// "en-US" when there is none.
std::string currentLocaleName(std::string_view preferredLanguages);

// The status text for a code; "errorCodeUnknown" for codes outside the list.
const char* lastOperationStatusString(LocaleStatus status);

// The canonical names an enumeration lists, each through a 32-byte buffer;
// closes the enumeration. A null enumeration or a nonzero `status` throws
// IllegalOperationError 1067 naming the method; a name that does not fit
// throws 1000.
GlobalizationError availableLocaleIdNames(platform::icu::LocaleEnumeration* enumeration,
                                          const char* methodName, LocaleStatus status,
                                          std::vector<std::u16string>& names);

// The record of a locale name given as a String; a null String opens
// "i-default".
platform::icu::LocaleRecord* localeRecordFromString(const std::u16string* text, LocaleStatus* status);

std::optional<std::u16string> localeIdNameString(const platform::icu::LocaleRecord* record);

// What a native over a service handle shares: the current locale it
// resolves against, the owned handle, the status field and the requested
// and actual locale names (read with a scratch status).
template <typename Handle, void (*Close)(Handle*),
          platform::icu::LocaleRecord* (*GetLocale)(const Handle*, int32_t, LocaleStatus*)>
class ServiceNative {
 public:
  // `currentLocale` is the user's first preferred language, as the binding
  // reads it from the user defaults (empty: "en-US").
  explicit ServiceNative(std::string currentLocale) : currentLocale_(std::move(currentLocale)) {}
  ~ServiceNative() { Close(handle_); }
  ServiceNative(const ServiceNative&) = delete;
  ServiceNative& operator=(const ServiceNative&) = delete;

  const char* lastOperationStatus() const { return lastOperationStatusString(status_); }
  std::optional<std::u16string> requestedLocaleIDName() const { return localeName(2); }
  std::optional<std::u16string> actualLocaleIDName() const { return localeName(1); }

 protected:
  std::optional<std::u16string> localeName(int32_t type) const {
    LocaleStatus scratch = 0;
    platform::icu::LocaleRecord* record = GetLocale(handle_, type, &scratch);
    std::optional<std::u16string> name = localeIdNameString(record);
    platform::icu::localeClose(record);
    return name;
  }

  std::string currentLocale_;
  Handle* handle_ = nullptr;
  LocaleStatus status_ = 0;
};

class CollatorNative : public ServiceNative<platform::icu::CollatorHandle, platform::icu::collatorClose,
                                            platform::icu::collatorGetLocale> {
 public:
  explicit CollatorNative(std::string currentLocale = {}) : ServiceNative(std::move(currentLocale)) {}

  GlobalizationError construct(const std::u16string* requestedLocaleIDName,
                               const std::u16string* initialMode);
  bool option(int32_t bit) const;
  void setOption(int32_t bit, bool on);
  GlobalizationError compare(const std::u16string* string1, const std::u16string* string2, int32_t& order);
  GlobalizationError equals(const std::u16string* string1, const std::u16string* string2, bool& equal);
  static GlobalizationError getAvailableLocaleIDNames(std::vector<std::u16string>& names);
};

class StringToolsNative : public ServiceNative<platform::icu::CaseMapper, platform::icu::caseMapperClose,
                                               platform::icu::caseMapperGetLocale> {
 public:
  explicit StringToolsNative(std::string currentLocale = {}) : ServiceNative(std::move(currentLocale)) {}

  GlobalizationError construct(const std::u16string* requestedLocaleIDName);
  GlobalizationError toLowerCase(const std::u16string* s, std::u16string& out);
  GlobalizationError toUpperCase(const std::u16string* s, std::u16string& out);
  static GlobalizationError getAvailableLocaleIDNames(std::vector<std::u16string>& names);
};

class LocaleIDNative {
 public:
  LocaleIDNative() = default;
  ~LocaleIDNative();
  LocaleIDNative(const LocaleIDNative&) = delete;
  LocaleIDNative& operator=(const LocaleIDNative&) = delete;

  GlobalizationError construct(const std::u16string* name);
  std::u16string getLanguage();
  std::u16string getScript();
  std::u16string getRegion();
  std::u16string getVariant();
  std::u16string name();
  bool isRightToLeft();
  // The keywords in order, names lower case; the binding makes the Object.
  std::vector<std::pair<std::u16string, std::u16string>> getKeysAndValues();
  const char* lastOperationStatus() const { return lastOperationStatusString(status_); }
  static GlobalizationError determinePreferredLocales(const std::vector<std::u16string>* want,
                                                      const std::vector<std::u16string>* have,
                                                      const std::u16string* keyword,
                                                      std::vector<std::u16string>& out);

 private:
  platform::icu::LocaleRecord* record_ = nullptr;
  LocaleStatus status_ = 0;
};

}  // namespace player::globalization
