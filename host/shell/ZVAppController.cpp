// The application controller (see the header).
#include "host/shell/ZVAppController.h"

#include <cstdio>
#include <utility>

#include "gc/heap/HeapEntry.h"
#include "player/core/CoreEntry.h"
#include "host/shell/LaunchContent.h"
#include "net/sockets/PlatformSocket.h"
#include "player/core/CorePlayer.h"

namespace shell {

namespace {

// The folder that holds the root content: the application directory joined
// with the content's name (the fixed test path for an "http://" one), less
// its last component.
std::string contentDirectoryOf(const std::string& applicationDirectory, const std::string& content) {
  std::string path = applicationDirectory;
  if (!path.empty() && path.back() != '/') path += '/';
  path += content.rfind("http://", 0) == 0 ? std::string(kHttpTestContentPath) : content;
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

CorePlayer* coreOf(PlatformPlayer* player) { return player ? &player->corePlayer() : nullptr; }

}  // namespace

ZVAppController::ZVAppController(ZVApplication& application, RunLoop& loop, ApplicationRuntime& runtime,
                                 std::vector<std::string> arguments, LaunchWindow* window)
    : m_application(application),
      m_loop(loop),
      m_runtime(runtime),
      m_arguments(std::move(arguments)),
      m_window(window) {}

ZVAppController::~ZVAppController() { stopPlayerTimer(); }

void ZVAppController::applicationDidFinishLaunching(const std::string& applicationDirectory,
                                                    const std::string& initialContent) {
  gc::heapEntryLockInit();
  m_haveEnteredAvm = false;
  m_openQueue.clear();
  m_autoExited = false;
  m_asyncNotificationPending = false;
  m_runtime.startApplication(applicationDirectory, contentDirectoryOf(applicationDirectory, initialContent));
  // ActionScript is entered on the next pass, once the launch has returned.
  m_loop.post([this] { enterAVM(); });
  if (m_window) {
    m_window->showLaunchImage();
    m_window->makeKeyAndVisible();
  }
}

void ZVAppController::enterAVM() {
  std::vector<std::string> args;
  if (!m_openQueue.empty() && !m_arguments.empty()) {
    args.push_back(m_arguments.front());
    args.insert(args.end(), m_openQueue.begin(), m_openQueue.end());
  } else {
    args = m_arguments;
  }
  if (args.size() > 1 && args[1] == "-RegisterForSystemEvents") args.erase(args.begin() + 1);
  m_haveEnteredAvm = true;
  m_runtime.enterApplication(args, *this);
  m_messageQueue = m_runtime.messageQueue();
  m_application.setPlatformPlayer(m_runtime.platformPlayer());
  m_openQueue.clear();
}

bool ZVAppController::openFiles(const std::vector<std::string>& paths) {
  if (!m_haveEnteredAvm) {
    if (m_arguments.size() > 1 && m_arguments[1].rfind("-psn_", 0) == 0)
      m_openQueue.insert(m_openQueue.end(), paths.begin(), paths.end());
    return true;
  }
  m_lastInvokeEventCancelled = m_runtime.dispatchOpenedFiles(paths);
  return true;
}

void ZVAppController::stageLoaded() {
  if (m_window) m_window->removeLaunchImage();
}

void ZVAppController::applicationWillResignActive() {
  if (PlatformPlayer* player = m_runtime.platformPlayer()) player->setActiveFromPlatform(false);
}

void ZVAppController::applicationDidBecomeActive() {
  if (PlatformPlayer* player = m_runtime.platformPlayer()) player->setActiveFromPlatform(true);
}

bool ZVAppController::applicationWillTerminate() {
  if (m_terminated) return false;
  m_terminated = true;
  ApplicationTeardown& teardown = m_runtime.exitHandler();
  // An application that already began its own exit hears no second "exiting".
  if (!m_autoExited && !teardown.done()) {
    m_autoExited = true;
    teardown.beginSystemExit();
    const player::CoreEntryResult result =
        player::enterCore(coreOf(m_runtime.platformPlayer()), [&] { m_runtime.closeForTermination(); });
    if (result != player::CoreEntryResult::kCompleted) {
      // The player is gone or its heap unusable: the loop ends, and the
      // process with it, without the teardown.
      m_loop.stop();
      return true;
    }
  }
  stopPlayerTimer();
  teardown.run(m_runtime.exitCode());
  m_loop.stop();
  std::fflush(stdout);
  return true;
}

void ZVAppController::startPlayerTimer(uint32_t milliseconds) {
  // One frame timer: a second start replaces the first, so the player never
  // ticks twice an interval.
  stopPlayerTimer();
  m_playerTimerInterval = milliseconds;
  m_playerTimer = m_loop.addTimer(milliseconds, true, [this] { playerTimerAction(); });
}

void ZVAppController::stopPlayerTimer() {
  if (m_playerTimer) m_loop.cancelTimer(*m_playerTimer);
  m_playerTimer.reset();
  m_playerTimerInterval.reset();
}

void ZVAppController::playerTimerAction() {
  PlatformPlayer* player = m_runtime.platformPlayer();
  if (!player) return;
  // The frame timer's own step: the socket poll, then worker messages for
  // about three frame intervals.
  player->tick([&] {
    if (player::ASyncManager* queue = m_runtime.messageQueue()) {
      net::pollSockets(*queue);
      m_lastServiceBudget = messageServiceBudget(player->corePlayer().clock().frameInterval());
      queue->processMessagesUnlessSuspended(m_lastServiceBudget);
    }
  });
}

void ZVAppController::wakeMainThreadForMessages(player::NetworkASync* target) {
  auto* player = target ? static_cast<CorePlayer*>(target->player()) : nullptr;
  if (player && player->state().playing) {
    notifyASyncMessages();
    return;
  }
  m_serviceWake.wakeMainThreadForMessages(target);
  m_loop.post([this] { drainLongBudget(); });
}

void ZVAppController::notifyASyncMessages() {
  if (m_asyncNotificationPending.exchange(true)) return;
  m_loop.post([this] { processASyncMessages(); });
}

void ZVAppController::processASyncMessages() {
  // A reduced core entry: the heap alone; each message enters its own
  // target's player. An unusable heap leaves the notice pending, so no
  // further drain is scheduled.
  player::enterCore(nullptr, [&] {
    PlatformPlayer* player = m_runtime.platformPlayer();
    if (player::ASyncManager* queue = m_runtime.messageQueue())
      queue->processMessagesUnlessSuspended(
          player ? messageServiceBudget(player->corePlayer().clock().frameInterval()) : 0);
    m_asyncNotificationPending = false;
  });
}

void ZVAppController::drainLongBudget() {
  player::enterCore(nullptr, [&] {
    if (player::ASyncManager* queue = m_runtime.messageQueue())
      player::ServiceASyncOnMainThread(*queue, m_serviceWake).doService(0);
  });
}

void ZVAppController::run(const std::function<bool()>& keepGoing) {
  while (!m_loop.stopped()) {
    m_loop.runPass();
    if (m_runtime.exitHandler().done()) {
      stopPlayerTimer();
      m_loop.stop();
      break;
    }
    if (keepGoing && !keepGoing()) break;
  }
}

}  // namespace shell
