// Fill colours: type caches, the bitmap, gradient and shader set-ups, stop
// records from script arrays, the gradient ramp and the spreads.
#include "render/raster/RColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/raster/RasterContext.h"

namespace render::test {
namespace {

ColorTransform identity() {
  ColorTransform x;
  player::colorTransformSetIdentity(&x);
  return x;
}

ColorTransform alphaTransform(int16_t multiplier, int16_t addition) {
  ColorTransform x = identity();
  x.pairs[player::kAlphaChannel] = {multiplier, addition};
  player::colorTransformUpdateFlags(&x);
  return x;
}

GradientStops stopsOf(std::initializer_list<std::pair<uint8_t, uint32_t>> list) {
  GradientStops s{};
  for (auto [ratio, argb] : list) {
    s.ratios[s.numColors] = ratio;
    s.colors[s.numColors++] = SRGB::fromWord(argb);
  }
  return s;
}

TEST(RColor, SetTypeMakesAndKeepsCaches) {
  RColor colour;
  EXPECT_EQ(colour.typeCache(), nullptr);
  colour.setType(kFillSolid);  // same type, but no cache yet
  ASSERT_NE(colour.typeCache(), nullptr);
  EXPECT_NE(dynamic_cast<SolidRecordCache*>(colour.typeCache()), nullptr);  // no context
  colour.setType(kFillGradient);
  GradientFillCache* gradient = colour.gradientCache();
  ASSERT_NE(gradient, nullptr);
  colour.boundsRecord[0] = {1, 2, 3, 4};
  colour.setType(kFillGradient);  // unchanged: the cache and bounds stay
  EXPECT_EQ(colour.gradientCache(), gradient);
  EXPECT_EQ(colour.boundsRecord[0].xmin, 1);
  colour.setType(kFillClip);
  EXPECT_EQ(colour.typeCache(), nullptr);
  EXPECT_TRUE(player::rectIsEmpty(colour.boundsRecord[0]));
  struct Case {
    uint8_t type;
    bool hasCache;
  } cases[] = {{kFillBitmap, true},      {kFillCoverageClipped, true}, {kFillCoverage, true},
               {kFillPerspective, true}, {kFillShader, true},          {kFillErase, false},
               {kFillClip, false}};
  for (const Case& c : cases) {
    colour.setType(c.type);
    EXPECT_EQ(colour.typeCache() != nullptr, c.hasCache) << int(c.type);
  }
}

TEST(RColor, SolidCacheOfA555ContextIsOnePackedWord) {
  MemoryCanvas canvas(4, 4, kFormat555, 2);
  RasterContext context;
  context.attach(&canvas, nullptr, 1);
  RColor colour(&context);
  colour.setType(kFillSolid);
  EXPECT_NE(dynamic_cast<PackedSolidCache*>(colour.typeCache()), nullptr);
}

TEST(RColor, MovedColourOwnsTheCache) {
  RColor a;
  a.setType(kFillGradient);
  FillCache* cache = a.typeCache();
  RColor b;
  b = std::move(a);
  EXPECT_EQ(b.typeCache(), cache);
  EXPECT_EQ(a.typeCache(), nullptr);
}

TEST(RColor, BitmapFillTransparency) {
  auto* bitmap = reinterpret_cast<SBitmapCore*>(uintptr_t(0x1000));  // only stored
  const MATRIX m{65536, 0, 0, 65536, 0, 0, 0};
  struct Case {
    bool hasAlpha;
    ColorTransform transform;
    uint8_t blend;
  } cases[] = {
      {false, identity(), kBlendOpaque},
      {true, identity(), kBlendTransparent},
      {false, alphaTransform(256, 10), kBlendTransparent},  // multiplier 256 or less
      {false, alphaTransform(300, 0), kBlendOpaque},        // larger, no negative addition
      {false, alphaTransform(300, -1), kBlendTransparent},
  };
  for (const Case& c : cases) {
    RColor colour;
    colour.setBitmapFill(c.transform, bitmap, c.hasAlpha, m, true, false);
    EXPECT_EQ(colour.blend, c.blend);
    ASSERT_EQ(colour.fillType, kFillBitmap);
    EXPECT_EQ(colour.bitmapCache()->flags, kBitmapFillAlways | kBitmapFillClipped | kBitmapFillNotSmoothed);
  }
  RColor none;
  none.setBitmapFill(identity(), nullptr, false, m, false, true);
  EXPECT_EQ(none.fillType, kFillSolid);
  EXPECT_EQ(none.blend, kBlendTransparent);
}

TEST(RColor, GradientFillKindsAndBlend) {
  const MATRIX m{65536, 0, 0, 65536, 0, 0, 0};
  struct Case {
    bool linear;
    uint8_t spread;
    int32_t focal;
    int32_t kind;
    int16_t ratio;
  } cases[] = {
      {true, kSpreadPad, 0, kGradientLinear, 0},
      {false, kSpreadPad, 0, kGradientRadial, 0},
      {false, kSpreadRepeat, 0, kGradientFocal, 0},  // radial with a spread is focal
      {true, kSpreadReflect, 0, kGradientLinear, 0},
      {false, kSpreadPad, 0x1FF, kGradientFocal, -1},  // 9 bits
      {false, kSpreadPad, 0x200, kGradientRadial, 0},  // bit 9 is not part of the ratio
  };
  const GradientStops opaque = stopsOf({{0, 0xFF000000}, {255, 0xFFFFFFFF}});
  for (const Case& c : cases) {
    RColor colour;
    colour.setGradientFill(identity(), c.linear, c.spread, c.focal, m, opaque);
    EXPECT_EQ(colour.gradientCache()->kind, c.kind);
    EXPECT_EQ(colour.gradientCache()->focalRatio, c.ratio);
    EXPECT_EQ(colour.blend, kBlendOpaque);
    EXPECT_EQ(colour.pixel.red, 255);
  }
  RColor faded;
  faded.setGradientFill(alphaTransform(128, 0), true, kSpreadPad, 0, m, opaque);
  EXPECT_EQ(faded.blend, kBlendTransparent);
  EXPECT_EQ(faded.gradientCache()->stops.colors[1].alpha, 127);  // 255 * 128 >> 8
  // A stop count beyond the record is movie data: clamped.
  GradientStops tooMany = opaque;
  tooMany.numColors = 200;
  RColor clamped;
  clamped.setGradientFill(identity(), true, kSpreadPad, 0, m, tooMany);
  EXPECT_EQ(clamped.gradientCache()->stops.numColors, 16);
}

TEST(GradientStops, FromScriptArrays) {
  const int32_t ratios[] = {0x100, 255, 7};
  const uint32_t colours[] = {0xAB123456, 0x00FFFFFF, 0x10};
  const double alphas[] = {50.0, 100.0, -3.0};
  GradientStops s;
  makeGradientStops(&s, 3, ratios, colours, alphas);
  ASSERT_EQ(s.numColors, 3);
  EXPECT_EQ(s.ratios[0], 0);
  EXPECT_EQ(s.colors[0].word(), 0x7F123456u);  // 50 % is 127, the colour's own top byte dropped
  EXPECT_EQ(s.colors[1].word(), 0xFFFFFFFFu);
  EXPECT_EQ(s.colors[2].word(), 0x00000010u);  // a negative percentage is 0
  std::vector<int32_t> many(40, 1);
  std::vector<uint32_t> manyColours(40, 0);
  std::vector<double> manyAlphas(40, 100.0);
  makeGradientStops(&s, 40, many, manyColours, manyAlphas);
  EXPECT_EQ(s.numColors, 16);
}

TEST(GradientRamp, Entries) {
  struct Case {
    GradientStops stops;
    uint8_t interpolation;
    int index;
    uint32_t argb;
  } cases[] = {
      {stopsOf({{0, 0xFF000000}, {255, 0xFFFFFFFF}}), 0, 0, 0xFF000000},
      {stopsOf({{0, 0xFF000000}, {255, 0xFFFFFFFF}}), 0, 128, 0xFF808080},
      {stopsOf({{0, 0xFF000000}, {255, 0xFFFFFFFF}}), 0, 255, 0xFFFFFFFF},
      {stopsOf({{0, 0xFF000000}, {255, 0xFFFFFFFF}}), 0, 256, 0xFFFFFFFF},
      // the second stop at ratio 0 becomes current only at entry 2
      {stopsOf({{0, 0xFFFF0000}, {0, 0xFF00FF00}, {255, 0xFF0000FF}}), 0, 1, 0xFFFF0000},
      {stopsOf({{0, 0xFFFF0000}, {0, 0xFF00FF00}, {255, 0xFF0000FF}}), 0, 2, 0xFF00FD02},
      // premultiplied: c * (a + 1) >> 8, and alpha 0 clears the colour
      {stopsOf({{0, 0x7FFFFFFF}, {255, 0x7FFFFFFF}}), 0, 100, 0x7F7F7F7F},
      {stopsOf({{0, 0x00FFFFFF}, {255, 0x00FFFFFF}}), 0, 100, 0x00000000},
      // linear RGB: the ends keep their colours, the middle is lighter
      {stopsOf({{0, 0xFF000000}, {255, 0xFFFFFFFF}}), 1, 0, 0xFF000000},
      {stopsOf({{0, 0xFF000000}, {255, 0xFFFFFFFF}}), 1, 256, 0xFFFEFEFE},
      {stopsOf({{0, 0xFF000000}, {255, 0xFFFFFFFF}}), 1, 128, 0xFFBBBBBB},
  };
  for (const Case& c : cases) {
    GradientRamp ramp;
    buildGradientRamp(&ramp, c.stops, c.interpolation);
    EXPECT_EQ(ramp.colors[c.index].word(), c.argb)
        << "entry " << c.index << std::hex << " got " << ramp.colors[c.index].word();
  }
}

TEST(GradientSpread, Indexes) {
  struct Case {
    int32_t t;
    uint8_t spread;
    int32_t index;
  } cases[] = {
      {300, kSpreadRepeat, 44},   {300, kSpreadReflect, 211}, {300, kSpreadPad, 256},
      {-5, kSpreadPad, 0},        {-5, kSpreadRepeat, 251},   {-5, kSpreadReflect, 4},
      {255, kSpreadReflect, 255}, {256, kSpreadReflect, 255},
  };
  for (const Case& c : cases) EXPECT_EQ(applySpread(c.t, c.spread), c.index) << c.t << " " << int(c.spread);
}

// A gradient painted by its pixel procedure at pixel (x, 0) of a context.
struct GradientProbe {
  explicit GradientProbe(bool linear, uint8_t spread, int32_t focal) : colour(&context) {
    buildGradientRamp(&ramp, stopsOf({{0, 0xFF000000}, {255, 0xFFFFFFFF}}), 0);
    colour.setGradientFill(identity(), linear, spread, focal, MATRIX{65536, 0, 0, 65536, 0, 0, 0},
                           stopsOf({{0, 0xFF000000}, {255, 0xFFFFFFFF}}));
    colour.gradientCache()->ramp = &ramp;
    // One pixel is 1/16 of the radius: X = x * 2^18.
    colour.gradientCache()->inverse = {1 << 26, 0, 0, 1 << 26, 0, 0, 0};
  }
  int red(int32_t x) {
    gradientPixel(&colour, x);
    return colour.pixel.red;
  }
  RasterContext context;
  GradientRamp ramp;
  RColor colour;
};

TEST(GradientSpread, FocalRatioClampsTo250AndRadialRepeatIsFocalZero) {
  GradientProbe at255(false, kSpreadPad, 255), at250(false, kSpreadPad, 250);
  GradientProbe radialRepeat(false, kSpreadRepeat, 0), radialPad(false, kSpreadPad, 0);
  for (int32_t x = -20; x <= 20; ++x) {
    EXPECT_EQ(at255.red(x), at250.red(x)) << x;
    // Inside the circle, a focal gradient of ratio 0 is the radial one
    // within a ramp step (the focal index rounds, the radial floors).
    if (std::abs(x) < 16) {
      EXPECT_NEAR(radialRepeat.red(x), radialPad.red(x), 1) << x;
    }
  }
  // Beyond the circle the repeat wraps: 1.25 radii is index 320, entry 64.
  EXPECT_EQ(radialRepeat.red(20), 64);
  EXPECT_EQ(radialPad.red(20), 255);
}

TEST(GradientRun, MatchesThePixelProcedureOnEveryKind) {
  for (auto [linear, spread, focal] :
       {std::tuple{true, kSpreadReflect, 0}, std::tuple{false, kSpreadPad, 0},
        std::tuple{false, kSpreadRepeat, 100}, std::tuple{false, kSpreadPad, -200}}) {
    GradientProbe probe(linear, spread, focal);
    // A rotated, off-centre matrix so both coordinates move along the row.
    probe.colour.gradientCache()->inverse = {40000000, 23000000, -23000000, 40000000, -70000000, 9000000, 0};
    probe.context.m_pixelRow = 3;
    alignas(16) RunPixel run[kMaxRun];
    gradientRun(&probe.colour, -40, 60, run);
    for (int32_t x = -40; x < 60; ++x) {
      gradientPixel(&probe.colour, x);
      // The run steps by the truncated a >> 8 and refines the focal root
      // with Newton steps: it may differ from the exact point by a step.
      EXPECT_NEAR(run[x + 40].red, probe.colour.pixel.red, 2)
          << x << " kind " << probe.colour.gradientCache()->kind;
    }
  }
}

}  // namespace
}  // namespace render::test
