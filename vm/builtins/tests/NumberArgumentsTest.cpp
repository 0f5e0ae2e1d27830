// The Number natives' argument checks: the RangeError ids and bounds of a
// refused precision or radix, and the formatted text of an accepted one.
#include "base/MathUtils.h"
#include "vm/builtins/NumberArguments.h"

#include <limits>

#include <gtest/gtest.h>

#include "vm/core/errors/ErrorMessages.h"

namespace velmora::test {
namespace {

using base::DTOSTR_EXPONENTIAL;
using base::DTOSTR_FIXED;
using base::DTOSTR_PRECISION;

using base::kNaN;

TEST(NumberArgumentsTest, BoundsGiveTheRangeErrorIdsElseTheText) {
  base::NumberText text;
  struct ConvertCase {
    int32_t precision;
    int32_t mode;
    int32_t errorId;
  };
  const ConvertCase converts[] = {
      {0, base::DTOSTR_PRECISION, kDigitCountOutOfRange},
      {22, base::DTOSTR_PRECISION, kDigitCountOutOfRange},
      {1, base::DTOSTR_PRECISION, 0},
      {21, base::DTOSTR_PRECISION, 0},
      {-1, base::DTOSTR_FIXED, kDigitCountOutOfRange},
      {21, base::DTOSTR_FIXED, kDigitCountOutOfRange},
      {-1, base::DTOSTR_EXPONENTIAL, kDigitCountOutOfRange},
      {21, base::DTOSTR_EXPONENTIAL, kDigitCountOutOfRange},
      {0, base::DTOSTR_FIXED, 0},
      {20, base::DTOSTR_EXPONENTIAL, 0},
  };
  for (const ConvertCase& c : converts) {
    const NumberArgumentCheck check = numberConvert(1.5, c.precision, c.mode, text);
    EXPECT_EQ(check.errorId, c.errorId) << c.precision << " mode " << c.mode;
    if (!check.ok()) {
      EXPECT_EQ(check.lowerBound, c.mode == base::DTOSTR_PRECISION ? 1 : 0);
      EXPECT_EQ(check.upperBound, c.mode == base::DTOSTR_PRECISION ? 21 : 20);
    }
  }
  EXPECT_EQ(numberToStringWithRadix(255.0, 1, text).errorId, kRadixOutOfRange);
  EXPECT_EQ(numberToStringWithRadix(255.0, 37, text).errorId, kRadixOutOfRange);
  // Non-finite values and radix 10 take the shortest form before the check.
  EXPECT_TRUE(numberToStringWithRadix(kNaN, 99, text).ok());
  EXPECT_EQ(text.view(), "NaN");
  EXPECT_TRUE(numberToStringWithRadix(0.5, 10, text).ok());
  EXPECT_EQ(text.view(), "0.5");
  EXPECT_TRUE(numberToStringWithRadix(-255.5, 16, text).ok());
  EXPECT_EQ(text.view(), "-ff");
}

}  // namespace
}  // namespace velmora::test
