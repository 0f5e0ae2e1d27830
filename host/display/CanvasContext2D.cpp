// The 2D context of a memory canvas. See CanvasContext2D.h.
#include "host/display/CanvasContext2D.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "host/display/CoverageBlend.h"

namespace host {

namespace {

// The first pixel whose centre is at or after device coordinate v.
int32_t firstCentreFrom(double v) { return int32_t(std::ceil(v - 0.5)); }

}  // namespace

CanvasContext2D::CanvasContext2D(uint8_t* bits, int32_t width, int32_t height, int32_t rowBytes,
                                 int32_t format)
    : m_bits(bits), m_width(width), m_height(height), m_rowBytes(rowBytes), m_format(format) {
  // The transform and clip are derived from the size just stored. Later resets leave the fill and
  // stroke colours as they are.
  reset();
}

bool CanvasContext2D::accepts(int32_t width, int32_t height, int32_t rowBytes, int32_t format) {
  const int32_t bytes = contextBytesPerPixel(format);
  // The row size is computed in 64 bits so that a huge width cannot wrap and pass. Zero sizes are
  // accepted.
  return bytes > 0 && width >= 0 && height >= 0 && int64_t(rowBytes) >= int64_t(width) * bytes;
}

void CanvasContext2D::reset() {
  m_a = 1;
  m_d = -1;
  m_tx = 0;
  // User y = 0 lies on the lower edge of the last row: with height 100, user y 0 maps to device
  // 100 and user y 100 to device 0.
  m_ty = m_height;
  m_clip = {0, m_width, 0, m_height};
}

void CanvasContext2D::setState(const State& state) {
  m_a = state.a;
  m_d = state.d;
  m_tx = state.tx;
  m_ty = state.ty;
  // The clip is replaced, not intersected, so this can widen it again. It isn't checked against
  // the canvas, so the state must come from a context of the same size.
  m_clip = state.clip;
}

void CanvasContext2D::fillCoverage(double x, double y, const uint8_t* coverage, int32_t width, int32_t rows,
                                   int32_t stride, player::SRGB colour) {
  if (!coverage || width <= 0 || rows <= 0) return;
  const int32_t left = int32_t(std::lround(deviceX(x))), top = int32_t(std::lround(deviceY(y)));
  // The far edge is summed in 64 bits because left + width may exceed 32; the clip then brings it
  // back into range.
  const int32_t x0 = std::max(left, m_clip.xmin), x1 = std::min<int64_t>(int64_t(left) + width, m_clip.xmax);
  const int32_t y0 = std::max(top, m_clip.ymin), y1 = std::min<int64_t>(int64_t(top) + rows, m_clip.ymax);
  if (x1 <= x0) return;
  const int32_t bytes = contextBytesPerPixel(m_format);
  if (y1 <= y0) return;
  // Clipping also moves the start within the mask: with left = -3 and a clip from 0, reading
  // begins at mask column 3.
  blendCoverageMask(m_bits + ptrdiff_t(y0) * m_rowBytes + ptrdiff_t(x0) * bytes, m_rowBytes,
                    coverage + ptrdiff_t(y0 - top) * stride + (x0 - left), stride, x1 - x0, y1 - y0, m_format,
                    colour);
}

void CanvasContext2D::translate(double tx, double ty) {
  m_tx += m_a * tx;
  m_ty += m_d * ty;
}

void CanvasContext2D::scale(double sx, double sy) {
  m_a *= sx;
  m_d *= sy;
}

void CanvasContext2D::flip() {
  // The translation must come first, while y still grows upward. After a reset at height 100, ty
  // becomes 100 - 100 = 0 and d becomes 1; a second flip undoes this.
  translate(0, m_height);
  scale(1, -1);
}

player::SRECT CanvasContext2D::devicePixels(double x, double y, double width, double height) const {
  const double x0 = deviceX(x), x1 = deviceX(x + width);
  const double y0 = deviceY(y), y1 = deviceY(y + height);
  // Pixels whose centres c satisfy low <= c < high.
  player::SRECT r{firstCentreFrom(std::min(x0, x1)), firstCentreFrom(std::max(x0, x1)),
                  firstCentreFrom(std::min(y0, y1)), firstCentreFrom(std::max(y0, y1))};
  // Clipping can leave a minimum above its maximum, so callers must treat such a result as empty.
  r.xmin = std::max(r.xmin, m_clip.xmin);
  r.xmax = std::min(r.xmax, m_clip.xmax);
  r.ymin = std::max(r.ymin, m_clip.ymin);
  r.ymax = std::min(r.ymax, m_clip.ymax);
  return r;
}

void CanvasContext2D::clipToRect(double x, double y, double width, double height) {
  player::SRECT r = devicePixels(x, y, width, height);
  // An empty result becomes one fixed empty rectangle, and later intersections stay empty until
  // setState or reset.
  if (r.xmin >= r.xmax || r.ymin >= r.ymax) r = {0, 0, 0, 0};
  m_clip = r;
}

void CanvasContext2D::fillRect(double x, double y, double width, double height) {
  fillDevice(devicePixels(x, y, width, height), m_fill);
}

void CanvasContext2D::strokeSegment(double x0, double y0, double x1, double y1) {
  // A zero-length segment lands here with zero width and draws nothing.
  if (y0 == y1 || x0 == x1) {
    // Half a device pixel to each side of the line.
    const double halfX = 0.5 / std::abs(m_a), halfY = 0.5 / std::abs(m_d);
    if (y0 == y1)
      fillDevice(devicePixels(std::min(x0, x1), y0 - halfY, std::abs(x1 - x0), 2 * halfY), m_stroke);
    else fillDevice(devicePixels(x0 - halfX, std::min(y0, y1), 2 * halfX, std::abs(y1 - y0)), m_stroke);
    return;
  }
  // Any other direction: the pixels from one end to the other, one a step
  // of the longer axis.
  int32_t px = int32_t(std::floor(deviceX(x0))), py = int32_t(std::floor(deviceY(y0)));
  const int32_t ex = int32_t(std::floor(deviceX(x1))), ey = int32_t(std::floor(deviceY(y1)));
  const int32_t dx = std::abs(ex - px), dy = -std::abs(ey - py);
  const int32_t stepX = px < ex ? 1 : -1, stepY = py < ey ? 1 : -1;
  // From pixel (0,0) to (2,1), dx = 2, dy = -1 and error = 1, which plots (0,0), (1,1), (2,1).
  int32_t error = dx + dy;
  for (;;) {
    plot(px, py, m_stroke);
    if (px == ex && py == ey) break;
    // Both tests use the value from before either update, so one pass can step diagonally.
    const int32_t twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      px += stepX;
    }
    if (twice <= dx) {
      error += dx;
      py += stepY;
    }
  }
}

void CanvasContext2D::fillDevice(const player::SRECT& pixels, uint32_t argb) {
  // The span length must be positive; an empty y range simply skips the loop. The rectangle must
  // already be clipped, since nothing here checks it.
  if (pixels.xmax <= pixels.xmin) return;
  const int32_t bytes = contextBytesPerPixel(m_format);
  for (int32_t y = pixels.ymin; y < pixels.ymax; ++y)
    blendColourSpan(m_bits + ptrdiff_t(y) * m_rowBytes + ptrdiff_t(pixels.xmin) * bytes,
                    pixels.xmax - pixels.xmin, m_format, argb);
}

void CanvasContext2D::plot(int32_t x, int32_t y, uint32_t argb) {
  // Sloped segments are walked unclipped, so each pixel is tested here.
  if (x < m_clip.xmin || x >= m_clip.xmax || y < m_clip.ymin || y >= m_clip.ymax) return;
  blendColourSpan(m_bits + ptrdiff_t(y) * m_rowBytes + ptrdiff_t(x) * contextBytesPerPixel(m_format), 1,
                  m_format, argb);
}

}  // namespace host
