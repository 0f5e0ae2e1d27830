// The line program: writing a composed line and walking it gives the run
// buffer's glyph positions, cluster edges and text indexes back (random
// shaped lines in DejaVu Sans and Noto Sans Hebrew at mixed levels, checked
// against a reordering and pen walk of the test's own); groups and inline
// objects; the right-to-left pen start; the byte cost of plain glyphs;
// zero-width clusters; stopping walks; the free walk; allocation failures;
// ligature carets and the baseline alignment.
#include "text/engine/lines/LineProgram.h"

#include <map>
#include <memory>
#include <random>

#include "text/engine/core/FixedPoint.h"
#include "text/engine/font/tests/FontTestSupport.h"
#include "text/engine/layout/Shaping.h"
#include "text/engine/lines/Justification.h"
#include "text/engine/lines/tests/LineTestSupport.h"

namespace cts {
namespace {

using testing::CountingServices;
using testing::dejaVu;
using testing::GlyphLine;
using testing::glyphOf;
using testing::hebrew;
using testing::TestBuffer;

constexpr int32_t kSize = testing::kGlyphLineSize;

// What a walk reports, one record per callback.
struct Event {
  char what;  // 'g' glyph, 'o' object, 'p' group, 'c' cluster
  uint32_t id = 0;
  int32_t x = 0, y = 0;
  int32_t xLeft = 0, xCenter = 0, xRight = 0;
  uint32_t leftIndex = 0, rightIndex = 0;
  uint32_t level = 0;
  bool wordLeft = false, wordRight = false;
  const LineProgram* nested = nullptr;
  bool operator==(const Event&) const = default;
};
struct Recorder : LineVisitor {
  std::vector<Event> events;
  int32_t stopAt = -1;  // the event that answers nonzero
  Recorder() : LineVisitor{onGlyph, onObject, onGroup, onCluster} {}
  static Recorder& of(LineVisitor* v) { return *static_cast<Recorder*>(v); }
  int32_t add(const Event& e) {
    events.push_back(e);
    return int32_t(events.size()) - 1 == stopAt ? 7 : 0;
  }
  static int32_t onGlyph(LineVisitor* v, ZVS_FCM_Font_*, uint32_t glyph, int32_t, uint32_t, uint32_t,
                         int32_t x, int32_t y, uint32_t) {
    return of(v).add({'g', glyph, x, y});
  }
  static int32_t onObject(LineVisitor* v, uint32_t object, uint32_t, uint32_t, int32_t x, int32_t y,
                          uint32_t) {
    return of(v).add({'o', object, x, y});
  }
  static int32_t onGroup(LineVisitor* v, const LineProgram* nested, int32_t x, int32_t y, uint32_t) {
    Event e{'p', 0, x, y};
    e.nested = nested;
    return of(v).add(e);
  }
  static int32_t onCluster(LineVisitor* v, int32_t xLeft, int32_t xCenter, int32_t xRight, uint32_t leftIndex,
                           uint32_t rightIndex, bool wordLeft, bool wordRight, uint32_t level, uint32_t) {
    Event e{'c'};
    e.xLeft = xLeft;
    e.xCenter = xCenter;
    e.xRight = xRight;
    e.leftIndex = leftIndex;
    e.rightIndex = rightIndex;
    e.wordLeft = wordLeft;
    e.wordRight = wordRight;
    e.level = level;
    return of(v).add(e);
  }
  std::vector<Event> only(char what) const {
    std::vector<Event> out;
    for (const Event& e : events) {
      if (e.what == what) out.push_back(e);
    }
    return out;
  }
};

// A program freed with the buffer's services when the test ends.
struct Program {
  RunBuffer& buffer;
  LineProgram* program;
  Program(RunBuffer& b, int64_t trailingBegin, int64_t end, uint32_t level)
      : buffer(b), program(writeLineProgram(b, 0, trailingBegin, end, level, LineBox{11, 22})) {}
  ~Program() { freeLineProgram(*buffer.services, program); }
  std::vector<Event> walk() const {
    Recorder recorder;
    EXPECT_EQ(walkLineProgram(program, recorder), 0);
    return recorder.events;
  }
  int64_t bytes() const { return program->opcodeCount; }
};

// The test's own visual order: from the highest level down to the lowest
// odd one, every run at or above the level is reversed.
std::vector<int64_t> reordered(const std::vector<uint32_t>& levels) {
  std::vector<int64_t> order(levels.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = int64_t(i);
  uint32_t highest = 0, lowestOdd = 200;
  for (uint32_t l : levels) {
    highest = std::max(highest, l);
    if (l & 1) lowestOdd = std::min(lowestOdd, l);
  }
  for (uint32_t level = highest; level >= lowestOdd && level > 0; --level) {
    for (size_t i = 0; i < order.size();) {
      if (levels[size_t(order[i])] < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < order.size() && levels[size_t(order[j])] >= level) ++j;
      std::reverse(order.begin() + long(i), order.begin() + long(j));
      i = j;
    }
  }
  return order;
}

int32_t total(const RunBuffer& b, int64_t i) {
  return attributes(b, i).justificationBefore + b.entries[i].advance + b.entries[i].justificationAfter;
}

// A shaped paragraph: Hebrew in Noto Sans Hebrew, the rest in DejaVu Sans.
struct ShapedLine : TestBuffer {
  Status status = 0;
  Justifier* justifier = newSpaceJustifier(memory.services, status, "en");
  LineResult line{};
  ShapedLine(const std::u16string& text, uint32_t paragraphLevel) {
    append(text, 0);
    for (int64_t i = 0; i < buffer->count; ++i) {
      const uint32_t c = buffer->entries[i].code;
      buffer->entries[i].font = c >= 0x590 && c < 0x600 ? hebrew() : dejaVu();
      buffer->entries[i].fontSize = kSize;
    }
    analyseParagraph(*buffer, 0, buffer->count, paragraphLevel);
    findBreakOpportunities(*buffer, 0, buffer->count, justifier);
    shapeParagraph(*buffer, 0, buffer->count, nullptr, 0);
  }
  ~ShapedLine() { freeJustifier(justifier); }
};

TEST(LineProgramTest, RandomShapedLinesWalkBackTheirPositionsAndClusters) {
  std::mt19937 random(226);
  const std::u16string alphabet =
      u"abcdeghkmnoprstuvwxyz AVTo.,12 \u05D0\u05D1\u05D2\u05D3\u05E9\u05DC\u05D5\u05DD "
      u"\u05B4\u05B7\u05BC";
  int checkedGlyphs = 0, objects = 0, groups = 0;
  for (int round = 0; round < 300; ++round) {
    std::u16string text;
    const int length = 1 + int(random() % 30);
    for (int k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
    const uint32_t level = random() % 2;
    ShapedLine shaped(text, level);
    RunBuffer& b = *shaped.buffer;
    ASSERT_EQ(b.status, 0u);
    // Now and then a one-entry cluster becomes an inline object and two
    // whole clusters of one level fold into a group.
    auto wholeClusters = [&](int64_t i, int64_t n) {
      if (i + n > b.count || !hasFlag(b, i, kClusterBoundary) || !hasFlag(b, i + n, kClusterBoundary))
        return false;
      for (int64_t k = i; k < i + n; ++k) {
        if (kind(b, k) != kGlyphEntry || cts::level(b, k) != cts::level(b, i)) return false;
      }
      return true;
    };
    if (random() % 3 == 0) {
      const int64_t i = int64_t(random() % uint32_t(b.count));
      if (wholeClusters(i, 1)) {
        setKind(b, i, kInlineObjectEntry);
        b.entries[i].code = uint32_t(round);
        b.entries[i].advance = b.entries[i].trailingEdge = 3000;
        setInlineBox(b, i, InlineObjectBox{0, 3000, -2000, 0});
      }
    }
    if (random() % 3 == 0) {
      const int64_t i = int64_t(random() % uint32_t(b.count));
      if (wholeClusters(i, 2)) {
        makeGroup(b, i, i + 2);
        const RunBuffer& nested = *nestedBuffer(b, i);
        b.entries[i].advance = b.entries[i].trailingEdge = total(nested, 0) + total(nested, 1);
        setAttribute(b, i, &GlyphAttributes::xPlacement, 0);
        setAttribute(b, i, &GlyphAttributes::yPlacement, 0);
        setAttribute(b, i, &GlyphAttributes::leadingEdge, 0);
      }
    }
    setJustificationMode(*shaped.justifier, kJustifyAllLines);
    int32_t natural = 0;
    for (int64_t i = 0; i < b.count; ++i) natural += b.entries[i].advance;
    const int64_t end = composeLine(b, 0, b.count, level, natural - natural / 8, true, shaped.justifier,
                                    nullptr, shaped.line);
    // The space justifier leaves every space before at 0: the writer must
    // honour whatever the entries hold.
    for (int64_t i = 0; i < end; ++i) {
      if (random() % 4 == 0)
        setAttribute(b, i, &GlyphAttributes::justificationBefore, int32_t(random() % 3000));
    }
    Program program(b, shaped.line.contentEnd, end, level);
    ASSERT_EQ(b.status, 0u);
    const std::vector<Event> events = program.walk();

    // Glyphs: the test's reordering with the trailing white space at the
    // paragraph level, and its own pen walk.
    std::vector<uint32_t> levels;
    int32_t pen = 0;
    for (int64_t i = 0; i < end; ++i) {
      const bool trailing = i >= shaped.line.contentEnd;
      levels.push_back(trailing ? level : cts::level(b, i));
      if (trailing) pen -= total(b, i);
    }
    if (level == 0) pen = 0;
    std::vector<Event> expected;
    int32_t penY = 0;
    for (int64_t i : reordered(levels)) {
      const GlyphAttributes& a = attributes(b, i);
      const char what = kind(b, i) == kGroupEntry ? 'p' : kind(b, i) == kInlineObjectEntry ? 'o' : 'g';
      expected.push_back({what, what == 'p' ? 0 : b.entries[i].code,
                          pen + a.xPlacement + a.justificationBefore,
                          penY + a.yPlacement + a.verticalOffset});
      pen += total(b, i);
      penY += a.yAdvance;
    }
    std::vector<Event> glyphs;
    for (Event e : events) {
      e.nested = nullptr;
      if (e.what != 'c') glyphs.push_back(e);
    }
    ASSERT_EQ(glyphs, expected) << "round " << round;
    checkedGlyphs += int(glyphs.size());
    for (const Event& e : glyphs) {
      objects += e.what == 'o';
      groups += e.what == 'p';
    }

    // Clusters: the logical clusters of the line, each once, edges shared
    // and running from the start pen to the end pen, each at its level.
    std::vector<std::pair<uint32_t, uint32_t>> logical, walked;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> levelOf;
    for (int64_t i = 0; i < end;) {
      const int64_t next = nextClusterEnd(b, i, end);
      logical.push_back({textIndex(b, i), textIndex(b, next)});
      levelOf[logical.back()] = levels[size_t(i)];
      i = next;
    }
    int32_t edge = 0;
    for (const Event& e : events) {
      if (e.what != 'c') continue;
      // The first cluster starts at its own extent, which a placed mark may
      // move off the pen.
      if (!walked.empty()) {
        EXPECT_EQ(e.xLeft, edge) << "round " << round;
      }
      EXPECT_LE(e.xLeft, e.xRight);
      EXPECT_EQ(e.xCenter, e.xLeft + (e.xRight - e.xLeft) / 2);
      edge = e.xRight;
      walked.push_back({std::min(e.leftIndex, e.rightIndex), std::max(e.leftIndex, e.rightIndex)});
      if (levelOf.count(walked.back())) {
        EXPECT_EQ(e.level, levelOf[walked.back()]) << "round " << round;
      }
    }
    std::sort(walked.begin(), walked.end());
    ASSERT_EQ(walked, logical) << "round " << round;
  }
  EXPECT_GT(checkedGlyphs, 1500);
  EXPECT_GT(objects, 20);
  EXPECT_GT(groups, 20);
}

TEST(LineProgramTest, PlainGlyphsCostAByteEach) {
  GlyphLine line(u"abcdefghijklmnop");
  Program program(*line.buffer, line.buffer->count, line.buffer->count, 0);
  // Font and size (two operands), the first glyph with its id in two
  // bytes, one byte for each glyph after it, the word's end, the last
  // boundary and the end.
  const int64_t n = line.buffer->count;
  EXPECT_EQ(program.bytes(), 2 + 3 + (n - 1) + 1 + 1 + 1);
  EXPECT_EQ(program.program->operandCount, 2);
  EXPECT_EQ(program.program->ascent, 11);
  EXPECT_EQ(program.program->descent, 22);
  Recorder r;
  walkLineProgram(program.program, r);
  const std::vector<Event> clusters = r.only('c');
  ASSERT_EQ(clusters.size(), size_t(n));
  int32_t x = 0;
  for (int64_t i = 0; i < n; ++i) {
    EXPECT_EQ(clusters[size_t(i)].xLeft, x);
    x += line.advance(i);
    EXPECT_EQ(clusters[size_t(i)].xRight, x);
    EXPECT_EQ(clusters[size_t(i)].leftIndex, uint32_t(i));
    EXPECT_EQ(clusters[size_t(i)].rightIndex, uint32_t(i + 1));
    EXPECT_EQ(clusters[size_t(i)].wordLeft, i == 0);
    EXPECT_EQ(clusters[size_t(i)].wordRight, i == n - 1);
  }
}

TEST(LineProgramTest, RightToLeftLineStartsAtMinusItsTrailingAdvance) {
  GlyphLine line(u"\u05D0\u05D1\u05D2  ", hebrew());
  for (int64_t i = 0; i < 3; ++i) setEntryField(*line.buffer, i, kLevelField, 1);
  const int32_t trailing = line.advance(3) + line.advance(4);
  Program program(*line.buffer, 3, 5, 1);
  Recorder r;
  walkLineProgram(program.program, r);
  const std::vector<Event> glyphs = r.only('g');
  ASSERT_EQ(glyphs.size(), 5u);
  EXPECT_EQ(glyphs[0].x, -trailing);  // the trailing spaces, shown first
  EXPECT_EQ(glyphs[2].x, 0);          // the text from 0: gimel, bet, alef
  EXPECT_EQ(glyphs[2].id, line.buffer->entries[2].code);
  EXPECT_EQ(glyphs[4].id, line.buffer->entries[0].code);
  // Right-to-left clusters run from their logical end to their start.
  const std::vector<Event> clusters = r.only('c');
  ASSERT_EQ(clusters.size(), 5u);
  EXPECT_EQ(clusters[2].leftIndex, 3u);
  EXPECT_EQ(clusters[2].rightIndex, 2u);
}

TEST(LineProgramTest, ZeroWidthClusterIsReportedAtTheNextLeftEdge) {
  GlyphLine line(u"a\u0301b");
  setFlag(*line.buffer, 1, kClusterBoundary, true);
  setFlag(*line.buffer, 2, kClusterBoundary, true);
  line.buffer->entries[1].advance = line.buffer->entries[1].trailingEdge = 0;
  setAttribute(*line.buffer, 1, &GlyphAttributes::xPlacement, -300);
  Program program(*line.buffer, 3, 3, 0);
  Recorder r;
  walkLineProgram(program.program, r);
  const std::vector<Event> clusters = r.only('c');
  ASSERT_EQ(clusters.size(), 3u);
  const int32_t a = line.advance(0);
  EXPECT_EQ(clusters[1].xLeft, a);
  EXPECT_EQ(clusters[1].xRight, a);
  EXPECT_EQ(clusters[2].xLeft, a);
  EXPECT_EQ(r.only('g')[1].x, a - 300);  // the mark still sits where it was placed

  // With no cluster after it, a cluster without width sits at the line's end.
  GlyphLine last(u"a\u0301");
  setFlag(*last.buffer, 1, kClusterBoundary, true);
  last.buffer->entries[1].advance = last.buffer->entries[1].trailingEdge = 0;
  setAttribute(*last.buffer, 1, &GlyphAttributes::xPlacement, -300);
  Program ending(*last.buffer, 2, 2, 0);
  Recorder walk;
  walkLineProgram(ending.program, walk);
  ASSERT_EQ(walk.only('c').size(), 2u);
  EXPECT_EQ(walk.only('c')[1].xLeft, last.advance(0));
  EXPECT_EQ(walk.only('c')[1].xRight, last.advance(0));
}

TEST(LineProgramTest, GroupsAndInlineObjects) {
  GlyphLine line(u"ab\uFFFCcd");
  RunBuffer& b = *line.buffer;
  // An inline object between "b" and "c", then "cd" folded into a group
  // that is moved down.
  setKind(b, 2, kInlineObjectEntry);
  b.entries[2].code = 42;
  b.entries[2].advance = b.entries[2].trailingEdge = 5000;
  setInlineBox(b, 2, InlineObjectBox{0, 5000, -4000, 0});
  makeGroup(b, 3, 5);
  RunBuffer& nested = *nestedBuffer(b, 3);
  const int32_t inner = nested.entries[0].advance + nested.entries[1].advance;
  b.entries[3].advance = b.entries[3].trailingEdge = inner;
  setAttribute(b, 3, &GlyphAttributes::yPlacement, 700);
  Program program(b, 4, 4, 0);
  ASSERT_EQ(b.status, 0u);
  Recorder r;
  walkLineProgram(program.program, r);
  const int32_t ab = line.advance(0) + line.advance(1);
  const std::vector<Event> objects = r.only('o');
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0].id, 42u);
  EXPECT_EQ(objects[0].x, ab);
  const std::vector<Event> groups = r.only('p');
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].x, ab + 5000);
  EXPECT_EQ(groups[0].y, 700);
  const std::vector<Event> clusters = r.only('c');
  ASSERT_EQ(clusters.size(), 4u);
  EXPECT_EQ(clusters[2].xLeft, ab);
  EXPECT_EQ(clusters[2].xRight, ab + 5000);
  EXPECT_EQ(clusters[3].xRight, ab + 5000 + inner);
  // The nested program walks from its own origin.
  Recorder innerWalk;
  walkLineProgram(groups[0].nested, innerWalk);
  const std::vector<Event> innerGlyphs = innerWalk.only('g');
  ASSERT_EQ(innerGlyphs.size(), 2u);
  EXPECT_EQ(innerGlyphs[0].x, 0);
  EXPECT_EQ(innerGlyphs[1].x, nested.entries[0].advance);
  EXPECT_EQ(innerWalk.only('c').size(), 2u);
}

