// The scroll state and the geometry queries of a measuring field on the
// recording device, whose device units are pixels (a character 7 wide, a
// line 14 high: ascent 11, descent 3): the scroll maximum and text height
// by version, read-only state and leading, horizontal scrolling in steps,
// points to characters and back, line metrics, and the scroll notification.
#include <gtest/gtest.h>

#include "textfields/tests/RichEditFakes.h"

namespace text::test {
namespace {

class ScrollTest : public FieldTest {
 protected:
  RichEdit* field(int32_t width, int32_t height, int32_t version = 10) {
    movie.version = uint8_t(version);
    host.raster.version = version;
    RichEdit* f = measuring(&movie);
    f->geometry().setDefinedBounds(player::SRECT{0, width, 0, height});
    return f;
  }

  player::test::FakeSeams fakes;
  player::ScriptPlayer movie{fakes.seams()};
};

std::vector<std::u16string> repeated(int32_t count, const std::u16string& line) {
  std::vector<std::u16string> out(size_t(count), line + u"\n");
  out.push_back(u"");
  return out;
}

TEST_F(ScrollTest, MaxTopLineAndTextHeight) {
  struct Case {
    const char* name;
    int32_t version;
    bool readOnly;
    std::vector<std::u16string> lines;
    int32_t room;
    int32_t leadingTwips;  // 41: 2 pixels at both the fixed and the float scale
    bool twoFormats;       // the pools hold two character formats: heights are summed
    int32_t maxTop, height;
  } cases[] = {
      {"twenty lines in room for five", 10, true, repeated(20, u"x"), 70, 0, false, 15, 280},
      {"text that fits", 10, true, repeated(3, u"x"), 70, 0, false, 0, 42},
      {"editable counts the empty last line", 10, false, {u"a\n", u"b\n", u""}, 28, 0, false, 1, 42},
      {"read-only does not", 10, true, {u"a\n", u"b\n", u""}, 28, 0, false, 0, 28},
      {"version 8 leaves out one leading", 8, false, {u"a\n", u"b\n", u"c"}, 30, 41, false, 2, 46},
      {"summed heights too", 8, false, {u"a\n", u"b\n", u"c"}, 30, 41, true, 2, 46},
      {"version 7 keeps every leading", 7, false, {u"a\n", u"b\n", u"c"}, 30, 41, false, 1, 48},
      {"a single line keeps its leading", 8, false, {u"a"}, 30, 41, false, 0, 16},
      {"empty read-only field", 10, true, {u""}, 30, 0, false, 0, 0},
      {"empty editable field", 10, false, {u""}, 30, 41, false, 0, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RichEdit* f = field(200, c.room, c.version);
    if (c.readOnly) f->addFlags(kEditReadOnly);
    f->defaultParaFormat().leading = c.leadingTwips;
    ASSERT_EQ(f->findOrAddCharFormat(*f->defaultCharFormat()), 0);
    ASSERT_EQ(f->findOrAddParaFormat(f->defaultParaFormat()), 0);
    if (c.twoFormats) {
      ZVECharFormat other;
      other.height = -480;
      f->findOrAddCharFormat(other);
    }
    setLines(f, c.lines);
    EXPECT_EQ(f->maxTopLine(), c.maxTop);
    EXPECT_EQ(f->textHeight(), c.height);
    f->setScrollV(99);
    EXPECT_EQ(f->scrollV(), c.maxTop);
    f->scrollLines(-99);
    EXPECT_EQ(f->scrollV(), 0);
  }
}

TEST_F(ScrollTest, VisibleLinesAndTheScrollOffset) {
  RichEdit* f = field(200, 70);
  setLines(f, repeated(20, u"x"));
  f->setScrollV(3);
  EXPECT_EQ(f->visibleLineCount(), 5);
  EXPECT_EQ(f->scrollOffset(), 42);
  {  // not even one line fits: one counts
    player::SRECT rect = f->geometry().definedBounds();
    rect.ymax = 10;
    f->geometry().setDefinedBounds(rect);
  }
  EXPECT_EQ(f->visibleLineCount(), 1);
}

TEST_F(ScrollTest, TheCaretScrollsRightInStepsOfAQuarterWidth) {
  for (int32_t width : {200, 40}) {
    SCOPED_TRACE(width);
    const int32_t step = std::max(16, width / 4);
    RichEdit* f = field(width, 100);
    std::vector<int32_t> seen{0};
    for (int32_t i = 0; i < 80; ++i) {
      f->typeChar(u'm');
      // Each move is whole steps, or stops at the maximum.
      const int32_t moved = f->scrollH() - seen.back();
      ASSERT_GE(moved, 0);
      ASSERT_TRUE(moved % step == 0 || f->scrollH() == f->maxScrollH()) << f->scrollH() << " at " << i;
      seen.push_back(f->scrollH());
      // The caret stays in view.
      const int32_t x = int32_t(f->charIndexToX(0, f->selection().end(), nullptr, false)) - f->scrollH();
      EXPECT_GE(x, 0);
      EXPECT_LT(x, width);
    }
    // The first scroll comes when the text is wider than the field: one step.
    const size_t first = size_t(width + 6) / 7;
    EXPECT_EQ(seen[first - 1], 0);
    EXPECT_EQ(seen[first], step);
    EXPECT_GT(seen.back(), 0);
    EXPECT_LE(f->scrollH(), f->maxScrollH());
    // Back at the start of the line the offset returns to 0.
    f->selection().collapse(0);
    f->scrollToCaret();
    EXPECT_EQ(f->scrollH(), 0);
  }
  // A word-wrapped field keeps 0 until a script sets scrollH.
  RichEdit* wrapped = field(40, 100);
  setLines(wrapped, {u"mmmmmmmmmmmmmmmmmmmm"});
  wrapped->setScrollH(30);
  EXPECT_EQ(wrapped->scrollH(), 30);
  wrapped->addFlags(kEditWordWrap);
  wrapped->setScrollH(30);
  EXPECT_EQ(wrapped->scrollH(), 0);
  wrapped->clearFlags(kEditWordWrap);
  wrapped->addFlags(kEditNoSelect | kEditScrollHSet);
  wrapped->setScrollH(9999);
  EXPECT_EQ(wrapped->scrollH(), wrapped->maxScrollH());
  EXPECT_EQ(wrapped->maxScrollH(), 140 + 16 - 40);
}

TEST_F(ScrollTest, EveryCharacterIsFoundAtTheCentreOfItsBox) {
  RichEdit* f = field(200, 100);
  setLines(f, {u"abc def\n", u"gh\n", u"ijklmnop"});
  int32_t boxes = 0;
  for (int32_t pos = 0; pos < f->textLength(); ++pos) {
    player::SRECT box;
    if (!f->getCharBoundaries(pos, &box, false)) {
      EXPECT_TRUE(f->charCodeAt(pos) == u'\n') << pos;  // a line break has no width
      continue;
    }
    ++boxes;
    EXPECT_EQ(box.xmax - box.xmin, 140);  // 7 pixels in twips
    EXPECT_EQ(box.ymax - box.ymin, 280);
    const double x = (box.xmin + box.xmax) / 40.0, y = (box.ymin + box.ymax) / 40.0;
    EXPECT_EQ(f->getCharIndexAtPoint(x, y), pos);
    EXPECT_EQ(f->getLineIndexAtPoint(x, y), f->lineIndexOfPos(pos));
  }
  EXPECT_EQ(boxes, 17);
  // Right of the short second line: no character, the nearest is after "gh".
  EXPECT_EQ(f->getCharIndexAtPoint(100, 21), -1);
  EXPECT_EQ(f->getCharIndexNearestPoint(100, 21), 10);
  EXPECT_EQ(f->getCharIndexNearestPoint(5, 500), f->textLength());
  EXPECT_EQ(f->getCharIndexNearestPoint(5, -50), 0);  // above the text: its first line
  EXPECT_EQ(f->getLineIndexAtPoint(500, 5), -1);
  // The caret's box at the end of the text has no width.
  player::SRECT caret;
  EXPECT_FALSE(f->getCharBoundaries(f->textLength(), &caret, false));
  ASSERT_TRUE(f->getCharBoundaries(f->textLength(), &caret, true));
  EXPECT_EQ(caret.xmin, caret.xmax);
  EXPECT_EQ(caret.xmin, 8 * 140);
  // Scrolled past a line, its characters have no box.
  {
    player::SRECT rect = f->geometry().definedBounds();
    rect.ymax = 14;
    f->geometry().setDefinedBounds(rect);
  }
  f->setScrollV(1);
  player::SRECT box;
  EXPECT_FALSE(f->getCharBoundaries(0, &box, false));
  EXPECT_TRUE(f->getCharBoundaries(8, &box, false));
  EXPECT_EQ(f->pointToPos(8, 3), 9);
}

TEST_F(ScrollTest, LineMetricsInPixels) {
  for (int32_t version : {9, 10}) {
    RichEdit* f = field(200, 100, version);
    f->defaultParaFormat().leading = -40;
    f->defaultParaFormat().align = kAlignCenter;
    ASSERT_EQ(f->findOrAddParaFormat(f->defaultParaFormat()), 0);
    setLines(f, {u"abcd"});
    LineMetricsPixels m;
    ASSERT_TRUE(f->getLineMetricsPixels(0, &m));
    EXPECT_DOUBLE_EQ(m.ascent, 11);
    EXPECT_DOUBLE_EQ(m.descent, 3);
    EXPECT_DOUBLE_EQ(m.height, 12);
    EXPECT_DOUBLE_EQ(m.leading, version >= 10 ? -2 : 2);
    EXPECT_DOUBLE_EQ(m.width, 28);
    EXPECT_DOUBLE_EQ(m.x, 86);
    EXPECT_FALSE(f->getLineMetricsPixels(1, &m));
  }
}

TEST_F(ScrollTest, TheScrollStateIsReportedWhenItChanges) {
  player::SObject* object = new (gc) player::SObject();
  RichEdit* f = RichEdit::create(object, &host);
  f->geometry().setDefinedBounds(player::SRECT{0, 200, 0, 28});
  setLines(f, repeated(5, u"x"));
  bool changed = false;
  f->notifyScrollChanged(0, &changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(host.classicScrolls, 1);
  f->notifyScrollChanged(0, &changed);
  EXPECT_FALSE(changed);
  f->setScrollV(2);
  f->notifyScrollChanged(0, nullptr);
  EXPECT_EQ(host.classicScrolls, 2);
  // The script layer: a layout pass nobody listens to is not reported.
  host.scriptLayer = host.scriptObject = true;
  f->setScrollV(3);
  f->notifyScrollChanged(0x100000, nullptr);
  EXPECT_EQ(host.scrollEvents, 0);
  f->notifyScrollChanged(0, nullptr);
  EXPECT_EQ(host.scrollEvents, 1);
}

}  // namespace
}  // namespace text::test
