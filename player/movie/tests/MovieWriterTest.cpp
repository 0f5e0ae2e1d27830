// The player's movie data writer: growth steps, RECT field sizes, straight
// edges and tag headers, each read back by the movie reader.
#include "player/movie/MovieWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "player/movie/SParser.h"

namespace player {
namespace {

// The reader works in place on the writer's buffer, so the writer must outlive it and must not
// grow while it is in use.
SParser readerOver(const MovieWriter& writer) {
  SParser reader;
  reader.attach(writer.bytes(), 0, writer.length);
  return reader;
}

TEST(MovieWriter, GrowsByTheStepRule) {
  // In the first case 100 + 10000 = 10100 is more than twice 100, so 10100 + 1024 = 11124. In the
  // fourth, 600 already covers the 301 needed.
  struct Case {
    int32_t written, capacity, more, grown;
  } cases[] = {
      {100, 100, 10000, 11124},  // twice is short of the need: the need + 1024
      {100, 100, 50, 256},       // twice, but at least 256
      {0, 0, 1, 256},
      {300, 300, 1, 600},
      {0x20000, 0x20000, 1, 0x30000},  // above 64 KB: 64 KB more
      {10, 256, 246, 256},             // fits: no growth
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.written << "+" << c.more);
    MovieWriter writer;  // a writer as the case has it: the block is the writer's to free
    writer.buffer =
        c.capacity ? static_cast<uint8_t*>(std::calloc(static_cast<size_t>(c.capacity), 1)) : nullptr;
    writer.capacity = c.capacity;
    writer.length = c.written;
    ASSERT_TRUE(writer.reserve(c.more));
    EXPECT_EQ(writer.capacity, c.grown);
    // Reserving only makes room; the count of written bytes stays put.
    EXPECT_EQ(writer.length, c.written);
  }
}

TEST(MovieWriter, RectFieldSizeAndValues) {
  // The four values share one signed width of at least 15 bits. 16383 is the largest that fits in
  // 15; 20000 needs 15 bits and a sign, so 16; 80000 needs 17 and a sign, so 18. The total is
  // rounded up to bytes: 65 bits take 9.
  struct Case {
    int32_t xmin, xmax, ymin, ymax, fieldSize, bytes;
  } cases[] = {
      {0, 0, 0, 0, 15, 9},                                                                 // 5 + 60 bits
      {0, 16383, 0, 16383, 15, 9},  {-16383, 0, 0, 100, 15, 9}, {0, 20000, 0, 20, 16, 9},  // 5 + 64 bits
      {0, 80000, 0, 60000, 18, 10},                                                        // 5 + 72 bits
      {-1, 1, -1, 1, 15, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.xmax << "," << c.ymax);
    MovieWriter writer;
    writer.writeByte(0xAA);
    writer.writeRect(c.xmin, c.xmax, c.ymin, c.ymax);
    writer.writeByte(0x55);  // the record ends on a byte boundary
    ASSERT_EQ(writer.length, 2 + c.bytes);
    EXPECT_EQ(writer.buffer[0] >> 3, 0xAA >> 3);
    // The width sits in the top five bits of the record's first byte.
    EXPECT_EQ(writer.buffer[1] >> 3, c.fieldSize);
    SParser reader = readerOver(writer);
    reader.setPosition(1);
    SRECT rect;
    reader.readRect(&rect);
    EXPECT_EQ(rect.xmin, c.xmin);
    EXPECT_EQ(rect.xmax, c.xmax);
    EXPECT_EQ(rect.ymin, c.ymin);
    EXPECT_EQ(rect.ymax, c.ymax);
    // Finding the marker shows that the reader drops the padding bits: 7 of them after a 65-bit
    // record.
    EXPECT_EQ(reader.getByte(), 0x55);
  }
}

TEST(MovieWriter, StraightEdges) {
  // The width is the bits of the magnitude plus a sign, and at least 2: 20 takes 5 + 1 = 6, 65535
  // takes 16 + 1 = 17, and 0 still takes 2.
  struct Case {
    int32_t delta;
    bool vertical;
    int32_t fieldSize;
  } cases[] = {
      {-2, false, 3},      {2, true, 3},      {1, false, 2},  {0, true, 2},
      {-65535, false, 17}, {65535, true, 17}, {20, false, 6},
  };
  MovieWriter writer;
  // All edges form one run of bits with no alignment between them, so one wrong width would shift
  // every edge after it.
  writer.beginBits();
  for (const Case& c : cases) writer.writeStraightEdge(c.delta, c.vertical);
  writer.endBits();
  SParser reader = readerOver(writer);
  reader.resetBits();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delta);
    EXPECT_EQ(reader.getBits(1), 1u);  // edge
    EXPECT_EQ(reader.getBits(1), 1u);  // straight
    // The width is stored less 2 in four bits, so 17, stored as 15, is the widest an edge can
    // have.
    const int32_t n = static_cast<int32_t>(reader.getBits(4)) + 2;
    EXPECT_EQ(n, c.fieldSize);
    EXPECT_EQ(reader.getBits(1), 0u);  // not a general line
    EXPECT_EQ(reader.getBits(1), c.vertical ? 1u : 0u);
    EXPECT_EQ(reader.readSignedBits(n), c.delta);
  }
}

