// The platform player of the assembled player (made by the platform
// globals' constructPlayer): the core player with its script core host; its
// input queue, which any thread posts mouse, key, touch and gesture events
// to and the frame tick drains; the host commands, the device capabilities,
// navigation by the launcher's rule, the rendering engine, the activation
// from the platform; the frame timer it asks of the application controller
// (or, without one, the frame clock's tick requests that a driver's loop
// answers); the view's side of pointer, key, touch and gesture input; and
// the field side of the native text editor (the focused field read for it,
// its text written back, Return handed to the view).
//
// Invariant: the queue changes only under its lock, and delivery runs
// unlocked inside the caller's core entry, so events posted while a drain
// delivers are delivered by the same drain.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <mutex>

#include "binding/core/PlayerAvmCore.h"
#include "binding/events/EventDispatcherClasses.h"
#include "binding/net/PlatformFileReference.h"
#include "platform/sockets/NetworkDetector.h"
#include "host/assembly/HostSockets.h"
#include "host/assembly/PlayerAssembly.h"
#include "host/display/TextEditController.h"
#include "host/display/ZVStageView.h"
#include "host/display/ZVStandaloneViewController.h"
#include "host/shell/HostCommands.h"
#include "host/shell/PlatformPlayer.h"
#include "host/shell/PlatformScreenManager.h"
#include "host/shell/UrlLauncher.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerViewInput.h"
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

// The root timeline in the player's play-order list.
struct RootTimeline : player::ListedScriptThread {};

