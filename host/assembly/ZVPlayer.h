// The platform player of the assembled player (made by the platform
// globals' constructPlayer): the platform of the core player it holds, and
// the script core host made with it; its input queue, which any thread
// posts mouse, key, touch and gesture events to and the frame tick drains;
// the host commands, the device capabilities, navigation by the launcher's
// rule, the rendering engine, the activation from the platform; the frame
// timer it asks of the application controller (or, without one, the frame
// clock's tick requests that a driver's loop answers); the view's input
// (the player's side with the host's core entry, HostViewInput.h); and the
// field side of the native text editor (the focused field read for it, its
// text written back, Return handed to the view).
//
// Invariant: the queue changes only under its lock, and delivery runs
// unlocked inside the caller's core entry, so events posted while a drain
// delivers are delivered by the same drain.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <mutex>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerScriptCoreHost.h"
#include "binding/net/PlatformFileReference.h"
#include "gc/roots/GCRoot.h"
#include "platform/sockets/NetworkDetector.h"
#include "host/assembly/HostSockets.h"
#include "host/assembly/HostViewInput.h"
#include "host/assembly/PlayerAssembly.h"
#include "host/display/TextEditController.h"
#include "host/display/ZVStageView.h"
#include "host/display/ZVStandaloneViewController.h"
#include "host/shell/HostCommands.h"
#include "host/shell/PlatformPlayer.h"
#include "host/shell/PlatformScreenManager.h"
#include "host/shell/UrlLauncher.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerPlatform.h"
#include "player/core/View.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/url/PlatformTransfer.h"

namespace net {
class PlatformNetworkDetector;
}
namespace shell {
class GLESContext;
class RunLoop;
class ZVPlayerTimerGlue;
}  // namespace shell

