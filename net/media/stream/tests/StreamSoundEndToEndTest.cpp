// A stream's audio from end to end: an FLV file of ffmpeg's adpcm_swf
// encoder (44.1 kHz stereo, a different tone on each side) appended
// through the stream's byte input, played by the stream's sound channel in
// the platform mix into the WAV sink on a fake clock, against ffmpeg's
// pcm_s16le decoding of the same file: after the first buffer's fade-in
// sox finds no difference at all; and an MP3 one against mpg123's decoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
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

// An FLV file appended through the stream's byte input and played by the
// stream's sound channel in the platform mix into the WAV sink on a fake
// clock, in ticks of 20 ms: the played 16-bit stereo samples.
std::vector<int16_t> playAppended(media::test::Scratch& scratch, const std::vector<uint8_t>& file) {
  {
    int64_t ns = 1'000'000'000;
    platform::audio::WavAudioOutput output(scratch.path("played.wav"), [&ns] { return ns; });
    EXPECT_TRUE(output.isOpen());
    WavMix mix(output, ns);
    ClosingTransportList closing;
    NetConnection connection{closing};
    connection.setServerless(true);
    StreamEnvironment environment;
    environment.soundMix = &mix;
    environment.soundLock = &mix.soundLock();
    std::unique_ptr<NetStream> stream(NetStream::create(&connection, environment));
    stream->buffering().setBufferTime(100);
    stream->playbackBuffer().setKeepTimeHeld(false);
    stream->byteInput().appendBytes(file);
    stream->byteInput().endSequence();
    EXPECT_GT(stream->playbackBuffer().queueLength(kMediaAudio), 10);
    for (int tick = 0; tick < 250; ++tick) {
      stream->soundOutput().manageSoundChannel();
      ns += 20'000'000;
      output.pump();
    }
    EXPECT_EQ(stream->playbackBuffer().queueLength(kMediaAudio), 0);
  }
  return samplesOf(scratch.read("played.wav"), 44);
}

// Where the stream's first frame lies in the played samples: the output
// plays silence until the channel's first buffer, whose fade-in rounds the
// quiet first frames to 0 (an MP3's first frames are its encoder's quiet
// delay), so the stream's first frame is before the first audible one, at
// most by the fade-in, where 100 frames after the fade match the
// reference within the tolerance.
size_t streamStart(const std::vector<int16_t>& played, const std::vector<int16_t>& reference, int tolerance) {
  size_t start = 0;
  while (2 * start + 1 < played.size() && played[2 * start] == 0 && played[2 * start + 1] == 0) ++start;
  for (size_t candidate = start > 2048 ? start - 2048 : 0; candidate <= start; ++candidate) {
    bool same = 2 * (candidate + 4196) <= played.size();
    for (size_t f = 4096; f < 4196 && same; ++f)
      same = std::abs(played[2 * (candidate + f)] - reference[2 * f]) <= tolerance &&
             std::abs(played[2 * (candidate + f) + 1] - reference[2 * f + 1]) <= tolerance;
    if (same) return candidate;
  }
  return start;
}

// The first mix buffer (2,048 frames) fades in.
constexpr size_t kFadeIn = 2048;

// Three seconds of 440 Hz on the left and 660 Hz on the right, which
// ffmpeg encodes with the audio options into sound.flv.
void writeTwoTones(media::test::Scratch& scratch, const std::string& audio) {
  scratch.run(
      "ffmpeg -v error -y -f lavfi -i \"sine=frequency=440:sample_rate=44100:duration=3\" -f lavfi -i "
      "\"sine=frequency=660:sample_rate=44100:duration=3\" -filter_complex amerge=inputs=2 " +
      audio + " -ar 44100 -ac 2 sound.flv");
}

