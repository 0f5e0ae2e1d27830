// The stream's sound channel on the mix's test platform: the channel
// opened when audio is wanted and the buffer is not filling, refused by a
// full mix (the queued audio then goes), the sound transform kept until it
// opens; the fill's table (paused, no samples, drift, format changes and
// decoders, silence through gaps and the restart after them, running dry)
// and the channel's removal at the end of the data and by a flush; the
// sample-access record the channels of one URL share.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "media/mix/tests/MixTestKit.h"
#include "media/mix/tests/TestSoundMix.h"
#include "net/media/connection/tests/ConnectionFakes.h"
#include "net/media/stream/NetStream.h"
#include "net/media/stream/UrlRecordTable.h"

namespace net {
namespace {

// PCM, 44.1 kHz, 16-bit, mono: a sample is two bytes and 441 are 10 ms.
constexpr uint8_t kPcmMono44k = 0x0E;
// PCM at 11,025 Hz (rate shift 2), 16-bit mono.
constexpr uint8_t kPcmMono11k = 0x06;

TCMessage* audioMessage(uint32_t timestamp, uint8_t format, uint32_t samples) {
  std::vector<uint8_t> bytes(1 + samples * 2, 0);
  bytes[0] = format;
  for (uint32_t i = 0; i < samples; ++i) bytes[1 + 2 * i] = uint8_t(i);
  auto* m = new TCMessage(int32_t(bytes.size()));
  m->setType(kMessageAudio);
  m->setTimestamp(timestamp);
  m->appendPayload(bytes.data(), int32_t(bytes.size()));
  return m;
}

TCMessage* rawAudio(uint32_t timestamp, std::vector<uint8_t> bytes) {
  auto* m = new TCMessage(int32_t(bytes.size()));
  m->setType(kMessageAudio);
  m->setTimestamp(timestamp);
  if (!bytes.empty()) m->appendPayload(bytes.data(), int32_t(bytes.size()));
  return m;
}

// A client whose every data message reads as "|RtmpSampleAccess" with the
// audio access it holds.
class SampleAccessClient final : public StreamClient {
 public:
  bool granted = false;
  StatusHandled deliverStatus(const StatusEvent&) override { return {}; }
  void clearNativeBinding() override {}
  std::unique_ptr<CommandValues> decodeValues(const uint8_t*, int32_t, int32_t) override {
    return std::make_unique<Values>(granted);
  }

 private:
  struct Values final : CommandValues {
    explicit Values(bool audio) : audio(audio) {}
    int32_t count() const override { return 2; }
    std::optional<std::string> text(int32_t index) const override {
      return index == 0 ? std::optional<std::string>("|RtmpSampleAccess") : std::nullopt;
    }
    std::optional<bool> boolean(int32_t index) const override {
      return index == 1 ? std::optional<bool>(audio) : std::nullopt;
    }
    std::optional<double> number(int32_t) const override { return std::nullopt; }
    bool isObject(int32_t) const override { return false; }
    std::optional<std::string> textProperty(int32_t, std::string_view) const override { return std::nullopt; }
    std::optional<double> numberProperty(int32_t, std::string_view) const override { return std::nullopt; }
    bool audio;
  };
};

class SoundOutputTest : public ::testing::Test {
 protected:
  SoundOutputTest() {
    connection.setServerless(true);
    remake();
  }
  ~SoundOutputTest() override { stream.reset(); }
  StreamPlaybackBuffer& buffer() { return stream->playbackBuffer(); }
  // Queues messages and lets the buffer go full, then the per-tick pass
  // opens the channel.
  void queueAndOpen(std::vector<TCMessage*> messages) { queueAndOpen(*stream, std::move(messages)); }
  static void queueAndOpen(NetStream& on, std::vector<TCMessage*> messages) {
    StreamPlaybackBuffer& into = on.playbackBuffer();
    for (TCMessage* m : messages) into.append(m);
    into.append(rawAudio(1000, {kPcmMono44k, 0, 0}));  // a tail far enough for full
    into.noteBufferFull(nullptr);
    ASSERT_FALSE(into.buffering());
    on.soundOutput().manageSoundChannel();
    ASSERT_NE(into.soundChannel(), nullptr);
  }
  StreamSoundChannel* channel() { return buffer().soundChannel(); }
  // A stream on the mix (the player's sample-access records: none).
  std::unique_ptr<NetStream> make(NetConnection& on, UrlRecordTable* records = nullptr) {
    StreamEnvironment environment;
    environment.soundMix = &mix;
    environment.soundLock = &mix.soundLock();
    environment.urlRecords = records;
    std::unique_ptr<NetStream> made(NetStream::create(&on, environment));
    made->playbackBuffer().setBufferTime(40);
    made->playbackBuffer().setKeepTimeHeld(false);
    return made;
  }
  // A fresh stream on the same mix, for a row of a table.
  void remake() {
    stream.reset();
    stream = make(connection);
  }
  bool fill() {
    platform::CriticalSectionScope sound(mix.soundLock());
    return buffer().fillSoundChannel(*channel());
  }

