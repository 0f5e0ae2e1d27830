// The text format record: the constructor's unset record, the setters'
// cuts and names, the conversions into an engine format (clamps,
// saturation, the version rules of links; halves rounded as python3's
// round does), the common format of ranges of fields built line by line,
// a seeded random round trip through ranges and through the format for
// new text, and the application over lines with the relayout of each
// movie version.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>

#include "base/tests/ExternalTool.h"
#include "classic/values/ClassicPlayerNames.h"
#include "classic/values/StringRep16.h"
#include "gc/alloc/SystemMemory.h"
#include "textfields/TextFormatRecord.h"
#include "textfields/tests/RichEditFakes.h"

namespace text::test {
namespace {

std::string utf8(classic::StringRep16* s) {
  char* text = s->toUtf8Copy();
  std::string out = text ? text : "";
  gc::systemDelete(text);
  return out;
}

class TextFormatRecordTest : public FieldTest {
 protected:
  void SetUp() override {
    FieldTest::SetUp();
    // The names are built with the collector, so they have to come after the base SetUp, and
    // TearDown drops them before the base takes its own things down.
    names = std::make_unique<classic::ClassicPlayerNames>(gc);
  }
  void TearDown() override {
    names.reset();
    FieldTest::TearDown();
  }

  TextFormatRecord* record() { return TextFormatRecord::create(*names); }
  classic::StringRep16* str(const char* text) { return classic::newStringRep16(*names, text, 10); }

  // A measuring field of the version whose lines hold the texts.
  RichEdit* field(int32_t version, const std::vector<std::u16string>& texts) {
    movie.version = uint8_t(version);
    host.raster.version = version;
    RichEdit* f = measuring(&movie);
    setLines(f, texts);
    return f;
  }
  // Pooled copies of a format: height (negated twips) and colour word.
  static int32_t charFormat(RichEdit* f, int32_t height, uint32_t color, const char* font = "Serif") {
    // The font name is set for the field's own version, since a format keeps names for version 5
    // and below apart from later ones. A format equal to one already in the pool gives back that
    // one's index.
    ZVECharFormat format;
    format.setFontName(font, f->movieVersion());
    format.height = height;
    format.color = player::SRGB::fromWord(color);
    return f->findOrAddCharFormat(format);
  }
  static int32_t paraFormat(RichEdit* f, int32_t leftMargin) {
    EParaFormat para;
    para.leftMargin = leftMargin;
    return f->findOrAddParaFormat(para);
  }
  // Every character from pos on (count of them) takes the indexes (-1 keeps one).
  static void setFormats(RichEdit* f, int32_t pos, int32_t count, int32_t charIndex, int32_t paraIndex) {
    // Positions count through the whole text, line ends included, so each is turned into a line
    // and an offset. The indexes are written straight into the characters: nothing is laid out
    // again, and an index outside the pool is stored as it is.
    for (int32_t p = pos; p < pos + count; ++p) {
      int32_t line, offset;
      f->posToLine(p, &line, &offset);
      EChar& c = f->text().line(line).chars[size_t(offset)];
      if (charIndex >= 0) c.charFormat = uint16_t(charIndex);
      if (paraIndex >= 0) c.paraFormat = uint16_t(paraIndex);
    }
  }
  static const EChar& charAt(RichEdit* f, int32_t pos) {
    int32_t line, offset;
    f->posToLine(pos, &line, &offset);
    return f->text().line(line).chars[size_t(offset)];
  }
  static std::vector<std::u16string> lineTexts(RichEdit* f) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < f->lineCount(); ++i) {
      std::u16string text;
      f->getLineText(i, &text);
      out.push_back(text);
    }
    return out;
  }

  std::unique_ptr<classic::ClassicPlayerNames> names;
  player::test::FakeSeams fakes;
  player::ScriptPlayer movie{fakes.seams()};
};

TEST_F(TextFormatRecordTest, AFreshRecordIsAllUnsetAndBlock) {
  TextFormatRecord* r = record();
  EXPECT_EQ(r->setMask, 0u);
  EXPECT_EQ(r->display, kDisplayBlock);
  EXPECT_EQ(r->tabStopCount, 0);
  EXPECT_EQ(r->tabStops, nullptr);
  EXPECT_EQ(r->font(), names->emptyString());
  EXPECT_EQ(r->url(), names->emptyString());
  EXPECT_EQ(r->target(), names->emptyString());
  // Nothing present: applying changes no field of a format.
  ZVECharFormat format;
  format.setFontName("Keep", 10);
  format.height = -240;
  format.setURL("u", true);
  r->applyToCharFormat(&format, 10);
  EXPECT_STREQ(format.fontNameUtf8.c_str(), "Keep");
  EXPECT_EQ(format.height, -240);
  EXPECT_STREQ(format.url.c_str(), "u");
}

