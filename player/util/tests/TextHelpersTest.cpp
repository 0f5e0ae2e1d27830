// The C-text and 16-bit-text helpers and the case and sequence tables.
#include "player/util/TextHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gc/alloc/SystemMemory.h"
#include "player/util/tests/NewText.h"

namespace player::test {
namespace {

// Pins the text helpers to small tables of inputs, concentrating on where they stop, what null
// gives and how bytes above 0x7F are read. Helpers that return new text are read through
// adoptNewText, while prefix and search results are compared as pointers into the original text.
// Where 8-bit and 16-bit forms exist, both are exercised.
TEST(TextHelpersTest, CaseTablesTouchOnlyAsciiLetters) {
  for (int b = 0; b < 256; ++b) {
    // XOR with 0x20 switches the case of an ASCII letter: 'A' 0x41 becomes 'a' 0x61. A zero entry
    // leaves the byte alone.
    EXPECT_EQ(asciiToLowerXor[b], (b >= 'A' && b <= 'Z') ? 0x20 : 0) << b;
    EXPECT_EQ(asciiToUpperXor[b], (b >= 'a' && b <= 'z') ? 0x20 : 0) << b;
  }
  // The two tables must stay adjacent, lower first, so that an offset of 256 moves from one to the
  // other.
  EXPECT_EQ(asciiToLowerXor + 256, asciiToUpperXor);
}

TEST(TextHelpersTest, Utf8SequenceLengths) {
  // Each pair holds the ends of a range. Continuation bytes 0x80 to 0xBF count as length 1, so a
  // scan over malformed text still advances.
  const int cases[][2] = {{0x00, 1}, {0x7F, 1}, {0x80, 1}, {0xBF, 1}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3},
                          {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 5}, {0xFB, 5}, {0xFC, 6}, {0xFF, 6}};
  for (const auto& c : cases) EXPECT_EQ(utf8SequenceLength(static_cast<uint8_t>(c[0])), c[1]) << c[0];
}

TEST(TextHelpersTest, Copies) {
  EXPECT_EQ(adoptNewText(copyText("abc")), "abc");
  EXPECT_EQ(copyText(nullptr), nullptr);
  EXPECT_EQ(adoptNewText(copyTextN("abcdef", 2)), "ab");
  EXPECT_EQ(adoptNewText(concatText("ab", "cd")), "abcd");
  EXPECT_EQ(concatText("ab", nullptr), nullptr);
  // A null string gives allocated empty text here, whereas copyText passes null through.
  EXPECT_EQ(adoptNewText(newUtf8TextFromString(nullptr)), "");
}

TEST(TextHelpersTest, HexDigits) {
  // Just the low four bits count: 0x1A gives the digit for 0xA.
  EXPECT_EQ(hexDigitChar(0x1A), 'A');
  EXPECT_EQ(hexDigitChar(9), '9');
  // 0xC6 is 'F' with the top bit set, so a lookup that dropped that bit would wrongly accept it.
  const int cases[][2] = {{'0', 0},  {'9', 9},  {'a', 10}, {'F', 15},
                          {'g', -1}, {'G', -1}, {' ', -1}, {0xC6, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(hexDigitValue(static_cast<uint8_t>(c[0])), c[1]) << c[0];
    EXPECT_EQ(isHexDigit(static_cast<uint8_t>(c[0])), c[1] >= 0) << c[0];
  }
}

TEST(TextHelpersTest, CaseInsensitiveComparisons) {
  EXPECT_EQ(strnicmp8("NetStream", "NETSTREAM", 9), 0);
  EXPECT_EQ(strnicmp8("abc", "abd", 2), 0);
  EXPECT_EQ(strnicmp8("abc", "abd", 0), 0);
  EXPECT_EQ(strnicmp8("ab", "AB", 10), 0);
  EXPECT_LT(strnicmp8("abc", "abd", 3), 0);
  // The difference of the unfolded bytes, read as signed.
  EXPECT_EQ(strnicmp8("a\xE9", "aA", 2), int8_t(0xE9) - 'A');
  // The two comparisons can order the same pair differently: unfolded, 'B' - 'a' is -31, while
  // folded, 'b' - 'a' is 1.
  EXPECT_EQ(strnicmp8("B", "a", 1), 'B' - 'a');
  EXPECT_EQ(compareIgnoreCase("B", "a"), 'b' - 'a');
  EXPECT_EQ(compareIgnoreCase("abc", "ABC"), 0);
  EXPECT_LT(compareIgnoreCase("ab", "abc"), 0);
  EXPECT_GT(compareIgnoreCase("a\xE9", "a"), 0);
  EXPECT_TRUE(equalsIgnoreCase("Color", "COLOR"));
  EXPECT_FALSE(equalsIgnoreCase("Color", nullptr));
  EXPECT_TRUE(equalsWithCase("Color", "Color", true));
  EXPECT_FALSE(equalsWithCase("Color", "COLOR", true));
  EXPECT_TRUE(equalsWithCase("Color", "COLOR", false));
  // Two nulls do not count as equal.
  EXPECT_FALSE(equalsWithCase(nullptr, nullptr, false));
}

TEST(TextHelpersTest, Prefixes) {
  const char* file = "FILE:abc";
  // A match returns the position just past the prefix, and null means no match.
  EXPECT_EQ(startsWithIgnoreCase(file, "file:"), file + 5);
  EXPECT_EQ(startsWithIgnoreCase("fi", "file:"), nullptr);
  EXPECT_EQ(startsWith(file, "file:"), nullptr);
  EXPECT_EQ(startsWith(file, "FILE"), file + 4);
  EXPECT_EQ(startsWith(nullptr, "x"), nullptr);
  EXPECT_EQ(startsWith(file, ""), file);
  const char16_t* wide = u"HTTP://\u0100";
  EXPECT_EQ(startsWithIgnoreCase16(wide, "http:"), wide + 5);
  EXPECT_EQ(startsWith16(wide, "http:"), nullptr);
  EXPECT_EQ(startsWith16(u"\u0141", "A"), nullptr);  // the low byte of U+0141 is 'A'
}

TEST(TextHelpersTest, DecimalParsing) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // Parsing stops at the first non-digit, and large values wrap modulo 2^32: 4294967297 is 2^32 +
  // 1 and gives 1.
  const Case cases[] = {{"-12ab", -12},
                        {"-x", 0},
                        {"x1", 0},
                        {"", 0},
                        {"2147483647", INT32_MAX},
                        {"-2147483648", INT32_MIN},
                        {"4294967297", 1},
                        {"99999999999999999999", 1661992959}};
  for (const Case& c : cases) {
    EXPECT_EQ(parseDecimalInt(c.text), c.value) << c.text;
    std::u16string wide(c.text, c.text + std::strlen(c.text));
    EXPECT_EQ(parseDecimalInt16(wide.c_str()), c.value) << c.text;
  }
}

TEST(TextHelpersTest, Searching) {
  const char* text = "a/b/c";
  EXPECT_EQ(findChar(text, '/'), text + 1);
  EXPECT_EQ(findLastChar(text, '/'), text + 3);
  // Unlike strchr, the search does not find the terminator.
  EXPECT_EQ(findChar(text, '\0'), nullptr);
  EXPECT_EQ(findLastChar("", 'a'), nullptr);
  const char* abc = "abc";
  EXPECT_EQ(findSubstring(abc, ""), abc);
  EXPECT_EQ(findSubstring(abc, nullptr), abc);
  EXPECT_EQ(findSubstring(abc, "bc"), abc + 1);
  EXPECT_EQ(findSubstring(abc, "bd"), nullptr);
}

}  // namespace
}  // namespace player::test
