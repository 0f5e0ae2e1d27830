// Audio messages cut from FLV files of ffmpeg's adpcm_swf and libmp3lame
// encoders, played by the stream sound player on its speaker into the WAV
// sink on a fake clock, against ffmpeg's pcm_s16le decoding of the same
// file brought to 44.1 kHz stereo by sox: once aligned, the difference's
// RMS stays under 1% of the signal's (our conversion interpolates linearly
// where sox filters). The same messages on SDL's disk driver, a device that
// plays in real time on a thread of its own, give the WAV sink's samples.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "media/mix/StreamSoundPlayer.h"
#include "media/mix/ZVSpeaker.h"
#include "media/sound/tests/FlvAudioTags.h"
#include "media/sound/tests/SoundScratch.h"
#include "platform/audio/AudioSinks.h"
#include "platform/audio/SdlAudioOutput.h"

namespace media {
namespace {

// A speaker on `output`; the player's clock is the test's.
class OutputHost final : public StreamSoundHost {
 public:
  explicit OutputHost(platform::audio::AudioOutput& output) : m_output(output) {}
  uint32_t nowMilliseconds() const override { return uint32_t(nowNs / 1000000); }
  std::unique_ptr<PlatformSpeakerBase> makeSpeaker(StreamSoundPlayer& owner) override {
    return std::make_unique<ZVSpeaker>(owner, m_output);
  }
  int64_t nowNs = 1'000'000'000;

 private:
  platform::audio::AudioOutput& m_output;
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

// The stereo frames that are not silent.
std::vector<int16_t> withoutSilence(const std::vector<int16_t>& stereo) {
  std::vector<int16_t> out;
  for (size_t f = 0; 2 * f + 1 < stereo.size(); ++f) {
    if (stereo[2 * f] == 0 && stereo[2 * f + 1] == 0) continue;
    out.push_back(stereo[2 * f]);
    out.push_back(stereo[2 * f + 1]);
  }
  return out;
}

struct FlvCodecCase {
  const char* name;
  const char* encoder;  // ffmpeg's options for the FLV's audio
  uint32_t codec;
};

// One packet of MP3 holds one frame, and a frame decodes only once the
// next one's header has arrived: the comparison shows that nothing of the
// decoder's state is lost from one message to the next.
const FlvCodecCase kFlvCodecCases[] = {
    {"Adpcm", "-c:a adpcm_swf", kSoundAdpcm},
    {"Mp3", "-c:a libmp3lame -b:a 64k", kSoundMp3},
};

class StreamSoundFfmpeg : public testing::TestWithParam<FlvCodecCase> {
 protected:
  // A 440 Hz tone of 3 s at 22,050 Hz mono in an FLV file, cut into its
  // audio packets.
  void SetUp() override {
    scratch.run(
        std::string("ffmpeg -v error -y -f lavfi -i \"sine=frequency=440:sample_rate=22050:duration=3\" ") +
        GetParam().encoder + " -ar 22050 -ac 1 sound.flv");
    packets = test::flvPackets(scratch.read("sound.flv"), &format);
    ASSERT_GT(packets.size(), 10u);
    ASSERT_EQ(soundCodec(format), GetParam().codec);
  }

  // Plays every packet as a message, then the empty message that releases
  // what is held. A jitter history of 1.5 s makes the player hold that
  // much; fed only while it holds less, it never compresses. `wait` lets
  // the output play on while the player holds more.
  void play(StreamSoundPlayer& player, OutputHost& host, const std::function<void()>& wait) {
    for (int w = 0; w < 15; ++w) {
      player.estimator().record(0, 0, 1);
      player.estimator().record(1500, 0, 10001);
    }
    ASSERT_EQ(player.estimator().target(), 1500);
    uint32_t time = 0;
    for (const std::vector<uint8_t>& packet : packets) {
      while (player.buffered() > 1500) {
        host.nowNs += 20'000'000;
        wait();
      }
      std::vector<uint8_t> message(1, format);
      message.insert(message.end(), packet.begin(), packet.end());
      const int32_t ms = player.play({message, time, 0});
      ASSERT_GT(ms, 0);
      EXPECT_EQ(player.lastShiftMode(), 0);
      time += uint32_t(ms);
    }
    player.play({std::vector<uint8_t>(1, format), time, 0});
  }

  // The tone as the WAV sink on a fake clock receives it.
  std::vector<int16_t> playIntoTheWavSink() {
    {
      platform::audio::WavAudioOutput output(scratch.path("played.wav"), [this] { return wavNs; });
      EXPECT_TRUE(output.isOpen());
      OutputHost host(output);
      StreamSoundPlayer player(host, nullptr);
      play(player, host, [&] {
        wavNs += 20'000'000;
        output.pump();
      });
      for (int i = 0; i < 60; ++i) {
        wavNs += 100'000'000;
        output.pump();
      }
    }
    return samplesOf(scratch.read("played.wav"), 44);
  }

  test::Scratch scratch;
  std::vector<std::vector<uint8_t>> packets;
  uint8_t format = 0;
  int64_t wavNs = 1'000'000'000;
};

INSTANTIATE_TEST_SUITE_P(Codecs, StreamSoundFfmpeg, testing::ValuesIn(kFlvCodecCases),
                         [](const testing::TestParamInfo<FlvCodecCase>& info) { return info.param.name; });

TEST_P(StreamSoundFfmpeg, MessagesOfAnFlvFilePlayAsFfmpegDecodesThem) {
  scratch.run("ffmpeg -v error -y -i sound.flv -f s16le -c:a pcm_s16le decoded.raw");
  scratch.run("sox -t raw -r 22050 -e signed -b 16 -c 1 decoded.raw -t raw -r 44100 -c 2 reference.raw");
  const std::vector<int16_t> played = playIntoTheWavSink();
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

// The disk driver plays a 2,048-frame period every 10 ms, about four times
// real time, with the player's pump on the output's thread. Silence (the
// hold before the start, a gap where a loaded machine let the device run
// dry) is left out of both; after a gap the interpolation starts again from
// silence, so a gap may change the frame after it.
TEST_P(StreamSoundFfmpeg, SdlsDiskDriverPlaysTheWavSinksSamples) {
  const std::vector<int16_t> wav = withoutSilence(playIntoTheWavSink());
  const std::string name = "disk_" + std::to_string(getpid()) + ".raw";
  const std::string path = scratch.path(name);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "10", 1);
  std::string error;
  platform::sdl::SdlLibrary sdl;
  ASSERT_TRUE(sdl.open(&error)) << error;
  std::unique_ptr<platform::audio::SdlAudioOutput> output =
      platform::audio::SdlAudioOutput::open(sdl, &error);
  ASSERT_TRUE(output) << error;
  {
    OutputHost host(*output);
    StreamSoundPlayer player(host, nullptr);
    play(player, host, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    for (int i = 0; i < 2000 && player.buffered() > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(player.buffered(), 0);
    // A buffer is done once the speaker has taken it into a queue buffer:
    // the two queue buffers (up to 8,192 frames each) and the device's
    // period are still to play, some 100 ms on this driver.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  output.reset();
  const std::vector<int16_t> disk = withoutSilence(samplesOf(scratch.read(name)));
  ASSERT_GE(wav.size(), 2u * 120000);
  ASSERT_EQ(disk.size(), wav.size());
  size_t differing = 0;
  for (size_t f = 0; 2 * f < wav.size(); ++f)
    if (disk[2 * f] != wav[2 * f] || disk[2 * f + 1] != wav[2 * f + 1]) ++differing;
  EXPECT_LE(differing, 8u) << "frames that differ";
}

}  // namespace
}  // namespace media
