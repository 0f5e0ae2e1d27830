// The command line's parser: options in any order before or after the
// movie (at most one, none for the embedded one), each at most once;
// numbers in decimal only; --choose-file alone may repeat.
#include "host/CommandLine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "binding/core/PlayerAvmCore.h"
#include "host/ScriptedFileChooser.h"

namespace plumohost {

const char kUsage[] =
    "usage: plumo --headless [--frames N] [--out DIR] [--realtime] [--choose-file ANSWER]... [--input FILE] "
    "[--sound-out FILE] [MOVIE]\n       plumo\n       plumo --help | --version";

// Nothing ties this text to the parser: a new option has to be added here, in kUsage, in
// isHeadlessOption and in parseCommandLine.
const char kHelp[] =
    "Plays MOVIE (the embedded application movie when none is named).\n"
    "Without --headless a window plays the embedded application.\n"
    "  --headless           play without a window, writing each frame as a PNG\n"
    "  --frames N           write N frames (at least 1; default: the movie's frame count,\n"
    "                       or with --input through the last record's screen when more)\n"
    "  --out DIR            the folder of the frames (default: frames)\n"
    "  --realtime           let the frame clock's thread time the frames\n"
    "  --choose-file ANSWER the next file dialog's answer (repeatable)\n"
    "  --input FILE         input records played on the virtual clock\n"
    "  --sound-out FILE     write the sound played as a WAV file (44,100 Hz, 16-bit stereo)\n"
    "  --help               print this help and exit\n"
    "  --version            print the version and exit\n"
    "Exit status: 0 done, 1 refused or failed, 2 a usage error.\n";

// --help returns at once, while --version is only remembered, because a later --help still wins:
// "--version --help" gives kHelp.
InfoRequest infoRequest(int argc, const char* const* argv) {
  InfoRequest asked = InfoRequest::kNone;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--help") == 0) return InfoRequest::kHelp;
    if (strcmp(argv[i], "--version") == 0) asked = InfoRequest::kVersion;
  }
  return asked;
}

namespace {

// The options of the headless line (--headless aside).
bool isHeadlessOption(const char* word) {
  // An option missing from this list would be called unknown when repeated, and the windowed line
  // would not say that it needs --headless.
  for (const char* option : {"--frames", "--out", "--realtime", "--input", "--sound-out", "--choose-file"})
    if (strcmp(word, option) == 0) return true;
  return false;
}

}  // namespace

std::string versionText() {
  std::string text = "plumo, playing as runtime ";
  text += velmora::PlayerAvmCore::kRuntimeVersion;
  return text;
}

ExitCode parseCommandLine(int argc, const char* const* argv, HeadlessOptions* options, std::string* error) {
  auto usage = [&](const std::string& why) {
    *error = why;
    return kExitUsage;
  };
  bool headless = false, framesGiven = false, outGiven = false, inputGiven = false, soundGiven = false;
  // Filled in place of *options, which is written only once the whole line has passed; after a
  // usage error the caller's options are unchanged.
  HeadlessOptions parsed;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    // Advances i, so the loop doesn't read the value as an option or movie. The next word is taken
    // whatever it looks like: "--out --realtime" names a folder "--realtime". At the end of the
    // line it returns null and i stays.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    // The guard on the flag is what catches repeats: a second --headless fails this test, matches
    // no later branch and ends in the one for words with a dash, which reports it as repeated. The
    // other options that may be given once work the same way.
    if (strcmp(argument, "--headless") == 0 && !headless) {
      headless = true;
    } else if (strcmp(argument, "--realtime") == 0 && !parsed.realtime) {
      parsed.realtime = true;
    } else if (strcmp(argument, "--frames") == 0 && !framesGiven) {
      const char* text = value();
      if (!text) return usage("--frames needs a number");
      char* end = nullptr;
      // strtol sets errno only on failure, so a value left from an earlier call would be taken for
      // an error.
      errno = 0;
      const long frames = strtol(text, &end, 10);
      // strtol would skip leading blanks and accept a sign, so the first character must be a
      // digit, which also refuses an empty word. "12x" fails because end stops at the x, and "0"
      // because it is below 1. ERANGE passes on to get its own message.
      if (*text < '0' || *text > '9' || *end != '\0' || (errno != 0 && errno != ERANGE) || frames < 1)
        return usage(std::string("--frames needs a number of at least 1, not \"") + text + "\"");
      // Both tests are needed because the width of long varies: 2147483648 sets ERANGE where long
      // has 32 bits and is merely above INT32_MAX where it has 64. Past this point the cast can't
      // lose anything.
      if (errno == ERANGE || frames > INT32_MAX)
        return usage(std::string("--frames ") + text + " is too large (at most " + std::to_string(INT32_MAX) +
                     ")");
      parsed.frames = static_cast<int32_t>(frames);
      framesGiven = true;
    } else if (strcmp(argument, "--out") == 0 && !outGiven) {
      const char* text = value();
      if (!text || !*text) return usage("--out needs a folder");
      parsed.outDirectory = text;
      outGiven = true;
    } else if (strcmp(argument, "--input") == 0 && !inputGiven) {
      const char* text = value();
      // An empty name is refused because an empty inputFile means that no input was given; the
      // same holds for soundOut.
      if (!text || !*text) return usage("--input needs a file");
      parsed.inputFile = text;
      inputGiven = true;
    } else if (strcmp(argument, "--sound-out") == 0 && !soundGiven) {
      const char* text = value();
      if (!text || !*text) return usage("--sound-out needs a file");
      parsed.soundOut = text;
      soundGiven = true;
    } else if (strcmp(argument, "--choose-file") == 0) {
      // Repeatable: each gives the next dialog's answer.
      const char* text = value();
      // Only a missing word is refused here; an empty one goes to parseAnswer, which judges the
      // answer and supplies the reason.
      if (!text) return usage("--choose-file needs an answer");
      std::string why;
      if (!ScriptedFileChooser::parseAnswer(text, parsed.fileChoices, &why)) return usage(why);
    } else if (argument[0] == '-' && argument[1] != '\0') {
      // A known option gets here only when its guard has failed, so it must be a repeat. A lone
      // "-" doesn't enter this branch and counts as a movie name.
      const bool known = strcmp(argument, "--headless") == 0 || isHeadlessOption(argument);
      return usage(std::string(known ? "repeated option \"" : "unknown option \"") + argument + "\"");
    } else if (parsed.movie.empty() && argument[0] != '\0') {
      parsed.movie = argument;
    } else {
      return usage("one movie only");
    }
  }
  // Checked after the loop because --headless may stand anywhere; an error in an earlier word is
  // therefore reported first.
  if (!headless) return usage("only --headless is supported");
  *options = parsed;
  return kExitDone;
}

bool isHeadlessCommandLine(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--headless") == 0) return true;
  }
  return false;
}

ExitCode parseWindowedCommandLine(int argc, const char* const* argv, WindowedOptions* options,
                                  std::string* error) {
  // The window plays the application the program embeds; a movie file or
  // an option needs --headless. The first word names what is wrong.
  if (argc > 1) {
    // One word is enough to refuse the line, so later ones are never looked at: "--frames 5" gives
    // "--frames needs --headless".
    const std::string word = argv[1];
    if (isHeadlessOption(argv[1])) *error = word + " needs --headless";
    else if (word.size() > 1 && word[0] == '-')
      *error = "unknown option \"" + word + "\" (--help lists them)";
    else *error = "a movie needs --headless (the window plays the embedded application): \"" + word + "\"";
    return kExitUsage;
  }
  *options = WindowedOptions();
  return kExitDone;
}
}  // namespace plumohost
