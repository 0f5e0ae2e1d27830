// Line breaking, composition, measurement and auto-size of a field on the
// recording device, whose every character is 7 units wide (ascent 11,
// descent 3, typical width 7): the break-opportunity sets, the
// composition of each movie version, the reflow of an edited paragraph,
// alignment and tabs, word boundaries, and bounds and auto-size.
#include <gtest/gtest.h>

#include "textfields/LineBreaking.h"
#include "textfields/tests/RichEditFakes.h"

namespace text::test {
namespace {

class LayoutTest : public FieldTest {
 protected:
  // A measuring field of the version: device units are pixels (1/20 of a twip).
  RichEdit* field(uint8_t version, int32_t width, bool wrap = true) {
    movie.version = version;
    host.raster.version = version;
    RichEdit* f = measuring(&movie);
    if (wrap) f->addFlags(kEditWordWrap);
    f->geometry().setDefinedBounds(player::SRECT{0, width, 0, 1000});
    return f;
  }
  static std::vector<std::u16string> texts(RichEdit* f) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < f->lineCount(); ++i) {
      const ELine& l = f->text().line(i);
      std::u16string text;
      for (int32_t k = 0; k < l.length; ++k) text.push_back(l.chars[size_t(k)].code);
      out.push_back(text);
    }
    return out;
  }

  player::test::FakeSeams fakes;
  player::ScriptPlayer movie{fakes.seams()};
};

TEST(LineBreaking, BreakOpportunitiesFollowTheSets) {
  struct Case {
    char16_t prev, next;
    bool between, beforeSpace;
  } cases[] = {
      {u'a', u'b', false, false},            // Western letters
      {u'a', u' ', true, true},              // before a space
      {u' ', u'a', true, true},              // after a space
      {u'a', u'-', true, false},             // before a hyphen: only between
      {u'-', u'a', true, true},              // after a hyphen
      {u'$', u'5', false, false},            // two Western units
      {u'\uFF04', u'5', false, false},       // a prefix before a digit
      {u'\uFF04', u'a', true, true},         // the prefix before a letter
      {u'5', u'\uFF05', false, false},       // a postfix after a digit
      {u'5', u'\u6F22', true, true},         // a digit before a kanji
      {u'\u6F22', u'\u300D', false, false},  // no break before a closing bracket
      {u'\u300C', u'\u6F22', false, false},  // no break after an opening bracket
      {u'\u6F22', u'\u5B57', true, true},    // between kanji
      {u'\u6F22', u'\u3063', false, false},  // no break before a small kana
  };
  for (const Case& c : cases) {
    EXPECT_EQ(canBreakBetween(c.prev, c.next, true, false, false), c.between)
        << int(c.prev) << " " << int(c.next);
    EXPECT_EQ(canBreakBeforeSpace(c.prev, c.next, true, false, false), c.beforeSpace)
        << int(c.prev) << " " << int(c.next);
  }
  // Code-page text: the page's sets only for a Shift-JIS font on a
  // double-byte system, else only after spaces and hyphens.
  EXPECT_FALSE(canBreakCodePage(0x82A0, 0x8142, true, true));
  EXPECT_TRUE(canBreakCodePage(0x82A0, 0x82A2, true, true));
  EXPECT_FALSE(canBreakCodePage(0x8160, '5', true, true));
  EXPECT_FALSE(canBreakCodePage(0x82A0, 0x82A2, true, false));
  EXPECT_FALSE(canBreakCodePage(0x82A0, 0x82A2, false, true));
  EXPECT_TRUE(canBreakCodePage(' ', 0x82A2, true, false));
  EXPECT_FALSE(canBreakCodePage('a', ' ', true, true));  // both single bytes: only after
  EXPECT_FALSE(canBreakBetween('a', 'b', false, false, false));
  EXPECT_FALSE(systemCodePageIsDoubleByte());
}

