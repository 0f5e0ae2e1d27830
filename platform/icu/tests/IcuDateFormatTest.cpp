// The date-format service: the patterns and texts of every pair of styles,
// the six name lists and the first weekday in four locales against ICU's
// own formatters through python3-icu (date_formats.py), the zone a local
// date is formatted in, the year range, the pattern check and its repairs,
// the two modes and the text-out protocol.
#include "platform/icu/IcuDateFormat.h"

#include <gtest/gtest.h>
#include <unicode/ucal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"

namespace platform::icu::test::dates {
namespace {

// Empty fields are kept: "a||b" gives "a", "" and "b", and an empty line gives one empty part. The
// result therefore holds at least one element, and the tests can read parts[0] without a size
// check.
std::vector<std::string> split(const std::string& line, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The condition stores the position before comparing it, and the step moves start past the
  // separator. After a trailing separator start equals the line's size, where substr returns ""
  // instead of throwing.
  for (size_t at; (at = line.find(separator, start)) != std::string::npos; start = at + 1)
    parts.push_back(line.substr(start, at - start));
  parts.push_back(line.substr(start));
  return parts;
}

// Four hex digits make one UTF-16 unit, so "00480069" reads as "Hi" and a character outside the
// basic plane takes eight digits. The loop condition drops a tail of fewer than four digits.
std::u16string unitsFromHex(const std::string& hex) {
  std::u16string units;
  for (size_t i = 0; i + 4 <= hex.size(); i += 4)
    units += char16_t(std::stoul(hex.substr(i, 4), nullptr, 16));
  return units;
}

// Every unit is encoded on its own: U+00E9 becomes the bytes C3 A9, and a surrogate pair becomes
// two sequences of three bytes. Different unit strings give different bytes, so comparing two
// results is as strict as comparing the units themselves.
std::string utf8(const std::u16string& units) {
  std::string out;
  for (char16_t u : units) {
    if (u < 0x80) out += char(u);
    else if (u < 0x800) out += {char(0xC0 | (u >> 6)), char(0x80 | (u & 0x3F))};
    else out += {char(0xE0 | (u >> 12)), char(0x80 | ((u >> 6) & 0x3F)), char(0x80 | (u & 0x3F))};
  }
  return out;
}

// A handle for a locale name, closed at the end of the scope.
class Formatter {
 public:
  // The locale record is closed as soon as the handle is open, so the handle has to work without
  // it from then on. The status stays local; a refused open shows as a null get().
  Formatter(const char* locale, int32_t dateStyle, int32_t timeStyle) {
    LocaleStatus status = kNoError;
    LocaleRecord* record = localeOpen(locale, &status);
    handle_ = dateFormatOpen(dateStyle, timeStyle, record, nullptr, &status);
    localeClose(record);
  }
  ~Formatter() { dateFormatClose(handle_); }
  DateFormatHandle* get() const { return handle_; }

  // Selector 1 asks for the locale the service settled on. The record belongs to the caller, so
  // its name is copied before the record is closed; without a record the result is "".
  std::string actualName() const {
    LocaleStatus status = kNoError;
    LocaleRecord* record = dateFormatGetLocale(handle_, 1, &status);
    std::string name = record ? record->name : "";
    localeClose(record);
    return name;
  }
  // Asks for the size first, then fills a string of that size. The count includes the final NUL:
  // "HH:mm" needs 6 units and comes back as 5 after the resize. A count of 0 has to leave early,
  // because size_t(0) - 1 would wrap round to a huge length.
  std::u16string pattern(LocaleStatus* status) const {
    const int32_t needed = dateFormatGetPattern(handle_, nullptr, 0, status);
    if (needed <= 0) return {};
    std::u16string out(size_t(needed), u'\0');
    dateFormatGetPattern(handle_, out.data(), needed, status);
    out.resize(size_t(needed) - 1);
    return out;
  }
  // Formats in one call, without measuring, into 256 units. The buffer is read back up to its NUL;
  // the service clears it before it checks the date, so a refused date reads as "".
  std::u16string format(const DateFields& fields, LocaleStatus* status) const {
    char16_t buffer[256];
    dateFormatFormat(handle_, &fields, buffer, 256, status);
    return buffer;
  }
  // Like format, but with room for 64 units. The index is not checked here: one past the end of
  // the list leaves its code in the caller's status.
  std::u16string symbol(int32_t kind, int32_t index, LocaleStatus* status) const {
    char16_t buffer[64];
    dateFormatGetSymbol(handle_, kind, index, buffer, 64, status);
    return buffer;
  }

