// The headless driver of the player assembly: the virtual clock (or, with
// realtime, the player's frame-clock thread answered by this loop), a run
// loop passed once at each tick (its timers, the network timer's socket poll
// among them, and the workers' posts), the unseen system window, the frame sink
// that keeps the last rendered frame and counts them, the URL launcher that
// only logs, and the input records handed on to the assembled player.
#include "host/HeadlessHostPlayer.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gc/collector/GC.h"
#include "gc/heap/HeapEntry.h"
#include "host/assembly/ZVPlayer.h"
#include "host/display/ZVStageView.h"
#include "host/shell/PlatformScreenManager.h"
#include "host/shell/RunLoop.h"
#include "host/shell/UrlLauncher.h"
#include "host/shell/ZVUtilities.h"
#include "host/shell/ZVWindow.h"
#include "platform/audio/AudioSinks.h"
#include "player/runtime/ASyncManager.h"
#include "player/runtime/ZVGlobals.h"
#include "player/core/PlayerClock.h"
#include "player/core/PlayerScriptEvents.h"
#include "player/window/ScreenManager.h"

namespace host {

namespace {

// Starts the virtual time away from 0, which the player reads as "never rendered".
constexpr double kVirtualStart = 1000.0;

// The virtual clock: moves only when the host steps it, by whole frame
// intervals; any thread may read it.
class VirtualClock : public player::PlayerClock {
 public:
  int32_t milliseconds() override { return static_cast<int32_t>(std::ceil(m_now.load())); }
  uint64_t microseconds() override { return static_cast<uint64_t>(std::llround(m_now.load() * 1000.0)); }
  void advance(double ms) { m_now = m_now.load() + ms; }

 private:
  std::atomic<double> m_now{kVirtualStart};
};

// The clock of the headless run loop: the player's (virtual unless
// realtime), read as the loop's time. Each tick is one pass of the loop,
// which never waits: it runs (outside any core entry) what workers posted
// and the timers whose deadline has passed, the platform player's network
// timer among them.
class TickLoopClock final : public shell::RunLoopClock {
 public:
  explicit TickLoopClock(player::PlayerClock*& clock) : m_clock(clock) {}
  int64_t nowMilliseconds() override { return m_clock->milliseconds(); }
  void waitUntil(int64_t) override {}
  void wake() override {}

 private:
  player::PlayerClock*& m_clock;
};

// Worker messages that come while the frame clock is stopped (a load into
// level 0 resets the player, which stops it) would wait for a tick that
// never comes: a one-shot drain with the long budget runs on the loop's
// next pass instead, inside a heap entry of its own. While the clock runs,
// its ticks drain.
class StoppedClockMessageWake final : public player::ASyncHost {
 public:
  StoppedClockMessageWake(shell::RunLoop& loop, std::unique_ptr<PlayerAssembly>& assembly)
      : m_loop(loop), m_assembly(assembly) {}
  void wakeMainThreadForMessages(player::NetworkASync* target) override {
    auto* player = target ? static_cast<CorePlayer*>(target->player()) : nullptr;
    if (player && player->state().playing) return;
    m_serviceWake.wakeMainThreadForMessages(target);
    m_loop.post([this] { drain(); });
  }

 private:
  void drain() {
    ZVPlayer* host = m_assembly ? m_assembly->player() : nullptr;
    player::ZVGlobals* globals = host ? host->player().globals() : nullptr;
    player::ASyncManager* queue = globals ? globals->messageQueue() : nullptr;
    if (!queue) return;
    gc::heapEnter([&] { player::ServiceASyncOnMainThread(*queue, m_serviceWake).doService(0); });
  }

