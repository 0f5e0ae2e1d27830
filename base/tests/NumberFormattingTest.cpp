// Number to text: shortest digits against python3's repr, every mode and the
// radix forms against a table node generates, the edge-case table, and a
// hand-checked table of the cases where the formatter's own rules give other
// texts than those references.
#include "base/MathUtils.h"
#include "base/NumberFormatting.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/DigitGenerator.h"
#include "base/tests/ExternalTool.h"

namespace base::test {
namespace {

double doubleOfHex(const std::string& hex) { return std::bit_cast<double>(std::stoull(hex, nullptr, 16)); }

std::string format(double value, int32_t mode, int32_t precision) {
  NumberText text;
  doubleToString(value, mode, precision, text);
  return std::string(text.view());
}

// The significant digits and the exponent of the first one, of repr's text.
struct Digits {
  std::string digits;
  int exponent = 0;
  bool operator==(const Digits&) const = default;
};

Digits digitsOfRepr(std::string text) {
  if (text[0] == '-') text.erase(0, 1);
  int power = 0;
  if (const size_t e = text.find('e'); e != std::string::npos) {
    power = std::stoi(text.substr(e + 1));
    text.resize(e);
  }
  const size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
  std::string all = whole + fraction;
  const size_t first = all.find_first_not_of('0');
  Digits d;
  d.exponent = static_cast<int>(whole.size()) - 1 - static_cast<int>(first) + power;
  all = all.substr(first);
  all.erase(all.find_last_not_of('0') + 1);
  d.digits = all;
  return d;
}

Digits generatedDigits(DigitGenerator& generator) {
  Digits d;
  for (int32_t digit; (digit = generator.nextDigit()) >= 0;) d.digits += static_cast<char>('0' + digit);
  d.exponent = generator.decimalExponent() - 1;
  EXPECT_TRUE(generator.finished());
  return d;
}

Digits shortestDigits(double value) {
  DigitGenerator generator;
  generator.start(std::fabs(value), DTOSTR_SHORTEST, 15);
  return generatedDigits(generator);
}

// The shortest digits by the exact method alone (the fast path's reference).
Digits exactShortestDigits(double value) {
  DigitGenerator generator;
  generator.startExact(std::fabs(value), DTOSTR_SHORTEST, 15);
  return generatedDigits(generator);
}

// Positive finite doubles of every class the fast path treats apart, seeded:
// each binade's lowest (unequal gaps) and highest mantissa and their
// neighbours, subnormals (the smallest exhaustively), integers, short
// decimals and their neighbours, and random bit patterns.
std::vector<double> shortestDigitSample() {
  std::vector<double> values;
  const auto add = [&values](uint64_t bits) {
    const double value = std::bit_cast<double>(bits & ~(uint64_t{1} << 63));
    if (std::isfinite(value) && value != 0.0) values.push_back(value);
  };
  for (uint64_t biased = 0; biased < 0x7FF; ++biased) {
    for (uint64_t fraction : {uint64_t{0}, uint64_t{1}, uint64_t{2}, (uint64_t{1} << 52) - 1,
                              (uint64_t{1} << 52) - 2, uint64_t{1} << 51}) {
      add(biased << 52 | fraction);
    }
  }
  for (uint64_t bits = 1; bits <= 20000; ++bits) add(bits);
  std::mt19937_64 random(4118);
  for (int i = 0; i < 20000; ++i) add(random() & ((uint64_t{1} << 52) - 1));  // subnormals
  for (int i = 0; i < 20000; ++i) {
    // Integers of 1 to 64 bits.
    const uint64_t whole = random() >> (random() % 64);
    add(std::bit_cast<uint64_t>(static_cast<double>(whole)));
  }
  for (int i = 0; i < 30000; ++i) {
    // Short decimals and the doubles just beside them.
    const std::string text =
        std::to_string(random() % 100000) + "e" + std::to_string(static_cast<int>(random() % 640) - 330);
    const uint64_t bits = std::bit_cast<uint64_t>(std::strtod(text.c_str(), nullptr));
    add(bits);
    add(bits + 1);
    add(bits - 1);
  }
  for (int i = 0; i < 200000; ++i) add(random());
  return values;
}

TEST(NumberFormattingTest, FastShortestDigitsEqualExactMethod) {
  const std::vector<double> values = shortestDigitSample();
  ASSERT_GT(values.size(), 300000u);
  int failures = 0;
  for (double value : values) {
    const Digits fast = shortestDigits(value);
    const Digits exact = exactShortestDigits(value);
    if (fast == exact) continue;
    ADD_FAILURE() << std::hexfloat << value << ": " << fast.digits << "e" << fast.exponent << " against "
                  << exact.digits << "e" << exact.exponent;
    if (++failures == 20) break;
  }
}
// The script gives repr only for normal doubles without a tie of two
// shortest forms (about nine in ten of its values).
TEST(NumberFormattingTest, ShortestDigitsEqualPythonRepr) {
  const auto lines = test::runToolLines("python3 " PLUMO_TEST_SCRIPTS "/number_cases.py 4117 46000");
  int compared = 0;
  for (const std::string& line : lines) {
    if (line.rfind("short ", 0) != 0) continue;
    const auto f = test::splitFields(line);
    const double value = doubleOfHex(f[1]);
    if (value == 0.0) continue;
    EXPECT_EQ(shortestDigits(value), digitsOfRepr(f[2])) << line;
    ++compared;
  }
  EXPECT_GT(compared, 40000);
}

std::string formatCase(const std::string& kind, double value, int32_t arg) {
  NumberText text;
  if (kind == "shortest") {
    doubleToString(value, DTOSTR_SHORTEST, arg, text);
  } else if (kind == "fixed") {
    doubleToString(value, DTOSTR_FIXED, arg, text);
  } else if (kind == "precision") {
    doubleToString(value, DTOSTR_PRECISION, arg, text);
  } else if (kind == "exponential") {
    doubleToString(value, DTOSTR_EXPONENTIAL, arg, text);
  } else if (kind == "radix") {
    doubleToRadixString(value, arg, text);
  }
  return std::string(text.view());
}

// The modes agree with node wherever the formatter has no documented
// difference, and take the documented form (built by the generator script
// from node's exact arithmetic) where it has one. Cases whose digits differ
// by the formatter's own rules are not in the table (see
// OwnRulesWhereReferencesDiffer).
TEST(NumberFormattingTest, AgreesWithNodeTable) {
  const auto lines = test::runToolLines("node " PLUMO_TEST_SCRIPTS "/format_cases.js 4118 6000");
  ASSERT_GT(lines.size(), 20000u);
  int documented = 0;
  for (const std::string& line : lines) {
    const auto f = test::splitFields(line);
    if (f[0] == "int") {
      const int32_t value = std::stoi(f[1]);
      const int32_t radix = std::stoi(f[2]);
      NumberText text;
      integerToRadixString(value, radix, false, text);
      EXPECT_EQ(text.view(), f[3]) << line;
      integerToRadixString(value, radix, true, text);
      EXPECT_EQ(text.view(), f[4]) << line;
      continue;
    }
    EXPECT_EQ(formatCase(f[0], doubleOfHex(f[1]), std::stoi(f[2])), f[3]) << line;
    if (f.size() > 4) ++documented;
  }
  // The documented differences do occur in the table (and are checked).
  EXPECT_GT(documented, 1000);
}

struct FormatCase {
  double value;
  int32_t mode;
  int32_t precision;
  const char* expected;
};

using base::kInfinity;
using base::kNaN;

const FormatCase kFormatCases[] = {
    {kNaN, DTOSTR_SHORTEST, 15, "NaN"},
    {kInfinity, DTOSTR_FIXED, 2, "Infinity"},
    {-kInfinity, DTOSTR_EXPONENTIAL, 2, "-Infinity"},
    // Shortest.
    {0.1 + 0.2, DTOSTR_SHORTEST, 15, "0.30000000000000004"},
    {1.23e-18, DTOSTR_SHORTEST, 15, "1.23e-18"},
    {9007199254740992.0, DTOSTR_SHORTEST, 15, "9007199254740992"},
    {0.0, DTOSTR_SHORTEST, 15, "0"},
    {-0.0, DTOSTR_SHORTEST, 15, "0"},
    {1.5, DTOSTR_SHORTEST, 15, "1.5"},
    {0.1, DTOSTR_SHORTEST, 15, "0.1"},
    {1.0 / 3.0, DTOSTR_SHORTEST, 15, "0.3333333333333333"},
    {2147483648.0, DTOSTR_SHORTEST, 15, "2147483648"},
    {-2147483648.0, DTOSTR_SHORTEST, 15, "-2147483648"},
    {123456789012345678901.0, DTOSTR_SHORTEST, 15, "123456789012345680000"},
    {1e21, DTOSTR_SHORTEST, 15, "1e+21"},
    {1e-6, DTOSTR_SHORTEST, 15, "0.000001"},
    {1e-7, DTOSTR_SHORTEST, 15, "1e-7"},
    {1.5e-7, DTOSTR_SHORTEST, 15, "1.5e-7"},
    {1e300, DTOSTR_SHORTEST, 15, "1e+300"},
    {1.7976931348623157e308, DTOSTR_SHORTEST, 15, "1.79769313486231e+308"},
    // 2^-1074, with the half-gaps of a 53-bit mantissa (2^-1127 above, 2^-1128
    // below): no shorter form lies inside (see OwnRulesWhereReferencesDiffer).
    {5e-324, DTOSTR_SHORTEST, 15, "4.9406564584124654e-324"},
    // Fixed.
    {1.005, DTOSTR_FIXED, 2, "1.00"},
    {1.45, DTOSTR_FIXED, 1, "1.4"},
    {0.5, DTOSTR_FIXED, 0, "1"},
    {0.4, DTOSTR_FIXED, 0, "0"},
    {2.5, DTOSTR_FIXED, 0, "3"},
    {0.0, DTOSTR_FIXED, 0, "0"},
    {123.456, DTOSTR_FIXED, 2, "123.46"},
    {0.96, DTOSTR_FIXED, 1, "1.0"},
    {0.009, DTOSTR_FIXED, 1, "0.0"},
    {0.009, DTOSTR_FIXED, 2, "0.01"},
    {0.0, DTOSTR_FIXED, 2, "0.00"},
    {1e21, DTOSTR_FIXED, 2, "1000000000000000000000.00"},
    {-1.5, DTOSTR_FIXED, 0, "-2"},
    {0.1, DTOSTR_FIXED, 20, "0.10000000000000000555"},
    // Precision.
    {123.456, DTOSTR_PRECISION, 4, "123.5"},
    {0.000123, DTOSTR_PRECISION, 2, "0.00012"},
    {123456.0, DTOSTR_PRECISION, 2, "1.2e+5"},
    {10000.0, DTOSTR_PRECISION, 2, "1.0e+4"},
    {96.0, DTOSTR_PRECISION, 1, "1e+2"},
    {999.0, DTOSTR_PRECISION, 2, "1.0e+3"},
    {9.99, DTOSTR_PRECISION, 2, "10.0"},
    {0.0999, DTOSTR_PRECISION, 2, "0.100"},
    {1.0, DTOSTR_PRECISION, 1, "1"},
    {0.0, DTOSTR_PRECISION, 3, "0.000"},
    {1.5e-7, DTOSTR_PRECISION, 2, "0.00000015"},
    // Exponential.
    {123456.0, DTOSTR_EXPONENTIAL, 2, "1.23e+5"},
    {1.26, DTOSTR_EXPONENTIAL, 1, "1.2"},
    {1.25, DTOSTR_EXPONENTIAL, 1, "1.2"},
    {1.5, DTOSTR_EXPONENTIAL, 2, "1.50"},
    {5.0, DTOSTR_EXPONENTIAL, 0, "5"},
    {0.00015, DTOSTR_EXPONENTIAL, 1, "1.4e-4"},
    {0.0, DTOSTR_EXPONENTIAL, 2, "0.00"},  // zero: exponent 0, so no exponent part
    {-0.0, DTOSTR_EXPONENTIAL, 0, "0"},
};

TEST(NumberFormattingTest, EdgeCaseTable) {
  for (const FormatCase& c : kFormatCases) {
    EXPECT_EQ(format(c.value, c.mode, c.precision), c.expected)
        << c.value << " mode " << c.mode << " precision " << c.precision;
  }
}

// Where the formatter's own rules give other texts than python's repr and
// node (which print the shortest form with the even digit on a tie and the
// exact decimal expansion in the other modes), checked by hand with exact
// arithmetic:
// - a subnormal's rounding interval is taken as narrow as a normal double's
//   (a 53-bit mantissa), so its shortest form has more digits than repr's;
// - of two equally near shortest candidates the upper one is taken;
// - modes 1 to 3 scale the value by 10^precision but not its interval, so the
//   digits end about `precision` places past the shortest form and the rest
//   are written as "0" (and fixed and precision round on that digit, while
//   exponential cuts).
const FormatCase kOwnRuleCases[] = {
    // 2^-1073 = 9.88131291682493088...e-324: 9.88131291682493e-324 lies
    // outside the lower half-gap (2^-54 of the value).
    {1e-323, DTOSTR_SHORTEST, 15, "9.881312916824931e-324"},
    // Ties: x.25 with a half-gap of 1/8 or more; both .2 and .3 read back.
    {1125899906842624.25, DTOSTR_SHORTEST, 15, "1125899906842624.3"},
    {-982546257221488.25, DTOSTR_SHORTEST, 15, "-982546257221488.3"},
    // 252072646220013 / 16: .812 and .813 are both 1/2000 away.
    {15754540388750.8125, DTOSTR_SHORTEST, 15, "15754540388750.813"},
    // 2^60: 1152921504606847000 is 24 above it, inside the half-gap of 128.
    {1152921504606846976.0, DTOSTR_FIXED, 0, "1152921504606847000"},
    // 2^70 = 1180591620717411303424; the half-gaps over 100 are 1310.72 and
    // 655.36, and ...303000 is the nearer of the 19-digit forms inside.
    {1180591620717411303424.0, DTOSTR_FIXED, 2, "1180591620717411303000.00"},
    // 0.000155 is 2.6e-23 above the double, inside its half-gap (1.36e-20)
    // over 100: the digits are 155, and the third rounds up.
    {0.000155, DTOSTR_PRECISION, 2, "0.00016"},
    // The doubles just below 0.3, 0.00031 and 8.03e26 end on those digits.
    {0.3, DTOSTR_EXPONENTIAL, 0, "3e-1"},
    {0.00031, DTOSTR_EXPONENTIAL, 2, "3.10e-4"},
    {8.03e26, DTOSTR_EXPONENTIAL, 3, "8.030e+26"},
};

TEST(NumberFormattingTest, OwnRulesWhereReferencesDiffer) {
  for (const FormatCase& c : kOwnRuleCases) {
    EXPECT_EQ(format(c.value, c.mode, c.precision), c.expected)
        << c.value << " mode " << c.mode << " precision " << c.precision;
  }
  // The largest double: its 17 shortest digits (8.1e289 from it, inside the
  // half-gap 2^970) and then zeros up to its 309 integer digits.
  EXPECT_EQ(format(1.7976931348623157e308, DTOSTR_FIXED, 0), "17976931348623157" + std::string(292, '0'));
}

TEST(NumberFormattingTest, RadixForms) {
  struct RadixCase {
    double value;
    int32_t radix;
    const char* expected;
  };
  const RadixCase cases[] = {
      {255.0, 16, "ff"},
      {-255.0, 16, "-ff"},
      {0.5, 2, "0"},
      {-0.5, 2, "0"},
      {2.75, 2, "10"},
      {35.9, 36, "z"},
      {1e21, 10, "1000000000000000000000"},
  };
  for (const RadixCase& c : cases) {
    NumberText text;
    doubleToRadixString(c.value, c.radix, text);
    EXPECT_EQ(text.view(), c.expected) << c.value << " radix " << c.radix;
  }
  NumberText text;
  doubleToRadixString(9007199254740992.0, 2, text);
  EXPECT_EQ(text.view(), "1" + std::string(53, '0'));
  doubleToRadixString(-1.7976931348623157e308, 2, text);
  EXPECT_EQ(text.length(), 1025u);
  integerToRadixString(-2147483647 - 1, 10, false, text);
  EXPECT_EQ(text.view(), "-2147483648");
  integerToRadixString(-2147483647 - 1, 16, false, text);
  EXPECT_EQ(text.view(), "-80000000");
  integerToRadixString(-1, 16, true, text);
  EXPECT_EQ(text.view(), "ffffffff");
  integerToRadixString(0, 7, false, text);
  EXPECT_EQ(text.view(), "0");
}

}  // namespace
}  // namespace base::test
