// The VP6 front end on stream messages of crafted frames: codec list, crop
// and display size, the alpha stream and its length check, pictures drawn
// into a display object's bitmap, a movie's character of codec 5 made by
// the factory, the single-processor path without a thread, and the
// decoding thread's decode ahead over a command frame and its discarding
// on a seek back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/tests/CapturedLog.h"
#include "gc/tests/HeapFixture.h"
#include "media/video/VP6VideoDecompressor.h"
#include "media/video/VideoDecompressorFactory.h"
#include "media/video/tests/RecordingVideoDecoders.h"
#include "media/video/vp6/tests/Vp6FrameWriter.h"

namespace media {
namespace {

using vp6::test::FrameLayout;
using vp6::test::offsetsA;
using vp6::test::offsetsB;
using vp6::test::writeFrame;

FrameLayout keyFrame(int mbRows = 2, int mbColumns = 3) {
  FrameLayout layout;
  layout.mbRows = mbRows;
  layout.mbColumns = mbColumns;
  layout.offsets = offsetsA;
  return layout;
}
FrameLayout interFrame() {
  FrameLayout layout;
  layout.key = false;
  layout.offsets = offsetsB;
  return layout;
}

// A stream message: video byte (frame type, codec), crop byte, VP6 data.
struct Message {
  std::vector<uint8_t> bytes;
  uint32_t timestamp = 0;
  VideoPacket packet() const { return {bytes.data(), uint32_t(bytes.size()), timestamp}; }
};
Message message(int frameType, int codec, uint8_t crop, const std::vector<uint8_t>& data,
                uint32_t timestamp) {
  Message m{{uint8_t(frameType << 4 | codec), crop}, timestamp};
  m.bytes.insert(m.bytes.end(), data.begin(), data.end());
  return m;
}
Message alphaMessage(const std::vector<uint8_t>& colour, const std::vector<uint8_t>& alpha,
                     uint32_t timestamp) {
  std::vector<uint8_t> data = {uint8_t(colour.size() >> 16), uint8_t(colour.size() >> 8),
                               uint8_t(colour.size())};
  data.insert(data.end(), colour.begin(), colour.end());
  data.insert(data.end(), alpha.begin(), alpha.end());
  return message(1, 5, 0, data, timestamp);
}

// A stream's queue of messages still to come.
struct QueueOwner : VideoDecompressorOwner {
  std::vector<Message> queue;
  int walks = 0;
  void visitQueuedVideo(QueuedVideoVisitor visit, void* context) override {
    ++walks;
    for (const Message& m : queue)
      if (visit(context, m.packet())) return;
  }
};

struct Decoder {
  VP6VideoDecompressor* decoder;
  Decoder(VideoDecompressorOwner* owner, int processors)
      : decoder(new VP6VideoDecompressor(nullptr, owner, processors, vp6::shippedVp6FormatTables())) {
    decoder->addRef();
  }
  ~Decoder() { decoder->release(); }
  VP6VideoDecompressor* operator->() { return decoder; }
  int lumaAt(int x, int y) {
    const YuvPicture* picture = decoder->currentPicture(0, 0);
    return picture ? picture->planes[0][y * picture->strides[0] + x] : -1;
  }
};

TEST(VP6VideoDecompressorTest, CodecListAndKeyFrames) {
  Decoder d(nullptr, 1);
  EXPECT_EQ(d->codecAt(0), 4);
  EXPECT_EQ(d->codecAt(1), 5);
  EXPECT_EQ(d->codecAt(2), -1);
  const std::vector<uint8_t> key = writeFrame(keyFrame()), inter = writeFrame(interFrame());
  EXPECT_TRUE(d->isKeyFrame(key.data(), key.size()));
  EXPECT_FALSE(d->isKeyFrame(inter.data(), inter.size()));
}

TEST(VP6VideoDecompressorTest, OneProcessorDecodesEveryFrameWithoutAThread) {
  QueueOwner owner;
  Decoder d(&owner, 1);
  owner.queue = {message(2, 4, 0, writeFrame(interFrame()), 40)};
  EXPECT_EQ(d->decodeMessage(message(1, 4, 0, writeFrame(keyFrame()), 0).packet()), 1);
  EXPECT_EQ(d->threadingState(), 0);
  EXPECT_FALSE(d->decodeAheadPending());
  EXPECT_EQ(d.lumaAt(9, 17), 128 + offsetsA(0, 1, 2));
  EXPECT_EQ(d->decodeMessage(owner.queue[0].packet()), 1);
  EXPECT_EQ(d.lumaAt(9, 17), 128 + offsetsA(0, 1, 2) + offsetsB(0, 1, 2));
  EXPECT_EQ(d->picturesTakenAhead(), 0u);
  EXPECT_EQ(d->decodedFrames(), 2u);
  // Frame type 0, and messages too short for the crop byte, decode nothing.
  EXPECT_EQ(d->decodeMessage(message(0, 4, 0, writeFrame(keyFrame()), 80).packet()), 0);
  const uint8_t lone[1] = {0x14};
  EXPECT_EQ(d->decodeMessage({lone, 1, 90}), 0);
  EXPECT_EQ(d->decodedFrames(), 2u);
}

TEST(VP6VideoDecompressorTest, TheCropByteSetsTheDisplaySize) {
  Decoder d(nullptr, 1);
  ASSERT_EQ(d->decodeMessage(message(1, 4, 0x84, writeFrame(keyFrame(15, 20)), 0).packet()), 1);
  EXPECT_EQ(d->displayWidth(), 312);
  EXPECT_EQ(d->displayHeight(), 236);
  const YuvPicture* picture = d->currentPicture(0, 0);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->width, 312);
  EXPECT_EQ(picture->height, 236);
}

TEST(VP6VideoDecompressorTest, TheAlphaStreamBecomesTheAlphaPlane) {
  Decoder d(nullptr, 2);
  FrameLayout alpha = keyFrame();
  alpha.offsets = offsetsB;
  const std::vector<uint8_t> colour = writeFrame(keyFrame()), alphaFrame = writeFrame(alpha);
  ASSERT_EQ(d->decodeMessage(alphaMessage(colour, alphaFrame, 0).packet()), 1);
  const VideoCodecHandle* handle = d->pixelSource();
  ASSERT_NE(handle->planes->a, nullptr);
  EXPECT_EQ(handle->planes->a[17 * handle->alphaStride + 9], 128 + offsetsB(0, 1, 2));
  EXPECT_EQ(d.lumaAt(9, 17), 128 + offsetsA(0, 1, 2));
  EXPECT_FALSE(d->decodeAheadPending()) << "no decode ahead beside an alpha core";
  // A colour length beyond the message fails the frame.
  Message shortMessage = alphaMessage(colour, {}, 40);
  shortMessage.bytes[4] = uint8_t(colour.size() + 1);
  shortMessage.bytes[3] = uint8_t((colour.size() + 1) >> 8);
  EXPECT_EQ(d->decodeMessage(shortMessage.packet()), 0);
  EXPECT_EQ(d->decodedFrames(), 1u);
}

// The 32-bit pixel of a bitmap the decoder drew.
uint32_t pixelAt(const render::SBitmapCore& bitmap, int x, int y) {
  return reinterpret_cast<const uint32_t*>(bitmap.bits + ptrdiff_t(y) * bitmap.rowBytes)[x];
}

// What the picture of offsetsA (and a flat chroma of the pattern) looks like
// through the core's own conversion table.
uint32_t colourOfPatternA(const VideoCodecHandle& handle, int x, int y) {
  return yuvToArgb(*handle.table, uint8_t(128 + offsetsA(0, x / 8, y / 8)),
                   uint8_t(128 + offsetsA(1, x / 16, y / 16)), uint8_t(128 + offsetsA(2, x / 16, y / 16)));
}

// A frame that cannot be decoded answers 0 once and leaves the last good
// picture in place, in the display's bitmap and for the renderer that reads
// the planes; the next frame decodes on it.
TEST(VP6VideoDecompressorTest, ADamagedFrameKeepsTheLastGoodPicture) {
  Decoder d(nullptr, 1);
  test::RecordingFrameTarget target;
  ASSERT_EQ(d->decompressMessage(&target, message(1, 4, 0x21, writeFrame(keyFrame()), 0).packet(), false), 1);
  const uint32_t shown = pixelAt(target.bitmap, 9, 17);
  std::vector<uint8_t> damaged = writeFrame(keyFrame());
  damaged[1] = 9 << 3;  // sub-version 9
  const base::test::CapturedLog log;
  EXPECT_EQ(d->decompressMessage(&target, message(1, 4, 0x21, damaged, 40).packet(), false), 0);
  EXPECT_EQ(pixelAt(target.bitmap, 9, 17), shown);
  // The stream's first damaged frame is logged once, with its time.
  const std::string first = base::test::CapturedLog::text();
  EXPECT_NE(first.find("VP6: the frame at 40 ms could not be decoded"), std::string::npos) << first;
  EXPECT_EQ(d->decompressMessage(&target, message(1, 4, 0x21, damaged, 60).packet(), false), 0);
  EXPECT_EQ(base::test::CapturedLog::text(), first) << "a second damaged frame adds no line";
  EXPECT_EQ(d.lumaAt(9, 17), 128 + offsetsA(0, 1, 2)) << "the planes still name the last picture";
  EXPECT_EQ(d->decompressMessage(&target, message(2, 4, 0x21, writeFrame(interFrame()), 80).packet(), false),
            1);
  EXPECT_EQ(d.lumaAt(9, 17), 128 + offsetsA(0, 1, 2) + offsetsB(0, 1, 2));
  EXPECT_EQ(d->decodedFrames(), 2u);
}

TEST(VP6VideoDecompressorTest, AStreamMessageIsDrawnIntoTheTargetsBitmap) {
  Decoder d(nullptr, 1);
  test::RecordingFrameTarget target;
  ASSERT_EQ(d->decompressMessage(&target, message(1, 4, 0x21, writeFrame(keyFrame()), 0).packet(), false), 1);
  ASSERT_NE(target.bitmap.bits, nullptr);
  EXPECT_EQ(target.bitmap.width, 46);
  EXPECT_EQ(target.bitmap.height, 31);
  for (auto [x, y] : {std::pair{0, 0}, {9, 17}, {45, 30}})
    EXPECT_EQ(pixelAt(target.bitmap, x, y), colourOfPatternA(*d->pixelSource(), x, y)) << x << "," << y;
  // Decoded unseen, the bitmap keeps the earlier picture.
  ASSERT_EQ(d->decompressMessage(&target, message(2, 4, 0x21, writeFrame(interFrame()), 40).packet(), true),
            1);
  EXPECT_EQ(pixelAt(target.bitmap, 9, 17), colourOfPatternA(*d->pixelSource(), 9, 17));
  EXPECT_EQ(d.lumaAt(9, 17), 128 + offsetsA(0, 1, 2) + offsetsB(0, 1, 2));
  EXPECT_EQ(d->decodedFrames(), 2u);
}

// An embedded video object as the movie's factory hands it its decoder.
struct EmbeddedObject : EmbeddedVideoTarget {
  VideoDecompressor* decoder = nullptr;
  void attachVideoDecoder(VideoDecompressor* made) override { decoder = made; }
  ~EmbeddedObject() {
    if (decoder) decoder->release();
  }
};

// A factory whose VP6 decompressors decode on the calling thread.
VideoDecompressorFactory singleProcessorFactory() {
  VideoDecompressorFactory::Makers makers;
  makers.vp6 = [](VideoPlayer*, VideoContext* context, VideoDecompressorOwner* owner) -> VideoDecompressor* {
    return new VP6VideoDecompressor(context, owner, 1, vp6::shippedVp6FormatTables());
  };
  return VideoDecompressorFactory(makers);
}

TEST(VP6VideoDecompressorTest, AMovieCharacterOfCodec5DecodesItsAlphaFrames) {
  const VideoDecompressorFactory factory = singleProcessorFactory();
  EmbeddedObject object;
  ASSERT_TRUE(factory.attachToEmbeddedVideo(object, 5, nullptr));
  FrameLayout alphaLayout = keyFrame();
  alphaLayout.offsets = offsetsB;
  const std::vector<uint8_t> colour = writeFrame(keyFrame());
  // A movie's frame: no video or crop byte, the colour length first.
  std::vector<uint8_t> frame = alphaMessage(colour, writeFrame(alphaLayout), 0).bytes;
  frame.erase(frame.begin(), frame.begin() + 2);
  std::vector<uint8_t> inter = alphaMessage(writeFrame(interFrame()), writeFrame(interFrame()), 0).bytes;
  inter.erase(inter.begin(), inter.begin() + 2);
  EXPECT_TRUE(object.decoder->isKeyFrame(frame.data(), frame.size()));
  EXPECT_FALSE(object.decoder->isKeyFrame(inter.data(), inter.size()));

  test::RecordingFrameTarget target;
  ASSERT_TRUE(object.decoder->decompressFrame(&target, frame.data(), frame.size()));
  ASSERT_NE(target.bitmap.bits, nullptr);
  ASSERT_EQ(target.bitmap.width, 48);
  ASSERT_EQ(target.bitmap.height, 32);
  const auto* vp6 = static_cast<VP6VideoDecompressor*>(object.decoder);
  for (auto [x, y] : {std::pair{0, 0}, {9, 17}, {47, 31}, {30, 5}}) {
    const uint32_t pixel = pixelAt(target.bitmap, x, y);
    const uint32_t alpha = uint32_t(128 + offsetsB(0, x / 8, y / 8));
    EXPECT_EQ(pixel >> 24, alpha) << x << "," << y;
    // Premultiplied: no channel above the alpha, each the opaque colour's
    // where that is below it.
    const uint32_t opaque = colourOfPatternA(*vp6->pixelSource(), x, y);
    for (int shift : {0, 8, 16})
      EXPECT_EQ(pixel >> shift & 0xFF, std::min(opaque >> shift & 0xFF, alpha)) << x << "," << y;
  }
  // The same frame for a character of codec 4 reads the colour length as
  // a frame header and fails.
  EmbeddedObject plain;
  ASSERT_TRUE(factory.attachToEmbeddedVideo(plain, 4, nullptr));
  test::RecordingFrameTarget other;
  EXPECT_FALSE(plain.decoder->decompressFrame(&other, frame.data(), frame.size()));
  EXPECT_TRUE(plain.decoder->decompressFrame(&other, colour.data(), colour.size()));
  EXPECT_EQ(pixelAt(other.bitmap, 9, 17) >> 24, 0xFFu);
}

// The decoding thread's body runs inside a heap entry, so these cases make
// a heap.
class VP6DecodingThreadTest : public gc::test::HeapTest {
 protected:
  void SetUp() override { ASSERT_NE(create(gc::test::smallConfig()), nullptr); }
};

TEST_F(VP6DecodingThreadTest, TheThreadDecodesTheNextVideoFrameAheadOverACommandFrame) {
  QueueOwner owner;
  Decoder d(&owner, 2);
  const Message next = message(2, 4, 0, writeFrame(interFrame()), 40);
  owner.queue = {message(5, 4, 0, {0, 0}, 20), next};
  ASSERT_EQ(d->decodeMessage(message(1, 4, 0, writeFrame(keyFrame()), 0).packet()), 1);
  EXPECT_EQ(d->threadingState(), 1);
  EXPECT_TRUE(d->decodeAheadPending());
  owner.queue.clear();
  // The first walk found the copy too small and measured the frame; the
  // second took it (nothing allocated under the owner's lock).
  EXPECT_EQ(owner.walks, 2);
  ASSERT_EQ(d->decodeMessage(next.packet()), 1);
  EXPECT_EQ(d->picturesTakenAhead(), 1u);
  EXPECT_EQ(d.lumaAt(9, 17), 128 + offsetsA(0, 1, 2) + offsetsB(0, 1, 2));
  EXPECT_EQ(d->decodedFrames(), 2u);
  // With nothing queued the walk finds nothing; a frame that fits the copy
  // is taken in one walk.
  EXPECT_EQ(owner.walks, 3);
  owner.queue = {message(2, 4, 0, writeFrame(interFrame()), 80)};
  ASSERT_EQ(d->decodeMessage(message(2, 4, 0, writeFrame(interFrame()), 40).packet()), 1);
  EXPECT_TRUE(d->decodeAheadPending());
  EXPECT_EQ(owner.walks, 4);
}

TEST_F(VP6DecodingThreadTest, OnlyAFrameDecodedUnseenForADisplayStartsADecodeAhead) {
  QueueOwner owner;
  Decoder d(&owner, 2);
  test::RecordingFrameTarget target;
  const Message next = message(2, 4, 0, writeFrame(interFrame()), 80);
  owner.queue = {message(2, 4, 0, writeFrame(interFrame()), 40)};
  ASSERT_EQ(d->decompressMessage(&target, message(1, 4, 0, writeFrame(keyFrame()), 0).packet(), false), 1);
  EXPECT_EQ(d->threadingState(), 1);
  EXPECT_FALSE(d->decodeAheadPending()) << "a picture shown keeps the core";
  owner.queue = {message(5, 4, 0, {0, 0}, 60), next};
  ASSERT_EQ(d->decompressMessage(&target, message(2, 4, 0, writeFrame(interFrame()), 40).packet(), true), 1);
  EXPECT_TRUE(d->decodeAheadPending());
  owner.queue.clear();
  // The frame decoded ahead is converted into the bitmap, not decoded again.
  ASSERT_EQ(d->decompressMessage(&target, next.packet(), false), 1);
  EXPECT_EQ(d->picturesTakenAhead(), 1u);
  const int expected = std::clamp(128 + offsetsA(0, 1, 2) + 2 * offsetsB(0, 1, 2), 0, 255);
  EXPECT_EQ(d.lumaAt(9, 17), expected);
  EXPECT_EQ(pixelAt(target.bitmap, 9, 17),
            yuvToArgb(*d->pixelSource()->table, uint8_t(expected),
                      uint8_t(std::clamp(128 + offsetsA(1, 0, 1) + 2 * offsetsB(1, 0, 1), 0, 255)),
                      uint8_t(std::clamp(128 + offsetsA(2, 0, 1) + 2 * offsetsB(2, 0, 1), 0, 255))));
}

TEST_F(VP6DecodingThreadTest, ASeekBackDiscardsTheDecodeAhead) {
  QueueOwner owner;
  Decoder d(&owner, 2);
  const Message key = message(1, 4, 0, writeFrame(keyFrame()), 0);
  owner.queue = {message(2, 4, 0, writeFrame(interFrame()), 40)};
  ASSERT_EQ(d->decodeMessage(key.packet()), 1);
  ASSERT_TRUE(d->decodeAheadPending());
  // The seek delivers the key frame again: the work ahead is waited for
  // and dropped, and the key frame decodes on its own.
  owner.queue.clear();
  ASSERT_EQ(d->decodeMessage(key.packet()), 1);
  EXPECT_EQ(d->picturesTakenAhead(), 0u);
  EXPECT_FALSE(d->decodeAheadPending());
  EXPECT_EQ(d.lumaAt(9, 17), 128 + offsetsA(0, 1, 2));
}

TEST_F(VP6DecodingThreadTest, DestructionWithWorkPendingWaitsForIt) {
  QueueOwner owner;
  for (int round = 0; round < 20; ++round) {
    Decoder d(&owner, 2);
    owner.queue = {message(2, 4, 0, writeFrame(interFrame()), 40)};
    ASSERT_EQ(d->decodeMessage(message(1, 4, 0, writeFrame(keyFrame()), 0).packet()), 1);
  }
}

// Without a heap the thread's body is refused: the request is never
// served, and the main thread decodes the frame itself.
TEST(VP6VideoDecompressorTest, AThreadThatIsGoneLeavesTheFrameToTheMainThread) {
  ASSERT_EQ(gc::heapInstance(), nullptr);
  QueueOwner owner;
  Decoder d(&owner, 2);
  const Message next = message(2, 4, 0, writeFrame(interFrame()), 40);
  owner.queue = {next};
  ASSERT_EQ(d->decodeMessage(message(1, 4, 0, writeFrame(keyFrame()), 0).packet()), 1);
  ASSERT_EQ(d->decodeMessage(next.packet()), 1);
  EXPECT_EQ(d->picturesTakenAhead(), 0u);
  EXPECT_EQ(d.lumaAt(9, 17), 128 + offsetsA(0, 1, 2) + offsetsB(0, 1, 2));
}

}  // namespace
}  // namespace media