  media::test::TestSoundMix mix;
  ClosingTransportList closing;
  NetConnection connection{closing};
  std::unique_ptr<NetStream> stream;
};

TEST_F(SoundOutputTest, TheChannelOpensOnceAudioIsWantedAndTheBufferIsNotFilling) {
  buffer().append(audioMessage(0, kPcmMono44k, 441));
  stream->soundOutput().manageSoundChannel();  // still filling
  EXPECT_EQ(channel(), nullptr);
  buffer().append(audioMessage(50, kPcmMono44k, 441));
  buffer().noteBufferFull(nullptr);
  stream->soundOutput().manageSoundChannel();
  ASSERT_NE(channel(), nullptr);
  EXPECT_EQ(media::test::listed(mix), 1);
  EXPECT_TRUE(buffer().audioStarved());
  EXPECT_EQ(channel()->decoder, nullptr);  // the mix's first decoder went
  // Once open, another pass keeps it.
  StreamSoundChannel* first = channel();
  stream->soundOutput().manageSoundChannel();
  EXPECT_EQ(channel(), first);
}

TEST_F(SoundOutputTest, TheTransformIsKeptUntilAChannelOpensAndThenHandedToIt) {
  const int32_t transform[5] = {50, 100, 0, 0, 25};
  stream->soundOutput().setSoundTransform(transform);
  ASSERT_NE(stream->soundOutput().soundTransform(), nullptr);
  queueAndOpen({audioMessage(0, kPcmMono44k, 441), audioMessage(50, kPcmMono44k, 441)});
  ASSERT_NE(channel()->transform, nullptr);
  EXPECT_EQ(*channel()->transform, (media::SoundXform{50, 100, 0, 0, 25}));
  const int32_t louder[5] = {100, 100, 0, 0, 100};
  stream->soundOutput().setSoundTransform(louder);
  EXPECT_EQ(*channel()->transform, media::SoundXform{});
}

TEST_F(SoundOutputTest, AFullMixLeavesTheStreamSilentWithItsAudioDropped) {
  media::test::FakePlayer player;
  media::test::TestSound tone = media::test::TestSound::constant(100, 441000);
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(media::test::add(mix, media::test::makeChannel(player, tone)));
  buffer().append(audioMessage(0, kPcmMono44k, 441));
  buffer().append(audioMessage(50, kPcmMono44k, 441));
  buffer().noteBufferFull(nullptr);
  stream->soundOutput().manageSoundChannel();
  EXPECT_EQ(channel(), nullptr);
  EXPECT_EQ(buffer().queueLength(kMediaAudio), 0);
  EXPECT_EQ(media::test::listed(mix), 32);
  mix.stopAll();
  mix.reap();
}

TEST_F(SoundOutputTest, APausedStreamTakesNothing) {
  queueAndOpen({audioMessage(0, kPcmMono44k, 441)});
  stream->setPausedByScript(true);
  const int32_t queued = buffer().queueLength(kMediaAudio);
  EXPECT_FALSE(fill());
  EXPECT_EQ(buffer().queueLength(kMediaAudio), queued);
  EXPECT_EQ(channel()->blockFrames, 0);
  stream->setPausedByScript(false);
  EXPECT_TRUE(fill());
  EXPECT_EQ(buffer().queueLength(kMediaAudio), queued - 1);
}

TEST_F(SoundOutputTest, RealFramesFeedTheCountersAndKeepTheirDecoderWhileTheFormatHolds) {
  queueAndOpen({audioMessage(0, kPcmMono44k, 441), audioMessage(10, kPcmMono44k, 882),
                audioMessage(30, kPcmMono11k, 110)});
  ASSERT_TRUE(fill());
  EXPECT_EQ(channel()->blockFrames, 441);
  media::CSoundDecomp* pcm = channel()->decoder.get();
  ASSERT_NE(pcm, nullptr);
  EXPECT_FALSE(buffer().audioStarved());
  EXPECT_EQ(buffer().audioBaseTimestamp(), 0u);
  EXPECT_DOUBLE_EQ(buffer().msFed(), 10.0);
  ASSERT_TRUE(fill());
  EXPECT_EQ(channel()->blockFrames, 882);
  EXPECT_EQ(channel()->decoder.get(), pcm);  // the same format: no new decoder
  EXPECT_DOUBLE_EQ(buffer().samplesSubmitted(), 441.0 + 882.0);
  // Another rate is another format word: the block is counted at its rate
  // (110 samples at 11,025 Hz are 110 << 2 at 44.1 kHz, about 10 ms); the
  // PCM family's decoder stays the cache's one.
  ASSERT_TRUE(fill());
  EXPECT_EQ(channel()->blockFrames, 110);
  EXPECT_EQ(channel()->decoder.get(), pcm);
  EXPECT_NEAR(buffer().msFed(), 30.0 + 440 * 10.0 / 441.0, 1e-9);
  EXPECT_EQ(stream->fields().lastAudioCodec, 0u);
}

TEST_F(SoundOutputTest, DriftUpTo1MsIsKeptAndMoreReplacesTheOffset) {
  struct Row {
    uint32_t secondAt;  // the first frame is 10 ms at 0
    double offset;
  };
  const Row rows[] = {{10, 0}, {11, 0}, {9, 0}, {12, -2}, {8, 2}, {40, -30}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.secondAt);
    remake();
    queueAndOpen({audioMessage(0, kPcmMono44k, 441), audioMessage(row.secondAt, kPcmMono44k, 441)});
    ASSERT_TRUE(fill());
    ASSERT_TRUE(fill());
    EXPECT_DOUBLE_EQ(buffer().audioDriftOffset(), row.offset);
  }
}

TEST_F(SoundOutputTest, AFrameWithoutSamplesSetsTheDefaultForLaterSilence) {
  struct Row {
    uint8_t format;  // a codec without a decoder here (0xA0) at each rate
    uint32_t silence;
  };
  const Row rows[] = {{0xA2, 2205 >> 3}, {0xA6, 2205 >> 2}, {0xAA, 2205 >> 1}, {0xAE, 2205}};
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.format));
    remake();
    queueAndOpen({rawAudio(0, {row.format, 1, 0x12, 0x34})});
    ASSERT_TRUE(fill());
    EXPECT_EQ(channel()->blockFrames, 0);
    EXPECT_EQ(channel()->decoder, nullptr);  // plays silent
    EXPECT_EQ(channel()->sound->sampleCount, row.silence);
    EXPECT_EQ(stream->fields().lastAudioCodec, 0xAu);
  }
}