TEST(LineProgramTest, StoppingCallbackEndsTheWalk) {
  GlyphLine line(u"abc");
  Program program(*line.buffer, 3, 3, 0);
  Recorder first;
  first.stopAt = 0;
  EXPECT_EQ(walkLineProgram(program.program, first), 7);
  EXPECT_EQ(first.events.size(), 1u);
  Recorder clusterStop;
  clusterStop.glyph = nullptr;  // a missing slot is skipped
  clusterStop.stopAt = 1;
  EXPECT_EQ(walkLineProgram(program.program, clusterStop), 7);
  EXPECT_EQ(clusterStop.events.size(), 2u);
  EXPECT_EQ(clusterStop.events[1].what, 'c');
}

TEST(LineProgramTest, OperandTableAgreesWithTheWalk) {
  // The free walk and the walker read the one table.
  for (uint32_t opcode : {1u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 19u, 21u, 24u, 25u}) {
    EXPECT_EQ(operandCount(uint8_t(opcode)), 1u) << opcode;
  }
  for (uint32_t opcode : {0u, 2u, 3u, 4u, 5u, 18u, 20u, 22u, 23u, 26u, 27u, 28u, 255u}) {
    EXPECT_EQ(operandCount(uint8_t(opcode)), 0u) << opcode;
  }
  EXPECT_EQ(glyphBytes(kGlyphOpcode), 2u);
  EXPECT_EQ(glyphBytes(kClusterGlyphOpcode), 2u);
  EXPECT_EQ(glyphBytes(kClusterShortGlyphOpcode + 5), 0u);
}

