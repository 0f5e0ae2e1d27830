// The conversion natives (id 3), the Number class (id 106) and Math
// (id 200): exact argument counts, radix texts, the Number object's kind
// and block, min/max/round rules, and Math results against node's Math.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/tests/ClassicNativesFixture.h"

namespace classic::test {
namespace {

// Two wrappers around the fixture's direct call let the tests compare plain values: math() insists
// on a numeric result and hands back its double, while convert() hands back text and spells an
// undefined result as "<undefined>". Tests that care about the exact atom, such as true, null or
// an object, call direct themselves.
class NumberNativesTest : public NativesTest {
 protected:
  double math(int32_t index, std::vector<ScriptAtom> args) {
    const ScriptAtom& r = direct(mathNatives, index, ScriptAtom(), std::move(args));
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and can't be
    // used in a function that returns a double.
    EXPECT_TRUE(r.kind() == kAtomInteger || r.kind() == kAtomNumber) << index;
    return r.numberValue();
  }
  std::string convert(int32_t index, const ScriptAtom& receiver, std::vector<ScriptAtom> args) {
    const ScriptAtom& r = direct(conversionNatives, index, receiver, std::move(args));
    return r.m_data == kAtomUndefined ? "<undefined>" : text(r);
  }
};

TEST_F(NumberNativesTest, ConversionsNeedExactlyOneArgument) {
  EXPECT_EQ(convert(0, ScriptAtom(), {}), "<undefined>");
  EXPECT_EQ(convert(0, ScriptAtom(), {number(1), number(2)}), "<undefined>");
  EXPECT_EQ(convert(0, ScriptAtom(), {number(1.5)}), "1.5");
  EXPECT_EQ(direct(conversionNatives, 1, ScriptAtom(), {string("12")}).numberValue(), 12);
  EXPECT_EQ(direct(conversionNatives, 2, ScriptAtom(), {number(2)}).m_data, kAtomTrue);
  EXPECT_EQ(direct(conversionNatives, 2, ScriptAtom(), {string("")}).m_data, kAtomFalse);
  EXPECT_EQ(direct(conversionNatives, 3, ScriptAtom(), {ScriptAtom{kAtomNull}}).m_data, kAtomNull);
  ScriptObject* plain = object();
  // An object argument comes back as the same object, whereas the number below is wrapped in a new
  // one.
  EXPECT_EQ(objectOfAtom(direct(conversionNatives, 3, ScriptAtom(), {value(plain)})), plain);
  ScriptObject* wrapper = objectOfAtom(direct(conversionNatives, 3, ScriptAtom(), {number(5)}));
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->kind(), 1);  // the fixture's global Number constructor
  // The argument count is right here, so it is index 9 itself that gives undefined.
  EXPECT_EQ(direct(conversionNatives, 9, ScriptAtom(), {number(5)}).m_data, kAtomUndefined);
}

TEST_F(NumberNativesTest, RadixTextsOfTheReceiver) {
  // A radix from 2 to 36 drops the fraction, so 2.75 in base 2 is the text of 2, "10". The value
  // also saturates: 1e300 becomes 2147483647, which is "zik0zj" in base 36, and NaN becomes "0".
  // Radix 10, 1, 37 or none gives the ordinary decimal text, fraction included.
  const struct {
    double receiver;
    std::vector<double> radix;  // empty: none given
    const char* text;
  } cases[] = {
      {255, {16}, "ff"},
      {255, {37}, "255"},
      {255, {}, "255"},
      {2.75, {2}, "10"},
      {-255, {16}, "-ff"},
      {1.5, {10}, "1.5"},
      {1.5, {1}, "1.5"},
      {1e300, {36}, "zik0zj"},
      {kNaN, {16}, "0"},
      {kNaN, {}, "NaN"},
      {-kInfinity, {}, "-Infinity"},
  };
  for (const auto& c : cases) {
    std::vector<ScriptAtom> args;
    // An empty radix list leaves args empty, so the native sees no argument at all rather than an
    // undefined one.
    for (double r : c.radix) args.push_back(number(r));
    EXPECT_EQ(convert(4, number(c.receiver), args), c.text) << c.receiver;
  }
}

TEST_F(NumberNativesTest, NumberObjectsHoldTheirDouble) {
  EXPECT_EQ(direct(numberNatives, 2, ScriptAtom(), {string("12")}).numberValue(), 12);
  EXPECT_EQ(direct(numberNatives, 2, ScriptAtom(), {}).numberValue(), 0);
  ScriptObject* made = object();
  // The trailing true makes this a construction: the value goes into the receiver, where the two
  // calls above just return a converted number.
  direct(numberNatives, 2, value(made), {}, true);
  EXPECT_EQ(made->kind(), kNumberObjectKind);
  ASSERT_NE(made->nativeData(), nullptr);
  EXPECT_EQ(direct(numberNatives, 0, value(made), {}).numberValue(), 0);
  // A second construction keeps the one block.
  void* block = made->nativeData();
  direct(numberNatives, 2, value(made), {number(1.5)}, true);
  EXPECT_EQ(made->nativeData(), block);
  EXPECT_EQ(direct(numberNatives, 0, value(made), {}).numberValue(), 1.5);
  EXPECT_EQ(text(direct(numberNatives, 1, value(made), {number(10)})), "1.5");
  EXPECT_EQ(text(direct(numberNatives, 1, value(made), {number(2)})), "1");
  EXPECT_EQ(text(direct(numberNatives, 1, value(made), {number(99)})), "1.5");
  EXPECT_EQ(text(direct(numberNatives, 1, value(made), {})), "1.5");
  // Without a stored number the receiver yields undefined, not 0 or NaN.
  EXPECT_EQ(direct(numberNatives, 0, value(object()), {}).m_data, kAtomUndefined);
  EXPECT_EQ(direct(numberNatives, 1, value(object()), {}).m_data, kAtomUndefined);
  EXPECT_EQ(direct(numberNatives, 5, value(made), {}).m_data, kAtomUndefined);
  releaseNative(made);
}

TEST_F(NumberNativesTest, ANumberConstructedOverAFilterReleasesTheFilter) {
  ScriptObject* filter = objectOfAtom(run(asnative(1109, 0), nullptr, {number(2), number(2)}, true));
  ASSERT_NE(filter, nullptr);
  // A raw pointer holds no reference of its own, so one is taken before the calls below use the
  // object.
  gc::rcIncrement(filter);
  direct(numberNatives, 2, value(filter), {number(3)}, true);
  EXPECT_EQ(filter->kind(), kNumberObjectKind);
  EXPECT_EQ(direct(numberNatives, 0, value(filter), {}).numberValue(), 3);
  // The filter getter must refuse the object now, since its native data is a number and no longer
  // a filter.
  EXPECT_EQ(direct(convolutionFilterNatives, 1, value(filter), {}).m_data, kAtomUndefined);
  releaseNative(filter);
}

TEST_F(NumberNativesTest, MinMaxRoundAndTheNumberTests) {
  // With no arguments, min and max give their identity values; with exactly one they give NaN.
  EXPECT_EQ(math(1, {}), kInfinity);
  EXPECT_EQ(math(2, {}), -kInfinity);
  EXPECT_TRUE(std::isnan(math(1, {number(3)})));
  EXPECT_TRUE(std::isnan(math(2, {number(3)})));
  // Arguments past the second are ignored: the 1 doesn't lower the minimum and the 9 below doesn't
  // raise the maximum.
  EXPECT_EQ(math(1, {number(2), number(5), number(1)}), 2);
  EXPECT_EQ(math(2, {number(2), number(5), number(9)}), 5);
  EXPECT_TRUE(std::isnan(math(1, {number(kNaN), number(1)})));
  // Ties round upward, as floor(x + 0.5) does: -2.5 gives floor(-2.0), which is -2.
  EXPECT_EQ(math(10, {number(-2.5)}), -2);
  EXPECT_EQ(math(10, {number(2.5)}), 3);
  EXPECT_EQ(math(0, {number(-0.0)}), 0);
  // The equality above also holds for -0.0, so the sign bit needs its own check.
  EXPECT_FALSE(std::signbit(math(0, {number(-0.0)})));
  EXPECT_EQ(math(5, {number(1), number(0)}), std::atan2(1.0, 0.0));  // x is the vertical one
  EXPECT_TRUE(std::isnan(math(9, {number(-1)})));
  EXPECT_TRUE(std::isnan(math(20, {number(1)})));
  EXPECT_TRUE(std::isnan(math(-1, {number(1)})));
  EXPECT_TRUE(std::isnan(math(3, {})));
  EXPECT_EQ(direct(mathNatives, 18, ScriptAtom(), {string("x")}).m_data, kAtomTrue);
  EXPECT_EQ(direct(mathNatives, 18, ScriptAtom(), {number(1)}).m_data, kAtomFalse);
  EXPECT_EQ(direct(mathNatives, 19, ScriptAtom(), {number(-kInfinity)}).m_data, kAtomFalse);
  EXPECT_EQ(direct(mathNatives, 19, ScriptAtom(), {}).m_data, kAtomFalse);
  EXPECT_EQ(direct(mathNatives, 19, ScriptAtom(), {number(1e308)}).m_data, kAtomTrue);
  for (int i = 0; i < 200; ++i) {
    const double r = math(11, {});
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 1);
    // Results are multiples of 1/2^31. Scaling by a power of two is exact, so a whole number must
    // remain.
    ASSERT_EQ(r * 2147483648.0, std::floor(r * 2147483648.0));
  }
}

