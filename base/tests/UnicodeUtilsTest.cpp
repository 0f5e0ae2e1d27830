// The UTF-8 / UTF-16 converters: the UTF-16 to UTF-8 table (pairs, lone
// surrogates, the trailing high surrogate), the encoder's lengths at every
// boundary, output capacity, random valid text round-tripped against
// python3's codecs (with its unit counts), and the 8-bit conversions.
#include "base/UnicodeUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"

namespace base::test {
namespace {

std::vector<uint8_t> bytesFromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::u16string unitsFromHex(const std::string& hex) {
  std::u16string units;
  for (size_t i = 0; i + 3 < hex.size(); i += 4) {
    units.push_back(static_cast<char16_t>(std::stoul(hex.substr(i, 4), nullptr, 16)));
  }
  return units;
}

// Both passes of utf16ToUtf8; the count must equal what the writing pass
// produced. Empty with ok false for -1.
struct Utf8Result {
  bool ok;
  std::vector<uint8_t> bytes;
};

Utf8Result toUtf8(const std::u16string& units, bool replaceTrailing = false) {
  const auto count = static_cast<int32_t>(units.size());
  const int32_t needed = utf16ToUtf8(units.data(), count, nullptr, 0, replaceTrailing);
  if (needed < 0) return {false, {}};
  std::vector<uint8_t> out(size_t(needed) + 1, 0xEE);
  const int32_t written = utf16ToUtf8(units.data(), count, out.data(), needed, replaceTrailing);
  EXPECT_EQ(written, needed);
  EXPECT_EQ(out[size_t(needed)], 0xEE) << "wrote past the capacity";
  out.resize(size_t(needed));
  return {true, out};
}

struct Utf16ToUtf8Case {
  const char* name;
  std::u16string units;
  bool ok;
  std::vector<uint8_t> bytes;
};

TEST(UnicodeUtilsTest, Utf16ToUtf8Table) {
  const Utf16ToUtf8Case cases[] = {
      {"Ascii", u"Az", true, {0x41, 0x7A}},
      {"TwoBytes", u"\u00E9\u07FF", true, {0xC3, 0xA9, 0xDF, 0xBF}},
      {"ThreeBytes", u"\u0800\uFFFF", true, {0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF}},
      {"PairIsOneCodePoint", {0xD83D, 0xDE00}, true, {0xF0, 0x9F, 0x98, 0x80}},
      {"LastPair", {0xDBFF, 0xDFFF}, true, {0xF4, 0x8F, 0xBF, 0xBF}},
      // Only the lone high surrogate is replaced; the unit after it is kept.
      {"LoneHighKeepsNextUnit", {0xD83D, 0x0041}, true, {0xEF, 0xBF, 0xBD, 0x41}},
      {"LoneHighBeforeHigh", {0xD83D, 0xD83D, 0xDE00}, true, {0xEF, 0xBF, 0xBD, 0xF0, 0x9F, 0x98, 0x80}},
      {"LoneLow", {0xDC00}, true, {0xEF, 0xBF, 0xBD}},
      {"TrailingHigh", {0x0041, 0xD83D}, false, {}},
      {"Empty", u"", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Utf8Result r = toUtf8(c.units);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.bytes, c.bytes);
  }
  // The lenient form used for copies and the console replaces it instead.
  const Utf8Result lenient = toUtf8({0x0041, 0xD83D}, true);
  EXPECT_TRUE(lenient.ok);
  EXPECT_EQ(lenient.bytes, (std::vector<uint8_t>{0x41, 0xEF, 0xBF, 0xBD}));
}

TEST(UnicodeUtilsTest, OutputTooSmallIsMinusOne) {
  const char16_t units[] = {0x41, 0x20AC};
  uint8_t out[3];
  EXPECT_EQ(utf16ToUtf8(units, 2, out, 3, false), -1) << "needs 4 bytes";
  const uint8_t bytes[] = {0xF0, 0x9F, 0x98, 0x80};
  char16_t wide[2];
  EXPECT_EQ(utf8ToUtf16(bytes, 4, wide, 1, true), -1) << "a pair needs 2 units";
  EXPECT_EQ(utf8ToUtf16(bytes, 4, wide, 2, true), 2);
  EXPECT_EQ(wide[0], 0xD83D);
  EXPECT_EQ(wide[1], 0xDE00);
}

TEST(UnicodeUtilsTest, Utf8EncodeLengthsAtEveryBoundary) {
  struct Case {
    int32_t value;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {0, {0x00}},
      {0x7F, {0x7F}},
      {0x80, {0xC2, 0x80}},
      {0x7FF, {0xDF, 0xBF}},
      {0x800, {0xE0, 0xA0, 0x80}},
      {0xFFFF, {0xEF, 0xBF, 0xBF}},
      {0x10000, {0xF0, 0x90, 0x80, 0x80}},
      {0x1FFFFF, {0xF7, 0xBF, 0xBF, 0xBF}},
      {0x200000, {0xF8, 0x88, 0x80, 0x80, 0x80}},
      {0x3FFFFFF, {0xFB, 0xBF, 0xBF, 0xBF, 0xBF}},
      {0x4000000, {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}},
      {0x7FFFFFFF, {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}},
      {-1, {}},
  };
  for (const auto& c : cases) {
    uint8_t out[6];
    const int32_t n = utf8Encode(c.value, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.bytes) << std::hex << c.value;
  }
}

TEST(UnicodeUtilsTest, Utf16Length) {
  EXPECT_EQ(utf16Length(u""), 0);
  EXPECT_EQ(utf16Length(u"ab\u20AC"), 3);
}

// Random valid text from python3 (all planes, both encodings): decoding the
// UTF-8 gives python's UTF-16 and encoding that gives python's UTF-8.
TEST(UnicodeUtilsTest, RandomTextRoundTripsAgainstPythonCodecs) {
  const auto lines = test::runToolLines("python3 " PLUMO_TEST_SCRIPTS "/unicode_cases.py 20241215");
  int cases = 0;
  for (const std::string& line : lines) {
    const auto fields = test::splitFields(line);
    if (fields[0] != "text") continue;
    ++cases;
    const std::vector<uint8_t> utf8 = bytesFromHex(fields[1]);
    const std::u16string utf16 = unitsFromHex(fields[2]);
    const auto bytes = static_cast<int32_t>(utf8.size());
    for (bool strict : {true, false}) {
      const int32_t needed = utf8ToUtf16(utf8.data(), bytes, nullptr, 0, strict);
      ASSERT_EQ(needed, static_cast<int32_t>(utf16.size())) << line;
      std::u16string decoded(size_t(needed), u'\0');
      ASSERT_EQ(utf8ToUtf16(utf8.data(), bytes, decoded.data(), needed, strict), needed);
      ASSERT_EQ(decoded, utf16) << line;
    }
    const Utf8Result encoded = toUtf8(utf16);
    ASSERT_TRUE(encoded.ok) << line;
    ASSERT_EQ(encoded.bytes, utf8) << line;
    // The unit counts by kind agree with python's UTF-16.
    const Utf8UnitCounts counts = countUtf8Units(utf8.data(), bytes, true);
    ASSERT_TRUE(counts.valid) << line;
    int32_t expected[4] = {};  // ascii, latin1, wide, pair halves
    for (char16_t u : utf16) {
      ++expected[u < 0x80 ? 0 : u < 0x100 ? 1 : isHighSurrogate(u) || isLowSurrogate(u) ? 3 : 2];
    }
    EXPECT_EQ(counts.ascii, expected[0]) << line;
    EXPECT_EQ(counts.latin1, expected[1]) << line;
    EXPECT_EQ(counts.wide, expected[2]) << line;
    EXPECT_EQ(2 * counts.pairs, expected[3]) << line;
  }
  EXPECT_EQ(cases, 400);
}

// The 8-bit paths: Latin-1 to UTF-8 (both passes), UTF-8 to Latin-1 with
// loose bytes taken as they are, and the widening and narrowing copies.
TEST(UnicodeUtilsTest, EightBitConversions) {
  const uint8_t latin1[] = {'a', 0x7F, 0x80, 0xE9, 0xFF};
  EXPECT_EQ(latin1ToUtf8(latin1, 5, nullptr, 0), 8);
  uint8_t utf8[8];
  EXPECT_EQ(latin1ToUtf8(latin1, 5, utf8, 8), 8);
  EXPECT_EQ(std::vector<uint8_t>(utf8, utf8 + 8),
            (std::vector<uint8_t>{'a', 0x7F, 0xC2, 0x80, 0xC3, 0xA9, 0xC3, 0xBF}));
  // Too small an output is refused before a byte lands beyond it, also when
  // only the second byte of a unit would not fit.
  for (int64_t capacity : {0, 3, 5, 7}) {
    uint8_t guarded[9];
    std::memset(guarded, 0xEE, sizeof guarded);
    EXPECT_EQ(latin1ToUtf8(latin1, 5, guarded, capacity), -1) << capacity;
    EXPECT_TRUE(std::all_of(guarded + capacity, guarded + 9, [](uint8_t b) { return b == 0xEE; }))
        << capacity;
  }
  uint8_t back[8];
  EXPECT_EQ(utf8ToLatin1(utf8, 8, back), 5);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 5), std::vector<uint8_t>(latin1, latin1 + 5));