// Ten three-letter words; three of them (77 units) fit the 80 units of the field.
const std::u16string kTenWords = u"aaa bbb ccc ddd eee fff ggg hhh iii jjj";

TEST_F(LayoutTest, CompositionCutsLinesByVersion) {
  const std::u16string kanji(11, u'\u6F22');
  struct Case {
    uint8_t version;
    int32_t width;
    std::vector<std::u16string> in, out;
  } cases[] = {
      // Trailing spaces stay at the end of the line.
      {8, 80, {kTenWords}, {u"aaa bbb ccc ", u"ddd eee fff ", u"ggg hhh iii ", u"jjj"}},
      {7, 80, {kTenWords}, {u"aaa bbb ccc ", u"ddd eee fff ", u"ggg hhh iii ", u"jjj"}},
      {10, 80, {kTenWords}, {u"aaa bbb ccc ", u"ddd eee fff ", u"ggg hhh iii ", u"jjj"}},
      // An over-long word: cut where it stops fitting in 9, whole in 8.
      {9, 80, {u"ab cdefghijklmnop qr"}, {u"ab ", u"cdefghijklm", u"nop qr"}},
      {8, 80, {u"ab cdefghijklmnop qr"}, {u"ab ", u"cdefghijklmnop ", u"qr"}},
      // No break before U+300D: the cut moves one character left.
      {8, 80, {kanji + u"\u300D\u6F22"}, {kanji.substr(1), u"\u6F22\u300D\u6F22"}},
      // A final break leaves an empty last line; hard breaks split.
      {8, 80, {u"abc\r"}, {u"abc\r", u""}},
      {7, 80, {u"ab\rcd\r\nef"}, {u"ab\r", u"cd\r\n", u"ef"}},
      // Lines of a paragraph merge back before they are cut again.
      {8, 80, {u"aaa ", u"bbb ", u"ccc\r", u"ddd"}, {u"aaa bbb ccc\r", u"ddd"}},
      // No width: nothing wraps.
      {8, 0, {kTenWords}, {kTenWords}},
      {7, 0, {kTenWords}, {kTenWords}},
  };
  for (const Case& c : cases) {
    RichEdit* f = field(c.version, c.width);
    setLines(f, c.in);
    f->relayout(0, 0);
    EXPECT_EQ(texts(f), c.out) << int(c.version) << " " << c.width;
    int32_t total = 0;
    for (const std::u16string& line : c.out) total += int32_t(line.size());
    EXPECT_EQ(f->textLength(), total);
  }
}

TEST_F(LayoutTest, DeletingAWordRecutsOnlyItsParagraph) {
  for (uint8_t version : {7, 8}) {
    // The space after three words (84 units) fits the 85 units.
    RichEdit* f = field(version, 85);
    setLines(f, {kTenWords + u"\r", u"kkk lll"});
    f->relayout(0, 0);
    ASSERT_EQ(f->lineCount(), 5);
    const ELine* next = &f->text().line(4);
    f->text().line(0).removeChars(0, 4);
    if (version >= 8) {
      EXPECT_EQ(f->composeLine(0), 2);
    } else {
      f->reflowFrom(0);
    }
    EXPECT_EQ(texts(f),
              (std::vector<std::u16string>{u"bbb ccc ddd ", u"eee fff ggg ", u"hhh iii jjj\r", u"kkk lll"}));
    EXPECT_EQ(&f->text().line(3), next);  // the next paragraph's line untouched
  }
}

TEST_F(LayoutTest, ReflowKeepsASpaceThatFits) {
  struct Case {
    int32_t width;
    std::vector<std::u16string> out;
  } cases[] = {
      {36, {u"aaaa ", u"bbbb"}},  // the space ends left of the limit
      {35, {u"aaaa", u" bbb"}},   // it reaches the limit: cut before it
      {0, {u"aaaa bbbb"}},        // no width: no cut
      {10, {u"aaaa bbbb"}},       // the second character crosses the limit
  };
  for (const Case& c : cases) {
    RichEdit* f = field(6, c.width);
    setLines(f, {c.width == 35 ? u"aaaa bbb" : u"aaaa bbbb"});
    f->reflowFrom(0);
    EXPECT_EQ(texts(f), c.out) << c.width;
  }
}

