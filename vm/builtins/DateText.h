// Date text: the seven text forms of a time value (Date's toString family)
// and the reader of date texts behind Date.parse and the one-string Date
// constructor, with the matcher of the words such a text may hold.
//
// Invariant: nothing here throws or allocates collected memory; an invalid
// text reads as NaN, and an invalid date writes "Invalid Date".
#pragma once

#include <cstdint>

namespace velmora {

class String;
struct StringCharReader;

// The text forms, by the kind number the Date natives pass.
enum DateTextKind : int32_t {
  kDateTextFull,        // "Thu Jan 1 01:00:00 GMT+0100 1970"
  kDateTextDate,        // "Thu Jan 1 1970"
  kDateTextTime,        // "01:00:00 GMT+0100"
  kDateTextLocale,      // "Thu Jan 1 1970 01:00:00 AM"
  kDateTextLocaleDate,  // "Thu Jan 1 1970"
  kDateTextLocaleTime,  // "01:00:00 AM"
  kDateTextUTC,         // "Thu Jan 1 00:00:00 1970 UTC"
  kDateTextKindCount,
};

// The work buffer of formatDateText, in 16-bit units with the final zero.
constexpr int32_t kDateTextCapacity = 256;

// Writes the text of time value t in the kind's form (all but kDateTextUTC
// in local time) into buffer, zero-terminated, and its length in units.
// 0 when a field falls outside its name table (a value beyond the valid
// range) or the kind is unknown (no text), else 1.
int32_t formatDateText(double t, int32_t kind, char16_t (&buffer)[kDateTextCapacity], int32_t& length);

// Recognises one word of a date text (the units from start, length of
// them): a month name sets month (0-11), "AM" and "PM" correct an hour of
// 0 to 12, "UTC" sets the zone offset to 0, a weekday name and "GMT" are
// accepted as they are. Exact case; false for anything else, the state
// then unchanged.
[[nodiscard]] bool matchDateToken(const StringCharReader& reader, int32_t start, int32_t length,
                                  int32_t& hour, int32_t& month, double& offset);

// The time value a date text names, or NaN when the text is not one (8-bit
// or 16-bit text alike). Not clipped.
double parseDateString(const String* text);

}  // namespace velmora
