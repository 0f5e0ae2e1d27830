// The date-format service of the globalization classes: broken-down dates
// formatted by date and time styles or by a custom pattern, the month and
// weekday names, the first day of the week and the pattern in force, on
// ICU date formats (udat_open) in the locale the service resolved to. The
// formatting of dates keeps its ICU format (and the calendar of the system
// zone it checks offsets in) in the handle from call to call, as long as
// the styles, the pattern and the zone stay the same; the other calls open
// one for the call.
//
// Invariants: a handle is in style mode (both styles 1-4, no pattern) or in
// pattern mode (both styles 0, the custom pattern in force); a custom
// pattern holds only letters of the pattern-letter table outside quotes,
// runs no longer than each letter accepts, no open quote, and at most 255
// units. Every failure leaves the handle as it was, except the repairs of
// a pattern, which are stored with usingFallbackWarning. Calls follow the
// locale services' status and text-out protocol (IcuLocale.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/icu/IcuLocale.h"

namespace platform::icu {

inline constexpr const char* kCalendarService = "calendar";

// Style numbers; 0 arises only from storing a custom pattern.
inline constexpr int32_t kCustomDateStyle = 0;
inline constexpr int32_t kLongDateStyle = 1;
inline constexpr int32_t kShortDateStyle = 2;
inline constexpr int32_t kNoDateStyle = 3;
inline constexpr int32_t kMediumDateStyle = 4;

// dateFormatGetAttribute selectors.
inline constexpr int32_t kFirstWeekdayAttribute = 0;
inline constexpr int32_t kDateStyleAttribute = 1;
inline constexpr int32_t kTimeStyleAttribute = 2;

// Symbol kinds of the name lists.
inline constexpr int32_t kMonthNames = 1;
inline constexpr int32_t kStandaloneMonthNames = 2;
inline constexpr int32_t kShortMonthNames = 3;
inline constexpr int32_t kWeekdayNames = 4;
inline constexpr int32_t kShortWeekdayNames = 5;
inline constexpr int32_t kVeryShortStandaloneWeekdayNames = 6;

// The longest custom pattern is one unit less (its NUL).
inline constexpr int32_t kDatePatternCapacity = 256;
// The years a date may have.
inline constexpr int32_t kFirstFormattedYear = 1601;
inline constexpr int32_t kLastFormattedYear = 30827;

// What the formatting of dates keeps of ICU between calls: the date format
// of the last zone it formatted in, and the calendar of the system zone it
// last read an offset from (ICU's handles, opaque here). Owned; closed by
// dateFormatClose, the format also by any change of the styles or the
// pattern.
struct DateFormatCache {
  DateFormatCache() = default;
  DateFormatCache(const DateFormatCache&) = delete;
  DateFormatCache& operator=(const DateFormatCache&) = delete;
  ~DateFormatCache();
  void closeFormat();

  void* format = nullptr;
  std::u16string formatZone;
  void* systemCalendar = nullptr;
  std::u16string systemZone;
};

struct DateFormatHandle {
  ServiceLocales locales;
  int32_t dateStyle = 0;
  int32_t timeStyle = 0;
  char16_t customPattern[kDatePatternCapacity] = {};
  DateFormatCache cache;
};

// A date as the wall clock reads it, in UTC or in local time. Milliseconds
// are not part of it. `zoneOffsetSeconds` is local time minus UTC at that
// instant as the caller's zone source gives it (ignored with isUTC): the
// date is formatted in the system zone when ICU agrees with that offset
// then, else in the fixed zone "GMT±hh:mm" of the offset, so a formatted
// local date always shows the caller's fields.
struct DateFields {
  int32_t year = 0;
  int32_t month = 0;  // 1-12
  int32_t day = 0;
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
  int32_t isUTC = 0;
  int32_t zoneOffsetSeconds = 0;
};

// The locales the service resolves against: ICU's date-format locales,
// read once (main thread only).
const AvailableLocaleRegistry& dateFormatLocaleRegistry();

// Both styles 1-4, else illegalArgumentError. `currentLocale` is what the
// caller read as the user's locale (see defaultLocaleOpen).
DateFormatHandle* dateFormatOpen(int32_t dateStyle, int32_t timeStyle, const LocaleRecord* locale,
                                 const char* currentLocale, LocaleStatus* status);
void dateFormatClose(DateFormatHandle* handle);
// Both 1-4, else illegalArgumentError and no change; clears the pattern.
void dateFormatSetStyles(DateFormatHandle* handle, int32_t dateStyle, int32_t timeStyle,
                         LocaleStatus* status);
// The date style, the time style, or the first day of the week (0 Sunday
// .. 6 Saturday); -1 on failure.
int32_t dateFormatGetAttribute(DateFormatHandle* handle, int32_t which, LocaleStatus* status);

// Texts by the text-out protocol. The pattern is ICU's for the two styles,
// or the custom pattern in pattern mode.
int32_t dateFormatGetPattern(DateFormatHandle* handle, char16_t* buffer, int32_t capacity,
                             LocaleStatus* status);
// A length of -1 is counted to the NUL. Letters outside the table give
// patternSyntaxError and change nothing; overlong runs are cut and an open
// quote is closed, with usingFallbackWarning.
void dateFormatSetPattern(DateFormatHandle* handle, const char16_t* pattern, int32_t length,
                          LocaleStatus* status);
// A year outside 1601-30827 is illegalArgumentError before ICU is called.
int32_t dateFormatFormat(DateFormatHandle* handle, const DateFields* fields, char16_t* buffer,
                         int32_t capacity, LocaleStatus* status);

// The count of a kind's names (0 on failure), and one name.
int32_t dateFormatCountSymbols(DateFormatHandle* handle, int32_t kind, LocaleStatus* status);
int32_t dateFormatGetSymbol(DateFormatHandle* handle, int32_t kind, int32_t index, char16_t* buffer,
                            int32_t capacity, LocaleStatus* status);

LocaleRecord* dateFormatGetLocale(const DateFormatHandle* handle, int32_t type, LocaleStatus* status);
LocaleEnumeration* dateFormatAvailableLocales(LocaleStatus* status);

}  // namespace platform::icu
