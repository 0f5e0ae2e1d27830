// The pointer over a field: presses, drags and releases select by
// characters, words and paragraphs; a link activates on a release near its
// press; a press inside the selection collapses it on release; the drag
// below the field scrolls at most ten lines a second on the fake clock.
// Points are taken from the field's own character positions.
#include <gtest/gtest.h>

#include "textfields/tests/RichEditFakes.h"

namespace text::test {
namespace {

class PointerTest : public FieldTest {
 protected:
  void SetUp() override {
    FieldTest::SetUp();
    movie.version = 10;
  }
  RichEdit* field(const std::u16string& text, uint32_t extraFlags = 0) {
    RichEdit* f = measuring(&movie);
    f->addFlags(extraFlags);
    f->geometry().setDefinedBounds(player::SRECT{0, 20000, 0, 20000});
    f->insertString(text, false);
    f->setSelection(0, 0, kSelectForce);
    return f;
  }
  // The middle of the character at pos on the first line.
  static player::SPOINT at(RichEdit* f, int32_t pos) {
    const double x0 = f->charIndexToX(0, pos, nullptr, false);
    const double x1 = f->charIndexToX(0, pos + 1, nullptr, false);
    return {int32_t((x0 + x1) / 2), f->computeLineMetrics(0).height / 2};
  }
  static void press(RichEdit* f, player::SPOINT p, int32_t clicks = 1) {
    f->mouseEvent(p.x, p.y, kPress, clicks);
  }
  static void move(RichEdit* f, player::SPOINT p) { f->mouseEvent(p.x, p.y, kMove, 0); }
  static bool release(RichEdit* f, player::SPOINT p) { return f->mouseEvent(p.x, p.y, kRelease, 0); }
  static std::pair<int32_t, int32_t> selection(RichEdit* f) {
    return {f->selection().start(), f->selection().end()};
  }
  using Sel = std::pair<int32_t, int32_t>;

