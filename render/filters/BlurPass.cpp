// The blur filter's pixel work: the blur core (a horizontal pass into an
// intermediate buffer, transposed, and a vertical pass back into the
// destination), applyDirect, and apply, which blurs in place when the
// destination area covers the whole destination canvas and the blur is not
// wider than half that area, and through a temporary canvas otherwise.
//
// Invariant: every buffer, temporary canvas and lock a run takes is held by
// a scope object, so each early return releases it.
#include <algorithm>

#include "render/filters/BoxBlur.h"
#include "render/filters/FilterCanvas.h"
#include "render/filters/FilterMath.h"
#include "render/filters/Filters.h"
#include "render/filters/WorkBuffer.h"
#include "render/raster/PixelFormats.h"

namespace render {

using filtermath::effectiveBlur;
using filtermath::kNoBlur;
using filtermath::roundClamped;
using player::SPOINT;

namespace {

// The blur core: S of src blurred into a rectangle of its size at P of
// dst, both cut to their canvases alike. Draws nothing into a destination
// other than 32-bit, or when a work area cannot be had.
void blurCore(const BlurFilter& f, Canvas* src, SRECT s, Canvas* dst, SPOINT p, FilterScale scale,
              FilterHost& host) {
  const double bx = effectiveBlur(f.blurX, scale.x), by = effectiveBlur(f.blurY, scale.y);
  SRECT d = rectAt(p.x, p.y, s);
  if (!clipCopyRects(src->width(), src->height(), *dst, &s, &d)) return;
  const int32_t format = dst->formatCode();
  if (format != kFormat32Opaque && format != kFormat32Premultiplied) return;
  // Quality 0 (or less, which only a direct field write makes) is no blur:
  // with no passes the intermediate buffer would never be written.
  if (f.quality <= 0 || (bx <= kNoBlur && by <= kNoBlur)) {
    copyCanvasRect(src, s, dst, topLeft(d), true);
    return;
  }
  const int32_t width = s.xmax - s.xmin, height = s.ymax - s.ymin;
  std::unique_ptr<Canvas> converted;
  CanvasLock convertedLock;
  if (src->formatCode() != format) {
    converted = host.createCanvas(width, height, format);
    if (!converted) return;
    copyCanvasRect(src, s, converted.get(), {0, 0}, true);
    if (!convertedLock.lock(converted.get(), {0, width, 0, height})) return;
    src = converted.get();
    s = {0, width, 0, height};
  }
  if (!dst->getBits() || !src->getBits()) return;
  WorkBuffer buffer(size_t(width) * size_t(height) * 4);
  if (!buffer) return;
  ptrdiff_t srcStep = 0, dstStep = 0;
  const uint8_t* from = canvasPixelAddress(src, s, &srcStep);
  uint8_t* to = canvasPixelAddress(dst, d, &dstStep);
  const ptrdiff_t across = ptrdiff_t(height) * 4;
  if (!boxBlurPass(from, srcStep, buffer.as<uint8_t>(), across, width, height, std::max(bx, 1.0), f.quality))
    return;
  boxBlurPass(buffer.as<uint8_t>(), across, to, dstStep, height, width, std::max(by, 1.0), f.quality);
}

// Fills with 0 each part of area outside bounds, moved by (dx, dy).
void clearOutside(Canvas* canvas, const SRECT& bounds, const SRECT& area, int64_t dx, int64_t dy) {
  SRECT parts[4];
  const int32_t n = rectSubtract(bounds, area, parts);
  for (int32_t i = 0; i < n; ++i) bitmapFillRect(canvas, movedRect(parts[i], dx, dy), 0);
}

}  // namespace

bool BlurFilter::applyDirect(Canvas* src, const SRECT& srcRect, Canvas* dst, const SRECT& dstRect,
                             const SRECT&, FilterScale scale, const DirectInputs&, FilterHost& host) {
  blurCore(*this, src, srcRect, dst, topLeft(dstRect), scale, host);
  return true;
}

bool BlurFilter::apply(Canvas* src, const SRECT& srcRect, Canvas* dst, const SRECT& dstRect,
                       const SRECT& srcBounds, FilterScale scale, FilterHost& host) {
  const double bx = effectiveBlur(blurX, scale.x), by = effectiveBlur(blurY, scale.y);
  const double q = blurQualityFactor(quality);
  const int64_t rx = roundClamped(1.0 + q * std::max(bx, 1.0)) >> 1;
  const int64_t ry = roundClamped(1.0 + q * std::max(by, 1.0)) >> 1;
  const SRECT a = movedRect(dstRect, rx, ry);
  const SRECT whole{0, dst->width(), 0, dst->height()};
  const SRECT q1 = rectAt(int64_t(srcRect.xmin) - rx, int64_t(srcRect.ymin) - ry, a);
  SRECT covered;
  player::rectIntersect(a, whole, &covered);
  const bool narrow = bx <= rectWidth(a) * 0.5 && by <= rectHeight(a) * 0.5;
  if (rectsEqual(covered, whole) && (host.effectiveMovieVersion() <= 9 || narrow)) {
    clearOutside(dst, srcBounds, q1, int64_t(a.xmin) - q1.xmin, int64_t(a.ymin) - q1.ymin);
    CanvasLock lock;
    if (!lock.lock(dst, whole)) return false;
    copyCanvasRect(src, q1, dst, topLeft(a), true);
    CanvasLock blurLock;
    if (blurLock.lock(dst, grownRect(a, rx + 1, ry + 1)))
      applyDirect(dst, a, dst, a, srcBounds, scale, DirectInputs{}, host);
    return true;
  }
  // Through a temporary canvas with a margin of the blur's reach, so the
  // blur sees transparent pixels (not the destination's) around the image.
  const SRECT q2 = grownRect(q1, rx + 1, ry + 1);
  const int64_t tw = rectWidth(q2), th = rectHeight(q2);
  if (tw <= 0 || th <= 0 || !host.isBitmapSizeAllowed(tw, th)) return false;
  std::unique_ptr<Canvas> t = host.createCanvas(int32_t(tw), int32_t(th), dst->formatCode());
  if (!t) return false;
  clearOutside(t.get(), srcBounds, q2, -int64_t(q2.xmin), -int64_t(q2.ymin));
  CanvasLock lock;
  if (!lock.lock(t.get(), {0, int32_t(tw), 0, int32_t(th)})) return false;
  SRECT inside;
  player::rectIntersect(q2, srcBounds, &inside);
  if (!player::rectIsEmpty(inside))
    copyCanvasRect(src, inside, t.get(), {inside.xmin - q2.xmin, inside.ymin - q2.ymin}, true);
  blurCore(*this, t.get(), {0, int32_t(tw), 0, int32_t(th)}, t.get(), {0, 0}, scale, host);
  lock.unlock();
  copyCanvasRect(t.get(), rectAt(rx + 1, ry + 1, q1), dst, topLeft(a), true);
  return true;
}

}  // namespace render
