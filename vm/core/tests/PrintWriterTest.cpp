// PrintWriter and the string streams: the column after tabs and line feeds,
// message templates with absent arguments, numbers, strings written as valid
// UTF-8, a writer without a stream, and the growth of the string stream.
#include "vm/core/strings/PrintWriter.h"

#include <climits>
#include <string>

#include "vm/core/strings/CollectedBlock.h"
#include "vm/core/strings/StringStreams.h"
#include "vm/core/tests/CoreFixture.h"
#include "vm/core/tests/RecordingStream.h"

namespace velmora::test {
namespace {

// Keeps everything written, in native memory.
class PrintWriterTest : public CoreTest {
 protected:
  RecordingStream sink;
  // The writer takes the sink's address, so the sink is declared first. It has no core, which
  // these tests can do without.
  PrintWriter writer{nullptr, &sink};
};

TEST_F(PrintWriterTest, ColumnAfterTabsAndLineFeeds) {
  struct Case {
    const char* text;
    int32_t column;
  };
  const Case cases[] = {
      {"a\tb", 9},  {"\t", 8},       {"1234567\t", 8}, {"12345678\t", 16},
      {"abc\n", 0}, {"ab\ncd\t", 8}, {"x\t\t", 16},    {"", 0},
  };
  for (const auto& c : cases) {
    // Each case needs a new writer because the column carries over between writes.
    PrintWriter w(core, &sink);
    w.writeCString(c.text);
    // A tab moves to the next multiple of 8, and from a multiple it moves a full 8: "12345678\t"
    // ends at 16, while "a\tb" goes 1, 8, 9.
    EXPECT_EQ(w.column(), c.column) << c.text;
  }
}

TEST_F(PrintWriterTest, WithoutAStreamNothingIsWrittenAndTheColumnStays) {
  PrintWriter w(core);
  // Calls can still be chained, and neither the tab nor the digit moves the column.
  w.writeCString("dropped\t").writeInt(5);
  EXPECT_EQ(w.column(), 0);
  EXPECT_EQ(w.write("x", 1), 0);
}

TEST_F(PrintWriterTest, FormatMessage) {
  String* x = newConstantString(core, "x");
  String* y = newConstantString(core, "yy");
  struct Case {
    const char* format;
    const String* a1;
    const String* a2;
    const String* a3;
    const char* expected;
  };
  const Case cases[] = {
      {"Error %1 in %2", x, nullptr, nullptr, "Error x in "},  // absent %2 writes nothing
      {"100%", x, y, nullptr, "100"},                          // a final '%' ends it
      {"%3%2%1", x, y, x, "xyyx"},
      {"%2-%3", nullptr, y, nullptr, "yy-"},
      {"%%1 %x %4.", x, y, x, "1  ."},  // '%' consumes any next character
      {"plain", nullptr, nullptr, nullptr, "plain"},
  };
  for (const auto& c : cases) {
    // All cases share one sink, so its text is cleared before each.
    sink.text.clear();
    // "%%" is no escape for a percent sign: in "%%1 %x %4." the pairs "%%", "%x" and "%4" vanish,
    // leaving "1", two spaces and the full stop.
    writer.formatMessage(c.format, c.a1, c.a2, c.a3);
    EXPECT_EQ(sink.text, c.expected) << c.format;
  }
}

TEST_F(PrintWriterTest, Numbers) {
  // INT_MIN has no positive counterpart in an int, so a writer that simply negated its argument
  // would fail here.
  writer.writeInt(0).writeChar(' ').writeInt(-7).writeChar(' ').writeInt(INT_MIN);
  writer.writeChar(' ').writeInt(INT_MAX).writeChar(' ');
  // Hex is upper case and padded with zeros, to two digits for a byte and four for a word.
  writer.writeHexByte(0xAB).writeChar(' ').writeHexWord(0x00E9).writeChar(' ').writeHexByte(0x0F);
  EXPECT_EQ(sink.text, "0 -7 -2147483648 2147483647 AB 00E9 0F");
}

TEST_F(PrintWriterTest, StringsAreWrittenAsValidUtf8) {
  struct Case {
    const char* name;
    std::u16string units;
    bool wide;
    const char* expected;
  };
  const Case cases[] = {
      {"Latin1", u"a\u00E9\u00FF", false, "a\xC3\xA9\xC3\xBF"},
      {"Wide", u"\u20AC", true, "\xE2\x82\xAC"},
      {"PairAsOneCodePoint", {0xD83D, 0xDE00}, true, "\xF0\x9F\x98\x80"},
      {"LoneHighKeepsNextUnit",
       {0xD83D, 0x41},
       true,
       "\xEF\xBF\xBD"
       "A"},
      {"TrailingHigh", {0x41, 0xD83D}, true, "A\xEF\xBF\xBD"},
      {"LoneLow", {0xDE00}, true, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    sink.text.clear();
    // The width selects how the units are stored, so both the 8-bit and the 16-bit paths are
    // covered.
    String* s = String::createUtf16(core, c.units, c.wide ? kWidth16 : kWidth8);
    // A surrogate pair joins into one code point: D83D DE00 is 1F600, four bytes. A surrogate
    // without its partner becomes U+FFFD, and only that unit is used up, so the 'A' after it
    // survives.
    writer.writeString(s);
    EXPECT_EQ(sink.text, c.expected) << c.name;
  }
  sink.text.clear();
  // A null pointer is spelled out here, whereas formatMessage writes nothing for an absent
  // argument.
  writer.writeString(nullptr);
  EXPECT_EQ(sink.text, "(null)");

  // Longer than the writer's staging buffer: nothing lost at the flushes.
  sink.text.clear();
  const std::u16string euros(1000, u'\u20AC');
  writer.writeString(own16(euros));
  // Each euro sign takes three bytes, so 1000 of them give 3000; a flush that lost or split one
  // would change the size or the last three bytes.
  EXPECT_EQ(sink.text.size(), 3000u);
  EXPECT_EQ(sink.text.substr(2997), "\xE2\x82\xAC");
}

TEST_F(PrintWriterTest, Codepoints) {
  // The -1 is no code point: it writes nothing and adds nothing to the column.
  writer.writeCodepoint('A').writeCodepoint(0xE9).writeCodepoint(0x1F600).writeCodepoint(-1);
  EXPECT_EQ(sink.text, "A\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(writer.column(), 1 + 2 + 4) << "the column counts bytes";
}

TEST_F(PrintWriterTest, StringOutputStreamGrowsOnceForALargeWrite) {
  StringOutputStream stream(gc);
  EXPECT_STREQ(stream.c_str(), "");
  // The empty stream already has a block, so c_str() is valid before the first write.
  EXPECT_EQ(collectedBlockSize(stream.c_str()), 256u);
  stream.write("ab", 2);
  const std::string big(300, 'z');
  EXPECT_EQ(stream.write(big.data(), 300), 300);
  // 302 bytes are needed and 606 requested; 656 is the size of the block that holds them. The text
  // is fetched again after the write because growing may move it.
  EXPECT_EQ(collectedBlockSize(stream.c_str()), 656u) << "one block of 2 x 302 + 2 bytes";
  EXPECT_EQ(stream.length(), 302);
  EXPECT_EQ(std::string(stream.c_str()), "ab" + big);
  EXPECT_EQ(stream.write("", 0), 0);
}

TEST_F(PrintWriterTest, StringPrintWriterBuildsText) {
  StringPrintWriter text(core);
  // The null string is ordinary text, so it prints as "null" without the brackets a null pointer
  // gets.
  text.writeCString("n=").writeInt(42).writeChar('\t').formatMessage("<%1>", core->nullString());
  EXPECT_STREQ(text.c_str(), "n=42\t<null>");
  EXPECT_EQ(text.length(), 11);
  // The tab is one character of the length but moves the column from 4 to 8; six more characters
  // make 11 and 14.
  EXPECT_EQ(text.column(), 14);
}

}  // namespace
}  // namespace velmora::test
