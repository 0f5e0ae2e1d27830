// Locale identifiers through ICU: the canonical form of an identifier as the
// user or the system writes it ("en-us", "pt_BR.UTF-8", "de_DE@euro"), and
// the locale-service layer that the globalization classes call: status
// codes, locale records with their components and keywords, the registry of
// available locales, resolution of a requested locale for a service, and the
// ordering of locales by preference.
//
// Invariants: every operation given no status slot returns its failure value
// and does nothing; otherwise it first clears the slot. Text copied out
// follows one protocol: the answer is the length plus one (the NUL), capacity
// 0 only measures, a capacity below that gives bufferOverflowError and 0, and
// a given buffer has its first unit cleared before anything else. A record's
// name is at most 199 bytes and uses "-" between subtags ("en-US").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::icu {

// False when ICU cannot canonicalise the text (null, or an overlong result).
bool canonicalizeLocale(const char* identifier, std::string& out);

// One code per operation: 0 success, positive failures, negative warnings.
using LocaleStatus = int32_t;
inline constexpr LocaleStatus kNoError = 0;
inline constexpr LocaleStatus kUnexpectedToken = 2;
inline constexpr LocaleStatus kPatternSyntaxError = 3;
inline constexpr LocaleStatus kParseError = 4;
inline constexpr LocaleStatus kInvalidAttrValue = 5;
inline constexpr LocaleStatus kIllegalArgumentError = 6;
inline constexpr LocaleStatus kNumberOverflowError = 7;
inline constexpr LocaleStatus kInvalidCharFound = 8;
inline constexpr LocaleStatus kTruncatedCharFound = 9;
inline constexpr LocaleStatus kIndexOutOfBoundsError = 10;
inline constexpr LocaleStatus kPlatformAPIFailed = 11;
inline constexpr LocaleStatus kUnsupportedError = 12;
inline constexpr LocaleStatus kBufferOverflowError = 13;
inline constexpr LocaleStatus kMemoryAllocationError = 14;
inline constexpr LocaleStatus kUsingFallbackWarning = -127;
inline constexpr LocaleStatus kUsingDefaultWarning = -126;

// Stores `code` unless it is 0 or the slot already holds a nonzero code not
// below it; true when it stored.
bool statusSetWarning(LocaleStatus* status, LocaleStatus code);
// True for a missing slot or a positive code.
bool statusIsFailure(const LocaleStatus* status);

// The longest name a record holds is one less than this; longer requests
// are stored as "".
inline constexpr size_t kLocaleNameCapacity = 200;
// The name that stands for "the platform's current locale".
inline constexpr const char* kDefaultLocaleName = "i-default";

// One locale identifier read by ICU. `icuName` is ICU's canonical form (with
// "_"), which the collation and case services are opened with; `name` is the
// same with "-" between the subtags.
struct LocaleRecord {
  std::string name;
  std::string icuName;
  std::string language;
  std::string script;
  std::string region;
  std::string variant;
  std::string defaultScript;                                  // the likely script, "" if none
  std::string defaultRegion;                                  // the likely region, "" if none
  std::vector<std::pair<std::string, std::string>> keywords;  // names lower case, values as written
};

// A null name means "i-default"; a name of 200 bytes or more is stored as "".
LocaleRecord* localeOpen(const char* name, LocaleStatus* status);
// A null source gives localeOpen(null).
LocaleRecord* localeClone(const LocaleRecord* record, LocaleStatus* status);
void localeClose(LocaleRecord* record);

// which: 0 name, 1 language, 2 script, 3 default script, 4 region, 5 default
// region, 6 variant.
int32_t localeGetComponent(const LocaleRecord* record, int32_t which, char* buffer, int32_t capacity,
                           LocaleStatus* status);
int32_t localeGetName(const LocaleRecord* record, char* buffer, int32_t capacity, LocaleStatus* status);
int32_t localeGetLanguage(const LocaleRecord* record, char* buffer, int32_t capacity, LocaleStatus* status);
int32_t localeGetVariant(const LocaleRecord* record, char* buffer, int32_t capacity, LocaleStatus* status);
int32_t localeGetDefaultRegion(const LocaleRecord* record, char* buffer, int32_t capacity,
                               LocaleStatus* status);
// The explicit script or region, else the likely one with usingFallbackWarning.
int32_t localeGetScript(const LocaleRecord* record, char* buffer, int32_t capacity, LocaleStatus* status);
int32_t localeGetRegion(const LocaleRecord* record, char* buffer, int32_t capacity, LocaleStatus* status);

int32_t localeCountKeywords(const LocaleRecord* record, LocaleStatus* status);
int32_t localeGetKeywordName(const LocaleRecord* record, int32_t index, char* buffer, int32_t capacity,
                             LocaleStatus* status);
