// The drawing pass on the recording device (device units are pixels, a
// character 7 wide, a line 14 high): the box, password masking, runs by
// format, underlines, one bullet per paragraph, the lines in view and a
// scroll past the last useful line.
#include <gtest/gtest.h>

#include <algorithm>

#include "textfields/tests/RichEditFakes.h"

namespace text::test {
namespace {

class DrawTest : public FieldTest {
 protected:
  // A field of 200 x 100 pixels whose text rectangle is inset by 2.
  RichEdit* field(uint32_t extraFlags = 0, int32_t version = 10) {
    movie.version = uint8_t(version);
    RichEdit* f = measuring(&movie);
    f->addFlags(extraFlags);
    f->geometry().setBounds(player::SRECT{0, 4000, 0, 2000});
    f->geometry().setDefinedBounds(player::SRECT{2, 198, 2, 98});
    return f;
  }
  ZVEDevice* device(RichEdit* f) { return static_cast<ZVEDevice*>(f->device()); }
  static int32_t count(const std::vector<std::string>& log, const std::string& prefix) {
    return int32_t(
        std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }

  player::test::FakeSeams fakes;
  player::ScriptPlayer movie{fakes.seams()};
};

TEST_F(DrawTest, APasswordFieldDrawsStarsAndKeepsItsText) {
  RichEdit* f = field(kEditPassword);
  f->insertString(u"abc", false);
  f->draw(nullptr);
  EXPECT_EQ(device(f)->drawnTexts, std::vector<std::u16string>{u"***"});
  EXPECT_EQ(f->getText16(0, f->textLength()), u"abc");
  EXPECT_EQ(f->device()->drawDepth, 0);
}

TEST_F(DrawTest, TheBoxHasItsBorderAndBackgroundBits) {
  struct Case {
    uint32_t flags;
    int32_t fills, lines;
  } cases[] = {
      {kEditBorder, 0, 4}, {kEditBackground, 1, 0}, {kEditBorder | kEditBackground, 1, 4}, {0, 0, 0}};
  for (const Case& c : cases) {
    RichEdit* f = field(c.flags);
    f->draw(nullptr);
    const std::vector<std::string>& log = device(f)->log;
    EXPECT_EQ(count(log, "fill"), c.fills) << c.flags;
    EXPECT_EQ(count(log, "line"), c.lines) << c.flags;
    if (c.fills) {
      EXPECT_EQ(log[1], "fill 0,0-200,100 ffffffff");
    }
  }
}

TEST_F(DrawTest, RunsUnderlinesAndOneBulletAParagraph) {
  RichEdit* f = field(kEditWordWrap);
  ZVECharFormat underlined;
  underlined.assign(*f->defaultCharFormat());
  underlined.flags |= kFormatUnderline;
  underlined.color = player::SRGB::fromWord(0xFF0000FFu);
  EParaFormat bulleted;
  bulleted.bullet = true;
  f->text().setDefaultParaFormat(bulleted);
  f->insertString(u"plain ", false);
  f->defaultCharFormat()->assign(underlined);
  // 36 pixels of bullet indent: 23 characters on the first line.
  f->insertString(u"underlined words wrap onto the second line", false);
  ASSERT_GE(f->lineCount(), 2);
  f->draw(nullptr);
  const ZVEDevice* d = device(f);
  EXPECT_EQ(std::count(d->drawnTexts.begin(), d->drawnTexts.end(), u"\u2022"), 1);
  EXPECT_EQ(d->drawnTexts[0], u"plain ");
  // The first line: "plain " at 38, the underlined run after it, its line
  // half the descent below the baseline of 2 + 11, cut at the text's
  // right edge (the line's trailing space reaches past it).
  EXPECT_NE(std::find(d->log.begin(), d->log.end(), "text 38,13 6 ff000000 v10"), d->log.end());
  EXPECT_NE(std::find(d->log.begin(), d->log.end(), "text 80,13 17 ff0000ff v10"), d->log.end());
  EXPECT_NE(std::find(d->log.begin(), d->log.end(), "line 80,14-198,14 ff0000ff"), d->log.end());
  EXPECT_NE(std::find(d->log.begin(), d->log.end(), "text 20,13 1 ff000000 v10"), d->log.end());
}

TEST_F(DrawTest, OnlyTheLinesInViewAreDrawn) {
  RichEdit* f = field(kEditMultiline);
  for (int32_t i = 0; i < 20; ++i) f->insertString(u"line\n", false);
  f->draw(nullptr);
  // Seven lines of 14 in 96 pixels; the seventh starts at 86 and is drawn.
  EXPECT_EQ(device(f)->drawnTexts.size(), 7u);
  // Scrolled past the last useful line, the pass draws from that line.
  device(f)->log.clear();
  f->scroll().setTopLine(50);
  f->draw(nullptr);
  EXPECT_EQ(f->scrollV(), f->maxTopLine());
  EXPECT_EQ(f->scrollV(), 15);
  EXPECT_EQ(device(f)->drawnTexts.size(), 7u + 5u);  // lines 15 to 19, and the empty last one
  // Suppressed drawing paints only the box.
  device(f)->drawnTexts.clear();
  f->addFlags(kEditDrawingSuppressed);
  f->draw(nullptr);
  EXPECT_TRUE(device(f)->drawnTexts.empty());
}

}  // namespace
}  // namespace text::test
