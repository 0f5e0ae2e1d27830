// The collation and case-mapping calls (see the header). The compare flags
// map onto ICU attributes: ignoreDiacritics gives primary strength,
// ignoreCase and ignoreCharacterWidth secondary strength, the case level is
// off with ignoreCase and on when only the others lower the strength,
// ignoreKanaType turns the hiragana quaternary off, numericComparison
// turns numeric collation on; nothing stands for ignoreSymbols.
#include "platform/icu/IcuCollation.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <new>
#include <string>

#include "platform/icu/LocaleText.h"

namespace platform::icu {

namespace {

// The mask of known bits, 63. isOptionBit turns down whatever lies outside it.
constexpr int32_t kAllOptions = kIgnoreCase | kIgnoreSymbols | kIgnoreKanaType | kIgnoreDiacritics |
                                kIgnoreCharacterWidth | kNumericComparison;
// Every option but numericComparison: 31.
constexpr int32_t kMatchingOptions =
    kIgnoreCase | kIgnoreSymbols | kIgnoreKanaType | kIgnoreDiacritics | kIgnoreCharacterWidth;

// True for exactly one known bit: 8 passes since 8 & 7 is 0, 3 fails since 3 & 2 is 2, and 64
// fails the mask. The mask test comes before the subtraction, so the lowest int32_t is turned down
// before bit - 1 could overflow.
bool isOptionBit(int32_t bit) { return bit != 0 && (bit & kAllOptions) == bit && (bit & (bit - 1)) == 0; }

// The units up to `length` or the first NUL.
int32_t countUnits(const char16_t* text, int32_t length) {
  // A negative length means the NUL alone ends the text. Otherwise the bound is tested before the
  // unit is read, so nothing at or past `length` is touched; "ab", NUL, "cd" with length 5 counts
  // 2.
  int32_t n = 0;
  while ((length < 0 || n < length) && text[n] != 0) ++n;
  return n;
}

// Attributes the flags leave alone go back to the locale's defaults, which
// keeps ICU's fast comparison paths. Diacritics are the secondary level and
// width the tertiary, so ignoring either lowers the strength; case then
// stays told apart by the case level unless ignoreCase is set too.
void collatorApplyOptions(CollatorHandle& handle, LocaleStatus* status) {
  UColAttributeValue strength = UCOL_DEFAULT;
  if (handle.options & (kIgnoreCase | kIgnoreCharacterWidth)) strength = UCOL_SECONDARY;
  // Comes after the secondary case so that the lower strength wins: options 9 (case and
  // diacritics) end at primary with the case level off, options 8 at primary with it on.
  if (handle.options & kIgnoreDiacritics) strength = UCOL_PRIMARY;
  UColAttributeValue caseLevel = UCOL_DEFAULT;
  if (strength != UCOL_DEFAULT) caseLevel = (handle.options & kIgnoreCase) ? UCOL_OFF : UCOL_ON;
  // One code serves all four calls: ICU does nothing when handed a code that already failed, so
  // the first failure is still there at the end.
  UErrorCode error = U_ZERO_ERROR;
  ucol_setAttribute(handle.collator, UCOL_STRENGTH, strength, &error);
  ucol_setAttribute(handle.collator, UCOL_CASE_LEVEL, caseLevel, &error);
  ucol_setAttribute(handle.collator, UCOL_NUMERIC_COLLATION,
                    (handle.options & kNumericComparison) ? UCOL_ON : UCOL_DEFAULT, &error);
  ucol_setAttribute(handle.collator, UCOL_HIRAGANA_QUATERNARY_MODE,
                    (handle.options & kIgnoreKanaType) ? UCOL_OFF : UCOL_DEFAULT, &error);
  // Written only on failure, so a status the caller set beforehand, such as kUnsupportedError,
  // survives a successful call.
  if (U_FAILURE(error)) *status = kPlatformAPIFailed;
}

using CaseFunction = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

// Shared by both case directions: measures with ICU, maps into a string of that size, then hands
// it to copyOutText with the caller's capacity.
int32_t mapCase(CaseFunction function, const CaseMapper* mapper, char16_t* buffer, int32_t capacity,
                const char16_t* text, int32_t length, LocaleStatus* status) {
  if (!status) return 0;
  *status = kNoError;
  if (capacity == -1) {
    *status = kNumberOverflowError;
    return 0;
  }
  // A null buffer is accepted only with capacity 0, the measuring call. Capacity -1 was answered
  // above, so -2 and below end here.
  if (!mapper || !text || capacity < 0 || (!buffer && capacity != 0)) {
    *status = kIllegalArgumentError;
    return 0;
  }
  // Leaves an empty string in the buffer should a later step fail.
  if (capacity > 0) buffer[0] = 0;
  const int32_t units = countUnits(text, length);
  if (units == 0) return 1;
  const char* locale = mapper->locales.actual->icuName.c_str();
  UErrorCode error = U_ZERO_ERROR;
  // With no room given, ICU returns the length needed and reports an overflow, which is therefore
  // the expected result here. The length can differ from the input's: "straße" is 6 units,
  // "STRASSE" 7.
  const int32_t needed = function(nullptr, 0, text, units, locale, &error);
  if (error != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(error)) {
    *status = kPlatformAPIFailed;
    return 0;
  }
  std::u16string mapped(static_cast<size_t>(needed), u'\0');
  // Must be reset, or the overflow left by measuring would make the second call do nothing.
  error = U_ZERO_ERROR;
  // The size leaves no room for ICU's terminator; ICU answers that with a warning, which U_FAILURE
  // does not count.
  function(mapped.data(), needed, text, units, locale, &error);
  if (U_FAILURE(error)) {
    *status = kPlatformAPIFailed;
    return 0;
  }
  return copyOutText<char16_t>(mapped, buffer, capacity, status);
}

}  // namespace

CollatorHandle* collatorOpen(const LocaleRecord* locale, const char* currentLocale, LocaleStatus* status) {
  if (!status) return nullptr;
  *status = kNoError;
  auto* handle = new (std::nothrow) CollatorHandle;
  if (!handle) {
    *status = kMemoryAllocationError;
    return nullptr;
  }
  if (!serviceLocalesInit(handle->locales, locale, kCollationService, currentLocale, status)) {
    collatorClose(handle);
    return nullptr;
  }
  UErrorCode error = U_ZERO_ERROR;
  handle->collator = ucol_open(handle->locales.actual->icuName.c_str(), &error);
  if (U_FAILURE(error) || !handle->collator) {
    *status = kPlatformAPIFailed;
    collatorClose(handle);
    return nullptr;
  }
  // A status that serviceLocalesInit left on success is replaced only by a failure here. The
  // handle is returned in either case and is the caller's to close.
  LocaleStatus applied = kNoError;
  collatorApplyOptions(*handle, &applied);
  if (applied != kNoError) *status = applied;
  return handle;
}

// Also takes the half-built handles of collatorOpen, whose collator is still null.
void collatorClose(CollatorHandle* handle) {
  if (!handle) return;
  if (handle->collator) ucol_close(handle->collator);
  serviceLocalesRelease(handle->locales);
  delete handle;
}

void collatorSetOption(CollatorHandle* handle, int32_t bit, bool on, LocaleStatus* status) {
  if (!status) return;
  *status = kNoError;
  if (!handle || !isOptionBit(bit)) {
    *status = kIllegalArgumentError;
    return;
  }
  // Reported for clearing as well as setting; the bit changes all the same.
  if (bit == kIgnoreSymbols) *status = kUnsupportedError;
  handle->options = on ? (handle->options | bit) : (handle->options & ~bit);
  collatorApplyOptions(*handle, status);
}

int32_t collatorGetOption(const CollatorHandle* handle, int32_t bit, LocaleStatus* status) {
  if (!status) return 0;
  *status = kNoError;
  if (!handle || !isOptionBit(bit)) {
    *status = kIllegalArgumentError;
    return 0;
  }
  return (handle->options & bit) ? 1 : 0;
}

// Replaces the whole option set, so a numericComparison set earlier is dropped in both modes.
// Matching mode includes ignoreSymbols without reporting kUnsupportedError.
void collatorSetMode(CollatorHandle* handle, int32_t mode, LocaleStatus* status) {
  if (!status) return;
  *status = kNoError;
  if (!handle || (mode != kSortingMode && mode != kMatchingMode)) {
    *status = kIllegalArgumentError;
    return;
  }
  handle->options = mode == kMatchingMode ? kMatchingOptions : 0;
  collatorApplyOptions(*handle, status);
}

int32_t collatorCompare(const CollatorHandle* handle, const char16_t* text1, int32_t length1,
                        const char16_t* text2, int32_t length2, LocaleStatus* status) {
  if (!status) return 0;
  *status = kNoError;
  if (!handle || !text1 || !text2) {
    *status = kIllegalArgumentError;
    return 0;
  }
  const int32_t units1 = countUnits(text1, length1);
  const int32_t units2 = countUnits(text2, length2);
  // An empty text sorts before any other without asking ICU, even before one made up solely of
  // characters ICU ignores.
  if (units1 == 0 || units2 == 0) return units1 == units2 ? 0 : (units1 > units2 ? 1 : -1);
  switch (ucol_strcoll(handle->collator, text1, units1, text2, units2)) {
    case UCOL_LESS:
      return -1;
    case UCOL_GREATER:
      return 1;
    default:
      return 0;
  }
}

int32_t collatorEquals(const CollatorHandle* handle, const char16_t* text1, int32_t length1,
                       const char16_t* text2, int32_t length2, LocaleStatus* status) {
  const int32_t order = collatorCompare(handle, text1, length1, text2, length2, status);
  // A failed comparison also returns 0, so the status is what keeps it from passing as equal. With
  // ignoreCase set, "a" and "A" give 1.
  return !statusIsFailure(status) && order == 0 ? 1 : 0;
}

LocaleRecord* collatorGetLocale(const CollatorHandle* handle, int32_t type, LocaleStatus* status) {
  return serviceLocalesGet(handle ? &handle->locales : nullptr, type, status);
}

LocaleEnumeration* collatorAvailableLocales(LocaleStatus* status) {
  return openAvailableLocales(kCollationService, status);
}

// No ICU object is opened: the mapper holds just its locales, and mapCase passes the resolved name
// on each call.
CaseMapper* caseMapperOpen(const LocaleRecord* locale, const char* currentLocale, LocaleStatus* status) {
  if (!status) return nullptr;
  *status = kNoError;
  auto* mapper = new (std::nothrow) CaseMapper;
  if (!mapper) {
    *status = kMemoryAllocationError;
    return nullptr;
  }
  if (!serviceLocalesInit(mapper->locales, locale, kCollationService, currentLocale, status)) {
    delete mapper;
    return nullptr;
  }
  return mapper;
}

void caseMapperClose(CaseMapper* mapper) {
  if (!mapper) return;
  serviceLocalesRelease(mapper->locales);
  delete mapper;
}

LocaleRecord* caseMapperGetLocale(const CaseMapper* mapper, int32_t type, LocaleStatus* status) {
  return serviceLocalesGet(mapper ? &mapper->locales : nullptr, type, status);
}

// The locale matters: in Turkish "i" becomes U+0130, elsewhere "I".
int32_t toUpperCaseLocalized(const CaseMapper* mapper, char16_t* buffer, int32_t capacity,
                             const char16_t* text, int32_t length, LocaleStatus* status) {
  return mapCase(u_strToUpper, mapper, buffer, capacity, text, length, status);
}

int32_t toLowerCaseLocalized(const CaseMapper* mapper, char16_t* buffer, int32_t capacity,
                             const char16_t* text, int32_t length, LocaleStatus* status) {
  return mapCase(u_strToLower, mapper, buffer, capacity, text, length, status);
}

}  // namespace platform::icu