namespace host {

// The platform player of the host: the platform of the core player it
// holds, made before the player and gone after it. It is a root of its
// collector over its own memory (the player among it), so it is made with
// new inside a heap entry. Its script core host, made with the player, is
// its own member: the player shuts down (the core torn down with it)
// before the member goes.
class ZVPlayer : public gc::GCRoot,
                 public player::PlayerPlatform,
                 public shell::PlatformPlayer,
                 public net::NetworkChangeListener,
                 public OrientationEvents,
                 public EditFieldAccess {
 public:
  // The rendering engines: the software one (2D) and OpenGL ES.
  static constexpr int32_t kSoftwareEngine = 1;
  static constexpr int32_t kGLEngine = 2;

  // What the driver gives the platform player beyond the core's seams.
  struct Platform {
    const coreplayer::DeviceScreenProfile* screen = nullptr;  // the window platform's device screen
    shell::UrlLauncher* urls = nullptr;                       // the driver's launcher of desktop URLs
    // Where the file references' workers get their file managers.
    platform::FileManagerFactory* files = nullptr;
    // The clock is virtual: the file references' steps wait for their
    // workers' hand-overs.
    bool clockIsVirtual = false;
    // The application's own URLs: the embedded movie and the folders of
    // "app:/" and "app-storage:/" (the file manager and the connection are
    // the player's).
    net::PlatformURLRoads applicationRoads;
    // The frame timer's owner (none: the frame clock's thread asks for ticks).
    shell::FrameTimerHost* frameTimer = nullptr;
    // The run loop of the network timer (none: no network timer).
    shell::RunLoop* loop = nullptr;
    int32_t renderingEngineType = kSoftwareEngine;  // asked: 2 tries OpenGL ES 1
    // What the frame timer runs after each tick (none: nothing).
    std::function<void()> afterTick;
    // The application's error alert, which refuses downloads (none: they
    // are refused without one).
    velmora::ErrorAlert errorAlert;
  };

  // Input queue kinds; the mouse's are the stage view's.
  enum InputKind : int32_t {
    kMouseDown = int32_t(MouseInputKind::kMouseDown),
    kMouseUp = int32_t(MouseInputKind::kMouseUp),
    kMouseMove = int32_t(MouseInputKind::kMouseMove),
    kKey,
    kTouchPoint,
    kGesture
  };

  ZVPlayer(player::ZVGlobals* globals, gc::GC* collector, const CorePlayer::Seams& seams,
           velmora::PlayerCoreOperations& operations, const Platform& platform);
  ~ZVPlayer() override;
  // The core player it holds.
  CorePlayer& player() { return m_player; }
  const CorePlayer& player() const { return m_player; }
  velmora::PlayerScriptCoreHost& scripts() { return m_scripts; }
  // The view's input: the player's side and the host's core entry.
  HostViewInput& viewInput() { return m_viewInput; }
  // What the player's sockets ask of it; null without the globals' queue.
  net::SocketHost* socketHost() { return m_sockets ? &m_sockets->socketHost() : nullptr; }

  // ---- PlatformPlayer ----
  CorePlayer& corePlayer() override { return m_player; }
  int32_t drainInputEvents() override;
  void setActiveFromPlatform(bool active) override;
  bool isActive() const override { return m_active; }

  // The list and the security context the drained input goes to (set by
  // the assembly once the list exists).
  void setInputTarget(player::DisplayList* list, player::SecurityContext* context, coreplayer::View* view) {
    m_viewInput.setInputList(list, context);
    m_inputView = view;
    if (view) view->setInput(&m_viewInput);
  }
  coreplayer::View* inputView() const { return m_inputView; }
  // The stage view the native text editor is placed on, and the editor
  // (none: no editor), set by the assembly once both exist.
  void setTextEditor(const ZVStageView* stageView, TextEditController* editor) {
    m_editorSurface = stageView;
    m_viewInput.setTextEditor(editor);
  }
  // A queued key as the view takes it: key down and the key-press step, or
  // key up.
  bool deliverKey(const KeyRecord& key);
  // Posting, from any thread: positions in content pixels (the canvas's,
  // a touch point's and a gesture's location too), which the drain takes
  // to stage twips through the stage's fit. Touch points are
  // queued only while the stage's input mode is touch points (1), gestures
  // only while it is gestures (2); a gesture's update and end go to the
  // target of its begin (a begin or a one-shot record chooses anew).
  void postMouseEvent(MouseInputKind kind, float x, float y);
  void postKeyEvent(const KeyRecord& key);
  void postTouchEvent(const player::TouchEventInfo& touch);
  void postGestureEvent(const player::GestureInfo& gesture);
  size_t queuedInputEvents() const;

  int32_t renderingEngine() const { return m_renderingEngine; }
  // The hardware engine's OpenGL ES context (none with the software engine).
  shell::GLESContext* glContext() const;
  // The network timer of the timer glue (none without a loop); its start
  // also starts the network detector, which the timer serves.
  bool startNetworkTimer();
  void stopNetworkTimer();
  shell::ZVPlayerTimerGlue* timerGlue() const { return m_glue.get(); }
  // The run loop of the player's timers (none without one).
  shell::RunLoop* runLoop() const { return m_platform.loop; }
  // The platform's part of the close (its timers, the network detector,
  // the queued input), then the player's.
  void shutdown();
  // The player's one network detector (none before the network timer
  // starts, or where the system gives no address notices).
  net::PlatformNetworkDetector* networkDetector() const { return m_networkDetector.get(); }
  // A change of the device's addresses: the application object is told
  // (its "networkChange" follows once the reports settle), then every
  // media connection with a transport.
  void onNetworkAddressChange() override;
  void pollNetworkChanges() override;
  void afterTick() override {
    if (m_platform.afterTick) m_platform.afterTick();
  }
  // The owner's release of the player, which destroy runs in place of
  // deleting it (none: destroy deletes it); the owner clears it and calls
  // destroy again to delete.
  void setDestroyHook(std::function<void()> hook) { m_destroyHook = std::move(hook); }
  void destroy() {
    if (std::function<void()> hook = std::exchange(m_destroyHook, nullptr)) {
      hook();
      return;
    }
    delete this;
  }
  // The player's end is this platform's (after a memory abort).
  void destroyPlayer(CorePlayer&) override { destroy(); }

  // ---- PlayerPlatform ----
  // The frame timer is the controller's when there is one; the clock
  // thread stands in otherwise.
  bool clockThreadSupported() override { return !m_platform.frameTimer; }

  // The frame clock's tick request: posted to the host loop, then waited for.
  void requestTick() override {
    std::unique_lock<std::mutex> lock(m_mutex);
    const uint64_t asked = ++m_asked;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_done >= asked || m_stopping; });
  }
  // The controller's frame timer, of the frame interval in whole
  // milliseconds (truncated, at least 1).
  bool startPlatformTimer(int32_t, int32_t) override;
  void stopPlatformTimer() override;
  // The URLs that would open a browser window or a mail message go to the
  // driver's launcher (the headless one logs them, never opens them); no
  // other scheme leaves the player.
  void navigateToUrl(const player::URLRequest& request) override {
    const std::string url = shell::navigationUrl(request.url, request.postData, request.postDataLength);
    if (shell::isDesktopUrl(url.c_str())) m_platform.urls->openUrl(url.c_str());
  }
  void setPlatformCursor(int32_t) override {}
  // The root view's layout: the input view's content takes the size (its
  // display context follows at the next update).
  void setContentSize(int32_t width, int32_t height) override {
    if (m_inputView) m_inputView->resizeContent(width, height);
  }
  // The phone's values: the device screen's size (the one the window
  // platform reports), the manufacturer by the root movie's version, the
  // system's name and release; the languages come from the environment
  // through the core.
  player::DeviceCapabilities deviceCapabilities() override;
  // File references and File paths: the records' workers take their file
  // managers from the platform, over the application's container.
  player::FileReferenceService* makeFileReferenceManager() override {
    return new velmora::PlatformFileReferenceManager(m_player.parts(), m_fileHost, m_platform.errorAlert);
  }
  void fillApplicationRoads(net::PlatformURLRoads& roads) override {
    roads.embeddedMovie = m_platform.applicationRoads.embeddedMovie;
    roads.applicationFolder = m_platform.applicationRoads.applicationFolder;
    roads.storageFolder = m_platform.applicationRoads.storageFolder;
  }
  // The host commands: quit ends the run here (the view's input drops
  // what comes after), showmenu sets the display list's context-menu flag
  // from its argument; nothing starts a process.
  void handleFSCommand(const char* command, const char* argument) override;
  // The table's answer of the last command: handled (quit and exec are not).
  bool lastCommandHandled() const { return m_lastCommandHandled; }
  // The quit command came.
  bool quitCommand() const { return m_viewInput.quitCommand(); }

  // ---- OrientationEvents (the root view controller's), each in a core
  // entry of its own on the input view ----
  bool dispatchOrientationChanging(const char* before, const char* after) override;
  void dispatchOrientationChange(const char* before, const char* after) override;
  // ---- EditFieldAccess (the native text editor's): the field with the
  // text focus of the input list. The reads run inside the player; the
  // writes take a core entry of their own ----
  Field focusedField() override;
  ViewRect globalRect(const player::SRECT& bounds) override;
  bool setTextAndDispatchEvents(std::string_view utf8, TextRange restore, bool textInput) override;
  void setFieldSelection(TextRange selection) override;
  void setEditorShown(bool shown) override;
  void returnKey() override;

  // Runs the next tick the clock thread asks for: the timer glue's
  // on-request tick (without a loop, and so without a glue, the tick alone);
  // false when none came within a second (the clock is stuck).
  bool answerTickRequest();
  void stopClock() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stopping = true;
      m_changed.notify_all();
    }
    m_player.clock().endThread();
  }

 private:
  struct InputEvent;
  struct InputQueue;
  player::DisplayList* inputList() const { return m_viewInput.inputList(); }

  // What the player calls from its constructor to its destructor, made
  // before it.
  std::mutex m_mutex;
  std::condition_variable m_changed;
  uint64_t m_asked = 0;
  uint64_t m_done = 0;
  bool m_stopping = false;
  Platform m_platform;
  std::unique_ptr<InputQueue> m_input;
  coreplayer::View* m_inputView = nullptr;
  int32_t m_renderingEngine = kSoftwareEngine;
  bool m_active = true;
  bool m_lastCommandHandled = false;
  bool m_shutDown = false;

  CorePlayer m_player;
  velmora::PlayerScriptCoreHost m_scripts;
  velmora::PlayerFileReferenceHost m_fileHost;
  HostViewInput m_viewInput;
  const ZVStageView* m_editorSurface = nullptr;
  // The field the native editor is shown over (its own text not drawn),
  // weakly; this object's memory is a root of its collector, so the
  // reference lives while it is held here.
  gc::GCWeakRef* m_editorShownOver = nullptr;
  std::unique_ptr<shell::ZVPlayerTimerGlue> m_glue;
  std::unique_ptr<net::PlatformNetworkDetector> m_networkDetector;
  // The sockets' host and the socket policy files' fetcher (none without
  // the globals' message queue).
  std::unique_ptr<HostSockets> m_sockets;
  std::function<void()> m_destroyHook;
};

}  // namespace host
