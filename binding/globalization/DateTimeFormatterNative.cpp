// The DateTimeFormatter natives' logic (see the header).
#include "binding/globalization/DateTimeFormatterNative.h"

#include <string_view>

namespace player::globalization {

namespace icu = platform::icu;

namespace {

// Maps the formatter's script-level operations onto the platform's locale service, turning style
// and name choices into service numbers and results into UTF-16 strings. construct() opens the
// service handle that the other instance methods then use, so it has to come first. Arguments are
// checked before the service is called, and a refused one comes back as a GlobalizationError. What
// the service itself reports is left in status_, so a method can return no error while status_
// holds a failure.
constexpr int32_t kTextBufferUnits = 128;
// Both sizes are only a first guess, because readText asks again with a measured buffer when the
// text is longer.
constexpr int32_t kNameBufferUnits = 64;

struct StyleRow {
  std::u16string_view name;
  int32_t number;
};
constexpr StyleRow kStyles[] = {
    {u"long", icu::kLongDateStyle},     {u"short", icu::kShortDateStyle},   {u"none", icu::kNoDateStyle},
    {u"medium", icu::kMediumDateStyle}, {u"custom", icu::kCustomDateStyle},
};
// The position in this array is the service's style number, so the order must agree with the
// numbers in kStyles. A new style needs an entry in both tables.
constexpr const char* kStyleNames[] = {"custom", "long", "short", "none", "medium"};

// Which name list a style and context choose; an empty context takes both.
enum class NameList : int32_t { kMonths = 0, kWeekdays = 1 };
struct NameRow {
  NameList list;
  std::u16string_view nameStyle;
  std::u16string_view context;
  int32_t kind;
};
// Only full month names depend on the context. Both month abbreviations choose the same kind and
// so give the same list, while the two weekday abbreviations differ.
constexpr NameRow kNameRows[] = {
    {NameList::kMonths, u"full", u"format", icu::kMonthNames},
    {NameList::kMonths, u"full", u"standalone", icu::kStandaloneMonthNames},
    {NameList::kMonths, u"longAbbreviation", u"", icu::kShortMonthNames},
    {NameList::kMonths, u"shortAbbreviation", u"", icu::kShortMonthNames},
    {NameList::kWeekdays, u"full", u"", icu::kWeekdayNames},
    {NameList::kWeekdays, u"longAbbreviation", u"", icu::kShortWeekdayNames},
    {NameList::kWeekdays, u"shortAbbreviation", u"", icu::kVeryShortStandaloneWeekdayNames},
};

bool isNameContext(std::u16string_view context) { return context == u"format" || context == u"standalone"; }

// The symbol kind, 0 when the choice is outside the table.
int32_t nameKind(NameList list, std::u16string_view nameStyle, std::u16string_view context) {
  // The context is checked on its own first, because a row with an empty context would otherwise
  // accept any text. The pair "longAbbreviation" and "other" is refused here.
  if (!isNameContext(context)) return 0;
  for (const NameRow& row : kNameRows)
    if (row.list == list && row.nameStyle == nameStyle && (row.context.empty() || row.context == context))
      return row.kind;
  // Zero stands for no match, so no row of the table may use a kind numbered 0.
  return 0;
}

GlobalizationError notAccepted(const char* name) {
  return {GlobalizationErrorClass::kArgumentError, kNotAcceptedValueError, name};
}

// Both style names mapped, or ArgumentError 2008.
GlobalizationError styleNumbers(const std::u16string& dateStyle, const std::u16string& timeStyle,
                                int32_t& dateNumber, int32_t& timeNumber) {
  // Both outputs are written before the check and may hold -1 after a refusal, so callers must not
  // use them then.
  dateNumber = dateTimeStyleNumber(dateStyle);
  timeNumber = dateTimeStyleNumber(timeStyle);
  if (dateNumber < 0 || timeNumber < 0) return notAccepted("DateTimeFormatterStyle");
  return {};
}

// A service call into a buffer by the text-out protocol: the fixed buffer,
// then on bufferOverflowError a measured exact one. The status of the last
// call stays in `status`.
template <typename Call>
std::u16string readText(Call call, int32_t firstUnits, LocaleStatus& status) {
  std::u16string buffer(size_t(firstUnits), u'\0');
  call(buffer.data(), firstUnits, &status);
  // On overflow, a call without a buffer returns the length needed, and a third call fills a
  // buffer of that size. If measuring fails, the text is whatever the first call left.
  if (status == icu::kBufferOverflowError) {
    const int32_t needed = call(nullptr, 0, &status);
    if (status == icu::kNoError && needed > 0) {
      buffer.assign(size_t(needed), u'\0');
      call(buffer.data(), needed, &status);
    }
  }
  // Copying up to the first zero unit cuts off the unused rest: "May" read into 64 units gives a
  // string of three. The string keeps its own terminator, so a buffer filled to the end is still
  // closed.
  return std::u16string(buffer.c_str());
}

}  // namespace

// The match is exact, so "Long" gives -1 just like an unknown name.
int32_t dateTimeStyleNumber(std::u16string_view name) {
  for (const StyleRow& row : kStyles)
    if (row.name == name) return row.number;
  return -1;
}

const char* dateTimeStyleName(int32_t number) {
  // The number comes from the service, so it is checked against the table before it is used as an
  // index.
  return number >= 0 && number < int32_t(std::size(kStyleNames)) ? kStyleNames[number] : nullptr;
}

GlobalizationError DateTimeFormatterNative::construct(const std::u16string* requestedLocaleIDName,
                                                      const std::u16string* dateStyle,
                                                      const std::u16string* timeStyle) {
  if (!requestedLocaleIDName) return nullParameter("requestedLocaleIDName");
  if (!dateStyle) return nullParameter("dateStyle");
  if (!timeStyle) return nullParameter("timeStyle");
  int32_t dateNumber = 0, timeNumber = 0;
  if (GlobalizationError refused = styleNumbers(*dateStyle, *timeStyle, dateNumber, timeNumber))
    return refused;
  icu::LocaleRecord* record = localeRecordFromString(requestedLocaleIDName, &status_);
  // The earlier handle is closed only after the arguments have passed, so a refused call leaves
  // the formatter as it was, and a repeated one does not leak.
  icu::dateFormatClose(handle_);
  handle_ = icu::dateFormatOpen(dateNumber, timeNumber, record, currentLocale_.c_str(), &status_);
  // The record is needed only while the handle is opened. It is released before the handle is
  // tested, so the failure path releases it too.
  icu::localeClose(record);
  if (!handle_) return nullParameter(kConstructorFailed);
  return {};
}

GlobalizationError DateTimeFormatterNative::setDateTimeStyles(const std::u16string* dateStyle,
                                                              const std::u16string* timeStyle) {
  if (!dateStyle) return nullParameter("dateStyle");
  if (!timeStyle) return nullParameter("timeStyle");
  int32_t dateNumber = 0, timeNumber = 0;
  if (GlobalizationError refused = styleNumbers(*dateStyle, *timeStyle, dateNumber, timeNumber))
    return refused;
  // Both styles are known to be valid here, so the formatter never gets one new style without the
  // other. A failure in the service shows only in status_.
  icu::dateFormatSetStyles(handle_, dateNumber, timeNumber, &status_);
  return {};
}

GlobalizationError DateTimeFormatterNative::styleName(int32_t which, const char* methodName,
                                                      std::u16string& out) {
  // A number outside the table, for instance after a failed query, gives no name. The call then
  // ends in an error that carries the method's name, and leaves the output alone.
  const char* name = dateTimeStyleName(icu::dateFormatGetAttribute(handle_, which, &status_));
  if (!name) return notAccepted(methodName);
  // The style names are plain ASCII, so widening each char gives the right UTF-16 text.
  out.assign(name, name + std::char_traits<char>::length(name));
  return {};
}

GlobalizationError DateTimeFormatterNative::getDateStyle(std::u16string& out) {
  return styleName(icu::kDateStyleAttribute, "getDateStyle", out);
}

GlobalizationError DateTimeFormatterNative::getTimeStyle(std::u16string& out) {
  return styleName(icu::kTimeStyleAttribute, "getTimeStyle", out);
}

std::u16string DateTimeFormatterNative::getDateTimePattern() {
  return readText(
      [&](char16_t* buffer, int32_t capacity, LocaleStatus* status) {
        return icu::dateFormatGetPattern(handle_, buffer, capacity, status);
      },
      kTextBufferUnits, status_);
}

GlobalizationError DateTimeFormatterNative::setDateTimePattern(const std::u16string* pattern) {
  if (!pattern) return nullParameter("pattern");
  // The length is passed along, so the service does not have to look for a terminator.
  icu::dateFormatSetPattern(handle_, pattern->data(), int32_t(pattern->size()), &status_);
  return {};
}

std::u16string DateTimeFormatterNative::format(const icu::DateFields& fields) {
  return readText(
      [&](char16_t* buffer, int32_t capacity, LocaleStatus* status) {
        return icu::dateFormatFormat(handle_, &fields, buffer, capacity, status);
      },
      kTextBufferUnits, status_);
}

GlobalizationError DateTimeFormatterNative::namesOf(int32_t list, const std::u16string* nameStyle,
                                                    const std::u16string* context,
                                                    std::vector<std::u16string>& out) {
  if (!nameStyle) return nullParameter("nameStyle");
  if (!context) return nullParameter("context");
  // NameList is local to this source file, so the choice of list arrives as a plain number and is
  // turned back here.
  const int32_t kind = nameKind(NameList(list), *nameStyle, *context);
  if (kind == 0) return notAccepted("invalid style or context");
  // Success here means only that the choice was valid. If the service fails while reading, the
  // caller sees it in status_ and in a short or empty list.
  names(kind, out);
  return {};
}

void DateTimeFormatterNative::names(int32_t kind, std::vector<std::u16string>& out) {
  // Clearing first means that old entries never mix with new ones, and that a failed count leaves
  // the list empty.
  out.clear();
  const int32_t count = icu::dateFormatCountSymbols(handle_, kind, &status_);
  if (status_ != icu::kNoError) return;
  for (int32_t i = 0; i < count; ++i) {
    std::u16string name = readText(
        [&](char16_t* buffer, int32_t capacity, LocaleStatus* status) {
          return icu::dateFormatGetSymbol(handle_, kind, i, buffer, capacity, status);
        },
        kNameBufferUnits, status_);
    // The names read so far stay in the list: a failure at i = 3 leaves three. status_ keeps the
    // failure for the caller.
    if (status_ != icu::kNoError) return;
    out.push_back(std::move(name));
  }
  status_ = icu::kNoError;
}

GlobalizationError DateTimeFormatterNative::getMonthNames(const std::u16string* nameStyle,
                                                          const std::u16string* context,
                                                          std::vector<std::u16string>& out) {
  return namesOf(int32_t(NameList::kMonths), nameStyle, context, out);
}

GlobalizationError DateTimeFormatterNative::getWeekdayNames(const std::u16string* nameStyle,
                                                            const std::u16string* context,
                                                            std::vector<std::u16string>& out) {
  return namesOf(int32_t(NameList::kWeekdays), nameStyle, context, out);
}

int32_t DateTimeFormatterNative::getFirstWeekday() {
  return icu::dateFormatGetAttribute(handle_, icu::kFirstWeekdayAttribute, &status_);
}

GlobalizationError DateTimeFormatterNative::getAvailableLocaleIDNames(std::vector<std::u16string>& names) {
  // A local status is used, so listing the locales does not disturb the status of the formatter's
  // last operation. It is handed on with the enumeration and not examined here.
  LocaleStatus status = icu::kNoError;
  icu::LocaleEnumeration* enumeration = icu::dateFormatAvailableLocales(&status);
  return availableLocaleIdNames(enumeration, "DateTimeFormatter.getAvailableLocaleIDNames", status, names);
}

}  // namespace player::globalization
