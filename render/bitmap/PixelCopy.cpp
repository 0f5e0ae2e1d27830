// Row copies between canvases and the in-place scroll. See PixelCopy.h.
#include "render/bitmap/PixelCopy.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/bitmap/SBitmapCore.h"
#include "render/raster/Canvas.h"
#include "render/raster/PixelFormats.h"

namespace render {

using player::SPOINT;
using player::SRECT;

namespace {

// The column origin of the canvas is where its column 0 lies in its rows.
uint8_t* pixelAddress(Canvas* canvas, int32_t x, int32_t y, ptrdiff_t* rowStep = nullptr) {
  return canvasPixelAddress(canvas, {x + canvas->xOrigin(), x + canvas->xOrigin() + 1, y, y + 1}, rowStep);
}

}  // namespace

bool rectHasArea(const SRECT& r) { return !player::rectIsEmpty(r) && r.xmin < r.xmax && r.ymin < r.ymax; }

SRECT rectInsideCanvas(const Canvas& canvas, const SRECT& rect) {
  SRECT r;
  player::rectIntersect(rect, {0, canvas.width(), 0, canvas.height()}, &r);
  if (!rectHasArea(r)) player::rectSetEmpty(&r);
  return r;
}

uint8_t* canvasPixelAddress(Canvas* canvas, const SRECT& rect, ptrdiff_t* rowStep) {
  const ptrdiff_t rowBytes = canvas->getRowBytes();
  const ptrdiff_t column = ptrdiff_t(rect.xmin) * pixelFormatBytes(canvas->formatCode());
  const bool bottomUp = canvas->isBottomUp();
  if (rowStep) *rowStep = bottomUp ? -rowBytes : rowBytes;
  const ptrdiff_t row = bottomUp ? ptrdiff_t(canvas->height()) - 1 - rect.ymin : rect.ymin;
  return canvas->getBits() + row * rowBytes + column;
}

SRECT copyTargetRect(SPOINT point, const SRECT& source) {
  auto edge = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN + 1, INT32_MAX)); };
  return {point.x, edge(int64_t(point.x) + source.xmax - source.xmin), point.y,
          edge(int64_t(point.y) + source.ymax - source.ymin)};
}

namespace {

// rectMapGrowth in 64 bits: each edge of target moves by the movement of
// the same edge from ref to moved, scaled by target's size over ref's
// (a plain shift for equal sizes). Script rectangles may be huge, and the
// 32-bit products of the geometry's form would wrap; the results saturate.
void mapGrowth(const SRECT& ref, const SRECT& moved, SRECT* target) {
  const int64_t tw = int64_t(target->xmax) - target->xmin, th = int64_t(target->ymax) - target->ymin;
  const int64_t rw = ref.xmin == ref.xmax ? 1 : int64_t(ref.xmax) - ref.xmin;
  const int64_t rh = ref.ymin == ref.ymax ? 1 : int64_t(ref.ymax) - ref.ymin;
  auto move = [](int32_t edge, int64_t size, int64_t delta, int64_t span) {
    const int64_t shift = size == span ? delta : int64_t((__int128(size) * delta) / span);
    return int32_t(std::clamp<int64_t>(edge + shift, INT32_MIN + 1, INT32_MAX));
  };
  *target = {move(target->xmin, tw, int64_t(moved.xmin) - ref.xmin, rw),
             move(target->xmax, tw, int64_t(moved.xmax) - ref.xmax, rw),
             move(target->ymin, th, int64_t(moved.ymin) - ref.ymin, rh),
             move(target->ymax, th, int64_t(moved.ymax) - ref.ymax, rh)};
}

}  // namespace

