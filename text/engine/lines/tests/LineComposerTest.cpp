// The line composer on hand-measured lines (letters 1000 wide, spaces 500,
// an em of 2048): where a line ends with and without fitSomething, hanging
// white space, mandatory breaks, the last-line modes, the stretch and
// squeeze spread, tabs of each alignment, French and Thai spacing, the East
// Asian styles' choice, mixed levels and groups.
#include "text/engine/lines/LineComposer.h"

#include "text/engine/lines/Justification.h"
#include "text/engine/lines/tests/LineTestSupport.h"

namespace cts {
namespace {

using testing::CountingServices;
using testing::kEm;
using testing::MeasuredLine;

struct Justifiers {
  CountingServices memory;
  Status status = 0;
  Justifier* english = newSpaceJustifier(memory.services, status, "en");
  Justifier* french = newSpaceJustifier(memory.services, status, "fr");
  Justifier* thai = newSpaceJustifier(memory.services, status, "th");
  Justifier* eastAsian = newEastAsianJustifier(memory.services, status, "ja");
  ~Justifiers() {
    for (Justifier* j : {english, french, thai, eastAsian}) freeJustifier(j);
    EXPECT_EQ(memory.live, 0);
  }
};

TEST(LineComposerTest, BreaksAndFits) {
  Justifiers j;
  struct Case {
    const char16_t* text;
    int32_t width;
    bool fitSomething;
    int64_t contentEnd;
    int64_t lineEnd;
    int32_t naturalWidth;
  };
  const Case cases[] = {
      // A word longer than the line ends at the last character boundary
      // that fits; with nothing fitting, fitSomething takes one cluster and
      // without it the word overflows whole.
      {u"abcdefgh", 3500, false, 3, 3, 3000},
      {u"abcdefgh", 500, true, 1, 1, 1000},
      {u"abcdefgh", 500, false, 8, 8, 8000},
      {u"a\u0301bc", 1500, true, 2, 2, 2000},  // a mark's cluster stays whole
      // Words: the last break that fits, its spaces hanging.
      {u"aa bb cc", 4600, false, 5, 6, 4500},
      {u"aa bb cc", 7000, false, 8, 8, 7000},
      {u"aa bb   ", 4500, false, 5, 8, 4500},  // trailing spaces never overflow
      {u"aa bb cc", 1000, false, 1, 1, 1000},  // nothing fits: the last boundary that did
      // A mandatory break ends the line though more would fit.
      {u"aa\nbb", 100000, false, 2, 3, 2000},
      {u"aa\u2028bb cc", 100000, false, 2, 3, 2000},
  };
  setJustificationMode(*j.english, kJustifyNone);
  for (const Case& c : cases) {
    MeasuredLine line(c.text, j.english);
    LineResult result{};
    EXPECT_EQ(line.compose(c.width, j.english, result, 0, c.fitSomething), c.lineEnd) << c.width;
    EXPECT_EQ(result.contentEnd, c.contentEnd) << c.width;
    EXPECT_EQ(result.lineEnd, c.lineEnd);
    EXPECT_EQ(result.naturalWidth, c.naturalWidth) << c.width;
    EXPECT_EQ(result.finalWidth, std::min(c.width, c.naturalWidth));
    for (int64_t k = 1; k <= line.buffer->count; ++k) {
      EXPECT_EQ(gapField(*line.buffer, k, kLineEndField), k == c.lineEnd ? 1u : 0u) << k;
    }
  }
}

TEST(LineComposerTest, NextLineStartsWhereTheLastEnded) {
  Justifiers j;
  setJustificationMode(*j.english, kJustifyNone);
  MeasuredLine line(u"aa bb cc dd", j.english);
  LineResult result{};
  std::vector<int64_t> ends;
  for (int64_t start = 0; start < line.buffer->count;) {
    start = line.compose(5600, j.english, result, start);
    ends.push_back(start);
  }
  EXPECT_EQ(ends, (std::vector<int64_t>{6, 11}));
  EXPECT_EQ(result.naturalWidth, 4500);
}

TEST(LineComposerTest, LastLineModes) {
  Justifiers j;
  for (uint32_t mode : {kJustifyNone, kJustifyAllButLast, kJustifyAllLines}) {
    setJustificationMode(*j.english, mode);
    MeasuredLine line(u"aa bb", j.english);
    LineResult result{};
    line.compose(4700, j.english, result);
    EXPECT_EQ(result.naturalWidth, 4500);
    if (mode == kJustifyAllLines) {
      // The space grows by up to half its width (250): 200 fits.
      EXPECT_EQ(result.finalWidth, 4700);
      EXPECT_EQ(line.after(2), 200);
      EXPECT_EQ(line.shownWidth(0, 5), 4700);
    } else {
      EXPECT_EQ(result.finalWidth, 4500) << mode;
      EXPECT_EQ(line.shownWidth(0, 5), 4500) << mode;
    }
  }
  // Not the last line: mode 1 stretches the first line.
  setJustificationMode(*j.english, kJustifyAllButLast);
  MeasuredLine two(u"aa bb cc", j.english);
  LineResult result{};
  EXPECT_EQ(two.compose(4600, j.english, result), 6);
  EXPECT_EQ(result.finalWidth, 4600);
  EXPECT_EQ(two.after(2), 100);
  EXPECT_EQ(two.after(5), 0);  // the hanging space keeps its width
}

TEST(LineComposerTest, SqueezeAndBucketOrder) {
  Justifiers j;
  setJustificationMode(*j.english, kJustifyAllLines);
  // Two spaces of 500 may each shrink by 250: 4 words of 2 letters (8000) +
  // 3 spaces (1500) into 9100 squeezes each space by 133 or 134.
  MeasuredLine line(u"aa bb cc dd ee", j.english);
  LineResult result{};
  EXPECT_EQ(line.compose(9100, j.english, result), 12);
  EXPECT_EQ(result.naturalWidth, 9500);
  EXPECT_EQ(result.finalWidth, 9100);
  EXPECT_NEAR(line.shownWidth(0, 11), 9100, 1);
  for (int64_t space : {2, 5, 8}) EXPECT_NEAR(line.after(space), -133, 1);
  // The overflow at "dd" would need 1100 off three spaces that give 750:
  // the fitting break is taken and stretched through the letter gaps.
  MeasuredLine tight(u"aa bb cc dd ee", j.english);
  EXPECT_EQ(tight.compose(8400, j.english, result), 9);
  EXPECT_EQ(result.naturalWidth, 7000);
  EXPECT_EQ(result.finalWidth, 8400);
  EXPECT_NEAR(tight.shownWidth(0, 8), 8400, 4);  // each gap rounds its share
}

// Tab stops: every query answers the one stop.
struct OneStop : TabStops {
  TabStop stop;
  uint32_t decimalIndex = ~0u;
  explicit OneStop(TabStop s) : TabStops{find, isDecimal}, stop(s) {}
  static bool find(const TabStops* stops, int32_t x, TabStop& out) {
    const auto* self = static_cast<const OneStop*>(stops);
    if (x > self->stop.position) return false;
    out = self->stop;
    return true;
  }
  static bool isDecimal(const TabStops* stops, uint32_t textIndex, uint32_t) {
    return static_cast<const OneStop*>(stops)->decimalIndex == textIndex;
  }
};

TEST(LineComposerTest, Tabs) {
  Justifiers j;
  // x is 20 wide and the word after the tab 30 (10 a letter).
  auto narrow = [](uint32_t c) { return c == 'x' ? 20 : c == '\t' ? 77 : c == '.' ? 4 : 10; };
  struct Case {
    const char16_t* text;
    uint32_t alignment;
    int32_t tabAdvance;
  };
  const Case cases[] = {
      {u"x\tabc", kTabEnd, 70 - 20},
      {u"x\tabc", kTabCentre, 100 - 20 - 15},
      {u"x\tabc", kTabStart, 80},
      {u"x\tab.c", kTabDecimal, 100 - 20 - 20 - 2},  // "ab" before the point, half the point
      {u"x\tabc", kTabDecimal, 70 - 20},             // no decimal character: end-aligned
  };
  for (const Case& c : cases) {
    MeasuredLine line(c.text, j.english, 0, narrow);
    OneStop stops({100, c.alignment, '.'});
    if (std::u16string_view(c.text).find(u'.') != std::u16string_view::npos) stops.decimalIndex = 4;
    LineResult result{};
    EXPECT_EQ(line.compose(1000, nullptr, result, 0, false, &stops), line.buffer->count);
    EXPECT_EQ(line.buffer->entries[1].advance, c.tabAdvance) << c.alignment;
    EXPECT_EQ(line.buffer->entries[1].trailingEdge, c.tabAdvance);
    EXPECT_TRUE(result.hasTab);
    const int32_t rest = c.alignment == kTabDecimal && c.tabAdvance != 50 ? 34 : 30;
    EXPECT_EQ(result.naturalWidth, 20 + c.tabAdvance + rest) << c.alignment;
  }
  // Without a stop the tab reaches the end of the line, and an end tab left
  // open settles the line at the full width.
  MeasuredLine line(u"x\tabc", j.english, 0, narrow);
  LineResult result{};
  line.compose(500, nullptr, result, 0, false, nullptr);
  EXPECT_EQ(line.buffer->entries[1].advance, 480);
  OneStop far({400, kTabEnd, 0});
  MeasuredLine open(u"x\tabc", j.english, 0, narrow);
  open.compose(500, nullptr, result, 0, false, &far);
  EXPECT_EQ(open.buffer->entries[1].advance, 400 - 20 - 30);
  EXPECT_EQ(result.finalWidth, 500);
}

TEST(LineComposerTest, TextBeforeATabIsNotJustified) {
  Justifiers j;
  setJustificationMode(*j.english, kJustifyAllLines);
  OneStop stops({3000, kTabStart, 0});
  MeasuredLine line(u"a b\tc d", j.english);
  LineResult result{};
  line.compose(9000, j.english, result, 0, false, &stops);
  EXPECT_EQ(result.naturalWidth, 5500);
  EXPECT_EQ(line.after(0), 0);  // before the tab: optimum spacing
  EXPECT_EQ(line.after(1), 0);
  // After it the space takes its stretch (250) and, as the remainder goes
  // to the letter gaps' bucket, half of the 3250 left.
  EXPECT_EQ(line.after(5), 250 + 1625);
  EXPECT_EQ(line.after(4), 1625);
  EXPECT_EQ(result.finalWidth, 9000);
  EXPECT_EQ(line.shownWidth(0, 7), 9000);
}

TEST(LineComposerTest, FrenchAndThaiSpacing) {
  Justifiers j;
  // French: the space before "!" is half its width and never stretches.
  setJustificationMode(*j.french, kJustifyAllLines);
  MeasuredLine french(u"oui ! ok", j.french);
  LineResult result{};
  french.compose(6900, j.french, result);
  EXPECT_EQ(result.naturalWidth, 6750);
  EXPECT_EQ(french.after(3), -250);
  EXPECT_EQ(french.after(5), 150);  // only the ordinary space stretches
  setJustificationMode(*j.english, kJustifyAllLines);
  MeasuredLine english(u"oui ! ok", j.english);
  english.compose(6750, j.english, result);
  EXPECT_EQ(english.justificationClass(3), 5u);
  EXPECT_EQ(english.after(3), -125);  // both spaces shrink alike
  EXPECT_EQ(english.after(5), -125);

  // Thai: each gap between letters grows by up to one em; in English
  // letters get no stretch of their own.
  setJustificationMode(*j.thai, kJustifyAllLines);
  MeasuredLine thai(u"\u0E01\u0E02\u0E04", j.thai);
  thai.compose(3000 + 2 * kEm, j.thai, result);
  EXPECT_EQ(thai.after(0), kEm);
  EXPECT_EQ(thai.after(1), kEm);
  EXPECT_EQ(thai.after(2), 0);
  EXPECT_EQ(result.finalWidth, 3000 + 2 * kEm);
  MeasuredLine thaiHalf(u"\u0E01\u0E02\u0E04", j.thai);
  thaiHalf.compose(3000 + kEm, j.thai, result);
  EXPECT_EQ(thaiHalf.after(0), kEm / 2);
}

TEST(LineComposerTest, EastAsianStyles) {
  Justifiers j;
  setJustificationMode(*j.eastAsian, kJustifyAllLines);
  // Ideographs an em wide and a halved comma whose gap after it (half an
  // em) may close: the third ideograph fits only squeezed, and the line
  // before it cannot stretch at all.
  auto em = [](uint32_t c) { return c == 0x3001 ? kEm / 2 : kEm; };
  const std::u16string text = u"\u4E00\u3001\u4E8C\u4E09\u56DB";
  struct Case {
    uint8_t style;
    int64_t lineEnd;
  };
  for (const Case& c : {Case{0, 3}, Case{1, 3}, Case{2, 4}}) {
    setStyle(*j.eastAsian, c.style);
    MeasuredLine line(text, j.eastAsian, 0, em);
    EXPECT_EQ(gapField(*line.buffer, 1, kBreakClassField), 1u);  // never before the comma
    LineResult result{};
    EXPECT_EQ(line.compose(4 * kEm - kEm / 4, j.eastAsian, result), c.lineEnd) << int(c.style);
    if (c.lineEnd == 4) {
      EXPECT_EQ(result.naturalWidth, 4 * kEm);
      EXPECT_EQ(line.after(1), kEm / 4);  // the gap after the comma gave up half
      EXPECT_EQ(result.finalWidth, 4 * kEm - kEm / 4);
    }
  }
  // Style 0 squeezes to keep a closing bracket off the next line's start.
  setStyle(*j.eastAsian, 0);
  MeasuredLine closing(u"\u4E00\u3001\u4E8C\u300D\u4E09", j.eastAsian, 0, em);
  LineResult result{};
  EXPECT_EQ(closing.compose(4 * kEm - kEm / 4, j.eastAsian, result), 4);
}

TEST(LineComposerTest, TrackingFollowsVisualNeighbours) {
  Justifiers j;
  // Alef carries tracking on its right only. In a left-to-right paragraph
  // the Hebrew pair shows as "bet alef" after "a", so alef's right side is
  // the line's end and gets none; in a right-to-left paragraph "a" shows to
  // alef's right and the tracking counts.
  struct Case {
    uint32_t level;
    int32_t width;
  };
  for (const Case& c : {Case{0, 3000}, Case{1, 3000 + 1024}}) {
    MeasuredLine line(u"a\u05D0\u05D1", j.english, c.level);
    setAttribute(*line.buffer, 1, &GlyphAttributes::trackingRight, 1024);
    LineResult result{};
    line.compose(100000, j.english, result, 0, false, nullptr, c.level);
    EXPECT_EQ(result.naturalWidth, c.width) << c.level;
    EXPECT_EQ(line.after(1), c.width - 3000) << c.level;
  }
}

TEST(LineComposerTest, RightToLeftClusterKeepsEachSpaceOnItsSide) {
  // Every gap gets 100 on both sides. Alef with its patah shows to the right
  // of bet: the space toward bet (its left) goes on the patah, shown
  // leftmost, and the space toward the line's end on alef.
  Justifier everyGap;
  everyGap.pairRule = [](const Justifier*, uint32_t, uint32_t, uint32_t) -> const SpacingRule* {
    static constexpr SpacingRule rule{0, 100, 100, 100, 0};
    return &rule;
  };
  everyGap.allowsTracking = [](const Justifier*, uint32_t, uint32_t, uint32_t) { return false; };
  MeasuredLine line(u"\u05D0\u05B7\u05D1", nullptr, 1);
  ASSERT_FALSE(hasFlag(*line.buffer, 1, kClusterBoundary));
  LineResult result{};
  line.compose(100000, &everyGap, result, 0, false, nullptr, 1);
  EXPECT_EQ(line.before(1), 100);
  EXPECT_EQ(line.after(0), 100);
  EXPECT_EQ(line.before(0), 0);
  EXPECT_EQ(line.after(1), 0);
  EXPECT_EQ(result.naturalWidth, 3000 + 4 * 100);
}

TEST(LineComposerTest, GroupsAreComposedUnjustified) {
  Justifiers j;
  setJustificationMode(*j.english, kJustifyAllLines);
  MeasuredLine line(u"aa b c dd", j.english);
  makeGroup(*line.buffer, 3, 6);  // "b c" becomes one entry
  line.buffer->entries[3].advance = 2000;
  setEntryField(*line.buffer, 3, kJustificationClassField, 0);
  LineResult result{};
  line.compose(6000, j.english, result);
  RunBuffer& nested = *nestedBuffer(*line.buffer, 3);
  EXPECT_EQ(nested.entries[1].justificationAfter, 0);  // the inner space keeps its width
  EXPECT_EQ(gapField(nested, nested.count, kLineEndField), 1u);
  EXPECT_EQ(result.finalWidth, 6000);
}

TEST(LineComposerTest, FailedStatusLeavesBufferAlone) {
  MeasuredLine line(u"aa bb", nullptr);
  line.buffer->status = failureCode(1, kRunBufferComponent, kOutOfMemory);
  LineResult result{-1, -1, -1, -1, false, false};
  EXPECT_EQ(line.compose(100, nullptr, result), 5);
  EXPECT_EQ(result.lineEnd, -1);
  EXPECT_EQ(gapField(*line.buffer, 5, kLineEndField), 0u);
  line.buffer->status = 0;
}

}  // namespace
}  // namespace cts
