// The field's text storage: positions against a python3 model of the line
// rule, reading text with line breaks, format runs, the format pools, line
// insertion, overwrite and removal, and paragraph formats with their tab
// stops and per-line margins, and the 8-bit conversions of UTF-16 runs.
#include <gtest/gtest.h>

#include <sstream>

#include "base/tests/ExternalTool.h"
#include "textfields/tests/RichEditFakes.h"

namespace text::test {
namespace {

using StorageTest = FieldTest;

// Translates one line of the model's notation: 'r' is CR, 'n' is LF and '-' adds nothing, so "abr"
// becomes a, b, CR and "-" alone an empty line. The letters r and n therefore can't appear as
// ordinary text.
std::u16string unitsOf(const std::string& model) {
  std::u16string out;
  for (char c : model) {
    if (c == '-') continue;
    out.push_back(c == 'r' ? u'\r' : c == 'n' ? u'\n' : char16_t(c));
  }
  return out;
}

// An L row sets the field's lines, and the rows after it are checked against them until the next L
// row, so the order of the tool's output matters. A P row holds position, line and offset; the
// remaining kind holds line, offset and position for the way back.
TEST_F(StorageTest, PositionsFollowTheModelOfTheLineRule) {
  RichEdit* field = measuring();
  int cases = 0;
  for (const std::string& row :
       base::test::runToolLines("python3 " PLUMO_TEST_SCRIPTS "/line_positions.py 148 300")) {
    std::istringstream in(row);
    std::string kind;
    in >> kind;
    if (kind == "L") {
      std::string joined;
      in >> joined;
      std::vector<std::u16string> texts;
      std::istringstream parts(joined);
      // getline yields no piece for an empty string or after a final '|', so an empty line has to
      // be spelled '-' to be counted.
      for (std::string part; std::getline(parts, part, '|');) texts.push_back(unitsOf(part));
      setLines(field, texts);
      ++cases;
      continue;
    }
    int32_t a, b, expected;
    in >> a >> b >> expected;
    if (kind == "P") {
      int32_t pos = a, line, offset;
      field->posToLine(pos, &line, &offset);
      ASSERT_EQ(line, b) << row;
      int32_t offsetWanted = expected;
      ASSERT_EQ(offset, offsetWanted) << row;
    } else {
      ASSERT_EQ(field->linePosToPos(a, b), expected) << row;
    }
  }
  // Without this count the test would pass when the tool printed nothing, as the loop would then
  // check nothing.
  EXPECT_EQ(cases, 300);
}

TEST_F(StorageTest, ThePositionAtTheEndFollowsAClosingBreak) {
  RichEdit* field = measuring();
  struct Case {
    std::vector<std::u16string> lines;
    int32_t line, offset;
  } cases[] = {
      {{u"ab\r", u"cd\r"}, 2, 0},  // one past the last line
      {{u"ab\n", u"cd\n"}, 2, 0},
      {{u"ab\r\n"}, 1, 0},
      {{u"ab\r", u"cd"}, 1, 2},  // the last line at its length
      {{u""}, 0, 0},
  };
  for (const Case& c : cases) {
    setLines(field, c.lines);
    int32_t line, offset;
    field->posToLine(field->textLength(), &line, &offset);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(offset, c.offset);
    EXPECT_EQ(field->lineIndexOfPos(field->textLength()), -1);
  }
  field->deleteLines(0, field->lineCount() - 1);
  // Starting from 7 shows that posToLine writes both results even when the field has no lines
  // left.
  int32_t line = 7, offset = 7;
  field->posToLine(3, &line, &offset);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(field->textLength(), 0);
}

TEST_F(StorageTest, TextOfARangeTakesTheLineBreakArgument) {
  RichEdit* field = measuring();
  setLines(field, {u"a\r\n", u"b\nc"});
  EXPECT_EQ(field->textLength(), 6);
  // Positions count stored units, so 0 to 4 covers a, CR, LF and b; the CR LF pair comes out as a
  // single break.
  EXPECT_EQ(field->getText16(0, 4, "\r"), u"a\rb");
  EXPECT_EQ(field->getText16(0, 6), u"a\nb\nc");
  EXPECT_EQ(field->getText16(0, 6, "xy"), u"axbxc");
  EXPECT_EQ(field->getText16(4, 2), u"");
  EXPECT_EQ(field->getTextBytes(0, 6, "<br>"), "a<br>b<br>c");
  // The default break differs by method: CR here, LF in getText16 and getTextRange.
  EXPECT_EQ(field->getTextBytes(0, 6), "a\rb\rc");
  const Utf16Text range = field->getTextRange(0, 4);
  // count is 4 although the text has three units once the pair is folded, so the comparison below
  // passes its own length instead of count.
  ASSERT_EQ(range.count, 4);
  EXPECT_EQ(std::u16string(range.units.get(), 3), u"a\nb");
  EXPECT_EQ(field->getTextRange(3, 3).units, nullptr);
  std::u16string text;
  ASSERT_TRUE(field->getLineText(0, &text));
  EXPECT_EQ(text, u"a\r");
  EXPECT_FALSE(field->getLineText(2, &text));
  // The second argument is an end, as the empty 2 to 2 shows, yet the three units from 1 to 4 come
  // back as four entries. Callers must allow for the extra one, as storedText does by dropping
  // entries of code 0.
  EXPECT_EQ(field->copyChars(1, 4).size(), 4u);
  EXPECT_TRUE(field->copyChars(2, 2).empty());
}

TEST_F(StorageTest, TextBytesAreUtf8FromVersionSixAndDoubleBytesBefore) {
  FontMovie six(6, {});
  RichEdit* field = measuring(&six.movie);
  setLines(field, {std::u16string(u"\u00e9\u4e2d") + char16_t(0xD83D) + char16_t(0xDE00)});
  // Four units become nine bytes: two for U+00E9, three for U+4E2D, and four for the surrogate
  // pair, which is encoded as one code point.
  EXPECT_EQ(field->getTextBytes(0, 4), "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
  FontMovie five(5, {});
  RichEdit* old = measuring(&five.movie);
  setLines(old, {u"\u00e9\u4e2d"});
  // In a version 5 movie a unit below 0x100 is one byte and a larger one is two, high byte first:
  // 0x4E2D gives 4E 2D.
  EXPECT_EQ(old->getTextBytes(0, 2), "\xE9\x4E\x2D");
}

TEST(Utf16TextTest, ConvertsToAndFromEightBitText) {
  const std::u16string units = u"a\u00ff\u4e2d";
  EXPECT_EQ(doubleByteText(units.data(), 0, 3), "a\xFF\x4E\x2D");
  // The last two arguments are a start and a count, so this takes just the second unit.
  EXPECT_EQ(doubleByteText(units.data(), 1, 1), "\xFF");
  EXPECT_EQ(doubleByteText(nullptr, 0, 3), "");
  // The system code page has no lead bytes: each byte one unit.
  const Utf16Text wide = utf16FromDoubleByte("a\xFF\x4E", 3);
  ASSERT_EQ(wide.count, 3);
  // Building the string from the bare pointer relies on a zero unit after the text, which count
  // does not include.
  EXPECT_EQ(std::u16string(wide.units.get()), u"a\u00ff\u004e");
  EXPECT_EQ(utf16FromDoubleByte("", 0).units, nullptr);
  // Seven bytes give four units: two bytes for one unit, four bytes for a surrogate pair and one
  // byte for x.
  const Utf16Text decoded = utf16FromUtf8("\xC3\xA9\xF0\x9F\x98\x80x", 7);
  ASSERT_EQ(decoded.count, 4);
  EXPECT_EQ(std::u16string(decoded.units.get()),
            std::u16string(u"\u00e9") + char16_t(0xD83D) + char16_t(0xDE00) + u"x");
  EXPECT_EQ(utf16FromUtf8("abc", 0).count, 0);
  EXPECT_EQ(utf16FromUtf8("abc", 0).units, nullptr);
}

TEST_F(StorageTest, ParagraphsEndAtBreaksAndEmptyLines) {
  RichEdit* field = measuring();
  // "ab" wrapped onto "cd", a break, then "ef".
  setLines(field, {u"ab", u"cd\r", u"ef"});
  // Position 3 is in the second line, but the first has no break, so the search goes on back to 0.
  // The paragraph's end is the position of its CR, while its length counts the CR: 0 to 4 is five
  // units. The last paragraph has no break and ends at the text length, 7.
  EXPECT_EQ(field->paragraphStart(3), 0);
  EXPECT_EQ(field->paragraphEnd(1), 4);  // the CR
  EXPECT_EQ(field->paragraphLength(1), 5);
  EXPECT_EQ(field->paragraphStart(5), 5);
  EXPECT_EQ(field->paragraphEnd(5), 7);
  EXPECT_EQ(field->paragraphLength(6), 2);
  for (int32_t bad : {-1, 8}) {
    EXPECT_EQ(field->paragraphStart(bad), -1);
    EXPECT_EQ(field->paragraphEnd(bad), -1);
    EXPECT_EQ(field->paragraphLength(bad), -1);
  }
  EXPECT_EQ(field->lineStartPos(2), 5);
  EXPECT_EQ(field->lineStartPos(3), -1);
  EXPECT_EQ(field->lineLength(1), 3);
  // lineLength takes a line index and gives 0 for one out of range; lineLengthAt takes a position
  // and gives -1.
  EXPECT_EQ(field->lineLength(9), 0);
  EXPECT_EQ(field->lineLengthAt(9), -1);
  // Position -1 stands for the selection's end, here 6, which lies in the two-unit line "ef".
  field->selection().setEnd(6);
  EXPECT_EQ(field->lineLengthAt(-1), 2);
  EXPECT_EQ(field->charCodeAt(4), u'\r');
  EXPECT_EQ(field->charCodeAt(7), 0);
}

// A run is a half-open range in which both format numbers stay the same. The character format
// changes at 2 and 6 and the paragraph format at 4, which makes four runs from seven units.
TEST_F(StorageTest, FormatRunsSplitWhereEitherFormatChanges) {
  RichEdit* field = measuring();
  setLines(field, {u"abc\r", u"def"});
  const uint16_t formats[7][2] = {{0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}};
  for (int32_t pos = 0; pos < 7; ++pos) {
    int32_t line, offset;
    field->posToLine(pos, &line, &offset);
    EChar& c = field->text().line(line).chars[size_t(offset)];
    c.charFormat = formats[pos][0];
    c.paraFormat = formats[pos][1];
  }
  const std::vector<FormatRun> runs = field->getFormatRuns(0, 7);
  const std::vector<std::pair<int32_t, int32_t>> expected{{0, 2}, {2, 4}, {4, 6}, {6, 7}};
  ASSERT_EQ(runs.size(), expected.size());
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].start, expected[i].first);
    EXPECT_EQ(runs[i].end, expected[i].second);
  }
  // The range cuts through two runs, so it yields 3 to 4 and 4 to 5, not the whole runs.
  const std::vector<FormatRun> middle = field->getFormatRuns(3, 5);
  ASSERT_EQ(middle.size(), 2u);
  EXPECT_EQ(middle[0].end, 4);
  EXPECT_TRUE(field->getFormatRuns(7, 9).empty());
  EXPECT_TRUE(field->getFormatRuns(3, 3).empty());
}

