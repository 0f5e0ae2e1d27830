// The calendar's twelve months in calendar order, and what the document
// class, its declaration and the movie derive from them: the month list's
// button and its click handler, the day-list frame (month N's is N + 2),
// the day count of the year 1404, the prefix of the day buttons and day
// handlers, the short name of the detail clip, its back button and its
// back-to-list handler, and the number the back-to-month-list and view
// handlers end in (none for month 1: backtomonthlist, view_moviclp).
//
// Invariant: one table, kept as an X-macro so the compiled bodies can name
// one C++ function per month from the same rows the tools read.
#pragma once

#include <string_view>

// X(N, button, list handler, day-list frame, days, prefix, short name, handler suffix)
#define TIDEWELL_MONTHS(X)                                  \
  X(1, farvardin_btn, farvdaylists, 3, 31, far, farv, "")   \
  X(2, ordibehesht_btn, orddaylists, 4, 31, ord, ord, "2")  \
  X(3, khordad_btn, khordaylists, 5, 31, khor, khor, "3")   \
  X(4, tir_btn, tirdaylists, 6, 31, tir, tir, "4")          \
  X(5, mordad_btn, mordaylists, 7, 31, mor, mor, "5")       \
  X(6, shahrivar_btn, shahdaylists, 8, 31, sha, sha, "6")   \
  X(7, mehr_btn, mehrdaylists, 9, 30, meh, meh, "7")        \
  X(8, aban_btn, abandaylists, 10, 30, aba, aba, "8")       \
  X(9, azar_btn, azardaylists, 11, 30, aza, aza, "9")       \
  X(10, dey_btn, deydaylists, 12, 30, dey, dey, "10")       \
  X(11, bahman_btn, bahmandaylists, 13, 30, bah, bah, "11") \
  X(12, esfand_btn, esfanddaylists, 14, 29, esf, esf, "12")

namespace tidewell {

struct Month {
  int number;
  std::string_view button, listHandler;
  int frame, days;
  std::string_view prefix, shortName, handlerSuffix;
};

#define TIDEWELL_MONTH_ROW(n, button, handler, frame, days, prefix, shortName, suffix) \
  {n, #button, #handler, frame, days, #prefix, #shortName, suffix},
inline constexpr Month kMonths[12] = {TIDEWELL_MONTHS(TIDEWELL_MONTH_ROW)};
#undef TIDEWELL_MONTH_ROW

constexpr bool dayListFramesFollowMonths() {
  for (const Month& m : kMonths)
    if (m.frame != m.number + 2) return false;
  return true;
}
static_assert(dayListFramesFollowMonths(), "month N's day list is frame N + 2");

}  // namespace tidewell
