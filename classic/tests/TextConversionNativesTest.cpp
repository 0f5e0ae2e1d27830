// The text conversion natives (id 100): escape, unescape by movie version,
// parseInt's radix choice and prefixes, parseFloat and the XML escape; the
// plain cases against node's parseInt/parseFloat and python3's
// unquote_plus.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/tests/ClassicNativesFixture.h"

namespace classic::test {
namespace {

// Each helper calls the dispatcher textConversionNatives by index with an empty atom as receiver.
// The tests rely on these indexes: 0 escapes, 1 unescapes, 2 is parseInt, 3 is parseFloat and 5 is
// the XML escape.
class TextNativesTest : public NativesTest {
 protected:
  // Undefined is mapped to a marker so that it cannot be confused with an empty string result.
  std::string textCall(int32_t index, std::vector<ScriptAtom> args) {
    const ScriptAtom& r = direct(textConversionNatives, index, ScriptAtom(), std::move(args));
    return r.m_data == kAtomUndefined ? "<undefined>" : text(r);
  }
  // A result may be an integer atom or a number atom; both are accepted and compared as a double.
  double numberCall(int32_t index, std::vector<ScriptAtom> args) {
    const ScriptAtom& r = direct(textConversionNatives, index, ScriptAtom(), std::move(args));
    EXPECT_TRUE(r.kind() == kAtomInteger || r.kind() == kAtomNumber);
    return r.numberValue();
  }
};

TEST_F(TextNativesTest, EscapeLeavesOnlyLettersAndDigits) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"abc-_.~", "abc%2D%5F%2E%7E"}, {"a b.c", "a%20b%2Ec"}, {"Az09", "Az09"},
      {"\xC3\xA9", "%C3%A9"},         {"+%", "%2B%25"},
  };
  // Escaping works on UTF-8 bytes, so one accented letter (C3 A9) gives two escapes, and a space
  // gives %20, not a plus sign.
  for (const auto& c : cases) EXPECT_EQ(textCall(0, {string(c.in)}), c.out) << c.in;
  // No argument and an empty string both give undefined, not empty text.
  EXPECT_EQ(textCall(0, {}), "<undefined>");
  EXPECT_EQ(textCall(0, {string("")}), "<undefined>");
}

TEST_F(TextNativesTest, UnescapeDropsBadEscapesAndFollowsTheVersion) {
  // A bad first digit drops only the percent sign and that character, so x%G1y keeps the 1. A bad
  // second digit drops all three, so x%4Gy gives xy. For %00, version 8 ends the text there, while
  // 9 keeps the escape as written.
  const struct {
    int32_t version;
    const char* in;
    const char* out;
  } cases[] = {
      {10, "a+b%41%4", "a bA"},
      {10, "x%G1y", "x1y"},
      {10, "x%4Gy", "xy"},
      {10, "x%", "x"},
      {8, "a%00b", "a"},
      {9, "a%00b", "a%00b"},
      {10, "\xC3\xA9%41",
       "\xC3\xA9"
       "A"},
      {10, "ok\xE2\x82", "ok"},  // a cut sequence ends the text
      {10, "%2b%2B+", "++ "},
  };
  for (const auto& c : cases) {
    // The native follows names->version, so it must be set before the call.
    names->version = c.version;
    EXPECT_EQ(textCall(1, {string(c.in)}), c.out) << c.in << " v" << c.version;
  }
  // When nothing survives the decoding, version 5 gives undefined but version 6 still gives a
  // string.
  names->version = 5;
  EXPECT_EQ(textCall(1, {string("%4")}), "<undefined>");
  names->version = 6;
  EXPECT_TRUE(isStringKind(direct(textConversionNatives, 1, ScriptAtom(), {string("%4")})));
}

TEST_F(TextNativesTest, UnescapeAgreesWithPython) {
  const char* inputs[] = {"a+b%41", "%7e%7E", "100%25", "x%2Fy%3a", "plain", "%20+%2B"};
  std::string list;
  // The inputs land inside single quotes in Python and double quotes in the shell, so they must
  // contain no quotes, dollar signs or backslashes.
  for (const char* in : inputs) list += std::string("'") + in + "',";
  const auto lines = base::test::runToolLines("python3 -c \"import urllib.parse\nfor s in [" + list +
                                              "]: print(urllib.parse.unquote_plus(s))\"");
  ASSERT_EQ(lines.size(), std::size(inputs));
  for (size_t i = 0; i < std::size(inputs); ++i) EXPECT_EQ(textCall(1, {string(inputs[i])}), lines[i]);
}

