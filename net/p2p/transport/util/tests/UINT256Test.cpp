// The 256-bit ring integers: the named edge cases, then random operations
// against python3's integers modulo 2^256.
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "net/p2p/transport/util/UINT256.h"
#include "net/p2p/transport/util/tests/CryptoTools.h"

namespace RTMFPUtil::test {
namespace {

// setBytes receives a bare pointer, so the text must supply all 32 bytes, that is 64 hex digits,
// most significant first.
UINT256 fromHex(const std::string& hex) {
  UINT256 n;
  n.setBytes(bytesOfHex(hex).data());
  return n;
}

std::string hexOf(const UINT256& n) {
  uint8_t bytes[UINT256::kByteCount];
  n.getBytes(bytes);
  // The qualification is needed: a plain hexOf would find this function first and hide the one
  // taking bytes and a length.
  return test::hexOf(bytes, sizeof bytes);
}

// Any letter not listed gives zero, which the tests write as '0'.
UINT256 named(char which) {
  UINT256 n;
  switch (which) {
    case '1':
      n.setOne();
      break;
    case 'h':
      n.setHalf();
      break;
    case 'm':
      n.setMaximum();
      break;
    default:
      n.setZero();
      break;
  }
  return n;
}

UINT256 small(uint32_t value) {
  // Words run from most to least significant, so a small value goes in the last one.
  const uint32_t words[8] = {0, 0, 0, 0, 0, 0, 0, value};
  return UINT256(words);
}

UINT256 maximumMinus(uint32_t value) {
  UINT256 n;
  UINT256::subtract(named('m'), small(value), n);
  return n;
}

TEST(UINT256, EdgeCases) {
  UINT256 out;
  UINT256::add(named('m'), named('1'), out);
  EXPECT_TRUE(out.isZero());
  UINT256::subtract(named('0'), named('1'), out);
  EXPECT_TRUE(UINT256::isEqual(out, named('m')));
  // The short way between 1 and the maximum leads through zero, two steps, whichever end is named
  // first.
  for (const auto& [a, b] : {std::pair{small(1), named('m')}, std::pair{named('m'), small(1)}}) {
    UINT256::distance(a, b, out);
    EXPECT_TRUE(UINT256::isEqual(out, small(2)));
  }
  UINT256::distance(named('h'), named('0'), out);
  EXPECT_TRUE(UINT256::isEqual(out, named('h'))) << "opposite points are half the ring apart";
  // The range starts at 2^256 - 2 and runs up across zero to 2, so 0 lies inside and 3 outside. A
  // plain numeric comparison would find the range empty.
  EXPECT_TRUE(UINT256::isBetween(maximumMinus(1), small(2), small(0)));
  EXPECT_FALSE(UINT256::isBetween(maximumMinus(1), small(2), small(3)));
  EXPECT_TRUE(UINT256::isBetween(small(5), small(5), small(5)));

  const struct {
    double fraction;
    char expect;
  } fractions[] = {{0.5, 'h'}, {1.5, 'm'}, {1.0, 'm'}, {0.0, '0'}, {-0.25, '0'}, {NAN, '0'}};
  // Fractions outside the ring are clamped instead of wrapped: 1.0 and 1.5 give the maximum, while
  // -0.25 and NaN give zero.
  for (const auto& row : fractions) {
    out.setFraction(row.fraction);
    EXPECT_TRUE(UINT256::isEqual(out, named(row.expect))) << row.fraction;
  }
  EXPECT_EQ(named('h').toFraction(), 0.5);
  EXPECT_EQ(named('0').toFraction(), 0.0);
  // The exact quotient, 1 - 2^-256, is too close to 1 for a double and would round to 1.0, so the
  // conversion has to hold it below.
  EXPECT_LT(named('m').toFraction(), 1.0) << "the ring's fractions stay below 1";

  EXPECT_EQ(hexOf(named('1')), std::string(62, '0') + "01");
  named('1').half(out);
  EXPECT_TRUE(out.isZero());
  named('m').half(out);
  EXPECT_EQ(hexOf(out), "7" + std::string(63, 'f'));
  out.setWords(nullptr);
  EXPECT_TRUE(out.isZero());
  const uint32_t words[8] = {0x01020304, 5, 6, 7, 8, 9, 10, 0xA0B0C0D0};
  EXPECT_EQ(hexOf(UINT256(words)).substr(0, 8), "01020304");
  EXPECT_EQ(hexOf(UINT256(UINT256(words))).substr(56), "a0b0c0d0") << "a copy";
}

// Every output may be one of the inputs.
TEST(UINT256, RandomOperationsMatchPython) {
  const auto lines = toolLines("python3", PLUMO_TEST_SCRIPTS "/uint256_cases.py 256 3000");
  // Matches the count passed to the script, so output that is cut short fails here and does not
  // pass with fewer cases.
  ASSERT_EQ(lines.size(), 3000u);
  for (const std::string& line : lines) {
    std::istringstream fields(line);
    std::string a, b, c, sum, difference, negated, distance, halved, fraction, x, fromFraction;
    int compare, between;
    // The fields are read by position and must stay in the order in which the script prints them.
    fields >> a >> b >> c >> sum >> difference >> negated >> distance >> halved >> compare >> between >>
        fraction >> x >> fromFraction;
    SCOPED_TRACE(line);
    const UINT256 na = fromHex(a), nb = fromHex(b), nc = fromHex(c);
    UINT256 out;
    UINT256::add(na, nb, out);
    EXPECT_EQ(hexOf(out), sum);
    UINT256::subtract(na, nb, out);
    EXPECT_EQ(hexOf(out), difference);
    UINT256::negate(na, out);
    EXPECT_EQ(hexOf(out), negated);
    UINT256::distance(na, nb, out);
    EXPECT_EQ(hexOf(out), distance);
    na.half(out);
    EXPECT_EQ(hexOf(out), halved);
    EXPECT_EQ(UINT256::compare(na, nb), compare);
    EXPECT_EQ(UINT256::isLessThan(na, nb), compare < 0);
    EXPECT_EQ(UINT256::isLessOrEqual(na, nb), compare <= 0);
    EXPECT_EQ(UINT256::isNotEqual(na, nb), compare != 0);
    EXPECT_EQ(UINT256::isBetween(na, nb, nc), between != 0);
    // The doubles must match exactly; no tolerance is allowed.
    EXPECT_EQ(na.toFraction(), std::strtod(fraction.c_str(), nullptr));
    out.setFraction(std::strtod(x.c_str(), nullptr));
    EXPECT_EQ(hexOf(out), fromFraction);

    // Here the output is also both operands, so a word written before its old value was used would
    // spoil the sum. The result is compared with the same sum made into a separate object.
    UINT256 aliased(na);
    UINT256::add(aliased, aliased, aliased);
    UINT256 doubled;
    UINT256::add(na, na, doubled);
    EXPECT_TRUE(UINT256::isEqual(aliased, doubled));
    // The doubling changed this object, so it is loaded with a again before a - b is computed, and
    // then halved, in place.
    aliased.setBytes(bytesOfHex(a).data());
    UINT256::subtract(aliased, nb, aliased);
    EXPECT_EQ(hexOf(aliased), difference);
    aliased.half(aliased);
    UINT256 expected;
    fromHex(difference).half(expected);
    EXPECT_TRUE(UINT256::isEqual(aliased, expected));
  }
}

}  // namespace
}  // namespace RTMFPUtil::test
