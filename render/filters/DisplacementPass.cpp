// The displacement map filter's pixel work: measuring the map's largest
// offsets, and moving each source pixel under the map by its channels,
// (channel - 128) × scale / 256 pixels in 1/256 steps, read bilinearly from
// the premultiplied source with the mode's rule for positions outside the
// image. Outside the map the source shows unchanged; outside the image the
// destination gets the premultiplied colour.
//
// Invariant: every read of the source, the destination and the map lies
// inside its canvas; a map pixel outside the map canvas displaces nothing,
// so a small or disposed map is never read out of bounds. Scales reach the
// integer offsets clamped to 32 bits and the products are 64-bit.
#include <algorithm>

#include "render/filters/BoxBlur.h"
#include "render/filters/FilterCanvas.h"
#include "render/filters/FilterMath.h"
#include "render/filters/Filters.h"
#include "render/geometry/Color.h"

namespace render {

using filtermath::saturate;
using filtermath::truncClamped;
using player::SRGB;

namespace {

// The bit position of a channel code, or -1 for a code that selects none.
int32_t channelShift(int32_t component) {
  switch (component) {
    case 1:
      return 16;
    case 2:
      return 8;
    case 4:
      return 0;
    case 8:
      return 24;
    default:
      return -1;
  }
}

uint32_t straightOf(uint32_t pixel, bool premultiplied) {
  return premultiplied ? player::unpremultiplyColor(SRGB::fromWord(pixel)).word() : pixel;
}

// The whole pixels and the 1/256 fraction of one offset.
struct Offset {
  int64_t whole = 0;
  int32_t fraction = 0;
};

Offset offsetOf(int64_t scale, uint32_t mapPixel, int32_t shift) {
  if (shift < 0) return {};
  const int64_t t = scale * (int64_t((mapPixel >> shift) & 0xFF) - 128);
  return {t >> 16, int32_t((t >> 8) & 0xFF)};
}

int64_t wrapped(int64_t v, int64_t size) {
  const int64_t r = v % size;
  return r < 0 ? r + size : r;
}

}  // namespace

void DisplacementMapFilter::measureMap() {
  Canvas* map = m_mapBitmap ? m_mapBitmap->mapCanvas() : nullptr;
  if (!map) return;
  maxOffsetX = maxOffsetY = 0;
  CanvasLock lock;
  if (lock.lock(map, {0, map->width(), 0, map->height()})) {
    const PixelView view = pixelView(map);
    const bool premultiplied = map->formatCode() == kFormat32Premultiplied;
    const int32_t sx = channelShift(componentX), sy = channelShift(componentY);
    for (int32_t y = 0; view && y < view.height; ++y) {
      for (int32_t x = 0; x < view.width; ++x) {
        const uint32_t p = straightOf(view.at(x, y), premultiplied);
        if (sx >= 0) maxOffsetX = std::max(maxOffsetX, std::abs(int32_t((p >> sx) & 0xFF) - 128));
        if (sy >= 0) maxOffsetY = std::max(maxOffsetY, std::abs(int32_t((p >> sy) & 0xFF) - 128));
      }
    }
  }
  mapMeasured = 1;
}

bool DisplacementMapFilter::applyDirect(Canvas* src, const SRECT& srcRect, Canvas* dst, const SRECT& dstRect,
                                        const SRECT& srcBounds, FilterScale scale, const DirectInputs& inputs,
                                        FilterHost&) {
  const int64_t sx = truncClamped(double(scaleX) * scale.x * 256.0);
  const int64_t sy = truncClamped(double(scaleY) * scale.y * 256.0);
  if (player::rectIsEmpty(dstRect) || !inputs.map || !inputs.mapRect) return true;
  const PixelView from = pixelView(src), to = pixelView(dst), map = pixelView(inputs.map);
  if (!from || !to || !map) return true;
  const int64_t width = std::min<int64_t>(rectWidth(srcBounds), from.width);
  const int64_t height = std::min<int64_t>(rectHeight(srcBounds), from.height);
  if (width <= 0 || height <= 0) return true;
  SRECT d;
  player::rectIntersect(dstRect, {0, to.width, 0, to.height}, &d);
  if (player::rectIsEmpty(d)) return true;
  const int64_t cutX = int64_t(d.xmin) - dstRect.xmin, cutY = int64_t(d.ymin) - dstRect.ymin;
  const int64_t ox = srcRect.xmin + cutX, oy = srcRect.ymin + cutY;
  const int64_t mx = inputs.mapRect->xmin + cutX, my = inputs.mapRect->ymin + cutY;
  const bool mapPremultiplied = inputs.map->formatCode() == kFormat32Premultiplied;
  const int32_t shiftX = channelShift(componentX), shiftY = channelShift(componentY);
  auto inImage = [&](int64_t x, int64_t y) { return x >= 0 && y >= 0 && x < width && y < height; };
  auto fetch = [&](int64_t x, int64_t y) -> uint32_t {
    switch (mode) {
      case kWrapMode:
        return from.at(int32_t(wrapped(x, width)), int32_t(wrapped(y, height)));
      case kClampMode:
      case kIgnoreMode:
        return from.at(int32_t(std::clamp<int64_t>(x, 0, width - 1)),
                       int32_t(std::clamp<int64_t>(y, 0, height - 1)));
      case kColorMode:
        return inImage(x, y) ? from.at(int32_t(x), int32_t(y)) : premultipliedColor;
      default:
        return 0;
    }
  };
  for (int32_t i = 0; i < d.ymax - d.ymin; ++i) {
    uint32_t* out = to.row(d.ymin + i) + d.xmin;
    for (int32_t j = 0; j < d.xmax - d.xmin; ++j) {
      const int64_t px = mx + j, py = my + i;
      // Outside the map canvas the map displaces nothing.
      const bool onMap = px >= 0 && py >= 0 && px < map.width && py < map.height;
      const uint32_t m = onMap ? straightOf(map.at(int32_t(px), int32_t(py)), mapPremultiplied) : 0x80808080u;
      const Offset offX = offsetOf(sx, m, shiftX), offY = offsetOf(sy, m, shiftY);
      const int64_t ux = ox + j, uy = oy + i;
      int64_t x = ux + offX.whole, y = uy + offY.whole;
      if (mode == kIgnoreMode) {
        if (x < 0 || x >= width) x = ux;
        if (y < 0 || y >= height) y = uy;
      }
      const uint32_t c0 = fetch(x, y);
      const int32_t fx = offX.fraction, fy = offY.fraction;
      if (fx == 0 && fy == 0) {
        out[j] = c0;
        continue;
      }
      const uint32_t c1 = fetch(x + 1, y), c2 = fetch(x, y + 1), c3 = fetch(x + 1, y + 1);
      const uint32_t w0 = uint32_t(((256 - fx) * (256 - fy)) >> 8), w1 = uint32_t((fx * (256 - fy)) >> 8);
      const uint32_t w2 = uint32_t(((256 - fx) * fy) >> 8), w3 = uint32_t((fx * fy) >> 8);
      uint32_t word = 0;
      for (int32_t shift = 0; shift < 32; shift += 8) {
        auto ch = [shift](uint32_t p) { return (p >> shift) & 0xFF; };
        word |= ((w0 * ch(c0) + w1 * ch(c1) + w2 * ch(c2) + w3 * ch(c3)) >> 8) << shift;
      }
      out[j] = word;
    }
  }
  return true;
}

bool DisplacementMapFilter::apply(Canvas* src, const SRECT& srcRect, Canvas* dst, const SRECT& dstRect,
                                  const SRECT& srcBounds, FilterScale scale, FilterHost& host) {
  // The map at the run's scale: its own canvas, or a resampled copy.
  Canvas* map = nullptr;
  if (m_mapBitmap) {
    m_mapBitmap->reloadFromSource();
    map = m_mapBitmap->mapCanvas();
    if (map) {
      const int64_t sw = truncClamped(0.99 + scale.x * map->width());
      const int64_t sh = truncClamped(0.99 + scale.y * map->height());
      if (sw != map->width() || sh != map->height()) {
        if (sw <= 0 || sh <= 0 || !host.isBitmapSizeAllowed(sw, sh)) return false;
        map = m_mapBitmap->resampledCopy(int32_t(sw), int32_t(sh));
        if (!map) return false;
      }
    }
  }
  const int64_t ex = mode == kColorMode ? std::abs(truncClamped(scaleX * scale.x * maxOffsetX / 256)) : 0;
  const int64_t ey = mode == kColorMode ? std::abs(truncClamped(scaleY * scale.y * maxOffsetY / 256)) : 0;
  SRECT grown;
  growBounds(srcBounds, srcRect, &grown, 1, scale);
  const int64_t gl = int64_t(srcRect.xmin) - grown.xmin, gt = int64_t(srcRect.ymin) - grown.ymin;
  premultipliedColor = player::premultiplyColor(SRGB::fromWord(color), uint8_t(color >> 24)).word();
  const SRECT a = movedRect(dstRect, ex, ey);
  // From source to destination coordinates.
  const int64_t tx = gl + a.xmin - srcRect.xmin, ty = gt + a.ymin - srcRect.ymin;
  const SRECT k = movedRect(srcBounds, tx, ty);
  std::unique_ptr<Canvas> copy;
  if (host.effectiveMovieVersion() >= 9 && src == dst) {
    copy = host.createCanvas(src->width(), src->height(), src->formatCode());
    if (!copy) return false;
    copyCanvasRect(src, {0, src->width(), 0, src->height()}, copy.get(), {0, 0}, true);
    src = copy.get();
  }
  SRECT parts[4];
  for (int32_t i = 0, n = rectSubtract(k, a, parts); i < n; ++i)
    bitmapFillRect(dst, parts[i], premultipliedColor);
  if (!map) {
    copyCanvasRect(src, srcRect, dst, topLeft(a), true);
    return true;
  }
  const SRECT mapSize{0, map->width(), 0, map->height()};
  const SRECT p = movedRect(
      rectAt(truncClamped(mapPoint.x * scale.x), truncClamped(mapPoint.y * scale.y), mapSize), tx, ty);
  for (int32_t i = 0, n = rectSubtract(p, a, parts); i < n; ++i) {
    SRECT part;
    player::rectIntersect(parts[i], k, &part);
    if (player::rectIsEmpty(part)) continue;
    copyCanvasRect(src, movedRect(part, -tx, -ty), dst, topLeft(part), true);
  }
  SRECT u;
  player::rectIntersect(p, a, &u);
  player::rectIntersect(u, {0, dst->width(), 0, dst->height()}, &u);
  if (player::rectIsEmpty(u)) return true;
  const SRECT origin = movedRect(u, -tx, -ty), mapRect = movedRect(u, -int64_t(p.xmin), -int64_t(p.ymin));
  // A displaced read may land anywhere in the image.
  CanvasLock srcLock, dstLock, mapLock;
  if (!srcLock.lock(src, {0, src->width(), 0, src->height()}) || !dstLock.lock(dst, u) ||
      !mapLock.lock(map, mapRect))
    return false;
  DirectInputs inputs;
  inputs.map = map;
  inputs.mapRect = &mapRect;
  applyDirect(src, origin, dst, u, srcBounds, scale, inputs, host);
  return true;
}

}  // namespace render
