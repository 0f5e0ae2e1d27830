// StageView: what the stage asks of the host view that shows a display
// list: its display state (full screen, with or without keyboard
// interaction), the screen it would fill, the size of its content area and
// the scale between that area and the stage, a resize of the content, and
// the interface orientation. The player reaches a list's view through its
// display-list service (PlayerDisplayLists::stageView); a list without one
// is shown by nothing, and the stage then answers as a normal window of
// zero size in the default orientation.
//
// Invariant: main thread only; no operation runs script, and each only
// records or applies what it is told (the host decides what a change shows).
#pragma once

#include <cstdint>

namespace player {

// The interface orientations, as the stage names them.
enum class StageOrientation : uint8_t { kDefault, kUpsideDown, kRotatedLeft, kRotatedRight, kUnknown };

class StageView {
 public:
  virtual ~StageView() = default;

  // ---- display state ----
  virtual bool isFullScreen() = 0;
  // Full screen with the keyboard working (only read while full screen).
  virtual bool isFullScreenInteractive() = 0;
  virtual void setFullScreen(bool fullScreen, bool interactive) = 0;
  // The screen the view would fill in full screen, in pixels.
  virtual uint32_t screenWidth() = 0;
  virtual uint32_t screenHeight() = 0;

  // ---- content area ----
  // The view's content area in pixels and the factor from stage pixels to
  // content pixels.
  virtual int32_t contentWidth() = 0;
  virtual int32_t contentHeight() = 0;
  virtual float scaleFactor() = 0;
  // Resizes the content area to the stage size in pixels.
  virtual void resizeContent(int32_t width, int32_t height) = 0;

  // ---- orientation ----
  virtual StageOrientation orientation() = 0;
  // Applies an interface orientation; kUnknown stands for a name the view
  // does not know.
  virtual void setOrientation(StageOrientation orientation) = 0;
  // The device's physical orientation (face up and face down: kDefault).
  virtual StageOrientation deviceOrientation() = 0;
  virtual bool autoOrients() = 0;
};

}  // namespace player
