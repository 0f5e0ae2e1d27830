// The device screen's records and the host's window platform.
#include "host/shell/PlatformScreenManager.h"

#include <algorithm>

#include "player/core/CorePlayer.h"

namespace shell {

// Since y counts upwards, the status bar comes off ymax and ymin stays 0: a height of 480 with a
// bar of 20 shown gives visible bounds from 0 to 460.
PlatformScreen::PlatformScreen(const coreplayer::DeviceScreenProfile& profile)
    : m_bounds{0, profile.width, 0, profile.height},
      m_visibleBounds{0, profile.width, 0,
                      profile.height - (profile.statusBarHidden ? 0 : profile.statusBarHeight)} {}

coreplayer::ScreenList PlatformScreenManager::screens() {
  coreplayer::ScreenList list;
  list.push_back(mainScreen());
  return list;
}

std::unique_ptr<coreplayer::Screen> PlatformScreenManager::mainScreen() {
  // Each call makes a new record from the profile as it stands now; records handed out earlier
  // keep their old bounds.
  return std::make_unique<PlatformScreen>(m_profile);
}

coreplayer::ScreenList PlatformScreenManager::screensForRectangle(const coreplayer::WindowRect& rect) {
  coreplayer::ScreenList list;
  std::unique_ptr<coreplayer::Screen> screen = mainScreen();
  const coreplayer::WindowRect bounds = screen->bounds();
  // Strict comparisons leave out rectangles that only touch: on a screen 320 wide, one starting at
  // x 320 gives 320 < 320 and shares nothing. The full bounds count, status bar included.
  const bool shares = rect.xmin < rect.xmax && rect.ymin < rect.ymax &&
                      std::max(rect.xmin, bounds.xmin) < std::min(rect.xmax, bounds.xmax) &&
                      std::max(rect.ymin, bounds.ymin) < std::min(rect.ymax, bounds.ymax);
  if (shares) list.push_back(std::move(screen));
  return list;
}

std::unique_ptr<coreplayer::ScreenManager> ZVWindowPlatform::createScreenManager() {
  // The manager keeps a reference to this profile, so it must not outlive the platform.
  return std::make_unique<PlatformScreenManager>(m_host.screen);
}

coreplayer::Window* ZVWindowPlatform::newWindow(CorePlayer& player, player::StageView* view,
                                                coreplayer::Window::ClosedCallback closed) {
  return new (player.collector()) ZVWindow(&player, view, closed, m_host);
}

void ZVWindowPlatform::applyKeepAwake(bool keepAwake) {
  m_host.systemWindow.setScreenSaverEnabled(true);
  if (keepAwake) m_host.systemWindow.setScreenSaverEnabled(false);
}

}  // namespace shell
