// The bitmap samplers against a double-precision bilinear reference (within
// 1 per channel) for every format and filter, including the wrap of the
// right and lower neighbours, plus the point sampler's row paths and the
// edge-safe samplers' clamping.
#include "render/raster/BitmapSamplers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/raster/RasterTables.h"

namespace render::test {
namespace {

// A small bitmap of a format with steep, position-dependent channels.
struct TestBitmap {
  TestBitmap(int32_t format, int32_t w, int32_t h) {
    for (int i = 0; i < 256; ++i) {
      const uint32_t a = uint32_t(i * 7) & 0xff;
      palette.entries[i] =
          a << 24 | (uint32_t(i * 13) % (a + 1)) << 16 | (uint32_t(i * 29) % (a + 1)) << 8 | (i % (a + 1));
    }
    palette.count = 256;
    core.allocateBits(format, w, h, &palette, false, true);
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = core.bits + int64_t(y) * core.rowBytes;
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t seed = uint32_t(x * 97 + y * 61 + x * y * 17);
        if (format == kBitmap8Bit) {
          row[x] = uint8_t(seed);
        } else if (format == kBitmapRGB555) {
          const uint16_t p = uint16_t(seed * 2654435761u >> 17) & 0x7fff;
          std::memcpy(row + 2 * x, &p, 2);
        } else {
          const uint32_t a = (seed * 31) & 0xff;
          const uint32_t p =
              a << 24 | ((seed * 7) % (a + 1)) << 16 | ((seed * 3) % (a + 1)) << 8 | (seed % (a + 1));
          std::memcpy(row + 4 * x, &p, 4);
        }
      }
    }
    core.lockBits();
  }
  SBitmapCore core;
  BitmapColorTable palette;
};

double channel(uint32_t argb, int c) { return double((argb >> (8 * c)) & 0xff); }

// The reference in double over the weights each generation defines: 1/256
// parts from the fractions' top bytes for version 8, the eighths of the
// shared weight table for older movies. Only the integer sums differ.
double reference(const TestBitmap& b, BitmapFilter filter, int32_t u, int32_t v, int c) {
  const SBitmapCore& core = b.core;
  const int32_t x = u >> 16, y = v >> 16;
  if (filter == BitmapFilter::kPoint) return channel(bitmapPixelAt(core, &b.palette, x, y), c);
  if (filter == BitmapFilter::kBilinearOpaque && c == 3) return 255;
  const int32_t x1 = x + 1 < core.width ? x + 1 : 0, y1 = y + 1 < core.height ? y + 1 : 0;
  double w[4];
  if (filter == BitmapFilter::kBilinear8) {
    const int32_t fu = (u >> 8) & 0xff, fv = (v >> 8) & 0xff;
    const int32_t w00 = (256 - fu) * (256 - fv) >> 8, w10 = fu * (256 - fv) >> 8, w01 = fv * (256 - fu) >> 8;
    w[0] = w00 / 256.0, w[1] = w10 / 256.0, w[2] = w01 / 256.0, w[3] = (256 - w00 - w10 - w01) / 256.0;
  } else {
    const uint32_t* table = initRasterTables().bilinearWeights[(u & 0xffff) >> 13][(v & 0xffff) >> 13];
    for (int i = 0; i < 4; ++i) w[i] = table[i] / 8.0;
  }
  return w[0] * channel(bitmapPixelAt(core, &b.palette, x, y), c) +
         w[1] * channel(bitmapPixelAt(core, &b.palette, x1, y), c) +
         w[2] * channel(bitmapPixelAt(core, &b.palette, x, y1), c) +
         w[3] * channel(bitmapPixelAt(core, &b.palette, x1, y1), c);
}

TEST(BitmapSamplersTest, FiltersMatchTheDoubleReferenceWithinOne) {
  const BitmapFilter filters[] = {BitmapFilter::kPoint, BitmapFilter::kBilinearOpaque,
                                  BitmapFilter::kBilinearTransparent, BitmapFilter::kBilinear8};
  // Steps: 1:1, a scale, a rotation; the walk reaches the last column and row.
  struct Step {
    int32_t du, dv;
  };
  const Step steps[] = {{0x10000, 0}, {0x9abc, 0}, {0x7123, 0x3456}, {-0x5000, 0x2345}};
  for (int32_t format : {int32_t(kBitmap8Bit), int32_t(kBitmapRGB555), int32_t(kBitmap32Bit)}) {
    const TestBitmap bitmap(format, 9, 7);
    for (BitmapFilter filter : filters) {
      for (const Step& step : steps) {
        BitmapFetchContext fetch{&bitmap.core, step.du, step.dv, &bitmap.palette, 0, 0x10000};
        const int32_t count = 24;
        int32_t u = step.du > 0 ? 0x1234 : 9 * 0x10000 - 1, v = 0x4321;
        const int32_t u0 = u, v0 = v;
        RunPixel out[count];
        bitmapFetchProcedure(format, filter)(fetch, u, v, count, out);
        EXPECT_EQ(u, u0 + count * step.du);
        EXPECT_EQ(v, v0 + count * step.dv);
        for (int32_t i = 0; i < count; ++i) {
          const int32_t pu = u0 + i * step.du, pv = v0 + i * step.dv;
          const uint16_t got[4] = {out[i].blue, out[i].green, out[i].red, out[i].alpha};
          for (int c = 0; c < 4; ++c)
            // The opaque filter of older movies drops blue's lowest bit: 2 there.
            ASSERT_NEAR(got[c], reference(bitmap, filter, pu, pv, c),
                        filter == BitmapFilter::kBilinearOpaque && c == 0 ? 2.0 : 1.0)
                << "format " << format << " filter " << int(filter) << " step " << step.du << "," << step.dv
                << " pixel " << i << " channel " << c;
        }
      }
    }
  }
}

