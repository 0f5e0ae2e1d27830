// The character format: name storage by movie version and its cuts, the
// target cut, equality rules, copying, and the heights of point sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "textfields/tests/TextFieldFakes.h"

namespace text::test {
namespace {

// Exercises a character format on its own, with no device or movie: each test builds a
// ZVECharFormat on the stack, calls its setters and reads the fields back. The rules under test
// meet in the cached metrics, where -1 means not computed and a flag bit tells whether they hold.
// Equality and point sizes run from case tables. textOf turns a null string into an empty one, so
// an unset field compares like any other.
std::string textOf(const player::PlumoString& s) { return s.c_str() ? s.c_str() : ""; }

TEST(ECharFormat, ConstructsEmptyBlackWithUnknownMetrics) {
  ZVECharFormat f;
  EXPECT_EQ(f.color.word(), 0xFF000000u);
  EXPECT_EQ(f.height, -1);
  EXPECT_EQ(f.flags, 0u);
  EXPECT_EQ(f.target[0], 0);
  EXPECT_EQ(f.ascent, -1);
  EXPECT_EQ(f.descent, -1);
  EXPECT_EQ(f.midHeight, -1);
}

TEST(ECharFormat, StoresTheNameByVersionCutTo128Bytes) {
  ZVECharFormat f;
  const std::string longName(200, 'n');
  f.setFontName(longName.c_str(), 5);
  EXPECT_EQ(textOf(f.fontNameAnsi), std::string(128, 'n'));
  EXPECT_EQ(textOf(f.fontNameUtf8), "");
  // Setting a name under the other kind of version must empty the first field, so that one name is
  // held at a time.
  f.setFontName("Verdana", 6);
  EXPECT_EQ(textOf(f.fontNameAnsi), "");
  EXPECT_EQ(textOf(f.fontNameUtf8), "Verdana");
  // 127 ASCII bytes and a two-byte character across the cut: the character goes whole.
  const std::string split = std::string(127, 'a') + "\xC3\xA9" + "zz";
  f.setFontName(split.c_str(), 8);
  EXPECT_EQ(textOf(f.fontNameUtf8), std::string(127, 'a'));
  // Version 5 names are code-page bytes: the cut is by bytes.
  f.setFontName(split.c_str(), 5);
  // Byte 128 is 0xC3, the first half of the two-byte character, and it stays here on its own.
  EXPECT_EQ(textOf(f.fontNameAnsi), std::string(127, 'a') + "\xC3");
}

TEST(ECharFormat, SettersInvalidateTheCachedMetrics) {
  ZVECharFormat f;
  // Primes the metrics and their bit before each setter, since a setter has to be seen clearing
  // values that were really there.
  const auto cached = [&] {
    f.ascent = f.descent = f.midHeight = 5;
    f.flags |= kFormatMetricsCached;
  };
  cached();
  f.setFontName("A", 8);
  EXPECT_EQ(f.ascent, -1);
  EXPECT_FALSE(f.flags & kFormatMetricsCached);
  cached();
  f.setURL("http://x", true);
  EXPECT_EQ(f.midHeight, -1);
  cached();
  f.setTarget("_blank");
  EXPECT_EQ(f.descent, -1);
  EXPECT_FALSE(f.flags & kFormatMetricsCached);
}

TEST(ECharFormat, CutsTargetsAndShortUrls) {
  ZVECharFormat f;
  const std::string target(40, 't');
  f.setTarget(target.c_str());
  EXPECT_EQ(std::string(f.target), std::string(31, 't'));
  // 31 characters and the terminator fill indexes 0 to 31.
  EXPECT_EQ(f.target[31], 0);
  const std::string url(300, 'u');
  f.setURL(url.c_str(), false);
  // The second argument lifts the limit: with false 300 characters are cut to 128, with true all
  // are kept.
  EXPECT_EQ(f.url.length(), 128);
  f.setURL(url.c_str(), true);
  EXPECT_EQ(f.url.length(), 300);
}

TEST(ECharFormat, EqualityRules) {
  struct Case {
    const char* name;
    void (*change)(ECharFormat&);
    bool equal;
  } cases[] = {
      {"target case", [](ECharFormat& f) { f.setTarget("_BLANK"); }, true},
      {"url case", [](ECharFormat& f) { f.setURL("HTTP://A", true); }, false},
      {"cache bit", [](ECharFormat& f) { f.flags |= kFormatMetricsCached; }, true},
      {"cached metrics", [](ECharFormat& f) { f.ascent = 99, f.descent = 3, f.midHeight = 51; }, true},
      {"bold", [](ECharFormat& f) { f.flags |= kFormatBold; }, false},
      {"height", [](ECharFormat& f) { f.height = -260; }, false},
      {"colour", [](ECharFormat& f) { f.color = player::SRGB::fromWord(0xFF000001u); }, false},
      {"letter spacing", [](ECharFormat& f) { f.letterSpacing = 20; }, false},
      {"extra text", [](ECharFormat& f) { f.extraText.assignText("x"); }, false},
      {"name", [](ECharFormat& f) { f.setFontName("Arial", 8); }, false},
      {"name kind", [](ECharFormat& f) { f.setFontName("Times", 5); }, false},
  };
  // Both formats start out the same and only b is changed. The "name kind" case sets the same text
  // under version 5, which moves it to the other name field and so makes the formats differ.
  for (const Case& c : cases) {
    ZVECharFormat a, b;
    for (ECharFormat* f : {static_cast<ECharFormat*>(&a), static_cast<ECharFormat*>(&b)}) {
      f->setAll("Times", -240, kFormatKerning, player::SRGB::fromWord(0xFF000000u), 8);
      f->setTarget("_blank");
      f->setURL("http://a", true);
    }
    c.change(b);
    EXPECT_EQ(a.equals(b), c.equal) << c.name;
    // Asked both ways round, as equality must not depend on which side was changed.
    EXPECT_EQ(b.equals(a), c.equal) << c.name;
  }
}

TEST(ECharFormat, AssignCopiesEverythingAndSetAllResets) {
  ZVECharFormat a;
  a.setAll("Times New Roman", -240, kFormatItalic | kFormatMetricsCached, player::SRGB::fromWord(0xFF123456u),
           7);
  a.setTarget("_top");
  a.setURL("u", true);
  a.extraText.assignText("extra");
  a.letterSpacing = 40;
  // The metrics and their bit are set last because setTarget and setURL above reset them.
  a.ascent = 10, a.descent = 4, a.midHeight = 7;
  a.flags |= kFormatMetricsCached;
  ZVECharFormat b(a);
  EXPECT_TRUE(b.equals(a));
  EXPECT_EQ(b.ascent, 10);
  EXPECT_EQ(b.midHeight, 7);
  EXPECT_TRUE(b.flags & kFormatMetricsCached);
  EXPECT_EQ(textOf(b.extraText), "extra");
  // Copying a format onto itself must not release its strings before reading them.
  b.assign(b);
  EXPECT_EQ(textOf(b.fontNameUtf8), "Times New Roman");
  b.setAll("Arial", -100, kFormatMetricsCached, player::SRGB::fromWord(0xFF00FF00u), 8);
  EXPECT_EQ(b.flags, kFormatMetricsCached);  // as given, cache bit included
  EXPECT_EQ(b.ascent, -1);
  EXPECT_EQ(b.target[0], 0);
  EXPECT_EQ(textOf(b.url), "");
  EXPECT_EQ(textOf(b.extraText), "");
  EXPECT_EQ(b.letterSpacing, 40);  // setAll leaves the spacing
}

TEST(ECharFormat, PointSizesBecomeClampedNegatedTwips) {
  struct Case {
    int32_t points, height;
  } cases[] = {{0, -20}, {1, -20}, {12, -240}, {127, -2540}, {200, -2540}, {-5, -20}};
  // Points are held to 1 to 127, then multiplied by -20: 200 becomes 127 and gives -2540, while 0
  // and -5 become 1 and give -20.
  for (const Case& c : cases) EXPECT_EQ(formatHeightForPoints(c.points), c.height) << c.points;
  EXPECT_EQ(twipsForPoints(1.5), 30);
  // -0.26 x 20 is -5.2, which becomes -5.
  EXPECT_EQ(twipsForPoints(-0.26), -5);
}

}  // namespace
}  // namespace text::test
