// The plumo program end to end: the sample movie, the embedded application
// movie and an ffmpeg mjpeg movie give one PNG per frame, two runs give the
// same bytes, forced collections change no frame, and the exit codes of
// refused movies (a stage too large for a canvas among them, and what is
// wrong with a movie its reader refuses), unwritable
// folders, paths that cannot be read and usage errors; --help and --version
// print on standard output and exit 0; a movie of pixel-aligned rectangles
// is written exactly as rsvg-convert draws them; a headless run loads no
// window or HTTP library.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "host/tests/AlignedRectsMovie.h"
#include "player/testsupport/FixtureMovies.h"
#include "tools/moviewriter/Movie.h"

namespace {

namespace fs = std::filesystem;

// environment: assignments put before the program (env's syntax).
int runPlumo(const std::string& arguments, const std::string& environment = "") {
  const std::string command =
      "env " + environment + " " + std::string(PLUMO_PROGRAM) + " " + arguments + " 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct PlumoRun {
  int status = 0;       // as std::system gives it
  std::string message;  // what the program wrote on stderr
};

// The run with its standard error kept in folder/stderr; environment as
// runPlumo's.
PlumoRun runPlumoSaying(const std::string& arguments, const std::string& folder,
                        const std::string& environment = "") {
  const std::string command =
      "env " + environment + " " + std::string(PLUMO_PROGRAM) + " " + arguments + " 2>" + folder + "/stderr";
  PlumoRun run;
  run.status = std::system(command.c_str());
  const std::vector<uint8_t> said = player::test::readFileBytes(folder + "/stderr");
  run.message.assign(said.begin(), said.end());
  return run;
}

int32_t pngCount(const std::string& folder) {
  int32_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) count += entry.path().extension() == ".png";
  return count;
}

std::string frameName(int32_t n) {
  char name[32];
  snprintf(name, sizeof name, "/frame-%04d.png", n);
  return name;
}

// The frame sink's PNG of a pixel-aligned picture is rsvg-convert's, with
// not one pixel apart.
TEST(PlumoProgramTest, TheFrameSinkWritesAlignedRectanglesExactlyAsRsvgConvertDrawsThem) {
  const std::string folder = player::test::makeTestFolder("plumo-rects");
  const std::vector<uint8_t> movie = host::test::alignedRectsMovie();
  std::ofstream(folder + "/rects.swf", std::ios::binary)
      .write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
  ASSERT_EQ(runPlumo("--headless --frames 1 --out " + folder + "/frames " + folder + "/rects.swf"), 0);
  ASSERT_TRUE(host::test::drawAlignedRectsReference(PLUMO_RSVG_CONVERT, folder + "/reference.png"));
  EXPECT_EQ(host::test::pixelsApart(folder + "/frames" + frameName(1), folder + "/reference.png"), 0);
  if (!HasFailure()) fs::remove_all(folder);
}

TEST(PlumoProgramTest, TheSampleGivesOnePngPerFrameAndTheSameBytesTwice) {
  const std::string folder = player::test::makeTestFolder("plumo-sample");
  ASSERT_EQ(runPlumo("--headless --out " + folder + "/a " + PLUMO_SAMPLE_MOVIE), 0);
  ASSERT_EQ(runPlumo("--headless --out " + folder + "/b " + PLUMO_SAMPLE_MOVIE), 0);
  EXPECT_EQ(pngCount(folder + "/a"), 48);
  for (int32_t n = 1; n <= 48; ++n) {
    EXPECT_EQ(player::test::readFileBytes(folder + "/a" + frameName(n)),
              player::test::readFileBytes(folder + "/b" + frameName(n)))
        << n;
  }
  ASSERT_EQ(runPlumo("--headless --frames 5 --realtime --out " + folder + "/c " + PLUMO_SAMPLE_MOVIE), 0);
  EXPECT_EQ(pngCount(folder + "/c"), 5);
  EXPECT_EQ(player::test::readFileBytes(folder + "/c" + frameName(1)),
            player::test::readFileBytes(folder + "/a" + frameName(1)));
}

// A collection at every allocation of the collector (the stress interval 1)
// frees only what nothing reaches: every frame keeps its bytes.
TEST(PlumoProgramTest, ForcedCollectionsLeaveTheSampleFramesAsTheyWere) {
  const std::string folder = player::test::makeTestFolder("plumo-collected");
  ASSERT_EQ(runPlumo("--headless --out " + folder + "/plain " + PLUMO_SAMPLE_MOVIE, "PLUMO_GC_STRESS=0"), 0);
  ASSERT_EQ(runPlumo("--headless --out " + folder + "/forced " + PLUMO_SAMPLE_MOVIE, "PLUMO_GC_STRESS=1"), 0);
  ASSERT_EQ(pngCount(folder + "/forced"), 48);
  for (int32_t n = 1; n <= 48; ++n) {
    EXPECT_EQ(player::test::readFileBytes(folder + "/forced" + frameName(n)),
              player::test::readFileBytes(folder + "/plain" + frameName(n)))
        << n;
  }
}

