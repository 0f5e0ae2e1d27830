// The platform player of the assembled player: the core player with its
// script core host, the frame clock's tick requests that a driver's loop
// answers, and the view's side of pointer, key, touch and gesture input.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "binding/core/PlayerAvmCore.h"
#include "binding/events/EventDispatcherClasses.h"
#include "binding/net/PlatformFileReference.h"
#include "host/assembly/PlayerAssembly.h"
#include "host/shell/HostCommands.h"
#include "host/shell/PlatformScreenManager.h"
#include "host/shell/UrlLauncher.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"

namespace host {

// The root timeline in the player's play-order list.
struct RootTimeline : player::ListedScriptThread {};

// The platform player of the host. Its script core host, made with it, is
// its own member: the player shuts down (the core torn down with it) before
// the member goes.
class HostPlayer : public CorePlayer {
 public:
  // screen: the device screen of the window platform among the seams;
  // urls: the driver's launcher of desktop URLs; files: where the file
  // references' workers get their file managers.
  HostPlayer(player::ZVGlobals* globals, gc::GC* collector, const Seams& seams,
             velmora::PlayerCoreOperations& operations, const coreplayer::DeviceScreenProfile& screen,
             shell::UrlLauncher& urls, platform::FileManagerFactory& files)
      : CorePlayer(globals, collector, seams),
        m_scripts(*this, operations),
        m_screen(screen),
        m_urls(urls),
        m_fileHost(*this, files) {}
  ~HostPlayer() override {
    stopClock();
    shutdown();
  }
  velmora::PlayerScriptCoreHost& scripts() { return m_scripts; }

  // The frame clock's tick request: posted to the host loop, then waited for.
  void requestTick() override {
    std::unique_lock<std::mutex> lock(m_mutex);
    const uint64_t asked = ++m_asked;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_done >= asked || m_stopping; });
  }
  bool startPlatformTimer(int32_t, int32_t) override { return false; }
  void stopPlatformTimer() override {}
  // The URLs that would open a browser window or a mail message go to the
  // driver's launcher (the headless one logs them, never opens them).
  void navigateToUrl(const player::URLRequest& request) override {
    if (shell::isDesktopUrl(request.url)) m_urls.openUrl(request.url);
  }
  void setPlatformCursor(int32_t) override {}
  void setContentSize(int32_t, int32_t) override {}
  // No display to ask: the screen size is the device screen's, the one
  // the window platform reports; the languages come from the environment
  // through the core.
  player::DeviceCapabilities deviceCapabilities() override {
    player::DeviceCapabilities device;
    device.screenWidth = m_screen.width;
    device.screenHeight = m_screen.height;
    return device;
  }
  // Only quit has an effect here; every other command (exec included)
  // is answered by doing nothing: no process starts.
  // File references and File paths: the records' workers take their file
  // managers from the platform (none until issue 205 gives it the
  // application container's).
  player::FileReferenceService* makeFileReferenceManager() override {
    return new velmora::PlatformFileReferenceManager(*this, m_fileHost);
  }
  void handleFSCommand(const char* command) override {
    if (shell::parseHostCommand(command, nullptr).command == shell::HostCommand::kQuit) quitCommand = true;
  }

  // The view's side of pointer input. The classic side runs first: the
  // clip events, then the classic buttons' tracking (the view's button
  // trackers) and the mouse drag; then the player's events.
  bool mouseInput(player::DisplayList* list, int32_t kind, player::SPOINT at) {
    m_mouseDisplayList = list;
    m_lastMousePos = at;
    m_mouseState = 1;
    if (kind == 3) m_mouseButtonDown = true;
    if (kind == 4) m_mouseButtonDown = false;
    constexpr uint32_t kMouseMove = 0x8, kMouseDown = 0x10, kMouseUp = 0x20;
    broadcastClipEvent(kind == 1 ? kMouseMove : kind == 3 ? kMouseDown : kMouseUp, false);
    trackClassicButtons(list, kind, at);
    if (kind == 1) dragTo(at);
    return dispatchMouseEvent(list, kind, at.x, at.y, kind == 1 ? 0 : -1, nullptr);
  }
  // The view's side of a key: the last key record, then the key event to
  // the focused object's script object, or the stage's while nothing has
  // the focus; the update a listener asked for is drawn on the list the
  // key went to, since the stage has no node of its own here.
  bool keyInput(player::DisplayList* list, const KeyRecord& key, player::SecurityContext* context) {
    PlumoKey record;
    record.keyValue = int32_t(key.keyCode);
    record.isDown = key.down;
    record.keyLocation = key.keyLocation;
    record.m_securityContext = context;
    recordKey(record);
    velmora::PlayerAvmCore* core = m_scripts.existingCore();
    if (!core) return false;
    player::SObject* focus = list->focusObject();
    gc::RCObject* target = focus && focus->getScriptObject() ? focus->getScriptObject() : core->stage();
    auto* dispatcher = dynamic_cast<velmora::EventDispatcherObject*>(target);
    if (!dispatcher) return false;
    bool dispatched = false;
    dispatcher->dispatchKeyboardEvent(core->internLatin1(key.down ? "keyDown" : "keyUp"), true, false,
                                      key.charCode, key.keyCode, key.keyLocation, &dispatched);
    renderAfterEventIfRequested(list);
    return dispatched;
  }
  // A touch point's move drags what it drags, then the touch events go out.
  bool touchInput(player::DisplayList* list, const player::TouchEventInfo& touch) {
    if (!(touch.phase & (player::kTouchBegin | player::kTouchEnd)))
      touchDragTo(touch.touchPointId, player::touchStagePoint(touch));
    return dispatchTouchEvent(list, touch, nullptr);
  }
  bool gestureInput(player::DisplayList* list, const player::GestureInfo& gesture) {
    return dispatchGestureEvent(list, gesture, nullptr);
  }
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
  // The call point of the classic buttons' states under the pointer, which
  // the display list's button trackers keep.
  void trackClassicButtons(player::DisplayList*, int32_t, player::SPOINT) {}

  std::mutex m_mutex;
  std::condition_variable m_changed;
  uint64_t m_asked = 0;
  uint64_t m_done = 0;
  bool m_stopping = false;
  velmora::PlayerScriptCoreHost m_scripts;
  const coreplayer::DeviceScreenProfile& m_screen;
  shell::UrlLauncher& m_urls;
  velmora::PlayerFileReferenceHost m_fileHost;
};

}  // namespace host
