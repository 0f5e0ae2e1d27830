// The argument checks of Number's toString(radix), toFixed, toPrecision and
// toExponential natives around base/'s formatter: they give the RangeError id
// to raise, or format the number.
//
// Invariant: a failed check clears the text and formats nothing; the text
// of a passed check is exactly what doubleToString or doubleToRadixString
// write.
#pragma once

#include <cstdint>

#include "base/NumberFormatting.h"

namespace velmora {

// Outcome of a Number native's argument check: errorId 0, or the error to
// raise with the argument and the allowed bounds.
struct NumberArgumentCheck {
  int32_t errorId = 0;
  int32_t lowerBound = 0;
  int32_t upperBound = 0;
  bool ok() const { return errorId == 0; }
};

// Number.toString(radix): radix 10 or a non-finite value gives the shortest
// form, radix 2 to 36 the radix form, any other radix error 1003.
NumberArgumentCheck numberToStringWithRadix(double value, int32_t radix, base::NumberText& out);

// toFixed (mode 1), toPrecision (mode 2), toExponential (mode 3): precision
// 1 to 21 in mode 2, 0 to 20 otherwise, else error 1002 with those bounds.
NumberArgumentCheck numberConvert(double value, int32_t precision, int32_t mode, base::NumberText& out);

}  // namespace velmora
