// Collation and case mapping for the globalization classes, on ICU's
// collators and case mappers in the locale the service resolved to.
//
// Invariant: a handle's ICU collator always reflects its option bits; the
// attributes are recomputed after every change. ICU has no counterpart of
// ignoreSymbols: setting it reports unsupportedError but the bit is kept.
#pragma once

#include <cstdint>

#include "platform/icu/IcuLocale.h"

struct UCollator;

namespace platform::icu {

// The option bits; only these single bits are valid selectors.
inline constexpr int32_t kIgnoreCase = 1;
inline constexpr int32_t kIgnoreSymbols = 2;
inline constexpr int32_t kIgnoreKanaType = 4;
inline constexpr int32_t kIgnoreDiacritics = 8;
inline constexpr int32_t kIgnoreCharacterWidth = 16;
inline constexpr int32_t kNumericComparison = 32;

inline constexpr int32_t kSortingMode = 0;
inline constexpr int32_t kMatchingMode = 1;

// The service both collation and case mapping resolve their locale for.
inline constexpr const char* kCollationService = "collation";

struct CollatorHandle {
  int32_t options = 0;
  ServiceLocales locales;
  UCollator* collator = nullptr;
};

// `currentLocale` is what the caller read as the user's locale (see
// defaultLocaleOpen).
CollatorHandle* collatorOpen(const LocaleRecord* locale, const char* currentLocale, LocaleStatus* status);
void collatorClose(CollatorHandle* handle);
void collatorSetOption(CollatorHandle* handle, int32_t bit, bool on, LocaleStatus* status);
int32_t collatorGetOption(const CollatorHandle* handle, int32_t bit, LocaleStatus* status);
void collatorSetMode(CollatorHandle* handle, int32_t mode, LocaleStatus* status);
// -1, 0 or 1; lengths in UTF-16 units, -1 meaning NUL-terminated.
int32_t collatorCompare(const CollatorHandle* handle, const char16_t* text1, int32_t length1,
                        const char16_t* text2, int32_t length2, LocaleStatus* status);
int32_t collatorEquals(const CollatorHandle* handle, const char16_t* text1, int32_t length1,
                       const char16_t* text2, int32_t length2, LocaleStatus* status);
LocaleRecord* collatorGetLocale(const CollatorHandle* handle, int32_t type, LocaleStatus* status);
LocaleEnumeration* collatorAvailableLocales(LocaleStatus* status);

struct CaseMapper {
  ServiceLocales locales;
};

CaseMapper* caseMapperOpen(const LocaleRecord* locale, const char* currentLocale, LocaleStatus* status);
void caseMapperClose(CaseMapper* mapper);
LocaleRecord* caseMapperGetLocale(const CaseMapper* mapper, int32_t type, LocaleStatus* status);
// The text mapped in the mapper's locale, by the text-out protocol (capacity
// 0 measures; -1 is numberOverflowError).
int32_t toUpperCaseLocalized(const CaseMapper* mapper, char16_t* buffer, int32_t capacity,
                             const char16_t* text, int32_t length, LocaleStatus* status);
int32_t toLowerCaseLocalized(const CaseMapper* mapper, char16_t* buffer, int32_t capacity,
                             const char16_t* text, int32_t length, LocaleStatus* status);

}  // namespace platform::icu
