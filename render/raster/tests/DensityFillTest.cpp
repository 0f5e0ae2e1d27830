// Density fills: the coverage arithmetic of both types (worked by hand),
// the skip words of subpixel coverage, the rows a glyph set activates
// (against a brute-force scan, also bottom-up), glyphs the renderer cannot
// paint, interned settings, capacities, renderer data given back once, the
// pair sort, and a density fill painted through its span procedure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "render/raster/DensityFill.h"
#include "render/raster/RasterContext.h"
#include "render/raster/tests/PaintTestSupport.h"

namespace render::test {
namespace {

// Paints each glyph from the image its renderer data points to (none when
// the data is null) and counts the data it is given back.
struct FakeRenderer final : DensityGlyphRenderer {
  bool paintGlyph(DensityGlyph& glyph, const CSMSettings&) override {
    if (!glyph.rendererData) return false;
    ++painted;
    glyph.image = *static_cast<const DensityImage*>(glyph.rendererData);
    return true;
  }
  void releaseGlyph(DensityGlyph& glyph) override { released.push_back(glyph.rendererData); }
  int painted = 0;
  std::vector<void*> released;
};

constexpr CSMSettings kSettingsA{{16, 0, 0.5f, -0.56f, 1, 0, 0}};
constexpr CSMSettings kSettingsB{{8, 0, 0.5f, -0.56f, 1, 0, 0}};

struct DensityFixture {
  explicit DensityFixture(uint8_t type = kFillCoverage) {
    player.glyphs = &renderer;
    context.attach(&canvas, nullptr, 1);
    colour.setType(type);
    colour.blend = kBlendTransparent;
  }
  RDensityInfo& info() { return *colour.densityInfo(); }
  void add(int16_t left, int16_t top, const DensityImage* image, uint32_t argb = 0xffc86432) {
    DensityGlyph g;
    g.left = left, g.top = top;
    g.right = int16_t(left + (image ? image->width : 4));
    g.bottom = int16_t(top + (image ? image->height : 4));
    g.color = argb;
    g.rendererData = const_cast<DensityImage*>(image);
    info().addGlyph(g, kSettingsA);
  }
  test::TestPlayer player;
  FakeRenderer renderer;
  MemoryCanvas canvas{16, 16, kFormat32Premultiplied, 4};
  RasterContext context{&player};
  RColor colour{&context};
};

TEST(DensityFill, CoverageArithmetic) {
  const struct {
    uint8_t coverage;
    uint32_t glyph;
    RunPixel below, want;
  } cases[] = {
      {255, 0xffc86432, {0, 0, 0, 255}, {49, 99, 199, 255}},  // (200, 100, 50) over opaque black
      {255, 0xff0a0a0a, {250, 250, 250, 255}, {11, 11, 11, 255}},
      {0, 0xffc86432, {7, 8, 9, 10}, {7, 8, 9, 10}},  // no coverage leaves the pixel
      {128, 0x80402010, {0, 0, 0, 0}, {8, 16, 32, 64}},
  };
  for (const auto& c : cases) {
    DensityFixture f;
    const DensityImage image{1, 1, 4, &c.coverage};
    f.add(3, 2, &image, c.glyph);
    f.context.beginRow(2);
    RunPixel p = c.below;
    coverageRun(f.info(), &f.colour, 3, 4, &p);
    EXPECT_EQ(p.blue, c.want.blue) << int(c.coverage);
    EXPECT_EQ(p.green, c.want.green) << int(c.coverage);
    EXPECT_EQ(p.red, c.want.red) << int(c.coverage);
    EXPECT_EQ(p.alpha, c.want.alpha) << int(c.coverage);
  }
}

TEST(DensityFill, SubpixelWordsCoverEachChannelAndSkipRuns) {
  DensityFixture f(kFillCoverageClipped);
  // A top byte of 2 skips its pixel and the two after it.
  const uint32_t words[5] = {0x02000000, 0x00ffffff, 0x00ffffff, 0x00ff0080, 0x00000000};
  const DensityImage image{5, 1, 20, reinterpret_cast<const uint8_t*>(words)};
  f.add(0, 0, &image, 0xffc86432);
  f.context.beginRow(0);
  RunPixel run[5];
  std::fill(run, run + 5, RunPixel{0, 0, 0, 255});
  subpixelCoverageRun(f.info(), &f.colour, 0, 5, run);
  for (int i : {0, 1, 2, 4}) EXPECT_EQ(packRunPixel(run[i]), 0xff000000u) << i;
  EXPECT_EQ(run[3].red, 199);
  EXPECT_EQ(run[3].green, 0);
  EXPECT_EQ(run[3].blue, 25);  // 50 at half coverage
  EXPECT_EQ(run[3].alpha, 255);
}

TEST(DensityFill, RowsActivateTheGlyphsThatCrossThem) {
  DensityFixture f;
  static const uint8_t kCover[16] = {};
  const DensityImage tall{1, 6, 1, kCover}, short2{1, 2, 1, kCover};
  struct Glyph {
    int16_t left, top;
    const DensityImage* image;
  };
  // Out of order by top; the glyph without an image never joins.
  const Glyph glyphs[] = {{5, 4, &short2}, {0, 0, &tall}, {9, 2, nullptr}, {2, 1, &short2}, {7, 9, &tall}};
  for (const Glyph& g : glyphs) f.add(g.left, g.top, g.image);
  for (int32_t row : {0, 1, 2, 4, 5, 6, 9, 14, 15, 3, 0}) {
    f.info().prepareRow(row);
    std::set<int32_t> want, got;
    for (const Glyph& g : glyphs)
      if (g.image && g.top <= row && row < g.top + g.image->height) want.insert(g.left);
    int32_t lastLeft = -1;
    for (const auto& pair : f.info().active()) {
      const DensityGlyph& e = *pair.entry;
      EXPECT_GE(e.left, lastLeft) << row;  // sorted by x
      lastLeft = e.left;
      // Glyphs of the active range that ended above the row may stay listed; their image misses it.
      if (row < e.top + e.image.height) got.insert(e.left);
    }
    EXPECT_EQ(got, want) << row;
  }
  EXPECT_EQ(f.renderer.painted, 4);  // each glyph with an image once
}

TEST(DensityFill, SettingsCapacityAndRendererData) {
  DensityFixture f;
  EXPECT_EQ(f.info().capacity(), 32);
  static const uint8_t kCover[1] = {255};
  const DensityImage image{1, 1, 1, kCover};
  std::vector<DensityImage> images(33, image);
  for (int i = 0; i < 33; ++i) {
    DensityGlyph g;
    g.top = int16_t(i % 7), g.bottom = int16_t(g.top + 1), g.right = 1;
    g.rendererData = &images[size_t(i)];
    f.info().addGlyph(g, i % 3 ? kSettingsA : kSettingsB);
  }
  EXPECT_EQ(f.info().capacity(), 64);
  EXPECT_EQ(f.info().settingsCount(), 2);
  f.info().grow(40);
  EXPECT_EQ(f.info().capacity(), 73);
  // A prepared set restarts when a glyph is added: the earlier ones go back.
  f.info().prepareRow(0);
  DensityGlyph g;
  g.rendererData = &images[0];
  f.info().addGlyph(g, kSettingsA);
  EXPECT_EQ(f.info().glyphCount(), 1);
  EXPECT_EQ(f.renderer.released.size(), 33u);
  // Freeing the cache gives the rest back once; destruction gives nothing more.
  f.colour.buildCache();
  f.colour.freeCache();
  EXPECT_EQ(f.renderer.released.size(), 34u);
  f.colour.setType(kFillSolid);
  EXPECT_EQ(f.renderer.released.size(), 34u);
}

TEST(DensityFill, SortKeyPairsOrdersByKey) {
  std::mt19937 random(7);
  for (int n : {1, 2, 3, 17, 200}) {
    std::vector<RDensityInfo::KeyPair> pairs(static_cast<size_t>(n), RDensityInfo::KeyPair{0, nullptr});
    for (auto& p : pairs) p.key = int32_t(random() % 50) - 25;
    std::vector<int32_t> want;
    for (const auto& p : pairs) want.push_back(p.key);
    std::sort(want.begin(), want.end());
    sortKeyPairs(pairs.data(), 0, n - 1);
    for (int i = 0; i < n; ++i) EXPECT_EQ(pairs[size_t(i)].key, want[size_t(i)]) << n;
  }
}

TEST(DensityFill, PaintedThroughItsSpanProcedure) {
  DensityFixture f;
  // Two rows, stored bottom-up: the top row is the second in memory.
  static const uint8_t kCover[8] = {0, 0, 0, 0, 255, 255, 0, 255};
  const DensityImage image{4, 2, 4, kCover};
  f.add(2, 5, &image, 0xff0000ff);
  f.colour.buildCache();
  f.context.beginRow(5);
  f.colour.spanProcedure(&f.colour, 0, 16, 0);
  const uint32_t* row = reinterpret_cast<const uint32_t*>(f.canvas.getBits() + 5 * f.canvas.getRowBytes());
  // Over transparent black: alpha and blue 255 * 255 >> 8.
  const uint32_t want[8] = {0, 0, 0xfe0000fe, 0xfe0000fe, 0, 0xfe0000fe, 0, 0};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(row[x], want[x]) << x;
  // The one-pixel fetch of the coverage flush sees the same glyph.
  f.context.beginRow(6);
  f.colour.fetchKey = 0;
  fetchColorPixel(&f.colour, 2);
  EXPECT_EQ(f.colour.pixel.alpha, 0);
  f.context.beginRow(5);
  fetchColorPixel(&f.colour, 3);
  EXPECT_EQ(packRunPixel(f.colour.pixel), 0xfe0000feu);
}

// Subpixel text in the paint loop: the coverage flush hands the value below
// to the fill, which composites itself; a pixel half inside its shape gets
// half the interior's change.
TEST(DensityFill, SubpixelTextInThePaintLoop) {
  // The renderer and the glyph image outlive the scene, whose colours give
  // their glyphs back to the renderer when they are destroyed.
  FakeRenderer renderer;
  uint32_t words[16];
  std::fill(words, words + 16, 0x00ff8000u);  // full red, half green, no blue coverage
  const DensityImage image{16, 1, 64, reinterpret_cast<const uint8_t*>(words)};
  test::Scene scene(16, 4);
  scene.player.glyphs = &renderer;
  scene.begin(4);
  RColor* black = scene.solid(0, 0, 0);
  scene.rect(black, 0, 0, 64, 16);
  RColor& text = scene.colours.emplace_back(&scene.context);
  text.setType(kFillCoverageClipped);
  text.blend = kBlendTransparent;
  DensityGlyph g;
  g.right = 16, g.top = 1, g.bottom = 2, g.color = 0xffc86432;
  g.rendererData = const_cast<DensityImage*>(&image);
  text.densityInfo()->addGlyph(g, kSettingsA);
  text.buildCache();
  scene.rect(&text, 2, 4, 40, 8);  // x from half a pixel to 10, row 1
  scene.context.paintShapes();
  const uint32_t inside = scene.at(5, 1);
  EXPECT_EQ(inside, 0xffc73200u);  // red 199, green 100 * 128 >> 8, blue untouched
  const uint32_t edge = scene.at(0, 1);
  EXPECT_NEAR(int32_t((edge >> 16) & 0xff), 100, 1);
  EXPECT_EQ(scene.at(12, 1), 0xff000000u);  // beyond the shape
  EXPECT_EQ(scene.at(5, 0), 0xff000000u);   // a row the glyph does not cross
}

}  // namespace
}  // namespace render::test