 private:
  DateFormatHandle* handle_ = nullptr;
};

// Reads six neighbouring columns, year to second, from the given one. The first column differs by
// the kind of row: 4 in "style" rows, which carry a locale and two styles before the date, and 3
// in "zone" rows.
DateFields fieldsOf(const std::vector<std::string>& parts, size_t first, bool utc, int32_t offset = 0) {
  DateFields fields;
  fields.year = std::stoi(parts[first]);
  fields.month = std::stoi(parts[first + 1]);
  fields.day = std::stoi(parts[first + 2]);
  fields.hour = std::stoi(parts[first + 3]);
  fields.minute = std::stoi(parts[first + 4]);
  fields.second = std::stoi(parts[first + 5]);
  fields.isUTC = utc ? 1 : 0;
  fields.zoneOffsetSeconds = offset;
  return fields;
}

// Works on its own copy of the name, so the caller's column is unchanged: "fr_FR" gives "fr-FR",
// the form in which the service reports its names.
std::string dashed(std::string name) {
  for (char& c : name)
    if (c == '_') c = '-';
  return name;
}

// Sets ICU's system zone for the scope.
class SystemZone {
 public:
  // The old zone is read before the new one is set, since the destructor needs it to put things
  // back.
  explicit SystemZone(const std::u16string& zone) {
    UErrorCode error = U_ZERO_ERROR;
    // Capacity 0 makes ICU return the length and set its overflow code. ICU calls do nothing when
    // handed a failing code, so the code has to be reset before the second call. That call fills
    // the string exactly, and the string's own terminator ends the name.
    saved_.resize(size_t(ucal_getDefaultTimeZone(saved_.data(), 0, &error)));
    error = U_ZERO_ERROR;
    ucal_getDefaultTimeZone(saved_.data(), int32_t(saved_.size()), &error);
    set(zone);
  }
  // ICU's default zone belongs to the whole process. Without this step the tests that run later
  // would format in the last zone set here.
  ~SystemZone() { set(saved_); }

