// The platform player: construction, the input queue, the host commands,
// the capabilities, the frame timer and the shutdown (see the header).
#include "host/assembly/ZVPlayer.h"

#include <sys/utsname.h>

#include <deque>
#include <optional>
#include <utility>

#include "binding/desktop/ApplicationClasses.h"
#include "host/shell/GLESContext.h"
#include "host/shell/ZVPlayerTimerGlue.h"
#include "player/core/PlayerState.h"

namespace host {

// One queued event: its kind, its position in stage pixels (mouse kinds),
// its key record (kind 3) and its owned payload (a copy of the touch or
// gesture record).
struct ZVPlayer::InputEvent {
  InputKind kind = kMouseMove;
  float x = 0, y = 0;
  KeyRecord key;
  std::optional<player::TouchEventInfo> touch;
  std::optional<player::GestureInfo> gesture;
};

struct ZVPlayer::InputQueue {
  mutable std::mutex lock;
  std::deque<InputEvent> events;
  std::unique_ptr<shell::GLESContext> glContext;
};

ZVPlayer::ZVPlayer(player::ZVGlobals* globals, gc::GC* collector, const Seams& seams,
                   velmora::PlayerCoreOperations& operations, const Platform& platform)
    : CorePlayer(globals, collector, seams),
      m_scripts(*this, operations),
      m_platform(platform),
      m_fileHost(*this, *platform.files),
      m_input(std::make_unique<InputQueue>()) {
  // The hardware engine when asked and its context can be made, else the
  // software one.
  if (m_platform.renderingEngineType == kGLEngine) {
    m_input->glContext = shell::GLESContext::create();
    if (m_input->glContext) m_renderingEngine = kGLEngine;
  }
  if (m_platform.loop)
    m_glue = std::make_unique<shell::ZVPlayerTimerGlue>(*m_platform.loop, *this,
                                                        [this] { return clock().milliseconds(); });
}

ZVPlayer::~ZVPlayer() {
  stopClock();
  shutdown();
}

void ZVPlayer::shutdown() {
  if (m_glue) m_glue->killTimers();
  m_networkDetector.reset();
  if (!m_shutDown) {
    m_shutDown = true;
    stopPlatformTimer();
    std::lock_guard<std::mutex> hold(m_input->lock);
    m_input->events.clear();
  }
  CorePlayer::shutdown();
}

bool ZVPlayer::startPlatformTimer(int32_t, int32_t) {
  if (!m_platform.frameTimer) return false;
  m_platform.frameTimer->startPlayerTimer(shell::frameTimerMilliseconds(clock().frameInterval()));
  return true;
}

void ZVPlayer::stopPlatformTimer() {
  if (m_platform.frameTimer) m_platform.frameTimer->stopPlayerTimer();
}

bool ZVPlayer::startNetworkTimer() {
  if (!m_glue) return false;
  if (!m_networkDetector) {
    // A detector that cannot listen (no netlink here) reports nothing.
    m_networkDetector = std::make_unique<net::PlatformNetworkDetector>(*this);
    if (m_networkDetector->start() != 0) m_networkDetector.reset();
  }
  return m_glue->startNetworkTimer();
}

void ZVPlayer::pollNetworkChanges() {
  if (m_networkDetector) m_networkDetector->service();
}

void ZVPlayer::onNetworkAddressChange() {
  velmora::PlayerAvmCore* core = m_scripts.existingCore();
  if (!core || core->tornDown()) return;
  if (auto* application = dynamic_cast<velmora::ApplicationObject*>(core->nativeApplication()))
    application->networkChanged();
}

void ZVPlayer::stopNetworkTimer() {
  if (m_glue) m_glue->stopNetworkTimer();
}

void ZVPlayer::setActiveFromPlatform(bool active) {
  m_active = active;
  setApplicationActive(active);
}

void ZVPlayer::postMouseEvent(InputKind kind, float x, float y) {
  if (kind != kMouseDown && kind != kMouseUp && kind != kMouseMove) return;
  InputEvent event;
  event.kind = kind;
  event.x = x;
  event.y = y;
  std::lock_guard<std::mutex> hold(m_input->lock);
  m_input->events.push_back(std::move(event));
}

void ZVPlayer::postKeyEvent(const KeyRecord& key) {
  InputEvent event;
  event.kind = kKey;
  event.key = key;
  std::lock_guard<std::mutex> hold(m_input->lock);
  m_input->events.push_back(std::move(event));
}

void ZVPlayer::postTouchEvent(const player::TouchEventInfo& touch) {
  if (stage().inputMode() != 1) return;
  InputEvent event;
  event.kind = kTouchPoint;
  event.touch = touch;
  std::lock_guard<std::mutex> hold(m_input->lock);
  m_input->events.push_back(std::move(event));
}

void ZVPlayer::postGestureEvent(const player::GestureInfo& gesture) {
  if (stage().inputMode() != 2) return;
  InputEvent event;
  event.kind = kGesture;
  event.gesture = gesture;
  std::lock_guard<std::mutex> hold(m_input->lock);
  m_input->events.push_back(std::move(event));
}

size_t ZVPlayer::queuedInputEvents() const {
  std::lock_guard<std::mutex> hold(m_input->lock);
  return m_input->events.size();
}

int32_t ZVPlayer::drainInputEvents() {
  int32_t taken = 0;
  for (;;) {
    InputEvent event;
    {
      std::lock_guard<std::mutex> hold(m_input->lock);
      if (m_input->events.empty()) break;
      event = std::move(m_input->events.front());
      m_input->events.pop_front();
    }
    ++taken;
    if (!m_inputList) continue;
    // Stage pixels to twips, as the view hands positions on.
    const player::SPOINT at{int32_t(event.x) * 20, int32_t(event.y) * 20};
    switch (event.kind) {
      case kMouseDown:
        mouseInput(m_inputList, 3, at);
        break;
      case kMouseUp:
        mouseInput(m_inputList, 4, at);
        break;
      case kMouseMove:
        mouseInput(m_inputList, 1, at);
        break;
      case kKey: {
        KeyRecord key = event.key;
        key.down = true;
        keyInput(m_inputList, key, m_inputContext);
        key.down = false;
        keyInput(m_inputList, key, m_inputContext);
        break;
      }
      case kTouchPoint:
        touchInput(m_inputList, *event.touch);
        break;
      case kGesture:
        gestureInput(m_inputList, *event.gesture);
        break;
    }
  }
  return taken;
}

void ZVPlayer::handleFSCommand(const char* command) {
  // The core's seam carries the command without its argument, so the
  // commands that read one (allowscale, showmenu) are answered as handled
  // and change nothing; quit ends the run.
  const shell::HostCommandAction action = shell::parseHostCommand(command, nullptr);
  m_lastCommandHandled = action.command != shell::HostCommand::kNotACommand &&
                         action.command != shell::HostCommand::kQuit &&
                         action.command != shell::HostCommand::kExec;
  if (action.command == shell::HostCommand::kQuit) quitCommand = true;
}

player::DeviceCapabilities ZVPlayer::deviceCapabilities() {
  player::DeviceCapabilities device;
  device.screenWidth = m_platform.screen->width;
  device.screenHeight = m_platform.screen->height;
  device.manufacturer = movies().movieVersion(rootPlayer()) > 8 ? "Vantric iPhone OS" : "Orlenwave iPhone OS";
  utsname system{};
  if (uname(&system) == 0) device.os = std::string(system.sysname) + " " + system.release;
  return device;
}

}  // namespace host