TEST_F(TextFormatRecordTest, FontNamesStopAtMarkupAndAreCut) {
  const std::u16string eighty(80, u'a');
  // A name ends before the first tab, double quote, backslash, angle bracket or 0x7F, and after 64
  // characters at the latest, so 80 letters come out as 64. Letters beyond ASCII pass: U+00E9
  // becomes the two bytes C3 A9.
  struct Case {
    std::u16string in;
    std::string out;
  } cases[] = {
      {u"Arial<b", "Arial"},
      {eighty, std::string(64, 'a')},
      {u"A\"b", "A"},
      {u"Tab\tX", "Tab"},
      {u"x\\y", "x"},
      {u"del\x7F", "del"},
      {u"<b>", ""},
      {u"Gill Sans>", "Gill Sans"},
      {u"\u00e9t\u00e9", "\xc3\xa9t\xc3\xa9"},
  };
  for (const Case& c : cases) {
    TextFormatRecord* r = record();
    r->setFontName(c.in.c_str(), 10);
    EXPECT_TRUE(r->has(kTextFormatFont));
    EXPECT_EQ(utf8(r->font()), c.out);
  }
  TextFormatRecord* r = record();
  r->setFontName(nullptr, 10);
  EXPECT_TRUE(r->has(kTextFormatFont));
  EXPECT_EQ(r->font(), names->emptyString());
}

TEST_F(TextFormatRecordTest, AlignmentNamesIgnoreCaseAndOthersChangeNothing) {
  struct Case {
    const char* text;
    int32_t align;
    bool set;
  } cases[] = {{"CENTER", 2, true},  {"left", 0, true}, {"Right", 1, true},  {"jUsTiFy", 3, true},
               {"middle", 7, false}, {"", 7, false},    {nullptr, 7, false}, {"centre", 7, false}};
  for (const Case& c : cases) {
    TextFormatRecord* r = record();
    // 7 is none of the four alignments, so a value left alone can be told from left, which is 0.
    // An unknown, empty or null name changes neither the value nor the bit.
    r->align = 7;
    r->setAlignFromText(c.text);
    EXPECT_EQ(r->align, c.align) << (c.text ? c.text : "null");
    EXPECT_EQ(r->has(kTextFormatAlign), c.set);
  }
}

TEST_F(TextFormatRecordTest, TabStopsAreCopiedAndTheBitSetEvenWhenEmpty) {
  TextFormatRecord* r = record();
  int32_t stops[] = {10, 20, 35};
  r->setTabStops(stops, 3);
  // The caller's array changes after the call and stop 0 still reads 10, so the record holds a
  // copy. The 99 stays in the array and turns up in the last case.
  stops[0] = 99;
  ASSERT_EQ(r->tabStopCount, 3);
  EXPECT_EQ(r->tabStops[0], 10);
  r->setTabStops(stops, -1);
  EXPECT_EQ(r->tabStopCount, 0);
  EXPECT_TRUE(r->has(kTextFormatTabStops));
  r->setTabStops(nullptr, 4);
  EXPECT_EQ(r->tabStopCount, 0);
  r->setTabStops(stops, 2);
  EParaFormat para;
  para.setTabStops(std::vector<int32_t>{1}.data(), 1);
  r->applyToParaFormat(&para);
  EXPECT_EQ(para.tabStops, (std::vector<int32_t>{99, 20}));
}

