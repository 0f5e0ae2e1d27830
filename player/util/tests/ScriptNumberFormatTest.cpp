// The classic number text: the table of forms and carries scripts see, and
// a sweep whose digits and decimal exponent must equal python3's "%.15g"
// (script_number_cases.py), whatever notation either side chose.
#include "player/util/ScriptNumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "base/tests/ExternalTool.h"
#include "player/util/tests/NewText.h"

namespace player::test {
namespace {

// Checks the formatter in two ways: fixed rows compare the exact text, while the sweep reduces
// both sides through digitsOf to sign, digits and exponent, so that 1e+15 and 1000000000000000
// count as equal. Both go through format, which also requires the returned length to equal strlen,
// terminator excluded.
std::string format(double value) {
  char text[kScriptNumberTextSize];
  const size_t length = formatScriptNumberInto(value, text);
  EXPECT_EQ(length, std::strlen(text));
  return text;
}

// The rows sit on both sides of a change of form: 1e14 is written out while 1e15 takes an
// exponent, and 1e-5 is written out while 1e-6 is not. Rounding to 15 digits turns 0.1 + 0.2, held
// as 0.30000000000000004, into 0.3.
TEST(ScriptNumberFormatTest, FormsCarriesAndSpecialValues) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {std::nan(""), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
      {0.0, "0"},
      {-0.0, "0"},
      {42, "42"},
      {-2147483647, "-2147483647"},
      {2147483648.0, "2147483648"},
      {-2147483648.0, "-2147483648"},
      {1e14, "100000000000000"},
      {1e15, "1e+15"},
      {1e-5, "0.00001"},
      {1e-6, "1e-6"},
      {0.5, "0.5"},
      {1.0 / 3, "0.333333333333333"},
      {-2.0 / 3, "-0.666666666666667"},
      {1e20, "1e+20"},
      {1.5e-7, "1.5e-7"},
      {0.001234, "0.001234"},
      {123456.789, "123456.789"},
      {0.1 + 0.2, "0.3"},
      {9.999999999999999e20, "1e+21"},
      {-9.999999999999999e20, "-1e+21"},
      {9.9999999999999999e-8, "1e-7"},
      {0.99999999999999999, "1"},
      {999999999999999.9, "1000000000000000"},  // the carry fills the spare digit
      {1e300, "9.99999999999999e+299"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247e-324"},
  };
  for (const Case& c : cases) EXPECT_EQ(format(c.value), c.text) << c.text;
}

TEST(ScriptNumberFormatTest, NewTextIsTheBufferText) {
  EXPECT_EQ(adoptNewText(formatScriptNumber(-1.25e-9)), "-1.25e-9");
}

// Sign, significant digits without leading or trailing zeros, and the
// decimal exponent of the first digit: the value whatever the notation.
struct Digits {
  bool negative = false;
  std::string digits;
  int exponent = 0;
  bool operator==(const Digits&) const = default;
};

// count numbers the digit positions and skips the point. In 0.001234 the point falls after 1 digit
// and the first significant digit is at position 3, so the exponent is 1 - 3 - 1 = -3.
Digits digitsOf(const std::string& text) {
  Digits d;
  size_t i = 0;
  if (text[i] == '-') d.negative = true, ++i;
  int pointAt = -1, count = 0, firstAt = -1;
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] == '.') {
      pointAt = count;
      continue;
    }
    if (firstAt < 0 && text[i] == '0') {
      ++count;
      continue;
    }
    if (firstAt < 0) firstAt = count;
    d.digits += text[i];
    ++count;
  }
  // Without a point in the text, it belongs after the last digit. count still includes trailing
  // zeros, so 1200 keeps exponent 3 though its digits shrink to 12.
  if (pointAt < 0) pointAt = count;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  d.exponent = pointAt - firstAt - 1;
  // atoi takes the sign as well, so e+15 adds 15.
  if (i < text.size()) d.exponent += std::atoi(text.c_str() + i + 1);
  return d;
}

TEST(ScriptNumberFormatTest, SweepMatchesPythonDigits) {
  const auto lines = base::test::runToolLines("python3 " PLUMO_TEST_SCRIPTS "/script_number_cases.py");
  // If the tool printed nothing, the loop would pass without comparing anything.
  ASSERT_GT(lines.size(), 4000u);
  int mismatches = 0;
  for (const std::string& line : lines) {
    const size_t tab = line.find('\t');
    const double value = std::strtod(line.substr(0, tab).c_str(), nullptr);
    const std::string expected = line.substr(tab + 1);
    const std::string text = format(value);
    if (digitsOf(text) == digitsOf(expected)) continue;
    // The first 20 mismatches are printed, but later ones still count towards the total checked
    // below.
    if (++mismatches <= 20) ADD_FAILURE() << line << " gives " << text;
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace player::test
