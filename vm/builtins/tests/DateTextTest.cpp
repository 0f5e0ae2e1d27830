// Date text: the seven forms against golden texts in zones east and west of
// Greenwich and with half-hour offsets, the word matcher, and a table of
// date texts read by the parser (8-bit and 16-bit alike), in a zone fixed
// five hours west of UTC so that local midnight is 05:00 UTC.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/MathUtils.h"
#include "platform/threads/tests/ZoneFacts.h"
#include "vm/builtins/DateText.h"
#include "vm/builtins/DateValues.h"
#include "vm/builtins/tests/DateFixture.h"
#include "vm/core/strings/String.h"
#include "vm/core/tests/CoreFixture.h"

namespace velmora::test {
namespace {

using platform::test::ZoneScope;

// Checks date text in both directions: time values written by formatDateText, and words and whole
// texts read by matchDateToken and parseDateString. This helper runs the formatter for a kind that
// must succeed, checks the return of 1 and the terminating zero, and narrows the units one by one,
// which is enough because the expected texts are ASCII. The reading tests need a core to make
// strings, so they use a fixture, and their tables run each text in both string widths. Zones are
// set by ZoneScope around the calls, since local forms and texts without an offset depend on them.
std::string formatted(double t, int32_t kind) {
  char16_t buffer[kDateTextCapacity];
  int32_t length = -1;
  EXPECT_EQ(formatDateText(t, kind, buffer, length), 1) << kind;
  EXPECT_EQ(buffer[length], 0) << "zero-terminated";
  return std::string(buffer, buffer + length);
}

TEST(DateTextFormTest, GoldenTexts) {
  struct Case {
    // In a zone string such as WAT-1 the sign counts westward, so -1 lies one hour east and time 0
    // reads 01:00. There -3600000 is local midnight, shown as 12 AM, and 11:00 UTC is noon, shown
    // as 12 PM.
    const char* zone;
    double t;
    int32_t kind;
    const char* text;
  } cases[] = {
      {"WAT-1", 0, kDateTextFull, "Thu Jan 1 01:00:00 GMT+0100 1970"},
      {"WAT-1", 0, kDateTextDate, "Thu Jan 1 1970"},
      {"WAT-1", 0, kDateTextTime, "01:00:00 GMT+0100"},
      {"WAT-1", 0, kDateTextLocale, "Thu Jan 1 1970 01:00:00 AM"},
      {"WAT-1", 0, kDateTextLocaleDate, "Thu Jan 1 1970"},
      {"WAT-1", 0, kDateTextLocaleTime, "01:00:00 AM"},
      {"WAT-1", 0, kDateTextUTC, "Thu Jan 1 00:00:00 1970 UTC"},
      {"WAT-1", utcValue(1970, 0, 1, 12, 5, 9), kDateTextLocaleTime, "01:05:09 PM"},
      {"WAT-1", -3600000, kDateTextLocaleTime, "12:00:00 AM"},
      {"WAT-1", utcValue(1970, 0, 1, 11), kDateTextLocale, "Thu Jan 1 1970 12:00:00 PM"},
      {"America/New_York", 0, kDateTextFull, "Wed Dec 31 19:00:00 GMT-0500 1969"},
      {"America/New_York", utcValue(2024, 6, 4, 16), kDateTextTime, "12:00:00 GMT-0400"},
      {"Asia/Tehran", utcValue(2023, 5, 1), kDateTextFull, "Thu Jun 1 03:30:00 GMT+0330 2023"},
      {"Australia/Lord_Howe", utcValue(2024, 0, 1), kDateTextTime, "11:00:00 GMT+1100"},
      {"Australia/Lord_Howe", utcValue(2024, 6, 1), kDateTextTime, "10:30:00 GMT+1030"},
      {"UTC", -kMaxTimeValue, kDateTextUTC, "Tue Apr 20 00:00:00 -271821 UTC"},
      {"UTC", kMaxTimeValue, kDateTextFull, "Sat Sep 13 00:00:00 GMT+0000 275760"},
  };
  for (const Case& c : cases) {
    // The scope lives for one pass of the loop, so each row is formatted in its own zone. Lord
    // Howe moves its clocks by half an hour, hence +1100 in January and +1030 in July.
    ZoneScope zone(c.zone);
    EXPECT_EQ(formatted(c.t, c.kind), c.text) << c.zone << " " << c.t << " kind " << c.kind;
  }
}

TEST(DateTextFormTest, InvalidDateAndUnknownKinds) {
  // NaN counts as a success: formatted() expects a return of 1, and each kind gives the same text.
  for (int32_t kind = 0; kind < kDateTextKindCount; ++kind) EXPECT_EQ(formatted(kNaN, kind), "Invalid Date");
  char16_t buffer[kDateTextCapacity];
  // Starting from -1 shows that a refused kind still writes a length of 0.
  int32_t length = -1;
  EXPECT_EQ(formatDateText(0, kDateTextKindCount, buffer, length), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(formatDateText(0, -1, buffer, length), 0);
  // A finite time past the limit is refused with 0, unlike NaN, which has a text of its own.
  EXPECT_EQ(formatDateText(kMaxTimeValue + 1, kDateTextUTC, buffer, length), 0) << "beyond the valid range";
  EXPECT_EQ(length, 0);
}

class DateTextTest : public CoreTest {
 protected:
  // Forces 16-bit storage even for text that would fit in 8 bits, so that the wide reading path is
  // used.
  String* wide(const std::u16string& units) { return String::createUtf16(core, units, kWidth16); }
};

TEST_F(DateTextTest, MatchDateTokenTable) {
  struct Case {
    const char* word;
    // The hour is read and changed in place: 12 AM becomes 0, 11 PM becomes 23 and 12 PM stays 12.
    // With -1, no hour read yet, AM is refused, and 13 PM is refused with the hour left at 13.
    int32_t hourIn;
    bool matched;
    int32_t hour, month;
    // UTC sets the offset to 0, while GMT matches but leaves it at -1.
    double offset;
  } cases[] = {
      {"AM", -1, false, -1, -1, -1.0},   {"AM", 12, true, 0, -1, -1.0},    {"AM", 7, true, 7, -1, -1.0},
      {"PM", 0, true, 12, -1, -1.0},     {"PM", 11, true, 23, -1, -1.0},   {"PM", 12, true, 12, -1, -1.0},
      {"PM", 13, false, 13, -1, -1.0},   {"pm", 1, false, 1, -1, -1.0},    {"Jan", -1, true, -1, 0, -1.0},
      {"Dec", -1, true, -1, 11, -1.0},   {"jan", -1, false, -1, -1, -1.0}, {"JAN", -1, false, -1, -1, -1.0},
      {"Sat", -1, true, -1, -1, -1.0},   {"GMT", -1, true, -1, -1, -1.0},  {"UTC", -1, true, -1, -1, 0.0},
      {"Janu", -1, false, -1, -1, -1.0}, {"J", -1, false, -1, -1, -1.0},   {"J1n", -1, false, -1, -1, -1.0},
  };
  for (const Case& c : cases) {
    for (bool sixteen : {false, true}) {
      const std::string word = c.word;
      String* s = sixteen ? wide(std::u16string(word.begin(), word.end())) : core->internLatin1(c.word);
      StringCharReader reader;
      stringCharReaderInit(reader, s);
      // The outputs are set again for each width, since a match changes them in place and would
      // spoil the second pass.
      int32_t hour = c.hourIn, month = -1;
      double offset = -1.0;
      EXPECT_EQ(matchDateToken(reader, 0, s->length(), hour, month, offset), c.matched) << c.word;
      EXPECT_EQ(hour, c.hour) << c.word;
      EXPECT_EQ(month, c.month) << c.word;
      EXPECT_EQ(offset, c.offset) << c.word;
    }
  }
  // A unit of 16-bit text that only looks like a letter in its low byte.
  const std::u16string fake = {u'J', char16_t(0x161), u'n'};
  StringCharReader reader;
  stringCharReaderInit(reader, wide(fake));
  int32_t hour = -1, month = -1;
  double offset = -1.0;
  // Cut to its low byte, 0x161 is 0x61, the letter a, so a matcher that narrowed the units would
  // read Jan here.
  EXPECT_FALSE(matchDateToken(reader, 0, 3, hour, month, offset));
}

TEST_F(DateTextTest, ParseTable) {
  ZoneScope zone("EST5");
  const double west = 5 * kMsPerHour;  // local midnight is 05:00 UTC
  struct Case {
    const char* text;
    // An offset is taken off the reading: 13:30 at GMT+0430 is 09:00 UTC. One digit means hours,
    // so midnight at GMT+5 is 19:00 the day before. A bare GMT sets no offset and the text is read
    // as local time.
    double expected;
  } cases[] = {
      {"Thu Jan 1 00:00:00 GMT+0100 1970", -3600000},
      {"1/2/2000", utcValue(2000, 0, 2) + west},
      {"12/31/99", utcValue(1999, 11, 31) + west},
      {"1/2/3", utcValue(1903, 0, 2) + west},
      {"Jan 1 1970 UTC", 0},
      {"Mon, 25 Dec 1995 13:30:00 GMT+0430", utcValue(1995, 11, 25, 9)},
      {"Sat, 01 Jan 2000 10:00:00 GMT-0800", utcValue(2000, 0, 1, 18)},
      {"Jan 1 2000 00:00 GMT+5", utcValue(1999, 11, 31, 19)},
      {"Jan 1 2000 10:00 UTC+0100", utcValue(2000, 0, 1, 9)},
      {"Jan 1 2000 GMT", utcValue(2000, 0, 1) + west},
      {"Jan 1 2000 12:30 AM", utcValue(2000, 0, 1, 0, 30) + west},
      {"Jan 1 2000 12:30 PM", utcValue(2000, 0, 1, 12, 30) + west},
      {"1/1/2000 11:59:59 PM", utcValue(2000, 0, 1, 23, 59, 59) + west},
      {"Tue Feb 29 2000 23:59:59", utcValue(2000, 1, 29, 23, 59, 59) + west},
      {"2000-01-02", kNaN},
      {"3 PM Jan 1 2000", kNaN},
      {"Jan 1 2000 10:00 pm", kNaN},
      {"Jan 1 2000 13:00 PM", kNaN},
      {"Jan 1", kNaN},
      {"January 1 2000", kNaN},
      {"Jan. 1 2000", kNaN},
      {"Jan 1 2000 x", kNaN},
      {"Jan 1 2000 GMT+0100 GMT+0200", kNaN},
      {"Jan 1 1999 2000", kNaN},
      {"1 2 Jan 2000", kNaN},
      {"10:20:30:40 Jan 1 2000", kNaN},
      {"", kNaN},
  };
  for (const Case& c : cases) {
    const std::string text = c.text;
    for (String* s : {core->internLatin1(c.text), wide(std::u16string(text.begin(), text.end()))}) {
      const double t = parseDateString(s);
      // NaN is not equal to itself, so rejected texts need a check of their own.
      if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(t)) << c.text << " gave " << t;
      else EXPECT_EQ(t, c.expected) << c.text;
    }
  }
  // The same text without the last unit reads as 0 in the table, so the failure comes from that
  // unit alone.
  EXPECT_TRUE(std::isnan(parseDateString(wide(u"Jan 1 1970 UTC\u2003")))) << "a unit above U+0020 is a word";
}

TEST_F(DateTextTest, DigitsSaturateInsteadOfOverflowing) {
  ZoneScope zone("UTC");
  // This year is the largest 32-bit signed integer; the longer run of nines below must stop at the
  // same value instead of wrapping.
  const double largest = parseDateString(core->internLatin1("Jan 1 2147483647"));
  EXPECT_TRUE(std::isfinite(largest));
  EXPECT_GT(largest, kMaxTimeValue) << "not clipped";
  EXPECT_EQ(parseDateString(core->internLatin1("Jan 1 99999999999999999999")), largest);
  // The parser returns the time unclipped, so a caller that needs a valid date has to apply
  // timeClip itself.
  EXPECT_TRUE(std::isnan(timeClip(largest)));
}

}  // namespace
}  // namespace velmora::test