TEST_F(SoundOutputTest, SilenceRunsThroughGapsAndTheNextRealFrameRestartsTheCounters) {
  queueAndOpen({audioMessage(0, kPcmMono44k, 441), rawAudio(10, {}), audioMessage(100, kPcmMono44k, 441)});
  ASSERT_TRUE(fill());
  // The silence marker: starved, the wall clock from its time, a frame of
  // the format's samples counted.
  ASSERT_TRUE(fill());
  EXPECT_TRUE(buffer().audioStarved());
  EXPECT_FALSE(buffer().clockStopped());
  EXPECT_EQ(buffer().clockStartTimestamp(), 10u);
  EXPECT_EQ(channel()->blockFrames, 0);
  EXPECT_DOUBLE_EQ(buffer().samplesSubmitted(), 882.0);
  // The played count moves on (the mix played both), then the real frame
  // re-bases: what was submitted beyond the played count stays pending.
  channel()->framesPlayed.store(600);
  ASSERT_TRUE(fill());
  EXPECT_FALSE(buffer().audioStarved());
  EXPECT_EQ(buffer().audioBaseTimestamp(), 100u);
  EXPECT_DOUBLE_EQ(buffer().samplesSubmitted(), 882.0 - 600.0 + 441.0);
  EXPECT_EQ(channel()->framesPlayed.load(), 0);
  EXPECT_DOUBLE_EQ(buffer().msFed(), 10.0);
}

