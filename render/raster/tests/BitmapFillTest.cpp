// Fill preparation and bitmap fills: the packed pixel of solid fills per
// canvas format, the mip threshold, the choice between point sampling and
// smoothing by movie version, the lock and use record a prepared fill holds
// (given back once), bitmaps that cannot give
// pixels, and point-sampled rows of repeating and clipped fills against a
// double-precision mapping of each pixel centre; smoothed scaled, rotated,
// repeating and clipped fills against cairo's bilinear surface pattern.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "render/bitmap/BitmapCacheItem.h"
#include "render/bitmap/SBitmapCore.h"
#include "render/raster/Composite.h"
#include "render/raster/RColor.h"
#include "render/raster/RasterContext.h"
#include "render/raster/tests/RasterTestSupport.h"

namespace render::test {
namespace {

constexpr int32_t kCanvas = 40;

uint32_t texel(int32_t x, int32_t y) {
  return 0xff000000u | uint32_t(x * 40) << 16 | uint32_t(y * 50) << 8 | 7;
}

struct Fixture {
  explicit Fixture(int32_t version, int32_t w = 4, int32_t h = 4) : player(version) {
    core.allocateBits(kBitmap32Bit, w, h, nullptr, false, false);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t p = texel(x, y);
        std::memcpy(core.bits + y * core.rowBytes + 4 * x, &p, 4);
      }
    context.attach(&canvas, nullptr, 1);
    context.m_qualityFlags = 1;
  }
  // A fill whose forward matrix has the given linear part (float form) and
  // translation in 1/65536 pixel.
  void fill(double a, double b, double c, double d, int32_t tx, int32_t ty, bool clipped, bool smooth) {
    MATRIX m{0, 0, 0, 0, 0, 0, player::kFloatForm};
    player::matrixSetFromDoubles(&m, a, b, c, d, tx, ty);
    ColorTransform none;
    player::colorTransformSetIdentity(&none);
    colour.setBitmapFill(none, &core, false, m, clipped, smooth);
    colour.buildCache();
  }
  uint32_t canvasPixel(int32_t x, int32_t y) {
    uint32_t p;
    std::memcpy(&p, canvas.getBits() + y * canvas.getRowBytes() + 4 * x, 4);
    return p;
  }

  test::TestPlayer player;
  SBitmapCore core;
  MemoryCanvas canvas{kCanvas, kCanvas, kFormat32Premultiplied, 4};
  RasterContext context{&player};
  RColor colour{&context};
};

TEST(FillPreparation, SolidFillsPackTheCanvasPixel) {
  const struct {
    int32_t format, bytes;
    uint32_t packed;
  } cases[] = {
      {kFormat555, 2, 0x7e1f7e1f},  // 0x7e1f in both halves
      {kFormat24Bit, 3, 0x00ff87f8},
      {kFormat32Opaque, 4, 0x80ff87f8},
      {kFormat32Premultiplied, 4, 0x80ff87f8},
  };
  for (const auto& c : cases) {
    MemoryCanvas canvas(4, 1, c.format, c.bytes);
    RasterContext context;
    context.attach(&canvas, nullptr, 1);
    RColor colour(&context);
    colour.setType(kFillSolid);
    colour.pixel = {0xf8, 0x87, 0xff, 0x80};
    colour.buildCache();
    auto* cache = dynamic_cast<PackedSolidCache*>(colour.typeCache());
    ASSERT_NE(cache, nullptr) << c.format;
    EXPECT_EQ(cache->packed, c.packed) << c.format;
    EXPECT_EQ(colour.fetchKey, 0x80008000u);
    EXPECT_TRUE(colour.state & kColorCacheValid);
  }
  // Without a canvas only the neutral procedures go in; nothing is valid.
  RasterContext none;
  RColor colour(&none);
  colour.buildCache();
  EXPECT_FALSE(colour.state & kColorCacheValid);
}

// The copy of the blend stack a colour takes when added goes with its
// cache; a record lent to the colour stays.
TEST(FillPreparation, FreeingTheCacheDropsTheOwnBlendStackCopyOnly) {
  Fixture f(10);
  LayerRecord stack;
  stack.count = 1;
  stack.modes[0] = kBlendMultiply;
  f.context.resetBatch();
  f.colour.setType(kFillSolid);
  f.colour.pixel = {1, 2, 3, 255};
  f.colour.next = nullptr;
  f.context.addShape(nullptr, &f.colour, nullptr, &stack);
  ASSERT_NE(f.colour.layerRecord, nullptr);
  EXPECT_NE(f.colour.layerRecord, &stack);
  f.colour.freeCache();  // not prepared: the copy goes all the same
  EXPECT_EQ(f.colour.layerRecord, nullptr);
  f.colour.layerRecord = &stack;
  f.colour.buildCache();
  f.colour.freeCache();
  EXPECT_EQ(f.colour.layerRecord, &stack);
}

TEST(BitmapFill, MipLevelTakenOnlyAboveThreshold) {
  // Inverse scales 0x1ffff, 0x20000 and 0x40000 (forward exact in float).
  const struct {
    double scale;
    int levels;
  } cases[] = {{65536.0 / 0x1ffff, 0}, {0.5, 1}, {0.25, 2}, {1.0 / 64, 4}};
  for (const auto& c : cases) {
    Fixture f(10, 64, 48);
    f.fill(c.scale, 0, 0, c.scale, 0, 0, false, true);
    const BitmapFillCache* info = f.colour.bitmapCache();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mipLevel, c.levels) << c.scale;
    int32_t w = 64;
    for (int i = 0; i < c.levels; ++i) w /= 2;
    // 64x48 halves to 4x3 at most: a scale of 1/64 stops there.
    EXPECT_EQ(info->sampled->width, std::max(w, 4)) << c.scale;
    EXPECT_GT(info->sampled->lockCount, 0);
    f.colour.freeCache();
  }
}