uint64_t bitsOf(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

// How many representable doubles lie between two finite results.
uint64_t ulpDistance(double a, double b) {
  // Doubles store sign and magnitude, so negating the magnitude of negative values makes the
  // integers sort like the doubles. Both zeros map to 0, and neighbouring doubles differ by 1 even
  // across zero.
  auto ordered = [](double d) {
    const uint64_t bits = bitsOf(d);
    const auto magnitude = int64_t(bits & ~(uint64_t(1) << 63));
    return bits >> 63 ? -magnitude : magnitude;
  };
  const int64_t x = ordered(a), y = ordered(b);
  return x > y ? uint64_t(x - y) : uint64_t(y - x);
}

TEST_F(NumberNativesTest, MathAgreesWithNode) {
  // Functions marked exact must match node's value; the others may be one representable double
  // away. Index 11 is left out because its results are random.
  const struct {
    int32_t index;
    const char* name;
    bool exact;
  } functions[] = {
      {1, "min", true},    {2, "max", true},    {3, "sin", false},   {4, "cos", false},
      {5, "atan2", false}, {6, "tan", false},   {7, "exp", false},   {8, "log", false},
      {9, "sqrt", true},   {10, "round", true}, {12, "floor", true}, {13, "ceil", true},
      {14, "atan", false}, {15, "asin", false}, {16, "acos", false}, {17, "pow", false},
  };
  const double inputs[][2] = {{0.5, 2},     {-0.75, 3},   {2.25, -1.5}, {10, 0.1},
                              {-3.5, -3.5}, {123.456, 7}, {1e-7, 0.5},  {0.999, 2.5},
                              {-2.5, 1.0},  {1e10, 1e-3}, {0.0001, -2}, {-0.3, 0.2}};
  // Results travel as the hex of their eight bytes, so no decimal printing can blur the last bit.
  // The bytes are little-endian, which the memcpy below expects of the host.
  std::string script = "const b=Buffer.alloc(8);const h=v=>{b.writeDoubleLE(v);return b.toString('hex')};";
  for (const auto& f : functions)
    for (const auto& in : inputs) {
      char line[160];
      // Seventeen significant digits are enough for node to read back the very same double.
      std::snprintf(line, sizeof line, "console.log(h(Math.%s(%.17g,%.17g)));", f.name, in[0], in[1]);
      script += line;
    }
  // The script uses only single quotes inside, so the surrounding double quotes enclose it whole.
  const auto lines = base::test::runToolLines("node -e \"" + script + "\"");
  // This must stop the test on a mismatch, since the loop below reads lines without a bounds
  // check: 16 functions times 12 inputs need 192 lines.
  ASSERT_EQ(lines.size(), std::size(functions) * std::size(inputs));
  size_t at = 0;
  // The nesting must match the loops that built the script, because at pairs lines with calls by
  // order alone.
  for (const auto& f : functions)
    for (const auto& in : inputs) {
      const auto bytes = base::test::bytesFromHex(lines[at++]);
      double expected;
      std::memcpy(&expected, bytes.data(), sizeof expected);
      const double got = math(f.index, {number(in[0]), number(in[1])});
      // NaN compares unequal to itself, so cases like the square root of -0.75 are tested apart.
      if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(got)) << f.name << " " << in[0];
      } else if (f.exact) {
        // A zero of either sign passes here, as for the ceiling of -0.3, which is -0 in node.
        EXPECT_EQ(got, expected) << f.name << " " << in[0] << " " << in[1];
      } else {
        EXPECT_LE(ulpDistance(got, expected), 1u) << f.name << " " << in[0] << " " << in[1];
      }
    }
}

}  // namespace
}  // namespace classic::test
