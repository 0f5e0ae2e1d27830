// noise and perlinNoise against golden hashes of the python3 transcription
// in fixtures/bitmap_oracle.py (IEEE doubles without contraction, so they
// also guard other hosts), their edge cases, and pixelDissolve's walk:
// every pixel once, resumable from its returned seed, bounded for any count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "render/bitmap/BitmapNoise.h"
#include "render/bitmap/BitmapNumeric.h"
#include "render/bitmap/tests/BitmapTestHash.h"
#include "render/bitmap/tests/BitmapTestPixels.h"
#include "render/bitmap/tests/BitmapTestPlayer.h"
#include "render/raster/Canvas.h"

namespace render {
namespace {

using player::SRECT;

SRECT whole(const Canvas& canvas) { return {0, canvas.width(), 0, canvas.height()}; }

TEST(BitmapNoise, NoiseEqualsTheTranscription) {
  const struct {
    int32_t width, height, format, seed;
    uint32_t low, high;
    int32_t options;
    bool grayscale;
    uint64_t hash;
  } cases[] = {
      {37, 23, 7, 0, 0, 255, 7, false, 0xd32d4eaf2e4401f2ull},
      {37, 23, 8, -12345, 10, 200, 15, false, 0x73146dd09364c705ull},
      {37, 23, 8, 42, 0, 255, 8, true, 0xd000709ecd42a6d2ull},
      {37, 23, 7, 0x7FFFFFFF, 0, 255, 1, false, 0x3aa71538639e6422ull},
      {37, 23, 8, INT32_MIN, 300, 20, 14, false, 0xc41dfb21e74fea42ull},
  };
  for (const auto& c : cases) {
    MemoryCanvas canvas(c.width, c.height, c.format, 4);
    bitmapNoise(&canvas, whole(canvas), c.seed, c.low, c.high, c.options, c.grayscale);
    EXPECT_EQ(pixelHash(canvas), c.hash) << "seed " << c.seed;
  }
}

TEST(BitmapNoise, NoiseSeedsChannelsAndRanges) {
  MemoryCanvas zero(8, 4, 7, 4), one(8, 4, 7, 4);
  bitmapNoise(&zero, whole(zero), 0, 0, 255, 7, false);
  bitmapNoise(&one, whole(one), 1, 0, 255, 7, false);
  EXPECT_EQ(pixelHash(zero), pixelHash(one));  // both normalise to 1

  // low = high: one value, and nothing drawn for the channels not asked.
  MemoryCanvas flat(8, 4, 8, 4);
  bitmapNoise(&flat, whole(flat), 9, 77, 77, 1 | 8, false);
  for (int32_t i = 0; i < 32; ++i)
    EXPECT_EQ(words(flat)[i], 0x4D170000u) << i;  // alpha 77, red 77 premultiplied

  MemoryCanvas red(8, 4, 7, 4);
  bitmapNoise(&red, whole(red), 5, 0, 255, 1, false);
  for (int32_t i = 0; i < 32; ++i) EXPECT_EQ(words(red)[i] & 0xFF00FFFFu, 0xFF000000u) << i;
}

struct PerlinCase {
  int32_t width, height, format;
  double baseX, baseY;
  int32_t octaves, seed;
  bool stitch, fractal;
  int32_t options;
  bool grayscale;
  std::vector<double> offsetsX, offsetsY;
  uint64_t hash;
};

TEST(BitmapNoise, PerlinNoiseEqualsTheTranscription) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const PerlinCase cases[] = {
      {40,
       30,
       7,
       16.0,
       12.0,
       3,
       7,
       false,
       true,
       7,
       false,
       {0.0, 3.5, 10.0},
       {0.0, -2.25, 1000.0},
       0x2c13ec1451306c63ull},
      {40, 30, 8, 20.5, 9.0, 4, -99, true, false, 15, false, {}, {}, 0x161d1f89ef5825a8ull},
      {40, 30, 8, 5.0, 5.0, 1, 1, true, true, 8, true, {}, {}, 0xee949b5c3d856fb8ull},
      {40, 30, 8, 64.0, 32.0, 6, 123456, false, true, 12, false, {1.0}, {2.0, 3.0}, 0x1923dcc27e525935ull},
      {40, 30, 7, -7.0, 0.0, 2, 3, true, false, 4, false, {0.5, 0.25}, {0.125}, 0x0c9bd157869a782dull},
      // Hostile values: an infinite frequency, non-finite and huge offsets,
      // more octaves than the 255 kept.
      {16,
       12,
       8,
       5e-324,
       1e-300,
       300,
       5,
       true,
       true,
       15,
       false,
       {nan, 1e308},
       {-1e308, inf},
       0x9fa9e040e0eedf25ull},
  };
  for (const auto& c : cases) {
    MemoryCanvas canvas(c.width, c.height, c.format, 4);
    ASSERT_TRUE(bitmapPerlinNoise(&canvas, whole(canvas), c.baseX, c.baseY, c.octaves, c.seed, c.stitch,
                                  c.fractal, c.options, c.grayscale, c.offsetsX, c.offsetsY));
    EXPECT_EQ(pixelHash(canvas), c.hash) << "seed " << c.seed;
  }
}

TEST(BitmapNoise, PerlinNoiseEdgeCases) {
  auto perlin = [](MemoryCanvas& canvas, int32_t octaves, bool fractal, int32_t options,
                   std::span<const double> offsets = {}) {
    EXPECT_TRUE(bitmapPerlinNoise(&canvas, whole(canvas), 9.0, 7.0, octaves, 11, false, fractal, options,
                                  false, offsets, offsets));
  };
  // No octaves: every produced channel is 127 with fractalNoise and 0 without.
  MemoryCanvas fractal(6, 5, 7, 4), turbulent(6, 5, 7, 4);
  perlin(fractal, 0, true, 7);
  perlin(turbulent, -4, false, 7);
  for (int32_t i = 0; i < 30; ++i) {
    EXPECT_EQ(words(fractal)[i], 0xFF7F7F7Fu);
    EXPECT_EQ(words(turbulent)[i], 0xFF000000u);
  }
  // Blue alone is computed with the first gradient table, as red alone is.
  MemoryCanvas blue(6, 5, 7, 4), red(6, 5, 7, 4);
  perlin(blue, 3, true, 4);
  perlin(red, 3, true, 1);
  for (int32_t i = 0; i < 30; ++i) EXPECT_EQ(words(blue)[i] & 0xFF, (words(red)[i] >> 16) & 0xFF) << i;
  // With alpha the colour is clamped to it, never above.
  MemoryCanvas transparent(20, 20, 8, 4);
  perlin(transparent, 4, false, 15);
  bool someBelowOpaque = false;
  for (int32_t i = 0; i < 400; ++i) {
    const uint32_t w = words(transparent)[i], alpha = w >> 24;
    someBelowOpaque |= alpha < 255;
    EXPECT_LE((w >> 16) & 0xFF, alpha);
    EXPECT_LE((w >> 8) & 0xFF, alpha);
    EXPECT_LE(w & 0xFF, alpha);
  }
  EXPECT_TRUE(someBelowOpaque);
  // Offsets are read only as far as their span: what lies beyond is not 0.
  const double stored[] = {2.5, std::numeric_limits<double>::quiet_NaN(), 1e300};
  const double zeros[] = {2.5, 0.0, 0.0};
  MemoryCanvas shortSpan(6, 5, 7, 4), padded(6, 5, 7, 4);
  perlin(shortSpan, 3, true, 7, std::span<const double>(stored, 1));
  perlin(padded, 3, true, 7, zeros);
  EXPECT_EQ(pixelHash(shortSpan), pixelHash(padded));
}

// A destination of distinct words and a source marked to tell copied
// pixels apart.
struct DissolvePair {
  MemoryCanvas source{9, 7, 8, 4}, destination{9, 7, 8, 4};
  DissolvePair() {
    for (int32_t i = 0; i < 63; ++i) {
      words(source)[i] = 0xFF000000u | uint32_t(i);
      words(destination)[i] = 0x11111111u;
    }
  }
  int32_t copied() {
    int32_t n = 0;
    for (int32_t i = 0; i < 63; ++i) n += words(destination)[i] == (0xFF000000u | uint32_t(i));
    return n;
  }
};

TEST(BitmapNoise, PixelDissolveVisitsEveryPixelOnceAndResumes) {
  const SRECT rect{0, 9, 0, 7};
  const int32_t bitsW = bitLength(8), bitsH = bitLength(6);
  DissolvePair all;
  const int32_t next = bitmapPixelDissolve(&all.source, rect, &all.destination, {0, 0}, 0, 62, 0, nullptr);
  EXPECT_EQ(all.copied(), 63);
  EXPECT_NE(next, 0);

  DissolvePair some;
  const int32_t half = bitmapPixelDissolve(&some.source, rect, &some.destination, {0, 0}, 0, 20, 0, nullptr);
  EXPECT_EQ(some.copied(), 21);  // (0, 0) comes first and is not counted
  const int32_t rest =
      bitmapPixelDissolve(&some.source, rect, &some.destination, {0, 0}, half, 42, 0, nullptr);
  EXPECT_EQ(some.copied(), 63);
  EXPECT_EQ(rest, next);

  // A count far past the period ends where the plain walk would, after
  // visiting each pixel; the plain walk is run here for comparison.
  const uint32_t tap = 0x60;  // 7 bits: 4 for x, 3 for y
  ASSERT_EQ(bitsW, 4);
  ASSERT_EQ(bitsH, 3);
  const int64_t count = 1000003;
  uint32_t state = tap;
  for (int64_t handled = 0; handled < count;) {
    if ((state & 15) < 9 && (state >> 4) < 7) ++handled;
    state = state & 1 ? (state >> 1) ^ tap : state >> 1;
  }
  DissolvePair many;
  EXPECT_EQ(bitmapPixelDissolve(&many.source, rect, &many.destination, {0, 0}, 0, int32_t(count), 0, nullptr),
            int32_t(state));
  EXPECT_EQ(many.copied(), 63);
  // INT32_MAX pixels finish at once too.
  DissolvePair huge;
  (void)bitmapPixelDissolve(&huge.source, rect, &huge.destination, {0, 0}, -5, INT32_MAX, 0, nullptr);
  EXPECT_EQ(huge.copied(), 63);
}

TEST(BitmapNoise, PixelDissolveEdgeCases) {
  // 2 x 2 with numPixels 3: all four pixels, and the state after the third.
  MemoryCanvas source(2, 2, 7, 4), destination(2, 2, 7, 4);
  for (int32_t i = 0; i < 4; ++i) words(source)[i] = 0xFF000010u + uint32_t(i);
  EXPECT_EQ(bitmapPixelDissolve(&source, {0, 2, 0, 2}, &destination, {0, 0}, 0, 3, 0, nullptr), 3);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(words(destination)[i], words(source)[i]);
  // numPixels 0 still handles the first pixel; the seed comes back.
  MemoryCanvas first(2, 2, 7, 4);
  EXPECT_EQ(bitmapPixelDissolve(&source, {0, 2, 0, 2}, &first, {0, 0}, 5, 0, 0, nullptr), 5);
  EXPECT_EQ(words(first)[0], words(source)[0]);
  EXPECT_EQ(words(first)[1], 0u);
  // One pixel wide: nothing changes.
  MemoryCanvas column(1, 5, 7, 4), target(1, 5, 7, 4);
  words(column)[0] = 0xFFABCDEF;
  EXPECT_EQ(bitmapPixelDissolve(&column, {0, 1, 0, 5}, &target, {0, 0}, 9, 100, 0, nullptr), 9);
  EXPECT_EQ(words(target)[0], 0u);
  // Within one canvas the pixels take the fill colour, opaque on format 7.
  MemoryCanvas self(4, 4, 7, 4);
  (void)bitmapPixelDissolve(&self, {0, 4, 0, 4}, &self, {0, 0}, 0, 15, 0x123456, nullptr);
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(words(self)[i], 0xFF123456u);
  // A source of another format goes through a converted copy.
  CorePlayer player;
  MemoryCanvas opaque(3, 3, 7, 4), transparent(3, 3, 8, 4);
  for (int32_t i = 0; i < 9; ++i) words(opaque)[i] = 0x00FF0000u + uint32_t(i);
  (void)bitmapPixelDissolve(&opaque, {0, 3, 0, 3}, &transparent, {0, 0}, 0, 8, 0, &player);
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(words(transparent)[i], 0xFFFF0000u + uint32_t(i)) << i;
  EXPECT_EQ(player.lastFlags, 0x100u);
  MemoryCanvas unconverted(3, 3, 8, 4);
  EXPECT_EQ(bitmapPixelDissolve(&opaque, {0, 3, 0, 3}, &unconverted, {0, 0}, 4, 8, 0, nullptr), 4);
}

}  // namespace
}  // namespace render
