// The windowed program on SDL2 (see the header).
#include "host/sdl/WindowedRun.h"

#include <SDL.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/movie/embedded/EmbeddedMovie.h"
#include "host/HeadlessHost.h"
#include "host/HeadlessHostPlayer.h"
#include "host/assembly/HostWindowList.h"
#include "host/assembly/ZVPlayer.h"
#include "host/display/ZVDisplayContext.h"
#include "host/runtime/Runtime.h"
#include "host/runtime/ShellRun.h"
#include "host/sdl/StageViewEvents.h"
#include "host/sdl/TextEditEvents.h"
#include "host/shell/PlatformConfiguration.h"
#include "host/shell/RunLoop.h"
#include "host/shell/ZVAppController.h"
#include "platform/audio/SdlAudioOutput.h"

namespace plumosdl {

namespace {

int64_t monotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The loop's clock on SDL: the system's monotonic clock, waits on SDL's
// event queue; the events that end a wait are kept for the run to handle.
class SdlRunLoopClock final : public shell::RunLoopClock, public player::PlayerClock {
 public:
  SdlRunLoopClock(const platform::sdl::SdlLibrary& sdl, uint32_t wakeEvent)
      : m_sdl(sdl), m_wakeEvent(wakeEvent) {}
  int64_t nowMilliseconds() override { return monotonicMilliseconds(); }
  void waitUntil(int64_t deadline) override {
    SDL_Event event;
    int got = 0;
    if (deadline == kNoDeadline) {
      got = m_sdl.SDL_WaitEvent(&event);
    } else {
      const int64_t wait = deadline - monotonicMilliseconds();
      got = wait > 0 ? m_sdl.SDL_WaitEventTimeout(&event, int(std::min<int64_t>(wait, INT32_MAX)))
                     : m_sdl.SDL_PollEvent(&event);
    }
    if (got) keep(event);
    while (m_sdl.SDL_PollEvent(&event)) keep(event);
  }
  void wake() override {
    SDL_Event event{};
    event.type = m_wakeEvent;
    m_sdl.SDL_PushEvent(&event);
  }
  int32_t milliseconds() override { return int32_t(monotonicMilliseconds()); }
  uint64_t microseconds() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000 + uint64_t(now.tv_nsec) / 1000;
  }
  std::vector<SDL_Event> takeEvents() { return std::exchange(m_events, {}); }

 private:
  void keep(const SDL_Event& event) {
    if (event.type != m_wakeEvent) m_events.push_back(event);
  }
  const platform::sdl::SdlLibrary& m_sdl;
  uint32_t m_wakeEvent;
  std::vector<SDL_Event> m_events;
};

// The window's renderer and what it shows: the launch image, the
// project's own, drawn as a few filled rectangles (a night-blue field, a
// crescent's stand-in of a light disc's squares and a horizon bar), until
// the stage view replaces it; then each presented frame. A frame's redrawn
// rectangles go into the window's texture and the whole texture is drawn
// and shown, since the renderer's back buffer holds nothing after a show.
class SdlWindowPresenter final : public shell::LaunchWindow, public host::FrameSink {
 public:
  SdlWindowPresenter(const platform::sdl::SdlLibrary& sdl, SDL_Window* window, SDL_Renderer* renderer,
                     WindowedReport& report)
      : m_sdl(sdl), m_window(window), m_renderer(renderer), m_report(report) {}
  ~SdlWindowPresenter() override {
    if (m_texture) m_sdl.SDL_DestroyTexture(m_texture);
  }
  SdlWindowPresenter(const SdlWindowPresenter&) = delete;
  SdlWindowPresenter& operator=(const SdlWindowPresenter&) = delete;

  // The player whose stage view places the frames on the window (none:
  // they fill it); it outlives the presenter's frames.
  void setPlayer(host::HeadlessHostPlayer* player) { m_player = player; }