  shell::RunLoop& m_loop;
  std::unique_ptr<PlayerAssembly>& m_assembly;
  player::EventFdWakeUp m_serviceWake;
};

// The device screen the headless host reports (the phone's, 320 by 480
// points) and a full-screen stage would fill.
constexpr coreplayer::DeviceScreenProfile kHeadlessScreen{};

// The window nobody sees: key from the moment it is shown, with no screen
// saver to switch.
class HeadlessSystemWindow final : public shell::SystemWindow {
 public:
  void makeKeyAndVisible() override { m_key = true; }
  bool isKeyWindow() override { return m_key; }
  void setScreenSaverEnabled(bool) override {}

 private:
  bool m_key = false;
};

// The frames the view presents: the last one and their count.
class FrameCounter final : public FrameSink {
 public:
  void presentFrame(render::Canvas& canvas, const player::SRECT* rects, int32_t rectCount) override {
    last = &canvas;
    ++count;
    if (rectCount > 0) redrawn = true;
    if (observer) observer(canvas);
    if (forward) forward->presentFrame(canvas, rects, rectCount);
  }
  std::function<void(render::Canvas&)> observer;
  FrameSink* forward = nullptr;
  render::Canvas* last = nullptr;
  int32_t count = 0;
  bool redrawn = false;  // a presentation since takeFrameRedrawn redrew a rectangle
};

// The stage view's input: the platform player's queue, for its next tick.
class PlayerInputQueue final : public StageViewInput {
 public:
  explicit PlayerInputQueue(PlayerAssembly* assembly) : m_assembly(assembly) {}
  void postMouseEvent(MouseInputKind kind, float x, float y) override {
    if (ZVPlayer* player = m_assembly->player()) player->postMouseEvent(kind, x, y);
  }
  void postTouchEvent(const player::TouchEventInfo& touch) override {
    if (ZVPlayer* player = m_assembly->player()) player->postTouchEvent(touch);
  }
  void postGestureEvent(const player::GestureInfo& gesture) override {
    if (ZVPlayer* player = m_assembly->player()) player->postGestureEvent(gesture);
  }