  // A stray continuation byte and a truncated lead are Latin-1 units of
  // their own outside strict mode, and invalidate the text in strict mode.
  const uint8_t loose[] = {0x80, 'x', 0xC3};
  const Utf8UnitCounts counts = countUtf8Units(loose, 3, false);
  EXPECT_TRUE(counts.valid);
  EXPECT_EQ(counts.ascii, 1);
  EXPECT_EQ(counts.latin1, 2);
  EXPECT_FALSE(counts.needs16());
  EXPECT_FALSE(countUtf8Units(loose, 3, true).valid);
  EXPECT_EQ(utf8ToLatin1(loose, 3, back), 3);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 3), std::vector<uint8_t>(loose, loose + 3));
  const uint8_t euro[] = {0xE2, 0x82, 0xAC};
  EXPECT_TRUE(countUtf8Units(euro, 3, true).needs16());

  char16_t wide[5];
  widenLatin1(latin1, 5, wide);
  EXPECT_EQ(std::u16string(wide, 5), (std::u16string{u'a', 0x7F, 0x80, 0xE9, 0xFF}));
  const char16_t units[] = {0x41, 0x1E9, 0xFFFF};
  uint8_t narrow[3];
  narrowToLatin1(units, 3, narrow);
  EXPECT_EQ(std::vector<uint8_t>(narrow, narrow + 3), (std::vector<uint8_t>{0x41, 0xE9, 0xFF}));
}

}  // namespace
}  // namespace base::test