TEST_F(TextFormatRecordTest, ApplyingConvertsClampsAndSaturates) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Points are held between 1 and 127 and then stored as negated twips: 200 becomes 127, times -20
  // is -2540; 0 and -3 become 1, so -20. Clamping first keeps INT32_MAX from overflowing the
  // product.
  struct SizeCase {
    int32_t points, height;
  } sizes[] = {{200, -2540}, {0, -20},           {-3, -20},       {12, -240},
               {127, -2540}, {INT32_MAX, -2540}, {INT32_MIN, -20}};
  for (const SizeCase& c : sizes) {
    TextFormatRecord* r = record();
    r->size = c.points;
    r->setMask = kTextFormatSize;
    ZVECharFormat format;
    // A metric is planted so the test sees it reset: metrics measured for the old height do not
    // hold for the new one.
    format.ascent = 5;
    r->applyToCharFormat(&format, 10);
    EXPECT_EQ(format.height, c.height) << c.points;
    EXPECT_EQ(format.ascent, ECharFormat::kNoMetric);
  }
  // Pixels times 20, rounded: 0.52 gives 10.4 and so 10. NaN becomes 0 and what lies beyond 32
  // bits stops at the nearest limit, since converting such a double straight to an integer is
  // undefined.
  struct SpacingCase {
    double pixels;
    int32_t twips;
  } spacings[] = {{0.52, 10},        {-0.52, -10},       {nan, 0}, {inf, INT32_MAX},
                  {-inf, INT32_MIN}, {1e300, INT32_MAX}, {3, 60}};
  for (const SpacingCase& c : spacings) {
    TextFormatRecord* r = record();
    r->letterSpacing = c.pixels;
    r->setMask = kTextFormatLetterSpacing;
    ZVECharFormat format;
    r->applyToCharFormat(&format, 10);
    EXPECT_EQ(format.letterSpacing, c.twips) << c.pixels;
  }
  TextFormatRecord* r = record();
  r->color = 0x12345678;
  r->bold = 1;
  r->italic = 0;
  r->kerning = 1;
  r->setMask = kTextFormatColor | kTextFormatBold | kTextFormatItalic | kTextFormatKerning;
  ZVECharFormat format;
  format.flags = kFormatItalic | kFormatUnderline;
  r->applyToCharFormat(&format, 10);
  EXPECT_EQ(format.color.word(), 0xFF345678u);
  EXPECT_EQ(format.flags, kFormatBold | kFormatUnderline | kFormatKerning);

  // 107374183 is the smallest pixel count that overflows: times 20 it is 2147483660, above
  // INT32_MAX by 13, while 107374182 would still fit. Unlike the size, margins keep their sign.
  struct MarginCase {
    int32_t pixels, twips;
  } margins[] = {{5, 100}, {-3, -60}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}, {107374183, INT32_MAX}};
  for (const MarginCase& c : margins) {
    TextFormatRecord* m = record();
    m->leftMargin = m->rightMargin = m->indent = m->leading = m->blockIndent = c.pixels;
    m->setMask = kTextFormatParaBits & ~(kTextFormatTabStops | kTextFormatAlign | kTextFormatBullet);
    EParaFormat para;
    para.align = kAlignRight;
    m->applyToParaFormat(&para);
    EXPECT_EQ(para.leftMargin, c.twips) << c.pixels;
    EXPECT_EQ(para.blockIndent, c.twips);
    EXPECT_EQ(para.leading, c.twips);
    EXPECT_EQ(para.align, kAlignRight);  // absent
  }
}

TEST_F(TextFormatRecordTest, LetterSpacingHalvesRoundAsPythonDoes) {
  // x times 20 is m + 0.5, a half each time, and round takes halves to the even neighbour: 0.025
  // gives 0.5 and 0, 0.075 gives 1.5 and 2. repr prints enough digits for the same double to be
  // read back. The script sits in single quotes for the shell, so it must not contain one.
  const std::string script =
      "for m in range(-12, 13):\n"
      "    x = (2 * m + 1) / 40\n"
      "    print(repr(x), round(x * 20))\n";
  int rows = 0;
  for (const std::string& row : base::test::runToolLines("python3 -c '" + script + "'")) {
    std::istringstream in(row);
    double pixels;
    int32_t twips;
    in >> pixels >> twips;
    TextFormatRecord* r = record();
    r->letterSpacing = pixels;
    r->setMask = kTextFormatLetterSpacing;
    ZVECharFormat format;
    r->applyToCharFormat(&format, 10);
    EXPECT_EQ(format.letterSpacing, twips) << row;
    ++rows;
  }
  // range(-12, 13) yields 25 values; without this count a tool that printed nothing would leave
  // the test passing.
  EXPECT_EQ(rows, 25);
}

