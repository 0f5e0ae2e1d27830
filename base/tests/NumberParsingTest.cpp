// Text to number: python3's float() on a large generated sample (both text
// widths), the grammar's edge cases, the radix reader and the white space.
#include "base/MathUtils.h"
#include "base/NumberParsing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/BigInteger.h"
#include "base/NumberFormatting.h"
#include "base/tests/ExternalTool.h"

namespace base::test {
namespace {

std::u16string widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The decimal reading, or NaN for "no number" (false).
double decimal(TextView text, bool strict) {
  double value = 0;
  return parseStringNumber(text, value, strict) ? value : std::numeric_limits<double>::quiet_NaN();
}
double decimal(const std::string& text, bool strict) {
  return decimal(TextView::latin1(text.data(), static_cast<uint32_t>(text.size())), strict);
}
double decimal(const std::u16string& text, bool strict) {
  return decimal(TextView::utf16(text.data(), static_cast<uint32_t>(text.size())), strict);
}

double integer(const std::string& text, int32_t radix, bool strict) {
  return parseIntegerString(TextView::latin1(text.data(), static_cast<uint32_t>(text.size())), radix, strict);
}

uint64_t bitsOf(double value) { return std::bit_cast<uint64_t>(value); }

TEST(NumberParsingTest, EqualsPythonFloat) {
  const auto lines = test::runToolLines("python3 " PLUMO_TEST_SCRIPTS "/number_cases.py 4117 40000");
  int compared = 0;
  for (const std::string& line : lines) {
    if (line.rfind("parse ", 0) != 0) continue;
    const auto f = test::splitFields(line);
    const uint64_t expected = std::stoull(f[2], nullptr, 16);
    EXPECT_EQ(bitsOf(decimal(f[1], true)), expected) << line;
    if (compared % 8 == 0) {
      EXPECT_EQ(bitsOf(decimal(widen(f[1]), true)), expected) << line;
    }
    ++compared;
  }
  EXPECT_GT(compared, 20000);
}

// The units of a table's text field: four hex digits each, "-" for none.
std::u16string unitsOfHex(const std::string& hex) {
  std::u16string units;
  if (hex == "-") return units;
  for (size_t i = 0; i + 3 < hex.size(); i += 4)
    units.push_back(char16_t(std::stoul(hex.substr(i, 4), nullptr, 16)));
  return units;
}

// parseInt (the loose radix reader) and parseFloat (the loose decimal reader)
// agree with node on a generated table of radixes, white space, signs, "0x"
// prefixes, exponents, infinities, long and short digit strings and partial
// numbers, in both text widths, except where the script gives the readers'
// documented form (and node's answer beside it).
TEST(NumberParsingTest, ParseIntAndParseFloatAgreeWithNode) {
  const auto lines = test::runToolLines("node " PLUMO_TEST_SCRIPTS "/parse_cases.js 4117 4000");
  ASSERT_EQ(lines.size(), 8000u);
  int documented = 0, narrow = 0;
  for (const std::string& line : lines) {
    const auto f = test::splitFields(line);
    ASSERT_GE(f.size(), 4u) << line;
    const int32_t radix = std::stoi(f[1]);
    const std::u16string units = unitsOfHex(f[2]);
    auto read = [&](TextView text) {
      return f[0] == "int" ? parseIntegerString(text, radix, false) : decimal(text, false);
    };
    auto expected = [&](double value) {
      return f[3] == "nan" ? std::isnan(value) : bitsOf(value) == std::stoull(f[3], nullptr, 16);
    };
    const double wide = read(TextView::utf16(units.data(), static_cast<uint32_t>(units.size())));
    EXPECT_TRUE(expected(wide)) << line << " read " << std::hex << bitsOf(wide);
    if (std::all_of(units.begin(), units.end(), [](char16_t u) { return u < 256; })) {
      const std::string latin1(units.begin(), units.end());
      const double value = read(TextView::latin1(latin1.data(), static_cast<uint32_t>(latin1.size())));
      EXPECT_TRUE(expected(value)) << line << " read (8-bit) " << std::hex << bitsOf(value);
      ++narrow;
    }
    if (f.size() > 4) ++documented;
  }
  // Both widths are read, and the documented forms occur.
  EXPECT_GT(narrow, 3000);
  EXPECT_GT(documented, 200);
}

struct DecimalCase {
  const char* text;
  bool strict;
  double expected;  // NaN: no number
};

using base::kInfinity;
using base::kNaN;

const DecimalCase kDecimalCases[] = {
    {"", true, 0.0},
    {"", false, kNaN},
    {" ", true, 0.0},
    {" ", false, kNaN},
    {"\t42\n", true, 42.0},
    {"+5", true, 5.0},
    {"-0", true, -0.0},
    {".5", true, 0.5},
    {"5.", true, 5.0},
    {".", true, kNaN},
    {"-.", false, kNaN},
    {"1e", true, 1.0},
    {"1e+", true, 1.0},
    {"1e-", true, kNaN},
    {"1e-", false, kNaN},
    {"1e- ", true, 1.0},
    {"1e-2", true, 0.01},
    {"1E2", true, 100.0},
    {"12px", true, kNaN},
    {"12px", false, 12.0},
    {"0x10", true, kNaN},
    {"3.14abc", false, 3.14},
    {"1.2.3", false, 1.2},
    {"abc", false, kNaN},
    {"Infinity", true, kInfinity},
    {"-Infinity", true, -kInfinity},
    {"- Infinity", true, -kInfinity},
    {"+Infinity", true, kInfinity},
    {"Infinityx", true, kNaN},
    {"Infinityx", false, kNaN},
    {"Infinity x", true, kInfinity},
    {"infinity", true, kNaN},
    {"-.Infinity", true, kNaN},
    {"eInfinity", true, kNaN},
    {"123456789012345", true, 123456789012345.0},
    {"1234567890123456", true, 1234567890123456.0},
    {"1e-320", true, 1e-320},
    {"1e308", true, 1e308},
    {"1e309", true, kInfinity},
    {"1e23", true, 1e23},
    {"2.2250738585072011e-308", true, 2.2250738585072011e-308},
    // The exponent saturates instead of overflowing.
    {"1e2147483648", true, kInfinity},
    {"1e99999999999999999999", true, kInfinity},
    {"1e-99999999999999999999", true, 0.0},
    {"-1e-99999999999999999999", true, -0.0},
    {"0.0000000000000000000000000000001e31", true, 1.0},
};

TEST(NumberParsingTest, DecimalEdgeCases) {
  for (const DecimalCase& c : kDecimalCases) {
    const double latin1 = decimal(std::string(c.text), c.strict);
    const double wide = decimal(widen(c.text), c.strict);
    EXPECT_EQ(bitsOf(latin1), bitsOf(c.expected)) << '"' << c.text << "\" strict " << c.strict;
    EXPECT_EQ(bitsOf(wide), bitsOf(c.expected)) << '"' << c.text << "\" (16-bit)";
  }
}

TEST(NumberParsingTest, VeryLongSignificandsStayExactAndInBounds) {
  // Far more digits than the 768 kept, with the deciding digit at the end.
  const std::string ones = "1" + std::string(5000, '0');
  EXPECT_EQ(decimal(ones + "e-5000", true), 1.0);
  EXPECT_EQ(decimal(ones, true), kInfinity);
  EXPECT_EQ(decimal("0." + std::string(5000, '0') + "1", true), 0.0);
  // 2^53 + 1 is halfway between two doubles: the tie goes to even (2^53),
  // and any non-zero digit however far down tips it up.
  EXPECT_EQ(decimal("9007199254740993", true), 9007199254740992.0);
  EXPECT_EQ(decimal("9007199254740993." + std::string(3000, '0') + "1", true), 9007199254740994.0);
  EXPECT_EQ(decimal(std::string(4000, '9') + "e-4000", true), 1.0);
}

// The exact decimal digits of a BigInteger.
std::string decimalDigits(BigInteger value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + value.divideByWord(10)));
  } while (!value.isZero());
  return digits;
}

