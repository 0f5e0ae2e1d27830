// GIFReader on files written block by block: the signature versions, the
// record rules, clipping to the logical screen, interlaced row order, index
// masking, transparency and data that ends early.
#include "media/image/GIFReader.h"

#include <gtest/gtest.h>

#include "media/image/tests/GifTestSupport.h"

namespace media::test {
namespace {

using namespace media::test;

// The screen's indexes row by row, or empty without pixels.
std::vector<uint8_t> screenIndexes(const render::SBitmapCore& bitmap) {
  std::vector<uint8_t> indexes;
  if (bitmap.bits == nullptr) return indexes;
  // Rows lie rowBytes apart but only the first width bytes of each are pixels, so the copy goes
  // row by row and index y * width + x works on the result.
  for (int32_t y = 0; y < bitmap.height; ++y)
    indexes.insert(indexes.end(), bitmap.bits + size_t(y) * bitmap.rowBytes,
                   bitmap.bits + size_t(y) * bitmap.rowBytes + bitmap.width);
  return indexes;
}

// The bitmap is kept beside the flags so that a test can still look at its colour table after
// decodeGif's reader is gone.
struct GifResult {
  bool header = false, decoded = false;
  std::vector<uint8_t> indexes;
  render::SBitmapCore bitmap;
};

// A refused header leaves decoded false without decodeFirstImage being called. The indexes are
// taken even after a failure, which lets a test see the rows made before the data ran out.
void decodeGif(const Bytes& data, GifResult& result) {
  const MoviePlayer player;
  GIFReader reader(data, &result.bitmap, player);
  result.header = reader.readHeader();
  result.decoded = result.header && reader.decodeFirstImage();
  result.indexes = screenIndexes(result.bitmap);
}

// Counts 0 to modulo - 1 over and over. With putImage's default code size of 3 the values must
// stay below 8, since 8 and 9 are the clear and end codes.
std::vector<uint8_t> sequence(size_t count, uint8_t modulo) {
  std::vector<uint8_t> values(count);
  for (size_t i = 0; i < count; ++i) values[i] = uint8_t(i % modulo);
  return values;
}

TEST(GIFReaderTest, OnlyVersions87aAnd89aAreRead) {
  struct Case {
    const char* signature;
    bool accepted;
  };
  const Case cases[] = {
      {"GIF87a", true}, {"GIF89a", true}, {"GIF88a", false}, {"GIF89b", false}, {"PNG89a", false}};
  for (const Case& c : cases) {
    Bytes data;
    putHeader(data, c.signature, 4, 2, 4);
    putImage(data, {0, 0, 4, 2, false, 0, sequence(8, 4)});
    data.push_back(0x3b);
    GifResult result;
    decodeGif(data, result);
    EXPECT_EQ(result.header, c.accepted) << c.signature;
    EXPECT_EQ(result.decoded, c.accepted) << c.signature;
  }
  Bytes shortTable;
  putHeader(shortTable, "GIF89a", 4, 2, 16);
  // Sixteen entries take 48 bytes; with 47 left the header itself must fail, before any image is
  // looked for.
  shortTable.resize(shortTable.size() - 1);
  GifResult result;
  decodeGif(shortTable, result);
  EXPECT_FALSE(result.header);
}

TEST(GIFReaderTest, RecordsBeforeTheImageFollowTheirRules) {
  struct Case {
    const char* name;
    void (*blocks)(Bytes&);
    bool decoded;
  };
  // The 5-byte control block carries five bytes and a terminator, so its framing is sound and only
  // its size can get it refused. The comment spans two sub-blocks, 3 and 2 bytes long, which the
  // reader has to step over to reach the image.
  const Case cases[] = {
      {"trailer first", [](Bytes& out) { out.push_back(0x3b); }, false},
      {"unknown record", [](Bytes& out) { out.push_back(0x00); }, false},
      {"5-byte control block", [](Bytes& out) { putGraphicControl(out, 5, -1); }, false},
      {"4-byte control block", [](Bytes& out) { putGraphicControl(out, 4, -1); }, true},
      {"comment",
       [](Bytes& out) {
         out.insert(out.end(), {0x21, 0xfe, 3, 'a', 'b', 'c', 2, 'd', 'e', 0});
       },
       true},
      {"cut extension",
       [](Bytes& out) {
         out.insert(out.end(), {0x21, 0xfe, 3, 'a'});
       },
       false},
  };
  for (const Case& c : cases) {
    Bytes data;
    putHeader(data, "GIF89a", 4, 2, 4);
    c.blocks(data);
    // Only the cut extension ends in 'a'. An image appended there would supply the bytes its
    // sub-block lacks, and the data would no longer end early.
    if (data.back() != 'a') putImage(data, {0, 0, 4, 2, false, 0, sequence(8, 4)});
    GifResult result;
    decodeGif(data, result);
    EXPECT_TRUE(result.header) << c.name;
    EXPECT_EQ(result.decoded, c.decoded) << c.name;
  }
}

TEST(GIFReaderTest, ImagesAreClippedToTheScreen) {
  // Left 10 of a 16-wide screen: columns 10..15 show the image's first six.
  Bytes data;
  putHeader(data, "GIF89a", 16, 3, 8, 7);
  // The image covers columns 10 to 17 and rows 1 to 4, so two columns and two rows fall off the
  // screen. Its values stop at 5, so a 7 can only be background.
  putImage(data, {10, 1, 8, 4, false, 0, sequence(32, 6)});
  GifResult result;
  decodeGif(data, result);
  ASSERT_TRUE(result.decoded);
  ASSERT_EQ(result.indexes.size(), 48u);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 16; ++x) {
      // Clipped columns still use up coded pixels, hence the step of 8 a row: (10, 2) shows pixel
      // 8, which is 8 % 6 = 2.
      const uint8_t expected = y >= 1 && x >= 10 ? uint8_t(((y - 1) * 8 + x - 10) % 6) : 7;
      EXPECT_EQ(result.indexes[y * 16 + x], expected) << x << "," << y;
    }
  }
}

