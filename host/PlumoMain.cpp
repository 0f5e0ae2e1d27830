// The plumo program: plumo --headless [--frames N] [--out DIR] [--realtime] [MOVIE],
// the embedded application movie when no MOVIE is named. It starts the
// application runtime (host/runtime) on the application's descriptor and
// container, plays through it and tears it down once.
// Exit 0 when every frame is written, 1 when the movie is refused, the
// player quits on corrupt data or a write fails, 2 on a usage error; when
// the application exits, the code it exited with.
#include <cstdio>
#include <optional>
#include <string>

#include "host/CommandLine.h"
#include "host/HeadlessHost.h"
#include "host/runtime/Runtime.h"
#include "host/runtime/ApplicationIdentity.h"
#include "host/shell/ZVAppDescriptor.h"
#include "services/files/ZVFileManager.h"

int main(int argc, char** argv) {
  plumohost::HeadlessOptions options;
  std::string error;
  if (plumohost::parseCommandLine(argc, argv, &options, &error) != plumohost::kExitDone) {
    fprintf(stderr, "plumo: %s\n%s\n", error.c_str(), plumohost::kUsage);
    return plumohost::kExitUsage;
  }
  const std::string applicationDirectory = services::executableFolder();
  const shell::ZVAppDescriptor descriptor(shell::loadInfoDictionary(), applicationDirectory);
  // The id comes from a user-editable file: only one the identity checks
  // accept names a container folder.
  std::optional<services::FileContainer> container;
  if (runtime::namesOneFolder(descriptor.appID()))
    container = services::FileContainer::locate(descriptor.appID());

  runtime::Runtime& application = runtime::Runtime::instance();
  application.start(applicationDirectory,
                    options.movie.empty() ? plumohost::kEmbeddedMovieUrl : options.movie, false,
                    runtime::MoviePlayerOptions{options.realtime, nullptr});
  application.setApplication(descriptor, container);
  int32_t status = plumohost::runHeadless(options, application, &error);
  if (status == plumohost::kExitRefused && !application.applicationExitCode())
    fprintf(stderr, "plumo: %s\n", error.c_str());
  // The host's termination: the exit handler runs once (nothing when the
  // application's exit already ran it), then the teardown.
  application.exitHandler().run(status);
  runtime::Runtime::tearDown();
  return status;
}
