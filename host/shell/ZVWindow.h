// The host's window: ZVWindow, the one window this platform shows, which
// attaches to the host's system window instead of making one, reports the
// device screen's application frame as its bounds and ignores every move,
// resize, retitle, minimise and maximise; WindowIdleClose, which performs
// a requested close from the next pass of the run loop inside a core entry
// of its own, so the script sees "closing" and then "close"; and the host
// side they call: SystemWindow (a host interface; SDL2 shows, raises and
// focuses the real one and switches its screen saver) and
// ApplicationTeardown, the run-once teardown that the application's exit
// and the host's termination share.
//
// Invariants: a window closes once (a second request changes nothing); the
// posted close holds the closer, never the window, and the window's
// destructor cuts the closer loose, so a window destroyed before the pass
// is not touched.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/shell/ZVUtilities.h"
#include "player/window/ScreenManager.h"
#include "player/window/Window.h"

namespace shell {

// The host's system window.
class SystemWindow {
 public:
  virtual ~SystemWindow() = default;
  // Shown, raised and given the input focus.
  virtual void makeKeyAndVisible() = 0;
  virtual bool isKeyWindow() = 0;
  // The display's screen saver (off while the application keeps awake).
  virtual void setScreenSaverEnabled(bool enabled) = 0;
};

// The one teardown of the application: the first of the application's exit
// and the host's termination runs it with its code, later ones do nothing.
// During a termination the host's closes run at once, inside the request.
class ApplicationTeardown {
 public:
  explicit ApplicationTeardown(std::function<void(int32_t code)> teardown)
      : m_teardown(std::move(teardown)) {}
  // True when this call ran the teardown.
  bool run(int32_t code);
  bool done() const { return m_done; }
  // The host is terminating the application; the teardown follows.
  void beginSystemExit() { m_systemExit = true; }
  bool inSystemInitiatedExitSequence() const { return m_systemExit; }

 private:
  std::function<void(int32_t)> m_teardown;
  bool m_done = false;
  bool m_systemExit = false;
};

class ZVWindow;

// The windows of one platform that are still alive, in the order they were
// made, and the hook their closes call once a window has closed (the
// runtime's window-closed handling, which may finish an exit).
class WindowRegistry {
 public:
  void add(ZVWindow* window) { m_windows.push_back(window); }
  void remove(ZVWindow* window) { std::erase(m_windows, window); }
  const std::vector<ZVWindow*>& windows() const { return m_windows; }
  std::function<void()> closedHook;

 private:
  std::vector<ZVWindow*> m_windows;
};

// Performs one window's close. Plain pointer to its window, cleared by the
// window's destructor.
class WindowIdleClose {
 public:
  explicit WindowIdleClose(ZVWindow* window) : m_window(window) {}
  void setWindow(ZVWindow* window) { m_window = window; }
  // From the run loop, outside any core entry: nothing without a window;
  // the player's abort handler instead when its heap is aborting; else, in
  // a core entry, "closing" on the script window and the window's closed.
  void close();

 private:
  ZVWindow* m_window;
};

// What a ZVWindow reaches on the host.
struct WindowHost {
  SystemWindow& systemWindow;
  RunLoopTimers& timers;
  const ApplicationTeardown& teardown;
  coreplayer::DeviceScreenProfile screen;
  WindowRegistry* registry = nullptr;  // none: the window is listed nowhere
};

class ZVWindow : public coreplayer::Window {
 public:
  ZVWindow(CorePlayer* player, player::StageView* view, ClosedCallback closed, const WindowHost& host);
  ~ZVWindow() override;

  void close() override;
  bool isClosed() override { return m_closed; }
  void activate() override;
  bool isActive() override { return m_attached && m_host.systemWindow.isKeyWindow(); }
  std::u16string title() override { return u"NULL"; }
  void setTitle(std::u16string_view) override {}
  coreplayer::WindowSize minSize() override { return {0.0, 0.0}; }
  void setMinSize(coreplayer::WindowSize) override {}
  // The device screen's size.
  coreplayer::WindowSize maxSize() override;
  void setMaxSize(coreplayer::WindowSize) override {}
  // The application frame: {0, width, 0, height - status bar} in pixels.
  coreplayer::WindowRect bounds() override;
  void setBounds(const coreplayer::WindowRect&) override {}
  void attach(const coreplayer::WindowInitOptions& options) override;
  void setHidden(bool hidden) override { m_hidden = hidden; }
  void closed() override;
  void show() override;
  // Show's twin: hides the window unless it is to stay hidden anyway.
  void hide();

  bool isClosing() const { return m_closing; }

 private:
  WindowHost m_host;
  std::shared_ptr<WindowIdleClose> m_closer;
  bool m_attached = false;  // joined to the system window
  bool m_closed = false;
  bool m_closing = false;
  bool m_hidden = false;
};

}  // namespace shell