bool clipCopyRects(int32_t sourceWidth, int32_t sourceHeight, const Canvas& destination, SRECT* source,
                   SRECT* target) {
  SRECT s;
  player::rectIntersect(*source, {0, sourceWidth, 0, sourceHeight}, &s);
  if (!rectHasArea(s)) return false;
  SRECT t = *target;
  mapGrowth(*source, s, &t);
  SRECT d;
  player::rectIntersect(t, {0, destination.width(), 0, destination.height()}, &d);
  if (!rectHasArea(d)) return false;
  mapGrowth(t, d, &s);
  if (!rectHasArea(s)) return false;
  // Rows are copied with the source's size into the target: both must
  // agree and stay inside their bitmaps whatever the input was.
  if (s.xmax - s.xmin != d.xmax - d.xmin || s.ymax - s.ymin != d.ymax - d.ymin) return false;
  if (s.xmin < 0 || s.ymin < 0 || s.xmax > sourceWidth || s.ymax > sourceHeight) return false;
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
  if (!rectHasArea(r) || pixelFormatBytes(canvas->formatCode()) != 4) return;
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

PixelRows lockPixelRows(Canvas* canvas, const SRECT& rect) {
  if (!canvas || pixelFormatBytes(canvas->formatCode()) != 4 || !canvas->getBits()) return {};
  if (!canvas->lockRect(rect)) return {};
  ptrdiff_t step = 0;
  auto* first = reinterpret_cast<uint32_t*>(
      canvasPixelAddress(canvas, {canvas->xOrigin(), canvas->xOrigin() + 1, 0, 1}, &step));
  return {first, step / 4};
}

void bitmapAccessInit(BitmapAccess* access, Canvas* canvas) {
  access->canvas = canvas;
  access->core = nullptr;
  access->width = canvas ? canvas->width() : 0;
  access->height = canvas ? canvas->height() : 0;
  access->pixelFormat = canvas ? canvas->formatCode() : 0;
}

void bitmapAccessInitFromCore(BitmapAccess* access, SBitmapCore* core) {
  access->canvas = nullptr;
  access->core = core;
  access->width = core->width;
  access->height = core->height;
  core->lockBits();
  access->pixelFormat = core->format == kBitmapRGB555 ? int32_t(kFormat555)
                        : core->format == kBitmap32Bit
                            ? (core->hasAlpha ? kFormat32Premultiplied : kFormat32Opaque)
                            : int32_t(kFormatNone);
}

bool bitmapAccessLock(BitmapAccess* access, const SRECT& rect) {
  return !access->canvas || access->canvas->lockRect(rect);
}

void bitmapAccessUnlock(BitmapAccess* access) {
  if (access->canvas) access->canvas->unlockBits();
}

void bitmapLockRelease(BitmapAccess* access) {
  if (access->core) access->core->unlockBits();
}

bool bitmapAccessHasBits(BitmapAccess* access) {
  if (access->canvas) return access->canvas->getBits() != nullptr;
  return access->core && (access->core->external || access->core->bits);
}

uint8_t* coreRowAddress(SBitmapCore* core, const SRECT& rect, ptrdiff_t* rowBytes) {
  if (!core->bits && core->format != kBitmapPixelSource) core->restoreBits();
  uint8_t* bits = core->publishedBits ? core->publishedBits : core->bits;
  if (rowBytes) *rowBytes = core->rowBytes;
  if (!bits) return nullptr;
  const int64_t bitsPerPixel = bitmapBitsPerPixel(core->format);
  return bits + ptrdiff_t(core->rowBytes) * rect.ymin + ptrdiff_t(rect.xmin * bitsPerPixel / 8);
}

namespace {

// Row addresses of a source: its canvas, or its core's bits.
const uint8_t* sourceRowAddress(BitmapAccess* source, int32_t x, int32_t y, ptrdiff_t* rowStep) {
  if (source->canvas) return pixelAddress(source->canvas, x, y, rowStep);
  return coreRowAddress(source->core, {x, x + 1, y, y + 1}, rowStep);
}

// A plain 32-bit row copy in blit-table form.
void copyRow32(const RowBlit& blit) { std::memmove(blit.dst, blit.src, size_t(blit.count) * 4); }

}  // namespace

void copyPixelRows(BitmapAccess* source, Canvas* destination, const SRECT& sourceRect,
                   const SRECT& destinationRect, Canvas* alpha, const SRECT& alphaRect, bool exactCopy) {
  const int32_t destinationFormat = destination->formatCode();
  const int32_t sourceFormat = alpha ? int32_t(kFormat32Premultiplied) : source->pixelFormat;
  // The table's 8-to-8 entry composites; an exact copy between them moves
  // the stored words.
  const bool plain =
      exactCopy && destinationFormat == kFormat32Premultiplied && sourceFormat == kFormat32Premultiplied;
  const PixelBlit blit = plain ? copyRow32 : pixelBlit(destinationFormat, sourceFormat);
  const int32_t width = sourceRect.xmax - sourceRect.xmin, rows = sourceRect.ymax - sourceRect.ymin;
  if (!blit || width < 1 || rows < 1 || !destination->getBits() || !bitmapAccessHasBits(source)) return;
  // Within one canvas, a copy that moves pixels down runs from the last row
  // up so no source row is overwritten before it is read; a row that may
  // overlap itself sideways goes through the row buffer unless it moves
  // with memmove.
  const bool sameCanvas = source->canvas == destination;
  const bool upward = sameCanvas && destinationRect.ymin > sourceRect.ymin;
  const int32_t first = upward ? rows - 1 : 0, direction = upward ? -1 : 1;
  const PixelBlit conversion = !alpha ? nullptr
                               : source->pixelFormat == kFormat32Premultiplied
                                   ? copyRow32
                                   : pixelBlit(kFormat32Premultiplied, source->pixelFormat);
  if (alpha && !conversion) return;
  const bool buffered = alpha || (sameCanvas && blit != copyRow32);
  std::vector<uint32_t> buffer(buffered ? size_t(width) + 1 : 0);
  ptrdiff_t toStep = 0, fromStep = 0, maskStep = 0;
  uint8_t* to = pixelAddress(destination, destinationRect.xmin, destinationRect.ymin + first, &toStep);
  const uint8_t* from = sourceRowAddress(source, sourceRect.xmin, sourceRect.ymin + first, &fromStep);
  const uint8_t* mask =
      alpha ? pixelAddress(alpha, alphaRect.xmin, alphaRect.ymin + first, &maskStep) : nullptr;
  if (!from) return;
  // Whole rows of top-down canvases that follow each other in memory on
  // both sides move as one block, in place of a call a row, whose cost
  // shows most on short rows: by whole vectors where the two blocks lie
  // apart, else by memmove (it handles any overlap, as within one canvas).
  const ptrdiff_t rowBytes = ptrdiff_t(width) * 4;
  const bool wordCopy =
      blit == copyRow32 || (destinationFormat == kFormat32Opaque && sourceFormat == kFormat32Opaque);
  if (wordCopy && !alpha && toStep == rowBytes && fromStep == rowBytes) {
    const ptrdiff_t back = ptrdiff_t(first) * rowBytes;
    const size_t bytes = size_t(rows) * size_t(rowBytes);
    const auto toBlock = reinterpret_cast<uintptr_t>(to - back);
    const auto fromBlock = reinterpret_cast<uintptr_t>(from - back);
    if (toBlock + bytes <= fromBlock || fromBlock + bytes <= toBlock)
      copyWords(reinterpret_cast<uint32_t*>(toBlock), reinterpret_cast<const uint32_t*>(fromBlock),
                bytes / 4);
    else std::memmove(to - back, from - back, bytes);
    return;
  }
  toStep *= direction, fromStep *= direction, maskStep *= direction;
  for (int32_t i = 0, row = destinationRect.ymin + first; i < rows;
       ++i, row += direction, to += toStep, from += fromStep, mask += maskStep) {
    const void* input = from;
    if (alpha) {
      conversion({buffer.data(), from, width, row, destinationRect.xmin});
      multiplyByMaskAlpha(buffer.data(), reinterpret_cast<const uint32_t*>(mask), width);
      input = buffer.data();
    } else if (buffered) {
      std::memcpy(buffer.data(), from, size_t(width) * size_t(pixelFormatBytes(sourceFormat)));
      input = buffer.data();
    }
    blit({to, input, width, row, destinationRect.xmin});
  }
}

void bitmapCopyPixels(BitmapAccess* source, Canvas* destination, const SRECT& sourceRect,
                      SPOINT destinationPoint, bool exactCopy, SRECT* changed,
                      const CopyAlphaSource* alphaSource) {
  if (changed) player::rectSetEmpty(changed);
  if ((!source->canvas && !source->core) || !destination || !rectHasArea(sourceRect)) return;
  Canvas* alpha =
      alphaSource && alphaSource->alpha && alphaSource->alpha->getBits() ? alphaSource->alpha : nullptr;
  SRECT s = sourceRect;
  SRECT d = copyTargetRect(destinationPoint, sourceRect);
  if (!clipCopyRects(source->width, source->height, *destination, &s, &d)) return;
  SRECT a{};
  if (alpha) {
    // The alpha rectangle follows the source's clipping; its own bounds
    // then cut the source, and the destination follows that cut.
    a = copyTargetRect(alphaSource->point, sourceRect);
    mapGrowth(sourceRect, s, &a);
    const SRECT kept = s;
    if (!clipCopyRects(source->width, source->height, *alpha, &s, &a)) return;
    mapGrowth(kept, s, &d);
  }
  if (changed) *changed = d;
  if (!bitmapAccessLock(source, s)) return;
  if (!destination->lockRect(d)) {
    bitmapAccessUnlock(source);
    return;
  }
  if (alpha && !alpha->lockRect(a)) {
    destination->unlockBits();
    bitmapAccessUnlock(source);
    return;
  }
  copyPixelRows(source, destination, s, d, alpha, a, exactCopy);
  if (alpha) alpha->unlockBits();
  destination->unlockBits();
  bitmapAccessUnlock(source);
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
