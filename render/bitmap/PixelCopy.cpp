// Row copies between canvases and the in-place scroll. See PixelCopy.h.
#include "render/bitmap/PixelCopy.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "render/raster/Canvas.h"
#include "render/raster/PixelFormats.h"

namespace render {

using player::SPOINT;
using player::SRECT;

namespace {

bool hasArea(const SRECT& r) { return !player::rectIsEmpty(r) && r.xmin < r.xmax && r.ymin < r.ymax; }

// The column origin of the canvas is where its column 0 lies in its rows.
uint8_t* pixelAddress(Canvas* canvas, int32_t x, int32_t y, ptrdiff_t* rowStep = nullptr) {
  return canvasPixelAddress(canvas, {x + canvas->xOrigin(), x + canvas->xOrigin() + 1, y, y + 1}, rowStep);
}

}  // namespace

uint8_t* canvasPixelAddress(Canvas* canvas, const SRECT& rect, ptrdiff_t* rowStep) {
  const ptrdiff_t rowBytes = canvas->getRowBytes();
  const ptrdiff_t column = ptrdiff_t(rect.xmin) * pixelFormatBytes(canvas->formatCode());
  const bool bottomUp = canvas->isBottomUp();
  if (rowStep) *rowStep = bottomUp ? -rowBytes : rowBytes;
  const ptrdiff_t row = bottomUp ? ptrdiff_t(canvas->height()) - 1 - rect.ymin : rect.ymin;
  return canvas->getBits() + row * rowBytes + column;
}

bool clipCopyRects(int32_t sourceWidth, int32_t sourceHeight, const Canvas& destination, SRECT* source,
                   SRECT* target) {
  SRECT s;
  player::rectIntersect(*source, {0, sourceWidth, 0, sourceHeight}, &s);
  if (!hasArea(s)) return false;
  SRECT t = *target;
  player::rectMapGrowth(*source, s, &t);
  SRECT d;
  player::rectIntersect(t, {0, destination.width(), 0, destination.height()}, &d);
  if (!hasArea(d)) return false;
  player::rectMapGrowth(t, d, &s);
  if (!hasArea(s)) return false;
  *source = s;
  *target = d;
  return true;
}

void bitmapFillRect(Canvas* canvas, const SRECT& rect, uint32_t word) {
  if (!canvas) return;
  if (CanvasGpu* gpu = canvas->gpuInterface()) {
    gpu->fillCanvasRect(rect, word);
    return;
  }
  SRECT r;
  player::rectIntersect(rect, {0, canvas->width(), 0, canvas->height()}, &r);
  if (!hasArea(r) || pixelFormatBytes(canvas->formatCode()) != 4) return;
  if (!canvas->lockRect(r)) return;
  if (canvas->getBits()) {
    ptrdiff_t step = 0;
    uint8_t* row = canvasPixelAddress(canvas, r, &step);
    const size_t width = size_t(r.xmax - r.xmin);
    for (int32_t y = r.ymin; y < r.ymax; ++y, row += step) {
      if (word == 0) {
        std::memset(row, 0, width * 4);
      } else {
        uint32_t* to = reinterpret_cast<uint32_t*>(row);
        std::fill(to, to + width, word);
      }
    }
  }
  canvas->unlockBits();
}

void bitmapAccessInit(BitmapAccess* access, Canvas* canvas) {
  access->canvas = canvas;
  access->width = canvas ? canvas->width() : 0;
  access->height = canvas ? canvas->height() : 0;
  access->format = canvas ? canvas->formatCode() : 0;
}

bool bitmapAccessLock(BitmapAccess* access, const SRECT& rect) {
  return !access->canvas || access->canvas->lockRect(rect);
}

void bitmapAccessUnlock(BitmapAccess* access) {
  if (access->canvas) access->canvas->unlockBits();
}

void bitmapCopyPixels(BitmapAccess* source, Canvas* destination, const SRECT& sourceRect,
                      SPOINT destinationPoint, bool exactCopy, SRECT* changed) {
  if (changed) player::rectSetEmpty(changed);
  if (!source->canvas || !destination || !hasArea(sourceRect)) return;
  SRECT s = sourceRect;
  SRECT d{destinationPoint.x, int32_t(int64_t(destinationPoint.x) + (int64_t(s.xmax) - s.xmin)),
          destinationPoint.y, int32_t(int64_t(destinationPoint.y) + (int64_t(s.ymax) - s.ymin))};
  if (!clipCopyRects(source->width, source->height, *destination, &s, &d)) return;
  const int32_t bytes = pixelFormatBytes(destination->formatCode());
  const bool plain = exactCopy && bytes == 4 && pixelFormatBytes(source->format) == 4;
  const PixelBlit blit = plain ? nullptr : pixelBlit(destination->formatCode(), source->format);
  if (!plain && !blit) return;
  if (!source->canvas->getBits() || !destination->getBits()) return;
  if (!bitmapAccessLock(source, s)) return;
  if (!destination->lockRect(d)) {
    bitmapAccessUnlock(source);
    return;
  }
  const int32_t width = s.xmax - s.xmin, rows = s.ymax - s.ymin;
  // A copy within one canvas that moves pixels down runs from the last row
  // up, so no row is overwritten before it is copied; rows move with
  // memmove, so a sideways overlap is safe too.
  const bool upward = source->canvas == destination && d.ymin > s.ymin;
  const int32_t first = upward ? rows - 1 : 0, step = upward ? -1 : 1;
  ptrdiff_t toStep = 0, fromStep = 0;
  uint8_t* to = pixelAddress(destination, d.xmin, d.ymin + first, &toStep);
  const uint8_t* from = pixelAddress(source->canvas, s.xmin, s.ymin + first, &fromStep);
  for (int32_t i = 0, row = first; i < rows; ++i, row += step, to += step * toStep, from += step * fromStep) {
    if (plain) {
      std::memmove(to, from, size_t(width) * 4);
    } else {
      blit({to, from, width, d.ymin + row, d.xmin});
    }
  }
  destination->unlockBits();
  bitmapAccessUnlock(source);
  if (changed) *changed = d;
}

void canvasScroll(Canvas* canvas, int32_t dx, int32_t dy, int32_t height, int32_t width) {
  if ((dx == 0 && dy == 0) || !canvas || !canvas->getBits()) return;
  const int32_t bytes = pixelFormatBytes(canvas->formatCode());
  const int64_t rowBytes = (int64_t(width) - std::llabs(dx)) * bytes;
  const int64_t rows = int64_t(height) - std::llabs(dy);
  if (rowBytes < 1 || rows < 1 || width > canvas->width() || height > canvas->height()) return;
  if (!canvas->lockRect({0, width, 0, height})) return;
  const int32_t toColumn = dx > 0 ? dx : 0, fromColumn = dx < 0 ? -dx : 0;
  for (int64_t i = 0; i < rows; ++i) {
    // Upwards moves go top-down and downwards ones bottom-up, so no row is
    // overwritten before it has moved.
    const int32_t to = int32_t(dy < 0 ? i : height - 1 - i);
    const int32_t from = to - dy;
    std::memmove(pixelAddress(canvas, toColumn, to), pixelAddress(canvas, fromColumn, from),
                 size_t(rowBytes));
  }
  canvas->unlockBits();
}

}  // namespace render
