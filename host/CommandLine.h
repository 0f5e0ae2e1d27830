// The headless command line of the plumo program:
//   plumo --headless [--frames N] [--out DIR] [--realtime]
//                    [--choose-file ANSWER]... [--input FILE] [MOVIE]
//   plumo                        (windowed: the embedded application)
//   plumo --help | --version     (the usage or the version on standard output)
// and the program's exit codes. Without MOVIE the program plays the
// application movie it embeds. The file dialogs' answers are those of
// host/ScriptedFileChooser.h, in the order given.
//
// Invariant: a parsed line names at most one movie and, when given, a frame
// count of at least 1; anything else is a usage error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/core/FileDialogs.h"

namespace plumohost {

enum ExitCode : int32_t {
  kExitDone = 0,     // every frame written
  kExitRefused = 1,  // the movie refused, the player quit on corrupt data, or a write failed
  kExitUsage = 2,
};

struct HeadlessOptions {
  int32_t frames = 0;  // 0: the movie's frame count
  std::string outDirectory = "frames";
  bool realtime = false;
  std::string movie;                            // empty: the embedded application movie
  std::vector<player::FileChoice> fileChoices;  // the dialogs' answers in order
  std::string inputFile;                        // empty: no input records
  std::string soundOut;                         // empty: the sound plays into a null sink
};

// The windowed program's line: no movie, no option (the embedded
// application movie plays).
struct WindowedOptions {
  std::string movie;  // empty: the embedded application movie
};

extern const char kUsage[];
// The options explained, after the usage (what --help prints).
extern const char kHelp[];

// What a line asks for before any playing: --help anywhere wins over
// --version anywhere, as the GNU conventions have it.
enum class InfoRequest { kNone, kHelp, kVersion };
InfoRequest infoRequest(int argc, const char* const* argv);
// The line --version prints.
std::string versionText();

// kExitDone with the options filled in, or kExitUsage with the reason.
ExitCode parseCommandLine(int argc, const char* const* argv, HeadlessOptions* options, std::string* error);
// True when the line asks for the headless program (it names --headless).
bool isHeadlessCommandLine(int argc, const char* const* argv);
ExitCode parseWindowedCommandLine(int argc, const char* const* argv, WindowedOptions* options,
                                  std::string* error);

}  // namespace plumohost