  void showLaunchImage() override { drawLaunch(true); }
  void makeKeyAndVisible() override {
    m_sdl.SDL_ShowWindow(m_window);
    m_sdl.SDL_RaiseWindow(m_window);
  }
  // The stage has loaded: a frame already shown stays, else the field
  // without the image waits for the first frame.
  void removeLaunchImage() override {
    ++m_report.launchImageRemovals;
    if (m_texture && !m_textureFresh) show();
    else drawLaunch(false);
  }

  void presentFrame(render::Canvas& canvas, const player::SRECT* rects, int32_t count) override {
    const uint8_t* bits = canvas.getBits();
    if (!bits || !ensureTexture(canvas.width(), canvas.height())) return;
    const player::SRECT whole{0, canvas.width(), 0, canvas.height()};
    // A fresh texture holds nothing yet: all of the canvas goes in.
    if (m_textureFresh) {
      rects = &whole;
      count = 1;
      m_textureFresh = false;
    }
    // A frame that changed nothing leaves the window as it is: a still
    // stage costs no drawing.
    if (count == 0) return;
    ++m_report.framesDrawn;
    for (int32_t i = 0; i < count; ++i) {
      const player::SRECT& r = rects[i];
      const SDL_Rect area{r.xmin, r.ymin, r.xmax - r.xmin, r.ymax - r.ymin};
      if (area.w <= 0 || area.h <= 0) continue;
      const uint8_t* first = bits + ptrdiff_t(r.ymin) * canvas.getRowBytes() + ptrdiff_t(r.xmin) * 4;
      if (m_sdl.SDL_UpdateTexture(m_texture, &area, first, canvas.getRowBytes()) != 0) return;
    }
    show();
  }

  // Draws the last frame again, as it stands in the texture: the window
  // lost its pixels (unmapped, covered), and nothing on the stage changed.
  void repaint() {
    if (!m_texture || m_textureFresh) return;
    ++m_report.repaints;
    show();
  }

 private:
  void show() {
    m_sdl.SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    m_sdl.SDL_RenderClear(m_renderer);
    // The stage view scales the content to its bounds, placed and turned
    // on the window as the root view is.
    host::ZVStageView* view = m_player ? m_player->stageView() : nullptr;
    if (!view) {
      if (m_sdl.SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr) != 0) return;
      m_sdl.SDL_RenderPresent(m_renderer);
      return;
    }
    host::ZVStandaloneViewController* root = m_player->rootViewController();
    fitStageViewToWindow(m_sdl, m_window, m_renderer, *view, root ? &root->view() : nullptr);
    const host::ShownPlacement at = view->transform().shown();
    const SDL_FRect area{at.centreX - at.width * 0.5f, at.centreY - at.height * 0.5f, at.width, at.height};
    if (m_sdl.SDL_RenderCopyExF(m_renderer, m_texture, nullptr, &area, at.degrees, nullptr, SDL_FLIP_NONE) !=
        0)
      return;
    m_sdl.SDL_RenderPresent(m_renderer);
  }

  // A texture of the canvas's size: 32-bit words of blue, green, red and
  // alpha bytes in memory order, drawn without blending (the stage is
  // opaque).
  bool ensureTexture(int32_t width, int32_t height) {
    if (m_texture && width == m_textureWidth && height == m_textureHeight) return true;
    if (m_texture) m_sdl.SDL_DestroyTexture(m_texture);
    m_texture = m_sdl.SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        width, height);
    if (!m_texture) return false;
    m_sdl.SDL_SetTextureBlendMode(m_texture, SDL_BLENDMODE_NONE);
    m_textureWidth = width;
    m_textureHeight = height;
    m_textureFresh = true;
    return true;
  }
  void fill(const SDL_Rect* area, uint8_t r, uint8_t g, uint8_t b) {
    m_sdl.SDL_SetRenderDrawColor(m_renderer, r, g, b, 255);
    m_sdl.SDL_RenderFillRect(m_renderer, area);
  }
  void drawLaunch(bool image) {
    int w = 0, h = 0;
    if (m_sdl.SDL_GetRendererOutputSize(m_renderer, &w, &h) != 0) return;
    fill(nullptr, 0x12, 0x1b, 0x3a);
    if (image) {
      const SDL_Rect horizon{0, h * 2 / 3, w, h / 90 + 1};
      fill(&horizon, 0xd9, 0xa4, 0x41);
      for (int step = 0; step < 8; ++step) {
        const int half = w / 10 - step * w / 120;
        const SDL_Rect disc{w / 2 - half, h / 3 - half / 2 + step * 2, 2 * half, half};
        fill(&disc, 0xf1, 0xe9, 0xd2);
      }
    }
    m_sdl.SDL_RenderPresent(m_renderer);
  }

  const platform::sdl::SdlLibrary& m_sdl;
  SDL_Window* m_window;
  SDL_Renderer* m_renderer;
  WindowedReport& m_report;
  host::HeadlessHostPlayer* m_player = nullptr;
  SDL_Texture* m_texture = nullptr;
  int32_t m_textureWidth = 0, m_textureHeight = 0;
  bool m_textureFresh = false;
};