TEST_F(TextNativesTest, ParseIntChoosesTheRadix) {
  // A leading 0 selects octal only if the digits allow it: 017 is 8 + 7 = 15, but 019 is 19. A
  // space before 0x hides the prefix, so only the 0 is read. With radix 10 the prefix is still
  // skipped, which gives 10.
  const struct {
    const char* in;
    double radix;  // 0: one argument only
    double out;
  } cases[] = {
      {"0x1A", 0, 26},  {"017", 0, 15},    {"019", 0, 19},    {"12abc", 0, 12},
      {"abc", 0, kNaN}, {"ff", 16, 255},   {"ff", 1, kNaN},   {"ff", 37, kNaN},
      {"0x10", 10, 10}, {"-0x1F", 0, -31}, {" 0x10", 0, 0},   {"+0x10", 0, 16},
      {"-017", 0, -15}, {"0x", 0, kNaN},   {"  -42", 0, -42}, {"z", 36, 35},
  };
  for (const auto& c : cases) {
    std::vector<ScriptAtom> args = {string(c.in)};
    if (c.radix != 0) args.push_back(number(c.radix));
    const double got = numberCall(2, args);
    if (std::isnan(c.out)) {
      EXPECT_TRUE(std::isnan(got)) << c.in;
    } else {
      EXPECT_EQ(got, c.out) << c.in;
    }
  }
}

TEST_F(TextNativesTest, ParseIntAndParseFloatAgreeWithNode) {
  // Leading-zero octal and a space before 0x are left out here because node reads those
  // differently: parseInt('017') is 17 there.
  const struct {
    const char* in;
    int radix;  // 0: none
  } ints[] = {{"0x1A", 0}, {"12abc", 0}, {"  -42xyz", 0}, {"ff", 16}, {"777", 8}, {"zz", 36}, {"101", 2}};
  const char* floats[] = {"  -1.5e2xyz", "e5", "3.25", ".5", "-0.125e-2", "12e", "+7.5e+1z"};
  std::string script;
  for (const auto& c : ints)
    script += "console.log(parseInt('" + std::string(c.in) + "'" +
              (c.radix ? "," + std::to_string(c.radix) : std::string()) + "));";
  for (const char* f : floats) script += "console.log(parseFloat('" + std::string(f) + "'));";
  const auto lines = base::test::runToolLines("node -e \"" + script + "\"");
  ASSERT_EQ(lines.size(), std::size(ints) + std::size(floats));
  // One index runs through both loops, so they must keep the order in which the script printed its
  // lines.
  size_t at = 0;
  for (const auto& c : ints) {
    std::vector<ScriptAtom> args = {string(c.in)};
    if (c.radix) args.push_back(number(c.radix));
    // NaN compares unequal even to itself, so each entry in ints must parse to a number.
    EXPECT_EQ(numberCall(2, args), std::stod(lines[at++])) << c.in;
  }
  for (const char* f : floats) {
    const double got = numberCall(3, {string(f)});
    const std::string& expected = lines[at++];
    if (expected == "NaN") EXPECT_TRUE(std::isnan(got)) << f;
    else EXPECT_EQ(got, std::stod(expected)) << f;
  }
}

TEST_F(TextNativesTest, XmlEscapeAndTheDebuggerHook) {
  names->version = 8;
  EXPECT_EQ(textCall(5, {string("a<b & 'c'")}), "a&lt;b &amp; &apos;c&apos;");
  // C2 A0 is the no-break space, which becomes an entity as well.
  EXPECT_EQ(textCall(5, {string("\"x\">\xC2\xA0y")}), "&quot;x&quot;&gt;&nbsp;y");
  EXPECT_EQ(textCall(5, {number(12)}), "12");
  EXPECT_EQ(textCall(4, {string("trace me")}), "<undefined>");
  EXPECT_EQ(textCall(6, {string("x")}), "<undefined>");
  // An empty string gives undefined rather than NaN, so numberCall, which expects a numeric atom,
  // does not fit here.
  EXPECT_EQ(direct(textConversionNatives, 2, ScriptAtom(), {string("")}).m_data, kAtomUndefined);
}

}  // namespace
}  // namespace classic::test
