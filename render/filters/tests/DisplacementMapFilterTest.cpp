// The displacement map filter's pixel work: a neutral map changes nothing,
// the offsets' whole and fractional parts, the four modes at the image's
// edge, channel codes that select nothing, measuring the map, the map
// placed at mapPoint, resampling at a scale, a disposed map, and locks.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "render/filters/Filters.h"
#include "render/filters/tests/FilterTestSupport.h"

namespace render {
namespace {

using player::SRECT;
using test::CountingCanvas;
using test::FakeFilterHost;
using test::randomImage;

// A map bitmap over a canvas of its own; resampling is nearest-neighbour
// and remembers the size asked for.
struct FakeMap final : FilterMapBitmap {
  FakeMap(int32_t w, int32_t h, uint32_t word) : canvas(std::make_unique<CountingCanvas>(w, h, 8)) {
    canvas->fill(word);
  }
  void addUser() override { ++users; }
  void release() override { --users; }
  Canvas* mapCanvas() override { return canvas.get(); }
  void reloadFromSource() override { ++reloads; }
  Canvas* resampledCopy(int32_t w, int32_t h) override {
    asked = {w, h};
    if (!canvas) return nullptr;
    resampled = std::make_unique<CountingCanvas>(w, h, 8);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        resampled->at(x, y) = canvas->at(x * canvas->width() / w, y * canvas->height() / h);
    return resampled.get();
  }
  std::unique_ptr<CountingCanvas> canvas;
  std::unique_ptr<CountingCanvas> resampled;
  int32_t users = 1, reloads = 0;
  std::pair<int32_t, int32_t> asked{0, 0};
};

// The red channel of an opaque map pixel.
uint32_t red(uint32_t v) { return 0xFF008080u | v << 16; }

// applyDirect over a row of four pixels with a one-row map.
std::unique_ptr<CountingCanvas> runRow(DisplacementMapFilter& f, CountingCanvas& src, CountingCanvas& map) {
  auto dst = std::make_unique<CountingCanvas>(src.width(), 1, 8);
  FakeFilterHost host;
  const SRECT row{0, src.width(), 0, 1};
  DirectInputs inputs;
  inputs.map = &map;
  inputs.mapRect = &row;
  EXPECT_TRUE(f.applyDirect(&src, row, dst.get(), row, row, {}, inputs, host));
  return dst;
}

TEST(DisplacementMapFilterPixels, NeutralMapAndWholeOffsets) {
  CountingCanvas src(8, 8, 8), dst(8, 8, 8);
  randomImage(src, 1);
  FakeMap map(8, 8, 0xFF808080u);
  DisplacementMapFilter f;
  f.setMapBitmap(&map);
  f.componentX = 1, f.componentY = 2, f.scaleX = 50, f.scaleY = -70;
  FakeFilterHost host;
  const SRECT whole{0, 8, 0, 8};
  ASSERT_TRUE(f.apply(&src, whole, &dst, whole, whole, {}, host));
  EXPECT_EQ(dst.bytes(), src.bytes());
  EXPECT_EQ(map.reloads, 1);
  EXPECT_EQ(src.locks + dst.locks + map.canvas->locks, 0);

  // scaleX 256 and red 255: t = 256 × 256 × 127, so dx = 127 and fx = 0.
  CountingCanvas wide(256, 1, 8), wideMap(256, 1, 8);
  for (int32_t x = 0; x < 256; ++x) wide.at(x, 0) = 0xFF000000u | uint32_t(x);
  wideMap.fill(red(255));
  DisplacementMapFilter g;
  g.componentX = 1, g.scaleX = 256, g.mode = kClampMode;
  const auto out = runRow(g, wide, wideMap);
  EXPECT_EQ(out->at(0, 0), 0xFF00007Fu);
  EXPECT_EQ(out->at(200, 0), 0xFF0000FFu);  // clamped to the last column
  g.componentX = 3;                         // no single channel: no displacement
  EXPECT_EQ(runRow(g, wide, wideMap)->bytes(), wide.bytes());
}

TEST(DisplacementMapFilterPixels, ModesAtTheImageEdge) {
  CountingCanvas src(4, 1, 8), map(4, 1, 8);
  const uint32_t p[4] = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u};
  for (int32_t x = 0; x < 4; ++x) src.at(x, 0) = p[x];
  map.fill(red(130));  // scale 256: two whole pixels right
  const uint32_t colour = 0x80402010u;
  const struct {
    int32_t mode;
    uint32_t third, fourth;
  } cases[] = {
      {kWrapMode, p[0], p[1]},
      {kClampMode, p[3], p[3]},
      {kIgnoreMode, p[2], p[3]},
      {kColorMode, colour, colour},
      {7, 0u, 0u},
  };
  for (const auto& c : cases) {
    DisplacementMapFilter f;
    f.componentX = 1, f.scaleX = 256, f.mode = c.mode, f.premultipliedColor = colour;
    const auto out = runRow(f, src, map);
    EXPECT_EQ(out->at(0, 0), c.mode == 7 ? 0u : p[2]) << c.mode;
    EXPECT_EQ(out->at(2, 0), c.third) << c.mode;
    EXPECT_EQ(out->at(3, 0), c.fourth) << c.mode;
  }
  // Half a pixel right in colour mode: the last pixel mixes the colour in.
  map.fill(red(129));
  DisplacementMapFilter f;
  f.componentX = 1, f.scaleX = 128, f.mode = kColorMode, f.premultipliedColor = colour;
  const auto out = runRow(f, src, map);
  for (int32_t shift = 0; shift < 32; shift += 8) {
    const uint32_t a = (p[3] >> shift) & 0xFF, b = (colour >> shift) & 0xFF;
    EXPECT_EQ((out->at(3, 0) >> shift) & 0xFF, (128 * a + 128 * b) >> 8) << shift;
  }
}

TEST(DisplacementMapFilterPixels, MeasuresPlacesAndResamplesTheMap) {
  FakeMap map(3, 3, red(128));
  map.canvas->at(1, 1) = red(20);
  map.canvas->at(2, 2) = 0xFF80C880u;  // green 200
  DisplacementMapFilter f;
  f.setMapBitmap(&map);
  f.componentX = 1, f.componentY = 2;
  f.measureMap();
  EXPECT_TRUE(f.mapMeasured);
  EXPECT_EQ(f.maxOffsetX, 108);
  EXPECT_EQ(f.maxOffsetY, 72);

  // The map at mapPoint (2, 2) of a 6 x 6 image: outside it the image is
  // copied, inside it displaced.
  CountingCanvas src(6, 6, 8), dst(6, 6, 8);
  randomImage(src, 2);
  map.canvas->fill(red(127));  // one pixel left under the map
  f.componentY = 0, f.scaleX = 256, f.mapPoint = {2, 2};
  FakeFilterHost host;
  const SRECT whole{0, 6, 0, 6};
  ASSERT_TRUE(f.apply(&src, whole, &dst, whole, whole, {}, host));
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      const bool under = x >= 2 && x < 5 && y >= 2 && y < 5;
      EXPECT_EQ(dst.at(x, y), src.at(under ? x - 1 : x, y)) << x << "," << y;
    }
  EXPECT_EQ(map.asked.first, 0);  // scale 1: the map's own canvas

