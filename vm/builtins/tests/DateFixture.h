// Test helpers of the Date tests: NaN and infinity, the UTC time value of
// calendar fields, and equality that counts NaN as equal to NaN.
#pragma once

#include <cmath>
#include <limits>

#include "base/MathUtils.h"
#include "vm/builtins/DateValues.h"

namespace velmora::test {

using base::kInfinity;
using base::kNaN;

// The time value of the fields in UTC (month 0-11).
inline double utcValue(double year, double month, double day = 1, double hours = 0, double minutes = 0,
                       double seconds = 0, double ms = 0) {
  double cell = 0;
  return makeDateValue(cell, year, month, day, hours, minutes, seconds, ms, true);
}

inline bool sameTimeValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace velmora::test
