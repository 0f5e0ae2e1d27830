// The date-format service (see the header). Each operation that needs ICU
// opens a date format for the handle's actual locale and styles (or its
// custom pattern) and closes it again, but for the formatting of dates,
// which keeps its format and the system zone's calendar in the handle's
// cache. ICU numbers its weekday names from 1 (index 0 is empty), the
// service from 0.
#include "platform/icu/IcuDateFormat.h"

#include <unicode/ucal.h>
#include <unicode/udat.h>

#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "platform/icu/IcuTextRead.h"
#include "platform/icu/LocaleText.h"

namespace platform::icu {

namespace {

bool isSettableStyle(int32_t style) { return style >= kLongDateStyle && style <= kMediumDateStyle; }

UDateFormatStyle icuStyle(int32_t style) {
  switch (style) {
    case kLongDateStyle:
      return UDAT_LONG;
    case kShortDateStyle:
      return UDAT_SHORT;
    case kMediumDateStyle:
      return UDAT_MEDIUM;
    default:
      return UDAT_NONE;
  }
}

// An ICU date format for the handle, in the zone given (null: the system
// zone). Pattern mode opens the custom pattern; two "none" styles open the
// empty pattern (ICU refuses a format of no style), which formats "".
UDateFormat* openPlatformFormatter(const DateFormatHandle& handle, const char16_t* zone, int32_t zoneLength) {
  if (handle.dateStyle < kCustomDateStyle || handle.dateStyle > kMediumDateStyle ||
      handle.timeStyle < kCustomDateStyle || handle.timeStyle > kMediumDateStyle)
    return nullptr;
  const char* locale = handle.locales.actual->icuName.c_str();
  UErrorCode error = U_ZERO_ERROR;
  UDateFormat* format = nullptr;
  if (handle.dateStyle == kCustomDateStyle) {
    format =
        udat_open(UDAT_PATTERN, UDAT_PATTERN, locale, zone, zoneLength, handle.customPattern, -1, &error);
  } else if (handle.dateStyle == kNoDateStyle && handle.timeStyle == kNoDateStyle) {
    format = udat_open(UDAT_PATTERN, UDAT_PATTERN, locale, zone, zoneLength, u"", 0, &error);
  } else {
    format = udat_open(icuStyle(handle.timeStyle), icuStyle(handle.dateStyle), locale, zone, zoneLength,
                       nullptr, 0, &error);
  }
  if (U_FAILURE(error)) {
    if (format) udat_close(format);
    return nullptr;
  }
  return format;
}

// Owns one ICU date format in the system zone for the length of a call.
class PlatformFormatter {
 public:
  explicit PlatformFormatter(const DateFormatHandle& handle)
      : format_(openPlatformFormatter(handle, nullptr, 0)) {}
  ~PlatformFormatter() {
    if (format_) udat_close(format_);
  }
  PlatformFormatter(const PlatformFormatter&) = delete;
  PlatformFormatter& operator=(const PlatformFormatter&) = delete;

  UDateFormat* get() const { return format_; }