TEST(GIFReaderTest, InterlacedRowsFillInPassOrder) {
  Bytes data;
  putHeader(data, "GIF89a", 1, 8, 8);
  putImage(data, {0, 0, 1, 8, true, 0, sequence(8, 8)});
  GifResult result;
  decodeGif(data, result);
  ASSERT_TRUE(result.decoded);
  // Coded line i lands on row order[i].
  const int32_t order[] = {0, 4, 2, 6, 1, 3, 5, 7};
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(result.indexes[order[i]], i) << i;
}

TEST(GIFReaderTest, IndexesAreMaskedByTheTableSize) {
  Bytes data;
  putHeader(data, "GIF89a", 3, 1, 16);
  putImage(data, {0, 0, 3, 1, false, 4, {5, 3, 7}});  // a local table of 4 entries
  data.push_back(0x3b);
  GifResult result;
  decodeGif(data, result);
  ASSERT_TRUE(result.decoded);
  // Four entries give a mask of 3: 5 becomes 1 and 7 becomes 3. Under the 16-entry global table
  // both would stay as they are.
  EXPECT_EQ(result.indexes, (std::vector<uint8_t>{1, 3, 3}));
  ASSERT_NE(result.bitmap.colorTable, nullptr);
  EXPECT_EQ(result.bitmap.colorTable->count, 4);
  EXPECT_EQ(result.bitmap.colorTable->entries[3], 0xff030609u);
}

TEST(GIFReaderTest, TheTransparentEntryBecomesClear) {
  Bytes data;
  putHeader(data, "GIF89a", 2, 1, 4);
  putGraphicControl(data, 4, 2);
  putImage(data, {0, 0, 2, 1, false, 0, {2, 1}});
  GifResult result;
  decodeGif(data, result);
  ASSERT_TRUE(result.decoded);
  EXPECT_TRUE(result.bitmap.hasAlpha);
  // Without the control block entry 2 would be the opaque 0xff020406.
  EXPECT_EQ(result.bitmap.colorTable->entries[2], 0u);
  EXPECT_EQ(result.bitmap.colorTable->entries[1], 0xff010203u);
}

TEST(GIFReaderTest, DataEndingInsideTheImageKeepsTheRowsSoFar) {
  Bytes data;
  // Several sub-blocks of codes; the cut loses the last one.
  putHeader(data, "GIF89a", 4, 400, 4);
  putImage(data, {0, 0, 4, 400, false, 0, std::vector<uint8_t>(1600, 3)});
  // The 1600 pixels make 1868 four-bit codes with the clear and end codes, 934 bytes in sub-blocks
  // of 255, 255, 255 and 169. The cut takes the terminator and 39 code bytes, the end code among
  // them.
  data.resize(data.size() - 40);
  GifResult result;
  decodeGif(data, result);
  EXPECT_FALSE(result.decoded);
  ASSERT_EQ(result.indexes.size(), 1600u);
  EXPECT_EQ(result.indexes[0], 3);
  EXPECT_EQ(result.indexes[1599], 0);  // the background
}

}  // namespace
}  // namespace media::test