TEST_F(StorageTest, EqualFormatsShareOnePoolEntry) {
  RichEdit* field = measuring();
  ZVECharFormat bold;
  bold.setAll("Sans", -240, kFormatBold, player::SRGB::fromWord(0xFF102030u), 10);
  ZVECharFormat plain;
  plain.setAll("Sans", -240, 0, player::SRGB::fromWord(0xFF102030u), 10);
  EXPECT_EQ(field->findOrAddCharFormat(bold), 0);
  EXPECT_EQ(field->findOrAddCharFormat(plain), 1);
  // Cached metrics play no part in equality, so the same format without them still finds entry 1.
  plain.invalidateMetrics();
  EXPECT_EQ(field->findOrAddCharFormat(plain), 1);
  EXPECT_EQ(field->charFormatCount(), 2);
  EXPECT_EQ(field->charFormatAt(2), nullptr);
  EXPECT_EQ(field->charFormatAt(-1), nullptr);

  EParaFormat para;
  para.leftMargin = 40;
  para.extraText.replaceText("one");
  EParaFormat same = para;
  same.extraText.replaceText("two");  // extra text is neither copied nor compared
  EXPECT_EQ(same.extraText.equalsText("two"), true);
  EXPECT_EQ(field->findOrAddParaFormat(para), 0);
  EXPECT_EQ(field->findOrAddParaFormat(same), 0);
  EXPECT_EQ(field->paraFormatCount(), 1);
  // The pooled copy carries no extra text, even though the format it was made from held "one".
  EXPECT_EQ(field->paraFormatAt(0)->extraText.c_str(), nullptr);
  // A margin for a single line does count in the comparison, so this format gets an entry of its
  // own.
  same.setLineLeftMargin(3, 100);
  EXPECT_EQ(field->findOrAddParaFormat(same), 1);

  // Recolouring changes the pooled formats in place, so format numbers already held by characters
  // stay valid and show the new colour.
  field->setTextColor(player::SRGB::fromWord(0xFFFF0000u));
  EXPECT_EQ(field->charFormatAt(0)->color.word(), 0xFFFF0000u);
  EXPECT_EQ(field->defaultCharFormat()->color.word(), 0xFFFF0000u);
  field->resetLineMargins();
  EXPECT_EQ(field->paraFormatAt(1)->lineMarginCount(), 1u);
  EXPECT_EQ(field->paraFormatAt(1)->lineLeftMargin(3), 40);  // the paragraph's own again
}

