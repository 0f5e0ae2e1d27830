// The program's runs on the application shell (see the header).
#include "host/runtime/ShellRun.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "app/AppBlock.h"
#include "host/InputScript.h"
#include "host/assembly/ZVPlayer.h"
#include "host/shell/PlatformConfiguration.h"
#include "host/shell/RunLoop.h"
#include "player/runtime/ZVGlobals.h"

class CorePlayer;

namespace runtime {

ShellRuntime::ShellRuntime(Runtime& runtime, const shell::ZVAppDescriptor& descriptor,
                           std::optional<services::FileContainer> container, plumohost::RootMovie movie,
                           const host::ShellLoop& loop, std::vector<player::FileChoice> fileChoices,
                           std::function<void(host::HeadlessHostPlayer&)> loaded)
    : m_runtime(runtime),
      m_descriptor(descriptor),
      m_container(std::move(container)),
      m_movie(std::move(movie)),
      m_loop(loop),
      m_chooser(fileChoices),
      m_whenLoaded(std::move(loaded)) {}

ShellRuntime::~ShellRuntime() { release(); }

void ShellRuntime::startApplication(const std::string& applicationDirectory, const std::string&) {
  MoviePlayerOptions options;
  options.shell = &m_loop;
  m_runtime.start(applicationDirectory, m_movie.url.empty() ? m_movie.name : m_movie.url, false, options);
  m_runtime.setApplication(m_descriptor, m_container);
}

host::HeadlessHostPlayer* ShellRuntime::hostPlayer() {
  auto* movies = static_cast<MacSWFPlayer*>(m_runtime.moviePlayer());
  return movies ? movies->hostPlayer() : nullptr;
}

void ShellRuntime::enterApplication(const std::vector<std::string>&, shell::ZVAppController& delegate) {
  host::HeadlessHostPlayer* player = hostPlayer();
  if (!player) return;
  player->setApplicationDelegate(&delegate);
  // The player's trace, a script error's report among it, goes to stderr.
  player->setTraceLog(stderr);
  // The compiled block the application movie's byte-code stub names; a
  // movie whose stub names another block is refused its code.
  player->setStubDescriptor(&appblock::descriptor());
  if (m_beforeLoad) m_beforeLoad(*player);
  std::string why;
  if (!m_runtime.loadRootContent(m_movie.content(), m_movie.url, &why)) {
    m_loadError = m_movie.name + why;
    return;
  }
  m_loaded = true;
  player->usePlayer([&](CorePlayer& core) { core.fileDialogs().setFileChooser(&m_chooser); });
  if (m_whenLoaded) m_whenLoaded(*player);
}

shell::PlatformPlayer* ShellRuntime::platformPlayer() {
  host::HeadlessHostPlayer* player = hostPlayer();
  return player ? player->hostPlayer() : nullptr;
}

player::ASyncManager* ShellRuntime::messageQueue() {
  SWFPlayer* movies = m_runtime.moviePlayer();
  player::ZVGlobals* globals = movies ? movies->getGlobals() : nullptr;
  return globals ? globals->messageQueue() : nullptr;
}

bool ShellRuntime::dispatchOpenedFiles(const std::vector<std::string>& paths) {
  char folder[4096];
  const std::string current = getcwd(folder, sizeof folder) ? folder : "";
  // The invoke event's dispatch answers whether it ran to its end, not
  // whether a listener cancelled it: an opened file is never cancelled.
  m_runtime.dispatchInvokeEvent(current, paths, "standard");
  return false;
}

void ShellRuntime::release() {
  if (!m_loaded) return;
  if (host::HeadlessHostPlayer* player = hostPlayer())
    player->usePlayer([&](CorePlayer& core) { core.fileDialogs().setFileChooser(nullptr); });
}

int32_t runHeadlessOnShell(const plumohost::HeadlessOptions& options, const plumohost::InputScript* input,
                           const std::vector<std::string>& arguments,
                           const shell::ZVAppDescriptor& descriptor,
                           std::optional<services::FileContainer> container,
                           const std::string& applicationDirectory, std::string* error) {
  using namespace plumohost;
  RootMovie movie;
  if (!prepareRootMovie(options.movie, &options.outDirectory, &movie, error)) return kExitRefused;
  const std::string name = movie.name;
  shell::VirtualRunLoopClock clock;
  shell::RunLoop loop(clock);
  host::ShellLoop shellLoop{&loop,
                            &clock,
                            nullptr,
                            nullptr,
                            shell::ZVPlayerConfiguration::renderingEngineType(descriptor),
                            &descriptor.info(),
                            true};
  int32_t wanted = 0, written = 0;
  int64_t passLimit = 0;
  bool writeFailed = false;
  std::string writeError;
  host::HeadlessHostPlayer* played = nullptr;
  FrameWriter frames(options.outDirectory);
  ShellRuntime application(
      Runtime::instance(), descriptor, std::move(container), std::move(movie), shellLoop, options.fileChoices,
      [&](host::HeadlessHostPlayer& player) {
        played = &player;
        // Without --frames: the movie's frames, and with input records
        // the frames through the last record's screen when more.
        wanted = options.frames > 0 ? options.frames
                                    : std::max(player.frameCount(),
                                               input ? input->framesThroughLast(player.frameInterval()) : 0);
        // A movie that stops rendering must not hold the loop for ever: a
        // frame's passes (its tick, the network timer's, posted items) at
        // most four times over, and a hundred more.
        passLimit = (int64_t(wanted) * 4 + 100) * 3;
        player.setFrameObserver([&](render::Canvas& canvas) {
          const bool redrawn = player.takeFrameRedrawn();
          if (writeFailed || written >= wanted) return;
          if (frames.write(canvas, written + 1, redrawn, &writeError)) ++written;
          else writeFailed = true;
        });
        if (input)
          input->schedule(loop, *player.hostPlayer(), player.stageView(), player.rootViewController(),
                          player.textEditController());
      });
  // The mix plays on the virtual clock into a null sink or the WAV file.
  bool soundRefused = false;
  // The root view follows the descriptor's orientation settings on the
  // movie's own stage (no status bar): the input file's device turns turn
  // the interface of an application that auto-orients.
  application.setBeforeLoad([&](host::HeadlessHostPlayer& player) {
    soundRefused = !player.playSoundInto(options.soundOut);
    player.setRootViewSettings({descriptor.autoOrients(), descriptor.wantsLandscape(), 0, 0, 0});
  });
  shell::ZVApplication shellApplication;
  shell::ZVAppController controller(shellApplication, loop, application, arguments);
  shellLoop.frameTimer = &controller;
  shellLoop.wake = &controller;
  controller.applicationDidFinishLaunching(applicationDirectory, descriptor.initialWindowContent());
  controller.run([&] {
    if (soundRefused) return false;
    if (!application.loaded()) return application.loadError().empty() && loop.passes() < 2;
    return !writeFailed && written < wanted && !played->quit() && played->hostPlayer() &&
           loop.passes() < passLimit;
  });

  int32_t status = kExitDone;
  auto refuse = [&](const std::string& why) {
    *error = why;
    status = kExitRefused;
  };
  if (Runtime::instance().applicationExitCode()) status = *Runtime::instance().applicationExitCode();
  else if (soundRefused) refuse("cannot write the sound to " + options.soundOut);
  else if (!application.loadError().empty()) refuse(application.loadError());
  else if (!application.loaded()) refuse(name + " was not loaded");
  else if (writeFailed) refuse(writeError);
  else if (played->quit()) refuse(name + ": the player quit on corrupt data");
  else if (!played->hostPlayer()) refuse(name + ": the player ran out of memory");
  else if (written < wanted)
    refuse(name + ": the player rendered only " + std::to_string(written) + " frames");
  application.setStatus(status);
  // The host ends the application once, and the runtime goes with the loop
  // it was given.
  controller.applicationWillTerminate();
  status = application.exitCode();
  application.release();
  Runtime::tearDown();
  return status;
}

}  // namespace runtime