// The further windows a script opens: an SDL window of each one's size,
// titled as the main one, showing its frames through a presenter of its
// own (which fills the window, drawn by SDL's software renderer so no GL
// context meets the engine's); a window's pointer events reach its list,
// and its close closes the script's window, whose list then goes with
// this window. Indexes are the player's order of the windows open.
class SdlFurtherWindows final : public host::WindowFrameSinks {
 public:
  SdlFurtherWindows(const platform::sdl::SdlLibrary& sdl, std::string title)
      : m_sdl(sdl), m_title(std::move(title)) {}
  ~SdlFurtherWindows() override {
    for (Shown& shown : m_windows) destroy(shown);
  }
  SdlFurtherWindows(const SdlFurtherWindows&) = delete;
  SdlFurtherWindows& operator=(const SdlFurtherWindows&) = delete;

  host::FrameSink* openWindowSink(int32_t width, int32_t height) override {
    SDL_Window* window = m_sdl.SDL_CreateWindow(m_title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                                SDL_WINDOWPOS_UNDEFINED, width, height, SDL_WINDOW_SHOWN);
    SDL_Renderer* renderer = window ? m_sdl.SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!renderer) {
      fprintf(stderr, "plumo: cannot open a further window: %s\n", m_sdl.SDL_GetError());
      if (window) m_sdl.SDL_DestroyWindow(window);
      return nullptr;
    }
    m_windows.push_back(
        {window, renderer, std::make_unique<SdlWindowPresenter>(m_sdl, window, renderer, m_counts)});
    return m_windows.back().presenter.get();
  }
  void closeWindowSink(host::FrameSink* sink) override {
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
      if (it->presenter.get() != sink) continue;
      destroy(*it);
      m_windows.erase(it);
      return;
    }
  }

  // The further window an event of the window is for (-1: none of them).
  int32_t indexOf(uint32_t windowId) const {
    for (size_t i = 0; i < m_windows.size(); ++i)
      if (windowId && m_sdl.SDL_GetWindowID(m_windows[i].window) == windowId) return int32_t(i);
    return -1;
  }
  // Takes an event of the window at the index: a press, a release or a
  // move of the pointer at its pixel, a close, an expose.
  void deliver(const SDL_Event& event, int32_t index, host::HeadlessHostPlayer& player) {
    using Kind = player::MouseEventKind;
    switch (event.type) {
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT) return;
        player.windowMouseInput(size_t(index),
                                event.type == SDL_MOUSEBUTTONDOWN ? Kind::kPress : Kind::kRelease,
                                event.button.x * 20, event.button.y * 20);
        return;
      case SDL_MOUSEMOTION:
        player.windowMouseInput(size_t(index), Kind::kMove, event.motion.x * 20, event.motion.y * 20);
        return;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) player.closeWindow(size_t(index));
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) m_windows[size_t(index)].presenter->repaint();
        return;
      default:
        return;
    }
  }
  size_t count() const { return m_windows.size(); }
  int32_t framesDrawn() const { return m_counts.framesDrawn; }

 private:
  struct Shown {
    SDL_Window* window;
    SDL_Renderer* renderer;
    std::unique_ptr<SdlWindowPresenter> presenter;
  };
  void destroy(Shown& shown) {
    shown.presenter.reset();
    m_sdl.SDL_DestroyRenderer(shown.renderer);
    m_sdl.SDL_DestroyWindow(shown.window);
  }

  const platform::sdl::SdlLibrary& m_sdl;
  std::string m_title;
  std::vector<Shown> m_windows;
  WindowedReport m_counts;  // the further windows' presentations
};