TEST_F(LayoutTest, ShiftJisTextBreaksByTheCodePageOnADoubleByteSystem) {
  for (bool doubleByte : {true, false}) {
    RichEdit* f = field(5, 80);
    f->setDoubleByteSystem(doubleByte);
    ZVECharFormat format;
    format.flags = kFormatShiftJis;
    ASSERT_EQ(f->findOrAddCharFormat(format), 0);
    std::u16string text(11, char16_t(0x82A0));
    text += char16_t(0x8142);  // no break before it
    text += char16_t(0x82A0);
    setLines(f, {text});
    f->relayout(0, 0);
    // The page's sets cut before the last character that fits; without
    // them nothing breaks and the line is cut where it stops fitting.
    EXPECT_EQ(f->text().line(0).length, doubleByte ? 10 : 11);
    EXPECT_EQ(f->lineCount(), 2);
  }
}

TEST_F(LayoutTest, AlignmentTabsAndMetrics) {
  struct Case {
    uint8_t version;
    int32_t align;
    std::vector<std::u16string> lines;
    int32_t line, index;
    double x;
  } cases[] = {
      {8, kAlignCenter, {u"ab   "}, 0, 0, 43},  // centred on the letters alone
      {7, kAlignCenter, {u"ab   "}, 0, 0, 32},  // the spaces count
      {8, kAlignRight, {u"ab"}, 0, 0, 85},
      {8, kAlignJustify, {u"aa bb cc ", u"dd"}, 0, 3, 43},  // half the slack before 'b'
      {8, kAlignJustify, {u"aa bb cc ", u"dd"}, 0, 6, 86},  // the whole slack before 'c'
      {8, kAlignJustify, {u"aa bb ", u"dd"}, 0, 3, 86},     // one space takes the whole slack
      {8, kAlignJustify, {u"aa bb cc ", u"dd"}, 1, 1, 7},   // the last line stays left
      {7, kAlignJustify, {u"aa bb cc ", u"dd"}, 0, 3, 21},  // left before version 8
      {8, kAlignLeft, {u"a\tb"}, 0, 2, 28},                 // the next multiple of 4 x 7
      {8, kAlignLeft, {u"\tb"}, 0, 1, 28},                  // strictly right of x
  };
  for (const Case& c : cases) {
    RichEdit* f = field(c.version, 100, false);
    f->defaultParaFormat().align = c.align;
    setLines(f, c.lines);
    EXPECT_EQ(f->charIndexToX(c.line, c.index, nullptr, false), c.x) << int(c.version) << " " << c.align;
  }
  // Tab stops (pixels): the next stop right of x, none past the last.
  RichEdit* f = field(8, 100, false);
  const int32_t stops[] = {10, 20};
  f->defaultParaFormat().setTabStops(stops, 2);
  setLines(f, {u"a\tb", u"aaa\tb"});
  EXPECT_EQ(f->charIndexToX(0, 2, nullptr, false), 10);
  int32_t end = 0;
  EXPECT_EQ(f->charIndexToX(1, 4, &end, false), 21);
  EXPECT_EQ(end, 28);
  EXPECT_EQ(f->xToCharIndex(1, 14, false), 2);
  EXPECT_EQ(f->xToCharIndex(1, 15, false), 3);
  EXPECT_EQ(f->xToCharIndex(1, 500, false), 6);
  EXPECT_EQ(f->measureToX(1, 1, 3, nullptr, false, true), 14);
  // A negative leading beyond the font's height: 0 from version 8, negative before.
  for (uint8_t version : {7, 8}) {
    RichEdit* g = field(version, 100);
    g->defaultParaFormat().leading = -400;  // 20 units
    setLines(g, {u"ab"});
    const LineMetrics metrics = g->computeLineMetrics(0);
    EXPECT_EQ(metrics.ascent, 11);
    EXPECT_EQ(metrics.leading, -20);
    EXPECT_EQ(metrics.height, version >= 8 ? 0 : -6);
  }
}

