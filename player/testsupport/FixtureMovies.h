// Fixture movies for player tests: movies that ffmpeg's swf muxer makes at
// test time (with ffprobe's count of their video frames), the application
// movie, and the file helpers they need. Movies built tag by tag come from
// the movie-writer library (tools/moviewriter) directly; the one helper
// over it writes the movie of a fixture block.
//
// Invariant: the tools run on files in a fresh folder of the test's own; a
// tool that fails gives no movie (never a half-written one).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace player::test {

struct FfmpegMovie {
  std::vector<uint8_t> bytes;
  int32_t videoFrames = 0;  // ffprobe's packet count of the video stream
  std::string path;
};

struct FfmpegMovieRecipe {
  const char* name;        // file name inside the folder
  const char* videoCodec;  // "mjpeg" or "flv1"
  int32_t width, height, rate;
  double seconds;
  bool mp3Audio;
};

// A new empty folder under the temporary directory.
std::string makeTestFolder(const std::string& prefix);
std::vector<uint8_t> readFileBytes(const std::string& path);
std::optional<FfmpegMovie> makeFfmpegMovie(const std::string& folder, const FfmpegMovieRecipe& recipe);
// The application movie, read from the file the app's build writes (the
// bytes the program embeds).
std::vector<uint8_t> applicationMovieBytes();
// The movie of a fixture block made by plumo_abc_block(... MOVIE): an
// ActionScript 3 movie of the stage size in pixels whose first frame holds
// the block's byte-code tag (the 24-byte stub naming the compiled block the
// player binds) and the document class as symbol 0, then frames - 1 more
// empty frames.
std::vector<uint8_t> fixtureBlockMovie(std::span<const uint8_t> stub, const std::string& documentClass,
                                       uint16_t width, uint16_t height, uint16_t frames = 1);

}  // namespace player::test