// Without a movie file plumo plays the application movie it embeds: 15
// frames, the same bytes on two runs, all of the menu, where the document
// class stops the movie. Its compiled block is found and its symbol classes
// bind: standard error names neither a refused block (#1107) nor an
// undefined class (#1065).
TEST(PlumoProgramTest, WithoutAMovieTheApplicationMovieIsPlayed) {
  const std::string folder = player::test::makeTestFolder("plumo-app");
  const PlumoRun first = runPlumoSaying("--headless --out " + folder + "/a", folder);
  ASSERT_EQ(first.status, 0) << first.message;
  EXPECT_EQ(first.message.find("#1107"), std::string::npos) << first.message;
  EXPECT_EQ(first.message.find("#1065"), std::string::npos) << first.message;
  ASSERT_EQ(runPlumo("--headless --out " + folder + "/b"), 0);
  ASSERT_EQ(pngCount(folder + "/a"), 15);
  std::set<std::vector<uint8_t>> distinct;
  for (int32_t n = 1; n <= 15; ++n) {
    const std::vector<uint8_t> frame = player::test::readFileBytes(folder + "/a" + frameName(n));
    EXPECT_EQ(frame, player::test::readFileBytes(folder + "/b" + frameName(n))) << n;
    distinct.insert(frame);
  }
  EXPECT_EQ(distinct.size(), 1u) << "the menu holds";
}

// A headless run loads none of the libraries only a window or a fetch
// needs: SDL2 (and the display, input and sound libraries it links) and
// libcurl (and its protocol libraries). The dynamic loader names every
// library it loads, at the start or later, on standard error.
TEST(PlumoProgramTest, AHeadlessRunLoadsNeitherTheWindowNorTheHttpLibraries) {
  const std::string folder = player::test::makeTestFolder("plumo-libraries");
  const PlumoRun run =
      runPlumoSaying("--headless --frames 1 --out " + folder + "/a", folder, "LD_DEBUG=libs");
  ASSERT_EQ(run.status, 0) << run.message;
  ASSERT_NE(run.message.find("libc.so"), std::string::npos) << "the loader names what it loads";
  for (const char* library : {"libSDL2", "libcurl", "libX11", "libpulse"})
    EXPECT_EQ(run.message.find(library), std::string::npos) << library;
}

// Taps move the application movie between its screens: the menu's month-list
// button, a month's button there, and nothing after it (the day list's
// answers are not written): three screens, each shown from its tap on.
TEST(PlumoProgramTest, TapsMoveTheApplicationMovieBetweenItsScreens) {
  const std::string folder = player::test::makeTestFolder("plumo-app-taps");
  const std::string input = folder + "/taps.txt";
  std::ofstream(input) << "100 tap 60 284\n250 tap 266 40\n";
  ASSERT_EQ(runPlumo("--headless --input " + input + " --out " + folder + "/a"), 0);
  ASSERT_EQ(pngCount(folder + "/a"), 15);
  std::vector<std::vector<uint8_t>> screens;
  for (int32_t n = 1; n <= 15; ++n) {
    const std::vector<uint8_t> frame = player::test::readFileBytes(folder + "/a" + frameName(n));
    if (screens.empty() || screens.back() != frame) screens.push_back(frame);
  }
  EXPECT_EQ(screens.size(), 3u) << "the menu, the month list and month 1's day list";
}

TEST(PlumoProgramTest, AnMjpegMovieGivesOnePngPerVideoFrame) {
  const std::string folder = player::test::makeTestFolder("plumo-mjpeg");
  const auto movie = player::test::makeFfmpegMovie(folder, {"mj.swf", "mjpeg", 64, 48, 10, 1.0, false});
  ASSERT_TRUE(movie.has_value());
  ASSERT_EQ(runPlumo("--headless --out " + folder + "/out " + movie->path), 0);
  EXPECT_EQ(pngCount(folder + "/out"), movie->videoFrames);
}

