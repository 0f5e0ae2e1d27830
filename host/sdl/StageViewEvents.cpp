// The window's pointer events on the stage view. See StageViewEvents.h.
#include "host/sdl/StageViewEvents.h"

#include <span>

namespace plumosdl {

namespace {

// The three steps in a touch's life that this code reports; deliver turns each into the matching
// call on the view.
enum class Phase { kBegan, kMoved, kEnded };

// Wraps one sample as a span of length one, since the view's touch calls take spans. The span
// points at the caller's sample, often a temporary, so it is valid only while this call runs.
void deliver(host::ZVStageView& view, Phase phase, const host::TouchSample& touch) {
  const std::span<const host::TouchSample> one(&touch, 1);
  switch (phase) {
    case Phase::kBegan:
      view.touchesBegan(one);
      break;
    case Phase::kMoved:
      view.touchesMoved(one);
      break;
    case Phase::kEnded:
      view.touchesEnded(one);
      break;
  }
}

// A finger's point in window units: SDL gives it as a fraction of the window.
host::TouchSample fingerSample(const platform::sdl::SdlLibrary& sdl, const SDL_TouchFingerEvent& finger,
                               SDL_Window* window) {
  // Read anew for each finger event, so a resize between events is taken into account. At 800 by
  // 600, a finger at (0.25, 0.5) gives (200, 300).
  int width = 0, height = 0;
  sdl.SDL_GetWindowSize(window, &width, &height);
  return {int64_t(finger.fingerId), finger.x * float(width), finger.y * float(height), finger.timestamp};
}

}  // namespace

void fitStageViewToWindow(const platform::sdl::SdlLibrary& sdl, SDL_Window* window, SDL_Renderer* renderer,
                          host::ZVStageView& view, const host::ZVStandaloneView* root) {
  int width = 0, height = 0, pixelsWide = 0, pixelsHigh = 0;
  sdl.SDL_GetWindowSize(window, &width, &height);
  // SDL returns 0 on success. With no renderer, or when the query fails, the window's own size
  // stands in for the drawable's, which makes the scale 1.
  if (!renderer || sdl.SDL_GetRendererOutputSize(renderer, &pixelsWide, &pixelsHigh) != 0) {
    pixelsWide = width;
    pixelsHigh = height;
  }
  // A drawable 1600 wide on a window 800 wide gives 2. The test keeps a zero width from being
  // divided by.
  const float scale = width > 0 ? float(pixelsWide) / float(width) : 1.0f;
  view.setWindowScale(scale);
  if (!root) {
    view.setBounds(float(pixelsWide), float(pixelsHigh));
    return;
  }
  const host::ViewRect& frame = root->frame();
  // The bounds go to pixels, but the centre passed below stays in window units: at scale 2, bounds
  // of 320 by 480 become 640 by 960, while a frame at x 10 and 300 wide is centred at x 160.
  view.setBounds(root->bounds().width * scale, root->bounds().height * scale);
  view.setPlacement({frame.x + frame.width * 0.5f, frame.y + frame.height * 0.5f}, root->transform());
}

bool deliverToStageView(const platform::sdl::SdlLibrary& sdl, const SDL_Event& event, SDL_Window* window,
                        host::ZVStageView& view, MirroredFinger* mirror, SDL_Keymod mods) {
  // The mirrored finger of a pointer at (x, y): opposite it around the press.
  auto mirrored = [&](float x, float y, uint32_t time) {
    // Reflects the pointer through the press point: pressed at (100, 100) and now at (130, 90), it
    // gives (70, 110). It dereferences mirror, so call it only after a null check.
    return host::TouchSample{kMirroredTouchSource, 2 * mirror->pressX - x, 2 * mirror->pressY - y, time};
  };
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const SDL_MouseButtonEvent& button = event.button;
      if (button.which == SDL_TOUCH_MOUSEID || button.button != SDL_BUTTON_LEFT) return false;
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      const float x = float(button.x), y = float(button.y);
      deliver(view, down ? Phase::kBegan : Phase::kEnded, {host::kMouseTouchSource, x, y, button.timestamp});
      // Ctrl counts only at the press; letting go of it mid-drag keeps the second finger. The
      // press point must be stored before mirrored runs, and both touches then begin at that same
      // point.
      if (mirror && down && (mods & KMOD_CTRL) && !mirror->held) {
        *mirror = {true, x, y};
        deliver(view, Phase::kBegan, mirrored(x, y, button.timestamp));
      } else if (mirror && !down && mirror->held) {
        deliver(view, Phase::kEnded, mirrored(x, y, button.timestamp));
        // Cleared so that a later drag without Ctrl moves one touch only.
        mirror->held = false;
      }
      return true;
    }
    case SDL_MOUSEMOTION: {
      const SDL_MouseMotionEvent& motion = event.motion;
      if (motion.which == SDL_TOUCH_MOUSEID) return false;
      const float x = float(motion.x), y = float(motion.y);
      const host::TouchSample at{host::kMouseTouchSource, x, y, motion.timestamp};
      // Only the left button makes a drag; motion with just another button held is still a hover.
      if (motion.state & SDL_BUTTON_LMASK) {
        deliver(view, Phase::kMoved, at);
        if (mirror && mirror->held) deliver(view, Phase::kMoved, mirrored(x, y, motion.timestamp));
      } else {
        view.pointerHovered(at);
      }
      return true;
    }
    case SDL_WINDOWEVENT:
      // A pointer that leaves the window rolls out of what it was over.
      if (event.window.event != SDL_WINDOWEVENT_LEAVE) return false;
      // Window coordinates start at 0, so (-1, -1) lies outside the window.
      view.pointerHovered({host::kMouseTouchSource, -1.0f, -1.0f, event.window.timestamp});
      return true;
    case SDL_FINGERDOWN:
      deliver(view, Phase::kBegan, fingerSample(sdl, event.tfinger, window));
      return true;
    case SDL_FINGERMOTION:
      deliver(view, Phase::kMoved, fingerSample(sdl, event.tfinger, window));
      return true;
    case SDL_FINGERUP:
      deliver(view, Phase::kEnded, fingerSample(sdl, event.tfinger, window));
      return true;
    default:
      return false;
  }
}

}  // namespace plumosdl
