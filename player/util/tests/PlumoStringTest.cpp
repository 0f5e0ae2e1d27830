// PlumoString: the growth rule, the two empty forms, the integer and
// formatter output (against glibc's snprintf where the directives agree),
// ranges, character codes and the two escapings.
#include "player/util/PlumoString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "gc/alloc/SystemMemory.h"
#include "player/util/tests/NewText.h"

namespace player::test {
namespace {

std::string text(const PlumoString& s) { return s.c_str() ? std::string(s.c_str(), s.length()) : "<none>"; }

// The compiler does not check these arguments against the format, so every caller must pass the
// type its directive reads, such as uintptr_t for %p.
std::string formatted(const char* format, ...) {
  PlumoString s;
  va_list arguments;
  va_start(arguments, format);
  s.appendFormatList(format, arguments);
  va_end(arguments);
  return text(s);
}

TEST(PlumoStringTest, GrowthRuleOneByteAtATime) {
  PlumoString s;
  std::vector<int32_t> sizes;
  for (int i = 0; i < 4000; ++i) {
    // A change of size across one append marks a reallocation, and the list of new sizes is the
    // growth rule itself.
    const int32_t before = s.size();
    s.appendChar('x');
    if (s.size() != before) sizes.push_back(s.size());
    // The length stays strictly below the size because the terminator needs a byte too.
    ASSERT_LT(s.length(), s.size());
  }
  // 257, 513, 769, 1025, then length + 1 + size/2 when length + 1 reaches the size.
  std::vector<int32_t> expected = {257, 513, 769, 1025};
  while (expected.back() < 4001) expected.push_back(expected.back() + expected.back() / 2);
  // After 1025 the sizes are 1537, 2305, 3457 and 5185, the first that holds 4000 characters and a
  // terminator.
  EXPECT_EQ(sizes, expected);
  EXPECT_EQ(s.length(), 4000);
}

TEST(PlumoStringTest, AppendNGrowsAnExactlyFullBuffer) {
  PlumoString s;
  s.append("");
  EXPECT_EQ(text(s), "");
  EXPECT_EQ(s.size(), 257);
  PlumoString none;
  // Appending null leaves the string without a buffer, unlike appending "" above, which allocates.
  none.append(nullptr);
  EXPECT_EQ(none.c_str(), nullptr);
  PlumoString exact;
  exact.assignText("abc");  // exact size 4
  EXPECT_EQ(exact.size(), 4);
  exact.appendN("de", 0);  // needed 4: the buffer is not strictly larger
  EXPECT_EQ(exact.size(), 4 + 256);
  exact.appendN("defgh", 2);
  EXPECT_EQ(text(exact), "abcde");
  // Appending a part of itself survives the reallocation.
  PlumoString self;
  self.assignText("0123456789");
  // The source lies in the string's own buffer of 11 bytes. The result needs 10 + 5 + 1 = 16, so
  // the buffer must move while its old bytes are still being read.
  self.appendN(self.c_str() + 5, 5);
  EXPECT_EQ(text(self), "012345678956789");
}

TEST(PlumoStringDeathTest, SizesAboveInt32Abort) {
  PlumoString s;
  // 2^31 is one more than an int32_t size can hold. The abort happens in a child process, so the
  // other tests go on.
  EXPECT_DEATH(s.initWithCapacity(size_t{1} << 31), "check failed");
}

TEST(PlumoStringTest, EmptyFormsInTheComparisons) {
  // none and none2 have no buffer, while empty has one that holds only the terminator. equals and
  // equalsText tell these forms apart; lessThan ranks neither before the other.
  PlumoString none, none2, empty, a;
  empty.assignText("");
  a.assignText("a");
  EXPECT_TRUE(none.equals(none2));
  EXPECT_FALSE(none.equals(empty));
  EXPECT_FALSE(empty.equals(none));
  EXPECT_TRUE(empty.equals(empty));
  EXPECT_TRUE(none.equalsText(nullptr));
  EXPECT_FALSE(none.equalsText(""));
  EXPECT_TRUE(empty.equalsText(""));
  EXPECT_FALSE(empty.equalsText(nullptr));
  EXPECT_FALSE(none.lessThan(empty));
  EXPECT_FALSE(empty.lessThan(none));
  EXPECT_TRUE(none.lessThan(a));
  EXPECT_FALSE(a.lessThan(none));
  EXPECT_FALSE(a.lessThan(a));
}

TEST(PlumoStringTest, AssignmentForms) {
  PlumoString s;
  // Null text becomes the allocated empty form of size 1, whereas assigning a string without a
  // buffer, further down, drops the buffer.
  s.replaceText(nullptr);
  EXPECT_EQ(text(s), "");
  EXPECT_EQ(s.size(), 1);
  s.assignPrefix("hello", 3);
  EXPECT_EQ(text(s), "hel");
  EXPECT_EQ(s.size(), 4);
  PlumoString none;
  s.assign(none);
  EXPECT_EQ(s.c_str(), nullptr);
  s.initWithCapacity(40);
  EXPECT_EQ(text(s), "");
  EXPECT_EQ(s.size(), 40);
  s.initWithCapacity(0);
  EXPECT_EQ(s.c_str(), nullptr);
  PlumoString copy(s);
  copy.assignText("x");
  PlumoString other = copy;
  EXPECT_TRUE(other.equals(copy));
  // Compares addresses, not text: a copy must have its own buffer.
  EXPECT_NE(other.c_str(), copy.c_str());
  // The empty VM string (null) copies to the allocated empty form.
  s.assignString(nullptr);
  EXPECT_TRUE(s.equalsText(""));
}

TEST(PlumoStringTest, AppendIntRadixes) {
  struct Case {
    int32_t value;
    int radix;
    const char* expected;
  };
  // Radix 10 writes a sign, but radix 16 writes the 32-bit pattern, so -255 becomes "ffffff01".
  // intToStringRadix differs: it gives "-ff" for the same value.
  const Case cases[] = {
      {255, 16, "ff"},
      {-255, 16, "ffffff01"},
      {-255, 10, "-255"},
      {5, 37, ""},
      {5, 1, ""},
      {0, 2, "0"},
      {0, 36, "0"},
      {-1, 16, "ffffffff"},
      {INT32_MIN, 10, "-2147483648"},
      {35, 36, "z"},
      {5, 2, "101"},
      {INT32_MAX, 10, "2147483647"},
  };
  for (const Case& c : cases) {
    PlumoString s;
    s.appendInt(c.value, c.radix);
    // A refused radix appends nothing and leaves the string without a buffer, which is shown here
    // as "".
    EXPECT_EQ(s.c_str() ? text(s) : "", c.expected) << c.value << " radix " << c.radix;
  }
}

TEST(PlumoStringTest, FormatterMatchesSnprintf) {
  std::mt19937 random(45);
  std::uniform_int_distribution<int32_t> ints(INT32_MIN, INT32_MAX);
  // Zero is left out because snprintf would write it as a terminator in the middle of the expected
  // text.
  std::uniform_int_distribution<int> bytes(1, 255);
  for (int i = 0; i < 2000; ++i) {
    const int32_t d = ints(random), x = ints(random);
    const int c = bytes(random);
    const std::string word = std::to_string(ints(random));
    char expected[128];
    std::snprintf(expected, sizeof expected, "[%d|%x|%s|%c]", d, x, word.c_str(), c);
    ASSERT_EQ(formatted("[%d|%x|%s|%c]", d, x, word.c_str(), c), expected);
  }
}

TEST(PlumoStringTest, FormatterOwnDirectives) {
  EXPECT_EQ(formatted("%d-%2:%2 %s%%", 2024, 5, 30, "x"), "2024-05:30 x%");
  EXPECT_EQ(formatted("%b%b", 0, 7), "ft");
  EXPECT_EQ(formatted("abc%"), "abc");
  // An unknown directive writes nothing and takes no argument, so the 1 is still there for %d.
  EXPECT_EQ(formatted("%q%d", 1), "1");
  EXPECT_EQ(formatted("%5d", 9), "d");
  // %2 pads to two places with a zero but never cuts: 123 keeps its three digits.
  EXPECT_EQ(formatted("%2|%2|%2", 7, 123, -5), "07|123|-5");
  // %3 takes at most three characters of a text, so the shorter "ab" comes out whole.
  EXPECT_EQ(formatted("%3%3", "JANUARY", "ab"), "JANab");
  EXPECT_EQ(formatted("<%s>", static_cast<const char*>(nullptr)), "<>");
  EXPECT_EQ(formatted("%p", uintptr_t{0xABCDEF012345}), "0xabcdef012345");
  EXPECT_EQ(formatted("%f %f %f", 1.5, 42.0, std::nan("")), "1.5 42 NaN");
  EXPECT_EQ(formatted(""), "<none>");
  PlumoString s;
  s.assignText("old");
  s.format("%q");
  EXPECT_EQ(s.c_str(), nullptr);  // format clears first; nothing was appended
  s.format("%s", "");
  EXPECT_EQ(s.size(), 257);  // an empty append still allocates
}

TEST(PlumoStringTest, RangesAndEditing) {
  PlumoString hello;
  hello.assignText("hello");
  struct Case {
    int32_t first, last;
    const char* expected;
  };
  // Both ends are inclusive and a last index of -1 means the end of the string. Any other index
  // outside 0 to 4, or a first beyond the last, leaves the string without a buffer.
  const Case cases[] = {{1, -1, "ello"}, {1, 3, "ell"},     {3, 1, "<none>"}, {5, 5, "<none>"},
                        {0, 4, "hello"}, {-1, 2, "<none>"}, {0, 5, "<none>"}};
  for (const Case& c : cases) {
    PlumoString s;
    s.initFromRange(hello, c.first, c.last);
    EXPECT_EQ(text(s), c.expected) << c.first << ".." << c.last;
  }
  PlumoString s;
  s.assignText("MiXeD 09");
  s.toUpperCase();
  EXPECT_EQ(text(s), "MIXED 09");
  s.toLowerCase();
  EXPECT_EQ(text(s), "mixed 09");
  // Truncating beyond the length changes nothing.
  s.truncate(10);
  EXPECT_EQ(s.length(), 8);
  s.truncate(3);
  EXPECT_EQ(text(s), "mix");
}

TEST(PlumoStringTest, CharCodeAt) {
  PlumoString s;
  s.appendChar('A');
  s.appendChar(static_cast<char>(0xE9));
  EXPECT_EQ(s.charCodeAt(0), 65);
  // The byte is read as signed: 0xE9 is 233, and 233 - 256 = -23. An index outside the string
  // gives NaN.
  EXPECT_EQ(s.charCodeAt(1), -23);
  EXPECT_TRUE(std::isnan(s.charCodeAt(2)));
  EXPECT_TRUE(std::isnan(s.charCodeAt(-1)));
}

// Converts every text to upper case, standing in for the platform's conversion.
class UpperCaseHooks : public TextHooks {
 public:
  // Upper case makes it visible in the result whether the conversion ran. The copy has one byte
  // more than the length so that the terminator goes with it.
  char* copyStringAsUTF8(const char* text, uint8_t flag) const override {
    EXPECT_EQ(flag, 1);
    PlumoString s;
    s.assignText(text);
    s.toUpperCase();
    char* copy = static_cast<char*>(gc::systemNew(static_cast<size_t>(s.length()) + 1));
    std::memcpy(copy, s.c_str(), static_cast<size_t>(s.length()) + 1);
    return copy;
  }
};

TEST(PlumoStringTest, UrlEncoding) {
  struct Case {
    const char* text;
    int version;
    bool plus, convert;
    const char* expected;
  };
  // The conversion needs both its flag and a high enough version: with the flag set, version 6
  // gives "AB" and version 5 leaves "ab". Even "-", "_", "." and "*" are escaped, and the plus
  // flag affects only the space.
  const Case cases[] = {
      {"a b-c", 9, true, false, "a+b%2Dc"},
      {"a b-c", 9, false, false, "a%20b%2Dc"},
      {"x_y.z*", 5, false, false, "x%5Fy%2Ez%2A"},
      {"\xC3\xA9", 9, false, false, "%C3%A9"},
      {"ab", 6, false, true, "AB"},
      {"ab", 5, false, true, "ab"},
  };
  const UpperCaseHooks hooks;
  for (const Case& c : cases) {
    PlumoString s;
    s.appendUrlEncoded(c.text, c.version, c.plus, c.convert, hooks);
    EXPECT_EQ(text(s), c.expected) << c.text;
  }
  PlumoString s;
  s.appendUrlEncoded("ab", 9, false, true);  // the standard hooks copy valid UTF-8
  EXPECT_EQ(text(s), "ab");
}

TEST(PlumoStringTest, EscapedCopy) {
  struct Case {
    const char* text;
    bool escapeAscii;
    const char* expected;
  };
  // The flag governs ASCII only: bytes above 0x7F are escaped either way, including a cut-off
  // UTF-8 sequence such as E2 82. With the flag set, "." and "-" stay as they are while "_"
  // becomes %5F. An empty text gives null, not an empty copy.
  const Case cases[] = {
      {"a b", true, "a%20b"},        {"a b", false, "a b"},          {"\xC3\xA9", true, "%C3%A9"},
      {"\xC3\xA9", false, "%C3%A9"}, {"a.b-c_d", true, "a.b-c%5Fd"}, {"\xE2\x82", false, "%E2%82"},
      {"", false, "<null>"},
  };
  for (const Case& c : cases) {
    PlumoString s;
    s.assignText(c.text);
    EXPECT_EQ(adoptNewText(s.escapedCopy(c.escapeAscii)), c.expected) << c.text;
  }
  PlumoString none;
  EXPECT_EQ(none.escapedCopy(true), nullptr);
}

}  // namespace
}  // namespace player::test