// A comma ends a stop, and characters that aren't digits are skipped, so "x3" reads as 3. A stop
// without digits is 0, which is why "," gives two zeros, but empty text gives no stops.
TEST(EParaFormatTest, TabStopsFromText) {
  struct Case {
    const char* text;
    std::vector<int32_t> stops;
  } cases[] = {
      {"12,,30", {12, 0, 30}}, {"10, 20,x3", {10, 20, 3}}, {"", {}}, {",", {0, 0}}, {"7", {7}},
  };
  for (const Case& c : cases) {
    EParaFormat format;
    format.setTabStopsFromText(c.text);
    EXPECT_EQ(format.tabStops, c.stops) << c.text;
  }
  EParaFormat format;
  format.setTabStopsFromText("10, 20,x3");
  player::PlumoString text;
  format.appendTabStopsText(&text);
  // Writing the stops back gives the normal form, without the space and the letter of the input.
  EXPECT_STREQ(text.c_str(), "10,20,3");
  EXPECT_FALSE(format.isPlain());
  format.clearTabStops();
  EXPECT_TRUE(format.isPlain());
}

TEST(EParaFormatTest, PerLineMarginsWidenTheParagraphMargin) {
  EParaFormat format;
  format.leftMargin = 100;
  format.rightMargin = 30;
  EXPECT_EQ(format.lineMarginCount(), 1u);
  format.setLineLeftMargin(2, 50);  // below the paragraph's margin
  EXPECT_EQ(format.lineMarginCount(), 13u);
  format.setLineRightMargin(20, 90);
  EXPECT_EQ(format.lineMarginCount(), 31u);
  EXPECT_EQ(format.lineLeftMargin(2), 100);
  EXPECT_EQ(format.lineRightMargin(20), 90);
  EXPECT_EQ(format.lineRightMargin(19), 30);
  EXPECT_EQ(format.lineLeftMargin(99), 100);
  format.align = kAlignCenter;
  format.bullet = true;
  format.leftMargin = format.rightMargin = 0;
  EXPECT_FALSE(format.isPlain());  // the per-line entries
  format.resizeLineMargins(4);
  EXPECT_TRUE(format.isPlain());  // alignment and bullet are not looked at
  format.reset();
  EXPECT_EQ(format.align, kAlignLeft);
  EXPECT_FALSE(format.bullet);
}