TEST(BitmapFill, PointSamplingRulesByVersion) {
  const struct {
    int32_t version;
    double scale;
    int32_t tx;
    bool allowSmooth, smooth, expectSmooth;
  } cases[] = {
      {8, 1, 0x30000, true, true, false},  // 1:1 on whole pixels
      {8, 1, 0x38000, true, true, true},   // half-pixel translation smooths from version 8
      {7, 1, 0x38000, true, true, false},  // older movies: any translation
      {7, 2, 0, true, true, true},         // scaled
      {8, 2, 0, false, true, false},       // the context forbids smoothing
      {8, 2, 0, true, false, false},       // the fill forbids it
  };
  for (const auto& c : cases) {
    Fixture f(c.version);
    f.context.m_qualityFlags = c.allowSmooth ? 1 : 0;
    f.fill(c.scale, 0, 0, c.scale, c.tx, 0, false, c.smooth);
    const BitmapFillCache* info = f.colour.bitmapCache();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(bool(info->samplerState & kSamplerSmoothing), c.expectSmooth) << c.version << " " << c.tx;
    EXPECT_NE(info->fetch, nullptr);
  }
  // At best quality a minifying version-8 fill averages its footprint;
  // magnifying, or without best quality, it filters bilinearly.
  const struct {
    int32_t quality;
    double scale;
    BitmapFilter filter;
  } filters[] = {
      {5, 1 / 1.5, BitmapFilter::kAreaAverage8},
      {1, 1 / 1.5, BitmapFilter::kBilinear8},
      {5, 1.5, BitmapFilter::kBilinear8},
  };
  for (const auto& c : filters) {
    Fixture f(10);
    f.context.m_qualityFlags = c.quality;
    f.fill(c.scale, 0, 0, 1, 0, 0, false, true);
    EXPECT_EQ(f.colour.bitmapCache()->fetch, bitmapFetchProcedure(kBitmap32Bit, c.filter)) << c.quality;
  }
}

TEST(BitmapFill, PreparedOnceAndGivenBackOnce) {
  Fixture f(10);
  f.fill(1, 0, 0, 1, 0, 0, false, false);
  f.colour.buildCache();
  EXPECT_EQ(f.core.lockCount, 1);
  ASSERT_NE(f.core.useRecord, nullptr);
  EXPECT_EQ(f.core.useRecord->count, 2);  // the owner's and the fill's
  f.colour.freeCache();
  f.colour.freeCache();
  EXPECT_EQ(f.core.lockCount, 0);
  EXPECT_EQ(f.core.useRecord->count, 1);
  // Changing the type of a prepared fill gives the hold back too.
  f.fill(1, 0, 0, 1, 0, 0, false, false);
  f.colour.setType(kFillSolid);
  EXPECT_EQ(f.core.lockCount, 0);
  EXPECT_EQ(f.core.useRecord->count, 1);
}

