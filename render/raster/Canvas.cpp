// The canvas base: its serial, its nested bits lock, clear, and the cache
// entry and attachment that go with it. See Canvas.h.
#include "render/raster/Canvas.h"

#include <algorithm>
#include <cstring>

#include "render/bitmap/BitmapCacheItem.h"

namespace render {

namespace {

// Serials are unique within the process; the first canvas gets 0.
std::atomic<int32_t> nextCanvasSerial{0};

}  // namespace

int32_t canvasBitsPerPixel(int32_t format) {
  static constexpr int32_t kBits[] = {1, 2, 4, 8, 16, 16, 24, 32, 32, 32, 32};
  return format >= 0 && format < int32_t(std::size(kBits)) ? kBits[format] : 0;
}

// Holds the canvas's spin lock for one step of the lock; never across drawing.
class Canvas::SpinGuard {
 public:
  explicit SpinGuard(std::atomic_flag& flag) : m_flag(flag) {
    while (m_flag.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~SpinGuard() { m_flag.clear(std::memory_order_release); }
  SpinGuard(const SpinGuard&) = delete;
  SpinGuard& operator=(const SpinGuard&) = delete;

 private:
  std::atomic_flag& m_flag;
};

Canvas::Canvas(int32_t flags) : m_serial(nextCanvasSerial.fetch_add(1)), m_flags(flags) {}

Canvas::~Canvas() { delete cacheItem; }

bool Canvas::lockBits(const player::SRECT* rect) {
  SpinGuard guard(m_spin);
  if (m_lockCount != 0) {
    ++m_lockCount;
    return true;
  }
  player::SRECT r = rect ? *rect : player::SRECT{0, width(), 0, height()};
  r.xmin = std::max(r.xmin, 0);
  r.ymin = std::max(r.ymin, 0);
  r.xmax = std::min(r.xmax, width());
  r.ymax = std::min(r.ymax, height());
  m_lockedRect = r;
  if (r.xmin >= r.xmax || r.ymin >= r.ymax || !mapBits()) return false;
  m_lockCount = 1;
  return true;
}

void Canvas::unlockBits(uint8_t flag) {
  SpinGuard guard(m_spin);
  if (m_lockCount == 0) return;
  if (--m_lockCount == 0) unmapBits(flag, true);
}

void Canvas::clear(const player::SRECT* rect) {
  if (!lockBits(rect)) return;
  const int32_t bits = canvasBitsPerPixel(formatCode());
  uint8_t* base = getBits();
  if (bits >= 8 && base) {
    player::SRECT area = m_lockedRect;
    if (rect) {
      area.xmin = std::max(area.xmin, rect->xmin);
      area.xmax = std::min(area.xmax, rect->xmax);
      area.ymin = std::max(area.ymin, rect->ymin);
      area.ymax = std::min(area.ymax, rect->ymax);
    }
    const size_t bytesPerPixel = size_t(bits / 8);
    for (int32_t y = area.ymin; y < area.ymax && area.xmin < area.xmax; ++y) {
      const int32_t storeRow = isBottomUp() ? height() - 1 - y : y;
      std::memset(
          base + ptrdiff_t(storeRow) * getRowBytes() + ptrdiff_t(area.xmin) * ptrdiff_t(bytesPerPixel), 0,
          size_t(area.xmax - area.xmin) * bytesPerPixel);
    }
  }
  unlockBits(0);
}

}  // namespace render