TEST_F(LayoutTest, TheFixedScaleKeepsLargeValues) {
  RichEdit* f = field(7, 100);
  host.raster.version = 7;
  EXPECT_EQ(f->scaleToDevice(40000, false), 1999);  // past 32768 the product needs 64 bits
  EXPECT_EQ(f->scaleToDevice(720, false), 35);
  EXPECT_EQ(f->scaleToDevice(0, true), 0);
}

TEST_F(LayoutTest, WordBoundaries) {
  RichEdit* f = field(8, 1000, false);
  setLines(f, {u"ab cd-ef"});
  EXPECT_EQ(f->wordStart(4), 3);
  EXPECT_EQ(f->wordEnd(0), 2);
  EXPECT_EQ(f->wordEnd(3), 5);
  EXPECT_EQ(f->previousWordStart(6), 3);
  EXPECT_TRUE(f->isWordBoundary(2));
  EXPECT_FALSE(f->isWordBoundary(0));
  EXPECT_FALSE(f->canBreakAfter(8));
}

TEST_F(LayoutTest, AutoSizeFollowsTheText) {
  struct Case {
    int32_t mode;
    bool wrap;
    player::SRECT out;
  } cases[] = {
      // "abc": 21 pixels (420 twips) and 40 twips each side.
      {kAutoSizeLeft, false, {1000, 1500, 0, 360}},
      {kAutoSizeCenter, false, {1750, 2250, 0, 360}},
      {kAutoSizeRight, false, {2500, 3000, 0, 360}},
      {kAutoSizeLeft, true, {1000, 3000, 0, 360}},  // wrapped: the height alone
  };
  for (const Case& c : cases) {
    RichEdit* f = field(8, 100, c.wrap);
    f->addFlags(kEditReadOnly);
    f->geometry().setDefinedBounds(player::SRECT{0, 100, 0, 20});
    f->geometry().setBounds(player::SRECT{1000, 3000, 0, 400});
    f->geometry().setAutoSizeMode(c.mode);
    setLines(f, {u"abc"});
    const player::SRECT r = f->applyAutoSize();
    EXPECT_EQ(r.xmin, c.out.xmin) << c.mode;
    EXPECT_EQ(r.xmax, c.out.xmax) << c.mode;
    EXPECT_EQ(r.ymax, c.out.ymax) << c.mode;
    EXPECT_TRUE(f->layoutCache().autoSizeValid());
  }
}

TEST_F(LayoutTest, MovingRelayoutsOnlyBeforeVersion8) {
  for (uint8_t version : {7, 8}) {
    RichEdit* f = field(version, 80);
    setLines(f, {kTenWords});
    f->setBounds(player::SRECT{0, 80, 0, 100});
    EXPECT_EQ(f->setBounds(player::SRECT{50, 130, 0, 100}), version <= 7);
    EXPECT_TRUE(f->setBounds(player::SRECT{50, 170, 0, 100}));  // wider: always
    EXPECT_EQ(texts(f).front(), u"aaa bbb ccc ddd ");
  }
}

// New bounds clamp the scroll positions again: a field scrolled to its
// last line that grows to show every line is scrolled back to the top,
// and one scrolled right that grows as wide as its text back to the left.
TEST_F(LayoutTest, NewBoundsClampTheScrollPositions) {
  RichEdit* tall = field(8, 80);
  setLines(tall, {kTenWords});
  tall->setBounds(player::SRECT{0, 80, 0, 15});
  tall->setScrollV(100);
  ASSERT_GT(tall->scrollV(), 0);
  tall->setBounds(player::SRECT{0, 80, 0, 1000});
  EXPECT_EQ(tall->scrollV(), 0);

  RichEdit* wide = field(8, 40, false);
  setLines(wide, {kTenWords});
  wide->setBounds(player::SRECT{0, 40, 0, 100});
  wide->setScrollH(10000);
  ASSERT_GT(wide->scrollH(), 0);
  wide->setBounds(player::SRECT{0, 4000, 0, 100});
  EXPECT_EQ(wide->scrollH(), 0);
}

