// runtime::Runtime: the host of the application runtime, one for the
// process (kept in static storage, reached through instance; only the host
// reaches it: the layers below ask through the seams it fills). It holds
// the movie player (SWFPlayer.h) with the platform globals and the
// platform player, the callout that answers the script core's permission,
// record and URL questions (SecurityManagerCallout.h), the application's
// records (directory, content path, id, publisher id, version, storage),
// the maximum root movie version, the objects destroyed with it and the
// exit sequence (ExitSequence.h). It is the shell's LaunchRuntime and the
// headless run's HeadlessRuntime.
//
// Its exit handler is host/shell's run-once ApplicationTeardown, which the
// application's exit and the host's termination share: it records the exit
// code, and the host's loop ends once it has run. The teardown (tearDown)
// runs after the loop, once for each runtime: a later instance call makes a
// fresh runtime with a handler of its own, and the old one's handler never
// runs again.
//
// Invariants: main thread only; start runs once, before the root content
// loads; the maximum root version is 10 from start until the root content
// loads with its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/HeadlessHost.h"
#include "host/runtime/ExitSequence.h"
#include "host/runtime/SWFPlayer.h"
#include "host/runtime/SecurityManagerCallout.h"
#include "host/shell/LaunchContent.h"
#include "host/shell/ZVWindow.h"
#include "services/files/ZVFileManager.h"

namespace velmora {
class ArrayObject;
class PlayerToplevel;
class ScriptObject;
}  // namespace velmora

