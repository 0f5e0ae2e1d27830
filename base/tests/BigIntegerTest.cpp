// BigInteger against python3's integers on random operands, toDouble against
// glibc strtod, the small edge cases, and the capacity checks.
#include "base/BigInteger.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/tests/ExternalTool.h"

namespace base::test {
namespace {

// The most significant digit comes first, and each step makes v * 16 + digit: "1f" gives 1, then 1
// * 16 + 15 = 31. Digits above 9 must be lower-case, since 'A' would give 65 - 97 + 10 = -22, a
// huge word after the cast.
BigInteger fromHex(const std::string& hex) {
  BigInteger v;
  for (char c : hex) {
    const uint32_t digit = c <= '9' ? static_cast<uint32_t>(c - '0') : static_cast<uint32_t>(c - 'a' + 10);
    v.multiplyAdd(16, digit);
  }
  return v;
}

// Writes eight digits a word from the highest word down, then strips the leading zeros, so a value
// of zero comes out as "0". The stripping also hides a leading zero word, which is why the tests
// check normalisation separately.
std::string toHex(const BigInteger& v) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (uint32_t i = v.count(); i-- > 0;) {
    for (int shift = 28; shift >= 0; shift -= 4) out += kHex[(v.word(i) >> shift) & 15];
  }
  const size_t first = out.find_first_not_of('0');
  return first == std::string::npos ? "0" : out.substr(first);
}

// A normalised value has no leading zero word (zero is one word 0).
void expectNormalised(const BigInteger& v) {
  // Stops this helper before the unsigned count() - 1 below could wrap round on a count of zero.
  ASSERT_GE(v.count(), 1u);
  if (v.count() > 1) {
    EXPECT_NE(v.word(v.count() - 1), 0u);
  }
}

TEST(BigIntegerTest, AgreesWithPythonIntegers) {
  const auto lines = test::runToolLines("python3 " PLUMO_TEST_SCRIPTS "/bigint_cases.py 20240611");
  // A tool that failed gives an empty list, and the loop would then pass without checking
  // anything.
  ASSERT_GT(lines.size(), 2000u);
  int checked = 0;
  for (const std::string& line : lines) {
    const auto f = test::splitFields(line);
    const std::string& op = f[0];
    BigInteger result;
    std::string expected;
    if (op == "mul" || op == "add" || op == "sub") {
      const BigInteger a = fromHex(f[1]);
      const BigInteger b = fromHex(f[2]);
      if (op == "mul") {
        BigInteger::multiply(a, b, result);
      } else {
        BigInteger::addOrSubtract(a, b, op == "add", result);
      }
      expected = f[3];
    } else if (op == "shl" || op == "shr") {
      const BigInteger a = fromHex(f[1]);
      const uint32_t bits = static_cast<uint32_t>(std::stoul(f[2]));
      if (op == "shl") {
        BigInteger::shiftLeft(a, bits, result);
      } else {
        BigInteger::shiftRight(a, bits, result);
      }
      expected = f[3];
    } else if (op == "div") {
      BigInteger remainder = fromHex(f[1]);
      // The same object is dividend and remainder output, so this also checks that the division
      // may overwrite its source. The quotient comes back as one 32-bit word.
      const uint32_t quotient = BigInteger::divideSmallQuotient(remainder, fromHex(f[2]), remainder);
      EXPECT_EQ(std::to_string(quotient), std::to_string(std::stoul(f[3], nullptr, 16))) << line;
      result = remainder;
      expected = f[4];
    } else if (op == "dbl") {
      const double expectedDouble = std::strtod(f[2].c_str(), nullptr);
      // Comparing the bits allows no rounding difference at all, not even in the last place.
      EXPECT_EQ(std::bit_cast<uint64_t>(fromHex(f[1]).toDouble()), std::bit_cast<uint64_t>(expectedDouble))
          << line;
      // This case has no BigInteger result for the common checks at the end of the loop, so it
      // counts itself and skips them.
      ++checked;
      continue;
    } else if (op == "fromdouble") {
      result.setFromDouble(std::bit_cast<double>(std::stoull(f[1], nullptr, 16)));
      expected = f[2];
    } else {
      // FAIL leaves the test at once, so an operation the script adds cannot pass unnoticed.
      FAIL() << "unknown case " << line;
    }
    EXPECT_EQ(toHex(result), expected) << line;
    expectNormalised(result);
    ++checked;
  }
  EXPECT_EQ(checked, static_cast<int>(lines.size()));
}

TEST(BigIntegerTest, SmallEdgeCases) {
  BigInteger one;
  one.setFromDouble(1.0);
  EXPECT_EQ(one.count(), 1u);
  EXPECT_EQ(one.word(0), 1u);

  BigInteger big;
  big.setFromDouble(18446744073709551616.0);  // 2^64
  // Words hold 32 bits, lowest first: 2^64 is 1 * (2^32)^2, hence 0, 0, 1.
  EXPECT_EQ(big.count(), 3u);
  EXPECT_EQ(big.word(0), 0u);
  EXPECT_EQ(big.word(1), 0u);
  EXPECT_EQ(big.word(2), 1u);

  BigInteger difference;
  // Subtracting equal three-word values must shrink the result to the single word 0, not leave
  // three zero words.
  BigInteger::addOrSubtract(big, big, false, difference);
  EXPECT_TRUE(difference.isZero());
  EXPECT_EQ(difference.count(), 1u);

  BigInteger shifted;
  // A shift by 31 keeps the bit inside word 0; a shift by 32 is a pure word move, with no bits to
  // carry between words.
  BigInteger::shiftLeft(one, 31, shifted);
  EXPECT_EQ(shifted.count(), 1u);
  EXPECT_EQ(shifted.word(0), 0x80000000u);
  BigInteger::shiftLeft(one, 32, shifted);
  EXPECT_EQ(shifted.count(), 2u);
  EXPECT_EQ(shifted.word(0), 0u);
  EXPECT_EQ(shifted.word(1), 1u);

  BigInteger remainder(95);
  EXPECT_EQ(BigInteger::divideSmallQuotient(remainder, BigInteger(10), remainder), 9u);
  EXPECT_EQ(toHex(remainder), "5");
  // Dividend and divisor are equal, the smallest dividend with quotient 1: the remainder must
  // become zero, not stay 10.
  BigInteger equal(10);
  EXPECT_EQ(BigInteger::divideSmallQuotient(equal, BigInteger(10), equal), 1u);
  EXPECT_TRUE(equal.isZero());

  // Both values lie halfway between two doubles and go to the even mantissa: 2^53 + 1 falls to
  // 2^53, while 2^53 + 3 rises to 2^53 + 4.
  EXPECT_EQ(BigInteger((uint64_t{1} << 53) + 1).toDouble(), 9007199254740992.0);
  EXPECT_EQ(BigInteger((uint64_t{1} << 53) + 3).toDouble(), 9007199254740996.0);
}

TEST(BigIntegerTest, ShiftsMayWriteOverTheirSource) {
  BigInteger v = fromHex("123456789abcdef0fedcba987654321");
  // 77 is 2 * 32 + 13, so words move by two places and bits also cross word borders. With one
  // object as source and target, a wrong word order would overwrite words before they are read.
  BigInteger::shiftLeft(v, 77, v);
  EXPECT_EQ(toHex(v), "2468acf13579bde1fdb97530eca86420000000000000000000");
  BigInteger::shiftRight(v, 77, v);
  EXPECT_EQ(toHex(v), "123456789abcdef0fedcba987654321");
}

TEST(BigIntegerTest, PowersOfTenAreExact) {
  BigInteger power;
  power.setPowerOfTen(0);
  EXPECT_EQ(toHex(power), "1");
  power.setPowerOfTen(22);
  EXPECT_EQ(toHex(power), "21e19e0c9bab2400000");
  // Reaches 10^300 by 300 separate multiplications, a reference that does not depend on
  // setPowerOfTen.
  BigInteger byTens(1);
  for (int i = 0; i < 300; ++i) byTens.multiplyAdd(10, 0);
  power.setPowerOfTen(300);
  EXPECT_EQ(BigInteger::compare(power, byTens), 0);
}

using BigIntegerDeathTest = ::testing::Test;

TEST_F(BigIntegerDeathTest, OverrunsEndTheProcess) {
  BigInteger full;
  full.setUint64(1);
  // Filling the last bit must still succeed, as it runs outside the death checks. Each of the
  // first three checks then needs one bit more than fits.
  BigInteger::shiftLeft(full, BigInteger::kCapacity * 32 - 1, full);  // the top bit of word 129
  BigInteger wide;
  wide.setUint64(1);
  // 2^2240 takes 71 words, well within capacity, but its square 2^4480 would need word 140.
  BigInteger::shiftLeft(wide, 70 * 32, wide);

  // EXPECT_DEATH runs its statement in a child process, so full keeps its value here for the
  // checks that follow.
  EXPECT_DEATH(BigInteger::shiftLeft(full, 1, full), "capacity");
  EXPECT_DEATH(full.multiplyAdd(2, 0), "capacity");
  EXPECT_DEATH(BigInteger::addOrSubtract(full, full, true, full), "capacity");
  BigInteger product;
  EXPECT_DEATH(BigInteger::multiply(wide, wide, product), "capacity");
  // 2^40 / 3 is about 3.7e11, more than the 32-bit quotient can hold.
  BigInteger remainder(uint64_t{1} << 40);
  EXPECT_DEATH(BigInteger::divideSmallQuotient(remainder, BigInteger(3), remainder), "quotient does not fit");
}

}  // namespace
}  // namespace base::test