 private:
  // ICU takes the zone as a NUL-terminated name without a length, hence c_str().
  static void set(const std::u16string& zone) {
    UErrorCode error = U_ZERO_ERROR;
    ucal_setDefaultTimeZone(zone.c_str(), &error);
    EXPECT_TRUE(U_SUCCESS(error));
  }
  std::u16string saved_;
};

// The script runs at the first call and its lines stay in a static, so the tests share one run.
// Column 0 tells the kinds of row apart: "style", "names", "firstday" and "zone".
const std::vector<std::string>& referenceLines() {
  static const std::vector<std::string> lines =
      base::test::runToolLines("/usr/bin/python3 " PLUMO_TEST_SCRIPTS "/date_formats.py");
  return lines;
}

TEST(IcuDateFormatTest, StylePatternsAndTextsAgreeWithPythonIcu) {
  size_t rows = 0;
  for (const std::string& line : referenceLines()) {
    const std::vector<std::string> parts = split(line, '|');
    // Rows of the other kinds are passed over without a failure. The count after the loop is what
    // catches a script that printed nothing or left rows out.
    if (parts[0] != "style") continue;
    ++rows;
    SCOPED_TRACE(line);
    const std::string locale = dashed(parts[1]);
    Formatter formatter(locale.c_str(), std::stoi(parts[2]), std::stoi(parts[3]));
    ASSERT_NE(formatter.get(), nullptr);
    EXPECT_EQ(formatter.actualName(), locale);
    LocaleStatus status = kNoError;
    EXPECT_EQ(utf8(formatter.pattern(&status)), utf8(unitsFromHex(parts[10])));
    EXPECT_EQ(status, kNoError);
    // Columns 4 to 9 hold the date, 10 the pattern and 11 the text, both as hex units. The dates
    // are in UTC, so these rows do not depend on the machine's zone.
    EXPECT_EQ(utf8(formatter.format(fieldsOf(parts, 4, true), &status)), utf8(unitsFromHex(parts[11])));
    EXPECT_EQ(status, kNoError);
  }
  EXPECT_EQ(rows, 4u * 15u * 4u) << "four locales, fifteen pairs of styles, four dates";
}

TEST(IcuDateFormatTest, NamesAndFirstWeekdayAgreeWithPythonIcu) {
  size_t lists = 0, firstDays = 0;
  for (const std::string& line : referenceLines()) {
    const std::vector<std::string> parts = split(line, '|');
    if (parts[0] != "names" && parts[0] != "firstday") continue;
    SCOPED_TRACE(line);
    // The styles are the same for all rows here; the locale and the kind of list are what vary.
    Formatter formatter(dashed(parts[1]).c_str(), kLongDateStyle, kLongDateStyle);
    LocaleStatus status = kNoError;
    if (parts[0] == "firstday") {
      ++firstDays;
      EXPECT_EQ(dateFormatGetAttribute(formatter.get(), kFirstWeekdayAttribute, &status),
                std::stoi(parts[2]));
      EXPECT_EQ(status, kNoError);
      continue;
    }
    ++lists;
    const int32_t kind = std::stoi(parts[2]);
    // The names are joined by commas, but each is written in hex, so a comma inside a name cannot
    // split it.
    const std::vector<std::string> names = split(parts[3], ',');
    // This has to stop the test on a mismatch, because the loop below uses the script's count as
    // the range of indexes.
    ASSERT_EQ(dateFormatCountSymbols(formatter.get(), kind, &status), int32_t(names.size()));
    EXPECT_EQ(status, kNoError);
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(utf8(formatter.symbol(kind, int32_t(i), &status)), utf8(unitsFromHex(names[i]))) << i;
      EXPECT_EQ(status, kNoError);
    }
    // The first index past the list: for seven names 0 to 6 are good and 7 is refused.
    formatter.symbol(kind, int32_t(names.size()), &status);
    EXPECT_EQ(status, kIndexOutOfBoundsError);
  }
  EXPECT_EQ(lists, 4u * 6u);
  EXPECT_EQ(firstDays, 4u);
}

// A local date is formatted in ICU's system zone when ICU gives it the
// caller's offset at that instant, else in the fixed zone of the offset.
TEST(IcuDateFormatTest, LocalDatesShowTheCallersOffset) {
  size_t rows = 0;
  for (const std::string& line : referenceLines()) {
    const std::vector<std::string> parts = split(line, '|');
    if (parts[0] != "zone") continue;
    ++rows;
    SCOPED_TRACE(line);
    // Declared before the formatter, so the zone is in force while the handle is opened and used,
    // and is put back after the handle is closed. Widening byte by byte is enough for zone names,
    // which are ASCII.
    const SystemZone zone(std::u16string(parts[1].begin(), parts[1].end()));
    Formatter formatter("en-US", kLongDateStyle, kLongDateStyle);
    LocaleStatus status = kNoError;
    const std::u16string pattern = unitsFromHex(parts[10]);
    // The row brings its own pattern, so the text does not depend on the long styles the handle
    // was opened with.
    dateFormatSetPattern(formatter.get(), pattern.data(), int32_t(pattern.size()), &status);
    ASSERT_EQ(status, kNoError);
    // A "zone" row holds the zone name in column 1, the date in columns 3 to 8 and the offset in
    // seconds in column 9. The false marks the date as local, which makes the offset count.
    EXPECT_EQ(utf8(formatter.format(fieldsOf(parts, 3, false, std::stoi(parts[9])), &status)),
              utf8(unitsFromHex(parts[11])));
    EXPECT_EQ(status, kNoError);
  }
  EXPECT_EQ(rows, 4u);
}

// The years 1601 and 30827 are the first and last accepted; the rows on either side of them and a
// negative year are refused.
TEST(IcuDateFormatTest, YearsOutsideTheRangeFailBeforeFormatting) {
  Formatter formatter("en-US", kShortDateStyle, kNoDateStyle);
  struct Case {
    int32_t year;
    LocaleStatus status;
  } cases[] = {{1600, kIllegalArgumentError},
               {1601, kNoError},
               {30827, kNoError},
               {30828, kIllegalArgumentError},
               {-5, kIllegalArgumentError}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    DateFields fields;
    fields.year = c.year;
    fields.month = 6;
    fields.day = 1;
    fields.isUTC = 1;
    // The first unit starts as "x", so a cleared buffer can be told from one that was left alone.
    char16_t buffer[64] = {u'x'};
    LocaleStatus status = kNoError;
    const int32_t written = dateFormatFormat(formatter.get(), &fields, buffer, 64, &status);
    EXPECT_EQ(status, c.status);
    // A success returns the length with the NUL, which is above 0, and a refusal returns 0.
    EXPECT_EQ(written > 0, c.status == kNoError);
    EXPECT_EQ(buffer[0] == 0, c.status != kNoError) << "the buffer starts cleared";
  }
}

TEST(IcuDateFormatTest, PatternsAreCheckedAndRepaired) {
  // One quote and 254 letters make 255 units. The closing quote would be the 256th, one more than
  // a stored pattern can have.
  const std::u16string open255 = u"'" + std::u16string(254, u'x');
  const std::u16string long256(256, u'H');
  // Runs that are too long are cut: seven E become four, "yyyyyy" becomes "yyyyy" and "ddd"
  // becomes "dd", while quoted letters stay as they are. In 'o''clock the doubled quote is a
  // literal one, so the text is still open and gets a closing quote. An odd run of 255 quotes also
  // ends open. An unknown letter or 256 units keep the previous pattern, but an overflow while
  // closing leaves an empty one.
  struct Case {
    std::u16string pattern;
    LocaleStatus status;
    std::u16string stored;  // what reads back; the previous pattern after a refusal
  } cases[] = {
      {u"EEEEEEE, d yyyy", kUsingFallbackWarning, u"EEEE, d yyyy"},
      {u"'at' HH", kNoError, u"'at' HH"},
      {u"HH 'o''clock", kUsingFallbackWarning, u"HH 'o''clock'"},
      {u"HH:ss.SSS b", kPatternSyntaxError, u"yyyy"},
      {u"yyyyyy MMMMMMM ddd", kUsingFallbackWarning, u"yyyyy MMMM dd"},
      {u"'EEEEEEE bbb' ssss", kUsingFallbackWarning, u"'EEEEEEE bbb' ss"},
      {u"HH\u00E9mm", kNoError, u"HH\u00E9mm"},
      {u"Y", kPatternSyntaxError, u"yyyy"},
      {long256, kPatternSyntaxError, u"yyyy"},
      {open255, kBufferOverflowError, u""},
      {std::u16string(255, u'\''), kBufferOverflowError, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.pattern));
    Formatter formatter("en-US", kLongDateStyle, kLongDateStyle);
    LocaleStatus status = kNoError;
    // Gives each case the same previous pattern, so the table can tell a refusal that keeps "yyyy"
    // from one that empties the pattern.
    dateFormatSetPattern(formatter.get(), u"yyyy", -1, &status);
    ASSERT_EQ(status, kNoError);
    dateFormatSetPattern(formatter.get(), c.pattern.data(), int32_t(c.pattern.size()), &status);
    EXPECT_EQ(status, c.status);
    // The status still holds the code of the refusal here. The call works all the same, as these
    // functions do not stop at a code that comes in, unlike ICU's own.
    EXPECT_EQ(utf8(formatter.pattern(&status)), utf8(c.stored));
    // Both styles read 0 once a pattern has been set by hand. A refused pattern does not bring the
    // long styles back, since "yyyy" was set before it.
    EXPECT_EQ(dateFormatGetAttribute(formatter.get(), kDateStyleAttribute, &status), 0);
    EXPECT_EQ(dateFormatGetAttribute(formatter.get(), kTimeStyleAttribute, &status), 0);
  }
  // 254 units with an open quote have room for the closing one.
  Formatter formatter("en-US", kLongDateStyle, kLongDateStyle);
  LocaleStatus status = kNoError;
  // One unit less than open255: 254 units and the closing quote make 255, the longest pattern that
  // is stored.
  const std::u16string open254 = u"'" + std::u16string(253, u'x');
  dateFormatSetPattern(formatter.get(), open254.data(), 254, &status);
  EXPECT_EQ(status, kUsingFallbackWarning);
  EXPECT_EQ(formatter.pattern(&status).size(), 255u);
}