// The window an event is for (0: none named).
uint32_t windowIdOf(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return event.button.windowID;
    case SDL_MOUSEMOTION:
      return event.motion.windowID;
    case SDL_WINDOWEVENT:
      return event.window.windowID;
    default:
      return 0;
  }
}

// The movie's name for the window's title: its file's name without the
// extension, or the embedded movie's.
std::string movieName(const std::string& path) {
  if (path.empty()) return appmovie::kEmbeddedMovieName;
  std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return name.empty() ? appmovie::kEmbeddedMovieName : name;
}

// The video drivers a desktop may offer: X11 where DISPLAY names a
// server, Wayland where WAYLAND_DISPLAY names a compositor or the runtime
// folder may hold one. Left to itself SDL falls back on its offscreen
// driver where none answers and the program would play on with no
// window; a driver the environment names (SDL_VIDEODRIVER) is taken as
// given. Empty: no desktop to open a window on.
std::string desktopVideoDrivers() {
  if (const char* chosen = std::getenv("SDL_VIDEODRIVER"); chosen && *chosen) return chosen;
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  std::string drivers = set("DISPLAY") ? "x11" : "";
  if (set("WAYLAND_DISPLAY") || set("XDG_RUNTIME_DIR")) drivers += drivers.empty() ? "wayland" : ",wayland";
  return drivers;
}

// Where the drivers of desktopVideoDrivers looked for a display, for the
// refusal when none answers: the variables that named one, with their
// values, or the video driver the environment chose.
std::string displaysAsked() {
  const auto named = [](const char* name) -> std::string {
    const char* value = std::getenv(name);
    return value && *value ? std::string(name) + "=" + value : std::string();
  };
  if (std::string chosen = named("SDL_VIDEODRIVER"); !chosen.empty()) return "the video driver " + chosen;
  std::string where = named("DISPLAY");
  std::string wayland = named("WAYLAND_DISPLAY");
  if (wayland.empty() && !named("XDG_RUNTIME_DIR").empty())
    wayland = "the Wayland socket in " + named("XDG_RUNTIME_DIR");
  if (!wayland.empty()) where += (where.empty() ? "" : " or ") + wayland;
  return where;
}

// SDL's video on the drivers hinted. A display server busy with other
// clients may refuse a connection for a moment (the X library's connect
// then fails as if no server were there), so a failed start is tried
// again, briefly, before the window is given up.
bool initVideo(const platform::sdl::SdlLibrary& sdl) {
  for (int attempt = 0;; ++attempt) {
    if (sdl.SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
    if (attempt == 4) return false;
    sdl.SDL_Delay(50u << attempt);  // 750 ms in all
  }
}

}  // namespace