TEST(LineProgramTest, AllocationFailuresLeaveAWalkableProgram) {
  for (long failAt = 1; failAt < 40; ++failAt) {
    GlyphLine line(u"abcdefghij klmnop\uFFFCqrst");
    RunBuffer& b = *line.buffer;
    setKind(b, 17, kInlineObjectEntry);
    makeGroup(b, 2, 5);
    line.memory.calls = 0;
    line.memory.failAt = failAt;
    LineProgram* program = writeLineProgram(b, 0, b.count, b.count, 0, LineBox{0, 0});
    line.memory.failAt = 0;
    if (b.status != 0) {
      EXPECT_EQ(statusComponent(b.status), uint32_t(kLineProgramComponent)) << failAt;
      EXPECT_EQ(statusKind(b.status), uint32_t(kOutOfMemory));
    }
    Recorder r;
    walkLineProgram(program, r);
    freeLineProgram(*b.services, program);
    b.status = 0;
  }
}

TEST(LineProgramTest, MergedClusterIsReportedOncePerCaretStop) {
  // "abc" merged into one glyph 3000 wide with two inner carets: three
  // clusters a third wide each, their text indexes in visual order.
  struct Case {
    uint32_t level;
    std::vector<std::pair<uint32_t, uint32_t>> indexes;
  };
  for (const Case& c : {Case{0, {{0, 1}, {1, 2}, {2, 3}}}, Case{1, {{3, 2}, {2, 1}, {1, 0}}}}) {
    GlyphLine line(u"abc");
    RunBuffer& b = *line.buffer;
    ligate(b, 0, 3, b.entries[0].code);
    ASSERT_NE(attributes(b, 0).caretList, nullptr);
    ASSERT_EQ(attributes(b, 0).caretList->count, 2u);
    b.entries[0].advance = b.entries[0].trailingEdge = 3000;
    setEntryField(b, 0, kLevelField, c.level);
    Program program(b, 1, 1, c.level);
    Recorder r;
    walkLineProgram(program.program, r);
    const std::vector<Event> clusters = r.only('c');
    ASSERT_EQ(clusters.size(), 3u) << c.level;
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(clusters[k].xLeft, int32_t(1000 * k)) << c.level;
      EXPECT_EQ(clusters[k].xRight, int32_t(1000 * (k + 1))) << c.level;
      EXPECT_EQ(std::make_pair(clusters[k].leftIndex, clusters[k].rightIndex), c.indexes[k]) << c.level;
    }
    EXPECT_EQ(r.only('g').size(), 1u);
  }
}

