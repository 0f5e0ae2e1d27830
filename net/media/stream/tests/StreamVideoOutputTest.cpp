// The stream's video output: the decompressor chosen by the codec of each
// video message (kept while it lists the codec, replaced with its owner
// cleared otherwise, none for AVC), its frame needs asked by the playback
// buffer, and the video views released.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "media/video/tests/RecordingVideoDecoders.h"
#include "net/media/connection/tests/ConnectionFakes.h"
#include "net/media/stream/NetStream.h"

namespace net {
namespace {

using media::test::decoderLog;
using Log = std::vector<std::string>;

// The low four bits of `first` are the codec and the high four the frame type, so 0x25 is codec 5
// with frame type 2. The message is allocated with new and the caller owns it; the tests here hold
// it in a unique_ptr for the length of the call.
TCMessage* videoMessage(uint8_t first) {
  auto* m = new TCMessage(2);
  m->setType(kMessageVideo);
  const uint8_t bytes[2] = {first, 0};
  m->appendPayload(bytes, 2);
  return m;
}

struct Player : media::VideoPlayer {};
struct Context : media::VideoContext {};

// Member order matters: `stream` is declared last and so is destroyed first, while the connection,
// factory, player and context it was given still exist.
struct VideoRig {
  ClosingTransportList closing;
  NetConnection connection{closing};
  media::VideoDecompressorFactory factory{media::test::recordingMakers()};
  Player player;
  Context context;
  std::unique_ptr<NetStream> stream;
  VideoRig() {
    StreamEnvironment environment;
    environment.videoDecoders = &factory;
    environment.videoPlayer = &player;
    stream.reset(NetStream::create(&connection, environment));
  }
  // The decoder's name after a message with this first byte, "" for none.
  std::string select(uint8_t first) {
    const std::unique_ptr<TCMessage> message(videoMessage(first));
    stream->selectVideoDecompressor(&context, *message);
    // The cast holds only because the rig's factory is built from recordingMakers(); a rig with
    // other makers would need its own way to name the decoder.
    auto* decoder = static_cast<media::test::RecordingDecoder*>(stream->videoDecompressor());
    return decoder ? decoder->name() : "";
  }
};

TEST(StreamVideoOutputTest, TheDecompressorFollowsTheCodecOfEachVideoMessage) {
  // `codec` is the low four bits of `first`, expected even when no decoder results. `log` holds
  // what this step alone adds, so an empty log means the decoder was neither made nor deleted.
  struct Step {
    uint8_t first;
    const char* decoder;
    uint32_t codec;
    Log log;
  };
  // The steps depend on their order, as each starts with the decoder the one before left. For
  // example, 0x13 keeps the screen decoder made for 0x16, but straight after sorenson it would
  // have to replace it.
  const Step steps[] = {
      {0x12, "sorenson", 2, {"made sorenson player owner"}},
      {0x22, "sorenson", 2, {}},  // a later frame of the codec keeps it
      {0x14, "vp6", 4, {"deleted sorenson", "made vp6 player owner"}},
      {0x25, "vp6", 5, {}},  // 4 to 5: the same decoder
      {0x16, "screen", 6, {"deleted vp6", "made screen owner"}},
      {0x13, "screen", 3, {}},
      {0x17, "", 7, {"deleted screen"}},  // AVC: none, the codec recorded
      {0x17, "", 7, {}},
      {0x12, "sorenson", 2, {"made sorenson player owner"}},
  };
  // The log is shared by the tests in the process, so entries from an earlier one must go before
  // the first step is compared.
  decoderLog().clear();
  VideoRig rig;
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << std::hex << int(step.first));
    EXPECT_EQ(rig.select(step.first), step.decoder);
    EXPECT_EQ(rig.stream->fields().lastVideoCodec, step.codec);
    EXPECT_EQ(decoderLog(), step.log);
    decoderLog().clear();
    if (media::VideoDecompressor* decoder = rig.stream->videoDecompressor()) {
      // A count of one means the stream is the sole holder, which is why the next replacement
      // deletes the decoder at once.
      EXPECT_EQ(decoder->refCount(), 1);
      EXPECT_EQ(decoder->context(), &rig.context);
    }
  }
  // The stream's end lets the decoder go.
  rig.stream.reset();
  EXPECT_EQ(decoderLog(), Log{"deleted sorenson"});
}

