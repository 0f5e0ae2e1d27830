// The canvas chores the filters' pixel work shares: a lock held for a
// scope, and the replacing or merging copy of a rectangle between canvases.
//
// Invariant: a CanvasLock that locked unlocks exactly once, on every path.
#pragma once

#include "render/bitmap/PixelCopy.h"
#include "render/filters/FilterMath.h"
#include "render/geometry/Geometry.h"
#include "render/raster/Canvas.h"
#include "render/raster/PixelFormats.h"

namespace render {

class CanvasLock {
 public:
  CanvasLock() = default;
  ~CanvasLock() { unlock(); }
  CanvasLock(const CanvasLock&) = delete;
  CanvasLock& operator=(const CanvasLock&) = delete;

  // Locks the canvas over rect cut to the canvas; false when that fails.
  bool lock(Canvas* canvas, const player::SRECT& rect) {
    unlock();
    player::SRECT cut;
    player::rectIntersect(rect, {0, canvas->width(), 0, canvas->height()}, &cut);
    if (player::rectIsEmpty(cut)) cut = {0, 0, 0, 0};
    if (!canvas->lockRect(cut)) return false;
    m_canvas = canvas;
    return true;
  }
  void unlock() {
    if (m_canvas) m_canvas->unlockBits();
    m_canvas = nullptr;
  }

 private:
  Canvas* m_canvas = nullptr;
};

// Copies rect of from to to with its top-left at `at`: replacing the
// pixels (exact) or merging the source over them.
inline void copyCanvasRect(Canvas* from, const player::SRECT& rect, Canvas* to, player::SPOINT at,
                           bool exact) {
  BitmapAccess access;
  bitmapAccessInit(&access, from);
  bitmapCopyPixels(&access, to, rect, at, exact);
}

inline player::SPOINT topLeft(const player::SRECT& r) { return {r.xmin, r.ymin}; }

// r moved by (dx, dy), held in the 32-bit range.
inline player::SRECT movedRect(const player::SRECT& r, int64_t dx, int64_t dy) {
  using filtermath::saturate;
  return {saturate(r.xmin + dx), saturate(r.xmax + dx), saturate(r.ymin + dy), saturate(r.ymax + dy)};
}

// r grown by (dx, dy) on each side, held in the 32-bit range.
inline player::SRECT grownRect(const player::SRECT& r, int64_t dx, int64_t dy) {
  using filtermath::saturate;
  return {saturate(r.xmin - dx), saturate(r.xmax + dx), saturate(r.ymin - dy), saturate(r.ymax + dy)};
}

inline int64_t rectWidth(const player::SRECT& r) { return int64_t(r.xmax) - r.xmin; }
inline int64_t rectHeight(const player::SRECT& r) { return int64_t(r.ymax) - r.ymin; }

// The rectangle of size's width and height with its top-left at (x, y).
inline player::SRECT rectAt(int64_t x, int64_t y, const player::SRECT& size) {
  using filtermath::saturate;
  return {saturate(x), saturate(x + rectWidth(size)), saturate(y), saturate(y + rectHeight(size))};
}

// The 32-bit pixels of a locked canvas addressed by canvas coordinates
// (row 0 the top row, bottom-up stores too); empty without a pixel store or
// for formats of other sizes. Callers keep x and y inside width and height.
struct PixelView {
  uint8_t* origin = nullptr;
  ptrdiff_t step = 0;
  int32_t width = 0, height = 0;

  explicit operator bool() const { return origin != nullptr; }
  uint32_t* row(int32_t y) const { return reinterpret_cast<uint32_t*>(origin + step * y); }
  uint32_t& at(int32_t x, int32_t y) const { return row(y)[x]; }
};

inline PixelView pixelView(Canvas* canvas) {
  PixelView v;
  const int32_t format = canvas->formatCode();
  if (format != kFormat32Opaque && format != kFormat32Premultiplied) return v;
  if (!canvas->getBits() || canvas->width() <= 0 || canvas->height() <= 0) return v;
  v.origin = canvasPixelAddress(canvas, {0, 1, 0, 1}, &v.step);
  v.width = canvas->width();
  v.height = canvas->height();
  return v;
}

inline bool isFilterFormat(const Canvas* canvas) {
  const int32_t format = canvas->formatCode();
  return format == kFormat32Opaque || format == kFormat32Premultiplied;
}

}  // namespace render
