// The colour matrix filter's pixel work: every straight pixel through the
// 4 × 5 matrix, in its fixed-point form while no row can overflow it and in
// double precision otherwise, or, for the identity with an alpha factor
// only, every byte of the premultiplied pixels scaled at once.
//
// Invariant: the rectangles are clipped to both canvases before a pixel is
// read; a NaN or infinite result never reaches an integer conversion.
#include <algorithm>

#include "render/filters/FilterCanvas.h"
#include "render/filters/FilterMath.h"
#include "render/filters/Filters.h"
#include "render/geometry/Color.h"

namespace render {

using filtermath::roundClamped;
using player::SRGB;

namespace {

constexpr int32_t kFixedOne = 2048;
constexpr int32_t kFixedTop = 255 * kFixedOne;

uint32_t byteOf(int64_t v) { return uint32_t(std::clamp<int64_t>(v, 0, 255)); }

}  // namespace

uint32_t ColorMatrixFilter::mapStraight(uint32_t pixel, bool premultipliedOut) const {
  const int32_t in[4] = {int32_t(pixel >> 16 & 0xFF), int32_t(pixel >> 8 & 0xFF), int32_t(pixel & 0xFF),
                         int32_t(pixel >> 24)};
  int64_t out[4];  // red, green, blue in 0..255; the alpha as computed
  bool opaque = false, clear = false;
  for (int32_t row = 0; row < 4; ++row) {
    const int32_t k = 5 * row;
    if (fixedReady) {
      const auto& f = fixedMatrix;
      const int32_t s = f[k + 4] + f[k] * in[0] + f[k + 1] * in[1] + f[k + 2] * in[2] + f[k + 3] * in[3];
      out[row] = s < 0 ? 0 : s >= kFixedTop ? 255 : s >> 11;
      if (row == 3) opaque = s >= kFixedTop, clear = s < 0;
    } else {
      const auto& m = matrix;
      const double s = double(m[k]) * in[0] + double(m[k + 1]) * in[1] + double(m[k + 2]) * in[2] +
                       double(m[k + 3]) * in[3] + double(m[k + 4]);
      out[row] = roundClamped(s);
      if (row == 3) opaque = out[3] > 254, clear = out[3] < 0;
    }
  }
  const uint32_t word = kOpaqueBlack | byteOf(out[0]) << 16 | byteOf(out[1]) << 8 | byteOf(out[2]);
  if (!premultipliedOut || opaque) return word;
  if (clear) return 0;
  return player::premultiplyColor(SRGB::fromWord(word), uint8_t(byteOf(out[3]))).word();
}

bool ColorMatrixFilter::applyDirect(Canvas* src, const SRECT& srcRect, Canvas* dst, const SRECT& dstRect,
                                    const SRECT&, FilterScale, const DirectInputs&, FilterHost&) {
  SRECT s = srcRect, d = dstRect;
  if (!clipCopyRects(src->width(), src->height(), *dst, &s, &d)) return true;
  if (!isFilterFormat(src) || !isFilterFormat(dst)) return false;
  const bool premultipliedIn = src->formatCode() == kFormat32Premultiplied;
  const bool premultipliedOut = dst->formatCode() == kFormat32Premultiplied;
  // What a transparent pixel becomes: the offsets alone.
  const uint32_t ao = byteOf(roundClamped(matrix[19]));
  uint32_t zero = kOpaqueBlack | byteOf(roundClamped(matrix[4])) << 16 |
                  byteOf(roundClamped(matrix[9])) << 8 | byteOf(roundClamped(matrix[14]));
  if (premultipliedOut) zero = player::premultiplyColor(SRGB::fromWord(zero), uint8_t(ao)).word();
  const PixelView from = pixelView(src), to = pixelView(dst);
  if (!from || !to) return true;
  const int32_t width = s.xmax - s.xmin;
  const int32_t alphaFactor = alphaOnly ? int32_t(filtermath::truncClamped(matrix[18] * 256.0)) : 0;
  for (int32_t i = 0; i < s.ymax - s.ymin; ++i) {
    const uint32_t* in = from.row(s.ymin + i) + s.xmin;
    uint32_t* out = to.row(d.ymin + i) + d.xmin;
    for (int32_t j = 0; j < width; ++j) {
      uint32_t p = in[j];
      if (alphaOnly) {
        uint32_t scaled = 0;
        for (int32_t shift = 0; shift < 32; shift += 8)
          scaled |= (((p >> shift) & 0xFF) * uint32_t(alphaFactor) >> 8) << shift;
        out[j] = scaled;
        continue;
      }
      if (premultipliedIn) p = player::unpremultiplyColor(SRGB::fromWord(p)).word();
      out[j] = p == 0 ? zero : mapStraight(p, premultipliedOut);
    }
  }
  return true;
}

bool ColorMatrixFilter::apply(Canvas* src, const SRECT& srcRect, Canvas* dst, const SRECT& dstRect,
                              const SRECT& srcBounds, FilterScale scale, FilterHost& host) {
  CanvasLock srcLock, dstLock;
  if (!srcLock.lock(src, srcRect) || !dstLock.lock(dst, dstRect)) return false;
  applyDirect(src, srcRect, dst, dstRect, srcBounds, scale, DirectInputs{}, host);
  return true;
}

}  // namespace render