// The platform player of the host. Its script core host, made with it, is
// its own member: the player shuts down (the core torn down with it) before
// the member goes.
class ZVPlayer : public CorePlayer,
                 public shell::PlatformPlayer,
                 public net::NetworkChangeListener,
                 public player::PlayerViewInput,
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
  };

  // Input queue kinds.
  enum InputKind : int32_t { kMouseDown, kMouseUp, kMouseMove, kKey, kTouchPoint, kGesture };

  ZVPlayer(player::ZVGlobals* globals, gc::GC* collector, const Seams& seams,
           velmora::PlayerCoreOperations& operations, const Platform& platform);
  ~ZVPlayer() override;
  velmora::PlayerScriptCoreHost& scripts() { return m_scripts; }
  // What the player's sockets ask of it; null without the globals' queue.
  net::SocketHost* socketHost() { return m_sockets ? &m_sockets->socketHost() : nullptr; }

  // ---- PlatformPlayer ----
  CorePlayer& corePlayer() override { return *this; }
  int32_t drainInputEvents() override;
  void setActiveFromPlatform(bool active) override;
  bool isActive() const override { return m_active; }

  // The list and the security context the drained input goes to (set by
  // the assembly once the list exists).
  void setInputTarget(player::DisplayList* list, player::SecurityContext* context, coreplayer::View* view) {
    setInputList(list);
    m_inputContext = context;
    m_inputView = view;
    if (view) view->setInput(this);
  }
  coreplayer::View* inputView() const { return m_inputView; }
  // The stage view the native text editor is placed on, and the editor
  // (none: no editor), set by the assembly once both exist.
  void setTextEditor(const ZVStageView* stageView, TextEditController* editor) {
    m_editorSurface = stageView;
    m_textEditor = editor;
  }
  // A queued key as the view takes it: key down and the key-press step, or
  // key up.
  bool deliverKey(const KeyRecord& key);
  // Posting, from any thread: positions in stage pixels. Touch points are
  // queued only while the stage's input mode is touch points (1), gestures
  // only while it is gestures (2); a gesture's update and end go to the
  // target of its begin (a begin or a one-shot record chooses anew).
  void postMouseEvent(InputKind kind, float x, float y);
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
  void shutdown() override;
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
  void destroy() override {
    if (std::function<void()> hook = std::exchange(m_destroyHook, nullptr)) {
      hook();
      return;
    }
    delete this;
  }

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
    if (shell::isDesktopUrl(request.url)) m_platform.urls->openUrl(request.url);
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
    return new velmora::PlatformFileReferenceManager(*this, m_fileHost);
  }
  void fillApplicationRoads(net::PlatformURLRoads& roads) override {
    roads.embeddedMovie = m_platform.applicationRoads.embeddedMovie;
    roads.applicationFolder = m_platform.applicationRoads.applicationFolder;
    roads.storageFolder = m_platform.applicationRoads.storageFolder;
  }
  // The host commands: quit ends the run here, showmenu sets the display
  // list's context-menu flag from its argument; nothing starts a process.
  void handleFSCommand(const char* command, const char* argument) override;
  // The table's answer of the last command: handled (quit and exec are not).
  bool lastCommandHandled() const { return m_lastCommandHandled; }

  // The view's input side that only the platform player answers (the
  // player's own, PlayerViewInput, dispatches the pointer): the gates, the
  // audiences and the mouse state, at stage points in twips.
  bool quitPending() override { return quitRequested() || quitCommand; }
  // The core entry of a mouse down or up (CoreEntry.h).
  bool enterCore(const std::function<void()>& work) override;
  // The key event goes to the focused object's script object, or the
  // stage's while nothing has the focus; the update a listener asked for
  // is drawn on the list the key went to.
  bool dispatchKeyboardEvent(bool down, int32_t keyCode, int32_t charCode, uint32_t keyLocation,
                             bool* prevented) override;
  bool runButtonKeyPress(int32_t keyValue) override;
  bool navigateFocus(const PlumoKey& key) override;
  void setMouseButtonDown(bool down) override { m_mouseButtonDown = down; }
  bool mouseButtonDown() override { return m_mouseButtonDown; }
  void setMouseIsDown(bool down) override { m_mouseIsDown = down; }
  bool mouseIsDown() override { return m_mouseIsDown; }
  // With script events of the driver's own, every touch and gesture is
  // listened for.
  void setDriverScriptEvents(bool present) { m_driverScriptEvents = present; }
  bool listensForTouch(const player::DisplayList& list) override {
    return m_driverScriptEvents || ViewInput::listensForTouch(list);
  }
  bool listensForGestures(const player::DisplayList& list) override {
    return m_driverScriptEvents || ViewInput::listensForGestures(list);
  }
  void setLastMousePosition(player::SPOINT point) override {
    m_lastMousePos = point;
    m_mouseDisplayList = inputList();
  }
  int32_t buttonState() override { return m_mouseState; }
  void setButtonState(int32_t state) override { m_mouseState = state; }
  void setUserAction(bool on) override { m_userAction = on; }
  bool userAction() const { return m_userAction; }
  void takeKeyRecord(const PlumoKey& key) override;
  // The focused field's engine at the point in the field's own twips.
  bool textFieldMouse(player::SObject* field, player::SPOINT point, int32_t kind,
                      int32_t clickCount) override;
  uint32_t textFieldAt(player::SObject* field, player::SPOINT point) override;
  // The fields are the input's movie's: refused while input is restricted
  // and that movie's context is not privileged.
  bool refusesFieldPress(player::SObject*) override { return inputRefusedTo(m_inputContext); }
  bool textFieldKey(player::SObject* field, const PlumoKey& key, bool* textChanged) override;
  void textFieldChanged(player::SObject* field, bool textChanged) override;
  // A "textInput" text event to the object's script object.
  bool dispatchTextEvent(player::SObject* target, int32_t character) override;
  // The orientation events on the script core's stage.
  bool dispatchStageOrientation(bool changing, const char* before, const char* after) override;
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
  // A cancelable "textInput" event with the text to the node's script
  // object; whether it was prevented (false without one).
  bool dispatchTextInput(player::SObject* target, std::string_view utf8);
  // Mouse.cursor's kinds (1 arrow, 2 button, 3 hand, 4 ibeam) are the
  // view's (arrow, hand, pan, I-beam) by number.
  int32_t cursorOverride() override { return stage().cursorKind(); }
  bool mouseHidden() override { return stage().mouseHidden(); }
  void afterButtonTracking() override;
  bool pointerButtonDown() const { return m_mouseButtonDown; }

  void startRoot(RootTimeline* timeline) {
    m_state.rootStarted = true;
    m_timelines.add(timeline);
  }
  // Runs the next tick the clock thread asks for; false when none came
  // within a second (the clock is stuck).
  bool answerTickRequest() {
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      if (!m_changed.wait_for(lock, std::chrono::seconds(1), [&] { return m_asked > m_done; })) return false;
    }
    playTick(true);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_done = m_asked;
    m_changed.notify_all();
    return true;
  }
  void stopClock() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stopping = true;
      m_changed.notify_all();
    }
    endClockThread();
  }

  bool quitCommand = false;

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  uint64_t m_asked = 0;
  uint64_t m_done = 0;
  bool m_stopping = false;
  struct InputEvent;
  struct InputQueue;

  velmora::PlayerScriptCoreHost m_scripts;
  Platform m_platform;
  velmora::PlayerFileReferenceHost m_fileHost;
  std::unique_ptr<InputQueue> m_input;
  player::SecurityContext* m_inputContext = nullptr;
  coreplayer::View* m_inputView = nullptr;
  const ZVStageView* m_editorSurface = nullptr;
  // The field the native editor is shown over (its own text not drawn),
  // weakly; the player's memory is a root of its collector, so the
  // reference lives while it is held here.
  gc::GCWeakRef* m_editorShownOver = nullptr;
  TextEditController* m_textEditor = nullptr;
  bool m_mouseIsDown = false;
  bool m_userAction = false;
  bool m_driverScriptEvents = false;
  std::unique_ptr<shell::ZVPlayerTimerGlue> m_glue;
  std::unique_ptr<net::PlatformNetworkDetector> m_networkDetector;
  // The sockets' host and the socket policy files' fetcher (none without
  // the globals' message queue).
  std::unique_ptr<HostSockets> m_sockets;
  std::function<void()> m_destroyHook;
  int32_t m_renderingEngine = kSoftwareEngine;
  bool m_active = true;
  bool m_lastCommandHandled = false;
  bool m_shutDown = false;
};

}  // namespace host
