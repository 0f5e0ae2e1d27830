// The number readers and writers: tables of the edge cases scripts see, and
// seeded tables on which the C library's strtol and strtod follow the same
// rules (no wrap-around, integral decimal terms), where both must agree;
// the radix integer reader against python3 floats accumulating the same
// way (radix_integer_cases.py) and against node's parseInt below 2^53.
#include "player/util/NumberText.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "player/util/tests/NewText.h"

namespace player::test {
namespace {

// Each row goes through the byte reader and the wide reader, which must accept the same texts and
// give the same values. The value is compared only where the text is accepted, so the table says
// nothing about what a refused text leaves in the output.
TEST(NumberTextTest, IntegersWithARadix) {
  // With strict off the reader keeps the digits before the first foreign character, so "12z" in
  // radix 10 gives 12; with strict on that leftover refuses the text. A text without a digit and a
  // radix outside 2 to 36 are refused either way. Letters of both cases count as digits: "Zz" in
  // radix 36 is 35 * 36 + 35 = 1295. Too large a number is accepted with its low 32 bits, so
  // 4294967297, which is 2^32 + 1, gives 1.
  struct Case {
    const char* text;
    int radix;
    bool strict;
    bool ok;
    int32_t value;
  } cases[] = {
      {" -ff", 16, false, true, -255},
      {"\t\r\n+7", 10, true, true, 7},
      {"12z", 10, false, true, 12},
      {"12z", 10, true, false, 0},
      {"+", 10, false, false, 0},
      {"", 10, false, false, 0},
      {"5", 37, false, false, 0},
      {"5", 1, false, false, 0},
      {"z", 10, false, false, 0},
      {"Zz", 36, true, true, 35 * 36 + 35},
      {"4294967297", 10, true, true, 1},  // 32-bit wrap-around
      {"-80000000", 16, true, true, INT32_MIN},
  };
  for (const Case& c : cases) {
    // No accepted row expects -1, so a reader that reports success without storing a value fails
    // the comparison below.
    int32_t value = -1;
    EXPECT_EQ(parseIntRadix(c.text, &value, c.radix, c.strict), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
    // The texts are ASCII, so widening each char gives the UTF-16 form of the same text.
    std::u16string wide(c.text, c.text + std::char_traits<char>::length(c.text));
    int32_t wideValue = -1;
    EXPECT_EQ(parseIntRadixWide(wide.c_str(), &wideValue, c.radix, c.strict), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(wideValue, c.value) << c.text;
    }
  }
  int32_t value = 0;
  EXPECT_FALSE(parseIntRadixWide(nullptr, &value, 10, false));
}

// The integer a decimal name carries: the whole text, never a wrapped value.
TEST(NumberTextTest, DecimalIntegersOfNames) {
  // These rows mark the difference from parseIntRadix: "4294967297" is refused here but accepted
  // there as 1. The limits themselves are accepted, and 2147483648, one above INT32_MAX, is the
  // first refusal on the positive side.
  struct Case {
    const char16_t* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {u"0", true, 0},           {u"2147483647", true, INT32_MAX}, {u"-2147483648", true, INT32_MIN},
      {u"2147483648", false, 0}, {u"4294967297", false, 0},        {u"12a", false, 0},
      {u"", false, 0},
  };
  for (const Case& c : cases) {
    int32_t value = -1;
    EXPECT_EQ(parseDecimalIntegerWide(c.text, &value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(NumberTextTest, DecimalNumbers) {
  // Leaving the range of a double is not a failure: "10e400" is accepted as infinity and "5e-400"
  // as 0. "0e600" must stay 0, although 10^600 alone would be infinite and zero times infinity is
  // NaN. An exponent letter without digits counts as trailing text, so "7e" gives 7 when lenient
  // and is refused when strict.
  struct Case {
    const char* text;
    bool strict;
    bool ok;
    double value;
  } cases[] = {
      {"1.5e2", false, true, 150},      {".", false, false, 0},       {"3x", false, true, 3},
      {"3x", true, false, 0},           {" -.25", true, true, -0.25}, {"7e", true, false, 0},
      {"7e", false, true, 7},           {"2E+3", true, true, 2000},   {"0e600", true, true, 0},
      {"10e400", true, true, HUGE_VAL}, {"5e-400", true, true, 0},    {"", false, false, 0},
  };
  for (const Case& c : cases) {
    double value = -1;
    EXPECT_EQ(parseDecimalNumber(c.text, &value, c.strict), c.ok) << c.text;
    if (c.ok) {
      // Exact comparison works because the finite values in the table are exactly representable. A
      // tolerance would break the infinite row, where the difference of two infinities is NaN.
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(NumberTextTest, PowersRoundingAndDigits) {
  // The exponent comes first and the value second: 1.5 times 10^3 is 1500.
  EXPECT_EQ(scaleByPowerOfTen(3, 1.5), 1500);
  EXPECT_EQ(scaleByPowerOfTen(-2, 250), 2.5);
  EXPECT_EQ(scaleByPowerOfTen(0, 7), 7);
  struct Round {
    double value;
    int32_t nearest;
  } rounds[] = {{-2.5, -3}, {2.5, 3}, {2.4, 2}, {-2.4, -2}, {0, 0}, {-0.5, -1}};
  // Halves go away from zero on both sides, so -2.5 gives -3 and -0.5 gives -1. roundHalfUp in the
  // numeric helpers differs here: it takes -2.5 to -2.
  for (const Round& r : rounds) EXPECT_EQ(nearestInt(r.value), r.nearest) << r.value;

  // Each call changes walk, so the order of the calls matters. 3.25 has an exact binary form,
  // which is why the digits 3, 2, 5 come out without rounding residue and leave exactly 0.
  double walk = 3.25;
  EXPECT_EQ(nextDecimalDigit(&walk), 3);
  EXPECT_EQ(nextDecimalDigit(&walk), 2);
  EXPECT_EQ(nextDecimalDigit(&walk), 5);
  EXPECT_EQ(walk, 0);
}

TEST(NumberTextTest, IntegersToText) {
  struct Case {
    int32_t value;
    int radix;
    const char* text;  // "<null>" for a bad radix
  } cases[] = {
      {255, 16, "ff"},
      {-255, 16, "-ff"},
      {0, 10, "0"},
      {255, 37, "<null>"},
      {35, 36, "z"},
      {5, 1, "<null>"},
      {INT32_MIN, 2, "-10000000000000000000000000000000"},
      {INT32_MAX, 10, "2147483647"},
  };
  for (const Case& c : cases) {
    // adoptNewText frees the returned buffer and turns a null result into "<null>", so one text
    // column serves accepted and refused radixes alike.
    EXPECT_EQ(adoptNewText(intToStringRadix(c.value, c.radix)), c.text) << c.value;
    // The longest text is INT32_MIN in radix 2: a sign, 32 digits and the terminator, 34 units in
    // all.
    char16_t wide[kRadixTextUnits];
    const bool ok = intToWideStringRadix(c.value, wide, c.radix);
    EXPECT_EQ(ok, std::string(c.text) != "<null>");
    // The array starts uninitialised, so it is read only after the writer reports success.
    if (ok) {
      EXPECT_EQ(std::u16string(wide), std::u16string(c.text, c.text + std::strlen(c.text)));
    }
  }
}

// Seeded integers in every radix, written with mixed letter case, leading
// spaces and a sign, never beyond the 32-bit range: the reader and strtol
// give the same value, and both stop at the same trailing character.
TEST(NumberTextTest, IntegersAgreeWithStrtol) {
  std::mt19937 rng(20261216);
  std::uniform_int_distribution<int32_t> values(INT32_MIN + 1, INT32_MAX);
  std::uniform_int_distribution<int> coin(0, 1);
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int radix = 2; radix <= 36; ++radix) {
    for (int i = 0; i < 200; ++i) {
      // The shift runs from 0 to 30, below the 32-bit width. Widening the result to 64 bits lets
      // the loop below negate it without overflow.
      int64_t value = values(rng) >> (i % 31);  // short and long digit runs
      std::string digits;
      // Digits come out lowest first and are inserted at the front: 255 in radix 16 gives 15 and
      // then 15, "ff". The digits.empty() test forces one round for zero, which would otherwise
      // have no digits. A longer run never starts with 0, so strtol's special treatment of a "0x"
      // prefix in radix 16 cannot come into play.
      for (uint64_t m = uint64_t(value < 0 ? -value : value); digits.empty() || m; m /= uint64_t(radix)) {
        char d = kDigits[m % uint64_t(radix)];
        digits.insert(digits.begin(), coin(rng) ? char(std::toupper(d)) : d);
      }
      // The row number picks no blank, one tab or two newlines. Every fourth row ends in "!",
      // which is no digit in any radix, so both readers must stop there.
      std::string text = std::string(size_t(i % 3), " \t\n"[i % 3]) +
                         (value < 0   ? "-"
                          : coin(rng) ? "+"
                                      : "") +
                         digits + (i % 4 == 0 ? "!" : "");
      // strtol sets errno on a range error but does not clear it on success, so an old value would
      // fail the check below.
      errno = 0;
      char* end = nullptr;
      const long expected = std::strtol(text.c_str(), &end, radix);
      ASSERT_EQ(errno, 0) << text;
      int32_t lenient = 0;
      ASSERT_TRUE(parseIntRadix(text.c_str(), &lenient, radix, false)) << text;
      EXPECT_EQ(lenient, expected) << text << " radix " << radix;
      int32_t strict = 0;
      // Strict mode must accept exactly the texts that strtol reads to the terminator.
      EXPECT_EQ(parseIntRadix(text.c_str(), &strict, radix, true), *end == 0) << text;
    }
  }
}

// Decimals whose every digit term is an exact integer below 2^53 (at most 15
// significant digits, an exponent at least as long as the fraction): the
// digit sum is then exact, and so is strtod's correctly rounded answer.
TEST(NumberTextTest, IntegralDecimalsAgreeWithStrtod) {
  std::mt19937 rng(1403);
  std::uniform_int_distribution<int> digit(0, 9), length(1, 8), spare(0, 4);
  for (int i = 0; i < 2000; ++i) {
    std::string whole, fraction;
    for (int n = length(rng); n > 0; --n) whole += char('0' + digit(rng));
    for (int n = spare(rng); n > 0; --n) fraction += char('0' + digit(rng));
    // An exponent no shorter than the fraction makes the value whole: "12.34" with one spare place
    // gets exponent 3 and means 12340.
    const int exponent = int(fraction.size()) + spare(rng);
    // The lengths add up to at most 8 + 4 + 4 = 16 digits, so only that longest combination is
    // skipped. Fifteen digits stay below 10^15, well under 2^53.
    if (whole.size() + fraction.size() + size_t(exponent - int(fraction.size())) > 15) continue;
    std::string text = (i % 2 ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction) +
                       (exponent ? (i % 3 ? "e" : "E+") + std::to_string(exponent) : "");
    double value = 0;
    ASSERT_TRUE(parseDecimalNumber(text.c_str(), &value, true)) << text;
    // A text such as "-0" passes whichever sign the zero has, since 0.0 and -0.0 compare equal.
    EXPECT_EQ(value, std::strtod(text.c_str(), nullptr)) << text;
  }
}

TEST(NumberTextTest, OctalAndHexRecognisers) {
  // Octal text is at most one sign, a 0, and then nothing but digits 0 to 7, so "0" alone counts
  // and "018" does not. The hex check looks only at the prefix, so "0x" passes without any digit
  // after it. Neither skips leading blanks.
  struct Case {
    const char* text;
    bool octal, hex;
  };
  for (Case c : {Case{"-017", true, false},
                 {"0", true, false},
                 {"+0", true, false},
                 {"00", true, false},
                 {"018", false, false},
                 {"", false, false},
                 {"-", false, false},
                 {"17", false, false},
                 {" 017", false, false},
                 {"0x", false, true},
                 {"+0x", false, true},
                 {"-0X1", false, true},
                 {"0X1", false, true},
                 {"x0", false, false},
                 {"0 x", false, false},
                 {"--0x", false, false}}) {
    EXPECT_EQ(isOctalText(c.text), c.octal) << '"' << c.text << '"';
    EXPECT_EQ(isHexPrefixText(c.text), c.hex) << '"' << c.text << '"';
    const std::u16string wide(c.text, c.text + std::strlen(c.text));
    EXPECT_EQ(isOctalText(wide.c_str()), c.octal) << '"' << c.text << '"';
    EXPECT_EQ(isHexPrefixText(wide.c_str()), c.hex) << '"' << c.text << '"';
  }
  // The casts choose the overload, as a bare nullptr would fit both character widths.
  EXPECT_FALSE(isOctalText(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(isHexPrefixText(static_cast<const char16_t*>(nullptr)));
  EXPECT_FALSE(isOctalText(u"0\u0667")) << "only the ASCII digits 0-7";
}

TEST(NumberTextTest, RadixIntegersAccumulateInDoubles) {
  const double nan = std::nan("");
  struct Case {
    const char* text;
    int radix;
    double value;
  };
  // NaN is the answer for a bad radix or a text without a leading digit. Reading stops at the
  // first foreign character, so "0x1f" in radix 16 is 0: the prefix is not skipped.
  // 9007199254740993 is 2^53 + 1, which lies halfway between two doubles, and its last step rounds
  // to the even one, 9007199254740992.
  for (Case c : {Case{"  -ff", 16, -255},
                 {"z", 36, 35},
                 {"Z", 36, 35},
                 {"12", 37, nan},
                 {"12", 1, nan},
                 {"g", 16, nan},
                 {"12abc", 10, 12},
                 {"", 10, nan},
                 {"-", 10, nan},
                 {" +7", 8, 7},
                 {"8", 8, nan},
                 {"\t\r\n 101", 2, 5},
                 {"0x1f", 16, 0},
                 {"1e3", 10, 1},
                 {"9007199254740993", 10, 9007199254740992},
                 {"99999999999999999999", 10, 1.0000000000000002e+20},
                 {"1.5", 10, 1}}) {
    const double got = parseRadixInteger(c.text, c.radix);
    // NaN is unequal to itself, so those rows need isnan in place of EXPECT_EQ.
    if (std::isnan(c.value)) EXPECT_TRUE(std::isnan(got)) << '"' << c.text << "\" radix " << c.radix;
    else EXPECT_EQ(got, c.value) << '"' << c.text << "\" radix " << c.radix;
    const std::u16string wide(c.text, c.text + std::strlen(c.text));
    const double wideGot = parseRadixInteger(wide.c_str(), c.radix);
    EXPECT_TRUE(wideGot == got || (std::isnan(wideGot) && std::isnan(got))) << c.text;
  }
  EXPECT_TRUE(std::isnan(parseRadixInteger(static_cast<const char*>(nullptr), 10)));
  EXPECT_EQ(parseRadixInteger(std::string(400, '9').c_str(), 10), HUGE_VAL)
      << "reaches infinity, never wraps";
  EXPECT_EQ(parseRadixInteger(("-" + std::string(400, 'z')).c_str(), 36), -HUGE_VAL);
}

// One reference line: radix, text, value (python's repr or node's text).
struct RadixLine {
  int radix;
  std::string text;
  double value;
};
std::vector<RadixLine> radixLines(const std::string& command) {
  std::vector<RadixLine> out;
  for (const std::string& line : base::test::runToolLines(command)) {
    // A line "16<tab>ff<tab>255.0" has its tabs at 2 and 5, which gives radix 16, text "ff" and
    // value 255. Both tabs must be present for the cuts to be right.
    const size_t a = line.find('\t'), b = line.find('\t', a + 1);
    out.push_back({std::atoi(line.substr(0, a).c_str()), line.substr(a + 1, b - a - 1),
                   std::strtod(line.c_str() + b + 1, nullptr)});
  }
  return out;
}

TEST(NumberTextTest, RadixIntegersAgreeWithPythonAndNode) {
  const std::string cases = "python3 " PLUMO_TEST_SCRIPTS "/radix_integer_cases.py";
  const std::vector<RadixLine> python = radixLines(cases);
  // cut drops python's value, so node computes its own from the radix and text. The case script
  // runs a second time here and must print the same rows in the same order, because the two tables
  // are paired by index.
  const std::vector<RadixLine> node =
      radixLines(cases + " | cut -f1,2 | node " PLUMO_TEST_SCRIPTS "/radix_integer_node.js");
  ASSERT_EQ(python.size(), 4000u);
  // This must stop the test on a mismatch, since node[i] is read below for indexes taken from the
  // python table.
  ASSERT_EQ(node.size(), python.size());
  size_t belowTwo53 = 0;
  for (size_t i = 0; i < python.size(); ++i) {
    const RadixLine& c = python[i];
    const double got = parseRadixInteger(c.text.c_str(), c.radix);
    EXPECT_EQ(got, c.value) << '"' << c.text << "\" radix " << c.radix;
    if (std::fabs(c.value) < 9007199254740992.0) {
      ++belowTwo53;
      EXPECT_EQ(got, node[i].value) << '"' << c.text << "\" radix " << c.radix << " (node)";
    }
  }
  // Guards against a case table in which nearly every value is too large and the node comparison
  // hardly runs.
  EXPECT_GT(belowTwo53, 1000u);
}

}  // namespace
}  // namespace player::test