TEST_F(TextFormatRecordTest, FontsLinksAndTargetsFollowTheVersion) {
  const std::string longUrl(200, 'u');
  // A null expectUrl stands for the long link, checked by its length below. The format starts with
  // old in both places, so a case can show whether an empty string replaced it or was passed over.
  struct Case {
    int32_t version;
    const char* url;  // the record's link
    const char* expectUrl;
    const char* expectTarget;
  } cases[] = {
      {7, longUrl.c_str(), nullptr, "_blank"},  // cut to 128
      {8, longUrl.c_str(), nullptr, "_blank"},  // kept whole
      {7, "", "", ""},                          // empty stored from 7
      {6, "", "old", "old"},                    // left before 7
  };
  for (const Case& c : cases) {
    TextFormatRecord* r = record();
    r->setUrl(str(c.url));
    r->setTarget(str(*c.url ? "_blank" : ""));
    r->setFont(str("Arial"));
    r->setMask = kTextFormatUrl | kTextFormatTarget | kTextFormatFont;
    ZVECharFormat format;
    format.setURL("old", true);
    format.setTarget("old");
    r->applyToCharFormat(&format, c.version);
    if (c.expectUrl) {
      EXPECT_STREQ(format.url.c_str(), c.expectUrl) << c.version;
    } else {
      EXPECT_EQ(std::string(format.url.c_str()), longUrl.substr(0, c.version > 7 ? 200 : 128)) << c.version;
    }
    EXPECT_STREQ(format.target, c.expectTarget) << c.version;
    const bool ansi = c.version <= 5;
    EXPECT_STREQ((ansi ? format.fontNameAnsi : format.fontNameUtf8).c_str(), "Arial");
  }
  // An empty font name leaves the format's name; version 5 names are code-page text.
  TextFormatRecord* r = record();
  r->setMask = kTextFormatFont;
  ZVECharFormat format;
  format.setFontName("Kept", 10);
  r->applyToCharFormat(&format, 10);
  EXPECT_STREQ(format.fontNameUtf8.c_str(), "Kept");
  // In version 5 the letter U+00E9 must arrive as the one byte E9; UTF-8 would make it C3 A9.
  // Setting, applying and reading back all pass the same version.
  const char16_t latin[] = {u'C', 0xE9, 0};
  r->setFontName(latin, 5);
  r->applyToCharFormat(&format, 5);
  EXPECT_STREQ(format.fontNameAnsi.c_str(), "C\xE9");
  // And read back from a version-5 format as the same code-page string.
  TextFormatRecord* back = record();
  back->setFromCharFormat(format, 5);
  EXPECT_TRUE(classic::StringRep16::equals(back->font(), r->font()));
}

TEST_F(TextFormatRecordTest, ReadingAFormatConvertsToPointsAndPixels) {
  ZVECharFormat format;
  format.setFontName("Mono", 10);
  format.color = player::SRGB::fromWord(0x80ABCDEFu);
  format.flags = kFormatBold | kFormatUnderline | kFormatKerning | kFormatMetricsCached;
  format.letterSpacing = -30;
  format.setURL("http://a", true);
  format.setTarget("_top");
  // Negative heights are twips, divided by 20 and cut: -250 is 12.5 and reads 12. Positive ones
  // are divided by 10, so 120 and 125 read 12 too. INT32_MIN has no positive int32_t counterpart,
  // yet must give 107374182, which is 2147483648 / 20 cut.
  struct Case {
    int32_t height, points;
  } heights[] = {{-240, 12}, {-250, 12}, {120, 12}, {125, 12}, {0, 0}, {INT32_MIN, 107374182}};
  for (const Case& c : heights) {
    format.height = c.height;
    TextFormatRecord* r = record();
    r->setFromCharFormat(format, 10);
    EXPECT_EQ(r->setMask, uint32_t(kTextFormatCharBits));
    EXPECT_EQ(r->size, c.points) << c.height;
    EXPECT_EQ(r->color, 0xABCDEFu);
    EXPECT_EQ(r->bold, 1);
    EXPECT_EQ(r->italic, 0);
    EXPECT_EQ(r->underline, 1);
    EXPECT_EQ(r->kerning, 1);
    EXPECT_EQ(r->letterSpacing, -1.5);
    EXPECT_EQ(utf8(r->font()), "Mono");
    EXPECT_EQ(utf8(r->url()), "http://a");
    EXPECT_EQ(utf8(r->target()), "_top");
  }
  EParaFormat para;
  para.align = kAlignJustify;
  // Division by 20 cuts toward zero: 119 gives 5, and -41 gives -2 where rounding down would give
  // -3.
  para.leftMargin = 119;
  para.rightMargin = -41;
  para.indent = 40;
  para.leading = 20;
  para.blockIndent = 60;
  para.bullet = true;
  para.setTabStops(std::vector<int32_t>{4, 8}.data(), 2);
  TextFormatRecord* r = record();
  r->setFromParaFormat(para);
  EXPECT_EQ(r->setMask, uint32_t(kTextFormatParaBits));
  EXPECT_EQ(r->align, 3);
  EXPECT_EQ(r->leftMargin, 5);
  EXPECT_EQ(r->rightMargin, -2);
  EXPECT_EQ(r->indent, 2);
  EXPECT_EQ(r->leading, 1);
  EXPECT_EQ(r->blockIndent, 3);
  EXPECT_EQ(r->bullet, 1);
  EXPECT_EQ(std::vector<int32_t>(r->tabStopList().begin(), r->tabStopList().end()),
            (std::vector<int32_t>{4, 8}));
}