// Counts the entries marked used.
struct UseCounter final : BitmapCacheList {
  void insertItem(BitmapCacheItem*) override {}
  void unlinkItem(BitmapCacheItem*) override {}
  void markItemUsed(BitmapCacheItem* item) override { marked.push_back(item); }
  uint32_t collect(uint32_t) override { return 0; }
  std::vector<BitmapCacheItem*> marked;
};

// The prepared fill's run procedure composites its samples, colour
// transform applied once, over what the run holds; the per-pixel fetch
// gives the same colour; adding the shape marks the bitmap used again.
TEST(BitmapFill, PreparedFillsCompositeRunsAndPixelsAndAreMarkedUsedWhenAdded) {
  Fixture f(10);
  UseCounter uses;
  BitmapCacheItem item;
  f.player.bitmapCache = &uses;
  f.core.cacheItem = &item;
  MATRIX m{0x10000, 0, 0, 0x10000, 0, 0, player::kFixedForm};
  ColorTransform half;
  player::colorTransformSetIdentity(&half);
  half.pairs[player::kAlphaChannel].multiplier = 128;
  player::colorTransformUpdateFlags(&half);
  f.colour.setBitmapFill(half, &f.core, false, m, false, false);
  f.colour.buildCache();
  ASSERT_EQ(uses.marked.size(), 1u);
  f.context.beginRow(1);
  RunPixel run[4];
  std::fill_n(run, 4, RunPixel{255, 255, 255, 255});
  f.colour.runProcedure(&f.colour, 0, 4, run);
  for (int32_t x = 0; x < 4; ++x) {
    const RunPixel t = unpackRunPixel(texel(x, 1));
    RunPixel scaled{uint16_t(t.blue >> 1), uint16_t(t.green >> 1), uint16_t(t.red >> 1),
                    uint16_t(t.alpha >> 1)};
    RunPixel expected{255, 255, 255, 255};
    compositeOverReference(&scaled, &expected, 1);
    EXPECT_EQ(packRunPixel(run[x]), packRunPixel(expected)) << x;
    fetchColorPixel(&f.colour, x);
    EXPECT_EQ(packRunPixel(f.colour.pixel), packRunPixel(scaled)) << x;
  }
  f.context.resetBatch();
  f.colour.next = nullptr;
  f.context.addShape(nullptr, &f.colour, nullptr, nullptr);
  ASSERT_EQ(uses.marked.size(), 2u);
  EXPECT_EQ(uses.marked[1], &item);
  f.colour.freeCache();
  f.core.cacheItem = nullptr;
}