// Every stored unit, CR included.
std::u16string storedText(const RichEdit* field) {
  std::u16string out;
  for (const EChar& c : field->copyChars(0, field->textLength())) {
    // copyChars returns an entry more than the range holds; skipping code 0 keeps it out of the
    // expected strings.
    if (c.code) out.push_back(c.code);
  }
  return out;
}

TEST_F(StorageTest, LinesInsertOverwriteAndRemove) {
  RichEdit* field = measuring();
  setLines(field, {u"ab\r"});
  ELine& line = field->text().line(0);
  const std::vector<EChar> xy = charsOf(u"xy");
  line.insertChars(99, xy.data(), 2, false);  // past the end: appended
  EXPECT_EQ(storedText(field), u"ab\rxy");
  // Overwriting stops short of the line's CR, which moves right to make room: "ab\r" becomes
  // "abxy\r".
  line.insertChars(2, xy.data(), 2, true);  // overwrite at the CR inserts
  EXPECT_EQ(storedText(field), u"abxy\rxy");
  // Two units are replaced and the third lengthens the line, from 7 to 8. The temporary vector
  // lives until the end of the statement, so its pointer holds for the call.
  line.insertChars(5, charsOf(u"123").data(), 3, true);  // extends as far as needed
  EXPECT_EQ(storedText(field), u"abxy\r123");
  EXPECT_EQ(field->textLength(), 8);
  // A negative start inserts at 0, and a count of 0 changes nothing.
  line.insertChars(-4, xy.data(), 1, false);
  line.insertChars(0, xy.data(), 0, false);
  EXPECT_EQ(storedText(field), u"xabxy\r123");
  line.removeChars(6, 100);  // clamped to the end of the line
  EXPECT_EQ(line.length, 6);
  // Removing at the end of the line or from a negative start does nothing; unlike in insertChars,
  // the start is not moved to 0.
  line.removeChars(6, 1);
  line.removeChars(-1, 1);
  EXPECT_EQ(field->textLength(), 6);
  // Metrics and segments describe the text as it was, so a removal has to drop both or the layout
  // would work from stale widths.
  line.metricsValid = true;
  line.segments = std::make_unique<LineSegments>();
  line.removeChars(0, 1);
  EXPECT_FALSE(line.metricsValid);
  EXPECT_EQ(line.segments, nullptr);

  field->insertLine(99);  // appended
  ELine& empty = field->text().line(1);
  empty.removeChars(0, 1);  // nothing in an empty line
  EXPECT_EQ(empty.length, 0);
  EXPECT_EQ(empty.chars, nullptr);

  // A long line shrinks when a removal leaves it less than half used.
  const std::vector<EChar> many = charsOf(std::u16string(300, u'q'));
  empty.insertChars(0, many.data(), 300, false);
  // Storage is given 64 units of slack: 300 + 64 is 364. After the removal 50 units remain, less
  // than half of that, so the line is reallocated to 50 + 64.
  EXPECT_EQ(empty.capacity, 364);
  empty.removeChars(10, 250);
  EXPECT_EQ(empty.capacity, 114);
  EXPECT_EQ(field->getText16(5, 55), std::u16string(50, u'q'));

  // Seven units from position 3 replace y, the CR and five q's. Unlike the line's own overwrite,
  // this one replaces the CR. Each line keeps its length, 5 and 50, so deleting the first one
  // below leaves 50.
  field->overwriteChars(3, charsOf(u"ABCDEFG"));  // across the line end
  EXPECT_EQ(field->getText16(0, 12), u"abxABCDEFGqq");
  EXPECT_EQ(field->textLength(), 55);
  field->deleteLines(0, 0);
  EXPECT_EQ(field->textLength(), 50);
  // A last line before the first is an empty range, so nothing is deleted.
  field->deleteLines(1, 0);
  EXPECT_EQ(field->lineCount(), 1);
}

}  // namespace
}  // namespace text::test