  // At scale 2 the map is resampled to truncate(0.99 + 2 × 3) = 6.
  CountingCanvas big(12, 12, 8), bigDst(12, 12, 8);
  ASSERT_TRUE(f.apply(&big, {0, 12, 0, 12}, &bigDst, {0, 12, 0, 12}, {0, 12, 0, 12}, {2.0, 2.0}, host));
  EXPECT_EQ(map.asked, std::make_pair(6, 6));

  // A disposed map: the source is copied unchanged.
  map.canvas.reset();
  CountingCanvas again(6, 6, 8);
  ASSERT_TRUE(f.apply(&src, whole, &again, whole, whole, {}, host));
  EXPECT_EQ(again.bytes(), src.bytes());
  f.setMapBitmap(nullptr);
  EXPECT_EQ(map.users, 1);
}

TEST(DisplacementMapFilterPixels, ASmallMapIsNeverReadOutside) {
  CountingCanvas src(6, 1, 8), map(2, 1, 8);
  randomImage(src, 3);
  map.fill(red(255));
  DisplacementMapFilter f;
  f.componentX = 1, f.scaleX = 256, f.mode = kClampMode;
  CountingCanvas dst(6, 1, 8);
  FakeFilterHost host;
  const SRECT row{0, 6, 0, 1};
  DirectInputs inputs;
  inputs.map = &map;
  inputs.mapRect = &row;  // wider than the map: the rest displaces nothing
  ASSERT_TRUE(f.applyDirect(&src, row, &dst, row, row, {}, inputs, host));
  EXPECT_EQ(dst.at(0, 0), src.at(5, 0));
  for (int32_t x = 2; x < 6; ++x) EXPECT_EQ(dst.at(x, 0), src.at(x, 0));
}

TEST(DisplacementMapFilterPixels, LockFailureAndModeNames) {
  FakeMap map(4, 4, red(200));
  DisplacementMapFilter f;
  f.setMapBitmap(&map);
  f.componentX = 1, f.scaleX = 10;
  CountingCanvas src(4, 4, 8), dst(4, 4, 8);
  map.canvas->refuseLocks = true;
  FakeFilterHost host;
  const SRECT whole{0, 4, 0, 4};
  EXPECT_FALSE(f.apply(&src, whole, &dst, whole, whole, {}, host));
  EXPECT_EQ(src.locks + dst.locks, 0);
  const char* names[] = {"wrap", "clamp", "ignore", "color", "unknown", "unknown"};
  for (int32_t mode = 0; mode < 6; ++mode)
    EXPECT_STREQ(displacementModeName(mode == 5 ? -1 : mode), names[mode]);
  f.setMapBitmap(nullptr);
}

}  // namespace
}  // namespace render