// Decimal texts of every kind the fast paths treat apart, seeded: the exact
// halfway points between neighbouring doubles and those digits cut to 16 to
// 20 digits, with the last digit moved up one (just above or below the
// point); 17-digit and shortest forms of random doubles; random significands
// of 1 to 20 digits over the whole exponent range; the ends of the range.
std::vector<std::string> decimalSample() {
  std::vector<std::string> texts = {
      "1.7976931348623157e308",  "1.7976931348623158e308",  "1.7976931348623159e308",
      "2.2250738585072011e-308", "2.2250738585072014e-308", "4.9406564584124654e-324",
      "2.4703282292062327e-324", "2.4703282292062328e-324", "9007199254740993",
      "9223372036854775808",     "18446744073709551615",    "18446744073709551616"};
  std::mt19937_64 random(4117);
  const auto randomDouble = [&random] {
    for (;;) {
      const double x = std::bit_cast<double>(random() >> 1);
      if (std::isfinite(x) && x != 0.0) return x;
    }
  };
  const auto addCuts = [&texts](const std::string& digits, int64_t exponent) {
    texts.push_back(digits + "e" + std::to_string(exponent));
    for (size_t kept = 16; kept <= 20 && kept < digits.size(); ++kept) {
      std::string cut = digits.substr(0, kept);
      const int64_t shifted = exponent + static_cast<int64_t>(digits.size() - kept);
      texts.push_back(cut + "e" + std::to_string(shifted));
      if (cut.back() != '9') {
        ++cut.back();
        texts.push_back(cut + "e" + std::to_string(shifted));
      }
    }
  };
  for (int i = 0; i < 20000; ++i) {
    // The point halfway above x = m * 2^e is (2m + 1) * 2^(e-1).
    const uint64_t bits = std::bit_cast<uint64_t>(randomDouble());
    const uint64_t biased = bits >> 52;
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    const uint64_t m = biased == 0 ? fraction : fraction | (uint64_t{1} << 52);
    // Exponents near the middle of the range keep the exact text short enough.
    const int64_t e = static_cast<int64_t>(random() % 240) - 160;
    BigInteger half(2 * m + 1);
    if (e - 1 >= 0) {
      BigInteger::shiftLeft(half, static_cast<uint32_t>(e - 1), half);
      addCuts(decimalDigits(half), 0);
    } else {
      // (2m + 1) / 2^j = (2m + 1) * 5^j / 10^j
      for (int64_t j = 0; j < 1 - e; ++j) half.multiplyAdd(5, 0);
      addCuts(decimalDigits(half), e - 1);
    }
  }
  NumberText text;
  char buffer[40];
  for (int i = 0; i < 40000; ++i) {
    const double x = randomDouble();
    std::snprintf(buffer, sizeof(buffer), "%.17g", x);
    texts.emplace_back(buffer);
    doubleToString(x, DTOSTR_SHORTEST, 15, text);
    texts.emplace_back(text.view());
  }
  for (int i = 0; i < 60000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 20);
    std::string significand;
    for (int d = 0; d < digits; ++d) significand += static_cast<char>('0' + random() % 10);
    const int exponent = static_cast<int>(random() % 700) - 360;
    texts.push_back(significand + "e" + std::to_string(exponent));
    // The same value with a point, leading and trailing zeros.
    texts.push_back("00" + significand.substr(0, 1) + "." + significand.substr(1) + "000e" +
                    std::to_string(exponent + digits - 1));
  }
  return texts;
}