// 2001-02-03 04:05:00 UTC.
DateFields utcDate0405() {
  DateFields fields;
  fields.year = 2001;
  fields.month = 2;
  fields.day = 3;
  fields.hour = 4;
  fields.minute = 5;
  fields.isUTC = 1;
  return fields;
}

TEST(IcuDateFormatTest, ModesAndStyles) {
  Formatter formatter("en-US", kLongDateStyle, kNoDateStyle);
  LocaleStatus status = kNoError;
  // Kept for the comparison further down, after the handle has been through a pattern of its own.
  const std::u16string longDate = formatter.pattern(&status);
  EXPECT_EQ(longDate.find(u'H'), std::u16string::npos);
  EXPECT_EQ(longDate.find(u'h'), std::u16string::npos) << "no time part";
  EXPECT_EQ(dateFormatGetAttribute(formatter.get(), kTimeStyleAttribute, &status), kNoDateStyle);

  // From here the pattern set by hand is in force, and the styles given at the opening have no
  // effect until they are set again.
  dateFormatSetPattern(formatter.get(), u"HH:mm", -1, &status);
  const DateFields fields = utcDate0405();
  EXPECT_EQ(formatter.format(fields, &status), u"04:05");
  // The valid date style does not help: the call is refused as a whole and the pattern "HH:mm"
  // stays.
  dateFormatSetStyles(formatter.get(), kLongDateStyle, kCustomDateStyle, &status);
  EXPECT_EQ(status, kIllegalArgumentError) << "custom is not a style to set";
  EXPECT_EQ(formatter.pattern(&status), u"HH:mm");
  dateFormatSetStyles(formatter.get(), kLongDateStyle, kNoDateStyle, &status);
  EXPECT_EQ(status, kNoError);
  EXPECT_EQ(formatter.pattern(&status), longDate) << "the pattern comes from ICU again";

  // With neither a date nor a time part the pattern and the text are both empty, and this is not
  // an error.
  dateFormatSetStyles(formatter.get(), kNoDateStyle, kNoDateStyle, &status);
  EXPECT_EQ(formatter.pattern(&status), u"");
  EXPECT_EQ(formatter.format(fields, &status), u"");
  EXPECT_EQ(status, kNoError);

  // The time style is valid in each round, so the refusal comes from the date style alone. The
  // open returns null, which leaves no handle to close.
  for (int32_t style : {0, 5, -1}) {
    LocaleStatus opened = kNoError;
    EXPECT_EQ(dateFormatOpen(style, kLongDateStyle, nullptr, nullptr, &opened), nullptr);
    EXPECT_EQ(opened, kIllegalArgumentError);
  }
}