namespace runtime {

// An object destroyed with the runtime, in the order of registration; it
// registers itself with the runtime when made.
class Deleteable {
 public:
  Deleteable();
  virtual ~Deleteable() = default;
  Deleteable(const Deleteable&) = delete;
  Deleteable& operator=(const Deleteable&) = delete;
};

class Runtime final : public shell::LaunchRuntime,
                      public plumohost::HeadlessRuntime,
                      private ExitSequence::Host {
 public:
  // The maximum root movie version from start until the root content loads.
  static constexpr int32_t kStartMaxMovieVersion = 10;
  // The stage's window, the one window the launch makes.
  static constexpr WindowId kStageWindow = 1;

  // The runtime, made on the first call and after each teardown.
  static Runtime& instance();
  // The runtime when one lives, else null.
  static Runtime* existing();
  // The teardown: destroys the live runtime (its movie player with the
  // platform player, the globals and the heap, then the deleteables); does
  // nothing without one.
  static void tearDown();
  // From the start of a teardown until the next instance call.
  static bool destroyed();

  ~Runtime() override;
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The start routine: the movie player (the platform globals and the
  // platform player come with the root content) and the security callout.
  void start(std::string applicationDirectory, std::string contentPath, bool debuggerMode,
             const MoviePlayerOptions& options = {});
  // The application as its descriptor names it (id, version, namespace,
  // maximum movie version) with an empty publisher id, and its container,
  // whose application-support folder holds the storage (none: no storage).
  void setApplication(const shell::ZVAppDescriptor& descriptor,
                      std::optional<services::FileContainer> container);
  // Loads the movie's bytes as the root content from the URL (empty: a
  // local file) with the maximum version and the descriptor namespace that
  // sets the player's API version (none: the movie reader's limit, no
  // application); false with the reason.
  bool loadRootContent(std::span<const uint8_t> bytes, const std::string& url,
                       std::optional<int32_t> maxVersion, const std::optional<std::string>& namespaceURI,
                       std::string* error);
  void registerDeleteable(Deleteable* object) { m_deleteables.push_back(object); }

  // NativeApplication's exit and a closed window (ExitSequence.h).
  void exitApplication(int32_t code) { m_exit.exitApplication(code); }
  // The host's termination, inside its core entry once the teardown's
  // system-exit flag is set: the application no longer exits by its last
  // window, the windows close at once, and "exiting" goes out (neither
  // bubbling nor cancelable).
  void closeForSystemExit();
  void onWindowClosed() { m_exit.windowClosed(); }
  // The run-once teardown the application's exit and the host's
  // termination share.
  shell::ApplicationTeardown& exitHandler() { return m_exitHandler; }

  int32_t maxMovieVersion() const { return m_maxMovieVersion; }
  SWFPlayer* moviePlayer() const { return m_moviePlayer.get(); }
  SecurityManagerCallout& callout() { return m_callout; }
  const ApplicationRecords& records() const { return m_records; }
  const std::string& contentPath() const { return m_contentPath; }
  const std::string& contentDirectory() const { return m_contentDirectory; }
  bool debuggerMode() const { return m_debuggerMode; }

  // ---- HeadlessRuntime ----
  host::HeadlessHostPlayer& hostPlayer() override;
  // An "app:" URL loads as the application's content (its descriptor's
  // maximum version and namespace), any other as a plain movie.
  bool loadRootContent(std::span<const uint8_t> bytes, const std::string& url, std::string* error) override;
  std::optional<int32_t> applicationExitCode() const override;

  // ---- LaunchRuntime ----
  void setWindowClosedHook(std::function<void()> hook) override { m_windowClosedHook = std::move(hook); }
  void windowClosed() override { onWindowClosed(); }
  void setContentDirectory(const std::string& directory) override { m_contentDirectory = directory; }
  // The stage's window is the initial window: the host player shows it.
  WindowId createInitialWindow(const shell::WindowInitOptions&, const std::string&) override {
    return kStageWindow;
  }
  // The embedded movie for "app:/initialContent", else the file the
  // application URL names; the reason of a refusal goes to loadError.
  void loadRootMovie(const std::string& url, int32_t maxVersion, const std::string& namespaceURI) override;
  void showWindow(WindowId) override {}
  bool dispatchStatusEvent(const std::string& type, bool bubbles, bool cancelable, const std::string& code,
                           const std::string& level) override;
  bool dispatchInvokeEvent(const std::string& currentDirectory, const std::vector<std::string>& arguments,
                           const std::string& reason) override;
  const std::string& loadError() const { return m_loadError; }

  // The script objects the shell needs, made in the top level: a File of
  // the path, and an InvokeEvent of the type with its current directory
  // (a File), its arguments (an Array) and its reason.
  static velmora::ScriptObject* newFile(velmora::PlayerToplevel& top, const std::string& path);
  static velmora::ScriptObject* createInvokeEvent(velmora::PlayerToplevel& top, const std::string& type,
                                                  bool bubbles, bool cancelable,
                                                  velmora::ScriptObject* currentDirectory,
                                                  velmora::ArrayObject* arguments, const std::string& reason);

 private:
  Runtime();
  // ---- ExitSequence::Host ----
  std::vector<coreplayer::Window*> applicationWindows() override;
  bool autoExit() override { return m_autoExit; }
  bool dispatchExiting() override;
  void requestCollection() override;
  // Dispatches "exiting" on the application object; true when cancelled.
  bool dispatchExitingEvent(bool cancelable);
  void finishExit(int32_t code) override { m_exitHandler.run(code); }

  // Gives the host player the application's container, folders and
  // embedded movie as recorded so far (nothing before start).
  void giveApplicationFiles();
  // Runs fn(player) inside the player's core entry; false without a player.
  bool usePlayer(const std::function<void(CorePlayer&)>& fn);

  bool m_debuggerMode = false;
  bool m_autoExit = true;
  int32_t m_maxMovieVersion = kStartMaxMovieVersion;
  std::string m_contentPath;
  std::string m_contentDirectory;
  int32_t m_launchMaxVersion = kStartMaxMovieVersion;
  bool m_accelerometerMutedByUser = false;  // the user's "PPIsAccelerometerMuted" default
  std::string m_namespaceURI;
  ApplicationRecords m_records;
  std::optional<services::FileContainer> m_container;
  std::unique_ptr<services::ZVFileManager> m_files;
  SecurityManagerCallout m_callout{m_records, nullptr};
  std::optional<int32_t> m_exitCode;
  shell::ApplicationTeardown m_exitHandler{[this](int32_t code) { m_exitCode = code; }};
  ExitSequence m_exit{*this};
  std::function<void()> m_windowClosedHook;
  std::string m_loadError;
  std::unique_ptr<SWFPlayer> m_moviePlayer;
  std::vector<Deleteable*> m_deleteables;
};

}  // namespace runtime
