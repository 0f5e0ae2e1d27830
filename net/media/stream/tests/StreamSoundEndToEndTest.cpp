// A stream's audio from end to end: an FLV file of ffmpeg's adpcm_swf
// encoder (44.1 kHz stereo, a different tone on each side) appended
// through the stream's byte input, played by the stream's sound channel in
// the platform mix into the WAV sink on a fake clock, against ffmpeg's
// pcm_s16le decoding of the same file: after the first buffer's fade-in
// sox finds no difference at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/mix/PlatformSoundMix.h"
#include "media/sound/tests/SoundScratch.h"
#include "net/media/connection/tests/ConnectionFakes.h"
#include "net/media/stream/NetStream.h"
#include "net/media/stream/tests/StreamFilePlayRig.h"
#include "platform/audio/AudioSinks.h"

namespace net {
namespace {

std::vector<int16_t> samplesOf(const std::vector<uint8_t>& raw, size_t skip) {
  std::vector<int16_t> out;
  for (size_t i = skip; i + 1 < raw.size(); i += 2) out.push_back(int16_t(raw[i] | raw[i + 1] << 8));
  return out;
}

using filetest::WavMix;

TEST(StreamSoundEndToEnd, AppendedAdpcmPlaysThroughTheMixAsFfmpegDecodesIt) {
  media::test::Scratch scratch;
  scratch.run(
      "ffmpeg -v error -y -f lavfi -i \"sine=frequency=440:sample_rate=44100:duration=3\" -f lavfi -i "
      "\"sine=frequency=660:sample_rate=44100:duration=3\" -filter_complex amerge=inputs=2 -c:a adpcm_swf "
      "-ar 44100 -ac 2 sound.flv");
  scratch.run("ffmpeg -v error -y -i sound.flv -f s16le -c:a pcm_s16le reference.raw");
  const std::vector<uint8_t> file = scratch.read("sound.flv");
  ASSERT_GT(file.size(), 1000u);
  {
    int64_t ns = 1'000'000'000;
    platform::audio::WavAudioOutput output(scratch.path("played.wav"), [&ns] { return ns; });
    ASSERT_TRUE(output.isOpen());
    WavMix mix(output, ns);
    ClosingTransportList closing;
    NetConnection connection{closing};
    connection.setServerless(true);
    StreamEnvironment environment;
    environment.soundMix = &mix;
    environment.soundLock = &mix.soundLock();
    std::unique_ptr<NetStream> stream(NetStream::create(&connection, environment));
    stream->setBufferTime(100);
    stream->playbackBuffer().setKeepTimeHeld(false);
    stream->byteInput().appendBytes(file);
    stream->byteInput().endSequence();
    ASSERT_GT(stream->playbackBuffer().queueLength(kMediaAudio), 10);
    // Ticks of 20 ms: the stream's pass, then the output plays what is due.
    for (int tick = 0; tick < 250; ++tick) {
      stream->manageSoundChannel();
      ns += 20'000'000;
      output.pump();
    }
    EXPECT_EQ(stream->playbackBuffer().queueLength(kMediaAudio), 0);
    stream.reset();
  }
  // The played file from the stream's first sound: the output plays
  // silence until the channel's first buffer, whose fade-in starts at 0.
  const std::vector<int16_t> played = samplesOf(scratch.read("played.wav"), 44);
  const std::vector<int16_t> reference = samplesOf(scratch.read("reference.raw"), 0);
  ASSERT_GT(reference.size(), 2u * 44100u * 2u);
  size_t start = 0;
  while (2 * start + 1 < played.size() && played[2 * start] == 0 && played[2 * start + 1] == 0) ++start;
  // The fade-in rounds the quiet first frames of the tones to 0: the
  // stream's first frame is a little before the first audible one, where
  // 100 frames after the fade match exactly.
  ASSERT_LT(2 * start, played.size());
  size_t lag = start;
  for (size_t candidate = start > 64 ? start - 64 : 0; candidate <= start; ++candidate) {
    bool same = true;
    for (size_t f = 4096; f < 4196 && same; ++f)
      same = played[2 * (candidate + f)] == reference[2 * f] &&
             played[2 * (candidate + f) + 1] == reference[2 * f + 1];
    if (same) {
      lag = candidate;
      break;
    }
  }
  // The first mix buffer (2,048 frames) fades in; after it, 2.5 s through
  // sox's difference.
  const size_t skip = 2048, frames = 110250;
  ASSERT_LE(2 * (lag + skip + frames), played.size());
  scratch.write("ours.raw",
                std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&played[2 * (lag + skip)]),
                                     reinterpret_cast<const uint8_t*>(&played[2 * (lag + skip + frames)])));
  scratch.write("theirs.raw",
                std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&reference[2 * skip]),
                                     reinterpret_cast<const uint8_t*>(&reference[2 * (skip + frames)])));
  const std::string raw = "-t raw -r 44100 -e signed -b 16 -c 2";
  const std::string stat =
      scratch.run("sox -m " + raw + " -v 1 ours.raw " + raw +
                  " -v -1 theirs.raw -n stat 2>&1 | grep -E 'Maximum amplitude|RMS +amplitude'");
  EXPECT_NE(stat.find("Maximum amplitude:     0.000000"), std::string::npos) << stat;
  // The stream's tones are there at all (not two silences that agree).
  const std::string level = scratch.run("sox " + raw + " ours.raw -n stat 2>&1 | grep 'RMS     amplitude'");
  EXPECT_EQ(level.find("0.000000"), std::string::npos) << level;
}

}  // namespace
}  // namespace net
