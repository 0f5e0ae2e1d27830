// The Number natives' argument checks: bounds, then base/'s formatter.
#include "vm/builtins/NumberArguments.h"

#include <cmath>

#include "vm/core/errors/ErrorMessages.h"

namespace velmora {

using base::DTOSTR_PRECISION;
using base::DTOSTR_SHORTEST;

// The tests run in a fixed order: radix 10 and non-finite values are taken first, so NaN with
// radix 99 is formatted and gives no error.
NumberArgumentCheck numberToStringWithRadix(double value, int32_t radix, base::NumberText& out) {
  if (radix == 10 || !std::isfinite(value)) {
    base::doubleToString(value, base::DTOSTR_SHORTEST, 15, out);
    return {};
  }
  if (radix < 2 || radix > 36) {
    out.clear();
    return {kRadixOutOfRange, 2, 36};
  }
  base::doubleToRadixString(value, radix, out);
  return {};
}

NumberArgumentCheck numberConvert(double value, int32_t precision, int32_t mode, base::NumberText& out) {
  const int32_t lower = mode == base::DTOSTR_PRECISION ? 1 : 0;
  const int32_t upper = mode == base::DTOSTR_PRECISION ? 21 : 20;
  // Unlike the radix case, the value isn't looked at before the bounds: NaN with precision 25 in
  // DTOSTR_PRECISION mode clears the text and returns bounds 1 and 21.
  if (precision < lower || precision > upper) {
    out.clear();
    return {kDigitCountOutOfRange, lower, upper};
  }
  base::doubleToString(value, mode, precision, out);
  return {};
}

}  // namespace velmora