  player::test::FakeSeams fakes;
  player::ScriptPlayer movie{fakes.seams()};
};

TEST_F(PointerTest, ALinkActivatesOnAReleaseNearItsPress) {
  struct Case {
    int32_t dx, dy;
    bool activated;
  } cases[] = {{0, 0, true}, {3, 0, true}, {0, -3, true}, {4, 4, true}, {5, 0, false}, {0, 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx * 100 + c.dy);
    host.links.clear();
    RichEdit* f = field(u"ab", kEditHtml);
    f->defaultCharFormat()->setURL("event:go", true);
    f->defaultCharFormat()->setTarget("_self");
    f->setSelection(2, 2, 0);
    f->insertString(u"link", false);
    const player::SPOINT p = at(f, 3);
    press(f, p);
    EXPECT_EQ(release(f, {p.x + c.dx, p.y + c.dy}), c.activated);
    EXPECT_EQ(host.links,
              c.activated ? std::vector<std::string>{"event:go|_self"} : std::vector<std::string>{});
    EXPECT_EQ(f->pointer().dragState(), 0);
    EXPECT_FALSE(f->pointer().buttonDown());
  }
  // No link under the release, or a linked format in a field that is not
  // HTML: nothing is activated.
  host.links.clear();
  RichEdit* plain = field(u"abc");
  press(plain, at(plain, 1));
  EXPECT_FALSE(release(plain, at(plain, 1)));
  RichEdit* notHtml = field(u"");
  notHtml->defaultCharFormat()->setURL("event:go", true);
  notHtml->insertString(u"link", false);
  press(notHtml, at(notHtml, 1));
  EXPECT_FALSE(release(notHtml, at(notHtml, 1)));
  EXPECT_TRUE(host.links.empty());
}

TEST_F(PointerTest, PressesAndDragsSelectByTheirUnit) {
  // "ab cd ef": words at 0, 3 and 6.
  RichEdit* f = field(u"ab cd ef");
  press(f, at(f, 1));
  EXPECT_EQ(selection(f), Sel(1, 1));
  EXPECT_EQ(f->pointer().selectionUnit(), 0);
  move(f, at(f, 4));
  EXPECT_EQ(selection(f), Sel(1, 4));
  move(f, at(f, 0));  // ordered: the drag's anchor is the larger end now
  EXPECT_EQ(selection(f), Sel(0, 1));
  EXPECT_FALSE(release(f, at(f, 0)));
  EXPECT_EQ(f->pointer().dragState(), 0);
  // Without the button, a move selects nothing.
  move(f, at(f, 6));
  EXPECT_EQ(selection(f), Sel(0, 1));

  // A double press selects the word; the drag goes on by words.
  f->setSelection(0, 0, kSelectForce);
  press(f, at(f, 4), 2);
  EXPECT_EQ(selection(f), Sel(3, 5));
  EXPECT_EQ(f->pointer().selectionUnit(), 1);
  move(f, at(f, 7));
  EXPECT_EQ(selection(f), Sel(3, 8));
  release(f, at(f, 7));

  // A double press inside a selection keeps it.
  f->setSelection(0, 5, kSelectForce);
  press(f, at(f, 4), 2);
  EXPECT_EQ(selection(f), Sel(0, 5));
  EXPECT_EQ(f->pointer().dragState(), 1);
  release(f, at(f, 4));

  // A triple press selects the paragraph.
  RichEdit* g = field(u"ab cd\nef", kEditMultiline);
  press(g, at(g, 1), 3);
  EXPECT_EQ(selection(g), Sel(0, 5));
  EXPECT_EQ(g->pointer().selectionUnit(), 2);
  EXPECT_EQ(g->pointer().dragState(), 1);

  // Kind 3 is ignored; points far off clamp to the text.
  RichEdit* h = field(u"abc");
  EXPECT_FALSE(h->mouseEvent(5, 5, kIgnored, 1));
  EXPECT_FALSE(h->pointer().buttonDown());
  h->mouseEvent(-2000000000, -2000000000, kPress, 1);
  h->mouseEvent(2000000000, 2000000000, kMove, 0);
  EXPECT_EQ(selection(h), Sel(0, 3));
  EXPECT_EQ(h->pointer().lastX(), 2000000000);
  EXPECT_TRUE(h->pointer().active());
  // A field that cannot be selected keeps its selection.
  RichEdit* n = field(u"abc", kEditNoSelect);
  press(n, at(n, 1));
  move(n, at(n, 2));
  EXPECT_EQ(selection(n), Sel(0, 0));
}

TEST_F(PointerTest, APressInsideTheSelectionCollapsesItOnRelease) {
  RichEdit* f = field(u"abcdef");
  f->setSelection(1, 4, kSelectForce);
  press(f, at(f, 2));
  EXPECT_TRUE(f->pointer().pressInSelection());
  EXPECT_EQ(selection(f), Sel(1, 4));
  EXPECT_FALSE(release(f, at(f, 3)));
  EXPECT_EQ(selection(f), Sel(3, 3));
  // After a drag the release keeps what the drag selected.
  f->setSelection(1, 4, kSelectForce);
  press(f, at(f, 2));
  move(f, at(f, 5));
  release(f, at(f, 5));
  EXPECT_EQ(selection(f), Sel(2, 5));
}

TEST_F(PointerTest, APressTellsTheInputMethodOfTheComposition) {
  using Calls = std::vector<std::string>;
  host.inputMethod = true;
  RichEdit* f = field(u"abcdef");
  f->selection().setCompositionStart(2);
  f->selection().setCompositionEnd(4);
  f->setSelection(3, 3, kSelectForce);
  press(f, at(f, 5));  // outside the composition
  release(f, at(f, 5));
  f->setSelection(3, 3, kSelectForce);
  host.composing = true;
  press(f, at(f, 2));  // inside: the selection before the press
  EXPECT_EQ(host.inputMethodCalls, (Calls{"cancel", "press", "select 3 0"}));
  release(f, at(f, 2));
  // A read-only field tells it nothing.
  host.inputMethodCalls.clear();
  f->addFlags(kEditReadOnly);
  press(f, at(f, 5));
  EXPECT_TRUE(host.inputMethodCalls.empty());
  // Focus: on gain the movie's age, then on or off, for the focused field.
  f->focusChanged(true);
  EXPECT_TRUE(host.inputMethodCalls.empty());
  host.focused = f;
  f->focusChanged(true);
  f->focusChanged(false);
  EXPECT_EQ(host.inputMethodCalls, (Calls{"modern", "on", "off"}));
}

TEST_F(PointerTest, ADragBelowTheFieldScrollsAtMostTenLinesASecond) {
  std::u16string text;
  for (int i = 0; i < 40; ++i) text += u"line\n";
  RichEdit* f = field(text, kEditMultiline);
  const int32_t height = f->computeLineMetrics(0).height;
  {
    player::SRECT rect = f->geometry().definedBounds();
    rect.ymax = height * 10;
    f->geometry().setDefinedBounds(rect);
  }
  ASSERT_GE(f->maxTopLine(), 20);
  host.clock = 1000;
  press(f, at(f, 1));
  move(f, {at(f, 1).x, f->geometry().definedBounds().ymax + 100});
  const int32_t caret = f->selection().end();
  const int32_t top = f->scrollV();
  for (int32_t t = 1000; t < 2000; t += 10) {  // a frame each 10 ms for one second
    host.clock = t;
    f->autoScrollTick();
  }
  EXPECT_EQ(f->scrollV() - top, 10);
  EXPECT_EQ(f->selection().end(), caret);  // the next move extends the selection, not the step
  // Inside the field, or with the button up, nothing scrolls.
  const int32_t scrolled = f->scrollV();
  move(f, at(f, 1));
  host.clock = 5000;
  f->autoScrollTick();
  release(f, at(f, 1));
  f->pointer().record(f->pointer().lastX(), f->geometry().definedBounds().ymax + 100, f->pointer().active());
  host.clock = 9000;
  f->autoScrollTick();
  EXPECT_EQ(f->scrollV(), scrolled);
  // Above the field it scrolls back.
  press(f, at(f, 1));
  move(f, {at(f, 1).x, -100});
  host.clock = 10000;
  f->autoScrollTick();
  EXPECT_EQ(f->scrollV(), scrolled - 1);
}

TEST_F(PointerTest, ADragBesideALineScrollsItAStepAtATime) {
  RichEdit* f = field(std::u16string(200, u'w'));
  {
    player::SRECT rect = f->geometry().definedBounds();
    rect.xmax = int32_t(f->charIndexToX(0, 20, nullptr, false));  // about 20 characters wide
    f->geometry().setDefinedBounds(rect);
  }
  const int32_t width = f->geometry().definedBounds().xmax - f->geometry().definedBounds().xmin;
  const int32_t step = std::max(16, width / 4);
  ASSERT_GT(f->maxScrollH(), 4 * step);
  host.clock = 1000;
  press(f, at(f, 2));
  move(f, {f->geometry().definedBounds().xmax + 50, at(f, 2).y});
  const int32_t caretX =
      int32_t(f->charIndexToX(0, f->selection().end(), nullptr, false)) - f->geometry().definedBounds().xmin;
  f->autoScrollTick();
  EXPECT_EQ(f->scrollH(), std::min(step, caretX));
  host.clock = 1050;  // within 100 ms: no step
  f->autoScrollTick();
  EXPECT_EQ(f->scrollH(), std::min(step, caretX));
  move(f, {f->geometry().definedBounds().xmax + 50, at(f, 2).y});  // the caret moves on with the text
  host.clock = 1100;
  f->autoScrollTick();
  const int32_t right = f->scrollH();
  EXPECT_GT(right, std::min(step, caretX));
  EXPECT_LE(right, 2 * step);
  // To the left it steps back, never below 0.
  move(f, {f->geometry().definedBounds().xmin - 50, at(f, 2).y});
  for (int32_t t = 1200; t < 2000; t += 100) {
    host.clock = t;
    f->autoScrollTick();
    EXPECT_GE(f->scrollH(), 0);
  }
  EXPECT_EQ(f->scrollH(), 0);
}

}  // namespace
}  // namespace text::test
