// WindowPlatform: what the application natives ask of the platform (the
// screen manager, new windows, the keep-awake switch, the runtime's exit,
// the idle clock), handed to a player among its seams. This base is the
// null platform: no screens, no windows, the keep-awake flag kept but
// applied to nothing, an exit that does nothing, no idle clock. The host
// shell's ZVWindowPlatform is the real one.
//
// Invariant: main thread only; the keep-awake flag is the player's, read
// back as it was last set whatever the platform did with it.
#pragma once

#include <cstdint>
#include <memory>

#include "player/window/ScreenManager.h"
#include "player/window/Window.h"

namespace coreplayer {

class WindowPlatform {
 public:
  virtual ~WindowPlatform() = default;

  // Made once by the Screen class object, which keeps it; null: no screens.
  virtual std::unique_ptr<ScreenManager> createScreenManager() { return nullptr; }
  // A new platform window for the player's view (null: none); the caller
  // stores it counted.
  virtual Window* newWindow(CorePlayer&, player::StageView*, Window::ClosedCallback) { return nullptr; }

  bool keepAwake() const { return m_keepAwake; }
  void setKeepAwake(bool keepAwake) {
    m_keepAwake = keepAwake;
    applyKeepAwake(keepAwake);
  }

  // The runtime's exit routine with the code (NativeApplication.exit
  // without a window manager).
  virtual void runtimeExit(int32_t /*code*/) {}

  // Whole seconds since the user last gave the system input, as the
  // platform's idle clock counts them; -1 where it keeps none (this
  // platform), so the application's presence events never say idle.
  virtual int32_t secondsSinceUserInput() { return -1; }

 protected:
  virtual void applyKeepAwake(bool /*keepAwake*/) {}

 private:
  bool m_keepAwake = false;
};

}  // namespace coreplayer
