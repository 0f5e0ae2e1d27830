// The plumo program: plumo --headless [--frames N] [--out DIR] [--realtime] [MOVIE],
// the embedded application movie when no MOVIE is named.
// Exit 0 when every frame is written, 1 when the movie is refused, the
// player quits on corrupt data or a write fails, 2 on a usage error.
#include <cstdio>
#include <string>

#include "host/CommandLine.h"
#include "host/HeadlessHost.h"

int main(int argc, char** argv) {
  plumohost::HeadlessOptions options;
  std::string error;
  if (plumohost::parseCommandLine(argc, argv, &options, &error) != plumohost::kExitDone) {
    fprintf(stderr, "plumo: %s\n%s\n", error.c_str(), plumohost::kUsage);
    return plumohost::kExitUsage;
  }
  const plumohost::ExitCode result = plumohost::runHeadless(options, nullptr, &error);
  if (result != plumohost::kExitDone) fprintf(stderr, "plumo: %s\n", error.c_str());
  return result;
}
