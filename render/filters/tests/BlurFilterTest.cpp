// The blur filter's pixel work: the copy cases, the formats it draws into,
// apply against a naive double-precision box blur of the zero-padded image
// (within the floor losses of its passes), the choice between blurring in
// place and through a temporary canvas by movie version, and failing
// canvases, locks and allocations (nothing drawn, nothing left locked).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "gc/alloc/SystemMemory.h"
#include "gc/heap/GCHeap.h"
#include "render/filters/Filters.h"
#include "render/filters/tests/FilterTestSupport.h"

namespace render {
namespace {

using player::SRECT;
using test::CountingCanvas;
using test::FakeFilterHost;
using test::randomImage;

std::unique_ptr<BlurFilter> blur(double x, double y, int32_t quality) {
  auto f = std::make_unique<BlurFilter>();
  f->blurX = x, f->blurY = y, f->quality = quality;
  return f;
}

TEST(BlurFilterPixels, CopiesWhenThereIsNoBlur) {
  const struct {
    double bx, by;
    int32_t quality;
  } cases[] = {{1.0, 1.0, 1}, {0.5, 0.0, 3}, {10.0, 10.0, 0}};
  for (const auto& c : cases) {
    CountingCanvas src(8, 6), dst(10, 10);
    randomImage(src, 3);
    FakeFilterHost host;
    auto f = blur(c.bx, c.by, c.quality);
    EXPECT_TRUE(f->applyDirect(&src, {2, 6, 1, 5}, &dst, {3, 99, 4, 99}, {0, 8, 0, 6}, {}, {}, host));
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 10; ++x) {
        const bool copied = x >= 3 && x < 7 && y >= 4 && y < 8;
        EXPECT_EQ(dst.at(x, y), copied ? src.at(x - 1, y - 3) : 0u) << x << "," << y;
      }
  }
}

TEST(BlurFilterPixels, DrawsOnlyInto32BitDestinations) {
  CountingCanvas src(8, 8);
  randomImage(src, 4);
  FakeFilterHost host;
  auto f = blur(4, 4, 1);
  CountingCanvas rgb555(8, 8, 4, 2);
  const auto before = rgb555.bytes();
  EXPECT_TRUE(f->applyDirect(&src, {0, 8, 0, 8}, &rgb555, {0, 8, 0, 8}, {0, 8, 0, 8}, {}, {}, host));
  EXPECT_EQ(rgb555.bytes(), before);
  // An opaque source into a premultiplied destination goes through a
  // converted copy of the source's format.
  CountingCanvas opaque(8, 8, 7), dst(8, 8, 8);
  opaque.fill(0xFF102030u);
  EXPECT_TRUE(f->applyDirect(&opaque, {0, 8, 0, 8}, &dst, {0, 8, 0, 8}, {0, 8, 0, 8}, {}, {}, host));
  EXPECT_EQ(host.canvasesAsked, 1);
  EXPECT_EQ(dst.at(4, 4), 0xFF102030u);  // a flat image stays flat
}

// The zero-padded image blurred in double precision: each pass a window of
// 2h + 1 taps of weight 1 and two end taps of weight l / e.
std::vector<double> naiveBlur(const std::vector<double>& in, int32_t w, int32_t h, double b, int32_t passes,
                              bool alongX) {
  const int32_t half = int32_t(b * 0.5 - 0.5);
  const double edge = (b * 0.5 - 0.5) - half;
  std::vector<double> cur = in;
  for (int32_t p = 0; p < passes; ++p) {
    std::vector<double> next(cur.size(), 0.0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        double sum = 0;
        for (int32_t i = -half - 1; i <= half + 1; ++i) {
          const int32_t xx = alongX ? x + i : x, yy = alongX ? y : y + i;
          if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
          sum += cur[size_t(yy) * w + xx] * (std::abs(i) == half + 1 ? edge : 1.0);
        }
        next[size_t(y) * w + x] = sum / (2 * half + 1 + 2 * edge);
      }
    cur = next;
  }
  return cur;
}

TEST(BlurFilterPixels, ApplyMatchesANaiveBoxBlurOfThePaddedImage) {
  for (int32_t quality : {1, 2, 3}) {
    CountingCanvas src(24, 16);
    randomImage(src, 7 + quality);
    auto f = blur(5, 3, quality);
    SRECT grown;
    const SRECT whole{0, 24, 0, 16};
    f->growBounds(whole, whole, &grown, 1, {});
    const int32_t w = grown.xmax - grown.xmin, h = grown.ymax - grown.ymin;
    CountingCanvas dst(w, h);
    FakeFilterHost host;
    ASSERT_TRUE(f->apply(&src, whole, &dst, grown, whole, {}, host));
    EXPECT_EQ(dst.locks, 0);
    for (int32_t channel = 0; channel < 32; channel += 8) {
      std::vector<double> image(size_t(w) * h, 0.0);
      for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 24; ++x)
          image[size_t(y - grown.ymin) * w + (x - grown.xmin)] = (src.at(x, y) >> channel) & 0xFF;
      const auto want = naiveBlur(naiveBlur(image, w, h, 5, quality, true), w, h, 3, quality, false);
      // Each of the 2 × quality passes rounds down once.
      const double tolerance = 2.0 * quality + 0.01;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const double got = (dst.at(x, y) >> channel) & 0xFF;
          ASSERT_NEAR(got, want[size_t(y) * w + x], tolerance) << x << "," << y << " quality " << quality;
        }
    }
  }
}

