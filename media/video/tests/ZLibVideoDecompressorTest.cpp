// The screen-video decoder: clips of both versions made by ffmpeg's
// encoders decoded into the frame bitmap exactly as ffmpeg decodes them to
// bgr24, the grid and palette cases on frames built here, the key-frame
// query, and the faults of hostile frames (data past the frame, a palette
// of the wrong size, colour codings without a conversion).
#include "media/video/ZLibVideoDecompressor.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "media/video/VideoDecompressorFactory.h"
#include "media/video/tests/FlvClips.h"
#include "media/video/tests/RecordingVideoDecoders.h"
#include "render/bitmap/SBitmapCore.h"

namespace media {
namespace {

struct HeldScreenDecoder {
  HeldScreenDecoder() : decoder(new ZLibVideoDecompressor(nullptr, nullptr)) { decoder->addRef(); }
  explicit HeldScreenDecoder(VideoDecompressor* d) : decoder(static_cast<ZLibVideoDecompressor*>(d)) {
    decoder->addRef();
  }
  ~HeldScreenDecoder() { decoder->release(); }
  ZLibVideoDecompressor* operator->() const { return decoder; }
  ZLibVideoDecompressor* decoder;
};

using Bytes = std::vector<uint8_t>;

Bytes deflatedBytes(const Bytes& data) {
  uLongf length = compressBound(uLong(data.size()));
  Bytes out(length);
  EXPECT_EQ(compress(out.data(), &length, data.data(), uLong(data.size())), Z_OK);
  out.resize(length);
  return out;
}

void appendBlock(Bytes& frame, const Bytes& block) {
  frame.push_back(uint8_t(block.size() >> 8));
  frame.push_back(uint8_t(block.size()));
  frame.insert(frame.end(), block.begin(), block.end());
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A frame header: the video byte, the block size codes and the image size.
Bytes header(uint8_t videoByte, int32_t blockCode, int32_t width, int32_t height) {
  return {videoByte, uint8_t(blockCode << 4 | width >> 8), uint8_t(width),
          uint8_t(blockCode << 4 | height >> 8), uint8_t(height)};
}

// The bitmap's pixels as bgr24 rows from the top, ffmpeg's raw layout.
Bytes bgrOf(const render::SBitmapCore& bitmap) {
  Bytes out;
  for (int32_t y = 0; y < bitmap.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(bitmap.bits + ptrdiff_t(y) * bitmap.rowBytes);
    for (int32_t x = 0; x < bitmap.width; ++x) {
      EXPECT_EQ(row[x] >> 24, 0xFFu);
      out.push_back(uint8_t(row[x]));
      out.push_back(uint8_t(row[x] >> 8));
      out.push_back(uint8_t(row[x] >> 16));
    }
  }
  return out;
}

// A channel equal to ffmpeg's, or (for a 15-bit colour of the second
// version) ffmpeg's widening of the same five bits: ffmpeg repeats the top
// bits in the low three, this decoder leaves them 0.
bool channelMatches(uint8_t decoded, uint8_t reference, bool widened) {
  if (decoded == reference) return true;
  return widened && (decoded & 7) == 0 && reference == (decoded | decoded >> 5);
}

TEST(ZLibVideoDecompressorTest, FfmpegClipsOfBothVersionsDecodeExactly) {
  struct Row {
    const char* encoder;
    int32_t width, height;
    const char* options;
    bool widened;  // 15-bit colours may be widened by ffmpeg
  };
  const Row rows[] = {
      {"flashsv", 100, 70, "-g 3", false},
      {"flashsv", 48, 40, "-g 1", false},
      {"flashsv2", 100, 70, "-g 4", true},
      {"flashsv2", 130, 90, "-g 8", true},
  };
  for (const Row& row : rows) {
    const std::string size = std::to_string(row.width) + "x" + std::to_string(row.height);
    SCOPED_TRACE(std::string(row.encoder) + " " + size);
    const std::string flv = base::test::scratchPath(std::string(row.encoder) + "-" + size + ".flv");
    const std::string raw = base::test::scratchPath(std::string(row.encoder) + "-" + size + ".bgr");
    base::test::runToolLines("ffmpeg -v error -y -f lavfi -i testsrc=size=" + size +
                             ":rate=10 -frames:v 8 -c:v " + row.encoder + " " + row.options + " -an " + flv);
    base::test::runToolLines("ffmpeg -v error -y -i " + flv + " -f rawvideo -pix_fmt bgr24 " + raw);
    const std::vector<test::FlvVideoTag> tags = test::flvVideoTags(test::readFile(flv));
    const Bytes reference = test::readFile(raw);
    std::remove(flv.c_str());
    std::remove(raw.c_str());
    const size_t frameBytes = size_t(row.width) * size_t(row.height) * 3;
    ASSERT_EQ(tags.size(), 8u);
    ASSERT_EQ(reference.size(), frameBytes * tags.size());

    HeldScreenDecoder decoder;
    test::RecordingFrameTarget target;
    for (size_t n = 0; n < tags.size(); ++n) {
      SCOPED_TRACE("frame " + std::to_string(n));
      // A stream's path: the message through the base's operation.
      VideoDecompressor& base = *decoder.decoder;
      const VideoPacket packet{tags[n].data.data(), uint32_t(tags[n].data.size()), 0};
      ASSERT_EQ(base.decompressMessage(&target, packet, false), VideoDecompressor::kNewPicture);
      ASSERT_EQ(target.bitmap.format, render::kBitmap32Bit);
      ASSERT_EQ(target.bitmap.width, row.width);
      ASSERT_EQ(target.bitmap.height, row.height);
      const Bytes expected(reference.begin() + ptrdiff_t(n * frameBytes),
                           reference.begin() + ptrdiff_t((n + 1) * frameBytes));
      const Bytes decoded = bgrOf(target.bitmap);
      ASSERT_EQ(decoded.size(), expected.size());
      for (size_t i = 0; i < decoded.size(); ++i)
        ASSERT_TRUE(channelMatches(decoded[i], expected[i], row.widened))
            << "byte " << i << ": " << int(decoded[i]) << " against " << int(expected[i]);
    }
    EXPECT_EQ(decoder->decodedFrames(), tags.size());
  }
}

TEST(ZLibVideoDecompressorTest, CodecListAndBothFactories) {
  const VideoDecompressorFactory factory(VideoDecompressorFactory::builtInMakers());
  for (int32_t codec : {3, 6}) {
    HeldScreenDecoder decoder(factory.createForCodec(codec, nullptr, nullptr, nullptr));
    EXPECT_EQ(decoder->codecAt(0), 3);
    EXPECT_EQ(decoder->codecAt(1), 6);
    EXPECT_EQ(decoder->codecAt(2), -1);
    EXPECT_EQ(decoder->currentPicture(0, 0), nullptr);
  }
  struct Embedded : EmbeddedVideoTarget {
    VideoDecompressor* decoder = nullptr;
    void attachVideoDecoder(VideoDecompressor* d) override { decoder = d; }
  } embedded;
  ASSERT_TRUE(factory.attachToEmbeddedVideo(embedded, 3, nullptr));
  EXPECT_EQ(embedded.decoder->codecAt(1), 6);
  embedded.decoder->release();
  EXPECT_FALSE(factory.attachToEmbeddedVideo(embedded, 6, nullptr));  // streams only
}

TEST(ZLibVideoDecompressorTest, KeyFramesNeedFiveBytesAndFrameTypeOne) {
  struct Row {
    Bytes packet;
    bool key;
  };
  const Row rows[] = {
      {{0x1F, 0, 0, 0}, false},    {{0x13, 0, 0, 0}, false},      {{0x1F, 0, 0, 0, 0}, true},
      {{0x2F, 0, 0, 0, 0}, false}, {{0x10, 1, 2, 3, 4, 5}, true}, {{0x03, 0, 0, 0, 0}, false},
  };
  HeldScreenDecoder decoder;
  for (const Row& row : rows)
    EXPECT_EQ(decoder->isKeyFrame(row.packet.data(), row.packet.size()), row.key)
        << int(row.packet[0]) << " in " << row.packet.size() << " bytes";
}

TEST(ZLibVideoDecompressorTest, GridFromTheFrameHeader) {
  // Width 100 with 64-pixel blocks: two columns, the second 36 wide; the
  // height 20 makes one row.
  HeldScreenDecoder decoder;
  Bytes frame = header(0x13, 3, 100, 20);
  appendBlock(frame, {});
  appendBlock(frame, {});
  ASSERT_TRUE(decoder->decodeFrame(nullptr, frame.data(), frame.size(), true));
  EXPECT_EQ(decoder->columns(), 2);
  EXPECT_EQ(decoder->rows(), 1);
  EXPECT_EQ(decoder->blockAt(0, 0)->m_width, 64);
  EXPECT_EQ(decoder->blockAt(0, 1)->m_width, 36);
  EXPECT_EQ(decoder->blockAt(0, 1)->m_height, 20);

  // Frames that answer 0 and leave the grid as it was.
  const Bytes refused[] = {
      header(0x13, 3, 100, 0) + Bytes{0, 0},      // height 0
      header(0x13, 3, 0, 20) + Bytes{0, 0},       // width 0
      header(0x03, 3, 100, 20) + Bytes{0, 0},     // frame type 0
      header(0x17, 3, 100, 20) + Bytes{0, 0},     // not a screen codec
      Bytes{0x13, 0x30, 100, 0x30, 20, 0},        // six bytes
      header(0x13, 3, 100, 20) + Bytes{0, 9, 1},  // a block past the end
  };
  for (const Bytes& bad : refused) {
    EXPECT_FALSE(decoder->decodeFrame(nullptr, bad.data(), bad.size(), true));
    EXPECT_EQ(decoder->columns(), 2);
    EXPECT_EQ(decoder->imageHeight(), 20);
  }
}

TEST(ZLibVideoDecompressorTest, UnchangedBlocksRepeatThePicture) {
  HeldScreenDecoder decoder;
  test::RecordingFrameTarget target;
  Bytes pixels(3 * 16 * 16);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
  Bytes first = header(0x13, 0, 16, 16);
  appendBlock(first, deflatedBytes(pixels));
  ASSERT_TRUE(decoder->decompressFrame(&target, first.data(), first.size()));
  const Bytes shown = bgrOf(target.bitmap);
  // Bottom-up rows in the block: its first pixel is the picture's bottom left.
  EXPECT_EQ(Bytes(shown.end() - 48, shown.end() - 45), Bytes(pixels.begin(), pixels.begin() + 3));

  Bytes empty = header(0x23, 0, 16, 16);
  appendBlock(empty, {});
  ASSERT_TRUE(decoder->decompressFrame(&target, empty.data(), empty.size()));
  EXPECT_EQ(bgrOf(target.bitmap), shown);

  // A frame whose block fails to inflate answers 0 and keeps the bitmap.
  Bytes broken = header(0x23, 0, 16, 16);
  appendBlock(broken, {0x78, 0x9c, 1, 2, 3});
  EXPECT_FALSE(decoder->decompressFrame(&target, broken.data(), broken.size()));
  EXPECT_EQ(bgrOf(target.bitmap), shown);
  EXPECT_EQ(decoder->decodedFrames(), 2u);
}

TEST(ZLibVideoDecompressorTest, PaletteAndColourCoding) {
  EXPECT_EQ(ZLibVideoDecompressor::defaultPaletteEntry(5), 0xffffffu);
  EXPECT_EQ(ZLibVideoDecompressor::defaultPaletteEntry(127), 0xeeeeeeu);
  // 0x85 0x21 is the 15-bit colour 0x0521: red 1, green 9, blue 1.
  uint8_t out[6] = {};
  const uint8_t coded[] = {0x85, 0x21, 5};
  HeldScreenDecoder decoder;
  std::vector<uint32_t> defaults;
  for (int32_t i = 0; i < ZLibVideoDecompressor::kPaletteEntries; ++i)
    defaults.push_back(ZLibVideoDecompressor::defaultPaletteEntry(i));
  EXPECT_EQ(ZLibVideoDecompressor::convertColourCoded(coded, 3, defaults.data(), out, 6), 6);
  EXPECT_EQ(Bytes(out, out + 6), (Bytes{0x08, 0x48, 0x08, 0xff, 0xff, 0xff}));
  EXPECT_EQ(ZLibVideoDecompressor::convertColourCoded(coded, 3, defaults.data(), out, 5), 3);  // full

  // Flags 0x01: the palette block at byte 6, the image blocks after it. A
  // 4 x 2 picture of palette indexes 0 and 1, the palette's 0 and 1 set.
  Bytes table(384);
  table[0] = 0x12, table[1] = 0x34, table[2] = 0x56;
  table[3] = 0xab, table[4] = 0xcd, table[5] = 0xef;
  Bytes frame = header(0x16, 0, 4, 2);
  frame.push_back(0x01);
  appendBlock(frame, deflatedBytes(table));
  Bytes block{0x10};
  const Bytes cc = deflatedBytes({0, 1, 0, 1, 1, 1, 1, 1});
  block.insert(block.end(), cc.begin(), cc.end());
  appendBlock(frame, block);
  test::RecordingFrameTarget target;
  ASSERT_TRUE(decoder->decompressFrame(&target, frame.data(), frame.size()));
  EXPECT_EQ(decoder->palette()[0], 0x123456u);
  const auto* top = reinterpret_cast<const uint32_t*>(target.bitmap.bits);
  const auto* bottom = reinterpret_cast<const uint32_t*>(target.bitmap.bits + target.bitmap.rowBytes);
  EXPECT_EQ(bottom[0], 0xFF123456u);
  EXPECT_EQ(bottom[1], 0xFFabcdefu);
  EXPECT_EQ(top[0], 0xFFabcdefu);

  // A palette that does not inflate to 384 bytes changes nothing; colour
  // codings 1 and 3 fail the frame.
  Bytes shortPalette = header(0x26, 0, 4, 2);
  shortPalette.push_back(0x01);
  appendBlock(shortPalette, deflatedBytes(Bytes(383, 9)));
  appendBlock(shortPalette, {});
  ASSERT_TRUE(decoder->decompressFrame(&target, shortPalette.data(), shortPalette.size()));
  EXPECT_EQ(decoder->palette()[0], 0x123456u);
  for (uint8_t format : {uint8_t(0x08), uint8_t(0x18)}) {
    Bytes unconverted = header(0x26, 0, 4, 2);
    unconverted.push_back(0);
    Bytes b{format};
    b.insert(b.end(), cc.begin(), cc.end());
    appendBlock(unconverted, b);
    EXPECT_FALSE(decoder->decompressFrame(&target, unconverted.data(), unconverted.size()));
    EXPECT_EQ(top[0], 0xFFabcdefu);
  }
}

}  // namespace
}  // namespace media
