// The shape parser: style tables inline and on the heap, fill and line
// styles, bad indices, the record reader's points, the clipped bitmap fill
// of ffmpeg's mjpeg movie, and the bitmap fill inverse.
#include <gtest/gtest.h>

#include <filesystem>

#include "player/display/CharacterDefinition.h"
#include "player/movie/BitmapTags.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ShapeParser.h"
#include "player/movie/tests/MovieFakes.h"
#include "player/testsupport/FixtureMovies.h"
#include "tools/moviewriter/BitWriter.h"
#include "tools/moviewriter/Records.h"

namespace player::test {
namespace {

using moviewriter::BitWriter;
using Bytes = std::vector<uint8_t>;

// The count is one byte, or 0xFF followed by a 16-bit count. The plain form must stay below 0xFF,
// since that value is the marker; 300 fits only the extended form, and 10 can be written either
// way.
void countField(BitWriter& out, int32_t count, bool extended) {
  if (extended) {
    out.u8(0xFF);
    out.u16(uint16_t(count));
  } else {
    out.u8(uint8_t(count));
  }
}

// Style arrays of solid fills and plain lines, then the bit counts.
Bytes solidStyles(int32_t fills, bool extendedFills, int32_t lines, bool extendedLines,
                  int32_t fillsWritten) {
  // The declared count and the number of fills written are separate arguments because the parser
  // need not take the declared count as it stands. For an extended count of 10 the test expects
  // 255 fills, so 255 must follow; with fewer, the line count and the bytes after it would be read
  // as fills.
  BitWriter out;
  countField(out, fills, extendedFills);
  // Type 0 is a solid fill with three colour bytes. Red carries the index, so a fill read from the
  // wrong slot shows up by its colour.
  for (int32_t i = 0; i < fillsWritten; ++i) out.bytes(Bytes{0x00, uint8_t(i), 2, 3});
  countField(out, lines, extendedLines);
  for (int32_t i = 0; i < lines; ++i) out.bytes(Bytes{20, 0, 9, 8, 7});
  out.u8(0x44);  // four fill bits, four line bits
  out.u8(0);     // the end record
  return out.take();
}

TEST(ShapeParser, StyleTablesGrowOnTheHeapBeyondTheirInlineSize) {
  struct Case {
    const char* name;
    int32_t fills;
    bool extendedFills;
    int32_t lines;
    bool extendedLines;
    int32_t written, fillCount;
    bool fillsOnHeap, linesOnHeap;
  };
  // The last two rows sit on either side of the line table's inline limit: 127 lines stay inline,
  // 128 move to the heap. The two extended rows put only the fill table on the heap, so each table
  // is shown to grow independently of the other.
  const Case cases[] = {
      {"0xFF then 300", 300, true, 0, false, 300, 300, true, false},
      {"0xFF then 10", 10, true, 0, false, 255, 255, true, false},
      {"127 lines", 3, false, 127, false, 3, 3, false, false},
      {"128 lines", 3, false, 128, false, 3, 3, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = solidStyles(c.fills, c.extendedFills, c.lines, c.extendedLines, c.written);
    ShapeParser parser(nullptr, nullptr, bytes.data(), 0, int32_t(bytes.size()), kFixedIdentity);
    ASSERT_TRUE(parser.readStyles());
    EXPECT_EQ(parser.fillCount, c.fillCount);
    EXPECT_EQ(parser.lineCount, c.lines);
    EXPECT_EQ(parser.fillTableOnHeap(), c.fillsOnHeap);
    EXPECT_EQ(parser.lineTableOnHeap(), c.linesOnHeap);
    // Fill indices count from 1, so the last fill is fillCount itself. The assertion guards the
    // dereferences that follow.
    ASSERT_TRUE(parser.fill(c.fillCount));
    // Fill n was written with red n - 1 cut to a byte: fill 300 holds 299 & 0xFF = 43.
    EXPECT_EQ(parser.fill(c.fillCount)->pixel.red, (c.fillCount - 1) & 0xFF);
    EXPECT_EQ(parser.fill(c.fillCount)->paintOrder, c.fillCount);
    EXPECT_EQ(parser.fill(c.fillCount + 1), nullptr);
    if (c.lines) {
      EXPECT_EQ(parser.line(c.lines).width, 20);
    }  // (20, 20) x 1/sqrt(2)
    // The high half of 0x44. It comes out as 4 only if both tables consumed exactly their own
    // bytes.
    EXPECT_EQ(parser.fillBits, 4);
    EXPECT_FALSE(parser.reader.hasError());
  }
}

// A count the data cannot hold ends the table where the data does: the
// style whose read failed is the last (with two lines written, the third
// reads its width from the bit counts and its colour as the zeros past the
// end, the fourth's width is the read that fails), not 65535 more.
TEST(ShapeParser, StyleTablesEndWhereTheirDataDoes) {
  struct Case {
    const char* name;
    int32_t fills, fillsWritten, lines, linesWritten;
    int32_t fillCount, lineCount;
  };
  // In the first row the third fill begins at the bit-count byte 0x44 and runs out of data, which
  // gives three fills. The line table is then never reached, so its count stays 0.
  const Case cases[] = {
      {"0xFFFF fills, 2 written", 0xFFFF, 2, 0, 0, 3, 0},
      {"0xFFFF lines, 2 written", 3, 3, 0xFFFF, 2, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitWriter out;
    countField(out, c.fills, c.fills > 0xFE);
    for (int32_t i = 0; i < c.fillsWritten; ++i) out.bytes(Bytes{0x00, uint8_t(i), 2, 3});
    // Line styles are written only behind a complete fill table. After a short one, the line count
    // would be taken as the start of the next fill.
    if (c.fills == c.fillsWritten) {
      countField(out, c.lines, c.lines > 0xFE);
      for (int32_t i = 0; i < c.linesWritten; ++i) out.bytes(Bytes{20, 0, 9, 8, 7});
    }
    out.u8(0x44);
    out.u8(0);
    const Bytes bytes = out.take();
    ShapeParser parser(nullptr, nullptr, bytes.data(), 0, int32_t(bytes.size()), kFixedIdentity);
    // The read fails, yet the counts must still describe the entries reached.
    EXPECT_FALSE(parser.readStyles());
    EXPECT_EQ(parser.fillCount, c.fillCount);
    EXPECT_EQ(parser.lineCount, c.lineCount);
  }
}

TEST(ShapeParser, FillAndLineStyles) {
  BitWriter out;
  out.u8(4);
  // A radial gradient with reflect spread and two stops.
  out.u8(0x12);
  moviewriter::writeMatrix(out, moviewriter::Matrix{});
  // The first byte holds the spread in its top two bits (01, reflect) and the stop count in its
  // low four (2). Each stop is a ratio and three colour bytes: red at 0, blue at 255.
  out.bytes(Bytes{0x42, 0, 255, 0, 0, 255, 0, 0, 255});
  // A bitmap fill naming no bitmap.
  out.u8(0x41);
  // The parser is built without a movie, so id 99 finds no bitmap. The fill must keep its place in
  // the table as opaque solid blue, or the indices of later fills would shift.
  out.u16(99);
  moviewriter::writeMatrix(out, moviewriter::Matrix{});
  out.bytes(Bytes{0x00, 10, 20, 30});
  out.bytes(Bytes{0x10});  // a linear gradient with no stops
  moviewriter::writeMatrix(out, moviewriter::Matrix{});
  out.u8(0);
  // One LINESTYLE2 line: miter join with the limit 100, a solid colour.
  out.u8(1);
  out.u16(40);
  // Join style 2 (miter) sits in bits 4 and 5 of the first byte, which is why a limit follows. The
  // fill flag is clear, so a plain colour comes next instead of a fill style.
  out.bytes(Bytes{0x20, 0x00});
  // The limit is 8.8 fixed point, so 100 is about 0.39. The expected result is 256, that is 1.0,
  // the smallest meaningful miter limit.
  out.u16(100);
  out.bytes(Bytes{1, 2, 3});
  out.u8(0x22);
  const Bytes bytes = out.take();
  ShapeParser parser(nullptr, nullptr, bytes.data(), 0, int32_t(bytes.size()), kFixedIdentity);
  // This must be set before the styles are read. The data does not say which line format it uses,
  // and the older one would take the flag bytes as colour.
  parser.lineStyleFormat = 2;
  ASSERT_TRUE(parser.readStyles());
  const render::GradientFillCache* radial = parser.fill(1)->gradientCache();
  ASSERT_TRUE(radial);
  // A plain radial gradient is stored as a focal one whose focal ratio is 0.
  EXPECT_EQ(radial->kind, render::kGradientFocal);
  EXPECT_EQ(radial->focalRatio, 0);
  EXPECT_EQ(radial->stops.numColors, 2);
  const render::RColor* placeholder = parser.fill(2);
  EXPECT_EQ(placeholder->fillType, render::kFillSolid);
  EXPECT_EQ(placeholder->pixel.red, 0);
  EXPECT_EQ(placeholder->pixel.green, 0);
  EXPECT_EQ(placeholder->pixel.blue, 255);
  EXPECT_EQ(placeholder->pixel.alpha, 255);
  EXPECT_EQ(parser.fill(3)->pixel.red, 10);
  EXPECT_EQ(parser.line(1).miterLimit, 256);
  EXPECT_EQ(parser.line(1).width, 40);
  EXPECT_EQ(parser.line(1).color->pixel.blue, 3);
  EXPECT_EQ(parser.fillBits, 2);
}

TEST(ShapeParser, MorphStylesBlendStartAndEndByTheRatio) {
  BitWriter out;
  out.u8(2);
  // Morph colours come in start and end pairs, each with alpha: opaque black blends to (255, 100,
  // 10).
  out.bytes(Bytes{0x00, 0, 0, 0, 255, 255, 100, 10, 255});
  out.u8(0x10);  // a linear gradient: 15 stops at most
  moviewriter::writeMatrix(out, moviewriter::Matrix{});
  moviewriter::writeMatrix(out, moviewriter::Matrix{});
  out.u8(0x0F);
  // Each stop is a start ratio and colour, then an end ratio and colour. The ratio runs from 0 to
  // 200, so halfway it is 100.
  for (int i = 0; i < 15; ++i) out.bytes(Bytes{0, 0, 0, 0, 255, 200, 255, 255, 255, 255});
  out.u8(1);
  out.u16(20);
  out.u16(40);
  out.bytes(Bytes{0, 0, 0, 255, 255, 255, 255, 255});
  out.u8(0x11);
  const Bytes bytes = out.take();
  // The ratio runs from 0 to 0xFFFF. At 0x8000 red is 255 / 2 rounded up to 128 and the width is
  // midway between 20 and 40; at 0xFFFF the end values must be reached exactly.
  const struct {
    int32_t ratio, red, stopRatio, width;
  } cases[] = {{0, 0, 0, 20}, {0x8000, 128, 100, 30}, {0xFFFF, 255, 200, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ratio);
    ShapeParser parser(nullptr, nullptr, bytes.data(), 0, int32_t(bytes.size()), kFixedIdentity);
    // Blending happens while the styles are read, so the ratio has to be set first, and each ratio
    // needs its own parser over the same bytes.
    parser.ratio = c.ratio;
    ASSERT_TRUE(parser.readMorphStyles());
    EXPECT_EQ(parser.fill(1)->pixel.red, c.red);
    const render::GradientFillCache* gradient = parser.fill(2)->gradientCache();
    ASSERT_TRUE(gradient);
    EXPECT_EQ(gradient->stops.numColors, 15);
    EXPECT_EQ(gradient->stops.ratios[14], c.stopRatio);
    EXPECT_EQ(parser.line(1).width, c.width);
    EXPECT_EQ(parser.line(1).color->pixel.green, c.red);
  }
}

TEST(ShapeParser, RecordsMapTheirPointsAndBadIndicesBecomeNoFill) {
  BitWriter out;
  out.u8(3);
  for (int i = 0; i < 3; ++i) out.bytes(Bytes{0x00, 1, 2, 3});
  out.u8(0);
  out.u8(0x30);  // three fill bits, no line bits
  // Move to (10, 20) with fill 0 = 2, then fill 1 = 5 (of 3).
  out.ub(0, 1);
  // After the 0 type bit come five flags: 1 is a move and 2 is fill 0. The values follow in that
  // order, the move first with its own bit width.
  out.ub(0x03, 5);
  out.ub(6, 5);
  out.sb(10, 6);
  out.sb(20, 6);
  out.ub(2, 3);
  out.ub(0, 1);
  out.ub(0x04, 5);
  out.ub(5, 3);
  // A general straight edge (+4, -2), a vertical one (+6), a curve (1, 1) (2, 3).
  out.ub(1, 1);
  out.ub(1, 1);
  // Edge records store their bit width less two, so 2 means four-bit signed deltas, from -8 to 7.
  out.ub(2, 4);
  out.ub(1, 1);
  out.sb(4, 4);
  out.sb(-2, 4);
  out.ub(1, 1);
  out.ub(1, 1);
  out.ub(2, 4);
  out.ub(0, 1);
  out.ub(1, 1);
  out.sb(6, 4);
  out.ub(1, 1);
  out.ub(0, 1);
  out.ub(2, 4);
  out.sb(1, 4);
  out.sb(1, 4);
  // The anchor delta is relative to the control point, not to the start of the curve.
  out.sb(2, 4);
  out.sb(3, 4);
  out.ub(0, 6);  // the end
  out.align();
  const Bytes bytes = out.take();
  // Scales by two and shifts x by 100, so the move to (10, 20) becomes (120, 40). The deltas add
  // up in shape units before mapping: (14, 18) gives (128, 36).
  const MATRIX doubled{0x20000, 0, 0, 0x20000, 100, 0, kFixedForm};
  ShapeParser parser(nullptr, nullptr, bytes.data(), 0, int32_t(bytes.size()), doubled);
  ASSERT_TRUE(parser.readStyles());
  ShapeEdge edge{};
  EXPECT_EQ(parser.readRecord(&edge), ShapeParser::kStateMoveTo | ShapeParser::kStateFillStyle0);
  EXPECT_EQ(parser.fill0, 2);
  EXPECT_FALSE(parser.reader.hasError());
  EXPECT_EQ(parser.readRecord(&edge), ShapeParser::kStateFillStyle1);
  EXPECT_EQ(parser.fill1, 0);
  // Index 5 of 3 sets the reader's error and selects no fill, but reading goes on: the edges below
  // must still come out right.
  EXPECT_TRUE(parser.reader.hasError());
  auto xy = [](const SPOINT& p) { return std::pair(p.x, p.y); };
  EXPECT_EQ(parser.readRecord(&edge), ShapeParser::kEdgeRecord);
  EXPECT_EQ(xy(edge.start), std::pair(120, 40));
  EXPECT_EQ(xy(edge.anchor), std::pair(128, 36));
  // A straight edge also gets a control point, midway between its ends, so it can be handled as a
  // curve.
  EXPECT_EQ(xy(edge.control), std::pair(124, 38));
  EXPECT_EQ(parser.readRecord(&edge), ShapeParser::kEdgeRecord);
  EXPECT_EQ(xy(edge.anchor), std::pair(128, 48));
  EXPECT_EQ(parser.readRecord(&edge), ShapeParser::kEdgeRecord);
  EXPECT_EQ(xy(edge.control), std::pair(130, 50));
  EXPECT_EQ(xy(edge.anchor), std::pair(134, 56));
  EXPECT_EQ(parser.readRecord(&edge), ShapeParser::kEndShape);
}

TEST(ShapeParser, MjpegMovieShapeFillsWithItsClippedBitmap) {
  const std::string folder = player::test::makeTestFolder("shapes");
  const auto made = player::test::makeFfmpegMovie(folder, {"mjpeg.swf", "mjpeg", 64, 48, 12, 1, false});
  ASSERT_TRUE(made);
  FakeSeams fakes;
  ScriptPlayer movie{fakes.seams()};
  fakes.player.root = &movie;
  movie.pushData(made->bytes.data(), int32_t(made->bytes.size()));
  movie.setPosition(movie.firstTagPosition);
  // Runs the first frame's tags, which define the characters searched for below.
  movie.dispatchToFrame(0);
  const CharacterDefinition* shape = nullptr;
  render::SBitmapCore* bitmap = nullptr;
  for (uint16_t id = 0; id < 16; ++id) {
    const CharacterDefinition* record = movie.findCharacter(id);
    if (record && record->kind == kShapeCharacter) shape = record;
    if (record && record->kind == kBitmapCharacter) bitmap = bitmapCoreOf(record);
  }
  ASSERT_TRUE(shape && bitmap);
  // Here the parser needs the movie, to resolve the bitmap id in the fill style.
  ShapeParser parser(&movie, nullptr, shape->data, 0, shape->dataLength, kFixedIdentity);
  ASSERT_TRUE(parser.readStyles());
  ASSERT_EQ(parser.fillCount, 1);
  const render::BitmapFillCache* fill = parser.fill(1)->bitmapCache();
  ASSERT_TRUE(fill);
  EXPECT_EQ(fill->bitmap, bitmap);
  EXPECT_TRUE(fill->flags & render::kBitmapFillClipped);
  EXPECT_TRUE(bitmap->bits);  // made ready for drawing
  std::filesystem::remove_all(folder);
}

struct Version8 final : PlayerVersion {
  bool isVersion8OrLater() const override { return true; }
};

TEST(ShapeParser, BitmapFillInverse) {
  const Version8 version8;
  const MATRIX twips{20 << 16, 0, 0, 20 << 16, 0, 0, kFixedForm};  // bitmap pixels to twips
  // Integer division makes this 13104, slightly under the exact 13107.2 for 4 / 20.
  const MATRIX toPixels{0x10000 / 20 * 4, 0, 0, 0x10000 / 20 * 4, 0, 0, kFixedForm};
  const MATRIX singular{0, 0, 0, 0, 5, 5, kFixedForm};
  for (const PlayerVersion* player :
       {static_cast<const PlayerVersion*>(&version8), static_cast<const PlayerVersion*>(nullptr)}) {
    SCOPED_TRACE(player ? "version 8" : "16.16");
    MATRIX out;
    // A matrix with zero scale has no inverse. The result must be a plain identity, with neither
    // the pixel scale nor the offset of 5 left in it.
    bitmapFillInverse(toPixels, singular, 4, &out, player);
    EXPECT_EQ(std::vector<int32_t>({out.a, out.b, out.c, out.d, out.tx, out.ty}),
              std::vector<int32_t>({0x10000, 0, 0, 0x10000, 0, 0}));
    // Twenty twips a pixel drawn at four times the pixel size on a rasterizer of factor 4.
    bitmapFillInverse(toPixels, twips, 4, &out, player);
    // The tolerance covers the truncated scale: 20 x 13104 / 4 = 65520, which is 16 short of
    // 0x10000.
    EXPECT_NEAR(out.a, 0x10000, 64);
    EXPECT_NEAR(out.d, 0x10000, 64);
    EXPECT_EQ(out.b, 0);
  }
}

}  // namespace
}  // namespace player::test
