// The Sorenson H.263 front end: its codec list and its rows in both
// factories, the stream message's video byte, an ffmpeg-made clip decoded
// through the messages (rebuilding the first core for the clip's size) and
// into a display object's frame bitmap, key frames, and a size past the
// largest frame leaving it without a core.
#include "media/video/SorensonVideoDecompressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "media/video/VideoDecompressorFactory.h"
#include "media/video/tests/FlvClips.h"
#include "media/video/tests/RecordingVideoDecoders.h"

namespace media {
namespace {

// Holds one reference for the test.
struct Held {
  explicit Held(VideoDecompressor* d) : decoder(static_cast<SorensonVideoDecompressor*>(d)) {
    decoder->addRef();
  }
  ~Held() { decoder->release(); }
  SorensonVideoDecompressor* operator->() const { return decoder; }
  SorensonVideoDecompressor* decoder;
};

std::vector<uint8_t> pictureOf(const YuvPicture& p) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < p.height; ++y)
    out.insert(out.end(), p.planes[0] + y * p.strides[0], p.planes[0] + y * p.strides[0] + p.width);
  for (int32_t c = 1; c < 3; ++c)
    for (int32_t y = 0; y < (p.height + 1) / 2; ++y)
      out.insert(out.end(), p.planes[c] + y * p.strides[c],
                 p.planes[c] + y * p.strides[c] + (p.width + 1) / 2);
  return out;
}

TEST(SorensonVideoDecompressorTest, CodecListAndBothFactories) {
  const VideoDecompressorFactory factory(VideoDecompressorFactory::builtInMakers());
  Held decoder(factory.createForCodec(2, nullptr, nullptr, nullptr));
  EXPECT_EQ(decoder->codecAt(0), 2);
  EXPECT_EQ(decoder->codecAt(1), -1);
  EXPECT_NE(decoder->pixelSource(), nullptr);  // the first core, 320 x 240
  EXPECT_EQ(decoder->pixelSource()->width, 320);
  struct Embedded : EmbeddedVideoTarget {
    VideoDecompressor* decoder = nullptr;
    void attachVideoDecoder(VideoDecompressor* d) override { decoder = d; }
  } embedded;
  ASSERT_TRUE(factory.attachToEmbeddedVideo(embedded, 2, nullptr));
  EXPECT_EQ(embedded.decoder->codecAt(0), 2);
  EXPECT_EQ(embedded.decoder->refCount(), 1);
  embedded.decoder->release();
  // VP6 has its decoder in both factories too.
  for (int32_t codec : {4, 5}) {
    VideoDecompressor* vp6 = factory.createForCodec(codec, nullptr, nullptr, nullptr);
    ASSERT_NE(vp6, nullptr) << codec;
    EXPECT_EQ(vp6->codecAt(0), 4);
    EXPECT_EQ(vp6->codecAt(1), 5);
    vp6->addRef();
    vp6->release();
    ASSERT_TRUE(factory.attachToEmbeddedVideo(embedded, codec, nullptr));
    EXPECT_EQ(embedded.decoder->codecAt(0), 4);
    embedded.decoder->release();
  }
}