 private:
  PlayerAssembly* m_assembly;
};

}  // namespace

// Declared so that what the driver gives the assembly outlives it.
struct HeadlessHostPlayer::Parts {
  bool realtime = false;
  bool onShell = false;
  VirtualClock virtualClock;
  player::PlayerClock realClock;
  player::PlayerClock* clock = nullptr;
  TickLoopClock loopClock{clock};
  shell::RunLoop loop{loopClock};
  HeadlessSystemWindow systemWindow;
  FrameCounter frames;
  // The sinks' clock: the player's, in nanoseconds.
  platform::audio::NullAudioOutput::Clock soundClock() {
    return [this] { return int64_t(clock->microseconds()) * 1000; };
  }
  shell::HeadlessUrlLauncher urls;  // logs what would open a browser or a mail message
  shell::HeadlessAlertHost alerts;  // logs and keeps the application's error alerts
  int64_t ticks = 0;
  std::unique_ptr<platform::audio::AudioOutput> sound;  // outlives the assembly's mix
  std::unique_ptr<PlayerInputQueue> input;              // outlives the assembly's stage view
  std::unique_ptr<PlayerAssembly> assembly;
  StoppedClockMessageWake messageWake{loop, assembly};  // realtime's wake-up
};

HeadlessHostPlayer::HeadlessHostPlayer(bool realtime, player::DrawHost* draw, PlayerNeighbours* neighbours,
                                       shell::ApplicationTeardown* teardown)
    : m_parts(std::make_unique<Parts>()) {
  Parts& p = *m_parts;
  p.realtime = realtime;
  p.clock = realtime ? &p.realClock : static_cast<player::PlayerClock*>(&p.virtualClock);
  AssemblyDriver driver{p.clock, &p.loop, &p.systemWindow, &kHeadlessScreen, &p.frames, &p.urls, teardown};
  driver.alerts = &p.alerts;
  driver.loop = &p.loop;
  driver.clockIsVirtual = !realtime;
  if (realtime) driver.wake = &p.messageWake;
  p.assembly = std::make_unique<PlayerAssembly>(driver);
  p.assembly->options().draw = draw;
  p.assembly->options().neighbours = neighbours;
  playSoundInto("");
}

HeadlessHostPlayer::HeadlessHostPlayer(const ShellLoop& shell, player::DrawHost* draw,
                                       shell::ApplicationTeardown* teardown)
    : m_parts(std::make_unique<Parts>()) {
  Parts& p = *m_parts;
  p.onShell = true;
  p.clock = shell.clock;
  AssemblyDriver driver{p.clock, shell.loop, &p.systemWindow, &kHeadlessScreen, &p.frames, &p.urls, teardown};
  driver.alerts = &p.alerts;
  driver.frameTimer = shell.frameTimer;
  driver.loop = shell.loop;
  driver.wake = shell.wake;
  driver.renderingEngineType = shell.renderingEngineType;
  driver.info = shell.info;
  driver.clockIsVirtual = shell.clockIsVirtual;
  p.assembly = std::make_unique<PlayerAssembly>(driver);
  p.assembly->options().draw = draw;
}

HeadlessHostPlayer::~HeadlessHostPlayer() = default;

void HeadlessHostPlayer::setRenderingEngine(int32_t type) { m_parts->assembly->setRenderingEngineType(type); }

void HeadlessHostPlayer::setAntialiasFactor(int32_t factor) {
  m_parts->assembly->options().quality = factor >= 4 ? 2 : factor >= 2 ? 1 : 0;
}

bool HeadlessHostPlayer::load(std::span<const uint8_t> bytes, std::string* error) {
  Parts& p = *m_parts;
  if (!p.assembly->load(bytes, error)) return false;
  p.input = std::make_unique<PlayerInputQueue>(p.assembly.get());
  if (ZVStageView* view = p.assembly->stageView()) {
    view->setInput(p.input.get());
    view->setTimers(p.assembly->player() ? p.assembly->player()->runLoop() : nullptr);
  }
  if (p.realtime || p.onShell) p.assembly->startFrameClock();
  return true;
}

bool HeadlessHostPlayer::makeScriptWorld() { return m_parts->assembly->makeScriptWorld(); }
int32_t HeadlessHostPlayer::frameCount() const { return m_parts->assembly->frameCount(); }
double HeadlessHostPlayer::frameInterval() const { return m_parts->assembly->frameInterval(); }
int32_t HeadlessHostPlayer::width() const { return m_parts->assembly->width(); }
int32_t HeadlessHostPlayer::height() const { return m_parts->assembly->height(); }

bool HeadlessHostPlayer::tick() {
  Parts& p = *m_parts;
  ZVPlayer* host = p.assembly->player();
  if (!host) return false;
  ++p.ticks;
  if (p.realtime) {
    // A stopped clock asks for no tick: the pass alone runs (and drains
    // what workers sent meanwhile), and the sound output is pumped.
    p.loop.runPass();
    if (host->player().state().playing) return host->answerTickRequest();
    p.assembly->serviceSound();
    return true;
  }
  // The virtual clock moves a frame interval, the loop's pass runs its due
  // timers (the network timer's socket poll among them), then the tick.
  p.virtualClock.advance(p.assembly->frameInterval());
  p.loop.runPass();
  host->tick();
  return true;
}

bool HeadlessHostPlayer::playFrame(int64_t tickLimit) {
  const int32_t before = renderedFrames();
  for (int64_t i = 0; i < tickLimit && !quit(); ++i) {
    if (!tick()) return false;
    if (renderedFrames() > before) return true;
  }
  return false;
}

int32_t HeadlessHostPlayer::renderedFrames() const { return m_parts->frames.count; }
int64_t HeadlessHostPlayer::ticks() const { return m_parts->ticks; }
bool HeadlessHostPlayer::quit() const { return m_parts->assembly->quit(); }
cts::CoreServicesSlot* HeadlessHostPlayer::textServices() const { return m_parts->assembly->textServices(); }
render::Canvas* HeadlessHostPlayer::frame() const { return m_parts->frames.last; }
bool HeadlessHostPlayer::takeFrameRedrawn() { return std::exchange(m_parts->frames.redrawn, false); }

void HeadlessHostPlayer::setFrameObserver(std::function<void(render::Canvas&)> observer) {
  m_parts->frames.observer = std::move(observer);
}

void HeadlessHostPlayer::setFrameSink(FrameSink* sink) { m_parts->frames.forward = sink; }

void HeadlessHostPlayer::setScriptEvents(player::PlayerScriptEvents* events) {
  m_parts->assembly->options().scriptEvents = events;
}

void HeadlessHostPlayer::setStubDescriptor(const velmora::AotAbcDescriptor* descriptor) {
  m_parts->assembly->options().stubDescriptors.clear();
  addStubDescriptor(descriptor);
}

void HeadlessHostPlayer::addStubDescriptor(const velmora::AotAbcDescriptor* descriptor) {
  if (descriptor) m_parts->assembly->options().stubDescriptors.push_back(descriptor);
}

bool HeadlessHostPlayer::playSoundInto(const std::string& wavPath) {
  if (wavPath.empty()) {
    setSoundOutput(std::make_unique<platform::audio::NullAudioOutput>(m_parts->soundClock()));
    return true;
  }
  auto wav = std::make_unique<platform::audio::WavAudioOutput>(wavPath, m_parts->soundClock());
  if (!wav->isOpen()) return false;
  setSoundOutput(std::move(wav));
  return true;
}

void HeadlessHostPlayer::setSoundOutput(std::unique_ptr<platform::audio::AudioOutput> output) {
  m_parts->assembly->options().soundOutput = output.get();
  m_parts->sound = std::move(output);
}

media::CoreSoundMix* HeadlessHostPlayer::soundMix() const { return m_parts->assembly->soundMix(); }

void HeadlessHostPlayer::setTraceLog(FILE* log) { m_parts->assembly->options().traceLog = log; }

void HeadlessHostPlayer::setHeapClock(gc::GCClock* clock) { m_parts->assembly->options().heapClock = clock; }

const shell::HeadlessAlertHost& HeadlessHostPlayer::alerts() const { return m_parts->alerts; }

void HeadlessHostPlayer::setMovieUrl(const std::string& url) { m_parts->assembly->options().movieUrl = url; }

void HeadlessHostPlayer::setContentResident(bool resident) {
  m_parts->assembly->options().contentResident = resident;
}

void HeadlessHostPlayer::setApplicationNamespace(const std::string& namespaceURI) {
  m_parts->assembly->options().applicationNamespace = namespaceURI;
}

void HeadlessHostPlayer::setAccelerometerMutedByUser(bool muted) {
  m_parts->assembly->options().accelerometerMutedByUser = muted;
}

void HeadlessHostPlayer::setApplicationFiles(const ApplicationFiles& files) {
  m_parts->assembly->options().files = files;
}

void HeadlessHostPlayer::setMaxRootVersion(int32_t version) {
  m_parts->assembly->options().maxRootVersion = version;
}

void HeadlessHostPlayer::setRuntimeCallout(RuntimeCallout* runtime) {
  m_parts->assembly->setRuntimeCallout(runtime);
}

shell::ZVWindowPlatform& HeadlessHostPlayer::windows() { return m_parts->assembly->windows(); }

void HeadlessHostPlayer::setWindowPlatform(coreplayer::WindowPlatform* windows) {
  m_parts->assembly->options().windows = windows;
}

void HeadlessHostPlayer::advanceTime(double milliseconds) {
  if (!m_parts->realtime) m_parts->virtualClock.advance(milliseconds);
}

// The input goes through the player's view as the drain hands it on. Each
// injected move is delivered (forced): a driver's twips may move within
// one pixel, or stand still on purpose.
namespace {

bool deliverMouse(coreplayer::View* view, player::MouseEventKind kind, int32_t x, int32_t y) {
  if (!view) return false;
  switch (kind) {
    case player::MouseEventKind::kPress:
      return view->onMouseDown(x, y, -1);
    case player::MouseEventKind::kRelease:
      return view->onMouseUp(x, y, -1);
    case player::MouseEventKind::kMove:
      return view->onMouseMove(x, y, true);
    default:
      return false;
  }
}

}  // namespace

bool HeadlessHostPlayer::mouseInput(player::MouseEventKind kind, int32_t x, int32_t y) {
  return withInput(
      [&](ZVPlayer& host, player::DisplayList*) { return deliverMouse(host.inputView(), kind, x, y); });
}

bool HeadlessHostPlayer::windowMouseInput(size_t window, player::MouseEventKind kind, int32_t x, int32_t y) {
  return withInput([&](ZVPlayer&, player::DisplayList*) {
    coreplayer::View* view = m_parts->assembly->windowView(window);
    return deliverMouse(view, kind, x, y);
  });
}

bool HeadlessHostPlayer::keyInput(const KeyRecord& key) {
  return withInput([&](ZVPlayer& host, player::DisplayList*) { return host.deliverKey(key); });
}

bool HeadlessHostPlayer::touchInput(const player::TouchEventInfo& touch) {
  return withInput([&](ZVPlayer& host, player::DisplayList*) {
    return host.inputView() && host.inputView()->onTouch(touch);
  });
}

bool HeadlessHostPlayer::gestureInput(const player::GestureInfo& gesture) {
  return withInput([&](ZVPlayer& host, player::DisplayList*) {
    return host.inputView() && host.inputView()->onGesture(gesture);
  });
}

ZVPlayer* HeadlessHostPlayer::hostPlayer() const { return m_parts->assembly->player(); }
ZVStageView* HeadlessHostPlayer::stageView() const { return m_parts->assembly->stageView(); }
ZVStandaloneViewController* HeadlessHostPlayer::rootViewController() const {
  return m_parts->assembly->rootViewController();
}
TextEditController* HeadlessHostPlayer::textEditController() const {
  return m_parts->assembly->textEditController();
}

void HeadlessHostPlayer::setRootViewSettings(const ZVStandaloneViewController::Settings& settings) {
  m_parts->assembly->options().rootView = settings;
}

void HeadlessHostPlayer::setApplicationDelegate(shell::ZVAppController* delegate) {
  m_parts->assembly->options().applicationDelegate = delegate;
}

void HeadlessHostPlayer::usePlayer(const std::function<void(CorePlayer&)>& use) {
  withInput([&](ZVPlayer& host, player::DisplayList*) {
    use(host.player());
    return true;
  });
}

template <class Fn>
bool HeadlessHostPlayer::withInput(Fn&& fn) {
  PlayerAssembly& assembly = *m_parts->assembly;
  if (!assembly.player() || !assembly.list()) return false;
  bool result = false;
  gc::heapEnter([&] {
    gc::GCScope scope(assembly.collector());
    result = fn(*assembly.player(), assembly.list());
  });
  return result;
}

size_t HeadlessHostPlayer::instanceNameCount() const { return m_parts->assembly->instanceNameCount(); }

bool HeadlessHostPlayer::closeWindow(size_t window) {
  coreplayer::View* view = m_parts->assembly->windowView(window);
  if (!view) return false;
  for (shell::ZVWindow* platformWindow : windows().registry().windows()) {
    if (platformWindow->view() != view) continue;
    platformWindow->close();
    return true;
  }
  return false;
}

void HeadlessHostPlayer::setWindowSinks(WindowFrameSinks* sinks) {
  m_parts->assembly->options().windowSinks = sinks;
}

std::vector<render::Canvas*> HeadlessHostPlayer::windowFrames() const {
  return m_parts->assembly->windowFrames();
}

void HeadlessHostPlayer::inspectStage(const std::function<void(player::DisplayList&)>& use) {
  m_parts->assembly->inspectList(use);
}

}  // namespace host
