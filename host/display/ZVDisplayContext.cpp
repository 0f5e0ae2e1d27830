// The 2D display contexts. See ZVDisplayContext.h.
#include "host/display/ZVDisplayContext.h"

#include <algorithm>
#include <utility>

namespace host {

// Makes software canvases whose ownership passes to the caller, and runs the main canvas from
// redraw to sink. Areas gathered by requestPresent wait in a small array until present hands them
// over with the locked canvas and starts a new count. The device text scope works on the main
// canvas, so whatever replaces that canvas or drops its context ends the scope first.
render::Canvas* ZVDisplayContext::createCanvas(int32_t width, int32_t height, int32_t pixelFormat,
                                               uint32_t flags) {
  if (!(flags & render::kCanvasSoftware)) return nullptr;
  auto canvas = std::make_unique<ZVCoreGraphicsCanvas>(view(), width, height, pixelFormat, int32_t(flags));
  if (!canvas->createBitmap()) return nullptr;
  return canvas.release();
}

ZVCoreGraphicsDisplayContext::ZVCoreGraphicsDisplayContext(player::DisplayView* view, int32_t width,
                                                           int32_t height, int32_t pixelFormat,
                                                           FrameSink* sink)
    : ZVDisplayContext(view),
      m_mainCanvas(std::make_unique<ZVCoreGraphicsCanvas>(view, width, height, pixelFormat,
                                                          render::kMain2DCanvasFlags)),
      m_sink(sink) {}

bool ZVCoreGraphicsDisplayContext::resize(player::CanvasSize size) {
  // Read before the old canvas goes, since the format is kept only there.
  const int32_t format = m_mainCanvas->formatCode();
  m_deviceText.reset();
  m_mainCanvas.reset();
  m_mainCanvas = std::make_unique<ZVCoreGraphicsCanvas>(view(), size.width, size.height, format,
                                                        render::kMain2DCanvasFlags);
  return m_mainCanvas->createBitmap();
}

void keepPresentedArea(player::SRECT (&areas)[4], int32_t& count, const player::SRECT& area) {
  if (count < 4) {
    areas[count++] = area;
    return;
  }
  player::rectUnion(areas[3], area, &areas[3]);
}

void ZVCoreGraphicsDisplayContext::requestPresent(const player::SRECT* region, uint8_t) {
  if (region) keepPresentedArea(m_rects, m_count, *region);
}

void ZVCoreGraphicsDisplayContext::present(const player::SRECT*, uint8_t) {
  // The count is cleared before the early return, so areas are dropped, not carried over, when
  // there is no sink or the lock fails.
  const int32_t count = std::exchange(m_count, 0);
  if (!m_sink || !m_mainCanvas->lockBits()) return;
  // The sink gets m_rects itself, which later requests overwrite; it must copy what it needs
  // afterwards.
  m_sink->presentFrame(*m_mainCanvas, m_rects, count);
  m_mainCanvas->unlockBits();
}

void ZVCoreGraphicsDisplayContext::beginDeviceText(const player::SRECT& pixelRect) {
  // A pass that ended without its end (a quit unwinding it) is closed first:
  // emplace ends the scope it holds.
  m_deviceText.emplace(*m_mainCanvas, &pixelRect);
}

void ZVCoreGraphicsDisplayContext::releaseResources() {
  m_deviceText.reset();
  m_mainCanvas->releaseBitmapContext();
}

// The new block starts filled with 0xFF, so the earlier picture is gone and must be redrawn.
bool ZVCoreGraphicsDisplayContext::restoreResources() { return m_mainCanvas->createBitmap(); }

}  // namespace host
