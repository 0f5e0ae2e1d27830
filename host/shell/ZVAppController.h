// The application object and its controller: the shell's side of the
// process's life. ZVApplication holds the platform player once ActionScript
// is entered (the views read it); ZVAppController brings the application up
// (the entry lock, the application and content directories, the runtime's
// start routine), enters ActionScript on the next pass of the run loop,
// queues the files opened before that and hands later ones to the
// application, owns the frame timer and its tick, wakes the loop for worker
// messages and drains them, passes activation on to the player and ends the
// application once.
//
// Invariants: everything runs on the loop's thread except the wake-ups
// (wakeMainThreadForMessages, notifyASyncMessages), which only post to the
// loop; at most one drain of the delegate is pending; termination runs its
// work once, and the teardown with it at most once; every entry into the
// player goes through the core entry (CoreEntry.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/shell/PlatformPlayer.h"
#include "host/shell/RunLoop.h"
#include "host/shell/ZVWindow.h"
#include "player/runtime/ASyncManager.h"

namespace shell {

class ZVAppController;

// What the controller asks of the application runtime (host/runtime's, as
// a driver wires it).
class ApplicationRuntime {
 public:
  virtual ~ApplicationRuntime() = default;
  // The start routine with the two directories.
  virtual void startApplication(const std::string& applicationDirectory,
                                const std::string& contentDirectory) = 0;
  // Entering ActionScript: the arguments reach the descriptor, the
  // application's identity is set and the root content loads; the root
  // view tells delegate (the caller) once the stage has loaded.
  virtual void enterApplication(const std::vector<std::string>& arguments, ZVAppController& delegate) = 0;
  // The platform player and its globals' message queue (null before the
  // root content).
  virtual PlatformPlayer* platformPlayer() = 0;
  virtual player::ASyncManager* messageQueue() = 0;
  // Files opened after ActionScript was entered, as an invoke event; true
  // when a listener cancelled it.
  virtual bool dispatchOpenedFiles(const std::vector<std::string>& paths) = 0;
  // The termination's work inside a core entry: the main window closes
  // at once and the application hears "exiting".
  virtual void closeForTermination() = 0;
  // The run-once teardown that the application's exit and the host's
  // termination share; its code is the exit status.
  virtual ApplicationTeardown& exitHandler() = 0;
  virtual int32_t exitCode() = 0;
};

// What the launch shows until the stage view comes (none: nothing).
class LaunchWindow {
 public:
  virtual ~LaunchWindow() = default;
  virtual void showLaunchImage() = 0;
  virtual void makeKeyAndVisible() = 0;
  virtual void removeLaunchImage() = 0;
};

class ZVApplication {
 public:
  PlatformPlayer* platformPlayer() const { return m_player; }
  void setPlatformPlayer(PlatformPlayer* player) { m_player = player; }

 private:
  PlatformPlayer* m_player = nullptr;
};

class ZVAppController final : public FrameTimerHost, public player::ASyncHost {
 public:
  // arguments: the process arguments (the program first).
  ZVAppController(ZVApplication& application, RunLoop& loop, ApplicationRuntime& runtime,
                  std::vector<std::string> arguments, LaunchWindow* window = nullptr);
  ~ZVAppController() override;
  ZVAppController(const ZVAppController&) = delete;
  ZVAppController& operator=(const ZVAppController&) = delete;

  // The launch: the entry lock, the directories, the start routine, then
  // enterAVM posted to the next pass and the launch image shown.
  void applicationDidFinishLaunching(const std::string& applicationDirectory,
                                     const std::string& initialContent);
  void enterAVM();
  // Queued before ActionScript (only when the second argument begins with
  // "-psn_"), an invoke event after. Always true.
  bool openFiles(const std::vector<std::string>& paths);
  void stageLoaded();
  void applicationWillResignActive();
  void applicationDidBecomeActive();
  // The host ends the application (SIGTERM, a window's close, the end of a
  // headless run): once. True when this call ran the termination.
  bool applicationWillTerminate();

  // FrameTimerHost: the frame timer, a repeating timer of the loop.
  void startPlayerTimer(uint32_t milliseconds) override;
  void stopPlayerTimer() override;
  // One tick of the frame timer, inside a core entry: input, the player's
  // tick, the socket poll and the worker messages for the tick's budget.
  void playerTimerAction();

  // ASyncHost: a worker's first message into an empty queue. While the
  // player plays, the controller's drain (notifyASyncMessages); otherwise
  // a one-shot long drain (player/runtime's ServiceASyncOnMainThread over
  // an eventfd of the controller's).
  void wakeMainThreadForMessages(player::NetworkASync* target) override;
  void notifyASyncMessages();
  void processASyncMessages();

  // Passes of the loop until it stops: the teardown's run stops it, and
  // so does keepGoing answering false (checked after each pass).
  void run(const std::function<bool()>& keepGoing = {});

  bool haveEnteredAvm() const { return m_haveEnteredAvm; }
  bool lastInvokeEventCancelled() const { return m_lastInvokeEventCancelled; }
  bool asyncNotificationPending() const { return m_asyncNotificationPending.load(); }
  std::optional<uint32_t> playerTimerInterval() const { return m_playerTimerInterval; }
  // The budget of the last tick's message service.
  int32_t lastServiceBudget() const { return m_lastServiceBudget; }
  int32_t exitCode() { return m_runtime.exitCode(); }
  const std::vector<std::string>& openQueue() const { return m_openQueue; }

 private:
  void drainLongBudget();

  ZVApplication& m_application;
  RunLoop& m_loop;
  ApplicationRuntime& m_runtime;
  std::vector<std::string> m_arguments;
  LaunchWindow* m_window;
  player::ASyncManager* m_messageQueue = nullptr;
  std::vector<std::string> m_openQueue;
  std::optional<RunLoop::TimerId> m_playerTimer;
  std::optional<uint32_t> m_playerTimerInterval;
  bool m_haveEnteredAvm = false;
  bool m_lastInvokeEventCancelled = false;
  bool m_autoExited = false;
  bool m_terminated = false;  // the once flag of the termination
  std::atomic<bool> m_asyncNotificationPending{false};
  int32_t m_lastServiceBudget = 0;
  player::EventFdWakeUp m_serviceWake;  // the long drain's wake-up
};

}  // namespace shell
