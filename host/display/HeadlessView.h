// The view of the host's player: it updates the screen from its display
// list through a 2D display context (ZVDisplayContext.h), which presents
// each redraw to a frame sink. The view's stage operations record what the
// stage asks (full screen, a content size, an orientation) for the host and
// its tests to read; its screen is the one the host configures.
//
// Invariant: the context's update rectangles are the ones the display list
// collected for the redraw that presents them.
#pragma once

#include <cstdint>

#include "host/display/ZVDisplayContext.h"
#include "player/core/StageView.h"
#include "player/display/DisplayList.h"

namespace host {

// What runs at the start of each redraw of a view, before anything is
// collected or drawn: the stage's render event.
class RenderEventSource {
 public:
  virtual ~RenderEventSource() = default;
  virtual void dispatchRenderEvent(player::DisplayList& list) = 0;
};

class View final : public player::StageView {
 public:
  // Binds the context to the list (the list's root target takes its
  // canvas); the screen is width x height pixels.
  View(player::DisplayList* list, ZVCoreGraphicsDisplayContext* context, uint32_t screenWidth = 0,
       uint32_t screenHeight = 0);
  // Lets the stage dispatch its render event (the source's, when one is
  // given), then collects what changed and renders it; the number of
  // rectangles drawn.
  int32_t updateScreen();
  // The render event's source (none: no render event); it outlives the view.
  void setRenderEventSource(RenderEventSource* source) { m_renderEvents = source; }

  // ---- the stage's operations: recorded ----
  bool isFullScreen() override { return m_fullScreen; }
  bool isFullScreenInteractive() override { return m_interactive; }
  void setFullScreen(bool fullScreen, bool interactive) override;
  uint32_t screenWidth() override { return m_screenWidth; }
  uint32_t screenHeight() override { return m_screenHeight; }
  // The canvas until a resize names another size; the scale is 1.
  int32_t contentWidth() override { return m_contentWidth; }
  int32_t contentHeight() override { return m_contentHeight; }
  float scaleFactor() override { return 1.0f; }
  void resizeContent(int32_t width, int32_t height) override;
  player::StageOrientation orientation() override { return m_orientation; }
  void setOrientation(player::StageOrientation orientation) override { m_orientation = orientation; }
  // The device lies still in its default orientation and does not rotate
  // the interface by itself.
  player::StageOrientation deviceOrientation() override { return player::StageOrientation::kDefault; }
  bool autoOrients() override { return false; }

 private:
  player::DisplayList* m_list;
  ZVCoreGraphicsDisplayContext* m_context;
  RenderEventSource* m_renderEvents = nullptr;
  uint32_t m_screenWidth, m_screenHeight;
  int32_t m_contentWidth, m_contentHeight;
  bool m_fullScreen = false;
  bool m_interactive = false;
  player::StageOrientation m_orientation = player::StageOrientation::kDefault;
};

}  // namespace host
