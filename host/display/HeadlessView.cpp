// The view's screen update. See HeadlessView.h.
#include "host/display/HeadlessView.h"

namespace host {

// The content size starts as the canvas's, so the context needs its canvas before a view is made
// on it.
View::View(player::DisplayList* list, ZVCoreGraphicsDisplayContext* context, uint32_t screenWidth,
           uint32_t screenHeight)
    : m_list(list),
      m_context(context),
      m_screenWidth(screenWidth),
      m_screenHeight(screenHeight),
      m_contentWidth(context->canvas()->width()),
      m_contentHeight(context->canvas()->height()) {
  m_list->setDisplayContext(context);
}

void View::setFullScreen(bool fullScreen, bool interactive) {
  m_fullScreen = fullScreen;
  // Interaction is recorded only along with full screen: (false, true) leaves both flags false.
  m_interactive = fullScreen && interactive;
}

void View::resizeContent(int32_t width, int32_t height) {
  m_contentWidth = width;
  m_contentHeight = height;
}

int32_t View::updateScreen() {
  m_list->clearViewRects();
  // The render listeners' changes are drawn in this same redraw.
  if (m_renderEvents) m_renderEvents->dispatchRenderEvent(*m_list);
  player::SRECT rects[4];
  const int32_t count = m_list->collectDirtyRects(rects);
  // The context gets this redraw's rectangles before anything is rendered; set later, the drawing
  // would be presented with those of the redraw before.
  m_context->setUpdateRects(rects, count);
  m_list->renderDirtyRegions();
  return count;
}

}  // namespace host