// sound.flv played, reference.raw read, and where the stream starts in
// what played; 2.5 s of both after the fade-in are there.
struct Heard {
  std::vector<int16_t> played;
  std::vector<int16_t> reference;
  size_t lag = 0;
};
constexpr size_t kComparedFrames = 110250;
Heard playAgainstReference(media::test::Scratch& scratch, int tolerance) {
  Heard heard;
  const std::vector<uint8_t> file = scratch.read("sound.flv");
  EXPECT_GT(file.size(), 1000u);
  heard.played = playAppended(scratch, file);
  heard.reference = samplesOf(scratch.read("reference.raw"), 0);
  EXPECT_GT(heard.reference.size(), 2u * 44100u * 2u);
  heard.lag = streamStart(heard.played, heard.reference, tolerance);
  if (2 * (heard.lag + kFadeIn + kComparedFrames) > heard.played.size() ||
      2 * (kFadeIn + kComparedFrames) > heard.reference.size()) {
    ADD_FAILURE() << "too little played";
    heard.played.assign(2 * (heard.lag + kFadeIn + kComparedFrames), 0);
    heard.reference.resize(std::max(heard.reference.size(), 2 * (kFadeIn + kComparedFrames)));
  }
  return heard;
}

TEST(StreamSoundEndToEnd, AppendedAdpcmPlaysThroughTheMixAsFfmpegDecodesIt) {
  media::test::Scratch scratch;
  writeTwoTones(scratch, "-c:a adpcm_swf");
  scratch.run("ffmpeg -v error -y -i sound.flv -f s16le -c:a pcm_s16le reference.raw");
  const Heard heard = playAgainstReference(scratch, 0);
  const std::vector<int16_t>& played = heard.played;
  const std::vector<int16_t>& reference = heard.reference;
  const size_t lag = heard.lag;
  // After the fade-in, 2.5 s through sox's difference.
  const size_t frames = kComparedFrames;
  scratch.write("ours.raw", std::vector<uint8_t>(
                                reinterpret_cast<const uint8_t*>(&played[2 * (lag + kFadeIn)]),
                                reinterpret_cast<const uint8_t*>(&played[2 * (lag + kFadeIn + frames)])));
  scratch.write("theirs.raw",
                std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&reference[2 * kFadeIn]),
                                     reinterpret_cast<const uint8_t*>(&reference[2 * (kFadeIn + frames)])));
  const std::string raw = "-t raw -r 44100 -e signed -b 16 -c 2";
  const std::string stat =
      scratch.run("sox -m " + raw + " -v 1 ours.raw " + raw +
                  " -v -1 theirs.raw -n stat 2>&1 | grep -E 'Maximum amplitude|RMS +amplitude'");
  EXPECT_NE(stat.find("Maximum amplitude:     0.000000"), std::string::npos) << stat;
  // The stream's tones are there at all (not two silences that agree).
  const std::string level = scratch.run("sox " + raw + " ours.raw -n stat 2>&1 | grep 'RMS     amplitude'");
  EXPECT_EQ(level.find("0.000000"), std::string::npos) << level;
}

// The same road for MP3 (libmp3lame, 44.1 kHz stereo): every message is a
// piece of one stream, so no message's last frame is decoded before the
// next message's bytes are there; the played samples after the fade-in
// are mpg123's decoding of the same MP3 frames, each within two steps
// (libmad and mpg123 round differently).
TEST(StreamSoundEndToEnd, AppendedMp3PlaysThroughTheMixAsMpg123DecodesIt) {
  media::test::Scratch scratch;
  writeTwoTones(scratch, "-c:a libmp3lame -b:a 192k");
  scratch.run("ffmpeg -v error -y -i sound.flv -c:a copy -f mp3 -write_xing 0 -id3v2_version 0 sound.mp3");
  scratch.run("mpg123 -q -e s16 -s sound.mp3 > reference.raw");
  const Heard heard = playAgainstReference(scratch, 2);
  int worst = 0;
  size_t worstAt = 0;
  for (size_t i = 2 * kFadeIn; i < 2 * (kFadeIn + kComparedFrames); ++i) {
    const int difference = std::abs(heard.played[2 * heard.lag + i] - heard.reference[i]);
    if (difference > worst) worst = difference, worstAt = i / 2;
  }
  EXPECT_LE(worst, 2) << "largest difference from mpg123's samples, at frame " << worstAt;

  int loud = 0;
  for (size_t i = 2 * kFadeIn; i < 2 * (kFadeIn + kComparedFrames); ++i)
    loud += std::abs(heard.reference[i]) > 2000;
  EXPECT_GT(loud, 100000) << "the tones are there";
}

}  // namespace
}  // namespace net
