// The classic converters: valid text against iconv, invalid text against the
// decoder's fixed arithmetic, byte-order marks and the wide buffer.
#include <iconv.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "player/util/TextConversions.h"
#include "player/util/tests/NewText.h"

namespace classic::test {
namespace {

using player::test::adoptNewText;

// The byte count is enough as the unit limit: one to three bytes give one unit and four bytes give
// two. The 0xEEEE fill exposes a unit that was counted but not written.
std::u16string decodeAll(const std::string& bytes) {
  std::vector<char16_t> out(bytes.size() + 2, 0xEEEE);
  int64_t n = decodeUtf8(bytes.data(), static_cast<int64_t>(bytes.size()), out.data(),
                         static_cast<int64_t>(bytes.size()));
  // Counting agrees with writing, except that a cut sequence counts as 0.
  int64_t counted = decodeUtf8(bytes.data(), static_cast<int64_t>(bytes.size()), nullptr, 0);
  if (counted != 0) {
    EXPECT_EQ(counted, n);
  }
  return std::u16string(out.data(), static_cast<size_t>(n));
}

std::string encodeAll(const std::u16string& units) {
  // Three bytes per unit is the worst case, since a surrogate pair needs four bytes for its two
  // units.
  std::string out(units.size() * 3 + 1, '\0');
  int64_t n = utf16ToUtf8(units.data(), static_cast<int64_t>(units.size()), out.data(),
                          static_cast<int64_t>(out.size()));
  return out.substr(0, static_cast<size_t>(n));
}

// UTF-8 to UTF-16LE by iconv, the reference for valid text.
std::u16string iconvUtf16(const std::string& utf8) {
  // The byte order is named because plain UTF-16 may put a byte-order mark in front, which would
  // show up as an extra unit.
  iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
  std::string out(utf8.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size(), outLeft = out.size();
  char* o = out.data();
  size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  EXPECT_NE(rc, static_cast<size_t>(-1));
  // iconv lowers outLeft as it writes, so the difference is the number of bytes produced, two for
  // each unit.
  std::u16string units((out.size() - outLeft) / 2, 0);
  std::memcpy(units.data(), out.data(), units.size() * 2);
  return units;
}

// Builds the test input without the code under test. U+20AC, for example, gives E2 82 AC.
// Surrogates are not refused here, so the caller has to filter them out.
std::string codePointToUtf8(uint32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

TEST(TextConversions, ValidTextRoundTripsLikeIconv) {
  // The fixed seed repeats the same texts on each run with the same standard library, so a failing
  // round can be replayed.
  std::mt19937 random(46);
  std::uniform_int_distribution<uint32_t> plane(0, 3), any(1, 0x10FFFF);
  for (int round = 0; round < 200; ++round) {
    std::string text;
    for (int i = 0; i < 40; ++i) {
      uint32_t c;
      // Surrogates are drawn again because iconv rejects them in UTF-8.
      do {
        // Choosing a limit first gives short sequences a fair share; a plain draw up to 0x10FFFF
        // would be a four-byte character about 94% of the time. Adding 1 below keeps out U+0000,
        // which would end the C strings used by the copy functions.
        uint32_t limits[] = {0x7F, 0x7FF, 0xFFFF, 0x10FFFF};
        c = 1 + any(random) % limits[plane(random)];
      } while (c >= 0xD800 && c <= 0xDFFF);
      text += codePointToUtf8(c);
    }
    std::u16string expected = iconvUtf16(text);
    ASSERT_EQ(decodeAll(text), expected) << round;
    ASSERT_EQ(encodeAll(expected), text) << round;
    char16_t* copy = utf8ToUtf16Copy(text.c_str());
    ASSERT_EQ(std::u16string(copy), expected);
    ASSERT_EQ(adoptNewText(utf16ToUtf8Copy(copy, false)), text);
    // The wide copy belongs to the caller and is still read by utf16ToUtf8Copy, so it is released
    // last.
    gc::systemDelete(copy);
  }
}

TEST(TextConversions, InvalidUtf8DecodesByArithmetic) {
  // The payload bits are joined first and the result is judged afterwards: C0 AF gives 0x2F, a
  // slash; ED A0 80 gives 0xD800 and F4 90 80 80 gives 0x110000, and both of these become U+FFFD.
  struct Case {
    const char* bytes;
    std::u16string units;
  } cases[] = {
      {"\xC3\xA9", u"\u00E9"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xED\xA0\x80", u"\uFFFD"},  // a surrogate code point
      {"\x80", u"\u0080"},          // a lone continuation byte
      {"a\xBF", u"a\u00BF"},
      {"\xC0\xAF", u"/"},  // overlong forms are accepted
      {"\xE0\x80\xAF", u"/"},
      {"\xF4\x90\x80\x80", u"\uFFFD"},                      // above U+10FFFF
      {"ab\xE2\x82", std::u16string(u"ab") + char16_t(0)},  // cut: a counted terminator
  };
  for (const Case& c : cases) EXPECT_EQ(decodeAll(c.bytes), c.units) << c.bytes;
  // Counting a cut sequence gives 0; too small an output gives 0 and a 0 unit.
  EXPECT_EQ(decodeUtf8("ab\xE2\x82", 4, nullptr, 0), 0);
  // The nonzero fill proves that the failing call itself writes the 0 unit.
  char16_t small[2] = {0x55, 0x55};
  EXPECT_EQ(decodeUtf8("\xF0\x9F\x98\x80", 4, small, 1), 0);
  EXPECT_EQ(small[0], 0);
  // The length bounds the reading: a lead byte at the end reads nothing after it.
  char16_t out[4];
  // The third byte is present but outside the length, so a result of U+20AC would mean the decoder
  // had read too far.
  EXPECT_EQ(decodeUtf8("\xE2\x82\xAC", 2, out, 2), 1);
  EXPECT_EQ(out[0], 0);
}

TEST(TextConversions, Utf16ToUtf8HandlesSurrogates) {
  // An unpaired high surrogate must not swallow the unit after it, so the a in the last case
  // survives.
  struct Case {
    std::u16string units;
    const char* bytes;
  } cases[] = {
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string(1, char16_t(0xD83D)), "\xEF\xBF\xBD"},  // lone high: U+FFFD
      {std::u16string(1, char16_t(0xDE00)), "\xED\xB8\x80"},  // lone low: its own value
      {std::u16string({char16_t(0xD83D), u'a'}),
       "\xEF\xBF\xBD"
       "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(encodeAll(c.units), c.bytes);
  char out[2] = {'x', 'x'};
  // The euro sign needs three bytes; with room for two, the call returns 0 and leaves an empty
  // string, not a partial character.
  EXPECT_EQ(utf16ToUtf8(u"\u20AC", 1, out, 2), 0);
  EXPECT_EQ(out[0], 0);
  char one[4];
  // The last argument is the end of the output, not its size; the pair needs exactly four bytes.
  EXPECT_EQ(encodeUtf8Char(0xD83D, 0xDE00, one, one + 4), 4);
  EXPECT_EQ(encodeUtf8Char(0xD83D, 0xDE00, one, one + 3), 0);
}

TEST(TextConversions, ByteOrderMarksAndEncodings) {
  // The codes are 1 for FE FF, 2 for FF FE, 0 for the UTF-8 mark and 6 for no mark. Text shorter
  // than a mark, and null, also give 6.
  struct Case {
    const char* bytes;
    int encoding;
  } cases[] = {{"\xFE\xFF", 1}, {"\xFF\xFE", 2}, {"\xEF\xBB\xBF", 0}, {"ab", 6}, {"", 6}, {"a", 6}};
  for (const Case& c : cases)
    EXPECT_EQ(detectByteOrderMark(reinterpret_cast<const uint8_t*>(c.bytes)), c.encoding) << c.bytes;
  EXPECT_EQ(detectByteOrderMark(nullptr), 6);

  EXPECT_EQ(adoptNewText(convertTextToUtf8("h\xC3\xA9", 0, 0, 0)), "h\xC3\xA9");
  // The written zero and the literal's own terminator together form the full zero unit that ends
  // 16-bit text.
  EXPECT_EQ(adoptNewText(convertTextToUtf8("a\0b\0\0", 2, 0, 0)), "ab");    // little-endian units
  EXPECT_EQ(adoptNewText(convertTextToUtf8("\0a\0b\0", 1, 0, 0)), "ab");    // swapped units
  EXPECT_EQ(adoptNewText(convertTextToUtf8("\x8E", 6, 0, 0)), "\xC3\xA9");  // the system code page, Mac Roman
  EXPECT_EQ(adoptNewText(convertTextToUtf8("abc", 7, 0, 0)), "");
  EXPECT_EQ(adoptNewText(convertTextToUtf8(nullptr, 0, 0, 0)), "");
  EXPECT_EQ(adoptNewText(hostTextToUtf8(nullptr, 8, 1)), "");
  EXPECT_EQ(adoptNewText(hostTextToUtf8("\xE9", 5, 1)), "\xE9");
  // Only 6 together with 1 converts the byte here; 5, or a last argument of 0, returns it
  // unchanged. E9 becomes U+00E9, which is not what Mac Roman would give.
  EXPECT_EQ(adoptNewText(hostTextToUtf8("\xE9", 6, 1)), "\xC3\xA9");
  EXPECT_EQ(adoptNewText(hostTextToUtf8("\xE9", 6, 0)), "\xE9");
}

TEST(TextConversions, Utf8ToUtf16CopyWidensAndGivesBackMemory) {
  char16_t* emptyText = utf8ToUtf16Copy("");
  EXPECT_EQ(emptyText[0], 0);
  gc::systemDelete(emptyText);
  // Null gives an allocated empty text just as "" does, so the caller can read and release either
  // one in the same way.
  char16_t* empty = utf8ToUtf16Copy(nullptr);
  EXPECT_EQ(empty[0], 0);
  gc::systemDelete(empty);
  // A long leading run below 0xC0 is widened byte by byte.
  std::string text(300, 'a');
  text += "\xC3\xA9";
  char16_t* copy = utf8ToUtf16Copy(text.c_str());
  // The 302 bytes become 301 units because the last two form one character.
  EXPECT_EQ(wideStringLength(copy), 301);
  EXPECT_EQ(copy[300], 0xE9);
  gc::systemDelete(copy);
}

TEST(TextConversions, WideTextHelpers) {
  // A length of -1 reads up to the terminator, while a length of 2 stops before the accented
  // letter.
  EXPECT_TRUE(isAsciiWide(u"abc", -1));
  EXPECT_FALSE(isAsciiWide(u"ab\u00E9", -1));
  EXPECT_TRUE(isAsciiWide(u"ab\u00E9", 2));
  EXPECT_TRUE(isAsciiText(nullptr));
  EXPECT_FALSE(isAsciiText("a\x80"));
  EXPECT_LT(wideCompare(u"ab", u"ac"), 0);
  EXPECT_EQ(wideCompareN(u"abX", u"abY", 2), 0);
  // The limit is longer than both texts, so the comparison has to end at the terminator.
  EXPECT_EQ(wideCompareN(u"a", u"a", 5), 0);
  char16_t to[4];
  EXPECT_EQ(std::u16string(wideCopy(to, u"xyz")), u"xyz");
}

TEST(TextConversions, WideTextBufferGrowsAndKeepsUnits) {
  WideTextBuffer buffer(0);
  // A requested capacity of 0 becomes 1.
  EXPECT_EQ(buffer.capacity(), 1);
  std::u16string expected;
  for (int i = 0; i < 1000; ++i) {
    buffer.appendUnit(static_cast<char16_t>('a' + i % 26));
    expected += static_cast<char16_t>('a' + i % 26);
    // The three-unit append runs at i = 0, 100 and so on up to 900, mixing ten block appends with
    // the 1000 single ones for 1030 units in all.
    if (i % 100 == 0) {
      buffer.append(u"XYZ", 3);
      expected += u"XYZ";
    }
  }
  ASSERT_EQ(std::u16string(buffer.units(), static_cast<size_t>(buffer.count())), expected);
  // Capacity stays strictly above the count, so at least one unit is spare.
  EXPECT_GT(buffer.capacity(), buffer.count());
}

}  // namespace
}  // namespace classic::test
