// The VP6 decoder's decode ahead through a stream: the stream walks its
// queued video for the decoder (the playback buffer's, or the frame
// queue's while appended data plays) under the lock the decoding thread
// shares, so the frame after a command frame is decoded on the thread while
// the main thread runs video passes, and arrives decoded. Crafted VP6
// frames on the test-only format record; also under the thread sanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gc/tests/HeapFixture.h"
#include "media/video/VP6VideoDecompressor.h"
#include "media/video/vp6/tests/Vp6FrameWriter.h"
#include "net/media/stream/tests/StreamVideoRig.h"

namespace net {
namespace {

using namespace videotest;
using media::vp6::test::FrameLayout;
using media::vp6::test::offsetsA;
using media::vp6::test::offsetsB;
using media::vp6::test::writeFrame;

// A VP6 message: the video byte (frame type, codec 4), crop 0, the frame.
TCMessage* vp6Message(uint32_t timestamp, bool keyFrame) {
  FrameLayout layout;
  layout.key = keyFrame;
  layout.offsets = keyFrame ? offsetsA : offsetsB;
  std::vector<uint8_t> payload = {uint8_t(keyFrame ? 0x14 : 0x24), 0};
  const std::vector<uint8_t> frame = writeFrame(layout);
  payload.insert(payload.end(), frame.begin(), frame.end());
  return message(kMessageVideo, timestamp, payload);
}
TCMessage* commandFrame(uint32_t timestamp) { return message(kMessageVideo, timestamp, {0x54, 0x00}); }

media::VideoDecompressor* makeThreadedVp6(media::VideoPlayer*, media::VideoContext* context,
                                          media::VideoDecompressorOwner* owner) {
  return new media::VP6VideoDecompressor(context, owner, 2, media::vp6::shippedVp6FormatTables());
}

struct Source {
  const char* name;
  uint32_t bufferTime;  // 0: the frame queue
};

class StreamVideoDecodeAheadTest : public gc::test::HeapTest, public testing::WithParamInterface<Source> {
 protected:
  void SetUp() override { ASSERT_NE(create(gc::test::smallConfig()), nullptr); }
};

TEST_P(StreamVideoDecodeAheadTest, TheFrameAfterACommandFrameArrivesDecoded) {
  SeekRig rig(GetParam().bufferTime);
  media::VideoDecompressorFactory::Makers makers;
  makers.vp6 = makeThreadedVp6;
  rig.factory = media::VideoDecompressorFactory(makers);
  rig.connection.setServerCapabilities(0);
  RecordingView view;
  rig.stream->addVideoConsumer(&view, 0, false);
  rig.stream->setStreamId(5);

  std::vector<TCMessage*> messages = {vp6Message(0, true), commandFrame(20), vp6Message(40, false),
                                      vp6Message(80, false), vp6Message(120, false)};
  for (TCMessage* m : messages) {
    if (GetParam().bufferTime) rig.buffer().addMessage(m, false);
    else rig.stream->queueIncoming(m, true);
  }
  auto decodedLast = [&view] {
    return std::find(view.events.begin(), view.events.end(), "decode 24@120") != view.events.end();
  };
  for (int pass = 0; pass < 40 && !decodedLast(); ++pass) {
    rig.stream->videoPass();
    rig.now += 20;
  }
  ASSERT_TRUE(decodedLast()) << testing::PrintToString(view.events);
  auto* decoder = static_cast<media::VP6VideoDecompressor*>(rig.stream->videoDecompressor());
  ASSERT_NE(decoder, nullptr);
  EXPECT_EQ(decoder->threadingState(), 1);
  EXPECT_EQ(decoder->decodedFrames(), 4u);
  // Every inter frame was queued when the frame before it decoded, the
  // first behind the command frame.
  EXPECT_EQ(decoder->picturesTakenAhead(), 3u);
  const media::YuvPicture* picture = decoder->currentPicture(0, 0);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->planes[0][17 * picture->strides[0] + 9],
            128 + offsetsA(0, 1, 2) + 3 * offsetsB(0, 1, 2));
}

INSTANTIATE_TEST_SUITE_P(Sources, StreamVideoDecodeAheadTest,
                         testing::Values(Source{"PlaybackBuffer", 100}, Source{"FrameQueue", 0}),
                         [](const testing::TestParamInfo<Source>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace net
