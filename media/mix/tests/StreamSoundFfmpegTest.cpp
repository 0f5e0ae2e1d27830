// Audio messages cut from FLV files of ffmpeg's adpcm_swf and libmp3lame
// encoders, played by the stream sound player on its speaker into the WAV
// sink on a fake clock, against ffmpeg's pcm_s16le decoding of the same
// file brought to 44.1 kHz stereo by sox: once aligned, the difference's
// RMS stays under 1% of the signal's (our conversion interpolates linearly
// where sox filters).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/mix/StreamSoundPlayer.h"
#include "media/mix/ZVSpeaker.h"
#include "media/sound/tests/FlvAudioTags.h"
#include "media/sound/tests/SoundScratch.h"
#include "platform/audio/AudioSinks.h"

namespace media {
namespace {

class WavHost final : public StreamSoundHost {
 public:
  explicit WavHost(const std::string& path) : output(path, [this] { return nowNs; }) {}
  uint32_t nowMilliseconds() const override { return uint32_t(nowNs / 1000000); }
  std::unique_ptr<PlatformSpeakerBase> makeSpeaker(StreamSoundPlayer& owner) override {
    return std::make_unique<ZVSpeaker>(owner, output);
  }
  int64_t nowNs = 1'000'000'000;
  platform::audio::WavAudioOutput output;
};

std::vector<int16_t> samplesOf(const std::vector<uint8_t>& raw, size_t skip = 0) {
  std::vector<int16_t> out;
  for (size_t i = skip; i + 1 < raw.size(); i += 2) out.push_back(int16_t(raw[i] | raw[i + 1] << 8));
  return out;
}

// The first frame whose left sample passes `level`.
size_t firstAbove(const std::vector<int16_t>& stereo, int32_t level) {
  for (size_t f = 0; 2 * f < stereo.size(); ++f)
    if (stereo[2 * f] > level) return f;
  return stereo.size();
}

struct FlvCodecCase {
  const char* name;
  const char* encoder;  // ffmpeg's options for the FLV's audio
  uint32_t codec;
};

class StreamSoundFfmpeg : public testing::TestWithParam<FlvCodecCase> {};

// One packet of MP3 holds one frame, and a frame decodes only once the
// next one's header has arrived: the comparison shows that nothing of the
// decoder's state is lost from one message to the next.
const FlvCodecCase kFlvCodecCases[] = {
    {"Adpcm", "-c:a adpcm_swf", kSoundAdpcm},
    {"Mp3", "-c:a libmp3lame -b:a 64k", kSoundMp3},
};

INSTANTIATE_TEST_SUITE_P(Codecs, StreamSoundFfmpeg, testing::ValuesIn(kFlvCodecCases),
                         [](const testing::TestParamInfo<FlvCodecCase>& info) { return info.param.name; });

TEST_P(StreamSoundFfmpeg, MessagesOfAnFlvFilePlayAsFfmpegDecodesThem) {
  test::Scratch scratch;
  scratch.run(
      std::string("ffmpeg -v error -y -f lavfi -i \"sine=frequency=440:sample_rate=22050:duration=3\" ") +
      GetParam().encoder + " -ar 22050 -ac 1 sound.flv");
  scratch.run("ffmpeg -v error -y -i sound.flv -f s16le -c:a pcm_s16le decoded.raw");
  scratch.run("sox -t raw -r 22050 -e signed -b 16 -c 1 decoded.raw -t raw -r 44100 -c 2 reference.raw");
  uint8_t format = 0;
  const std::vector<std::vector<uint8_t>> packets = test::flvPackets(scratch.read("sound.flv"), &format);
  ASSERT_GT(packets.size(), 10u);
  ASSERT_EQ(soundCodec(format), GetParam().codec);

  {
    WavHost host(scratch.path("played.wav"));
    ASSERT_TRUE(host.output.isOpen());
    StreamSoundPlayer player(host, nullptr);
    // A jitter history of 1.5 s: the player holds that much; fed only
    // while it holds less, it never compresses.
    for (int w = 0; w < 15; ++w) {
      player.estimator().record(0, 0, 1);
      player.estimator().record(1500, 0, 10001);
    }
    ASSERT_EQ(player.estimator().target(), 1500);
    uint32_t time = 0;
    for (const std::vector<uint8_t>& packet : packets) {
      while (player.buffered() > 1500) {
        host.nowNs += 20'000'000;
        host.output.pump();
      }
      std::vector<uint8_t> message(1, format);
      message.insert(message.end(), packet.begin(), packet.end());
      const int32_t ms = player.play({message, time, 0});
      ASSERT_GT(ms, 0);
      EXPECT_EQ(player.lastShiftMode(), 0);
      time += uint32_t(ms);
    }
    // The rest plays out: the empty message releases what is held.
    player.play({std::vector<uint8_t>(1, format), time, 0});
    for (int i = 0; i < 60; ++i) {
      host.nowNs += 100'000'000;
      host.output.pump();
    }
  }

  const std::vector<int16_t> played = samplesOf(scratch.read("played.wav"), 44);
  const std::vector<int16_t> reference = samplesOf(scratch.read("reference.raw"));
  const size_t ours = firstAbove(played, 1000), theirs = firstAbove(reference, 1000);
  ASSERT_LT(2 * ours, played.size());
  ASSERT_LT(2 * theirs, reference.size());
  // 2.5 s compared, the best of a few frames' lag around the first peak.
  const size_t frames = 110250;
  ASSERT_LE(2 * (theirs + frames), reference.size());
  double best = 1e300, signal = 0;
  for (size_t f = 0; f < frames; ++f)
    signal += double(reference[2 * (theirs + f)]) * reference[2 * (theirs + f)];
  for (int lag = -3; lag <= 3; ++lag) {
    const size_t start = size_t(int64_t(ours) + lag);
    if (2 * (start + frames) > played.size()) continue;
    double error = 0;
    for (size_t f = 0; f < frames; ++f) {
      for (int c = 0; c < 2; ++c) {
        const double d = double(played[2 * (start + f) + c]) - reference[2 * (theirs + f) + c];
        error += d * d;
      }
    }
    best = std::min(best, error / 2);
  }
  const double ratio = std::sqrt(best / signal);
  EXPECT_LT(ratio, 0.01) << "difference RMS over signal RMS";
}

}  // namespace
}  // namespace media