// Point-sampled fills without a colour transform copy straight into 555 and
// 32-bit canvases: 555 keeps the top five bits of each channel (555
// bitmaps their stored bits), 32-bit canvases take 0xAARRGGBB words.
TEST(BitmapFill, DirectCopiesWriteTheCanvasFormat) {
  BitmapColorTable palette;
  for (int i = 0; i < 256; ++i) palette.entries[i] = 0xff000000u | uint32_t(i * 0x010307);
  palette.count = 256;
  for (int32_t canvasFormat :
       {int32_t(kFormat555), int32_t(kFormat32Opaque), int32_t(kFormat32Premultiplied)}) {
    for (int32_t bitmapFormat : {int32_t(kBitmap8Bit), int32_t(kBitmapRGB555), int32_t(kBitmap32Bit)}) {
      for (double scale : {1.0, 1.6}) {
        test::TestPlayer player(10);
        SBitmapCore core;
        ASSERT_TRUE(core.allocateBits(bitmapFormat, 5, 3, &palette, false, false));
        for (int32_t i = 0; i < core.rowBytes * 3; ++i) core.bits[i] = uint8_t(i * 37 + 11);
        const int32_t bytes = canvasFormat == kFormat555 ? 2 : 4;
        MemoryCanvas canvas(12, 3, canvasFormat, bytes);
        RasterContext context(&player);
        context.attach(&canvas, nullptr, 1);
        RColor colour(&context);
        MATRIX m{0, 0, 0, 0, 0, 0, player::kFloatForm};
        player::matrixSetFromDoubles(&m, scale, 0, 0, scale, 0, 0);
        ColorTransform none;
        player::colorTransformSetIdentity(&none);
        colour.setBitmapFill(none, &core, false, m, false, false);
        colour.buildCache();
        const BitmapFillCache* info = colour.bitmapCache();
        ASSERT_NE(info, nullptr);
        ASSERT_NE(info->copy, nullptr) << canvasFormat << " " << bitmapFormat;
        context.beginRow(2);
        colour.spanProcedure(&colour, 0, 12, 0);
        for (int32_t x = 0; x < 12; ++x) {
          // Pixel centres, repeating every 5 bitmap pixels.
          const int32_t bx = int32_t((x + 0.5) / scale) % 5, by = int32_t(2.5 / scale) % 3;
          const uint32_t argb = bitmapPixelAt(core, &palette, bx, by);
          uint32_t want = argb, got = 0;
          if (canvasFormat == kFormat555 && bitmapFormat == kBitmapRGB555) {
            uint16_t raw;
            std::memcpy(&raw, core.bits + by * core.rowBytes + 2 * bx, 2);
            want = raw;
          } else if (canvasFormat == kFormat555) {
            want = ((argb >> 19) & 31) << 10 | ((argb >> 11) & 31) << 5 | ((argb >> 3) & 31);
          }
          std::memcpy(&got, canvas.getBits() + 2 * canvas.getRowBytes() + bytes * x, bytes);
          EXPECT_EQ(got, want) << canvasFormat << " " << bitmapFormat << " " << scale << " x " << x;
        }
      }
    }
  }
  // A colour transform, smoothing or a 24-bit canvas: no copy.
  Fixture f(10);
  f.fill(1.75, 0, 0, 1.75, 0, 0, false, true);
  EXPECT_EQ(f.colour.bitmapCache()->copy, nullptr);
  EXPECT_EQ(bitmapCopyProcedure(kFormat24Bit, kBitmap32Bit), nullptr);
  MATRIX m{0x10000, 0, 0, 0x10000, 0, 0, player::kFixedForm};
  ColorTransform half;
  player::colorTransformSetIdentity(&half);
  half.pairs[player::kRedChannel].multiplier = 128;
  player::colorTransformUpdateFlags(&half);
  f.colour.freeCache();
  f.colour.setBitmapFill(half, &f.core, false, m, false, false);
  f.colour.buildCache();
  EXPECT_EQ(f.colour.bitmapCache()->copy, nullptr);
}

// A transparent 1:1 fill composites the bitmap row over the run directly
// when the span lies inside the bitmap, and by sampling when it wraps: the
// result is the same source-over either way.
TEST(BitmapFill, TransparentOneToOneRowsCompositeOverTheRun) {
  Fixture f(10, 6, 2);
  for (int32_t x = 0; x < 6; ++x) {
    const uint32_t p =
        uint32_t(x * 40) << 24 | uint32_t(x * 30) << 16 | uint32_t(x * 20) << 8 | uint32_t(x * 10);
    std::memcpy(f.core.bits + f.core.rowBytes + 4 * x, &p, 4);
  }
  MATRIX m{0x10000, 0, 0, 0x10000, 0, 0, player::kFixedForm};
  ColorTransform none;
  player::colorTransformSetIdentity(&none);
  f.colour.setBitmapFill(none, &f.core, true, m, false, false);
  f.colour.buildCache();
  ASSERT_EQ(f.colour.blend, kBlendTransparent);
  f.context.beginRow(1);
  const struct {
    int32_t x1, x2;
    bool direct;
  } spans[] = {{0, 5, true}, {2, 5, true}, {3, 9, false}};
  for (const auto& c : spans) {
    RunPixel run[9];
    std::fill_n(run, 9, RunPixel{10, 200, 90, 255});
    RunPixel probe[9];
    std::fill_n(probe, 9, RunPixel{10, 200, 90, 255});
    EXPECT_EQ(bitmapCompositeDirect(&f.colour, c.x1, c.x2, probe), c.direct) << c.x1;
    f.colour.runProcedure(&f.colour, c.x1, c.x2, run);
    for (int32_t x = c.x1; x < c.x2; ++x) {
      const RunPixel src = unpackRunPixel(bitmapPixelAt(f.core, nullptr, x % 6, 1));
      RunPixel want{10, 200, 90, 255};
      compositeOverReference(&src, &want, 1);
      EXPECT_EQ(packRunPixel(run[x - c.x1]), packRunPixel(want)) << c.x1 << " x " << x;
    }
  }
}