TEST_F(TextFormatRecordTest, ARangeKeepsWhatIsCommonAndClampsItsEnds) {
  RichEdit* f = field(10, {u"abc\r", u"defg\r", u"hi"});  // 11 characters
  const int32_t small = charFormat(f, -240, 0xFF112233u);
  const int32_t large = charFormat(f, -360, 0xFF112233u);
  const int32_t at100 = paraFormat(f, 100);
  const int32_t at120 = paraFormat(f, 120);
  setFormats(f, 0, 11, small, at100);
  // The -1 keeps the other index: positions 4 to 8 get the large size at margin 100, then 9 and 10
  // get margin 120 at the small size.
  setFormats(f, 4, 5, large, -1);
  setFormats(f, 9, 2, -1, at120);
  // A range runs from begin up to but not including end. Where its characters disagree on a
  // property the bit stays clear. 0 to 9 mixes 12 and 18 points but keeps one margin, 100 / 20 =
  // 5; 9 to 500 is cut to 9 to 11, where 120 twips read 6.
  struct Case {
    int32_t begin, end;
    bool sizeSet;
    int32_t size;
    bool marginSet;
    int32_t margin;
  } cases[] = {
      {0, 9, false, 0, true, 5},    // two paragraphs at 100 twips, two sizes
      {4, 9, true, 18, true, 5},    // the large run alone
      {0, 11, false, 0, false, 0},  // 100 and 120 twips
      {-5, 3, true, 12, true, 5},   // begin below 0 taken as 0
      {9, 500, true, 12, true, 6},  // end past the length
      {10, 12, true, 12, true, 6}, {INT32_MIN, INT32_MAX, false, 0, false, 0},
  };
  for (const Case& c : cases) {
    TextFormatRecord* r = record();
    r->setFromRange(f, c.begin, c.end);
    EXPECT_EQ(r->has(kTextFormatSize), c.sizeSet) << c.begin << ".." << c.end;
    if (c.sizeSet) {
      EXPECT_EQ(r->size, c.size);
    }
    EXPECT_EQ(r->has(kTextFormatLeftMargin), c.marginSet) << c.begin << ".." << c.end;
    if (c.marginSet) {
      EXPECT_EQ(r->leftMargin, c.margin);
    }
    EXPECT_TRUE(r->has(kTextFormatFont | kTextFormatColor | kTextFormatAlign | kTextFormatTabStops));
    EXPECT_EQ(utf8(r->font()), "Serif");
    EXPECT_EQ(r->color, 0x112233u);
  }
  // Empty or reversed ranges leave the record as it was.
  for (auto [begin, end] : {std::pair{5, 2}, {3, 3}, {11, 20}, {-9, -1}, {20, 30}}) {
    TextFormatRecord* r = record();
    r->setFromRange(f, begin, end);
    EXPECT_EQ(r->setMask, 0u) << begin << ".." << end;
    r->bold = 1;
    r->setMask = kTextFormatBold;
    r->applyToRange(f, begin, end);
    // Still 2 formats: applying to an empty range adds no bold twin to the pool. The pairs 11 to
    // 20 and -9 to -1 become empty once cut to the text, whose length is 11.
    EXPECT_EQ(f->charFormatCount(), 2);
  }
  // A stale index reads as the format for new text.
  setFormats(f, 0, 1, 999, 999);
  TextFormatRecord* r = record();
  r->setFromRange(f, 0, 1);
  // The pool has no index 999, so the default format answers; its height of -1 is a twentieth of a
  // point and reads 0.
  EXPECT_EQ(f->defaultCharFormat()->height, -1);
  EXPECT_EQ(r->size, 0);
}

