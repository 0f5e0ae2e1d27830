// The movie's sounds through the program's real output: a movie of PCM
// event sounds played by `plumo --headless --sound-out` gives a WAV file
// that sox measures: the tone's RMS, peak and frequency, and two
// full-scale sounds in phase saturating at 32767.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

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

std::string playToWav(const std::string& folder, const std::vector<Tone>& tones, int32_t frames) {
  const std::vector<uint8_t> movie = toneMovie(tones, frames);
  std::ofstream(folder + "/tone.swf", std::ios::binary)
      .write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
  const std::string command = std::string(PLUMO_PROGRAM) + " --headless --frames " + std::to_string(frames) +
                              " --out " + folder + "/frames --sound-out " + folder + "/out.wav " + folder +
                              "/tone.swf 2>/dev/null";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  return folder + "/out.wav";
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

}  // namespace
