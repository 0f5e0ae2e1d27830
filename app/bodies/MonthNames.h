// The names one month's day-list screen and its detail view go by, as
// multinames of the application block: the record the day-list and
// day-page templates are instantiated with. timeline_declaration writes
// one record a month from the month table (app/Months.h), so an irregular
// name (month 1's two stems, its unnumbered handlers) comes from the table
// alone.
//
// Invariant: days holds the month's day buttons with their handlers in day
// order, day K at index K - 1, and nothing else.
#pragma once

#include <cstdint>
#include <span>

namespace velmora::abc::app::timeline {

struct DayNames {
  uint32_t button, handler;  // far_btn1, far1
};

struct MonthNames {
  uint32_t backButton, backToMonthList;  // back1btn, backtomonthlist
  uint32_t clip, clipBack, backToList;   // days_details_farv_mov, back_to_farv, backtofarvlst
  uint32_t view;                         // view_moviclp
  std::span<const DayNames> days;
};

}  // namespace velmora::abc::app::timeline