// A seeded random record: each property present with probability one half,
// with values that survive the unit conversions exactly.
TextFormatRecord* randomRecord(std::mt19937& rng, TextFormatRecord* r) {
  const auto pick = [&](int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(rng);
  };
  const auto coin = [&] { return pick(0, 1) == 1; };
  const auto text = [&](int32_t low, int32_t high) {
    std::u16string out(size_t(pick(low, high)), u'a');
    for (char16_t& c : out) c = char16_t(pick('a', 'z'));
    return out;
  };
  uint32_t mask = 0;
  // Walks the bits one by one up to letter spacing. 0x10000 is skipped without a draw, so it is
  // never in the mask.
  for (uint32_t bit = 1; bit <= kTextFormatLetterSpacing; bit <<= 1) {
    if (bit != 0x10000 && coin()) mask |= bit;
  }
  // The name has at least 1 letter because applying an empty font name keeps the format's own, and
  // at most 20, below the cut at 64. The link stays at 100 or less, below version 7's cut at 128.
  r->setFontName(text(1, 20).c_str(), 10);
  r->setUrl(classic::newStringRep16FromWide(*r->player(), text(0, 100).c_str(), -1, 10));
  r->setTarget(classic::newStringRep16FromWide(*r->player(), text(0, 20).c_str(), -1, 10));
  r->size = pick(1, 127);
  r->color = uint32_t(rng());
  r->bold = uint8_t(coin());
  r->italic = uint8_t(coin());
  r->underline = uint8_t(coin());
  r->kerning = uint8_t(coin());
  // Whole twentieths of a pixel are whole twips: 37 / 20.0 is 1.85, applied as 37 twips and read
  // back as the same double.
  r->letterSpacing = pick(-200, 200) / 20.0;
  r->align = pick(0, 3);
  r->leftMargin = pick(0, 500);
  r->rightMargin = pick(0, 500);
  r->indent = pick(-100, 100);
  r->leading = pick(-10, 50);
  r->blockIndent = pick(0, 100);
  r->bullet = uint8_t(coin());
  std::vector<int32_t> stops(size_t(pick(0, 4)));
  for (int32_t& stop : stops) stop = pick(0, 400);
  r->setTabStops(stops.data(), int32_t(stops.size()));
  // Assigned last, because the setters above turn on bits of their own and the drawn mask has to
  // replace them.
  r->setMask = mask;
  return r;
}

// Every property present in `applied` is present in `read` with its value.
void expectPresentPropertiesKept(const TextFormatRecord* applied, const TextFormatRecord* read, int round) {
  // The check runs one way: properties absent from applied may well be present in read, when the
  // range agrees on them. A value is compared once its bit is known to be set, since without it
  // the value means nothing.
  const auto kept = [&](uint32_t bit, auto expected, auto actual) {
    if (!applied->has(bit)) return;
    EXPECT_TRUE(read->has(bit)) << std::hex << bit << " round " << std::dec << round;
    if (read->has(bit)) {
      EXPECT_EQ(actual, expected) << std::hex << bit << " round " << std::dec << round;
    }
  };
  using classic::StringRep16;
  kept(kTextFormatFont, true, StringRep16::equals(applied->font(), read->font()));
  kept(kTextFormatUrl, true, StringRep16::equals(applied->url(), read->url()));
  kept(kTextFormatTarget, true, StringRep16::equals(applied->target(), read->target()));
  kept(kTextFormatSize, applied->size, read->size);
  kept(kTextFormatColor, applied->color & 0xFFFFFFu, read->color);
  kept(kTextFormatBold, applied->bold, read->bold);
  kept(kTextFormatItalic, applied->italic, read->italic);
  kept(kTextFormatUnderline, applied->underline, read->underline);
  kept(kTextFormatKerning, applied->kerning, read->kerning);
  kept(kTextFormatLetterSpacing, applied->letterSpacing, read->letterSpacing);
  kept(kTextFormatAlign, applied->align, read->align);
  kept(kTextFormatLeftMargin, applied->leftMargin, read->leftMargin);
  kept(kTextFormatRightMargin, applied->rightMargin, read->rightMargin);
  kept(kTextFormatIndent, applied->indent, read->indent);
  kept(kTextFormatLeading, applied->leading, read->leading);
  kept(kTextFormatBlockIndent, applied->blockIndent, read->blockIndent);
  kept(kTextFormatBullet, applied->bullet, read->bullet);
  kept(kTextFormatTabStops, true, EParaFormat::tabStopsEqual(read->tabStopList(), applied->tabStopList()));
}

TEST_F(TextFormatRecordTest, RandomRecordsReadBackFromARangeAndFromTheDefaults) {
  std::mt19937 rng(151);
  for (int round = 0; round < 80; ++round) {
    const int32_t version = std::uniform_int_distribution<int32_t>(6, 10)(rng);
    RichEdit* f = field(version, {u"one two\r", u"three\r", u"four five six"});
    setFormats(f, 0, f->textLength(), charFormat(f, -240, 0xFF000000u), paraFormat(f, 0));
    // Positions 3 to 11 cross the end of the first line at 7 and differ in size, colour, font and
    // margin, so a random range often takes in two source formats.
    setFormats(f, 3, 9, charFormat(f, -300, 0xFF00FF00u, "Mono"), paraFormat(f, 40));
    TextFormatRecord* applied = randomRecord(rng, record());
    const int32_t begin = std::uniform_int_distribution<int32_t>(0, f->textLength() - 1)(rng);
    // At least one character, since an empty range would apply and read nothing, and up to 3 past
    // the end to bring in the cut to the length.
    const int32_t end = std::uniform_int_distribution<int32_t>(begin + 1, f->textLength() + 3)(rng);
    applied->applyToRange(f, begin, end);
    TextFormatRecord* read = record();
    read->setFromRange(f, begin, end);
    expectPresentPropertiesKept(applied, read, round);

    applied->applyToNewText(f);
    TextFormatRecord* defaults = record();
    defaults->setFromFieldDefaults(f);
    EXPECT_EQ(defaults->setMask, uint32_t(kTextFormatCharBits | kTextFormatParaBits));
    expectPresentPropertiesKept(applied, defaults, round);
  }
}