// The footprint [u, u + max(|du|, |c|)) x [v, v + max(|dv|, |d|)) averaged
// in double, each bitmap pixel weighted by its exact cover; pixels of alpha
// 0 left out of opaque fills; outside positions wrap or clamp.
double areaReference(const TestBitmap& b, const BitmapFetchContext& f, int32_t u, int32_t v, int c) {
  const double u0 = u / 65536.0, v0 = v / 65536.0;
  const double u1 = u0 + std::max(std::abs(f.du), std::abs(f.c)) / 65536.0;
  const double v1 = v0 + std::max(std::abs(f.dv), std::abs(f.d)) / 65536.0;
  const int32_t W = b.core.width, H = b.core.height;
  auto place = [&](int32_t i, int32_t n) { return f.clipped ? std::clamp(i, 0, n - 1) : ((i % n) + n) % n; };
  double sum = 0, total = 0;
  for (int32_t y = int32_t(std::floor(v0)); y < v1; ++y)
    for (int32_t x = int32_t(std::floor(u0)); x < u1; ++x) {
      const double w = (std::min(u1, x + 1.0) - std::max(u0, double(x))) *
                       (std::min(v1, y + 1.0) - std::max(v0, double(y)));
      const uint32_t p = bitmapPixelAt(b.core, &b.palette, place(x, W), place(y, H));
      if ((p >> 24) == 0 && !f.transparent) continue;
      sum += w * channel(p, c);
      total += w;
    }
  return total > 0 ? sum / total : -1;
}

TEST(BitmapSamplersTest, AreaAveragingMatchesTheExactCoverMean) {
  struct Case {
    int32_t du, dv, c, d;
    bool clipped, transparent;
  } cases[] = {
      {0x18000, 0, 0, 0x10000, false, false},            // 1.5 across only
      {0x28000, 0x4000, -0x6000, 0x1b000, false, true},  // rotated, both ways
      {0x30000, 0, 0, 0x30000, true, false},             // clipped footprints clamp
      {-0x20000, 0, 0, 0x14000, false, true},            // leftwards
  };
  const TestBitmap bitmap(kBitmap32Bit, 7, 5);
  for (const Case& k : cases) {
    BitmapFetchContext fetch{&bitmap.core, k.du, k.dv, &bitmap.palette, k.c, k.d, k.clipped, k.transparent};
    const int32_t count = 12;
    int32_t u = k.du > 0 ? 0x1234 : 7 * 0x10000 - 0x100, v = 0x4321;
    const int32_t u0 = u, v0 = v;
    RunPixel out[count];
    bitmapFetchProcedure(kBitmap32Bit, BitmapFilter::kAreaAverage8)(fetch, u, v, count, out);
    EXPECT_EQ(u, u0 + count * k.du);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t pu = u0 + i * k.du, pv = v0 + i * k.dv;
      const uint16_t got[4] = {out[i].blue, out[i].green, out[i].red, out[i].alpha};
      for (int c = 0; c < 4; ++c) {
        const double want = areaReference(bitmap, fetch, pu, pv, c);
        if (want < 0) continue;  // nothing counted: the clamped point, seen below
        // The cover weights are quantized to 1/256 per axis.
        ASSERT_NEAR(got[c], want, 2.0) << "case " << k.du << " pixel " << i << " channel " << c;
      }
    }
  }
  // An opaque fill ignores fully transparent pixels; with nothing else under
  // the footprint it takes the pixel at the clamped position.
  SBitmapCore two;
  ASSERT_TRUE(two.allocateBits(kBitmap32Bit, 2, 1, nullptr, false, true));
  const uint32_t pixels[2] = {0x00000000, 0xff306090};
  std::memcpy(two.bits, pixels, 8);
  two.lockBits();
  BitmapFetchContext fetch{&two, 0x20000, 0, nullptr, 0, 0x10000, false, false};
  int32_t u = 0, v = 0;
  RunPixel out[1];
  bitmapFetchProcedure(kBitmap32Bit, BitmapFilter::kAreaAverage8)(fetch, u, v, 1, out);
  EXPECT_EQ(packRunPixel(out[0]), 0xff306090u);
  fetch.transparent = true;
  u = 0;
  bitmapFetchProcedure(kBitmap32Bit, BitmapFilter::kAreaAverage8)(fetch, u, v, 1, out);
  EXPECT_NEAR(out[0].alpha, 0x80, 1);
  std::memset(two.bits, 0, 8);
  fetch = {&two, 0x18000, 0, nullptr, 0, 0x10000, false, false};
  u = 0x8000;
  bitmapFetchProcedure(kBitmap32Bit, BitmapFilter::kAreaAverage8)(fetch, u, v, 1, out);
  EXPECT_EQ(packRunPixel(out[0]), 0u);
}

