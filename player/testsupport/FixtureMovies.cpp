// Fixture movies: ffmpeg and ffprobe run through the shell on files of the test's own folder.
#include "player/testsupport/FixtureMovies.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/TagEncoders.h"

namespace player::test {

// Supplies tests with movies, either encoded by ffmpeg from its generated test sources or
// assembled tag by tag in memory. A test makes a folder first, and makeFfmpegMovie then writes the
// movie there, asks ffprobe for its video packet count and reads the bytes back. Failures are
// returned, not thrown: an empty string for the folder, nullopt for a command or movie.
std::string makeTestFolder(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

std::vector<uint8_t> readFileBytes(const std::string& path) {
  // A file that cannot be opened gives an empty vector, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

std::optional<std::string> commandOutput(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char chunk[256];
  while (size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
  // Output counts only if the command exited with 0, so a program the shell cannot find also gives
  // nullopt.
  return pclose(pipe) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

}  // namespace

std::optional<FfmpegMovie> makeFfmpegMovie(const std::string& folder, const FfmpegMovieRecipe& recipe) {
  FfmpegMovie movie;
  movie.path = folder + "/" + recipe.name;
  std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=" + std::to_string(recipe.width) + "x" +
                        std::to_string(recipe.height) + ":rate=" + std::to_string(recipe.rate);
  // ffmpeg applies options to the file named next, so -c:a after the last input belongs to the
  // output.
  if (recipe.mp3Audio) command += " -f lavfi -i sine=frequency=440:sample_rate=22050 -c:a libmp3lame";
  command +=
      " -t " + std::to_string(recipe.seconds) + " -c:v " + recipe.videoCodec + " -f swf '" + movie.path + "'";
  if (!commandOutput(command + " 2>&1")) return std::nullopt;
  const auto frames = commandOutput(
      "ffprobe -v error -select_streams v:0 -count_packets -show_entries "
      "stream=nb_read_packets -of csv=p=0 '" +
      movie.path + "'");
  if (!frames) return std::nullopt;
  // ffprobe prints the bare number and a newline, where atoi stops.
  movie.videoFrames = std::atoi(frames->c_str());
  movie.bytes = readFileBytes(movie.path);
  if (movie.bytes.empty()) return std::nullopt;
  return movie;
}

std::vector<uint8_t> applicationMovieBytes() { return readFileBytes(PLUMO_APP_MOVIE); }

std::vector<uint8_t> fixtureBlockMovie(std::span<const uint8_t> stub, const std::string& documentClass,
                                       uint16_t width, uint16_t height, uint16_t frames) {
  // A twip is a twentieth of a pixel, so a width of 100 gives 2000.
  constexpr int32_t kTwips = 20;
  moviewriter::Movie movie(10, {0, width * kTwips, 0, height * kTwips}, 24.0);
  movie.add(moviewriter::fileAttributes(moviewriter::ActionScript3));
  movie.add(moviewriter::doAbc2(1, "", stub));
  // Symbol id 0 stands for the main timeline, which makes documentClass the movie's document
  // class.
  const moviewriter::Symbol document{0, documentClass};
  movie.add(moviewriter::symbolClass({&document, 1}));
  // A frame count of 0 still shows one frame.
  for (uint16_t i = 0; i < std::max<uint16_t>(frames, 1); ++i) movie.showFrame();
  return movie.fws();
}

}  // namespace player::test