TEST(SorensonVideoDecompressorTest, AClipDecodesThroughMessagesAndIntoTheFrameBitmap) {
  const test::FlvClip clip = test::makeFlvClip(176, 144, 6, "-g 3");
  ASSERT_EQ(clip.tags.size(), 6u);
  ASSERT_EQ(clip.frames.size(), 6u);
  Held stream(makeSorensonDecompressor(nullptr, nullptr, nullptr));
  // A frame type of 0 decodes nothing.
  std::vector<uint8_t> typeZero = clip.tags[0].data;
  typeZero[0] = 0x02;
  EXPECT_EQ(stream->decodeMessage({typeZero.data(), uint32_t(typeZero.size()), 0}),
            VideoDecompressor::kDecodedNothing);
  EXPECT_EQ(stream->decodedFrames(), 0u);
  Held movie(makeSorensonDecompressor(nullptr, nullptr, nullptr));
  test::RecordingFrameTarget target;
  for (size_t i = 0; i < clip.tags.size(); ++i) {
    SCOPED_TRACE(i);
    const std::vector<uint8_t>& tag = clip.tags[i].data;
    EXPECT_EQ(stream->isKeyFrame(tag.data() + 1, tag.size() - 1), i % 3 == 0);
    ASSERT_EQ(stream->decodeMessage({tag.data(), uint32_t(tag.size()), 0}), VideoDecompressor::kNewPicture);
    const YuvPicture* picture = stream->currentPicture(176, 144);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 176);
    EXPECT_GE(test::comparePlanes(pictureOf(*picture), clip.frames[i]).psnr, 50.0);
    // Into a 32-bit frame bitmap, the message through the base's
    // operation (a Video's path): the same picture converted.
    VideoDecompressor& viewDecoder = *movie.decoder;
    ASSERT_EQ(viewDecoder.decompressMessage(&target, {tag.data(), uint32_t(tag.size()), 0}, false),
              VideoDecompressor::kNewPicture);
    ASSERT_EQ(target.bitmap.width, 176);
    ASSERT_EQ(target.bitmap.height, 144);
    ASSERT_EQ(target.bitmap.format, render::kBitmap32Bit);
    std::vector<uint32_t> row(176);
    for (int32_t y : {0, 71, 143}) {
      fetchRowArgb(movie->pixelSource(), 0, y << 16, 176, row.data());
      const auto* bits =
          reinterpret_cast<const uint32_t*>(target.bitmap.bits + ptrdiff_t(y) * target.bitmap.rowBytes);
      EXPECT_EQ(std::vector<uint32_t>(bits, bits + 176), row) << "row " << y;
    }
  }
  EXPECT_EQ(stream->decodedFrames(), 6u);
  EXPECT_EQ(movie->decodedFrames(), 6u);
  // A movie's frame goes into a 32-bit frame bitmap through the base's
  // operation, the same picture as decodePicture's.
  test::RecordingFrameTarget embedded;
  VideoDecompressor* base = stream.decoder;
  ASSERT_TRUE(base->decompressFrame(&embedded, clip.tags[0].data.data() + 1, clip.tags[0].data.size() - 1));
  EXPECT_TRUE(base->isKeyFrame(clip.tags[0].data.data() + 1, clip.tags[0].data.size() - 1));
  EXPECT_FALSE(base->isKeyFrame(clip.tags[1].data.data() + 1, clip.tags[1].data.size() - 1));
  ASSERT_EQ(embedded.bitmap.format, render::kBitmap32Bit);
  EXPECT_EQ(embedded.bitmap.width, 176);
  {
    Held fresh(makeSorensonDecompressor(nullptr, nullptr, nullptr));
    test::RecordingFrameTarget reference;
    ASSERT_TRUE(fresh->decodePicture(&reference, nullptr, clip.tags[0].data.data() + 1,
                                     clip.tags[0].data.size() - 1, false, false));
    EXPECT_TRUE(std::equal(reference.bitmap.bits, reference.bitmap.bits + reference.bitmap.rowBytes * 144,
                           embedded.bitmap.bits));
  }
  EXPECT_EQ(stream->decodedFrames(), 7u);
  // A corrupt frame answers 0 and keeps the bitmap's picture.
  const std::vector<uint8_t> before(target.bitmap.bits, target.bitmap.bits + target.bitmap.rowBytes * 144);
  std::vector<uint8_t> cut(clip.tags[1].data.begin() + 1, clip.tags[1].data.begin() + 20);
  EXPECT_FALSE(movie->decodePicture(&target, nullptr, cut.data(), cut.size(), false, false));
  std::vector<uint8_t> garbage(40, 0xA5);
  EXPECT_FALSE(movie->decodePicture(&target, nullptr, garbage.data(), garbage.size(), false, false));
  EXPECT_TRUE(movie->isKeyFrame(garbage.data(), garbage.size()));  // unreadable: type 0
  EXPECT_EQ(std::vector<uint8_t>(target.bitmap.bits, target.bitmap.bits + target.bitmap.rowBytes * 144),
            before);
  EXPECT_EQ(movie->decodedFrames(), 6u);
}

TEST(SorensonVideoDecompressorTest, APictureBeyondTheLargestFrameLeavesNoCore) {
  Held decoder(makeSorensonDecompressor(nullptr, nullptr, nullptr));
  // Start code, version 1, temporal reference, size code 1: 40000 x 100.
  const uint8_t header[] = {0x00, 0x00, 0x84, 0x00, 0xCE, 0x20, 0x00, 0x32, 0x02, 0x00, 0x00, 0x00};
  EXPECT_FALSE(decoder->decompressFrame(nullptr, header, sizeof header));
  EXPECT_EQ(decoder->pixelSource(), nullptr);
  EXPECT_EQ(decoder->currentPicture(320, 240), nullptr);
  const test::FlvClip clip = test::makeFlvClip(176, 144, 1, "");
  ASSERT_EQ(clip.tags.size(), 1u);
  EXPECT_EQ(decoder->decodeMessage({clip.tags[0].data.data(), uint32_t(clip.tags[0].data.size()), 0}),
            VideoDecompressor::kDecodedNothing);
}

}  // namespace
}  // namespace media