// A 30-byte movie whose frame rectangle is 1,000,000 x 100,000 pixels is
// refused with its stage size on stderr, before a canvas is made for it.
TEST(PlumoProgramTest, AHugeStageIsRefused) {
  const std::string folder = player::test::makeTestFolder("plumo-stage");
  moviewriter::Movie huge(10, {0, 1000000 * 20, 0, 100000 * 20}, 24.0);
  huge.showFrame();
  const std::vector<uint8_t> bytes = huge.fws();
  ASSERT_EQ(bytes.size(), 30u);
  {
    std::ofstream out(folder + "/huge.swf", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  const PlumoRun run =
      runPlumoSaying("--headless --frames 5 --out " + folder + "/out " + folder + "/huge.swf", folder);
  ASSERT_TRUE(WIFEXITED(run.status)) << "a signal: " << run.status;
  EXPECT_EQ(WEXITSTATUS(run.status), 1);
  EXPECT_NE(run.message.find("huge.swf has a stage of 1000000 x 100000 pixels"), std::string::npos)
      << run.message;
  EXPECT_EQ(pngCount(folder + "/out"), 0);
}

TEST(PlumoProgramTest, ExitCodes) {
  const std::string folder = player::test::makeTestFolder("plumo-codes");
  {
    std::ofstream text(folder + "/text.swf");
    text << "not a movie at all";
  }
  {
    std::ofstream blocker(folder + "/file");
    blocker << "x";
  }
  const std::string sample = PLUMO_SAMPLE_MOVIE;
  const struct {
    std::string arguments;
    int code;
  } cases[] = {
      {"--headless --frames 2 --out " + folder + "/app", 0},      // the embedded movie
      {"--headless " + sample + " " + sample, 2},                 // two movies
      {"--headless --frames 0 " + sample, 2},                     // no frames to write
      {sample, 2},                                                // no --headless
      {"--headless " + folder + "/missing.swf", 1},               // missing file
      {"--headless " + folder + "/text.swf", 1},                  // not a movie
      {"--headless --out " + folder + "/file/sub " + sample, 1},  // a folder that cannot be made
      {"--headless --frames 2 --out " + folder + "/ok " + sample, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(runPlumo(c.arguments), c.code) << c.arguments;
  EXPECT_EQ(pngCount(folder + "/ok"), 2);
  EXPECT_EQ(pngCount(folder + "/app"), 2);
}

// The GNU conventions: --help prints the usage on standard output and exits
// 0 whatever else the line holds, --version prints the version, and a usage
// error still goes to standard error with exit 2 and nothing on standard
// output.
TEST(PlumoProgramTest, HelpAndVersionPrintOnStandardOutput) {
  const std::string folder = player::test::makeTestFolder("plumo-help");
  auto said = [&](const char* stream) {
    const std::vector<uint8_t> bytes = player::test::readFileBytes(folder + "/" + stream);
    return std::string(bytes.begin(), bytes.end());
  };
  const struct {
    std::string arguments;
    int code;
    std::string out;  // what standard output begins with ("": nothing at all)
    std::string err;  // found in standard error ("": nothing at all)
  } cases[] = {
      {"--help", 0, "usage: plumo --headless", ""},
      {"--headless --frames 0 --help m.swf", 0, "usage: plumo --headless", ""},
      {"--version --help", 0, "usage: plumo --headless", ""},
      {"--version", 0, "plumo, playing as runtime 2.0.0.11380\n", ""},
      {"--headless --bogus", 2, "", "usage: plumo --headless"},
      {"--headless --input " + folder + "/missing.input", 2, "",
       "plumo: --input " + folder + "/missing.input: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    const std::string command =
        std::string(PLUMO_PROGRAM) + " " + c.arguments + " >" + folder + "/stdout 2>" + folder + "/stderr";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.arguments;
    EXPECT_EQ(WEXITSTATUS(status), c.code) << c.arguments;
    const std::string out = said("stdout"), err = said("stderr");
    if (c.out.empty()) {
      EXPECT_EQ(out, "") << c.arguments;
    } else {
      EXPECT_EQ(out.rfind(c.out, 0), 0u) << c.arguments << "\n" << out;
    }
    if (c.err.empty()) {
      EXPECT_EQ(err, "") << c.arguments;
    } else {
      EXPECT_NE(err.find(c.err), std::string::npos) << c.arguments << "\n" << err;
    }
    if (c.arguments != "--help") continue;
    for (const char* option : {"--frames", "--out", "--realtime", "--choose-file", "--input", "--version"})
      EXPECT_NE(out.find(std::string("  ") + option), std::string::npos) << option << " is not explained";
  }
}

// Every outside path the program reads or writes that it cannot use ends
// the run with exit 1 and a line that names the path and the reason, never
// an exception out of main: a folder as the movie, a missing movie, an
// endless device, an output folder that is a file and a frame's name taken
// by a folder.
TEST(PlumoProgramTest, UnusableOutsidePathsEndWithAMessage) {
  const std::string folder = player::test::makeTestFolder("plumo-paths");
  fs::create_directories(folder + "/movie.swf");
  fs::create_directories(folder + "/taken/frame-0001.png");
  {
    std::ofstream blocker(folder + "/file");
    blocker << "x";
  }
  const std::string sample = PLUMO_SAMPLE_MOVIE;
  const std::string out = " --out " + folder + "/out ";
  const struct {
    std::string arguments;
    std::string said;
  } cases[] = {
      {"--headless" + out + folder, "plumo: cannot read " + folder + ": Is a directory"},
      {"--headless" + out + folder + "/movie.swf", "movie.swf: Is a directory"},
      {"--headless" + out + folder + "/missing.swf", "missing.swf: No such file or directory"},
      {"--headless" + out + "/dev/zero", "plumo: /dev/zero is not a SWF movie"},
      {"--headless --out " + folder + "/file " + sample, "plumo: cannot write to " + folder + "/file"},
      {"--headless --frames 2 --out " + folder + "/taken " + sample, "plumo: cannot write a frame"},
  };
  for (const auto& c : cases) {
    const PlumoRun run = runPlumoSaying(c.arguments, folder);
    ASSERT_TRUE(WIFEXITED(run.status)) << c.arguments << ": a signal, " << run.status << "\n" << run.message;
    EXPECT_EQ(WEXITSTATUS(run.status), 1) << c.arguments << "\n" << run.message;
    EXPECT_NE(run.message.find(c.said), std::string::npos) << c.arguments << "\n" << run.message;
  }
}

// Without a desktop the window is refused at once with one line and exit
// 1: no X server or Wayland compositor named, or one named that does not
// answer (a hang would end in timeout's 124). No sound card's ALSA lines
// reach standard error on the way.
TEST(PlumoProgramTest, AWindowWithoutADisplayIsRefusedWithOneLine) {
  const std::string folder = player::test::makeTestFolder("plumo-no-display");
  const struct {
    std::string environment;
    std::string said;
  } cases[] = {
      {"-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
       "plumo: cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n"},
      // The X and D-Bus libraries SDL loads keep what SDL_Quit leaves them
      // (as host/sdl's tests say): the sanitizers' leak check is off here.
      {"-u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER DISPLAY=:65000 LSAN_OPTIONS=detect_leaks=0",
       "plumo: cannot open a window: no display answers at DISPLAY=:65000 (SDL: x11 not available)\n"},
  };
  for (const auto& c : cases) {
    const std::string command =
        "env " + c.environment + " timeout 10 " + std::string(PLUMO_PROGRAM) + " 2>" + folder + "/stderr";
    const int status = std::system(command.c_str());
    const std::vector<uint8_t> said = player::test::readFileBytes(folder + "/stderr");
    ASSERT_TRUE(WIFEXITED(status)) << c.environment;
    EXPECT_EQ(WEXITSTATUS(status), 1) << c.environment;
    EXPECT_EQ(std::string(said.begin(), said.end()), c.said) << c.environment;
  }
}

// With input records and no --frames the run plays through the frame that
// shows the last record's screen (the movie has fewer frames): a tap at
// 1000 ms at 24 frames a second, frame 25, and two more.
TEST(PlumoProgramTest, InputWithoutFramesPlaysThroughTheLastRecordsScreen) {
  const std::string folder = player::test::makeTestFolder("plumo-input-frames");
  {
    std::ofstream input(folder + "/late.input");
    input << "1000 tap 60 284\n";
  }
  ASSERT_EQ(runPlumo("--headless --input " + folder + "/late.input --out " + folder + "/out"), 0);
  EXPECT_EQ(pngCount(folder + "/out"), 27);
  EXPECT_TRUE(fs::exists(folder + "/out" + frameName(27)));
}

// A refused movie's line names the file and what is wrong with it: a file
// of only its signature, a header whose length is below the header's own
// size (below its first eight bytes, or below the frame rectangle, rate and
// count after them), and a compressed movie whose data is corrupt (a block
// of the reserved type, a wrong checksum), in zlib's words.
TEST(PlumoProgramTest, ARefusedMovieSaysWhatIsWrongWithIt) {
  const std::string folder = player::test::makeTestFolder("plumo-refused");
  const std::vector<uint8_t> sample = player::test::readFileBytes(PLUMO_SAMPLE_MOVIE);
  ASSERT_GT(sample.size(), 64u);
  ASSERT_EQ(sample[0], 'F') << "an uncompressed sample";
  const std::string headerSize = std::to_string(8 + (5 + 4 * (sample[8] >> 3) + 7) / 8 + 4);
  const auto withLength = [&](uint32_t length) {
    std::vector<uint8_t> bytes = sample;
    for (int i = 0; i < 4; ++i) bytes[4 + i] = uint8_t(length >> (8 * i));
    return bytes;
  };
  // The sample compressed whole, then bent.
  const auto compressed = [&](const std::function<void(std::vector<uint8_t>&)>& bend) {
    uLongf size = compressBound(uLong(sample.size() - 8));
    std::vector<uint8_t> body(size);
    EXPECT_EQ(compress2(body.data(), &size, sample.data() + 8, uLong(sample.size() - 8), 9), Z_OK);
    body.resize(size);
    bend(body);
    std::vector<uint8_t> bytes(sample.begin(), sample.begin() + 8);
    bytes[0] = 'C';
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
  };
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string said;
  } cases[] = {
      {"signature.swf",
       {'F', 'W', 'S'},
       ": holds only 3 bytes, fewer than the 8 of a movie's signature, version and length"},
      {"tiny.swf", withLength(5),
       ": the header gives a length of 5 bytes, below the header's own size of " + headerSize + " bytes"},
      {"short.swf", withLength(12),
       ": the header gives a length of 12 bytes, below the header's own size of " + headerSize + " bytes"},
      {"block.swf", compressed([](std::vector<uint8_t>& z) { z[2] |= 0x06; }),
       ": compressed data is corrupt (zlib: invalid block type)"},
      {"checksum.swf", compressed([](std::vector<uint8_t>& z) { z.back() ^= 0xff; }),
       ": compressed data is corrupt (zlib: incorrect data check)"},
  };
  for (const auto& c : cases) {
    const std::string path = folder + "/" + c.name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
    const PlumoRun run = runPlumoSaying("--headless --out " + folder + "/out " + path, folder);
    ASSERT_TRUE(WIFEXITED(run.status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(run.status), 1) << c.name;
    EXPECT_EQ(run.message, "plumo: " + path + c.said + "\n") << c.name;
  }
}

// A movie cut short says how long it is against its header and where its
// bytes stop: in the header, or in a tag (read here from the sample's own
// bytes: the tag that runs past the cut).
TEST(PlumoProgramTest, AMovieCutShortSaysWhereItStops) {
  const std::string folder = player::test::makeTestFolder("plumo-cut-short");
  const std::vector<uint8_t> sample = player::test::readFileBytes(PLUMO_SAMPLE_MOVIE);
  ASSERT_GT(sample.size(), 64u);
  ASSERT_EQ(sample[0], 'F') << "an uncompressed sample";
  const uint32_t declared = sample[4] | sample[5] << 8 | sample[6] << 16 | uint32_t(sample[7]) << 24;
  const std::string holds = " bytes its header gives, and stops in ";
  // The tag whose body runs past the middle of the fourth tag's bytes.
  size_t at = 8 + (5 + 4 * (sample[8] >> 3) + 7) / 8 + 4, cut = 0;
  std::string tag;
  for (int32_t n = 0; n < 4 && at + 6 < sample.size(); ++n) {
    const uint32_t word = sample[at] | sample[at + 1] << 8;
    size_t body = at + 2, length = word & 0x3F;
    if (length == 0x3F) {
      length = sample[at + 2] | sample[at + 3] << 8 | sample[at + 4] << 16 | size_t(sample[at + 5]) << 24;
      body = at + 6;
    }
    if (length >= 2) {
      cut = body + length / 2;
      tag = "the tag of code " + std::to_string(word >> 6) + " at byte " + std::to_string(at) + " (" +
            std::to_string(length) + " bytes long)";
    }
    at = body + length;
  }
  ASSERT_GT(cut, 0u);
  const struct {
    size_t length;
    std::string where;
  } cases[] = {{12, "its header"}, {cut, tag}};
  for (const auto& c : cases) {
    {
      std::ofstream file(folder + "/cut.swf", std::ios::binary | std::ios::trunc);
      file.write(reinterpret_cast<const char*>(sample.data()), std::streamsize(c.length));
    }
    const PlumoRun run = runPlumoSaying("--headless --out " + folder + "/out " + folder + "/cut.swf", folder);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 1) << c.where;
    EXPECT_NE(run.message.find("cut.swf is cut short: it holds " + std::to_string(c.length) + " of the " +
                               std::to_string(declared) + holds + c.where),
              std::string::npos)
        << run.message;
  }
}

}  // namespace
