// The host's screens: PlatformScreenManager reports the one screen of the
// device-screen profile (never a desktop monitor) as PlatformScreen
// records, and ZVWindowPlatform is the platform a player's application
// natives ask for screens, windows, the keep-awake switch and the exit.
//
// Invariant: rectangles are whole pixels {xmin, xmax, ymin, ymax} with y
// counted upwards from the screen's bottom edge; the status bar, unless
// hidden, takes the top of the screen out of the visible bounds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "host/shell/ZVWindow.h"
#include "player/window/ScreenManager.h"
#include "player/window/WindowPlatform.h"

namespace shell {

class PlatformScreen final : public coreplayer::Screen {
 public:
  explicit PlatformScreen(const coreplayer::DeviceScreenProfile& profile);
  coreplayer::WindowRect bounds() override { return m_bounds; }
  coreplayer::WindowRect visibleBounds() override { return m_visibleBounds; }
  int32_t colorDepth() override { return 32; }

 private:
  coreplayer::WindowRect m_bounds;
  coreplayer::WindowRect m_visibleBounds;
};

class PlatformScreenManager final : public coreplayer::ScreenManager {
 public:
  explicit PlatformScreenManager(const coreplayer::DeviceScreenProfile& profile) : m_profile(profile) {}
  coreplayer::ScreenList screens() override;
  std::unique_ptr<coreplayer::Screen> mainScreen() override;
  // The main screen when the rectangle shares an area with it (an empty
  // rectangle shares none).
  coreplayer::ScreenList screensForRectangle(const coreplayer::WindowRect& rect) override;

 private:
  const coreplayer::DeviceScreenProfile& m_profile;
};

class ZVWindowPlatform final : public coreplayer::WindowPlatform {
 public:
  // The host keeps what it hands in alive as long as the platform.
  ZVWindowPlatform(SystemWindow& systemWindow, RunLoopTimers& timers, ApplicationTeardown& teardown,
                   const coreplayer::DeviceScreenProfile& screen = {})
      : m_host{systemWindow, timers, teardown, screen, &m_registry}, m_teardown(teardown) {}

  std::unique_ptr<coreplayer::ScreenManager> createScreenManager() override;
  coreplayer::Window* newWindow(CorePlayer& player, player::StageView* view,
                                coreplayer::Window::ClosedCallback closed) override;
  // The runtime's exit routine when one is set (it closes the windows
  // first); else straight through the shared teardown: nothing once it has
  // run.
  void runtimeExit(int32_t code) override {
    if (m_exitRoutine) m_exitRoutine(code);
    else m_teardown.run(code);
  }
  void setExitRoutine(std::function<void(int32_t)> routine) { m_exitRoutine = std::move(routine); }
  // The windows made and still alive, and the hook a closed one calls.
  WindowRegistry& registry() { return m_registry; }
  coreplayer::DeviceScreenProfile& screen() { return m_host.screen; }
  const WindowHost& host() const { return m_host; }

 protected:
  // Keep-awake switches the screen saver on and then off; normal on.
  void applyKeepAwake(bool keepAwake) override;

 private:
  WindowRegistry m_registry;
  WindowHost m_host;
  ApplicationTeardown& m_teardown;
  std::function<void(int32_t)> m_exitRoutine;
};

}  // namespace shell
