// The display context's defaults: the size check, the full-screen layout,
// the render target's pending and current state and the in-memory canvases;
// the GPU resources' list. See DisplayContext.h.
#include "player/display/DisplayContext.h"

#include <cmath>

#include "render/raster/PixelFormats.h"

namespace player {

render::Canvas* DisplayContext::createMemoryCanvas(int32_t width, int32_t height, int32_t format) {
  const int32_t bytes = render::pixelFormatBytes(format);
  // A format for which pixelFormatBytes gives no positive byte count is refused here, before any
  // canvas is allocated.
  if (width <= 0 || height <= 0 || bytes <= 0) return nullptr;
  return new render::MemoryCanvas(width, height, format, bytes);
}

bool DisplayContext::sizeDiffers(CanvasSize size) {
  render::Canvas* main = canvas();
  // With no main canvas every size counts as different, even 0 by 0.
  if (!main) return true;
  return size.width != main->width() || size.height != main->height();
}

// Worked example: an 800x600 stage on a 1920x1080 screen gives sx 2.4 and sy 1.8, so the height is
// filled. The width becomes 1.8 * 800 = 1440 and left is (1920 - 1440) / 2 = 240, so destRect
// spans x 240 to 1680, and the two bars cover x 0 to 240 and 1680 to 1920.
int32_t DisplayContext::computeLayout(SRECT* sourceRect, SRECT* destRect, SRECT* bars,
                                      CanvasSize* screenSize) {
  render::Canvas* main = canvas();
  if (!m_view || !m_view->isFullScreen()) {
    const int32_t w = main ? main->width() : 0, h = main ? main->height() : 0;
    *sourceRect = *destRect = {0, w, 0, h};
    if (screenSize) *screenSize = {w, h};
    return 0;
  }
  const CanvasSize screen = m_view->screenSize();
  const int32_t w = screen.width, h = screen.height;
  if (screenSize) *screenSize = screen;
  const SRECT stage = m_view->fullScreenSourceRect();
  const int32_t sw = stage.xmax - stage.xmin, sh = stage.ymax - stage.ymin;
  // An unset or empty stage rectangle maps the screen onto itself without bars; leaving here also
  // keeps the divisions below from dividing by zero.
  if (stage.xmin == kEmptyCoord || sw <= 0 || sh <= 0) {
    *sourceRect = *destRect = {0, w, 0, h};
    return 0;
  }
  *sourceRect = {0, sw, 0, sh};
  const float sx = float(w) / float(sw), sy = float(h) / float(sh);
  // The smaller scale wins, so the whole stage fits and the space left over lies along the other
  // direction.
  const bool fillsWidth = sx < sy;
  if (fillsWidth) {
    const int32_t s = int32_t(std::lround(sx * float(sh)));
    // An odd remainder leaves its extra pixel after the stage: 5 spare rows put 2 above and 3
    // below.
    const int32_t top = (h - s) / 2;
    *destRect = {0, w, top, top + s};
  } else {
    const int32_t s = int32_t(std::lround(sy * float(sw)));
    const int32_t left = (w - s) / 2;
    *destRect = {left, left + s, 0, h};
  }
  if (!bars) return 0;
  const SRECT& d = *destRect;
  const SRECT bands[2] = {
      fillsWidth ? SRECT{d.xmin, d.xmax, 0, d.ymin} : SRECT{0, d.xmin, d.ymin, d.ymax},
      fillsWidth ? SRECT{d.xmin, d.xmax, d.ymax, h} : SRECT{d.xmax, w, d.ymin, d.ymax},
  };
  int32_t count = 0;
  // Empty bands are skipped and the rest packed from bars[0], so with a single spare row the band
  // below the stage is the first entry.
  for (const SRECT& band : bands)
    if (band.xmin < band.xmax && band.ymin < band.ymax) bars[count++] = band;
  return count;
}

void DisplayContext::setRenderTarget(IGPUCompositing* target, int32_t antialiasFactor, const SRECT* clip) {
  m_pendingTarget = target;
  m_pendingAaFactor = antialiasFactor;
  m_pendingClipValid = clip != nullptr;
  if (clip) m_pendingClip = *clip;
}

void DisplayContext::applyRenderTarget(bool force) {
  // Coordinates count only while both clips are valid; an invalid clip still holds old numbers,
  // which must not cause another bind.
  const bool sameClip =
      m_pendingClipValid == m_currentClipValid &&
      (!m_pendingClipValid ||
       (m_pendingClip.xmin == m_currentClip.xmin && m_pendingClip.xmax == m_currentClip.xmax &&
        m_pendingClip.ymin == m_currentClip.ymin && m_pendingClip.ymax == m_currentClip.ymax));
  if (!force && m_pendingTarget == m_currentTarget && m_pendingAaFactor == m_currentAaFactor && sameClip)
    return;
  m_currentTarget = m_pendingTarget;
  m_currentAaFactor = m_pendingAaFactor;
  m_currentClip = m_pendingClip;
  m_currentClipValid = m_pendingClipValid;
  // A null target becomes current without any bind call.
  if (m_currentTarget)
    m_currentTarget->bindAsTarget(m_currentAaFactor, m_currentClipValid ? &m_currentClip : nullptr);
}

void DisplayContext::forgetTarget(const IGPUCompositing* target) {
  if (!target) return;
  if (m_currentTarget == target) m_currentTarget = nullptr;
  if (m_pendingTarget == target) m_pendingTarget = nullptr;
}

GPUResource::GPUResource(GPUResourceManager* manager) : m_manager(manager) {
  if (!manager) return;
  m_next = manager->m_head;
  if (m_next) m_next->m_previous = this;
  manager->m_head = this;
  if (!manager->m_tail) manager->m_tail = this;
}

GPUResource::~GPUResource() {
  if (m_previous) m_previous->m_next = m_next;
  if (m_next) m_next->m_previous = m_previous;
  // The manager is null here when it was destroyed first or never given.
  if (!m_manager) return;
  if (m_manager->m_head == this) m_manager->m_head = m_next;
  if (m_manager->m_tail == this) m_manager->m_tail = m_previous;
}

GPUResourceManager::~GPUResourceManager() {
  for (GPUResource* r = m_head; r;) {
    // The successor is read before the links are cleared, or the walk would stop at the first
    // resource.
    GPUResource* next = r->m_next;
    r->m_next = r->m_previous = nullptr;
    r->m_manager = nullptr;
    r = next;
  }
}

void GPUResourceManager::releaseAll() {
  // The link is read after release returns, so a release must not destroy its own resource.
  for (GPUResource* r = m_head; r; r = r->m_next) r->release();
}

bool GPUResourceManager::restoreAll() {
  for (GPUResource* r = m_head; r; r = r->m_next)
    if (!r->restore()) return false;
  return true;
}

int64_t GPUResourceManager::totalSize() const {
  int64_t total = 0;
  for (const GPUResource* r = m_head; r; r = r->m_next) total += r->size();
  return total;
}

}  // namespace player