// A missing keyword is indexOutOfBoundsError; a value that does not fit
// returns 0 without a code.
int32_t localeGetKeywordValue(const LocaleRecord* record, const char* keywordName, char* buffer,
                              int32_t capacity, LocaleStatus* status);
// The character order of the locale's script (explicit, else likely): 1
// left to right, 2 right to left (ICU's script data), 4 top to bottom
// (Mongolian).
int32_t localeCharacterOrientation(const LocaleRecord* record, LocaleStatus* status);

// How well candidate b serves wanted locale a; 0 for different languages.
int32_t localeMatchScore(const LocaleRecord* a, const LocaleRecord* b, const char* serviceName,
                         LocaleStatus* status);
int32_t localeMatchScoreByName(const char* nameA, const char* nameB, const char* serviceName,
                               LocaleStatus* status);
// Both arrays end with a null entry. Moves the available names that match a
// wanted one to the front, best first, and returns how many they are.
int32_t localeOrderByPreference(const char* const* wanted, const char** available, const char* keyword,
                                LocaleStatus* status);

// The locales a service may use: the ICU collation list, read once.
class AvailableLocaleRegistry {
 public:
  explicit AvailableLocaleRegistry(const std::vector<std::string>& names);
  ~AvailableLocaleRegistry();
  AvailableLocaleRegistry(const AvailableLocaleRegistry&) = delete;
  AvailableLocaleRegistry& operator=(const AvailableLocaleRegistry&) = delete;

  size_t count() const { return records_.size(); }
  const LocaleRecord* at(size_t index) const { return records_[index]; }

 private:
  std::vector<LocaleRecord*> records_;
};
// The registry of the locales an ICU service lists (its count and name
// functions), built on first use and kept until the process ends.
template <int32_t (*Count)(), const char* (*Name)(int32_t)>
const AvailableLocaleRegistry& icuServiceRegistry() {
  static const AvailableLocaleRegistry* const registry = [] {
    std::vector<std::string> names;
    const int32_t count = Count();
    for (int32_t i = 0; i < count; ++i)
      if (const char* name = Name(i)) names.emplace_back(name);
    return new AvailableLocaleRegistry(names);
  }();
  return *registry;
}
// The process-wide registry of ICU's collation locales; main thread only.
const AvailableLocaleRegistry& availableLocaleRegistry();

// The record for the current locale: `currentLocale` as the caller read it
// from the user's settings, "en-US" when null or empty.
LocaleRecord* defaultLocaleOpen(const char* currentLocale, const char* serviceName, LocaleStatus* status);
LocaleRecord* resolveServiceLocale(const LocaleRecord* requested, const char* serviceName,
                                   const char* currentLocale, LocaleStatus* status);
LocaleRecord* resolveServiceLocaleIn(const AvailableLocaleRegistry& registry, const LocaleRecord* requested,
                                     const char* serviceName, const char* currentLocale,
                                     LocaleStatus* status);

// The locale a service uses and the one it was asked for; both owned.
struct ServiceLocales {
  LocaleRecord* actual = nullptr;
  LocaleRecord* requested = nullptr;
};
// False (with nothing held) when making the actual locale failed.
bool serviceLocalesInit(ServiceLocales& pair, const LocaleRecord* requested, const char* serviceName,
                        const char* currentLocale, LocaleStatus* status);
bool serviceLocalesInitIn(const AvailableLocaleRegistry& registry, ServiceLocales& pair,
                          const LocaleRecord* requested, const char* serviceName, const char* currentLocale,
                          LocaleStatus* status);
void serviceLocalesRelease(ServiceLocales& pair);
// A new copy: type 0 or 1 the actual locale, 2 the requested one.
LocaleRecord* serviceLocalesGet(const ServiceLocales* pair, int32_t type, LocaleStatus* status);

// Walks the registry entries that resolve to themselves for a service.
struct LocaleEnumeration {
  const AvailableLocaleRegistry* registry = nullptr;
  int32_t index = -1;
  const LocaleRecord* current = nullptr;  // borrowed from the registry
  std::string serviceName;
};
LocaleEnumeration* openAvailableLocales(const char* serviceName, LocaleStatus* status);
LocaleEnumeration* openLocaleEnumeration(const AvailableLocaleRegistry& registry, const char* serviceName,
                                         LocaleStatus* status);
// 1 after a step; 0 with indexOutOfBoundsError at the end.
int32_t enumerationNext(LocaleEnumeration* enumeration, LocaleStatus* status);
LocaleRecord* enumerationCurrent(const LocaleEnumeration* enumeration, LocaleStatus* status);
void enumerationClose(LocaleEnumeration* enumeration);

}  // namespace platform::icu