// With a second hold, replacement takes the decoder from the stream without destroying it. The
// deletion is therefore logged after the vp6 decoder is made, the reverse of the order in the step
// table.
TEST(StreamVideoOutputTest, AReplacedDecoderHeldElsewhereNoLongerReachesTheStream) {
  decoderLog().clear();
  VideoRig rig;
  rig.select(0x12);
  media::VideoDecompressor* old = rig.stream->videoDecompressor();
  ASSERT_NE(old, nullptr);
  EXPECT_NE(old->owner(), nullptr);
  // This raises the count from 1 to 2, which also keeps `old` valid for the checks made after the
  // replacement.
  old->addRef();  // a decoding thread's own hold
  rig.select(0x14);
  EXPECT_EQ(old->owner(), nullptr);
  EXPECT_EQ(old->refCount(), 1);
  // The last hold goes here and the decoder is deleted, so `old` must not be used below this line.
  old->release();
  EXPECT_EQ(decoderLog(), (Log{"made sorenson player owner", "made vp6 player owner", "deleted sorenson"}));
}

// The codec is still recorded from the message (0x12 gives 2). With no decoder the frames needed
// are 0, yet readiness stays false even for 100 frames.
TEST(StreamVideoOutputTest, WithoutDecodersNoVideoMessageGetsOne) {
  ClosingTransportList closing;
  NetConnection connection{closing};
  std::unique_ptr<NetStream> stream(NetStream::create(&connection, {}));
  const std::unique_ptr<TCMessage> message(videoMessage(0x12));
  stream->selectVideoDecompressor(nullptr, *message);
  EXPECT_EQ(stream->videoDecompressor(), nullptr);
  EXPECT_EQ(stream->fields().lastVideoCodec, 2u);
  EXPECT_EQ(stream->decoderFramesNeeded(), 0u);
  EXPECT_FALSE(stream->decoderReady(100));
}

// A decoder whose frame needs the test sets.
struct NeedyDecoder final : media::VideoDecompressor {
  // Codec 2 is the only one listed, so the 0x12 message matches it. framesNeeded() and readyFor()
  // share the threshold of 3 and must change together.
  NeedyDecoder() : VideoDecompressor(nullptr, nullptr) {}
  int32_t codecAt(int32_t index) const override { return index == 0 ? 2 : -1; }
  int32_t decodeMessage(const media::VideoPacket&, int32_t) override { return kNewPicture; }
  const media::YuvPicture* currentPicture(int32_t, int32_t) override { return nullptr; }
  uint32_t framesNeeded() override { return 3; }
  bool readyFor(uint32_t frames) override { return frames >= 3; }
  void flush() override { ++flushes; }
  int flushes = 0;
};

TEST(StreamVideoOutputTest, ThePlaybackBufferAsksTheDecodersFrameNeedsAndAResetFlushesIt) {
  // Static storage lets the maker below assign this without a capture. The stream holds the
  // decoder, so the pointer is good only while the stream keeps it.
  static NeedyDecoder* made = nullptr;
  media::VideoDecompressorFactory::Makers makers;
  makers.sorenson = [](media::VideoPlayer*, media::VideoContext*,
                       media::VideoDecompressorOwner*) -> media::VideoDecompressor* {
    made = new NeedyDecoder;
    return made;
  };
  media::VideoDecompressorFactory factory(makers);
  ClosingTransportList closing;
  NetConnection connection{closing};
  StreamEnvironment environment;
  environment.videoDecoders = &factory;
  std::unique_ptr<NetStream> stream(NetStream::create(&connection, environment));
  const std::unique_ptr<TCMessage> message(videoMessage(0x12));
  stream->selectVideoDecompressor(nullptr, *message);
  ASSERT_EQ(stream->videoDecompressor(), made);
  EXPECT_EQ(stream->decoderFramesNeeded(), 3u);
  EXPECT_FALSE(stream->decoderReady(2));
  EXPECT_TRUE(stream->decoderReady(3));
  // Comparing with a count taken here ties the expected increase to the one buffer flush, whatever
  // happened during selection.
  const int before = made->flushes;
  stream->playbackBuffer().flush(false, false);
  EXPECT_EQ(made->flushes, before + 1);
}

TEST(StreamVideoOutputTest, TheViewsShowingTheClientAreReleased) {
  struct Client : StreamClient {
    StatusHandled deliverStatus(const StatusEvent&) override { return {}; }
    void clearNativeBinding() override {}
  };
  struct Views : StreamVideoViews {
    std::vector<StreamClient*> released;
    void releaseViewsShowing(StreamClient& client) override { released.push_back(&client); }
  };
  ClosingTransportList closing;
  NetConnection connection{closing};
  Views views;
  Client client;  // outlives the stream, which lets it go when it closes
  StreamEnvironment environment;
  environment.videoViews = &views;
  std::unique_ptr<NetStream> stream(NetStream::create(&connection, environment));
  stream->releaseVideoViews();  // no client: nothing shows it
  EXPECT_TRUE(views.released.empty());
  stream->setClient(&client);
  stream->releaseVideoViews();
  // Exactly one entry shows that the call made before setClient() added nothing and that the later
  // one passed this same client.
  EXPECT_EQ(views.released, std::vector<StreamClient*>{&client});
}

}  // namespace
}  // namespace net