 private:
  UDateFormat* format_;
};

// ---- dates and zones ----

// Days from 1970-01-01 to the proleptic Gregorian date (months outside 1-12
// roll into neighbouring years, days outside the month into neighbours).
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
  year += (month - 1 >= 0 ? (month - 1) / 12 : (month - 12) / 12);
  month = ((month - 1) % 12 + 12) % 12 + 1;
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The instant of the fields, in milliseconds since 1970.
UDate instantOf(const DateFields& fields) {
  const int64_t seconds = daysFromCivil(fields.year, fields.month, fields.day) * 86400 +
                          int64_t(fields.hour) * 3600 + int64_t(fields.minute) * 60 + fields.second -
                          (fields.isUTC ? 0 : fields.zoneOffsetSeconds);
  return static_cast<UDate>(seconds) * 1000.0;
}

// The calendar of the system zone, the cache's while the zone stays the
// same; null when ICU cannot open one.
UCalendar* systemCalendar(DateFormatCache& cache, std::u16string_view zone) {
  if (cache.systemCalendar && cache.systemZone == zone) return static_cast<UCalendar*>(cache.systemCalendar);
  if (cache.systemCalendar) ucal_close(static_cast<UCalendar*>(cache.systemCalendar));
  cache.systemCalendar = nullptr;
  UErrorCode error = U_ZERO_ERROR;
  UCalendar* calendar = ucal_open(zone.data(), static_cast<int32_t>(zone.size()), "", UCAL_GREGORIAN, &error);
  if (U_FAILURE(error)) {
    if (calendar) ucal_close(calendar);
    return nullptr;
  }
  cache.systemCalendar = calendar;
  cache.systemZone = zone;
  return calendar;
}

// The system zone's total offset at the instant in milliseconds, or false.
bool systemZoneOffset(DateFormatCache& cache, std::u16string_view zone, UDate instant, int64_t& offset) {
  UCalendar* calendar = systemCalendar(cache, zone);
  if (!calendar) return false;
  UErrorCode error = U_ZERO_ERROR;
  ucal_setMillis(calendar, instant, &error);
  const int64_t total =
      int64_t(ucal_get(calendar, UCAL_ZONE_OFFSET, &error)) + ucal_get(calendar, UCAL_DST_OFFSET, &error);
  if (U_FAILURE(error)) return false;
  offset = total;
  return true;
}

// The date format of the handle in the zone, the cache's while the zone,
// the styles and the pattern stay the same; null when ICU refuses it.
UDateFormat* formatterIn(DateFormatHandle& handle, std::u16string_view zone) {
  DateFormatCache& cache = handle.cache;
  if (cache.format && cache.formatZone == zone) return static_cast<UDateFormat*>(cache.format);
  cache.closeFormat();
  UDateFormat* format = openPlatformFormatter(handle, zone.data(), static_cast<int32_t>(zone.size()));
  if (!format) return nullptr;
  cache.format = format;
  cache.formatZone = zone;
  return format;
}

// "GMT", the system zone when ICU gives it the caller's offset at the
// instant, else "GMT+hh:mm" (":ss" when the offset has seconds).
std::u16string formattingZone(DateFormatCache& cache, const DateFields& fields, UDate instant) {
  if (fields.isUTC) return u"GMT";
  std::u16string system;
  const bool known =
      readIcuText([](char16_t* buffer, int32_t capacity,
                     UErrorCode* error) { return ucal_getDefaultTimeZone(buffer, capacity, error); },
                  system);
  int64_t offset = 0;
  if (known && !system.empty() && systemZoneOffset(cache, system, instant, offset) &&
      offset == int64_t(fields.zoneOffsetSeconds) * 1000)
    return system;
  const int64_t total = fields.zoneOffsetSeconds;
  const int64_t magnitude = total < 0 ? -total : total;
  char text[32];
  const int64_t seconds = magnitude % 60;
  if (seconds != 0)
    std::snprintf(text, sizeof text, "GMT%c%02d:%02d:%02d", total < 0 ? '-' : '+', int(magnitude / 3600),
                  int(magnitude / 60 % 60), int(seconds));
  else
    std::snprintf(text, sizeof text, "GMT%c%02d:%02d", total < 0 ? '-' : '+', int(magnitude / 3600),
                  int(magnitude / 60 % 60));
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

// ---- patterns ----

// A pattern letter, the longest run of it accepted and the length a longer
// run is cut to.
struct PatternLetter {
  char16_t letter;
  int32_t longest;
  int32_t cut;
};
constexpr PatternLetter kPatternLetters[] = {
    {u'E', 5, 4}, {u'y', 5, 5}, {u'M', 5, 4}, {u'd', 2, 2}, {u'G', 1, 1}, {u'H', 2, 2}, {u'h', 2, 2},
    {u'K', 2, 2}, {u'k', 2, 2}, {u'm', 2, 2}, {u's', 2, 2}, {u'a', 1, 1}, {u'z', 4, 4}, {u'Z', 4, 4},
    {u'v', 4, 4}, {u'Q', 4, 4}, {u'D', 3, 3}, {u'F', 1, 1}, {u'w', 2, 2}, {u'W', 1, 1}, {u'S', 5, 5},
};

const PatternLetter* patternLetter(char16_t c) {
  for (const PatternLetter& row : kPatternLetters)
    if (row.letter == c) return &row;
  return nullptr;
}

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// True when every ASCII letter outside quotes is a pattern letter.
bool patternLettersKnown(std::u16string_view pattern) {
  bool literal = false;
  for (char16_t c : pattern) {
    if (c == u'\'') literal = !literal;
    else if (!literal && isAsciiLetter(c) && !patternLetter(c)) return false;
  }
  return true;
}

// Cuts every overlong run outside quotes; true when one was cut. `literal`
// tells whether a quote is still open at the end.
bool cutOverlongRuns(std::u16string& pattern, bool& literal) {
  bool cut = false;
  literal = false;
  size_t i = 0;
  while (i < pattern.size()) {
    const char16_t c = pattern[i];
    if (c == u'\'') {
      literal = !literal;
      ++i;
      continue;
    }
    const PatternLetter* letter = literal ? nullptr : patternLetter(c);
    if (!letter) {
      ++i;
      continue;
    }
    size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    if (run > size_t(letter->longest)) {
      pattern.erase(i + size_t(letter->cut), run - size_t(letter->cut));
      run = size_t(letter->cut);
      cut = true;
    }
    i += run;
  }
  return cut;
}

size_t patternLength(const char16_t* text) {
  size_t length = 0;
  while (text[length]) ++length;
  return length;
}

// ---- names ----

struct SymbolKind {
  int32_t kind;
  UDateFormatSymbolType type;
  int32_t fallback;    // the kind used when ICU has no names of this one; 0 none
  int32_t firstIndex;  // ICU's index of the first name
};
constexpr SymbolKind kSymbolKinds[] = {
    {kMonthNames, UDAT_MONTHS, 0, 0},
    {kStandaloneMonthNames, UDAT_STANDALONE_MONTHS, kMonthNames, 0},
    {kShortMonthNames, UDAT_SHORT_MONTHS, 0, 0},
    {kWeekdayNames, UDAT_WEEKDAYS, 0, 1},
    {kShortWeekdayNames, UDAT_SHORT_WEEKDAYS, 0, 1},
    {kVeryShortStandaloneWeekdayNames, UDAT_STANDALONE_NARROW_WEEKDAYS, kShortWeekdayNames, 1},
};

const SymbolKind* symbolKind(int32_t kind) {
  for (const SymbolKind& row : kSymbolKinds)
    if (row.kind == kind) return &row;
  return nullptr;
}

int32_t icuSymbolCount(const UDateFormat* format, const SymbolKind& kind) {
  const int32_t count = udat_countSymbols(format, kind.type) - kind.firstIndex;
  return count > 0 ? count : 0;
}

// The kind whose names ICU has (the fallback with usingFallbackWarning when
// it has none of the one asked for) and its count; null when ICU fails.
const SymbolKind* resolveSymbols(const UDateFormat* format, int32_t kind, int32_t& count,
                                 LocaleStatus* status) {
  const SymbolKind* row = symbolKind(kind);
  count = icuSymbolCount(format, *row);
  if (count == 0 && row->fallback != 0) {
    row = symbolKind(row->fallback);
    count = icuSymbolCount(format, *row);
    statusSetWarning(status, kUsingFallbackWarning);
  }
  return row;
}

// The common start of every call: a status slot, cleared; a handle.
bool beginCall(const DateFormatHandle* handle, LocaleStatus* status) {
  if (!status) return false;
  *status = kNoError;
  if (handle) return true;
  *status = kIllegalArgumentError;
  return false;
}

}  // namespace

DateFormatCache::~DateFormatCache() {
  closeFormat();
  if (systemCalendar) ucal_close(static_cast<UCalendar*>(systemCalendar));
}

void DateFormatCache::closeFormat() {
  if (format) udat_close(static_cast<UDateFormat*>(format));
  format = nullptr;
  formatZone.clear();
}

const AvailableLocaleRegistry& dateFormatLocaleRegistry() {
  return icuServiceRegistry<udat_countAvailable, udat_getAvailable>();
}

DateFormatHandle* dateFormatOpen(int32_t dateStyle, int32_t timeStyle, const LocaleRecord* locale,
                                 const char* currentLocale, LocaleStatus* status) {
  if (!status) return nullptr;
  *status = kNoError;
  if (!isSettableStyle(dateStyle) || !isSettableStyle(timeStyle)) {
    *status = kIllegalArgumentError;
    return nullptr;
  }
  auto* handle = new (std::nothrow) DateFormatHandle;
  if (!handle) {
    *status = kMemoryAllocationError;
    return nullptr;
  }
  if (!serviceLocalesInitIn(dateFormatLocaleRegistry(), handle->locales, locale, kCalendarService,
                            currentLocale, status)) {
    dateFormatClose(handle);
    return nullptr;
  }
  handle->dateStyle = dateStyle;
  handle->timeStyle = timeStyle;
  return handle;
}

void dateFormatClose(DateFormatHandle* handle) {
  if (!handle) return;
  serviceLocalesRelease(handle->locales);
  delete handle;
}

void dateFormatSetStyles(DateFormatHandle* handle, int32_t dateStyle, int32_t timeStyle,
                         LocaleStatus* status) {
  if (!beginCall(handle, status)) return;
  if (!isSettableStyle(dateStyle) || !isSettableStyle(timeStyle)) {
    *status = kIllegalArgumentError;
    return;
  }
  handle->dateStyle = dateStyle;
  handle->timeStyle = timeStyle;
  handle->customPattern[0] = 0;
  handle->cache.closeFormat();
}

int32_t dateFormatGetAttribute(DateFormatHandle* handle, int32_t which, LocaleStatus* status) {
  if (!beginCall(handle, status)) return -1;
  switch (which) {
    case kDateStyleAttribute:
      return handle->dateStyle;
    case kTimeStyleAttribute:
      return handle->timeStyle;
    case kFirstWeekdayAttribute:
      break;
    default:
      *status = kIllegalArgumentError;
      return -1;
  }
  const PlatformFormatter format(*handle);
  const UCalendar* calendar = format.get() ? udat_getCalendar(format.get()) : nullptr;
  if (!calendar) {
    *status = kPlatformAPIFailed;
    return -1;
  }
  const int32_t first = ucal_getAttribute(calendar, UCAL_FIRST_DAY_OF_WEEK);
  if (first < UCAL_SUNDAY || first > UCAL_SATURDAY) {
    *status = kPlatformAPIFailed;
    return -1;
  }
  return first - UCAL_SUNDAY;
}

int32_t dateFormatGetPattern(DateFormatHandle* handle, char16_t* buffer, int32_t capacity,
                             LocaleStatus* status) {
  if (!beginCall(handle, status)) return 0;
  if (capacity < 0 || (!buffer && capacity != 0)) {
    *status = kIllegalArgumentError;
    return 0;
  }
  if (capacity > 0) buffer[0] = 0;
  if (handle->dateStyle == kCustomDateStyle)
    return copyOutText(std::u16string_view(handle->customPattern), buffer, capacity, status);
  const PlatformFormatter format(*handle);
  std::u16string pattern;
  if (!format.get() || !readIcuText(
                           [&](char16_t* out, int32_t outCapacity, UErrorCode* error) {
                             return udat_toPattern(format.get(), false, out, outCapacity, error);
                           },
                           pattern)) {
    *status = kPlatformAPIFailed;
    return 0;
  }
  return copyOutText(std::u16string_view(pattern), buffer, capacity, status);
}

void dateFormatSetPattern(DateFormatHandle* handle, const char16_t* pattern, int32_t length,
                          LocaleStatus* status) {
  if (!beginCall(handle, status)) return;
  if (!pattern || length < -1) {
    *status = kIllegalArgumentError;
    return;
  }
  const size_t units = length == -1 ? patternLength(pattern) : size_t(length);
  if (units >= size_t(kDatePatternCapacity)) {
    *status = kPatternSyntaxError;
    return;
  }
  std::u16string stored(pattern, units);
  if (!patternLettersKnown(stored)) {
    *status = kPatternSyntaxError;
    return;
  }
  bool openQuote = false;
  if (cutOverlongRuns(stored, openQuote)) statusSetWarning(status, kUsingFallbackWarning);
  if (openQuote) {
    if (stored.size() + 1 < size_t(kDatePatternCapacity)) {
      stored.push_back(u'\'');
      statusSetWarning(status, kUsingFallbackWarning);
    } else {
      stored.clear();
      *status = kBufferOverflowError;
    }
  }
  stored.copy(handle->customPattern, stored.size());
  handle->customPattern[stored.size()] = 0;
  handle->dateStyle = kCustomDateStyle;
  handle->timeStyle = kCustomDateStyle;
  handle->cache.closeFormat();
}

int32_t dateFormatFormat(DateFormatHandle* handle, const DateFields* fields, char16_t* buffer,
                         int32_t capacity, LocaleStatus* status) {
  if (!beginCall(handle, status)) return 0;
  if (!fields || capacity < 0 || (!buffer && capacity != 0)) {
    *status = kIllegalArgumentError;
    return 0;
  }
  if (capacity > 0) buffer[0] = 0;
  if (fields->year < kFirstFormattedYear || fields->year > kLastFormattedYear) {
    *status = kIllegalArgumentError;
    return 0;
  }
  const UDate instant = instantOf(*fields);
  const std::u16string zone = formattingZone(handle->cache, *fields, instant);
  UDateFormat* format = formatterIn(*handle, zone);
  std::u16string text;
  if (!format || !readIcuText(
                     [&](char16_t* out, int32_t outCapacity, UErrorCode* error) {
                       return udat_format(format, instant, out, outCapacity, nullptr, error);
                     },
                     text)) {
    *status = kPlatformAPIFailed;
    return 0;
  }
  return copyOutText(std::u16string_view(text), buffer, capacity, status);
}

int32_t dateFormatCountSymbols(DateFormatHandle* handle, int32_t kind, LocaleStatus* status) {
  if (!beginCall(handle, status)) return 0;
  if (!symbolKind(kind)) {
    *status = kIllegalArgumentError;
    return 0;
  }
  const PlatformFormatter format(*handle);
  if (!format.get()) {
    *status = kPlatformAPIFailed;
    return 0;
  }
  int32_t count = 0;
  resolveSymbols(format.get(), kind, count, status);
  return count;
}

int32_t dateFormatGetSymbol(DateFormatHandle* handle, int32_t kind, int32_t index, char16_t* buffer,
                            int32_t capacity, LocaleStatus* status) {
  if (!beginCall(handle, status)) return 0;
  if (!symbolKind(kind) || capacity < 0 || (!buffer && capacity != 0)) {
    *status = kIllegalArgumentError;
    return 0;
  }
  if (capacity > 0) buffer[0] = 0;
  const PlatformFormatter format(*handle);
  if (!format.get()) {
    *status = kPlatformAPIFailed;
    return 0;
  }
  int32_t count = 0;
  const SymbolKind* row = resolveSymbols(format.get(), kind, count, status);
  if (index < 0 || index >= count) {
    *status = kIndexOutOfBoundsError;
    return 0;
  }
  std::u16string name;
  if (!readIcuText(
          [&](char16_t* out, int32_t outCapacity, UErrorCode* error) {
            return udat_getSymbols(format.get(), row->type, index + row->firstIndex, out, outCapacity, error);
          },
          name)) {
    *status = kPlatformAPIFailed;
    return 0;
  }
  return copyOutText(std::u16string_view(name), buffer, capacity, status);
}

LocaleRecord* dateFormatGetLocale(const DateFormatHandle* handle, int32_t type, LocaleStatus* status) {
  return serviceLocalesGet(handle ? &handle->locales : nullptr, type, status);
}

LocaleEnumeration* dateFormatAvailableLocales(LocaleStatus* status) {
  return openLocaleEnumeration(dateFormatLocaleRegistry(), kCalendarService, status);
}

}  // namespace platform::icu
