// The text forms of a date and the date-text reader.
//
// The forms are written by a tiny format language over one table of kinds:
// "%3" copies three letters of a name table entry, "%2" writes a number as
// two digits, "%d" a signed decimal, "%c" one character, "%s" a C string;
// any other character after "%" is skipped, all others are copied. Each
// kind names its format and, in order, the fields its directives take.
//
// Invariant: the reader walks the text once, left to right, and decides on
// every unit as it comes; numbers saturate at the 32-bit maximum instead of
// overflowing.
#include "base/MathUtils.h"
#include "vm/builtins/DateText.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "vm/builtins/DateValues.h"
#include "vm/core/strings/String.h"

namespace velmora {

namespace {

using base::kNaN;

constexpr char kWeekdayNames[] = "SunMonTueWedThuFriSat";
constexpr char kMonthNames[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
// The words a date text may hold, three letters each: the months (0-11),
// the weekdays (12-18), "GMT" (19) and "UTC" (20).
constexpr char kDateTokens[] = "JanFebMarAprMayJunJulAugSepOctNovDecSunMonTueWedThuFriSatGMTUTC";
constexpr int32_t kFirstWeekdayToken = 12;  // the weekdays and "GMT" are accepted without effect
constexpr int32_t kUtcToken = 20;
constexpr int32_t kTokenCount = 21;

// ---- the text forms ----

// What a directive of a kind's format takes, in the order of the format.
enum class TextArg : uint8_t {
  kWeekdayName,
  kMonthName,
  kDay,
  kHours,
  kHours12,
  kMinutes,
  kSeconds,
  kSign,
  kOffsetHours,
  kOffsetMinutes,
  kYear,
  kMeridiem,
  kEnd,
};

struct TextForm {
  const char* format;
  bool local;
  TextArg args[11];
};

using A = TextArg;
constexpr TextForm kTextForms[kDateTextKindCount] = {
    {"%3 %3 %d %2:%2:%2 GMT%c%2%2 %d",
     true,
     {A::kWeekdayName, A::kMonthName, A::kDay, A::kHours, A::kMinutes, A::kSeconds, A::kSign, A::kOffsetHours,
      A::kOffsetMinutes, A::kYear, A::kEnd}},
    {"%3 %3 %d %d", true, {A::kWeekdayName, A::kMonthName, A::kDay, A::kYear, A::kEnd}},
    {"%2:%2:%2 GMT%c%2%2",
     true,
     {A::kHours, A::kMinutes, A::kSeconds, A::kSign, A::kOffsetHours, A::kOffsetMinutes, A::kEnd}},
    {"%3 %3 %d %d %2:%2:%2 %cM",
     true,
     {A::kWeekdayName, A::kMonthName, A::kDay, A::kYear, A::kHours12, A::kMinutes, A::kSeconds, A::kMeridiem,
      A::kEnd}},
    {"%3 %3 %d %d", true, {A::kWeekdayName, A::kMonthName, A::kDay, A::kYear, A::kEnd}},
    {"%2:%2:%2 %cM", true, {A::kHours12, A::kMinutes, A::kSeconds, A::kMeridiem, A::kEnd}},
    {"%3 %3 %d %2:%2:%2 %d UTC",
     false,
     {A::kWeekdayName, A::kMonthName, A::kDay, A::kHours, A::kMinutes, A::kSeconds, A::kYear, A::kEnd}},
};

// The fields of one time value that the forms draw on.
struct TextFields {
  int64_t year, month, day, weekday, hours, minutes, seconds, offsetMinutes;

  // A number directive's value, a character directive's character.
  int64_t number(TextArg arg) const {
    const int64_t magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    switch (arg) {
      case A::kDay:
        return day;
      case A::kHours:
        return hours;
      case A::kHours12:
        return hours % 12 == 0 ? 12 : hours % 12;
      case A::kMinutes:
        return minutes;
      case A::kSeconds:
        return seconds;
      case A::kSign:
        return offsetMinutes >= 0 ? '+' : '-';
      case A::kOffsetHours:
        return magnitude / 60;
      case A::kOffsetMinutes:
        return magnitude % 60;
      case A::kYear:
        return year;
      case A::kMeridiem:
        return hours < 12 ? 'A' : 'P';
      default:
        return 0;
    }
  }
  // A "%3" directive's three letters.
  const char* name(TextArg arg) const {
    return arg == A::kWeekdayName ? kWeekdayNames + 3 * weekday : kMonthNames + 3 * month;
  }
};

// Appends units to a zero-terminated buffer, dropping what does not fit.
struct TextWriter {
  char16_t (&buffer)[kDateTextCapacity];
  int32_t length = 0;

  void put(uint32_t unit) {
    if (length < kDateTextCapacity - 1) buffer[length++] = char16_t(unit);
  }
  void putDecimal(int64_t value) {
    if (value < 0) put('-');
    const uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    char digits[24];
    int32_t count = 0;
    uint64_t rest = magnitude;
    do {
      digits[count++] = char('0' + rest % 10);
      rest /= 10;
    } while (rest != 0);
    while (count > 0) put(uint32_t(digits[--count]));
  }
};

void writeForm(const TextForm& form, const TextFields& fields, TextWriter& out) {
  const TextArg* arg = form.args;
  for (const char* f = form.format; *f; ++f) {
    if (*f != '%') {
      out.put(uint8_t(*f));
      continue;
    }
    if (!*++f) break;
    switch (*f) {
      case '3': {
        const char* letters = fields.name(*arg++);
        for (int i = 0; i < 3; ++i) out.put(uint8_t(letters[i]));
        break;
      }
      case '2': {
        const int64_t n = fields.number(*arg++);
        out.put(uint32_t('0' + n / 10));
        out.put(uint32_t('0' + n % 10));
        break;
      }
      case 'd':
        out.putDecimal(fields.number(*arg++));
        break;
      case 'c':
        out.put(uint32_t(fields.number(*arg++)));
        break;
      default:
        break;  // "%s" is not used by any form; others are skipped
    }
  }
  out.buffer[out.length] = 0;
}

// ---- the reader ----

bool isDigit(uint32_t unit) { return unit >= '0' && unit <= '9'; }
bool isAsciiLetter(uint32_t unit) { return (unit >= 'A' && unit <= 'Z') || (unit >= 'a' && unit <= 'z'); }
// The end of the text (read as 0), a blank or a control character.
bool isBlankOrEnd(uint32_t unit) { return unit <= 0x20; }

// The state of one reading; -1 (and -1.0 for the offset) is unset.
struct DateReading {
  int32_t year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
  double offset = -1.0;  // minutes to add to reach UTC

  // Places number n, read after `separator` and followed by `next` (0 at
  // the end of the text); false when the text cannot be a date.
  bool placeNumber(int32_t n, uint32_t separator, uint32_t next) {
    if (separator == '+' || separator == '-') {
      // Hours alone below 24, else hours and minutes written together.
      const double minutes = n < 24 ? double(n) * 60 : double(n - 40 * (n / 100));
      if (offset != 0 && offset != -1.0) return false;
      offset = separator == '+' ? -minutes : minutes;
      return true;
    }
    if (n >= 70 || (separator == '/' && month >= 0 && day >= 0 && year < 0)) {
      if (year >= 0) return false;
      if (!(isBlankOrEnd(next) || next == '/' || next == ',')) return false;
      year = n < 100 ? n + 1900 : n;
      return true;
    }
    if (next == ':') {
      if (hour < 0) hour = n;
      else if (minute < 0) minute = n;
      else return false;
      return true;
    }
    if (next == '/') {
      if (month < 0) month = n - 1;
      else day = n;
      return true;
    }
    if (!(isBlankOrEnd(next) || next == ',' || next == '-')) return false;
    if (hour >= 0 && minute < 0) minute = n;
    else if (minute >= 0 && second < 0) second = n;
    else if (day >= 0) return false;
    else day = n;
    return true;
  }

  double timeValue() const {
    if (year < 0 || month < 0 || day < 0) return kNaN;
    const bool utc = offset != -1.0;
    double t = 0;
    makeDateValue(t, year, month, day, hour < 0 ? 0 : hour, minute < 0 ? 0 : minute, second < 0 ? 0 : second,
                  0, utc);
    return utc ? t + offset * kMsPerMinute : t;
  }
};

}  // namespace

int32_t formatDateText(double t, int32_t kind, char16_t (&buffer)[kDateTextCapacity], int32_t& length) {
  TextWriter out{buffer};
  length = 0;
  buffer[0] = 0;
  if (kind < 0 || kind >= kDateTextKindCount) return 0;
  if (std::isnan(t)) {
    for (const char* c = "Invalid Date"; *c; ++c) out.put(uint8_t(*c));
    buffer[out.length] = 0;
    length = out.length;
    return 1;
  }
  // Only clipped values reach the natives; anything beyond has no fields
  // that the tables can name.
  if (std::isnan(timeClip(t))) return 0;
  const TextForm& form = kTextForms[kind];
  const double shown = form.local ? localTime(t) : t;
  TextFields fields{};
  fields.year = int64_t(dateFieldGet(shown, kDateYear));
  fields.month = int64_t(dateFieldGet(shown, kDateMonth));
  fields.day = int64_t(dateFieldGet(shown, kDateDay));
  fields.weekday = int64_t(dateFieldGet(shown, kDateWeekday));
  fields.hours = int64_t(dateFieldGet(shown, kDateHours));
  fields.minutes = int64_t(dateFieldGet(shown, kDateMinutes));
  fields.seconds = int64_t(dateFieldGet(shown, kDateSeconds));
  fields.offsetMinutes = int64_t(std::trunc((shown - t) / kMsPerMinute));
  if (fields.month < 0 || fields.month > 11 || fields.weekday < 0 || fields.weekday > 6) return 0;
  writeForm(form, fields, out);
  length = out.length;
  return 1;
}

bool matchDateToken(const StringCharReader& reader, int32_t start, int32_t length, int32_t& hour,
                    int32_t& month, double& offset) {
  if (length < 2 || length > 3) return false;
  char word[3];
  for (int32_t i = 0; i < length; ++i) {
    const uint32_t unit = reader[start + i];
    if (!isAsciiLetter(unit)) return false;
    word[i] = char(unit);
  }
  if (length == 2) {
    // An hour of 0 to 12 must come first (-1, none yet, fails unsigned).
    if (word[1] != 'M' || uint32_t(hour) > 12) return false;
    if (word[0] == 'A') {
      if (hour == 12) hour = 0;
      return true;
    }
    if (word[0] == 'P') {
      if (hour != 12) hour += 12;
      return true;
    }
    return false;
  }
  for (int32_t token = 0; token < kTokenCount; ++token) {
    const char* candidate = kDateTokens + 3 * token;
    if (word[0] != candidate[0] || word[1] != candidate[1] || word[2] != candidate[2]) continue;
    if (token < kFirstWeekdayToken) month = token;
    else if (token == kUtcToken) offset = 0.0;
    return true;
  }
  return false;
}

double parseDateString(const String* text) {
  StringCharReader reader;
  stringCharReaderInit(reader, text);
  const int32_t length = text->length();
  DateReading reading;
  uint32_t separator = 0;
  int32_t i = 0;
  while (i < length) {
    const uint32_t unit = reader[i];
    if (unit == '-') {
      // A minus right before digits signs a zone offset.
      if (i + 1 < length && isDigit(reader[i + 1])) separator = '-';
      ++i;
      continue;
    }
    if (unit == ',' || isBlankOrEnd(unit)) {
      ++i;
      continue;
    }
    if (unit == '+' || unit == '/' || unit == ':') {
      separator = unit;
      ++i;
      continue;
    }
    int32_t end = i + 1;
    if (isDigit(unit)) {
      int32_t n = int32_t(unit - '0');
      for (; end < length && isDigit(reader[end]); ++end) {
        const int32_t digit = int32_t(reader[end] - '0');
        n = n > (std::numeric_limits<int32_t>::max() - digit) / 10 ? std::numeric_limits<int32_t>::max()
                                                                   : n * 10 + digit;
      }
      if (!reading.placeNumber(n, separator, end < length ? reader[end] : 0)) return kNaN;
    } else {
      // A word: this unit and the ASCII letters after it.
      while (end < length && isAsciiLetter(reader[end])) ++end;
      if (!matchDateToken(reader, i, end - i, reading.hour, reading.month, reading.offset)) return kNaN;
    }
    separator = 0;
    i = end;
  }
  return reading.timeValue();
}

}  // namespace velmora