TEST_F(SoundOutputTest, RunningDryStartsBufferingUnlessStarved) {
  queueAndOpen({audioMessage(0, kPcmMono44k, 441)});
  ASSERT_TRUE(fill());
  (void)buffer().takeBufferEmptyTime();
  ASSERT_TRUE(fill());  // the tail that made the buffer full: now it is dry
  EXPECT_FALSE(fill());
  EXPECT_TRUE(buffer().buffering());
  EXPECT_NE(buffer().takeBufferEmptyTime(), kNoStreamTime);  // reported as Buffer.Empty
  EXPECT_EQ(channel()->blockFrames, 0);
  // Starved, the channel plays a frame of silence instead.
  buffer().setAudioStarved(true);
  const double before = buffer().samplesSubmitted();
  EXPECT_TRUE(fill());
  EXPECT_EQ(channel()->blockFrames, 0);
  EXPECT_DOUBLE_EQ(buffer().samplesSubmitted(), before + channel()->sound->sampleCount);
}

TEST_F(SoundOutputTest, TheChannelLeavesAtTheEndOfTheDataAndOnAFlush) {
  queueAndOpen({audioMessage(0, kPcmMono44k, 441)});
  ASSERT_TRUE(fill());
  ASSERT_TRUE(fill());
  EXPECT_TRUE(buffer().buffering());
  stream->soundOutput().manageSoundChannel();  // dry, but the data goes on
  ASSERT_NE(channel(), nullptr);
  buffer().setEndOfData();
  stream->soundOutput().manageSoundChannel();
  EXPECT_EQ(channel(), nullptr);
  EXPECT_EQ(media::test::listed(mix), 0);
  // A new channel opens for new audio and a flush takes it out again.
  buffer().flush(false, false);
  buffer().setKeepTimeHeld(false);
  queueAndOpen({audioMessage(0, kPcmMono44k, 441)});
  EXPECT_EQ(media::test::listed(mix), 1);
  buffer().flush(false, true);
  EXPECT_EQ(channel(), nullptr);
  EXPECT_EQ(media::test::listed(mix), 0);
}

// The sound channels of the streams of one URL share its sample-access
// record: a second stream of the URL whose access is denied denies the
// first one's sound too, which is what the mix's reader of the records
// (the spectrum's) finds; a stream of another URL keeps its own, and one
// without a server has none. The table lets a record go once no channel
// holds it.
TEST_F(SoundOutputTest, TheStreamsOfOneUrlShareTheSampleAccessOfTheirSound) {
  UrlRecordTable records;
  NetConnection here{closing}, there{closing};
  for (auto [on, url] : {std::pair{&here, "rtmp://here.example/app"}, {&there, "rtmp://there.example/app"}}) {
    UrlResolution resolution;
    resolution.resolve(url, nullptr, false);
    on->setUrl(url, resolution);
  }
  auto open = [&](NetConnection& on, bool granted) {
    std::unique_ptr<NetStream> made = make(on, &records);
    made->fields().audioSampleAccess = granted;
    queueAndOpen(*made, {audioMessage(0, kPcmMono44k, 441)});
    return made;
  };
  // A stream without a server (the fixture's) has no server to grant it
  // access: its sound denies nothing.
  queueAndOpen({audioMessage(0, kPcmMono44k, 441)});
  std::unique_ptr<NetStream> first = open(here, true);
  std::unique_ptr<NetStream> elsewhere = open(there, true);
  EXPECT_EQ(mix.deniedSampleAccess(), nullptr);
  std::unique_ptr<NetStream> second = open(here, false);
  {
    const std::shared_ptr<const media::SampleAccessRecord> denied = mix.deniedSampleAccess();
    ASSERT_NE(denied, nullptr);
    EXPECT_EQ(denied->url(), "rtmp://here.example/app");
    EXPECT_EQ(denied->permission(), media::kSampleAccessDenied);
  }
  EXPECT_FALSE(first->playbackBuffer().soundChannel()->sampleAccess->granted());
  EXPECT_TRUE(elsewhere->playbackBuffer().soundChannel()->sampleAccess->granted());
  EXPECT_EQ(records.size(), 2u);
  // The second stream's server grants access after all: the first one's
  // sound may be read again.
  SampleAccessClient client;
  client.granted = true;
  second->setClient(&client);
  const uint8_t payload = 0;
  second->dispatchClassicDataMessage(&payload, 1, NetStream::kReservedHandlerNames);
  EXPECT_TRUE(first->playbackBuffer().soundChannel()->sampleAccess->granted());
  EXPECT_EQ(mix.deniedSampleAccess(), nullptr);
  second->setClient(nullptr);
  first.reset();
  second.reset();
  mix.reap();
  EXPECT_EQ(mix.deniedSampleAccess(), nullptr);
  records.findOrAdd("rtmp://there.example/app");
  EXPECT_EQ(records.size(), 1u);
}

}  // namespace
}  // namespace net