// A shader that paints nothing: only the preparation is looked at.
struct IdleShader final : FillShader {
  void bindFill(int32_t) override {}
  void setLanes(double, double, double, double) override {}
  void runFill(RunPixel*, int32_t, int32_t) override {}
  void runBlend(RunPixel*, const RunPixel*, bool, int32_t, int32_t) override {}
};

// Shader fills sample at the centre of each device pixel's footprint,
// measured from its smaller corner when the matrix mirrors.
TEST(FillPreparation, ShaderOffsetsFollowTheInverseScale) {
  const struct {
    double a, d;
    int32_t offsetX, offsetY;
  } cases[] = {
      {1, 1, 0, 0},
      {2, 0.5, -16384, 32768},  // inverse 0.5 across, 2 down
      {-1, 1, -65536, 0},       // mirrored across
  };
  for (const auto& c : cases) {
    Fixture f(10);
    IdleShader shader;
    MATRIX m{0, 0, 0, 0, 0, 0, player::kFloatForm};
    player::matrixSetFromDoubles(&m, c.a, 0, 0, c.d, 0, 0);
    ColorTransform none;
    player::colorTransformSetIdentity(&none);
    f.colour.setShaderFill(none, m, &shader);
    f.colour.buildCache();
    const ShaderFillCache* info = f.colour.shaderCache();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->offsetX, c.offsetX) << c.a;
    EXPECT_EQ(info->offsetY, c.offsetY) << c.d;
    EXPECT_EQ(info->inverse.a, int32_t(65536 / c.a)) << c.a;
    EXPECT_EQ(info->transformTable, nullptr);
    EXPECT_EQ(f.colour.spanProcedure, shaderSpan);
  }
}

TEST(BitmapFill, BitmapWithoutPixelsPaintsTransparentBlack) {
  Fixture f(10);
  SBitmapCore empty;
  MATRIX m{0x10000, 0, 0, 0x10000, 0, 0, player::kFixedForm};
  ColorTransform none;
  player::colorTransformSetIdentity(&none);
  f.colour.setBitmapFill(none, &empty, false, m, false, false);
  f.colour.buildCache();
  EXPECT_EQ(f.colour.fillType, kFillSolid);
  EXPECT_EQ(f.colour.pixel.alpha, 0);
  EXPECT_EQ(f.colour.blend, kBlendTransparent);
}

// Point-sampled rows against the pixel centres mapped in double: repeating
// fills wrap, clipped ones take the edge pixels.
TEST(BitmapFill, PointSampledRowsFollowTheInverseMatrix) {
  const struct {
    double a, b, c, d;
    int32_t tx, ty;
  } matrices[] = {
      {1, 0, 0, 1, 0, 0},
      {2, 0, 0, 2, 0x24000, 0x1c000},
      {1, 0, 0, 0.5, -0x30000, 0x14000},  // shrunk one way only: no mip level
      {-1, 0, 0, 1, 0x120000, 0},
      {0, 1, -1, 0, 0x70000, -0x30000},  // rotated a quarter turn
      {0, -2, 2, 0, 0x50000, 0x260000},
  };
  for (bool clipped : {false, true}) {
    for (const auto& m : matrices) {
      Fixture f(10);
      f.fill(m.a, m.b, m.c, m.d, m.tx, m.ty, clipped, false);
      for (int32_t y = 0; y < kCanvas; ++y) {
        f.context.beginRow(y);
        f.colour.spanProcedure(&f.colour, 0, kCanvas, 0);
      }
      const double det = m.a * m.d - m.b * m.c;
      int mismatches = 0;
      for (int32_t y = 0; y < kCanvas; ++y) {
        for (int32_t x = 0; x < kCanvas; ++x) {
          const double px = x + 0.5 - m.tx / 65536.0, py = y + 0.5 - m.ty / 65536.0;
          const double u = (m.d * px - m.c * py) / det, v = (-m.b * px + m.a * py) / det;
          int32_t bx = int32_t(std::floor(u)), by = int32_t(std::floor(v));
          if (clipped) {
            bx = std::clamp(bx, 0, 3), by = std::clamp(by, 0, 3);
          } else {
            bx = ((bx % 4) + 4) % 4, by = ((by % 4) + 4) % 4;
          }
          if (f.canvasPixel(x, y) != texel(bx, by) && ++mismatches < 5)
            ADD_FAILURE() << "clipped " << clipped << " a " << m.a << " c " << m.c << " at " << x << "," << y;
        }
      }
      EXPECT_EQ(mismatches, 0);
    }
  }
}

