// Mapped bitmap fills: the perspective mapping, its samplers and the
// procedures of fill type 6. See PerspectiveFill.h.
#include "render/raster/PerspectiveFill.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "render/bitmap/SBitmapCore.h"
#include "render/raster/Composite.h"
#include "render/raster/RColor.h"
#include "render/raster/RasterContext.h"

namespace render {
namespace {

// Maps device pixels back onto a bitmap laid on a plane in eye space and fills runs with the
// pixels found there. setPerspectiveMapping solves the intersection of ray and plane once, leaving
// U, V and W as linear forms; perspectiveState evaluates them at a run's first pixel, and sample
// then steps them along the row. perspectiveSampleRun takes mapping and bitmap from the colour's
// cache and picks the pixel reader by format. perspectiveSpan and mappedBitmapFetchPixel both go
// through perspectiveBuild, which calls the cached sample procedure and then applies the colour
// lookup.
struct Vec3 {
  double x, y, z;
};
Vec3 load(const float v[3]) { return {v[0], v[1], v[2]}; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 scaled(const Vec3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }

// The limit and scale of one bitmap side: a 16.16 clamp limit for sides of
// 2 to 32767 pixels, else 0 with scale 1.0 (the samples stay at 0).
void sideLimit(int32_t size, int32_t* limit, double* scale) {
  // The limit is one below the scale: a side of 256 gives 0xFEFFFF, so the whole part stops at 254
  // and its right-hand neighbour at 255.
  if (size >= 2 && size <= 32767) {
    *limit = ((size - 1) << 16) - 1;
    *scale = double((size - 1) << 16);
  } else {
    *limit = 0;
    *scale = 1.0;
  }
}

// 16.16 from a float quotient, saturated (NaN reads as 0).
int32_t toPosition(double q) {
  // Must precede the clamp, which would pass NaN on to lrint; NaN arises when a numerator and W
  // are both 0.
  if (!(q == q)) return 0;
  return int32_t(std::lrint(std::clamp<double>(q, INT32_MIN, INT32_MAX)));
}

// The 16.16 position of the next pixel on one axis, inside the bitmap.
int32_t axisPosition(int32_t p, int32_t limit, bool clamp) {
  if (clamp) return std::clamp(p, 0, limit);
  // Dropping the whole part makes the bitmap repeat, for negative positions too: with limit 64,
  // 0x18000 (1.5) leaves 0x8000 * 64 = 0x200000, which is texel 32.
  return int32_t((int64_t(p) & 0xffff) * limit);
}

// Reads one pixel (x, y) of a source as a run pixel.
struct Source32 {
  static RunPixel at(const uint8_t* bits, int32_t rowBytes, int32_t x, int32_t y) {
    return unpackRunPixel(reinterpret_cast<const uint32_t*>(bits + int64_t(y) * rowBytes)[x]);
  }
};
struct Source555 {
  static RunPixel at(const uint8_t* bits, int32_t rowBytes, int32_t x, int32_t y) {
    const uint16_t p = reinterpret_cast<const uint16_t*>(bits + int64_t(y) * rowBytes)[x];
    return {kExpand5[p & 31], kExpand5[(p >> 5) & 31], kExpand5[(p >> 10) & 31], 255};
  }
};

template <class Source>
void sample(PerspectiveSamplerState& s, const uint8_t* bits, int32_t rowBytes, int32_t count, RunPixel* run,
            bool smooth, bool clamp) {
  // On a side of one pixel the last index is 0, so the second neighbour below falls back to the
  // first.
  const int32_t lastX = std::max(s.width - 1, 0), lastY = std::max(s.height - 1, 0);
  for (int32_t i = 0; i < count; ++i) {
    const double inverse = 1.0 / s.w;
    const int32_t pu = axisPosition(toPosition(s.u * inverse), s.limitU, clamp);
    const int32_t pv = axisPosition(toPosition(s.v * inverse), s.limitV, clamp);
    // Stepping after the position is taken leaves the state at the first pixel not yet sampled, so
    // another call can continue the run.
    s.u += s.du, s.v += s.dv, s.w += s.dw;
    if (!smooth) {
      // Rounds to the nearest texel with exact halves going down: 0x8000 gives 0 and 0x8001 gives
      // 1.
      const int32_t x = std::min((pu + 0x7fff) >> 16, lastX), y = std::min((pv + 0x7fff) >> 16, lastY);
      run[i] = Source::at(bits, rowBytes, x, y);
      continue;
    }
    const int32_t x0 = std::min(pu >> 16, lastX), y0 = std::min(pv >> 16, lastY);
    const int32_t x1 = std::min(x0 + 1, lastX), y1 = std::min(y0 + 1, lastY);
    const int32_t fx = (pu >> 8) & 0xff, fy = (pv >> 8) & 0xff;
    const RunPixel p00 = Source::at(bits, rowBytes, x0, y0), p10 = Source::at(bits, rowBytes, x1, y0);
    const RunPixel p01 = Source::at(bits, rowBytes, x0, y1), p11 = Source::at(bits, rowBytes, x1, y1);
    // Blends along x, then y, with 8-bit fractions, each pass scaling by 256, hence the final
    // shift by 16. Four equal pixels come back unchanged; 0 and 255 with fx = 128 in both rows
    // give 127.
    const auto lane = [&](uint16_t RunPixel::*m) {
      const int32_t top = (p00.*m) * 256 + fx * ((p10.*m) - (p00.*m));
      const int32_t bottom = (p01.*m) * 256 + fx * ((p11.*m) - (p01.*m));
      return uint16_t((top * 256 + fy * (bottom - top)) >> 16);
    };
    run[i] = {lane(&RunPixel::blue), lane(&RunPixel::green), lane(&RunPixel::red), lane(&RunPixel::alpha)};
  }
}

}  // namespace

void setPerspectiveMapping(PerspectiveMapping* mapping, const float origin[3], const float xEdge[3],
                           const float yEdge[3], float focal, int32_t width, int32_t height,
                           const float rayScales[4]) {
  const Vec3 o = load(origin), e1 = load(xEdge), e2 = load(yEdge);
  const Vec3 n = cross(e1, e2);
  // Divided by det, these are the rows of the inverse of the matrix with columns e1, e2 and n: r0
  // . e1 = 1 while r0 . e2 = 0, so r0 and r1 read off the bitmap coordinates and r2 the distance
  // along n.
  Vec3 r0 = cross(e2, n), r1 = cross(n, e1), r2 = n;
  const double det = dot(n, n);
  double scaleU = 1.0, scaleV = 1.0;
  mapping->limitU = mapping->limitV = 0;
  // Parallel or zero edges span no plane. All three rows are then zero, so U, V and W vanish and
  // every sample reads pixel (0, 0).
  if (det != 0) {
    r0 = scaled(r0, 1 / det), r1 = scaled(r1, 1 / det), r2 = scaled(r2, 1 / det);
    sideLimit(width, &mapping->limitU, &scaleU);
    sideLimit(height, &mapping->limitV, &scaleV);
  }
  const double sx = rayScales[0], cx = rayScales[1], sy = rayScales[2], cy = rayScales[3];
  // a . r as a linear form in device X and Y.
  const auto linear = [&](const Vec3& a, double out[3]) {
    out[0] = a.x * sx;
    out[1] = a.y * sy;
    out[2] = a.x * sx * cx + a.y * sy * cy + a.z * focal;
  };
  double w[3], f0[3], f1[3];
  linear(r2, w);
  linear(r0, f0);
  linear(r1, f1);
  const double r2o = dot(r2, o), r0o = dot(r0, o), r1o = dot(r1, o);
  for (int k = 0; k < 3; ++k) {
    mapping->w[k] = float(w[k]);
    // A ray r meets the plane at t = r2o / (r2 . r), so u = t (r0 . r) - r0o. Multiplying by W =
    // r2 . r removes the division and keeps the form linear.
    mapping->u[k] = float(scaleU * (r2o * f0[k] - r0o * w[k]));
    mapping->v[k] = float(scaleV * (r2o * f1[k] - r1o * w[k]));
  }
  // Offsets are cleared here, so a caller that wants one must set it after building the mapping.
  mapping->offsetX = mapping->offsetY = 0;
}

PerspectiveSamplerState perspectiveState(const PerspectiveMapping& m, int32_t x, int32_t y, int32_t width,
                                         int32_t height) {
  const double X = double(x) + m.offsetX, Y = double(y) + m.offsetY;
  return {m.u[0] * X + m.u[1] * Y + m.u[2],
          m.v[0] * X + m.v[1] * Y + m.v[2],
          m.w[0] * X + m.w[1] * Y + m.w[2],
          m.u[0],
          m.v[0],
          m.w[0],
          m.limitU,
          m.limitV,
          width,
          height};
}

void perspectiveSample32(PerspectiveSamplerState& state, const uint8_t* bits, int32_t rowBytes, int32_t count,
                         RunPixel* run, bool smooth, bool clamp) {
  sample<Source32>(state, bits, rowBytes, count, run, smooth, clamp);
}

void perspectiveSample555(PerspectiveSamplerState& state, const uint8_t* bits, int32_t rowBytes,
                          int32_t count, RunPixel* run, bool smooth, bool clamp) {
  sample<Source555>(state, bits, rowBytes, count, run, smooth, clamp);
}

void perspectiveSampleRun(RColor* colour, int32_t x1, int32_t x2, RunPixel* run) {
  const PerspectiveFillCache* info = colour->perspectiveCache();
  if (!info || !info->bitmap || !info->bitmap->publishedBits) return;
  const SBitmapCore& bitmap = *info->bitmap;
  PerspectiveSamplerState state =
      perspectiveState(info->mapping, x1, colour->context()->m_pixelRow, bitmap.width, bitmap.height);
  // limitU alone picks the mode for both axes.
  const bool smooth = info->samplerState & kSamplerSmoothing, clamp = info->mapping.limitU >= 0x7fff;
  const uint8_t* bits = bitmap.publishedBits;
  if (bitmap.format == kBitmap32Bit)
    perspectiveSample32(state, bits, bitmap.rowBytes, x2 - x1, run, smooth, clamp);
  else if (bitmap.format == kBitmapRGB555)
    perspectiveSample555(state, bits, bitmap.rowBytes, x2 - x1, run, smooth, clamp);
}

namespace {

// Sampled pixels with the fill's colour lookup, not composited.
void perspectiveBuild(RColor* colour, int32_t x1, int32_t x2, RunPixel* run) {
  const PerspectiveFillCache* info = colour->perspectiveCache();
  if (!info || !info->sample) return;
  info->sample(colour, x1, x2, run);
  // The lookup follows sampling, so smoothing blends the bitmap's own colours.
  if (info->transformTable) applyColorTransformToRun(*info->transformTable, run, x2 - x1);
}

}  // namespace

void perspectiveSpan(RColor* colour, int32_t x1, int32_t x2, int32_t flag) {
  paintSpanInChunks(colour, x1, x2, flag, perspectiveBuild);
}

void mappedBitmapFetchPixel(RColor* colour, int32_t x) {
  const PerspectiveFillCache* info = colour->perspectiveCache();
  if (!info || !info->sample) return;
  const uint32_t format = info->bitmap ? uint32_t(info->bitmap->format) : 0;
  // perspectiveSampleRun writes nothing for other formats, and the lookup would then transform
  // whatever the pixel already held.
  if (format != kBitmap32Bit && format != kBitmapRGB555) return;
  perspectiveBuild(colour, x, x + 1, &colour->pixel);
}

}  // namespace render