TEST_F(TextFormatRecordTest, ARangeAcrossLinesConvertsEachSourceFormatOfItsCharacters) {
  RichEdit* f = field(10, {u"abcd\r", u"efgh"});
  const int32_t small = charFormat(f, -240, 0xFF000000u);
  const int32_t large = charFormat(f, -400, 0xFF000000u);
  const int32_t para = paraFormat(f, 0);
  // Alternating sources: a stale one-entry cache would give a neighbour's format.
  for (int32_t pos = 0; pos < f->textLength(); ++pos) setFormats(f, pos, 1, pos % 2 ? large : small, para);
  TextFormatRecord* r = record();
  r->bold = 1;
  r->setMask = kTextFormatBold;
  r->applyToRange(f, 1, 8);
  // The two sources plus a bold twin of each make 4; a format added once for each character would
  // make 9.
  EXPECT_EQ(f->charFormatCount(), 4);  // each source's bold twin, added once
  EXPECT_EQ(f->paraFormatCount(), 1);  // nothing of the paragraph changed
  for (int32_t pos = 0; pos < f->textLength(); ++pos) {
    const ECharFormat* format = f->charFormatAt(charAt(f, pos).charFormat);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->height, pos % 2 ? -400 : -240) << pos;
    EXPECT_EQ((format->flags & kFormatBold) != 0, pos >= 1 && pos < 8) << pos;
  }
  // Margins read back per character's paragraph in both lines.
  r->leftMargin = 3;
  // The new mask takes bold out, though its value is still 1. 3 pixels become 60 twips at 2 to 6,
  // which crosses the line end at position 4.
  r->setMask = kTextFormatLeftMargin;
  r->applyToRange(f, 2, 7);
  EXPECT_EQ(f->paraFormatCount(), 2);
  for (int32_t pos = 0; pos < f->textLength(); ++pos) {
    EXPECT_EQ(f->paraFormatAt(charAt(f, pos).paraFormat)->leftMargin, pos >= 2 && pos < 7 ? 60 : 0) << pos;
  }
}

TEST_F(TextFormatRecordTest, ApplyingRelaysTheChangedLinesOutInEveryVersion) {
  // The wrapped lines start at 0, 10 and 20. A change from 10 takes in the second line's first
  // character and narrows it; one at 12 lies inside that line and moves no break.
  struct Case {
    int32_t begin, end;
    std::vector<std::u16string> lines;
  } cases[] = {
      {0, 24, {u"aaaa ", u"bbbb ", u"cccc ", u"dddd\r", u"ee ff"}},  // the whole paragraph narrower
      {10, 24, {u"aaaa bbbb ", u"cccc ", u"dddd\r", u"ee ff"}},      // from its second line
      {12, 13, {u"aaaa bbbb ", u"cccc dddd\r", u"ee ff"}},           // a line keeps its first character's
  };
  for (int32_t version : {6, 7, 8, 10}) {
    for (const Case& c : cases) {
      RichEdit* f = field(version, {u"aaaa bbbb cccc dddd\r", u"ee ff"});
      f->addFlags(kEditWordWrap);
      // At 7 units a character, 70 holds two words of four letters with their spaces, which is
      // what the check after relayout confirms before any margin is set.
      f->geometry().setDefinedBounds(player::SRECT{0, 70, 0, 10000});
      setFormats(f, 0, f->textLength(), charFormat(f, -240, 0xFF000000u), paraFormat(f, 0));
      f->relayout(0, 0);
      ASSERT_EQ(lineTexts(f), (std::vector<std::u16string>{u"aaaa bbbb ", u"cccc dddd\r", u"ee ff"}));
      TextFormatRecord* r = record();
      r->leftMargin = 10;
      r->setMask = kTextFormatLeftMargin;
      r->applyToRange(f, c.begin, c.end);
      EXPECT_EQ(lineTexts(f), c.lines) << version << " " << c.begin;
      EXPECT_EQ(f->layoutCache().textWidth(), -1);
    }
  }
}