TEST_F(LayoutTest, AScaledMatrixLaysTheLinesOutAtTheNewSize) {
  RichEdit* f = field(8, 0);
  f->geometry().setBounds(player::SRECT{0, 1680, 0, 2000});  // twips: 80 units inside the border at 1/20
  setLines(f, {kTenWords});
  player::MATRIX m;
  player::matrixSetFloatScale(0.05f, 0.05f, &m);
  f->applyDeviceMatrix(m);  // the same matrix: nothing changes
  EXPECT_EQ(f->lineCount(), 1);
  f->geometry().setBoundsChanged(true);
  f->applyDeviceMatrix(m);
  EXPECT_EQ(f->geometry().definedBounds().xmin, 2);
  EXPECT_EQ(f->geometry().definedBounds().xmax, 82);
  EXPECT_EQ(texts(f).front(), u"aaa bbb ccc ");
  player::matrixSetFloatScale(0.1f, 0.1f, &m);  // the parent scaled by two
  f->applyDeviceMatrix(m);
  EXPECT_EQ(f->geometry().definedBounds().xmax - f->geometry().definedBounds().xmin, 160);
  EXPECT_EQ(texts(f).front(), u"aaa bbb ccc ddd eee ");
  EXPECT_FALSE(f->geometry().boundsChanged());
}

// Edits of a long paragraph, most of them at its end as a paste or typing
// makes them, leave the lines a composition without the lines' records
// gives (their records dropped before each edit, as a relayout of the
// whole field drops them): a line kept by its record is one that would
// have been cut the same.
TEST_F(LayoutTest, LinesKeptByTheirRecordsAreCutAsWithout) {
  const std::u16string words[] = {u"a", u"bb",    u"cccc", u"ddddddd", u"eeeeeeeeeeeeeeee",
                                  u" ", u"ff gg", u"h\r"};
  struct Case {
    uint8_t version;
    int32_t width;
  } cases[] = {{7, 80}, {8, 80}, {9, 80}, {10, 80}, {8, 300}, {10, 400}};
  for (const Case& c : cases) {
    RichEdit* kept = field(c.version, c.width);
    RichEdit* unkept = field(c.version, c.width);
    uint32_t seed = 12345;
    const auto next = [&](uint32_t range) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % range;
    };
    int32_t records = 0;
    for (int step = 0; step < 300; ++step) {
      const std::u16string word = words[next(std::size(words))] + (next(3) ? u" " : u"");
      const uint32_t kind = next(10);
      const int32_t length = kept->textLength();
      unkept->text().invalidateLines();
      for (RichEdit* f : {kept, unkept}) {
        if (kind < 7 || length == 0) {
          f->selection().collapse(length);
          f->insertString(word, false);
        } else if (kind < 9) {
          // Into the last lines, or at the start of the last one.
          const int32_t at = kind == 7 ? std::max(0, length - int32_t(seed % 40))
                                       : f->text().lineStartPos(f->lineCount() - 1);
          f->selection().collapse(at);
          f->insertString(word, false);
        } else {
          const int32_t at = int32_t(seed % uint32_t(length));
          f->deleteRange(at, at + int32_t(seed % 5) + 1);
        }
      }
      for (int32_t i = 0; i < kept->lineCount(); ++i) records += kept->text().line(i).composed != nullptr;
      ASSERT_EQ(texts(kept), texts(unkept)) << int(c.version) << " " << c.width << " step " << step;
    }
    EXPECT_GT(records, 0) << int(c.version) << " " << c.width;  // the records were there to keep lines
  }
}

}  // namespace
}  // namespace text::test