TEST(LineProgramTest, LigatureCaretsSplitEvenlyWithoutFontCarets) {
  GlyphLine line(u"a");
  RunBuffer& b = *line.buffer;
  setAttribute(b, 0, &GlyphAttributes::leadingEdge, 100);
  b.entries[0].trailingEdge = 2900;
  int32_t positions[2];
  ligatureCaretPositions(b, 0, 2, 1000, positions);
  EXPECT_EQ(positions[0], 1000 + 1000 - 100);
  EXPECT_EQ(positions[1], 1000 + 2000 - 100);
}

TEST(LineProgramTest, BaselineAlignment) {
  const int32_t baselines[6] = {-3000, -1500, 500, 0, -4000, 1000};
  GlyphLine line(u"ab\uFFFCcd");
  RunBuffer& b = *line.buffer;
  // Glyph a: roman baseline shifted by 100; glyph b sideways on the
  // ideographic centre.
  setAttribute(b, 0, &GlyphAttributes::baselineShift, 100);
  setAttribute(b, 0, &GlyphAttributes::baselines, uint32_t(kRomanBaseline | kRomanBaseline << 8));
  setAttribute(b, 1, &GlyphAttributes::baselines, uint32_t(kRomanBaseline | kIdeographicCentre << 8));
  setEntryField(b, 1, kRotationField, 1);
  setKind(b, 2, kInlineObjectEntry);
  setInlineBox(b, 2, InlineObjectBox{0, 4000, -3000, 600});
  setAttribute(b, 2, &GlyphAttributes::baselines, uint32_t(kRomanBaseline | kIdeographicBottom << 8));
  makeGroup(b, 3, 5);
  setGroupBox(b, 3, GroupBox{{-10, 250, 30, 40, 50, 60, 70, 80}});
  alignToBaselines(b, 0, b.count, baselines);
  Status status = 0;
  const int32_t roman = FCM_GetBaseline(status, dejaVu(), kRomanBaseline, 0);
  const int32_t unitsPerEm = FCM_GetUnitsPerEm(status, dejaVu());
  EXPECT_EQ(attributes(b, 0).verticalOffset, 100 + 0 - mulDiv(roman << 11, kSize, unitsPerEm << 11));
  const int32_t h = glyphStep(dejaVu(), b.entries[1].code, kSize, 0).advance;
  EXPECT_EQ(attributes(b, 1).verticalOffset, 0 - h / 2);
  EXPECT_EQ(attributes(b, 2).verticalOffset, 0 - 600);
  EXPECT_EQ(attributes(b, 3).verticalOffset, baselines[kIdeographicCentre] - 250);
  // The group's entries align on its own baseline words.
  const RunBuffer& nested = *nestedBuffer(b, 3);
  EXPECT_EQ(attributes(nested, 0).verticalOffset, 40 - mulDiv(roman << 11, kSize, unitsPerEm << 11));
}

}  // namespace
}  // namespace cts