TEST(BlurFilterPixels, TemporaryCanvasByVersionAndCoverage) {
  const struct {
    int32_t version;
    double blur;
    SRECT destination;  // in a 20 x 20 canvas, before the shift by the reach
    bool temporary;
  } cases[] = {
      {10, 4, {-2, 18, -2, 18}, false},  // covers the canvas, narrow: in place
      {10, 30, {-15, 5, -15, 5}, true},  // wider than half the area (version 10)
      {9, 30, {-15, 5, -15, 5}, false},  // version 9 looks at the coverage only
      {9, 4, {0, 10, 0, 10}, true},      // does not cover the canvas
      {10, 4, {0, 10, 0, 10}, true},
  };
  for (const auto& c : cases) {
    CountingCanvas src(20, 20), dst(20, 20);
    randomImage(src, 11);
    FakeFilterHost host;
    host.version = c.version;
    auto f = blur(c.blur, c.blur, 1);
    EXPECT_TRUE(f->apply(&src, {0, 20, 0, 20}, &dst, c.destination, {0, 20, 0, 20}, {}, host));
    EXPECT_EQ(host.canvasesAsked, c.temporary ? 1 : 0) << c.version << " " << c.blur;
    EXPECT_EQ(dst.locks, 0);
  }
}

// The C allocator of a heap that refuses every request while refusing.
struct RefusingAllocator : gc::SystemAllocator {
  void* allocate(size_t size) override { return refusing ? nullptr : std::malloc(size); }
  bool refusing = false;
};

TEST(BlurFilterPixels, FailuresDrawNothingAndLeaveNothingLocked) {
  CountingCanvas src(20, 20);
  randomImage(src, 5);
  auto f = blur(4, 4, 2);
  {
    // No temporary canvas: false.
    CountingCanvas dst(20, 20);
    FakeFilterHost host;
    host.failCanvases = true;
    EXPECT_FALSE(f->apply(&src, {0, 20, 0, 20}, &dst, {0, 10, 0, 10}, {0, 20, 0, 20}, {}, host));
    EXPECT_EQ(dst.locks, 0);
  }
  {
    // A destination that refuses its lock: false, nothing left locked.
    CountingCanvas dst(20, 20);
    dst.refuseLocks = true;
    FakeFilterHost host;
    EXPECT_FALSE(f->apply(&src, {0, 20, 0, 20}, &dst, {-4, 16, -4, 16}, {0, 20, 0, 20}, {}, host));
    EXPECT_EQ(dst.locks, 0);
  }
  {
    // No work memory: the core draws nothing, apply still answers true.
    RefusingAllocator refusing;
    gc::HeapConfig config;
    gc::heapConfigDefaults(config);
    config.systemAllocator = &refusing;
    ASSERT_NE(gc::heapCreate(config), nullptr);
    CountingCanvas dst(20, 20);
    FakeFilterHost host;
    refusing.refusing = true;
    const bool applied = f->apply(&src, {0, 20, 0, 20}, &dst, {0, 10, 0, 10}, {0, 20, 0, 20}, {}, host);
    refusing.refusing = false;
    gc::heapDestroy();
    EXPECT_TRUE(applied);
    EXPECT_EQ(host.made.size(), 1u);
    EXPECT_EQ(dst.locks, 0);
    // The temporary canvas's unblurred copy lands where the blur would:
    // the reach is 4, so pixel (13, 13) shows source pixel (5, 5).
    EXPECT_EQ(dst.at(13, 13), src.at(5, 5));
  }
}

}  // namespace
}  // namespace render