TEST_F(TextFormatRecordTest, RelayoutStartsOneLineBeforeTheRange) {
  // Lines left short on purpose: only the lines laid out again take up
  // the characters that fit after them.
  struct Case {
    // The lines start at 0, 5 and 10. 12 lies in the third, so layout starts at the second, which
    // takes up cccc; 6 lies in the second, so it starts at the first; 1 has no line before it and
    // starts there too.
    int32_t begin;
    std::vector<std::u16string> lines;
  } cases[] = {
      {12, {u"aaaa ", u"bbbb cccc ", u"dddd"}},  // from line 1, line 0 left
      {6, {u"aaaa bbbb ", u"cccc dddd"}},        // from line 0
      {1, {u"aaaa bbbb ", u"cccc dddd"}},
  };
  for (int32_t version : {6, 7, 8, 10}) {
    for (const Case& c : cases) {
      RichEdit* f = field(version, {u"aaaa ", u"bbbb ", u"cccc dddd"});
      f->addFlags(kEditWordWrap);
      f->geometry().setDefinedBounds(player::SRECT{0, 70, 0, 10000});
      setFormats(f, 0, f->textLength(), charFormat(f, -240, 0xFF000000u), paraFormat(f, 0));
      TextFormatRecord* r = record();
      // Italic changes the format but not the widths, as the fake device measures 7 units for each
      // character, so a moved break comes from the relayout alone.
      r->italic = 1;
      r->setMask = kTextFormatItalic;
      r->applyToRange(f, c.begin, c.begin + 1);
      EXPECT_EQ(lineTexts(f), c.lines) << version << " " << c.begin;
    }
  }
}

// Applying to a long paragraph composes it once in every version: twice the
// words measure about twice the characters (composing the paragraph again
// from each of its changed lines measured the square of their count).
TEST_F(TextFormatRecordTest, ApplyingToALongParagraphMeasuresItOnce) {
  for (int32_t version : {6, 7, 10}) {
    auto measured = [&](int32_t words) {
      std::u16string text;
      for (int32_t i = 0; i < words; ++i) text += u"abcd ";
      RichEdit* f = field(version, {text});
      f->addFlags(kEditWordWrap);
      f->geometry().setDefinedBounds(player::SRECT{0, 70, 0, 100000});  // two words a line
      setFormats(f, 0, f->textLength(), charFormat(f, -240, 0xFF000000u), paraFormat(f, 0));
      f->relayout(0, 0);
      EXPECT_GE(f->lineCount(), words / 2);
      auto* device = static_cast<ZVEDevice*>(f->device());
      device->log.clear();
      TextFormatRecord* r = record();
      r->leftMargin = 1;
      r->setMask = kTextFormatLeftMargin;
      r->applyToRange(f, 0, f->textLength());
      int64_t characters = 0;
      // A line reads like measure 10 v6; substr(8) skips the word and its space, and stoll stops
      // at the space before the version, leaving 10.
      for (const std::string& line : device->log)
        if (line.starts_with("measure ")) characters += std::stoll(line.substr(8));
      return characters;
    };
    const int64_t once = measured(200), twice = measured(400);
    EXPECT_GT(once, 0) << version;
    // Linear work would give about 2 times, quadratic about 4, so 3 parts the two with room for
    // the odd extra measure.
    EXPECT_LT(twice, once * 3) << version << ": " << once << " then " << twice;
  }
}

// Collection on: a record nothing refers to is finalized, and its
// destructor frees the tab-stop array (the leak check of the sanitizer
// build sees one that stays).
class CollectedRecordTest : public TextFormatRecordTest {
 protected:
  CollectedRecordTest() { mode = gc::kGCModeFull; }
  // Kept out of line so the pointers to its 8 records live in a frame that is gone on return; a
  // copy left on the stack could keep a record alive through a collection.
  __attribute__((noinline)) void makeLoose() {
    const int32_t stops[] = {10, 20, 30, 40};
    for (int i = 0; i < 8; ++i) {
      TextFormatRecord* r = record();
      r->setTabStops(stops, 4);
      r->setFontName(u"Loose", 10);
    }
  }
};

TEST_F(CollectedRecordTest, ACollectedRecordFreesItsTabStops) {
  makeLoose();
  // Overwrites the stack below this frame, where makeLoose may have left pointers that the
  // collector would take for references.
  gc::test::clobberStack();
  gc->collect(false);
  TextFormatRecord* kept = record();
  kept->setTabStops(std::vector<int32_t>{5}.data(), 1);
  // kept is reached just through this local, yet must come through the collection with its array
  // and its strings intact.
  gc->collect(true);
  ASSERT_EQ(kept->tabStopCount, 1);
  EXPECT_EQ(kept->tabStops[0], 5);
  EXPECT_EQ(kept->font(), names->emptyString());
}

}  // namespace
}  // namespace text::test
