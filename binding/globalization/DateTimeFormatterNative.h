// The logic of the DateTimeFormatter natives: one handle of the date-format
// service (platform/icu/IcuDateFormat.h) and the status of the last
// operation. Style names and the name-list choices map through two tables;
// texts come back through a first fixed buffer (128 units for dates and
// patterns, 64 for names) and, when that is too small, a measured exact
// one, so a text of any length comes back whole.
//
// Invariant: the handle is owned from a successful construct until the
// native is destroyed; the status field changes with every operation but
// the locale-name getters, which read with a scratch status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "binding/globalization/GlobalizationNatives.h"
#include "platform/icu/IcuDateFormat.h"

namespace player::globalization {

// The style number of a name ("custom" 0, "long" 1, "short" 2, "none" 3,
// "medium" 4), -1 for any other text; and the name of a number, null
// outside 0-4.
int32_t dateTimeStyleNumber(std::u16string_view name);
const char* dateTimeStyleName(int32_t number);

class DateTimeFormatterNative
    : public ServiceNative<platform::icu::DateFormatHandle, platform::icu::dateFormatClose,
                           platform::icu::dateFormatGetLocale> {
 public:
  explicit DateTimeFormatterNative(std::string currentLocale = {})
      : ServiceNative(std::move(currentLocale)) {}

  // TypeError 2007 for a null argument, ArgumentError 2008 naming
  // "DateTimeFormatterStyle" for a style outside the table, TypeError 2007
  // naming "Constructor Failed" when the service refuses (as it does
  // "custom").
  GlobalizationError construct(const std::u16string* requestedLocaleIDName, const std::u16string* dateStyle,
                               const std::u16string* timeStyle);
  GlobalizationError setDateTimeStyles(const std::u16string* dateStyle, const std::u16string* timeStyle);
  // ArgumentError 2008 naming the method when the stored style has no name.
  GlobalizationError getDateStyle(std::u16string& out);
  GlobalizationError getTimeStyle(std::u16string& out);

  std::u16string getDateTimePattern();
  // TypeError 2007 naming "pattern" for null.
  GlobalizationError setDateTimePattern(const std::u16string* pattern);

  // "" after any failure (a year outside 1601-30827 among them).
  std::u16string format(const platform::icu::DateFields& fields);

  // TypeError 2007 naming "nameStyle" or "context" for null, ArgumentError
  // 2008 naming "invalid style or context" for a choice outside the table.
  GlobalizationError getMonthNames(const std::u16string* nameStyle, const std::u16string* context,
                                   std::vector<std::u16string>& names);
  GlobalizationError getWeekdayNames(const std::u16string* nameStyle, const std::u16string* context,
                                     std::vector<std::u16string>& names);
  // 0 Sunday .. 6 Saturday, -1 on failure.
  int32_t getFirstWeekday();

  static GlobalizationError getAvailableLocaleIDNames(std::vector<std::u16string>& names);

 private:
  GlobalizationError styleName(int32_t which, const char* methodName, std::u16string& out);
  // The checks of both name lists (0 months, 1 weekdays), then the names.
  GlobalizationError namesOf(int32_t list, const std::u16string* nameStyle, const std::u16string* context,
                             std::vector<std::u16string>& out);
  void names(int32_t kind, std::vector<std::u16string>& out);
};

}  // namespace player::globalization