// Smoothed fills of a movie of version 8 and cairo's bilinear filter both
// sample at pixel centres; repeating fills match the repeat extend, clipped
// ones the pad extend. The fill's weights are truncated to 1/256 texel.
TEST(BitmapFill, SmoothedFillsMatchCairoSurfacePatterns) {
  constexpr int32_t kW = 8, kH = 6;
  const auto smoothTexel = [](int32_t x, int32_t y) {
    return 0xff000000u | uint32_t(x * 30) << 16 | uint32_t(y * 45) << 8 | uint32_t((x + y) * 18);
  };
  const struct {
    double a, b, c, d;
    int32_t tx, ty;
  } matrices[] = {
      {3, 0, 0, 3, 0x50000, 0x30000},           // enlarged
      {0.75, 0, 0, 0.6, 0x20000, 0x10000},      // shrunk, no mip level yet
      {2.1, 1.2, -1.2, 2.1, 0x140000, 0x8000},  // rotated and enlarged
      {-2.5, 0, 0, 1.7, 0x200000, -0x40000},    // mirrored
  };
  for (bool clipped : {false, true}) {
    for (const auto& m : matrices) {
      Fixture f(10, kW, kH);
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
          const uint32_t p = smoothTexel(x, y);
          std::memcpy(f.core.bits + y * f.core.rowBytes + 4 * x, &p, 4);
        }
      f.fill(m.a, m.b, m.c, m.d, m.tx, m.ty, clipped, true);
      ASSERT_TRUE(f.colour.bitmapCache()->samplerState & kSamplerSmoothing);
      for (int32_t y = 0; y < kCanvas; ++y) {
        f.context.beginRow(y);
        f.colour.spanProcedure(&f.colour, 0, kCanvas, 0);
      }

      cairo_surface_t* image =
          cairo_image_surface_create_for_data(f.core.bits, CAIRO_FORMAT_ARGB32, kW, kH, f.core.rowBytes);
      cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kCanvas, kCanvas);
      cairo_t* cr = cairo_create(target);
      cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
      cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
      cairo_pattern_set_extend(pattern, clipped ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_REPEAT);
      const double det = m.a * m.d - m.b * m.c;
      const double ia = m.d / det, ib = -m.b / det, ic = -m.c / det, id = m.a / det;
      const double tx = m.tx / 65536.0, ty = m.ty / 65536.0;
      double ox = -(ia * tx + ic * ty), oy = -(ib * tx + id * ty);
      if (m.b != 0 || m.c != 0) {
        // Rotated fills centre their samples from the sampler offsets, which
        // only approximate the mapped pixel centre: cairo is given the same
        // sample positions (cairo's centre, less its half texel).
        const BitmapFillCache* info = f.colour.bitmapCache();
        ox += info->samplerOffsetX / 65536.0 + 0.5 - 0.5 * (ia + ic);
        oy += info->samplerOffsetY / 65536.0 + 0.5 - 0.5 * (ib + id);
      }
      cairo_matrix_t toBitmap;
      cairo_matrix_init(&toBitmap, ia, ib, ic, id, ox, oy);
      cairo_pattern_set_matrix(pattern, &toBitmap);
      cairo_set_source(cr, pattern);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_paint(cr);
      cairo_surface_flush(target);
      const unsigned char* data = cairo_image_surface_get_data(target);
      const int stride = cairo_image_surface_get_stride(target);
      int worst = 0;
      for (int32_t y = 0; y < kCanvas; ++y)
        for (int32_t x = 0; x < kCanvas; ++x) {
          uint32_t theirs;
          std::memcpy(&theirs, data + y * stride + 4 * x, 4);
          const uint32_t ours = f.canvasPixel(x, y);
          for (int shift = 0; shift < 32; shift += 8)
            worst = std::max(worst, std::abs(int((ours >> shift) & 255) - int((theirs >> shift) & 255)));
        }
      EXPECT_LE(worst, 4) << "clipped " << clipped << " a " << m.a << " b " << m.b;
      cairo_pattern_destroy(pattern);
      cairo_destroy(cr);
      cairo_surface_destroy(target);
      cairo_surface_destroy(image);
    }
  }
}

}  // namespace
}  // namespace render::test