// The format a handle keeps between calls follows the zone of each date:
// dates in turn in UTC and at two offsets show their own zones.
TEST(IcuDateFormatTest, TheKeptFormatFollowsEachDatesZone) {
  Formatter formatter("en-US", kLongDateStyle, kLongDateStyle);
  LocaleStatus status = kNoError;
  dateFormatSetPattern(formatter.get(), u"HH:mm ZZZZ", -1, &status);
  ASSERT_EQ(status, kNoError);
  DateFields fields = utcDate0405();
  std::vector<std::u16string> texts;
  // The second pass starts with UTC straight after the offset -5400, so going back to an earlier
  // zone is tested as well as moving to a new one.
  for (int32_t pass = 0; pass < 2; ++pass) {
    for (int32_t offset : {0, 3600, -5400}) {
      // Offset 0 goes in as a UTC date and the other two as local ones. The fields are wall-clock
      // values and are not shifted: 04:05 stays 04:05 while -5400 seconds show as GMT-01:30.
      fields.isUTC = offset == 0;
      fields.zoneOffsetSeconds = offset;
      texts.push_back(formatter.format(fields, &status));
      EXPECT_EQ(status, kNoError);
    }
  }
  EXPECT_EQ(texts[0], u"04:05 GMT");
  EXPECT_EQ(texts[1], u"04:05 GMT+01:00");
  EXPECT_EQ(texts[2], u"04:05 GMT-01:30");
  EXPECT_EQ(std::vector<std::u16string>(texts.begin() + 3, texts.end()),
            std::vector<std::u16string>(texts.begin(), texts.begin() + 3));
}

