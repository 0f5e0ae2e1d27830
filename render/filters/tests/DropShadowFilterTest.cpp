// The drop-shadow family's pixel work on small hand-made images: the glow
// of an opaque square, the strength's saturation, the inner shadow, the
// bevel of equal samples, the gradient bevel's ramp entries, the knockout
// scale, the offset's constant, apply onto its own canvas and the failure
// paths (nothing left locked or allocated).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "gc/alloc/SystemMemory.h"
#include "gc/heap/GCHeap.h"
#include "render/filters/FilterMath.h"
#include "render/filters/Filters.h"
#include "render/filters/ShadowRow.h"
#include "render/filters/tests/FilterTestSupport.h"
#include "render/geometry/Color.h"

namespace render {
namespace {

using player::SRECT;
using test::CountingCanvas;
using test::FakeFilterHost;

constexpr int32_t kSize = 16;
const SRECT kWhole{0, kSize, 0, kSize};

uint32_t scaled(uint32_t colour, int32_t alpha) {
  return player::premultiplyColor(player::SRGB::fromWord(colour), uint8_t(alpha)).word();
}

// An opaque square (4..12 on both axes) in a transparent image.
void square(CountingCanvas& c, uint32_t word = 0xFF204060u) {
  c.fill(0);
  c.fillRect(4, 12, 4, 12, word);
}

// The run applyDirect does for a source of the destination's size.
bool direct(DropShadowFilter& f, CountingCanvas& src, CountingCanvas& dst, FakeFilterHost& host) {
  return f.applyDirect(&src, kWhole, &dst, kWhole, kWhole, {}, {}, host);
}

// The row against its reference loop over seeded masks, offsets that put
// the sample blocks partly outside the mask, rows with and without the
// source's own pixels and every combination of the kind and flags.
TEST(DropShadowPixels, TheRowMatchesTheReferenceLoop) {
  std::mt19937 random(198);
  constexpr int32_t kMaskSide = 24, kOwnWidth = 20;
  std::vector<uint8_t> mask(kMaskSide * kMaskSide), ownRow(kOwnWidth * 4);
  uint32_t colours[511];
  for (int32_t trial = 0; trial < 512; ++trial) {
    for (uint8_t& b : mask) b = uint8_t(random() % 3 == 0 ? 0 : random() % 256);
    for (uint8_t& b : ownRow) b = uint8_t(random());
    for (uint32_t& c : colours) c = uint32_t(random());
    const int32_t fx = int32_t(random() % 256), fy = int32_t(random() % 256);
    ShadowWeights w{fy * (256 - fx) / 256, fx * (256 - fy) / 256, (256 - fx) * (256 - fy) / 256, 0};
    w.d = 256 - w.a - w.b - w.c;
    const int32_t flags = trial % 128;
    ShadowRowInputs in{{mask.data(), -3, -2, kMaskSide, kMaskSide},
                       w,
                       int64_t(random() % 9) - 4,
                       int64_t(random() % 9) - 4,
                       colours,
                       kOwnWidth,
                       (flags & 1) != 0,
                       (flags & 2) != 0,
                       (flags & 4) != 0,
                       (flags & 8) != 0,
                       (flags & 16) != 0,
                       (flags & 32) != 0,
                       (flags & 64) != 0};
    const int32_t count = 1 + int32_t(random() % 300);  // past one chunk of the row at times
    const int64_t px = int64_t(random() % 40) - 12, py = int64_t(random() % 34) - 7;
    const int64_t qx = int64_t(random() % 30) - 8;
    const uint8_t* own = random() % 4 == 0 ? nullptr : ownRow.data();
    std::vector<uint32_t> expected(static_cast<size_t>(count));
    for (uint32_t& p : expected) p = random() % 2 ? 0xFF000000u | uint32_t(random()) : uint32_t(random());
    std::vector<uint32_t> row = expected;
    shadowRowReference(in, expected.data(), count, px, py, qx, own);
    shadowRow(in, row.data(), count, px, py, qx, own);
    ASSERT_EQ(row, expected) << "trial " << trial << " flags " << flags;
  }
}

TEST(DropShadowPixels, GlowOfAnOpaqueSquare) {
  CountingCanvas src(kSize, kSize), dst(kSize, kSize);
  square(src);
  FakeFilterHost host;
  GlowFilter glow;
  glow.color = 0xFF00FF00u;
  glow.blurX = glow.blurY = 1.0;
  glow.compositeSource = 0;  // the glow alone
  ASSERT_TRUE(direct(glow, src, dst, host));
  for (int32_t y = 0; y < kSize; ++y)
    for (int32_t x = 0; x < kSize; ++x) {
      const bool under = x >= 4 && x < 12 && y >= 4 && y < 12;
      EXPECT_EQ(dst.at(x, y), under ? 0xFF00FF00u : 0u) << x << "," << y;
    }
  // With the source drawn on top, the opaque square hides the glow.
  glow.compositeSource = 1;
  dst.fill(0);
  ASSERT_TRUE(direct(glow, src, dst, host));
  EXPECT_EQ(dst.at(5, 5), 0xFF204060u);
  EXPECT_EQ(dst.at(1, 1), 0u);
}

TEST(DropShadowPixels, StrengthAboveOneSaturates) {
  // A half-transparent source gives mask values of 128.
  CountingCanvas src(kSize, kSize), dst(kSize, kSize);
  src.fill(0x80000000u);
  FakeFilterHost host;
  GlowFilter glow;
  glow.color = 0xFFFF0000u;
  glow.blurX = glow.blurY = 1.0;
  glow.compositeSource = 0;
  const struct {
    int32_t strength;
    int32_t alpha;
  } cases[] = {{256, 128}, {384, 192}, {512, 255}, {65280, 255}, {0, 0}};
  for (const auto& c : cases) {
    glow.strength = c.strength;
    ASSERT_TRUE(direct(glow, src, dst, host));
    EXPECT_EQ(dst.at(8, 8), scaled(0xFFFF0000u, c.alpha)) << c.strength;
  }
}

TEST(DropShadowPixels, InnerShadowComesFromTheInvertedAlpha) {
  CountingCanvas src(kSize, kSize), dst(kSize, kSize);
  square(src);
  FakeFilterHost host;
  DropShadowFilter shadow;
  shadow.inner = 1;
  shadow.distance = 2.0;  // angle 0: two pixels to the right
  shadow.blurX = shadow.blurY = 1.0;
  ASSERT_TRUE(direct(shadow, src, dst, host));
  for (int32_t y = 0; y < kSize; ++y)
    for (int32_t x = 0; x < kSize; ++x) {
      const bool inside = x >= 4 && x < 12 && y >= 4 && y < 12;
      // Inside, the two columns next to the left edge see the outside
      // (255 once inverted): opaque black over the source copy.
      const uint32_t want = !inside ? src.at(x, y) : x < 6 ? 0xFF000000u : 0xFF204060u;
      EXPECT_EQ(dst.at(x, y), inside ? want : dst.at(x, y)) << x << "," << y;
    }
  // Through apply, whose own-alpha positions lie in the image, pixels
  // outside the square (but inside the image) keep the transparent source.
  dst.fill(0x12345678u);
  ASSERT_TRUE(shadow.apply(&src, kWhole, &dst, kWhole, kWhole, {}, host));
  EXPECT_EQ(dst.at(1, 1), 0u);
  EXPECT_EQ(dst.at(4, 8), 0xFF000000u);
  EXPECT_EQ(dst.at(8, 8), 0xFF204060u);
}

TEST(DropShadowPixels, BevelOfEqualSamplesIsTransparent) {
  CountingCanvas src(kSize, kSize), dst(kSize, kSize);
  square(src);
  dst.fill(0x12345678u);
  FakeFilterHost host;
  BevelFilter bevel;
  bevel.color = 0xFFFFFFFFu;
  bevel.distance = 0.0;  // both samples at the pixel itself
  bevel.compositeSource = 0;
  ASSERT_TRUE(direct(bevel, src, dst, host));
  for (int32_t y = 0; y < kSize; ++y)
    for (int32_t x = 0; x < kSize; ++x) EXPECT_EQ(dst.at(x, y), 0u) << x << "," << y;
}

TEST(DropShadowPixels, GradientBevelPicksRampEntries128And255) {
  CountingCanvas src(kSize, kSize), dst(kSize, kSize);
  square(src);
  FakeFilterHost host;
  GradientGlowAndBevelFilter bevel(true);
  bevel.numColors = 3;
  bevel.colors = {0xFF0000FFu, 0x80808080u, 0xFFFF0000u};
  bevel.ratios = {0, 128, 255};
  bevel.blurX = bevel.blurY = 1.0;
  bevel.distance = 2.0;  // offset (2, 0)
  bevel.compositeSource = 0;
  ASSERT_TRUE(direct(bevel, src, dst, host));
  EXPECT_FALSE(bevel.rampStale);
  // Far from the edges both samples agree: v = 0, entry 128.
  EXPECT_EQ(dst.at(8, 8), bevel.ramp[128]);
  EXPECT_EQ(dst.at(1, 8), bevel.ramp[128]);
  // At the left edge the sample two pixels right is inside, the one two
  // pixels left outside: v = 255 at strength 256, entry 255.
  EXPECT_EQ(dst.at(4, 8), bevel.ramp[255]);
  EXPECT_EQ(dst.at(11, 8), bevel.ramp[0]);  // and the opposite at the right edge
}

TEST(DropShadowPixels, KnockoutScalesTheShadowByTheInverseAlpha) {
  CountingCanvas src(kSize, kSize), dst(kSize, kSize);
  src.fill(0);
  src.fillRect(0, 8, 0, kSize, 0xFF000000u);   // opaque half
  src.fillRect(8, 16, 0, kSize, 0x80000000u);  // alpha 128
  FakeFilterHost host;
  DropShadowFilter shadow;
  shadow.knockout = 1;
  shadow.blurX = shadow.blurY = 1.0;
  ASSERT_TRUE(direct(shadow, src, dst, host));
  EXPECT_EQ(dst.at(3, 8), 0u);  // under the opaque source: nothing
  EXPECT_EQ(dst.at(12, 8), scaled(scaled(0xFF000000u, 128), 127));
}

TEST(DropShadowPixels, OffsetUsesTheShortenedQuarterTurn) {
  // cos(1.57079632) is about 6.8e-9, so a long distance at angle 0 moves
  // the shadow up by a fraction of a pixel that pi/2 itself would not.
  const auto o = filtermath::shadowOffset(300000.0, 0.0, 1.0, 1.0);
  EXPECT_EQ(o.dx, 300000);
  EXPECT_EQ(o.dy, -1);
  EXPECT_EQ(o.fy, 255);
  const auto small = filtermath::shadowOffset(4.0, std::atan(1.0), 1.0, 1.0);
  EXPECT_EQ(small.dx, 2);
  EXPECT_EQ(small.dy, 2);
  const auto nan = filtermath::shadowOffset(NAN, NAN, 1.0, 1.0);
  EXPECT_EQ(nan.dx, 0);
  EXPECT_EQ(nan.dy, 0);
  // More than 256 pixels to the left: whole pixels by the floor, the
  // fraction never negative.
  const auto far = filtermath::shadowOffset(-300.5, 0.0, 1.0, 1.0);
  EXPECT_EQ(far.dx, -301);
  EXPECT_EQ(far.fx, 128);
}

TEST(DropShadowPixels, ApplyOntoItsOwnCanvasWorksThroughACopy) {
  DropShadowFilter shadow;
  shadow.distance = 3.0;
  shadow.blurX = shadow.blurY = 3.0;
  SRECT grown;
  shadow.growBounds(kWhole, kWhole, &grown, 1, {});
  const int32_t w = grown.xmax - grown.xmin, h = grown.ymax - grown.ymin;
  // The reference: a separate source of the same picture.
  CountingCanvas src(w, h), expected(w, h), own(w, h);
  src.fill(0);
  src.fillRect(4, 12, 4, 12, 0xFF204060u);
  own.fill(0);
  own.fillRect(4, 12, 4, 12, 0xFF204060u);
  FakeFilterHost host;
  ASSERT_TRUE(shadow.apply(&src, kWhole, &expected, grown, kWhole, {}, host));
  EXPECT_EQ(host.canvasesAsked, 0);
  ASSERT_TRUE(shadow.apply(&own, kWhole, &own, grown, kWhole, {}, host));
  EXPECT_EQ(host.canvasesAsked, 1);
  EXPECT_EQ(own.bytes(), expected.bytes());
  EXPECT_NE(expected.at(14, 10), 0u);  // the shadow reached past the square
  EXPECT_EQ(own.locks, 0);
}

TEST(DropShadowPixels, FailuresReportFalseAndReleaseEverything) {
  CountingCanvas src(kSize, kSize);
  square(src);
  DropShadowFilter shadow;
  {
    CountingCanvas dst(kSize, kSize, 7);  // not premultiplied
    FakeFilterHost host;
    EXPECT_FALSE(shadow.apply(&src, kWhole, &dst, kWhole, kWhole, {}, host));
  }
  {
    CountingCanvas own(kSize, kSize);
    square(own);
    FakeFilterHost host;
    host.failCanvases = true;
    EXPECT_FALSE(shadow.apply(&own, kWhole, &own, kWhole, kWhole, {}, host));
    EXPECT_EQ(own.locks, 0);
  }
  {
    CountingCanvas dst(kSize, kSize);
    FakeFilterHost host;
    host.allowSizes = false;  // the mask's size is refused
    EXPECT_FALSE(shadow.apply(&src, kWhole, &dst, kWhole, kWhole, {}, host));
    EXPECT_EQ(dst.locks, 0);
    EXPECT_EQ(src.locks, 0);
  }
  {
    CountingCanvas dst(kSize, kSize);
    dst.refuseLocks = true;
    FakeFilterHost host;
    EXPECT_FALSE(shadow.apply(&src, kWhole, &dst, kWhole, kWhole, {}, host));
    EXPECT_EQ(src.locks, 0);
  }
  {
    // No memory for the mask, then none for the blur's second buffer.
    struct Refusing : gc::SystemAllocator {
      void* allocate(size_t size) override { return refused++ == refuseAt ? nullptr : std::malloc(size); }
      int32_t refused = 0, refuseAt = 0;
    } allocator;
    gc::HeapConfig config;
    gc::heapConfigDefaults(config);
    config.systemAllocator = &allocator;
    ASSERT_NE(gc::heapCreate(config), nullptr);
    for (int32_t refuseAt : {0, 1}) {
      CountingCanvas dst(kSize, kSize);
      FakeFilterHost host;
      allocator.refused = 0;
      allocator.refuseAt = refuseAt;
      const bool applied = shadow.apply(&src, kWhole, &dst, kWhole, kWhole, {}, host);
      allocator.refuseAt = -1;
      EXPECT_FALSE(applied) << refuseAt;
      EXPECT_EQ(dst.locks, 0);
      EXPECT_EQ(src.locks, 0);
    }
    gc::heapDestroy();
  }
}

}  // namespace
}  // namespace render
