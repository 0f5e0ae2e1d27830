// The headless display context and the view's screen update. See
// HeadlessView.h.
#include "host/display/HeadlessView.h"

#include <algorithm>

#include "render/raster/PixelFormats.h"

namespace host {

HeadlessDisplayContext::HeadlessDisplayContext(int32_t width, int32_t height, FrameSink* sink)
    : m_canvas(width, height, render::kFormat32Premultiplied, 4), m_sink(sink) {}

void HeadlessDisplayContext::setUpdateRects(const player::SRECT* rects, int32_t count) {
  m_count = std::clamp(count, 0, 4);
  std::copy(rects, rects + m_count, m_rects);
}

void HeadlessDisplayContext::present() {
  if (m_sink) m_sink->presentFrame(m_canvas, m_rects, m_count);
  m_count = 0;
}

View::View(player::DisplayList* list, HeadlessDisplayContext* context, uint32_t screenWidth,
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
  m_context->setUpdateRects(rects, count);
  m_list->renderDirtyRegions();
  return count;
}

}  // namespace host