TEST(IcuDateFormatTest, TextOutProtocol) {
  Formatter formatter("en-US", kLongDateStyle, kLongDateStyle);
  DateFields fields;
  fields.year = 2010;
  fields.month = 7;
  fields.day = 15;
  fields.isUTC = 1;
  LocaleStatus status = kNoError;
  const int32_t needed = dateFormatFormat(formatter.get(), &fields, nullptr, 0, &status);
  EXPECT_EQ(status, kNoError);
  // Ensures that the short buffer below has at least five units, so that small[1] exists.
  ASSERT_GT(needed, 5);
  std::vector<char16_t> small(size_t(needed - 1), u'x');
  // One unit short: the call returns 0 instead of a cut text, and it ends the buffer at its first
  // unit.
  EXPECT_EQ(dateFormatFormat(formatter.get(), &fields, small.data(), needed - 1, &status), 0);
  EXPECT_EQ(status, kBufferOverflowError);
  EXPECT_EQ(small[0], 0);
  EXPECT_EQ(small[1], u'x') << "nothing past the first unit is written";
  std::vector<char16_t> exact(static_cast<size_t>(needed));
  EXPECT_EQ(dateFormatFormat(formatter.get(), &fields, exact.data(), needed, &status), needed);
  EXPECT_EQ(exact[size_t(needed) - 1], 0);
  // A null buffer is accepted for measuring with capacity 0; with any capacity promised, as here,
  // it is an illegal argument.
  dateFormatFormat(formatter.get(), &fields, nullptr, 4, &status);
  EXPECT_EQ(status, kIllegalArgumentError);
  dateFormatFormat(nullptr, &fields, exact.data(), needed, &status);
  EXPECT_EQ(status, kIllegalArgumentError);
  dateFormatFormat(formatter.get(), nullptr, exact.data(), needed, &status);
  EXPECT_EQ(status, kIllegalArgumentError);
  EXPECT_EQ(dateFormatCountSymbols(formatter.get(), 7, &status), 0);
  EXPECT_EQ(status, kIllegalArgumentError);
  // An unknown attribute gives -1 and not 0, because 0 is a real answer: the styles read 0 after a
  // pattern was set by hand.
  EXPECT_EQ(dateFormatGetAttribute(formatter.get(), 3, &status), -1);
  EXPECT_EQ(status, kIllegalArgumentError);
}

TEST(IcuDateFormatTest, AvailableLocalesListRegionalOnes) {
  LocaleStatus status = kNoError;
  LocaleEnumeration* names = dateFormatAvailableLocales(&status);
  ASSERT_NE(names, nullptr);
  std::vector<std::string> found;
  // The enumeration starts in front of its first name, so it has to be moved before a record can
  // be read. Each record read belongs to the caller and is closed once its name is copied.
  while (enumerationNext(names, &status)) {
    LocaleRecord* record = enumerationCurrent(names, &status);
    found.push_back(record->name);
    localeClose(record);
  }
  enumerationClose(names);
  for (const char* wanted : {"en-US", "fr-FR", "ja-JP", "fa-IR"})
    EXPECT_NE(std::find(found.begin(), found.end(), wanted), found.end()) << wanted;
}

}  // namespace
}  // namespace platform::icu::test::dates