TEST(BitmapSamplersTest, SinglePixelsAndNarrowCases) {
  // A 1x1 bitmap smoothed takes its only pixel everywhere.
  SBitmapCore one;
  ASSERT_TRUE(one.allocateBits(kBitmap32Bit, 1, 1, nullptr, false, true));
  const uint32_t only = 0x80402010;
  std::memcpy(one.bits, &only, 4);
  one.lockBits();
  RunPixel out[3];
  BitmapFetchContext fetch{&one, 0x3333, 0x1111, nullptr, 0, 0x10000};
  int32_t u = 0x8000, v = 0xc000;
  bitmapFetchProcedure(kBitmap32Bit, BitmapFilter::kBilinear8)(fetch, u, v, 1, out);
  EXPECT_EQ((std::vector<int>{out[0].blue, out[0].green, out[0].red, out[0].alpha}),
            (std::vector<int>{0x10, 0x20, 0x40, 0x80}));
  // A 555 value of 12 reads as 95.
  SBitmapCore wide;
  ASSERT_TRUE(wide.allocateBits(kBitmapRGB555, 1, 1, nullptr, false, true));
  const uint16_t twelve = 12 << 10 | 12 << 5 | 12;
  std::memcpy(wide.bits, &twelve, 2);
  wide.lockBits();
  fetch = {&wide, 0x10000, 0, nullptr, 0, 0x10000};
  u = v = 0;
  bitmapFetchProcedure(kBitmapRGB555, BitmapFilter::kPoint)(fetch, u, v, 1, out);
  EXPECT_EQ(out[0].red, 95);
  EXPECT_EQ(out[0].alpha, 255);
  // Opaque smoothing of older movies drops the lowest bit of blue.
  const uint32_t oddBlue = 0xff000001;
  std::memcpy(one.bits, &oddBlue, 4);
  fetch = {&one, 0x10000, 0, nullptr, 0, 0x10000};
  u = v = 0;
  bitmapFetchProcedure(kBitmap32Bit, BitmapFilter::kBilinearOpaque)(fetch, u, v, 1, out);
  EXPECT_EQ(out[0].blue, 0);
  EXPECT_EQ(bitmapFetchProcedure(kBitmap4Bit, BitmapFilter::kPoint), nullptr);
  EXPECT_EQ(bitmapFetchProcedure(kBitmapPixelSource, BitmapFilter::kBilinear8), nullptr);
}

TEST(BitmapSamplersTest, EdgeSamplersClampOutsidePositions) {
  const TestBitmap bitmap(kBitmap32Bit, 4, 3);
  struct Case {
    int32_t u, v;
    int32_t x, y;  // the pixel a whole-pixel position clamps to
  };
  const Case cases[] = {{-0x50000, -0x10000, 0, 0}, {0x70000, 0x10000, 3, 1}, {0x20000, 0x90000, 2, 2}};
  for (const Case& c : cases) {
    const uint32_t expected = bitmapPixelAt(bitmap.core, nullptr, c.x, c.y);
    RunPixel a, b, p;
    bitmapSampleClamped(bitmap.core, nullptr, c.u >> 16, c.v >> 16, &p);
    bitmapSampleBilinearEdge(bitmap.core, nullptr, c.u, c.v, &a);
    bitmapSampleBilinearEdge8(bitmap.core, c.u, c.v, &b, BitmapFetchContext{});
    for (const RunPixel* s : {&p, &a, &b})
      EXPECT_EQ(uint32_t(s->alpha) << 24 | uint32_t(s->red) << 16 | uint32_t(s->green) << 8 | s->blue,
                expected)
          << c.u << "," << c.v;
  }
  // Between the last two columns, beyond the bottom: the last row's pixels
  // blend, never row 0.
  RunPixel mid;
  bitmapSampleBilinearEdge8(bitmap.core, 0x28000, 0x50000, &mid, BitmapFetchContext{});
  const uint32_t l = bitmapPixelAt(bitmap.core, nullptr, 2, 2), r = bitmapPixelAt(bitmap.core, nullptr, 3, 2);
  EXPECT_NEAR(mid.green, (channel(l, 1) + channel(r, 1)) / 2, 1.0);
  // A palette bitmap's version-8 edge pixels go through the fill's palette.
  const TestBitmap indexed(kBitmap8Bit, 3, 2);
  BitmapFetchContext fetch;
  fetch.bitmap = &indexed.core;
  fetch.palette = &indexed.palette;
  RunPixel edge;
  bitmapSampleBilinearEdge8(indexed.core, 0x50000, -0x30000, &edge, fetch);
  EXPECT_EQ(packRunPixel(edge), bitmapPixelAt(indexed.core, &indexed.palette, 2, 0));
}

}  // namespace
}  // namespace render::test
