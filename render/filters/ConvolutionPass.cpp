// The convolution filter's pixel work: each destination pixel is the
// weighted sum of the straight (unpremultiplied) pixels under the matrix,
// scaled by 1 / divisor and offset by the bias, in single precision. Pixels
// outside the image are the nearest edge pixel (clamp) or the filter's
// colour; the alpha is convolved too or kept from the centre pixel
// (preserveAlpha).
//
// Invariant: every source read lies inside both the source image and the
// source canvas, every write inside the destination canvas; a matrix whose
// shape does not fit its entries draws nothing.
#include <algorithm>
#include <cmath>

#include "base/Check.h"
#include "render/filters/FilterCanvas.h"
#include "render/filters/Filters.h"
#include "render/geometry/Color.h"

namespace render {

using player::SRGB;

namespace {

// rintf((bias - 0.499) + sum × s) held in 0..255; NaN gives 0. The offset
// keeps exact results exact and rounds halves down.
uint32_t channelOf(float bias, float sum, float s) {
  const float v = std::rint((bias - 0.499f) + sum * s);
  return v > 0.0f ? (v < 255.0f ? uint32_t(v) : 255u) : 0u;
}

}  // namespace

void ConvolutionFilter::setMatrixSize(int32_t columns, int32_t rows) {
  PLUMO_DCHECK(columns >= 0 && rows >= 0);
  const int64_t wanted = int64_t(std::max(columns, 0)) * std::max(rows, 0);
  matrixX = std::max(columns, 0);
  matrixY = std::max(rows, 0);
  if (wanted <= matrixSize) return;
  auto grown = std::make_unique<float[]>(size_t(wanted));
  std::copy_n(matrix.get(), matrixSize, grown.get());
  matrix = std::move(grown);
  matrixSize = int32_t(wanted);
}

void ConvolutionFilter::copyFrom(const ConvolutionFilter& other) {
  if (&other == this) return;
  matrixX = other.matrixX;
  matrixY = other.matrixY;
  matrixSize = other.matrixSize;
  divisor = other.divisor;
  bias = other.bias;
  preserveAlpha = other.preserveAlpha;
  clamp = other.clamp;
  color = other.color;
  matrix = matrixSize > 0 ? std::make_unique<float[]>(size_t(matrixSize)) : nullptr;
  if (matrixSize > 0) std::copy_n(other.matrix.get(), matrixSize, matrix.get());
}

bool ConvolutionFilter::applyDirect(Canvas* src, const SRECT& srcRect, Canvas* dst, const SRECT& dstRect,
                                    const SRECT& srcBounds, FilterScale, const DirectInputs&, FilterHost&) {
  if (int64_t(matrixX) * matrixY > matrixSize || (matrixSize > 0 && !matrix)) return false;
  const PixelView from = pixelView(src), to = pixelView(dst);
  if (!from || !to) return true;
  // The image is the source bounds' size, read no further than the canvas.
  const int32_t width = int32_t(std::min<int64_t>(rectWidth(srcBounds), from.width));
  const int32_t height = int32_t(std::min<int64_t>(rectHeight(srcBounds), from.height));
  // The destination cut to its canvas; the centres follow the cut.
  SRECT d;
  player::rectIntersect(dstRect, {0, to.width, 0, to.height}, &d);
  if (player::rectIsEmpty(d)) return true;
  const int64_t ox = int64_t(srcRect.xmin) + (d.xmin - dstRect.xmin);
  const int64_t oy = int64_t(srcRect.ymin) + (d.ymin - dstRect.ymin);
  const float s = divisor == 0.0f ? 1.0f : 1.0f / divisor;
  const int32_t hx = matrixX / 2, hy = matrixY / 2;
  const bool premultiplied = src->formatCode() == kFormat32Premultiplied;
  const bool keepAlpha = dst->formatCode() == kFormat32Premultiplied;
  const bool inside = width > 0 && height > 0;
  auto straight = [&](int64_t x, int64_t y) {
    const uint32_t p = from.at(int32_t(x), int32_t(y));
    return premultiplied ? player::unpremultiplyColor(SRGB::fromWord(p)).word() : p;
  };
  // The pixel at (x, y) of the image: clamped to it, or the colour outside.
  auto read = [&](int64_t x, int64_t y) -> uint32_t {
    if (clamp && inside)
      return straight(std::clamp<int64_t>(x, 0, width - 1), std::clamp<int64_t>(y, 0, height - 1));
    if (x < 0 || y < 0 || x >= width || y >= height) return color;
    return straight(x, y);
  };
  for (int32_t i = 0; i < d.ymax - d.ymin; ++i) {
    uint32_t* out = to.row(d.ymin + i) + d.xmin;
    const int64_t cy = oy + i;
    for (int32_t j = 0; j < d.xmax - d.xmin; ++j) {
      const int64_t cx = ox + j;
      float sums[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // blue, green, red, alpha
      for (int32_t k = 0; k < matrixY; ++k) {
        for (int32_t c = 0; c < matrixX; ++c) {
          const float weight = matrix[k * matrixX + c];
          if (weight == 0.0f) continue;
          const uint32_t p = read(cx + c - hx, cy + k - hy);
          for (int32_t ch = 0; ch < 4; ++ch) sums[ch] += float((p >> (8 * ch)) & 0xFF) * weight;
        }
      }
      const uint32_t rgb =
          channelOf(bias, sums[2], s) << 16 | channelOf(bias, sums[1], s) << 8 | channelOf(bias, sums[0], s);
      uint32_t word = kOpaqueBlack | rgb;
      if (keepAlpha) {
        const uint32_t alpha = preserveAlpha ? read(cx, cy) >> 24 : channelOf(bias, sums[3], s);
        if (alpha != 255) word = player::premultiplyColor(SRGB::fromWord(word), uint8_t(alpha)).word();
      }
      out[j] = word;
    }
  }
  return true;
}

bool ConvolutionFilter::apply(Canvas* src, const SRECT& srcRect, Canvas* dst, const SRECT& dstRect,
                              const SRECT& srcBounds, FilterScale scale, FilterHost& host) {
  if (!isFilterFormat(src) || !isFilterFormat(dst)) return false;
  std::unique_ptr<Canvas> copy;
  if (src == dst) {
    const int64_t w = rectWidth(srcBounds), h = rectHeight(srcBounds);
    if (w <= 0 || h <= 0 || !host.isBitmapSizeAllowed(w, h)) return false;
    copy = host.createCanvas(int32_t(w), int32_t(h), dst->formatCode());
    if (!copy) return false;
    copyCanvasRect(src, {0, int32_t(w), 0, int32_t(h)}, copy.get(), {0, 0}, true);
    src = copy.get();
  }
  const int32_t hx = matrixX >> 1, hy = matrixY >> 1;
  const SRECT moved = movedRect(dstRect, hx, hy);
  SRECT a;
  player::rectIntersect(moved, {0, dst->width(), 0, dst->height()}, &a);
  if (player::rectIsEmpty(a)) return true;
  SRECT area = rectAt(srcRect.xmin, srcRect.ymin, dstRect);
  if (matrixX == 0 || matrixY == 0) {
    copyCanvasRect(src, area, dst, topLeft(a), true);
    return true;
  }
  player::rectMapGrowth(moved, a, &area);
  area = movedRect(area, -hx, -hy);
  // The matrix reads up to its size beyond the centres' area.
  CanvasLock srcLock, dstLock;
  if (!srcLock.lock(src, {area.xmin, filtermath::saturate(int64_t(area.xmax) + 2 * hx), area.ymin,
                          filtermath::saturate(int64_t(area.ymax) + 2 * hy)}) ||
      !dstLock.lock(dst, a))
    return false;
  applyDirect(src, area, dst, a, srcBounds, scale, DirectInputs{}, host);
  return true;
}

}  // namespace render
