// The command line's table: what parses and what is a usage error.
#include <gtest/gtest.h>

#include <vector>

#include "host/CommandLine.h"

namespace plumohost::test {
namespace {

// Runs tables of argument lists through the two command-line parsers and checks the exit code and
// what each parser writes through its pointers. The first table covers the headless parser: a row
// that parses has its options compared field by field, and a usage error needs only a non-empty
// message. The second table also runs the windowed parser and pins the exact message text. Rows
// share no state, since each one builds its own argument vector, options and error string.
TEST(CommandLineTest, Table) {
  const struct {
    std::vector<const char*> args;
    ExitCode code;
    // These defaults let a usage-error row stop after its code. A row that parses must spell out
    // the directory, because null is no expected value for it.
    int32_t frames = 0;
    const char* out = nullptr;
    bool realtime = false;
    const char* movie = "m.swf";  // "": the embedded application movie
  } cases[] = {
      {{"--headless", "m.swf"}, kExitDone, 0, "frames", false},
      {{"--headless", "--frames", "3", "--out", "d", "--realtime", "m.swf"}, kExitDone, 3, "d", true},
      {{"m.swf", "--headless", "--frames", "12"}, kExitDone, 12, "frames", false},
      {{"--headless"}, kExitDone, 0, "frames", false, ""},  // the embedded movie
      {{"--headless", "--frames", "15", "--out", "app"}, kExitDone, 15, "app", false, ""},
      {{"m.swf"}, kExitUsage},  // no headless
      {{}, kExitUsage},
      {{"--headless", "--frames", "0", "m.swf"}, kExitUsage},  // no frames to write
      {{"--headless", "--frames", "-2", "m.swf"}, kExitUsage},
      {{"--headless", "--frames", "2x", "m.swf"}, kExitUsage},
      {{"--headless", "--frames", "+2", "m.swf"}, kExitUsage},
      {{"--headless", "--frames", "99999999999", "m.swf"}, kExitUsage},
      {{"--headless", "m.swf", "--frames"}, kExitUsage},  // a value missing
      {{"--headless", "--out", "", "m.swf"}, kExitUsage},
      {{"--headless", "--loop", "m.swf"}, kExitUsage},      // unknown option
      {{"--headless", "--headless", "m.swf"}, kExitUsage},  // repeated
      {{"--headless", "a.swf", "b.swf"}, kExitUsage},       // two movies
  };
  for (const auto& c : cases) {
    // The program name takes index 0, so the row with no arguments still passes a count of 1.
    std::vector<const char*> argv = {"plumo"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    HeadlessOptions options;
    std::string error;
    const ExitCode code = parseCommandLine(int(argv.size()), argv.data(), &options, &error);
    std::string line;
    // Joins the arguments into a label such as "--headless m.swf ", which tells the rows apart
    // when a check fails.
    for (const char* a : c.args) line += std::string(a) + " ";
    EXPECT_EQ(code, c.code) << line;
    if (code != kExitDone) {
      EXPECT_FALSE(error.empty()) << line;
      // The options are compared only after a successful parse; nothing is checked about their
      // content after an error.
      continue;
    }
    EXPECT_EQ(options.movie, c.movie) << line;
    EXPECT_EQ(options.frames, c.frames) << line;
    EXPECT_EQ(options.outDirectory, c.out) << line;
    EXPECT_EQ(options.realtime, c.realtime) << line;
  }
}

// A usage error names what is wrong: the unknown or repeated option, the
// option or the movie that needs --headless, the frame count too large.
TEST(CommandLineTest, UsageErrorsNameTheirCause) {
  // The frame counts probe the upper limit from just outside: 2147483648 is one more than the
  // largest int32_t.
  const struct {
    bool headless;
    std::vector<const char*> args;
    // Compared whole, so wording counts: the windowed parser's unknown-option message ends with
    // the --help hint, the headless one's does not.
    const char* error;
  } cases[] = {
      {false, {"--bogus"}, "unknown option \"--bogus\" (--help lists them)"},
      {false, {"-h"}, "unknown option \"-h\" (--help lists them)"},
      {false, {"--frames", "3"}, "--frames needs --headless"},
      {false, {"--input", "j.input"}, "--input needs --headless"},
      {false, {"m.swf"}, "a movie needs --headless (the window plays the embedded application): \"m.swf\""},
      {true, {"--headless", "--bogus"}, "unknown option \"--bogus\""},
      {true, {"--headless", "--out", "a", "--out", "b"}, "repeated option \"--out\""},
      {true,
       {"--headless", "--frames", "99999999999"},
       "--frames 99999999999 is too large (at most 2147483647)"},
      {true,
       {"--headless", "--frames", "2147483648"},
       "--frames 2147483648 is too large (at most 2147483647)"},
      {true, {"--headless", "--frames", "0"}, "--frames needs a number of at least 1, not \"0\""},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = {"plumo"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string error;
    HeadlessOptions headless;
    WindowedOptions windowed;
    // The flag picks the parser and is not derived from the arguments, so a headless row must also
    // list --headless itself.
    const ExitCode code = c.headless
                              ? parseCommandLine(int(argv.size()), argv.data(), &headless, &error)
                              : parseWindowedCommandLine(int(argv.size()), argv.data(), &windowed, &error);
    EXPECT_EQ(code, kExitUsage) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace plumohost::test
