// The device's screens as the Screen class sees them: coreplayer::Screen
// (its bounds, the visible part and the colour depth) and ScreenManager,
// which answers the screen list, the main screen and the screens a
// rectangle touches. Rectangles are whole pixels {xmin, xmax, ymin, ymax}
// with y counted upwards from the main screen's bottom edge.
//
// Invariant: every answer is made anew from the platform's state at the
// call; the caller owns what it is given.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "player/window/Window.h"

namespace coreplayer {

class Screen {
 public:
  virtual ~Screen() = default;
  virtual WindowRect bounds() = 0;
  virtual WindowRect visibleBounds() = 0;
  virtual int32_t colorDepth() = 0;
};

using ScreenList = std::vector<std::unique_ptr<Screen>>;

class ScreenManager {
 public:
  virtual ~ScreenManager() = default;
  virtual ScreenList screens() = 0;
  // Null when the platform has no answer.
  virtual std::unique_ptr<Screen> mainScreen() = 0;
  virtual ScreenList screensForRectangle(const WindowRect& rect) = 0;
};

// The screen a device presents, in points: the host reads it for its screen
// manager and for the capabilities' screen size, never a desktop monitor.
struct DeviceScreenProfile {
  int32_t width = 320;
  int32_t height = 480;
  double scale = 1.0;
  int32_t statusBarHeight = 20;  // at the top edge
  bool statusBarHidden = false;
};

}  // namespace coreplayer
