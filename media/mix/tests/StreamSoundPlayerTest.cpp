// The stream sound player with a speaker of the test's own and a fake
// clock: the hold until the target is buffered and its release by an empty
// message, the drops past 3,000 ms, the time-compression modes against the
// target, a format change returning every buffer, the few bytes between
// codecs ignored, Nellymoser transcoded to PCM, the play time frozen while
// paused, the block sizes of `SoundData::setBlock`, and the jitter target.
#include "media/mix/StreamSoundPlayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "media/mix/tests/StreamSoundFakes.h"

namespace media {
namespace {

using test::FakeHost;
using test::FakeSpeaker;

constexpr uint8_t kPcm44Mono16 = 0x0E;

// A message of `frames` 16-bit mono frames of PCM at 44.1 kHz.
struct Message {
  Message(uint8_t format, size_t payload, uint32_t time) : bytes(payload + 1, 0), timestamp(time) {
    bytes[0] = format;
    for (size_t k = 1; k < bytes.size(); ++k) bytes[k] = uint8_t(k * 7);
  }
  StreamAudioMessage view() const { return {bytes, timestamp, 0}; }
  std::vector<uint8_t> bytes;
  uint32_t timestamp;
};

Message pcmMessage(int32_t frames, uint32_t time = 0) {
  return Message(kPcm44Mono16, size_t(frames) * 2, time);
}

struct Played {
  FakeHost host;
  StreamSoundPlayer player{host, nullptr};
  FakeSpeaker& speaker() { return *host.speaker; }
  int32_t play(const Message& m) { return player.play(m.view()); }
};

TEST(StreamSoundPlayer, OutputIsHeldUntilTheTargetIsBufferedAndAnEmptyMessageReleasesIt) {
  Played p;
  EXPECT_EQ(p.player.estimator().target(), 120);
  // 10 ms a message: paused and waiting up to 110 ms, released at 120.
  for (int i = 0; i < 11; ++i) EXPECT_EQ(p.play(pcmMessage(441, uint32_t(10 * i))), 10);
  EXPECT_TRUE(p.speaker().paused);
  EXPECT_TRUE(p.player.waiting());
  EXPECT_EQ(p.player.buffered(), 110);
  p.play(pcmMessage(441, 110));
  EXPECT_FALSE(p.speaker().paused);
  EXPECT_FALSE(p.player.waiting());
  EXPECT_TRUE(p.player.isPlaying());

  Played q;
  for (int i = 0; i < 3; ++i) q.play(pcmMessage(441, uint32_t(10 * i)));
  ASSERT_TRUE(q.speaker().paused);
  EXPECT_EQ(q.play(Message(kPcm44Mono16, 0, 30)), 0);
  EXPECT_FALSE(q.speaker().paused);
  EXPECT_FALSE(q.player.waiting());
  EXPECT_FALSE(q.player.isPlaying());  // the last message was empty
}

// Whose transform shapes a block: the caller's, else the record a message
// of the transform stream ends in, else the owner's. The record is never
// decoded as audio.
TEST(StreamSoundPlayer, TheTransformStreamsRecordIsCutOffAndShapesTheBlock) {
  struct Owner final : StreamSoundOwner {
    bool ownerSoundTransform(SoundXform* transform) const override {
      *transform = {50, 100, 0, 0, 100};
      return true;
    }
  } owner;
  const SoundXform passed{100, 100, 0, 0, 100};
  struct Case {
    const char* name;
    uint32_t streamId;
    const SoundXform* transform;
    int32_t frames;
    int16_t sample;
  };
  // 441 frames of 16000, then the record {25, 100, 0, 0, 100}.
  for (const Case& c : {Case{"the owner's", 0, nullptr, 451, 8000},
                        Case{"the record's", kTransformRecordStream, nullptr, 441, 4000},
                        Case{"the caller's", kTransformRecordStream, &passed, 441, 16000}}) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes{kPcm44Mono16};
    for (int k = 0; k < 441; ++k) bytes.insert(bytes.end(), {0x80, 0x3e});
    for (uint8_t word : {25, 100, 0, 0, 100}) bytes.insert(bytes.end(), {0, 0, 0, word});
    FakeHost host;
    StreamSoundPlayer player(host, &owner);
    player.play({bytes, 0, c.streamId}, c.transform);
    ASSERT_EQ(host.speaker->queue.size(), 1u);
    const SoundBuffer& block = *host.speaker->queue.front();
    EXPECT_EQ(block.bytes, 2 * c.frames);
    EXPECT_EQ(reinterpret_cast<const int16_t*>(block.samples.get())[0], c.sample);
  }
  // A record and no audio plays nothing.
  FakeHost host;
  StreamSoundPlayer player(host, &owner);
  const std::vector<uint8_t> recordOnly{
      kPcm44Mono16, 0, 0, 0, 25, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100};
  EXPECT_EQ(player.play({recordOnly, 0, kTransformRecordStream}), 0);
  EXPECT_TRUE(host.speaker->enqueued.empty());
}

TEST(StreamSoundPlayer, PastTheMaximumMessagesAreDroppedUntilMaximumLessTargetIsSkipped) {
  Played p;
  uint32_t time = 0;
  while (p.player.buffered() < 3000) {
    p.play(pcmMessage(441, time));
    time += 10;
  }
  const size_t enqueued = p.speaker().enqueued.size();
  // 2,880 ms of the coming audio go: 288 messages of 10 ms.
  for (int i = 0; i < 288; ++i) EXPECT_EQ(p.play(pcmMessage(441, time += 10)), 0) << i;
  EXPECT_EQ(p.speaker().enqueued.size(), enqueued);
  // Once played down, the stream goes on.
  while (p.player.buffered() >= 3000) p.speaker().playNext();
  EXPECT_GT(p.play(pcmMessage(441, time += 10)), 0);  // compressed: under 10 ms
  EXPECT_EQ(p.speaker().enqueued.size(), enqueued + 1);
}

// Fifteen closed windows of a 500 ms spread make the target 500.
void learnTarget500(JitterEstimator& estimator) {
  for (int w = 0; w < 15; ++w) {
    estimator.record(0, 0, 1);
    estimator.record(500, 0, 10001);
  }
}

TEST(JitterEstimator, TheTargetIsTheWeightedSpreadOfTheClosedWindowsWithinItsLimits) {
  JitterEstimator estimator;
  EXPECT_EQ(estimator.target(), 120);
  learnTarget500(estimator);
  EXPECT_EQ(estimator.target(), 500);
  // The current window never counts.
  estimator.record(0, 0, 1);
  estimator.record(2900, 0, 1);
  EXPECT_EQ(estimator.target(), 500);
  // One closed window of 2,000 ms as the most recent: weight 987 of 2583.
  estimator.record(0, 0, 10001);
  EXPECT_EQ(estimator.target(), int32_t((2583 - 987) * 500.0 / 2583 + 987 * 2900.0 / 2583));
  // A spread carried over a pause adds up; the maximum caps the target.
  JitterEstimator capped;
  for (int w = 0; w < 15; ++w) {
    capped.record(0, 0, 1);
    capped.record(4000, 0, 1);
    capped.closeWindow();
    capped.record(0, 0, 1);
    capped.record(1000, 0, 10001);
  }
  EXPECT_EQ(capped.target(), 3000);
}

int32_t modeAfter(int32_t bufferedMs) {
  Played p;
  learnTarget500(p.player.estimator());
  // One message of exactly `bufferedMs` ms, then one of 10 ms.
  const int32_t frames = (bufferedMs * 441 + 9) / 10;
  p.play(pcmMessage(frames));
  EXPECT_EQ(p.player.buffered(), bufferedMs);
  p.play(pcmMessage(441));
  return p.player.lastShiftMode();
}

TEST(StreamSoundPlayer, TimeIsCompressedHarderTheFurtherTheBufferRunsPastTheTarget) {
  const struct {
    int32_t buffered;
    int32_t mode;
  } cases[] = {{600, 0}, {601, 128}, {800, 128}, {801, 64}, {1101, 32}, {1700, 32}, {1701, 16}};
  for (const auto& c : cases) EXPECT_EQ(modeAfter(c.buffered), c.mode) << c.buffered;
}

TEST(StreamSoundPlayer, AFormatChangeReturnsEveryBufferAndStartsANewDecoder) {
  Played p;
  for (int i = 0; i < 5; ++i) p.play(pcmMessage(441, uint32_t(10 * i)));
  ASSERT_NE(p.player.decoderFor(kSoundPcm), nullptr);
  ASSERT_EQ(p.speaker().queue.size(), 5u);
  const int stops = p.speaker().stops;  // the first message's format was new too
  // ADPCM at 22 kHz: the PCM buffers come back, once each.
  Message adpcm(0x1A, 600, 50);
  p.play(adpcm);
  EXPECT_EQ(p.speaker().stops, stops + 1);
  EXPECT_EQ(p.speaker().returned, 5);
  EXPECT_EQ(p.speaker().freed, 5);
  EXPECT_EQ(p.player.decoderFor(kSoundPcm), nullptr);
  EXPECT_NE(p.player.decoderFor(kSoundAdpcm), nullptr);
  EXPECT_EQ(p.player.sampleRate(), 22050);
  // 599 bytes of 2-bit codes after the width field: 2,389 frames.
  EXPECT_EQ(p.player.buffered(), 2389 * 1000 / 22050);
}

TEST(StreamSoundPlayer, TheFewBytesAStreamSendsAfterMp3ChangeNothing) {
  Played p;
  Message mp3(0x2E, 400, 0);
  p.play(mp3);
  ASSERT_EQ(soundCodec(p.player.sound().format), kSoundMp3);
  const int stops = p.speaker().stops;
  EXPECT_EQ(p.play(Message(0x0B, 4, 10)), 0);
  EXPECT_EQ(p.play(Message(0x0F, 4, 10)), 0);
  EXPECT_EQ(p.speaker().stops, stops);
  EXPECT_EQ(soundCodec(p.player.sound().format), kSoundMp3);
  // Five bytes of another format byte do change it.
  p.play(Message(0x0E, 4, 20));
  EXPECT_EQ(p.speaker().stops, stops + 1);
}

TEST(StreamSoundPlayer, NellymoserIsTranscodedToPcmWhenTheHostAsks) {
  FakeHost host;
  host.transcodes = true;
  StreamSoundPlayer player(host, nullptr);
  EXPECT_FALSE(player.nativeNellymoser());
  // Two 8 kHz blocks: 512 samples stretched to 704 at 11,025 Hz.
  Message nelly(0x52, 128, 0);
  EXPECT_EQ(player.play(nelly.view()), 704 * 1000 / 11025);
  EXPECT_EQ(player.sound().format, 0x06u);
  EXPECT_EQ(player.sampleRate(), 11025);
  ASSERT_EQ(host.speaker->enqueued.size(), 1u);
  EXPECT_EQ(host.speaker->enqueued[0].bytes, 704 * 2);
  // At 16 kHz: PCM at 22,050 Hz.
  Message wide(0x42, 64, 100);
  player.play(wide.view());
  EXPECT_EQ(player.sound().format, 0x0Au);

  // A speaker that refuses audio switches Nellymoser to transcoding.
  FakeHost native;
  StreamSoundPlayer direct(native, nullptr);
  ASSERT_TRUE(direct.nativeNellymoser());
  native.speaker->available = false;
  EXPECT_EQ(direct.play(nelly.view()), 0);
  EXPECT_FALSE(direct.nativeNellymoser());
  EXPECT_FALSE(direct.isPlaying());
}

TEST(StreamSoundPlayer, ThePlayTimeFollowsTheClockAndStopsWhilePaused) {
  Played p;
  for (int i = 0; i < 15; ++i) p.play(pcmMessage(441, uint32_t(1000 + 10 * i)));
  ASSERT_FALSE(p.speaker().paused);
  EXPECT_EQ(p.player.currentTime(), 0u);
  p.host.now = 5000;
  p.speaker().playNext();  // the first buffer ends at 1010
  EXPECT_EQ(p.player.currentTime(), 1010u);
  p.host.now += 7;
  EXPECT_EQ(p.player.currentTime(), 1017u);
  p.speaker().pause();
  p.host.now += 50;
  EXPECT_EQ(p.player.currentTime(), 1017u);
  p.speaker().resume();
  EXPECT_EQ(p.player.currentTime(), 1067u);
  // Played dry, the output waits for the target again.
  while (!p.speaker().queue.empty()) p.speaker().playNext();
  EXPECT_EQ(p.player.buffered(), 0);
  EXPECT_TRUE(p.player.waiting());
  EXPECT_FALSE(p.player.isPlaying());
}

TEST(SoundData, ABlocksSampleCountFollowsItsCodecAndBytes) {
  const struct {
    uint32_t format;
    uint32_t bytes;
    uint32_t samples;
  } cases[] = {
      {0x0E, 882, 441}, {0x0F, 882, 220},  {0x0C, 0, 1024}, {0x04, 0, 256},
      {0x08, 100, 100}, {0x1E, 999, 2048}, {0x1A, 1, 1024}, {0x42, 128, 512},
      {0x42, 0, 768},   {0x52, 0, 256},    {0x62, 0, 256},  {0x66, 0, 512},
      {0x6A, 0, 1024},  {0x6E, 0, 2048},   {0x6E, 64, 256}, {0x92, 7, 1024},
  };
  for (const auto& c : cases) {
    SoundData sound;
    sound.setBlock(c.format, c.bytes, true);
    EXPECT_EQ(sound.sampleCount, c.samples) << std::hex << c.format << " " << std::dec << c.bytes;
    EXPECT_EQ(sound.complete, 1);
  }
  // ADPCM with its payload: the frames its bits hold, whole blocks of
  // 4,096 and the part of the next.
  std::vector<uint8_t> fourBit(2051, 0);
  fourBit[0] = 0x80;
  std::vector<uint8_t> twoBit(100, 0);
  const struct {
    uint32_t format;
    const std::vector<uint8_t>* payload;
    uint32_t samples;
  } adpcm[] = {{0x1A, &fourBit, 4096}, {0x1B, &twoBit, 189}, {0x1A, &twoBit, 389}};
  for (const auto& c : adpcm) {
    SoundData sound;
    sound.setBlock(c.format, uint32_t(c.payload->size()), true, c.payload->data());
    EXPECT_EQ(sound.sampleCount, c.samples) << std::hex << c.format;
  }
  SoundData mp3;
  mp3.setBlock(0x2E, 400, true);
  mp3.sampleCount = 1152;
  mp3.setBlock(0x2E, 300, false);
  EXPECT_EQ(mp3.sampleCount, 1152u);  // the decoder finds it
  EXPECT_EQ(SoundData{.format = 0x42}.sampleRate(), 16000);
  EXPECT_EQ(SoundData{.format = 0x52}.sampleRate(), 8000);
  EXPECT_EQ(SoundData{.format = 0x66}.sampleRate(), 11025);
}

}  // namespace
}  // namespace media
