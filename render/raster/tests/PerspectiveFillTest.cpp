// Mapped bitmap fills: the perspective mapping against a direct ray-plane
// intersection, its clamp limits, the samplers in clamped, repeating,
// nearest and smoothed modes (a one-pixel-wide bitmap stays in column 0),
// and the prepared fill: lock and use record held once, a bitmap without
// pixels turning the fill into its own solid, painted rows and the
// per-pixel fetch through the colour lookup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/bitmap/SBitmapCore.h"
#include "render/raster/Composite.h"
#include "render/raster/PerspectiveFill.h"
#include "render/raster/RColor.h"
#include "render/raster/RasterContext.h"
#include "render/raster/tests/RasterTestSupport.h"

namespace render::test {
namespace {

constexpr float kPlainRays[4] = {1, 0, 1, 0};

// u, v (16.16) of device pixel (X, Y) for a bitmap on the plane through o
// spanned by e1 and e2, solved directly: o + s e1 + t e2 = k r.
void referenceUV(const double o[3], const double e1[3], const double e2[3], int32_t w, int32_t h, double X,
                 double Y, double* u, double* v) {
  const double r[3] = {X, Y, 1};
  // Columns e1, e2, -r; right side -o.
  const double m[3][3] = {{e1[0], e2[0], -r[0]}, {e1[1], e2[1], -r[1]}, {e1[2], e2[2], -r[2]}};
  const double b[3] = {-o[0], -o[1], -o[2]};
  const auto det3 = [](const double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  const double d = det3(m);
  double solved[2];
  for (int col = 0; col < 2; ++col) {
    double t[3][3];
    std::memcpy(t, m, sizeof t);
    for (int row = 0; row < 3; ++row) t[row][col] = b[row];
    solved[col] = det3(t) / d;
  }
  *u = solved[0] * double((w - 1) << 16);
  *v = solved[1] * double((h - 1) << 16);
}

TEST(PerspectiveMapping, MatchesTheRayPlaneIntersection) {
  const struct {
    double o[3], e1[3], e2[3];
  } planes[] = {
      {{0, 0, 10}, {100, 0, 0}, {0, 100, 0}},       // facing the eye
      {{-20, 5, 10}, {80, 0, 40}, {0, 60, 0}},      // turned about the y axis
      {{10, -30, 20}, {50, 10, -5}, {-8, 70, 30}},  // oblique
  };
  const int32_t w = 64, h = 32;
  for (const auto& p : planes) {
    const float o[3] = {float(p.o[0]), float(p.o[1]), float(p.o[2])};
    const float e1[3] = {float(p.e1[0]), float(p.e1[1]), float(p.e1[2])};
    const float e2[3] = {float(p.e2[0]), float(p.e2[1]), float(p.e2[2])};
    PerspectiveMapping m;
    setPerspectiveMapping(&m, o, e1, e2, 1.0f, w, h, kPlainRays);
    for (double X : {-1.5, 0.0, 1.0, 7.25})
      for (double Y : {-2.0, 0.5, 3.0}) {
        double u, v;
        referenceUV(p.o, p.e1, p.e2, w, h, X, Y, &u, &v);
        const double W = m.w[0] * X + m.w[1] * Y + m.w[2];
        EXPECT_NEAR((m.u[0] * X + m.u[1] * Y + m.u[2]) / W, u, std::max(64.0, std::abs(u) * 1e-5))
            << X << " " << Y;
        EXPECT_NEAR((m.v[0] * X + m.v[1] * Y + m.v[2]) / W, v, std::max(64.0, std::abs(v) * 1e-5))
            << X << " " << Y;
      }
  }
  // The ray through the origin corner meets (0, 0), through the end of the
  // x edge ((w - 1) << 16, 0).
  const float o[3] = {0, 0, 10}, e1[3] = {100, 0, 0}, e2[3] = {0, 100, 0};
  PerspectiveMapping m;
  setPerspectiveMapping(&m, o, e1, e2, 1.0f, w, h, kPlainRays);
  PerspectiveSamplerState s = perspectiveState(m, 0, 0, w, h);
  EXPECT_NEAR(s.u / s.w, 0, 1);
  s = perspectiveState(m, 10, 0, w, h);
  EXPECT_NEAR(s.u / s.w, (w - 1) << 16, 1);
  EXPECT_NEAR(s.v / s.w, 0, 1);
}

TEST(PerspectiveMapping, ClampLimitsBySize) {
  const struct {
    int32_t size, limit;
    float edge;  // a zero edge makes the plane degenerate
  } cases[] = {
      {1, 0, 100},     {2, 0xffff, 100}, {64, (63 << 16) - 1, 100}, {32767, int32_t((32766u << 16) - 1), 100},
      {32768, 0, 100}, {64, 0, 0},
  };
  for (const auto& c : cases) {
    const float o[3] = {0, 0, 10}, e1[3] = {c.edge, 0, 0}, e2[3] = {0, 100, 0};
    PerspectiveMapping m;
    m.offsetX = 3;
    setPerspectiveMapping(&m, o, e1, e2, 1.0f, c.size, c.size, kPlainRays);
    EXPECT_EQ(m.limitU, c.limit) << c.size;
    EXPECT_EQ(m.limitV, c.limit) << c.size;
    EXPECT_EQ(m.offsetX, 0);
  }
}

uint32_t perspectiveTexel(int32_t x, int32_t y) {
  return 0xff000000u | uint32_t(x * 60) << 16 | uint32_t(y * 70) << 8 | 9;
}

// A w x h 32-bit bitmap of perspectiveTexel().
struct Bitmap32 {
  Bitmap32(int32_t w, int32_t h) {
    core.allocateBits(kBitmap32Bit, w, h, nullptr, false, false);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t p = perspectiveTexel(x, y);
        std::memcpy(core.bits + y * core.rowBytes + 4 * x, &p, 4);
      }
  }
  SBitmapCore core;
};

// An affine state: u = u0 + du * i, v = v0 (w = 1).
PerspectiveSamplerState affine(double u0, double du, double v0, int32_t limitU, int32_t limitV, int32_t w,
                               int32_t h) {
  return {u0, v0, 1, du, 0, 0, limitU, limitV, w, h};
}

TEST(PerspectiveSamplers, ClampRepeatNearestAndSmooth) {
  Bitmap32 b(4, 3);
  const uint8_t* bits = b.core.bits;
  const int32_t clampU = (3 << 16) - 1, clampV = (2 << 16) - 1;
  RunPixel run[6];
  // Nearest, clamped: before the bitmap, rounding up at half a pixel, past it.
  PerspectiveSamplerState s = affine(-0x8000, 0x8001, 0x20000, clampU, clampV, 4, 3);
  perspectiveSample32(s, bits, b.core.rowBytes, 6, run, false, true);
  const int32_t wantX[6] = {0, 0, 1, 1, 2, 2};  // half a pixel rounds down, a hair more up
  for (int i = 0; i < 6; ++i) EXPECT_EQ(packRunPixel(run[i]), perspectiveTexel(wantX[i], 2)) << i;
  EXPECT_DOUBLE_EQ(s.u, -0x8000 + 6 * 0x8001);
  // Smoothed, clamped at the far edge: column 3 against column 2's limit.
  s = affine(0x40000, 0, 0, clampU, clampV, 4, 3);
  perspectiveSample32(s, bits, b.core.rowBytes, 1, run, true, true);
  const RunPixel a = unpackRunPixel(perspectiveTexel(2, 0)), c = unpackRunPixel(perspectiveTexel(3, 0));
  const int32_t fx = (clampU >> 8) & 0xff;
  EXPECT_EQ(run[0].red, (a.red * 256 + fx * (c.red - a.red)) * 256 >> 16);
  // Repeating: normalised coordinates, the fraction scaled by width - 1.
  s = affine(0x18000, 0, 0x8000, 3, 2, 4, 3);  // 1.5 wraps to 0.5: u = 1.5 px, v = 1 px
  perspectiveSample32(s, bits, b.core.rowBytes, 1, run, true, false);
  const RunPixel p0 = unpackRunPixel(perspectiveTexel(1, 1)), p1 = unpackRunPixel(perspectiveTexel(2, 1));
  EXPECT_EQ(run[0].red, (p0.red * 256 + 128 * (p1.red - p0.red)) * 256 >> 16);
  EXPECT_EQ(run[0].alpha, 255);
  // A bitmap one pixel wide has limit 0: every sample is column 0, and the
  // smoothed neighbour never reads past the row.
  Bitmap32 narrow(1, 3);
  s = affine(0x7000, 0x3000, 0x10000, 0, (2 << 16) - 1, 1, 3);
  perspectiveSample32(s, narrow.core.bits, narrow.core.rowBytes, 4, run, true, false);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(packRunPixel(run[i]), perspectiveTexel(0, 0)) << i;
}

TEST(PerspectiveSamplers, Expands555WithOpaqueAlpha) {
  SBitmapCore core;
  core.allocateBits(kBitmapRGB555, 2, 1, nullptr, false, false);
  const uint16_t pixels[2] = {uint16_t(12 << 10 | 1 << 5 | 31), 0};
  std::memcpy(core.bits, pixels, 4);
  PerspectiveSamplerState s = affine(0, 0, 0, 0xffff, 0, 2, 1);
  RunPixel run[1];
  perspectiveSample555(s, core.bits, core.rowBytes, 1, run, false, true);
  EXPECT_EQ(packRunPixel(run[0]), 0xff5f0fffu);  // 12 reads as 95
}

struct MappedFixture {
  MappedFixture() : bitmap(4, 4) {
    context.attach(&canvas, nullptr, 1);
    context.m_qualityFlags = 0;
    colour.setType(kFillPerspective);
    PerspectiveFillCache* info = colour.perspectiveCache();
    info->bitmap = &bitmap.core;
    player::colorTransformSetIdentity(&info->transform);
    // One bitmap pixel per device pixel, clamped: u = x << 16.
    PerspectiveMapping& m = info->mapping;
    m.u[0] = 65536, m.u[1] = 0, m.u[2] = 0;
    m.v[0] = 0, m.v[1] = 65536, m.v[2] = 0;
    m.limitU = m.limitV = (3 << 16) - 1;
  }
  test::TestPlayer player{10};
  Bitmap32 bitmap;
  MemoryCanvas canvas{8, 4, kFormat32Premultiplied, 4};
  RasterContext context{&player};
  RColor colour{&context};
};

TEST(MappedBitmapFill, PreparedPaintedAndGivenBackOnce) {
  MappedFixture f;
  f.colour.buildCache();
  f.colour.buildCache();
  EXPECT_EQ(f.bitmap.core.lockCount, 1);
  ASSERT_NE(f.bitmap.core.useRecord, nullptr);
  EXPECT_EQ(f.bitmap.core.useRecord->count, 2);
  EXPECT_EQ(f.colour.perspectiveCache()->samplerState & kSamplerSmoothing, 0);
  EXPECT_EQ(f.colour.perspectiveCache()->transformTable, nullptr);
  f.context.beginRow(2);
  f.colour.spanProcedure(&f.colour, 0, 8, 0);
  for (int32_t x = 0; x < 8; ++x) {
    uint32_t p;
    std::memcpy(&p, f.canvas.getBits() + 2 * f.canvas.getRowBytes() + 4 * x, 4);
    EXPECT_EQ(p, perspectiveTexel(std::min(x, 3), 2)) << x;  // clamped past the last column
  }
  f.colour.freeCache();
  f.colour.freeCache();
  EXPECT_EQ(f.bitmap.core.lockCount, 0);
  EXPECT_EQ(f.bitmap.core.useRecord->count, 1);
}

TEST(MappedBitmapFill, FetchPixelAppliesTheColourLookup) {
  MappedFixture f;
  PerspectiveFillCache* info = f.colour.perspectiveCache();
  info->transform.pairs[player::kRedChannel] = {0, 77};  // red replaced by 77
  player::colorTransformUpdateFlags(&info->transform);
  f.colour.buildCache();
  ASSERT_NE(info->transformTable, nullptr);
  f.context.beginRow(1);
  fetchColorPixel(&f.colour, 2);
  const RunPixel want = unpackRunPixel(perspectiveTexel(2, 1));
  EXPECT_EQ(f.colour.pixel.red, 77);
  EXPECT_EQ(f.colour.pixel.green, want.green);
  EXPECT_EQ(f.colour.pixel.blue, want.blue);
}

TEST(MappedBitmapFill, WithoutPixelsItPaintsItsOwnColour) {
  MappedFixture f;
  SBitmapCore empty;
  f.colour.perspectiveCache()->bitmap = &empty;
  f.colour.pixel = {10, 20, 30, 255};
  f.colour.buildCache();
  EXPECT_EQ(f.colour.fillType, kFillSolid);
  auto* solid = dynamic_cast<PackedSolidCache*>(f.colour.typeCache());
  ASSERT_NE(solid, nullptr);
  EXPECT_EQ(solid->packed, 0xff1e140au);
}

}  // namespace
}  // namespace render::test
