// The plumo program:
//   plumo --headless [--frames N] [--out DIR] [--realtime] [--input FILE] [MOVIE]
//   plumo   (a window on SDL2 playing the embedded application, host/sdl)
//   plumo --help | --version
// the embedded application movie when no MOVIE is named. It starts the
// application shell (host/shell's controller over the runtime of
// host/runtime) on the application's descriptor and container, runs its
// loop and ends the application once. Headless, the loop runs on a virtual
// clock (with --realtime, the frame clock's thread asks for the ticks) and
// writes the frames as PNGs.
// Exit 0 when every frame is written (or the window was closed) and after
// the help or the version, 1 when the
// movie is refused, the player quits on corrupt data or a write fails, 2 on
// a usage error (a bad --input line among them); when the application
// exits, the code it exited with.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "host/CommandLine.h"
#include "host/HeadlessHost.h"
#include "host/InputScript.h"
#include "host/runtime/ApplicationIdentity.h"
#include "host/runtime/Runtime.h"
#include "host/runtime/ShellRun.h"
#include "host/sdl/WindowedRun.h"
#include "host/shell/ZVAppDescriptor.h"
#include "services/files/ZVFileManager.h"

namespace {

int usageError(const std::string& error) {
  fprintf(stderr, "plumo: %s\n%s\n", error.c_str(), plumohost::kUsage);
  return plumohost::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  switch (plumohost::infoRequest(argc, argv)) {
    case plumohost::InfoRequest::kHelp:
      printf("%s\n%s", plumohost::kUsage, plumohost::kHelp);
      return plumohost::kExitDone;
    case plumohost::InfoRequest::kVersion:
      printf("%s\n", plumohost::versionText().c_str());
      return plumohost::kExitDone;
    case plumohost::InfoRequest::kNone:
      break;
  }
  const bool headless = plumohost::isHeadlessCommandLine(argc, argv);
  plumohost::HeadlessOptions options;
  plumohost::WindowedOptions windowed;
  std::string error;
  if (headless ? plumohost::parseCommandLine(argc, argv, &options, &error) != plumohost::kExitDone
               : plumohost::parseWindowedCommandLine(argc, argv, &windowed, &error) != plumohost::kExitDone)
    return usageError(error);
  std::optional<plumohost::InputScript> input;
  if (!options.inputFile.empty() && options.realtime)
    return usageError("--input plays on the virtual clock, not with --realtime");
  if (!options.inputFile.empty()) {
    input.emplace();
    if (!plumohost::InputScript::read(options.inputFile, &*input, &error)) return usageError(error);
  }
  const std::string applicationDirectory = services::executableFolder();
  const shell::ZVAppDescriptor descriptor(shell::loadInfoDictionary(), applicationDirectory);
  // The id comes from a user-editable file: only one the identity checks
  // accept names a container folder.
  std::optional<services::FileContainer> container;
  if (runtime::namesOneFolder(descriptor.appID()))
    container = services::FileContainer::locate(descriptor.appID());
  const std::vector<std::string> arguments(argv, argv + argc);

  if (!headless) {
    const int32_t status =
        plumosdl::runWindowed(windowed, arguments, descriptor, container, applicationDirectory, &error);
    if (status == plumohost::kExitRefused) fprintf(stderr, "plumo: %s\n", error.c_str());
    return status;
  }
  int32_t status = 0;
  if (options.realtime) {
    // The frame clock's thread times the ticks; the host player's own loop
    // answers them.
    runtime::Runtime& application = runtime::Runtime::instance();
    application.start(applicationDirectory,
                      options.movie.empty() ? plumohost::kEmbeddedMovieUrl : options.movie, false,
                      runtime::MoviePlayerOptions{true, nullptr});
    application.setApplication(descriptor, container);
    status = plumohost::runHeadless(options, application, &error);
    if (status == plumohost::kExitRefused && !application.applicationExitCode())
      fprintf(stderr, "plumo: %s\n", error.c_str());
    application.exitHandler().run(status);
    runtime::Runtime::tearDown();
    return status;
  }
  status = runtime::runHeadlessOnShell(options, input ? &*input : nullptr, arguments, descriptor, container,
                                       applicationDirectory, &error);
  if (status == plumohost::kExitRefused && !error.empty()) fprintf(stderr, "plumo: %s\n", error.c_str());
  return status;
}