TEST(MovieWriter, TagHeadersOfBothForms) {
  // 62 is the longest body the short form can state, as 63 in its length field announces the long
  // form. The long form may also be asked for with a short or empty body.
  struct Case {
    int32_t code, bodyLength;
    bool longForm;
  } cases[] = {{1, 0, false}, {9, 3, false},       {9, 62, false},
               {21, 0, true}, {1022, 70000, true}, {19, 5, true}};
  MovieWriter writer;
  for (const Case& c : cases) {
    // The body length is not known here, so the header can be completed only by endTag.
    writer.beginTag(c.code, c.longForm);
    for (int32_t i = 0; i < c.bodyLength; ++i) writer.writeByte(static_cast<uint32_t>(i));
    writer.endTag();
    EXPECT_EQ(writer.tagCode, 0);
  }
  SParser reader = readerOver(writer);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const int32_t start = reader.position();
    ASSERT_EQ(reader.readTagHeader(writer.length), c.code);
    // The long form adds a 32-bit length to the two-byte header, making 6.
    EXPECT_EQ(reader.position() - start, c.longForm ? 6 : 2);
    EXPECT_EQ(reader.tagEnd() - reader.position(), c.bodyLength);
    if (c.bodyLength > 0) {
      EXPECT_EQ(reader.getByte(), 0);
    }
    // At most one body byte was read, so the rest is jumped over to reach the next header.
    reader.setPosition(reader.tagEnd());
  }
  EXPECT_EQ(reader.position(), writer.length);
}

TEST(MovieWriter, ValuesAndPatches) {
  MovieWriter writer;
  writer.writeU16(0x1234);
  writer.writeU32(0xA1B2C3D4);
  writer.beginBits();
  writer.writeBits(5, 3);
  writer.writeBits(-1, 0);  // nothing
  writer.writeBits(1, 1);
  writer.endBits();
  writer.patchU16(0, 0xBEEF);
  // Offset 4 lies inside the seven bytes, but the four-byte patch would end at 8, so none of it is
  // written.
  writer.patchU32(4, 1);  // beyond the bytes written: ignored
  const std::vector<uint8_t> bytes(writer.bytes().begin(), writer.bytes().end());
  // Values are stored low byte first. The bits 101 and 1 fill their byte from the top and zeros
  // pad it: 10110000 is 0xB0.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0xEF, 0xBE, 0xD4, 0xC3, 0xB2, 0xA1, 0xB0}));
}

}  // namespace
}  // namespace player