TEST(NumberParsingTest, FastPathsEqualExactReading) {
  const std::vector<std::string> texts = decimalSample();
  ASSERT_GT(texts.size(), 250000u);
  int failures = 0;
  for (const std::string& t : texts) {
    const TextView view = TextView::latin1(t.data(), static_cast<uint32_t>(t.size()));
    double fast = 0;
    double exact = 0;
    ASSERT_TRUE(parseStringNumber(view, fast, true)) << t;
    ASSERT_TRUE(parseStringNumberExact(view, exact, true)) << t;
    if (bitsOf(fast) == bitsOf(exact)) continue;
    ADD_FAILURE() << t << ": " << std::hexfloat << fast << " against " << exact;
    if (++failures == 20) break;
  }
}

TEST(NumberParsingTest, IntegerRadixCases) {
  struct RadixCase {
    const char* text;
    int32_t radix;
    bool strict;
    double expected;
  };
  const RadixCase cases[] = {
      {"ff", 16, false, 255.0},
      {"0xff", 0, false, 255.0},
      {"0xff", 16, false, 255.0},
      {"0xff", 10, false, 0.0},
      {"z", 36, false, 35.0},
      {"Z", 36, false, 35.0},
      {"1", 1, false, kNaN},
      {"1", 37, false, kNaN},
      {"-0", 10, false, -0.0},
      {"", 0, false, kNaN},
      {"0x", 0, false, kNaN},
      {" 0x1F ", 0, true, 31.0},
      {"0x1G", 0, true, kNaN},
      {"0x1G", 0, false, 1.0},
      {"-0x10", 0, true, -16.0},
      {"12 ", 10, true, 12.0},
      {"12 3", 10, true, kNaN},
      {"2", 2, false, kNaN},
      // Power-of-two radices above 2^53 round the exact value once.
      {"100000000000000000000000000000000000000000000000000001", 2, false, 9007199254740992.0},
      {"100000000000000000000000000000000000000000000000000011", 2, false, 9007199254740996.0},
      {"20000000000001", 16, false, 9007199254740992.0},
      {"20000000000003", 16, false, 9007199254740996.0},
      {"20000000000001000000000000000000001", 16, false, 9007199254740994.0 * 0x1p84},
  };
  for (const RadixCase& c : cases) {
    EXPECT_EQ(bitsOf(integer(c.text, c.radix, c.strict)), bitsOf(c.expected))
        << '"' << c.text << "\" radix " << c.radix;
  }
  EXPECT_EQ(integer(std::string(300, 'f'), 16, true), kInfinity);
}

TEST(NumberParsingTest, WhiteSpaceSet) {
  auto expected = [](uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 ||
           c == 0x2029 || c == 0x205F || c == 0x3000;
  };
  for (uint32_t c = 0; c <= 0xFFFF; ++c) EXPECT_EQ(isNumberWhiteSpace(c), expected(c)) << std::hex << c;
  EXPECT_FALSE(isNumberWhiteSpace(0xA0));
  EXPECT_TRUE(std::isnan(decimal(u"\u00A012", true)));
  EXPECT_TRUE(std::isnan(decimal(std::string("\xA0"
                                             "12"),
                                 true)));  // Latin-1 no-break space
  EXPECT_EQ(decimal(u"\u3000\u200B12\u2029\u205F", true), 12.0);
  EXPECT_TRUE(std::isnan(decimal(u"\uFEFF12", true)));
  EXPECT_EQ(parseIntegerString(TextView::utf16(u"\u2028 0x1F\u3000", 7), 0, true), 31.0);
}

}  // namespace
}  // namespace base::test
