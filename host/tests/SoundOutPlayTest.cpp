// The movie's sounds through the program's real output: a movie of PCM
// event sounds played by `plumo --headless --sound-out` gives a WAV file
// that sox measures: the tone's RMS, peak and frequency, and two
// full-scale sounds in phase saturating at 32767. An ffmpeg-made MP3 event
// sound plays through the host's mixer as mpg123 decodes it: as many
// samples, each within two steps of mpg123's; the same MP3 as a movie's
// stream sound, muxed by ffmpeg, as mpg123 decodes it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "media/sound/tests/SoundScratch.h"
#include "player/testsupport/FixtureMovies.h"
#include "tools/moviewriter/Movie.h"

namespace {

namespace fs = std::filesystem;
using moviewriter::BitWriter;
using moviewriter::Movie;
using moviewriter::Rect;
using moviewriter::Tag;

constexpr uint8_t kPcm44k16Mono = 0x3e;  // little-endian PCM, 44,100 Hz, 16-bit, mono

// A movie of 24 frames a second whose first frame starts each sound: a
// second of a sine at the frequency and peak.
struct Tone {
  double frequency;
  int32_t peak;
};

std::vector<uint8_t> toneMovie(const std::vector<Tone>& tones, int32_t frames) {
  Movie m(9, Rect{0, 400, 0, 400}, 24.0);
  uint16_t id = 1;
  for (const Tone& tone : tones) {
    BitWriter define;
    define.u16(id);
    define.u8(kPcm44k16Mono);
    define.u32(44100);
    for (int32_t k = 0; k < 44100; ++k)
      define.u16(uint16_t(int16_t(std::lround(tone.peak * std::sin(2 * M_PI * tone.frequency * k / 44100)))));
    m.add(Tag(uint16_t{14}, define.take()));
    BitWriter start;
    start.u16(id);
    moviewriter::writeSoundInfo(start, {});
    m.add(Tag(uint16_t{15}, start.take()));
    ++id;
  }
  for (int32_t f = 0; f < frames; ++f) m.showFrame();
  return m.fws();
}

// sox's stat of the left channel over [from, from + length) seconds.
std::map<std::string, double> soxStat(const std::string& wav, double from, double length) {
  const std::string command = std::string(PLUMO_SOX) + " " + wav + " -n remix 1 trim " +
                              std::to_string(from) + " " + std::to_string(length) + " stat 2>&1";
  std::map<std::string, double> values;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return values;
  char line[256];
  while (fgets(line, sizeof line, pipe)) {
    std::string text(line);
    const size_t colon = text.find(':');
    if (colon == std::string::npos) continue;
    std::string name = text.substr(0, colon);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::string squeezed;
    for (char c : name) {
      if (c != ' ' || (squeezed.size() && squeezed.back() != ' ')) squeezed += c;
    }
    values[squeezed] = std::atof(text.c_str() + colon + 1);
  }
  pclose(pipe);
  return values;
}

std::string playMovieToWav(const std::string& folder, const std::vector<uint8_t>& movie, int32_t frames) {
  std::ofstream(folder + "/tone.swf", std::ios::binary)
      .write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
  const std::string command = std::string(PLUMO_PROGRAM) + " --headless --frames " + std::to_string(frames) +
                              " --out " + folder + "/frames --sound-out " + folder + "/out.wav " + folder +
                              "/tone.swf 2>/dev/null";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  return folder + "/out.wav";
}

std::string playToWav(const std::string& folder, const std::vector<Tone>& tones, int32_t frames) {
  return playMovieToWav(folder, toneMovie(tones, frames), frames);
}

// The left channel of a 16-bit stereo WAV file's data chunk.
std::vector<int16_t> leftChannel(const std::string& wav) {
  std::ifstream in(wav, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> left;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size =
        bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | uint32_t(bytes[at + 7]) << 24;
    if (std::string(bytes.begin() + at, bytes.begin() + at + 4) != "data") {
      at += 8 + size + (size & 1);
      continue;
    }
    for (size_t i = at + 8; i + 4 <= std::min<size_t>(bytes.size(), at + 8 + size); i += 4)
      left.push_back(int16_t(bytes[i] | bytes[i + 1] << 8));
    break;
  }
  return left;
}

struct ToneCase {
  const char* name;
  std::vector<Tone> tones;
  double peak;  // of the sum, as a fraction of full scale
  double rms;
};

TEST(SoundOutPlay, ThePlayedWavMeasuresAsTheMoviesTones) {
  const ToneCase cases[] = {
      {"a 440 Hz tone at half scale", {{440.0, 16384}}, 0.5, 0.5 / std::sqrt(2.0)},
      // In phase they sum to twice full scale: the mix saturates at 32767,
      // and the clipped sine's RMS lies between the sine's and a square's.
      {"two full-scale tones", {{440.0, 32767}, {440.0, 32767}}, 32767.0 / 32768.0, -1.0},
  };
  for (const ToneCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = player::test::makeTestFolder("plumo-sound");
    const std::string wav = playToWav(folder, c.tones, 24);
    // The file holds the second the frames took, whole output buffers on.
    const std::map<std::string, double> whole = soxStat(wav, 0.0, 2.0);
    EXPECT_NEAR(whole.at("Length (seconds)"), 1.0, 0.1);
    // The sound starts within the first buffers and lasts its second.
    const std::map<std::string, double> tone = soxStat(wav, 0.2, 0.6);
    EXPECT_NEAR(tone.at("Maximum amplitude"), c.peak, 0.002);
    if (c.rms > 0) {
      EXPECT_NEAR(tone.at("RMS amplitude"), c.rms, 0.003);
      // sox's rough frequency counts slopes: a clipped sine's flat tops
      // throw it, so only the clean tone is measured for it.
      EXPECT_NEAR(tone.at("Rough frequency"), 440.0, 5.0);
    } else {
      EXPECT_GT(tone.at("RMS amplitude"), 1.0 / std::sqrt(2.0));
      EXPECT_LT(tone.at("RMS amplitude"), 1.0);
    }
    if (!HasFailure()) fs::remove_all(folder);
  }
}

// A second of a 523 Hz tone as ffmpeg's libmp3lame makes it (44.1 kHz
// mono, no Xing frame or ID3 tag) in tone.mp3, and mpg123's decoding of it.
std::vector<int16_t> mpg123DecodedTone(media::test::Scratch& scratch) {
  scratch.run(
      "ffmpeg -v error -f lavfi -i 'sine=frequency=523:sample_rate=44100:duration=1' -af volume=4 -ac 1 "
      "-c:a libmp3lame -b:a 128k -write_xing 0 -id3v2_version 0 tone.mp3");
  scratch.run("mpg123 -q -e s16 -s tone.mp3 > reference.raw");
  const media::test::Bytes raw = scratch.read("reference.raw");
  std::vector<int16_t> reference(raw.size() / 2);
  for (size_t i = 0; i < reference.size(); ++i) reference[i] = int16_t(raw[2 * i] | raw[2 * i + 1] << 8);
  return reference;
}

// An MP3 event sound (ffmpeg's libmp3lame, 44.1 kHz mono) through the
// headless host's mixer: the played samples, from the first one heard, are
// mpg123's decoding of the same file, as many of them and each within
// two steps (libmad and mpg123 round differently).
TEST(SoundOutPlay, AnFfmpegMp3PlaysAsMpg123DecodesIt) {
  media::test::Scratch scratch;
  const std::vector<int16_t> reference = mpg123DecodedTone(scratch);
  const media::test::Bytes mp3 = scratch.read("tone.mp3");
  ASSERT_GT(mp3.size(), 1000u);
  ASSERT_GT(reference.size(), 44100u);

  constexpr int32_t kFrames = 48;
  Movie m(9, Rect{0, 400, 0, 400}, 24.0);
  BitWriter define;
  define.u16(1);
  define.u8(0x2e);  // MP3, 44,100 Hz, 16-bit, mono
  define.u32(uint32_t(reference.size()));
  define.u16(0);  // no samples to skip at the start
  for (uint8_t byte : mp3) define.u8(byte);
  m.add(Tag(uint16_t{14}, define.take()));
  BitWriter start;
  start.u16(1);
  moviewriter::writeSoundInfo(start, {});
  m.add(Tag(uint16_t{15}, start.take()));
  for (int32_t f = 0; f < kFrames + 24; ++f) m.showFrame();

  const std::string folder = player::test::makeTestFolder("plumo-sound-mp3");
  const std::vector<int16_t> played = leftChannel(playMovieToWav(folder, m.fws(), kFrames + 24));
  const auto heard = [](const std::vector<int16_t>& samples) {
    return size_t(std::find_if(samples.begin(), samples.end(), [](int16_t v) { return std::abs(v) > 64; }) -
                  samples.begin());
  };
  const size_t playedStart = heard(played), referenceStart = heard(reference);
  ASSERT_LT(playedStart, played.size()) << "the sound is heard";
  ASSERT_GE(played.size() - playedStart, reference.size() - referenceStart) << "the whole sound is played";
  int32_t worst = 0;
  size_t loud = 0;
  for (size_t i = 0; i + referenceStart < reference.size(); ++i) {
    const int32_t want = reference[referenceStart + i], got = played[playedStart + i];
    worst = std::max(worst, std::abs(got - want));
    loud += std::abs(want) > 8000;
  }
  EXPECT_LE(worst, 2) << "largest difference from mpg123's samples";
  EXPECT_GT(loud, 20000u) << "the tone is at half scale";
  // Nothing after the sound's last sample.
  const size_t end = playedStart + reference.size() - referenceStart;
  for (size_t i = end; i < played.size(); ++i) ASSERT_LE(std::abs(played[i]), 1) << "sample " << i - end;
  if (!HasFailure()) fs::remove_all(folder);
}

// The samples per block of the SoundStreamBlock tags (19) of an
// uncompressed movie: each MP3 block begins with its sample count.
std::vector<uint32_t> streamBlockSamples(const media::test::Bytes& swf) {
  std::vector<uint32_t> blocks;
  if (swf.size() < 21 || swf[0] != 'F') return blocks;
  const size_t rectBits = 5 + 4 * size_t(swf[8] >> 3);
  size_t at = 8 + (rectBits + 7) / 8 + 4;
  while (at + 2 <= swf.size()) {
    const uint32_t header = swf[at] | swf[at + 1] << 8;
    at += 2;
    uint32_t length = header & 63;
    if (length == 63 && at + 4 <= swf.size()) {
      length = swf[at] | swf[at + 1] << 8 | swf[at + 2] << 16 | uint32_t(swf[at + 3]) << 24;
      at += 4;
    }
    if ((header >> 6) == 19 && length >= 4 && at + 2 <= swf.size())
      blocks.push_back(swf[at] | swf[at + 1] << 8);
    at += length;
  }
  return blocks;
}

// An MP3 stream sound: ffmpeg's swf muxer writes the MP3 that libmp3lame
// made as the blocks of a 10-frame-a-second movie (a small video beside
// it, without which the muxer leaves the header's length unwritten).
// Played by `plumo --headless --sound-out`, the blocks' samples are
// mpg123's decoding of the same MP3 each within two steps, past the fade-in
// of the stream's first mix buffer (2048 frames), and nothing follows them:
// no block's last frame is decoded before the next block's bytes are
// there, and the stream's last frame, which no block follows, is played.
TEST(SoundOutPlay, AnFfmpegSwfStreamSoundPlaysAsMpg123DecodesIt) {
  media::test::Scratch scratch;
  const std::vector<int16_t> reference = mpg123DecodedTone(scratch);
  scratch.run(
      "ffmpeg -v error -i tone.mp3 -f lavfi -i color=c=black:s=32x32:r=10:d=1.1 -map 1:v -map 0:a -c:a copy "
      "-c:v flv -f swf tone.swf");
  const media::test::Bytes swf = scratch.read("tone.swf");
  const std::vector<uint32_t> blocks = streamBlockSamples(swf);
  ASSERT_GE(blocks.size(), 8u) << "the muxer wrote the MP3 as stream blocks";
  size_t samples = 0;
  for (uint32_t block : blocks) samples += block;
  ASSERT_LE(samples, reference.size());
  ASSERT_GT(samples, 40000u);

  const std::string folder = player::test::makeTestFolder("plumo-stream-mp3");
  const std::vector<int16_t> played = leftChannel(playMovieToWav(folder, swf, int32_t(blocks.size()) + 20));
  // Where the stream's first sample lies in the output: a window of the
  // tone past the fade-in found exactly.
  constexpr size_t kFadeIn = 2048, kWindow = 256;
  const size_t probe = kFadeIn + 1024;
  size_t start = played.size();
  for (size_t d = 0; d + probe + kWindow <= played.size() && start == played.size(); ++d) {
    bool same = true;
    for (size_t k = 0; k < kWindow && same; ++k)
      same = std::abs(played[d + probe + k] - reference[probe + k]) <= 2;
    if (same) start = d;
  }
  ASSERT_LT(start, played.size()) << "the stream is heard";
  ASSERT_GE(played.size(), start + samples) << "the whole stream is played";
  int32_t worst = 0;
  size_t worstAt = 0;
  for (size_t i = kFadeIn; i < samples; ++i) {
    const int32_t difference = std::abs(played[start + i] - reference[i]);
    if (difference > worst) worst = difference, worstAt = i;
  }
  EXPECT_LE(worst, 2) << "largest difference from mpg123's samples, at stream sample " << worstAt;
  for (size_t i = start + samples; i < played.size(); ++i)
    ASSERT_LE(std::abs(played[i]), 1) << "sample " << i - start - samples << " after the stream";
  if (!HasFailure()) fs::remove_all(folder);
}

}  // namespace
