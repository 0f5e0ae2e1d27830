// The line dump: exact lengths of 1/2048 pixel, colours, the fonts' names
// (device fonts by the cache, others by the owner's record or the built-in
// name), and positions turned into the frame of a rotated line and of the
// nested runs inside it.
#include "text/engine/lines/LineDump.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "text/engine/lines/tests/LineTestSupport.h"

namespace cts {
namespace {

using testing::GlyphLine;

TEST(LineDumpTest, LengthsAreExactDecimalsOfPixels) {
  const struct {
    int32_t units;
    const char* text;
  } rows[] = {
      {3072, "1.50000000000"},
      {-1024, "-0.50000000000"},
      {-2048, "-1.00000000000"},
      {0, "0.00000000000"},
      {1, "0.00048828125"},
      {-1, "-0.00048828125"},
      {2047, "0.99951171875"},
      {INT32_MAX, "1048575.99951171875"},
      {INT32_MIN, "-1048576.00000000000"},
  };
  for (const auto& row : rows) EXPECT_EQ(dumpLength(row.units), row.text) << row.units;
}

// An owner whose fonts all have one record, and whose graphics are children
// at the index of their object word.
struct RecordOwner final : LineDumpOwner {
  bool fontRecord(const ZVS_FCM_Font_*, std::string& name, uint32_t& styleFlags) override {
    if (!hasRecord) return false;
    name = "Movie Sans";
    styleFlags = 3;
    return true;
  }
  int32_t graphicChildIndex(uint32_t object, uint32_t) override { return int32_t(object); }
  bool hasRecord = true;
};

// One program written from the buffer, freed with it.
struct Written {
  RunBuffer& buffer;
  LineProgram* program;
  explicit Written(RunBuffer& b, LineBox box = {0, 0})
      : buffer(b), program(writeLineProgram(b, 0, b.count, b.count, 0, box)) {}
  ~Written() { freeLineProgram(*buffer.services, program); }
};

std::string glyphAt(const char* font, const char* flags, uint32_t gid, int32_t x, int32_t y,
                    const char* rotation, const char* colour) {
  return std::string("<glyph isEmbedded='y' fontName='") + font + "' " + flags + " gid='" +
         std::to_string(gid) + "' pointSize='20.00000000000' x='" + dumpLength(x) + "' y='" + dumpLength(-y) +
         "' rotation='" + rotation + "' color='" + colour + "'/>\n";
}

TEST(LineDumpTest, ALineOfGlyphsWithItsClusters) {
  GlyphLine line(u"ab");
  RunBuffer& b = *line.buffer;
  for (int64_t i = 0; i < b.count; ++i) b.entries[i].colour = 0xFFFF0000;
  Written written(b, LineBox{3072, -1024});
  ASSERT_EQ(b.status, 0u);
  LineDumper dumper;
  dumpLine(dumper, nullptr, written.program, 0);
  const int32_t a = line.advance(0), ab = a + line.advance(1);
  const char* flags = "isBold='n' isItalic='n'";
  const uint32_t ga = testing::glyphOf(testing::dejaVu(), 'a'), gb = testing::glyphOf(testing::dejaVu(), 'b');
  auto cluster = [](int32_t left, int32_t right, const char* cursorLeft, const char* wordLeft,
                    const char* wordRight) {
    return "    <cluster xLeft='" + dumpLength(left) + "' xCenter='" + dumpLength((left + right) / 2) +
           "' xRight='" + dumpLength(right) + "' cursorOnLeft='" + cursorLeft +
           "' cursorOnRight='y' wordBoundaryOnLeft='" + wordLeft + "' wordBoundaryOnRight='" + wordRight +
           "'/>\n";
  };
  EXPECT_EQ(dumper.out,
            "<line ascent='1.50000000000' descent='0.50000000000' rotation='0'>\n"
            "  <elements>\n"
            "    " +
                glyphAt("Builtin-Notdef", flags, ga, 0, 0, "0", "#FFFF0000") + "    " +
                glyphAt("Builtin-Notdef", flags, gb, a, 0, "0", "#FFFF0000") +
                "  </elements>\n"
                "  <clusters>\n" +
                cluster(0, a, "n", "y", "n") + cluster(a, ab, "y", "n", "y") +
                "  </clusters>\n"
                "</line>\n");

  RecordOwner owner;
  LineDumper recorded;
  dumpLine(recorded, &owner, written.program, 0);
  EXPECT_NE(recorded.out.find(glyphAt("Movie Sans", "isBold='y' isItalic='y'", ga, 0, 0, "0", "#FFFF0000")),
            std::string::npos)
      << recorded.out;
}

TEST(LineDumpTest, NestedRunsTurnWithTheLine) {
  // "cd" folded into a group after "ab", moved down by 700 units.
  GlyphLine line(u"abcd");
  RunBuffer& b = *line.buffer;
  makeGroup(b, 2, 4);
  RunBuffer& nested = *nestedBuffer(b, 2);
  const int32_t inner = nested.entries[0].advance;
  b.entries[2].advance = b.entries[2].trailingEdge = inner + nested.entries[1].advance;
  setAttribute(b, 2, &GlyphAttributes::yPlacement, 700);
  const int32_t ab = line.advance(0) + line.advance(1);
  const char* flags = "isBold='n' isItalic='n'";
  const uint32_t gc = testing::glyphOf(testing::dejaVu(), 'c');
  for (const auto& [groupRotation, glyphRotation] : {std::pair{0u, "270"}, std::pair{3u, "0"}}) {
    setEntryField(b, 2, kRotationField, groupRotation);
    Written written(b);
    ASSERT_EQ(b.status, 0u);
    LineDumper dumper;
    dumper.depth = 1;
    dumpLine(dumper, nullptr, written.program, 1);
    // In a line of code 1 the walker's (x, y) shows at (-y, x): the run
    // starts at (-700, ab) before y is negated, and its first glyph follows
    // the run's origin along the turned frame.
    const std::string run = "    <embeddedRun x='" + dumpLength(-700) + "' y='" + dumpLength(-ab) + "'>\n";
    EXPECT_NE(dumper.out.find(run), std::string::npos) << dumper.out;
    const std::string first =
        "          " + glyphAt("Builtin-Notdef", flags, gc, -700, ab, glyphRotation, "#00000000");
    EXPECT_NE(dumper.out.find(first), std::string::npos) << groupRotation << "\n" << dumper.out;
    EXPECT_NE(dumper.out.find("      <line ascent='0.00000000000' descent='0.00000000000' rotation='" +
                              std::string(glyphRotation) + "'>\n"),
              std::string::npos);
    EXPECT_EQ(dumper.out.substr(dumper.out.size() - 10), "  </line>\n") << "the outer depth is restored";
    EXPECT_EQ(dumper.rotation, 1u);
  }
}

TEST(LineDumpTest, InlineObjectsNameTheirChild) {
  GlyphLine line(u"a\uFFFC");
  RunBuffer& b = *line.buffer;
  setKind(b, 1, kInlineObjectEntry);
  b.entries[1].code = 4;
  b.entries[1].advance = b.entries[1].trailingEdge = 5000;
  Written written(b);
  RecordOwner owner;
  LineDumper dumper;
  dumpLine(dumper, &owner, written.program, 2);
  // Rotation 2 turns (x, y) to (-x, -y).
  EXPECT_NE(dumper.out.find("    <graphic child='4' x='" + dumpLength(-line.advance(0)) +
                            "' y='0.00000000000' rotation='180'/>\n"),
            std::string::npos)
      << dumper.out;
  LineDumper orphan;
  dumpLine(orphan, nullptr, written.program, 0);
  EXPECT_NE(orphan.out.find("<graphic child='-1'"), std::string::npos);
}

}  // namespace
}  // namespace cts
