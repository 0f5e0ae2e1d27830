// The bracket of a device-text drawing pass. See DeviceTextCanvasScope.h.
#include "host/display/DeviceTextCanvasScope.h"

namespace host {

DeviceTextCanvasScope::DeviceTextCanvasScope(ZVCanvas& canvas, const player::SRECT* clip)
    : m_canvas(canvas), m_clip(clip ? *clip : player::SRECT{0, canvas.width(), 0, canvas.height()}) {
  if (CanvasContext2D* context = canvas.context2D()) {
    m_saved = context->state();
    // The rectangle in the context's bottom-left space.
    const double height = canvas.height();
    context->clipToRect(m_clip.xmin, height - m_clip.ymax, double(m_clip.xmax) - m_clip.xmin,
                        double(m_clip.ymax) - m_clip.ymin);
  }
  m_context.canvas = &canvas;
  m_context.clipRect = &m_clip;
}

void DeviceTextCanvasScope::close() {
  if (!m_open) return;
  m_open = false;
  if (m_saved)
    if (CanvasContext2D* context = m_canvas.context2D()) context->setState(*m_saved);
}

}  // namespace host