int32_t runWindowed(const plumohost::WindowedOptions& options, const std::vector<std::string>& arguments,
                    const shell::ZVAppDescriptor& descriptor,
                    std::optional<services::FileContainer> container, const std::string& applicationDirectory,
                    std::string* error, const std::function<void(int64_t)>& onPass, WindowedReport* report) {
  WindowedReport local;
  WindowedReport& seen = report ? *report : local;
  plumohost::RootMovie movie;
  if (!plumohost::prepareRootMovie(options.movie, nullptr, &movie, error)) return seen.status = 1;
  const std::string drivers = desktopVideoDrivers();
  if (drivers.empty()) {
    *error = "cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return seen.status = 1;
  }
  platform::sdl::SdlLibrary sdl;
  if (std::string why; !sdl.open(&why)) {
    *error = "cannot open a window: " + why;
    return seen.status = 1;
  }
  sdl.SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  if (!initVideo(sdl)) {
    *error = "cannot open a window: no display answers at " + displaysAsked() +
             " (SDL: " + sdl.SDL_GetError() + ")";
    return seen.status = 1;
  }
  const std::string title = descriptor.windowTitle(movieName(options.movie));
  SDL_Window* window = sdl.SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                            320, 480, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  // With the hardware engine the window shows the frames its OpenGL ES
  // context reads back, through SDL's software renderer and a window
  // surface SDL presents without GL: a GL context of SDL's own, current on
  // this thread, would keep the engine's EGL context from being made
  // current here (one GL library's context a thread).
  const int32_t engine = shell::ZVPlayerConfiguration::renderingEngineType(descriptor);
  if (engine == 2) sdl.SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Renderer* renderer =
      window ? sdl.SDL_CreateRenderer(window, -1, engine == 2 ? SDL_RENDERER_SOFTWARE : 0) : nullptr;
  const uint32_t wakeEvent = sdl.SDL_RegisterEvents(1);
  if (!window || !renderer || wakeEvent == uint32_t(-1)) {
    *error = std::string("cannot open a window: ") + sdl.SDL_GetError();
    if (renderer) sdl.SDL_DestroyRenderer(renderer);
    if (window) sdl.SDL_DestroyWindow(window);
    sdl.SDL_Quit();
    return seen.status = 1;
  }
  {
    SdlWindowPresenter presenter(sdl, window, renderer, seen);
    SdlFurtherWindows furtherWindows(sdl, title);  // outlives the player, whose lists it shows
    SdlRunLoopClock clock(sdl, wakeEvent);
    shell::RunLoop loop(clock);
    host::ShellLoop shellLoop{&loop, &clock, nullptr, nullptr, engine, &descriptor.info()};
    runtime::ShellRuntime application(runtime::Runtime::instance(), descriptor, std::move(container),
                                      std::move(movie), shellLoop, {}, nullptr);
    host::HeadlessHostPlayer* shown = nullptr;
    application.setBeforeLoad([&](host::HeadlessHostPlayer& player) {
      player.setFrameSink(&presenter);
      player.setWindowSinks(&furtherWindows);
      // The mix plays on the process's one audio device; without one the
      // movie plays silent.
      std::string soundError;
      if (auto device = platform::audio::SdlAudioOutput::open(sdl, &soundError))
        player.setSoundOutput(std::move(device));
      else fprintf(stderr, "plumo: no sound output: %s\n", soundError.c_str());
      // The screen the root view lays the stage out on is the window,
      // with no status bar of its own.
      int windowWidth = 0, windowHeight = 0;
      sdl.SDL_GetWindowSize(window, &windowWidth, &windowHeight);
      player.setRootViewSettings({descriptor.autoOrients(), descriptor.wantsLandscape(), float(windowWidth),
                                  float(windowHeight), 0});
      shown = seen.shown = &player;
      presenter.setPlayer(&player);
    });
    shell::ZVApplication shellApplication;
    shell::ZVAppController controller(shellApplication, loop, application, arguments, &presenter);
    shellLoop.frameTimer = &controller;
    shellLoop.wake = &controller;
    MirroredFinger mirroredFinger;  // Ctrl + drag: the desktop's second finger
    auto terminate = [&] {
      if (controller.applicationWillTerminate()) ++seen.terminations;
    };
    controller.applicationDidFinishLaunching(applicationDirectory, descriptor.initialWindowContent());
    controller.run([&] {
      for (const SDL_Event& event : clock.takeEvents()) {
        // A further window's pointer, close and expose are its own.
        if (const int32_t further = shown ? furtherWindows.indexOf(windowIdOf(event)) : -1; further >= 0) {
          furtherWindows.deliver(event, further, *shown);
          continue;
        }
        // Control+Alt with a digit turns the device.
        if (event.type == SDL_KEYDOWN && shown && shown->rootViewController()) {
          if (const int32_t orientation = deviceOrientationOfKey(event.key)) {
            shown->rootViewController()->deviceDidRotate(orientation);
            continue;
          }
        }
        // While the native text editor is bound, committed text, an input
        // method's composition and the editing keys go to it.
        if (host::TextEditController* editor = shown ? shown->textEditController() : nullptr) {
          if (deliverToTextEditor(event, *editor)) {
            ++seen.textEditEvents;
            continue;
          }
        }
        // The other keys reach the player as the input file's key records
        // do, through the platform player's queue; text the editor takes
        // through the window's text input is not typed twice.
        if (event.type == SDL_KEYDOWN && shown && shown->hostPlayer()) {
          host::KeyRecord key;
          if (playerKeyOfKey(event.key, &key)) {
            const host::TextEditController* editor = shown->textEditController();
            const bool typesText = key.charCode >= 32 && key.charCode != 127;
            if (!(typesText && editor && editor->editor().takesTextInput())) {
              shown->hostPlayer()->postKeyEvent(key);
              ++seen.keyEvents;
            }
            continue;
          }
        }
        // The pointer's events become the stage view's touches and
        // hovers, queued for the player's next tick.
        if (host::ZVStageView* view = shown ? shown->stageView() : nullptr) {
          host::ZVStandaloneViewController* root = shown->rootViewController();
          fitStageViewToWindow(sdl, window, renderer, *view, root ? &root->view() : nullptr);
          if (deliverToStageView(sdl, event, window, *view, &mirroredFinger, sdl.SDL_GetModState())) {
            const bool hover = event.type == SDL_WINDOWEVENT ||
                               (event.type == SDL_MOUSEMOTION && !(event.motion.state & SDL_BUTTON_LMASK));
            ++(hover ? seen.hoverEvents : seen.touchEvents);
            continue;
          }
        }
        if (event.type == SDL_QUIT) terminate();
        if (event.type != SDL_WINDOWEVENT) continue;
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            terminate();
            break;
          case SDL_WINDOWEVENT_EXPOSED:
            presenter.repaint();
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
          case SDL_WINDOWEVENT_MINIMIZED:
            ++seen.deactivations;
            controller.applicationWillResignActive();
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
          case SDL_WINDOWEVENT_RESTORED:
            ++seen.activations;
            controller.applicationDidBecomeActive();
            break;
          default:
            break;
        }
      }
      // The window is the root view's screen: a new size (the user's, or
      // one made before the root view was) lays the stage out into it.
      if (host::ZVStandaloneViewController* root = shown ? shown->rootViewController() : nullptr) {
        int width = 0, height = 0;
        sdl.SDL_GetWindowSize(window, &width, &height);
        root->setScreenSize(float(width), float(height));
      }
      // SDL's text input follows the editor: on exactly while a field is
      // bound, its rectangle over the editor's frame.
      if (host::TextEditController* editor = shown ? shown->textEditController() : nullptr) {
        const host::ZVStageView* view = shown->stageView();
        followTextEditor(sdl, *editor, view ? view->transform().windowScale() : 1.0f);
      }
      seen.furtherWindows = int32_t(furtherWindows.count());
      seen.furtherFramesDrawn = furtherWindows.framesDrawn();
      if (onPass) onPass(loop.passes());
      return application.loadError().empty() && !loop.stopped();
    });
    // The player may go with the termination: frames fill the window.
    presenter.setPlayer(nullptr);
    seen.shown = nullptr;
    if (!application.loadError().empty()) {
      *error = application.loadError();
      application.setStatus(1);
    }
    terminate();
    seen.status = application.exitCode();
    application.release();
    runtime::Runtime::tearDown();
  }
  sdl.SDL_DestroyRenderer(renderer);
  sdl.SDL_DestroyWindow(window);
  sdl.SDL_Quit();
  return seen.status;
}

}  // namespace plumosdl
