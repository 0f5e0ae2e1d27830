// getColorBoundsRect against a naive scan, compare and the hitTest forms on
// their cases, and floodFill against scipy's ndimage.label component of the
// seed (golden hashes of fixtures/bitmap_oracle.py), also where the fill
// needs more than 16,000 pending segments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "render/bitmap/BitmapDataCore.h"
#include "render/bitmap/BitmapSearch.h"
#include "render/bitmap/tests/BitmapTestHash.h"
#include "render/bitmap/tests/BitmapTestPixels.h"
#include "render/bitmap/tests/BitmapTestPlayer.h"
#include "render/raster/Canvas.h"

namespace render {
namespace {

using player::SPOINT;
using player::SRECT;

// Each test runs a search on a small canvas or core and checks it against an answer reached
// another way: a plain scan, a value worked out by hand or a stored hash. Rectangles from the
// searches have exclusive far edges, and expectRect compares the four edges one by one so that a
// failure names the edge. Canvas tests write pixels directly through words() and index them as y *
// width + x. Core tests take their bitmaps from a CoreFixture, which releases them when the test
// ends, while a bitmap returned by bitmapCompare is released by the test itself.
void expectRect(const SRECT& r, int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax) {
  EXPECT_EQ(r.xmin, xmin);
  EXPECT_EQ(r.xmax, xmax);
  EXPECT_EQ(r.ymin, ymin);
  EXPECT_EQ(r.ymax, ymax);
}

TEST(BitmapSearch, ColorBoundsEqualANaiveScan) {
  // The fixed seed and the raw generator output, without a distribution, give the same 200 rounds
  // on each run, so a failing round can be repeated.
  std::mt19937 random(5);
  for (int32_t round = 0; round < 200; ++round) {
    const int32_t width = 1 + int32_t(random() % 19), height = 1 + int32_t(random() % 13);
    // Formats alternate every round while find is false in every third, so six rounds in a row
    // cover both formats with both values of find.
    MemoryCanvas canvas(width, height, round % 2 ? 7 : 8, 4);
    // Sparse matches of a colour among others.
    for (int32_t i = 0; i < width * height; ++i)
      words(canvas)[i] = random() % 9 == 0 ? 0xFF00FF00u : 0xFF000000u | (random() & 0xFF);
    const bool find = round % 3 != 0;
    // Blue stays out of the mask because the other pixels vary only there: 0xFF000037 masks to
    // 0xFF000000, which still differs from the wanted 0xFF00FF00.
    const uint32_t mask = 0x00FFFF00u;
    // The inverted start lets the first match set all four edges. An xmin still at INT32_MAX
    // afterwards means that nothing matched.
    SRECT naive{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
    // Comparing the match with find makes one loop serve both modes: with find false it gathers
    // the pixels that are not the colour. The + 1 keeps far edges exclusive, so a lone match at x
    // = 4 gives 4 and 5.
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        if (((words(canvas)[y * width + x] & (mask | 0xFF000000u)) == 0xFF00FF00u) == find)
          naive = {std::min(naive.xmin, x), std::max(naive.xmax, x + 1), std::min(naive.ymin, y),
                   std::max(naive.ymax, y + 1)};
    if (naive.xmin == INT32_MAX) naive = {0, 0, 0, 0};
    SRECT result;
    // Format 7 is searched without alpha in either colour or mask, format 8 with it. The pixels
    // written above all have alpha 0xFF, so the naive scan can test alpha for both.
    const uint32_t colour = canvas.formatCode() == 7 ? 0x0000FF00u : 0xFF00FF00u;
    const uint32_t wanted = canvas.formatCode() == 7 ? mask : mask | 0xFF000000u;
    ASSERT_TRUE(bitmapGetColorBoundsRect(&canvas, {0, width, 0, height}, wanted, colour, &result, find));
    expectRect(result, naive.xmin, naive.xmax, naive.ymin, naive.ymax);
  }
}

TEST(BitmapSearch, ColorBoundsCases) {
  MemoryCanvas canvas(10, 8, 8, 4);
  SRECT r;
  // A colour that is absent still counts as a successful search with an all-zero rectangle. The
  // false result is seen below for a null canvas.
  ASSERT_TRUE(bitmapGetColorBoundsRect(&canvas, {0, 10, 0, 8}, 0xFFFFFFFF, 0xFF0000FF, &r, true));
  expectRect(r, 0, 0, 0, 0);
  words(canvas)[0] = 0xFF0000FF;
  ASSERT_TRUE(bitmapGetColorBoundsRect(&canvas, {0, 10, 0, 8}, 0xFFFFFFFF, 0xFF0000FF, &r, true));
  expectRect(r, 0, 1, 0, 1);
  words(canvas)[0] = 0;
  // The matches are at (2, 3) and (7, 5), so the far edges become 7 + 1 = 8 and 5 + 1 = 6.
  words(canvas)[3 * 10 + 2] = words(canvas)[5 * 10 + 7] = 0xFF0000FF;
  ASSERT_TRUE(bitmapGetColorBoundsRect(&canvas, {0, 10, 0, 8}, 0xFFFFFFFF, 0xFF0000FF, &r, true));
  expectRect(r, 2, 8, 3, 6);  // x 2, y 3, width 6, height 3
  // With a mask of 0 each pixel masks to 0 and equals the colour 0, so a search for pixels that
  // differ finds none, whatever the canvas holds.
  ASSERT_TRUE(bitmapGetColorBoundsRect(&canvas, {0, 10, 0, 8}, 0, 0, &r, false));
  expectRect(r, 0, 0, 0, 0);
  EXPECT_FALSE(bitmapGetColorBoundsRect(nullptr, {0, 10, 0, 8}, 0, 0, &r, true));
}

// Makes cores for one test and keeps them until it ends. The pointers from make() must not be used
// after the fixture is gone, nor released by the test.
class CoreFixture {
 public:
  BitmapDataCore* make(int32_t width, int32_t height, bool transparent, uint32_t fill) {
    BitmapDataCore* core = BitmapDataCore::createForBitmapData(&player, width, height, transparent, fill);
    cores.push_back(core);
    return core;
  }
  ~CoreFixture() {
    // The destructor body runs before the members are destroyed, so the player the cores were made
    // with is still alive during these releases.
    for (BitmapDataCore* core : cores) BitmapDataCore::release(core, nullptr);
  }
  CorePlayer player;
  std::vector<BitmapDataCore*> cores;
};

TEST(BitmapSearch, CompareMarksDifferences) {
  CoreFixture f;
  BitmapDataCore* a = f.make(10, 10, true, 0xFFFFFFFF);
  // Null has two meanings: equal pixels here, different sizes in the next two lines. Those
  // operands are filled with 0, unlike a, so it is the size that decides.
  EXPECT_EQ(bitmapCompare(*a, *f.make(10, 10, true, 0xFFFFFFFF)), nullptr);
  EXPECT_EQ(bitmapCompare(*a, *f.make(10, 11, true, 0)), nullptr);
  EXPECT_EQ(bitmapCompare(*a, *f.make(11, 10, true, 0)), nullptr);
  BitmapDataCore* b = f.make(10, 10, true, 0xFFFFFFFF);
  bitmapSetPixel32(*b, 4, 6, 0x80FFFFFF);  // only alpha differs
  bitmapSetPixel32(*b, 1, 2, 0xFF102030);  // colour differs
  BitmapDataCore* d = bitmapCompare(*a, *b);
  ASSERT_NE(d, nullptr);
  // The result carries one reference that belongs to the caller, and it is not in the fixture's
  // list, hence the explicit release below.
  EXPECT_EQ(d->referenceCount, 1);
  EXPECT_EQ(*d->pixel(4, 6), 0x7F7F7F7Fu);  // alpha 0x7F, white, premultiplied
  // Each colour channel is a minus b: 0xFF - 0x10 = 0xEF, 0xFF - 0x20 = 0xDF and 0xFF - 0x30 =
  // 0xCF, with alpha set to 0xFF.
  EXPECT_EQ(bitmapGetPixel32(*d, 1, 2), 0xFFEFDFCFu);
  int32_t differing = 0;
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) differing += *d->pixel(x, y) != 0;
  // Equal pixels are 0 in the result, so only the two that were changed may count.
  EXPECT_EQ(differing, 2);
  BitmapDataCore::release(d, nullptr);
  // An opaque bitmap compares with its alpha forced to 0xFF.
  BitmapDataCore* o = f.make(2, 2, false, 0x123456);
  BitmapDataCore* p = f.make(2, 2, false, 0x123456);
  *p->pixel(0, 0) &= 0x00FFFFFF;
  EXPECT_EQ(bitmapCompare(*o, *p), nullptr);
}

TEST(BitmapSearch, HitTests) {
  CoreFixture f;
  BitmapDataCore* opaque = f.make(10, 5, false, 0);
  BitmapDataCore* clear = f.make(10, 5, true, 0);
  bitmapSetPixel32(*clear, 3, 2, 0x80FF0000);
  bitmapSetPixel32(*clear, 9, 4, 0x40000000);  // alpha only, black
  // With this placement, pixel (3, 2) of clear lies at (103, 52) and pixel (9, 4) at (109, 54).
  const SPOINT at{100, 50};
  // At equal alpha the colour decides, as if the whole stored word were compared with the
  // threshold in the top byte: 0x80800000 exceeds 0x80000000, but 0x40000000 does not exceed
  // 0x40000000. The opaque bitmap also counts its right and bottom edges as hits, which the
  // transparent one does not.
  const struct {
    const BitmapDataCore* core;
    uint32_t threshold;
    SPOINT point;
    bool hit;
  } points[] = {
      {opaque, 0, {110, 52}, true},  // right edge
      {opaque, 0, {105, 55}, true},  // bottom edge
      {opaque, 0, {111, 52}, false},   {clear, 0, {110, 52}, false},
      {clear, 0x7F, {103, 52}, true},  {clear, 0x80, {103, 52}, true},  // equal alpha, non-zero colour
      {clear, 0x81, {103, 52}, false}, {clear, 0x40, {109, 54}, false},
      {clear, 0x3F, {109, 54}, true},  {clear, 0, {99, 52}, false}};
  for (const auto& c : points)
    EXPECT_EQ(bitmapHitTestPoint(*c.core, c.threshold, at, c.point), c.hit) << c.point.x << "," << c.point.y;
  // Rectangles: alpha at or above the threshold.
  EXPECT_TRUE(bitmapHitTestRect(*opaque, 0, at, {109, 200, 54, 60}));
  // Unlike the point test, a rectangle starting at x = 110, the exclusive far edge, misses.
  EXPECT_FALSE(bitmapHitTestRect(*opaque, 0, at, {110, 200, 54, 60}));  // touching only
  EXPECT_TRUE(bitmapHitTestRect(*clear, 0x80, at, {103, 104, 52, 53}));
  EXPECT_FALSE(bitmapHitTestRect(*clear, 0x81, at, {100, 110, 50, 55}));
  // Alpha equal to the threshold is enough here even for the black pixel, where the point test
  // with 0x40 misses.
  EXPECT_TRUE(bitmapHitTestRect(*clear, 0x40, at, {100, 110, 50, 55}));
  // Bitmaps against bitmaps.
  EXPECT_TRUE(bitmapHitTestBitmap(*opaque, 0, {0, 0}, *f.make(4, 4, false, 0), 0, {10, 5}));  // edges touch
  EXPECT_FALSE(bitmapHitTestBitmap(*opaque, 0, {0, 0}, *f.make(4, 4, false, 0), 0, {11, 5}));
  EXPECT_TRUE(bitmapHitTestBitmap(*clear, 0x80, at, *opaque, 0, {103, 52}));
  // The 0x80 pixel now lies at (103, 49), above the opaque bitmap's top row at 52, and clear's own
  // last row is 51.
  EXPECT_FALSE(bitmapHitTestBitmap(*opaque, 0, {103, 52}, *clear, 0x80, {100, 47}));
  BitmapDataCore* dot = f.make(2, 2, true, 0);
  bitmapSetPixel32(*dot, 1, 1, 0xFF00FF00);
  // Pixel (1, 1) of dot lands on (103, 52), exactly on clear's 0x80 pixel. One step to the right
  // in the next case parts them.
  EXPECT_TRUE(bitmapHitTestBitmap(*clear, 0x80, at, *dot, 0xFF, {102, 51}));
  EXPECT_FALSE(bitmapHitTestBitmap(*clear, 0x80, at, *dot, 0xFF, {103, 51}));
  // Far-off placements do not wrap into a hit.
  EXPECT_FALSE(bitmapHitTestPoint(*opaque, 0, {INT32_MAX - 2, 0}, {INT32_MIN + 1, 0}));
  // Column 3 would lie at INT32_MAX + 1. In wrapped 32-bit arithmetic that is INT32_MIN, which
  // this rectangle includes, so a wrapped sum would report a hit.
  EXPECT_FALSE(bitmapHitTestRect(*clear, 1, {INT32_MAX - 2, 0}, {INT32_MIN, INT32_MAX, 0, 5}));
}

// The maze of fixtures/bitmap_oracle.py: walls 0xFF000000, open 0xFFFFFFFF.
bool wall(int32_t x, int32_t y, uint32_t percent) {
  // Unsigned arithmetic wraps modulo 2^32, so the pattern is the same everywhere. It has to match
  // the fixture's bit for bit, or the golden hashes no longer apply.
  uint32_t v = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u);
  v ^= v >> 13;
  v *= 0x5BD1E995u;
  v ^= v >> 15;
  return v % 100 < percent;
}

TEST(BitmapSearch, FloodFillEqualsTheLabelledComponent) {
  const struct {
    int32_t width, height;
    uint32_t percent;
    int32_t x, y, filled;
    uint64_t hash;
  } cases[] = {
      {97, 61, 35, 48, 30, 3512, 0x4b51f06b32c89189ull},
      {300, 300, 40, 150, 150, 30483, 0x577b36e0eda5ec29ull},
      // An open strip filled from its top: one segment stays pending a row,
      // 16,999 at the deepest (the oracle's count), more than a fixed stack
      // of 16,000 entries would hold.
      {3, 17000, 0, 1, 0, 51000, 0xed443295274596e5ull},
  };
  for (const auto& c : cases) {
    MemoryCanvas canvas(c.width, c.height, 7, 4);
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x)
        words(canvas)[y * c.width + x] = wall(x, y, c.percent) ? 0xFF000000u : 0xFFFFFFFFu;
    SRECT changed;
    player::rectSetEmpty(&changed);
    // The colour is passed without alpha, yet the filled pixels are looked up below as 0xFF00FF00:
    // on format 7 the fill stores alpha 0xFF.
    ASSERT_TRUE(bitmapFloodFill(&canvas, {0, c.width, 0, c.height}, c.x, c.y, 0x00FF00, &changed));
    // The hash covers the whole canvas, so it catches pixels filled by mistake as well as pixels
    // missed. The count and box below show what kind of difference it is.
    EXPECT_EQ(pixelHash(canvas), c.hash) << c.width << " x " << c.height;
    int32_t filled = 0;
    SRECT box{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x)
        if (words(canvas)[y * c.width + x] == 0xFF00FF00u) {
          ++filled;
          box = {std::min(box.xmin, x), std::max(box.xmax, x + 1), std::min(box.ymin, y),
                 std::max(box.ymax, y + 1)};
        }
    EXPECT_EQ(filled, c.filled);
    // The changed rectangle holds every filled pixel, far edges exclusive.
    expectRect(changed, box.xmin, box.xmax, box.ymin, box.ymax);
  }
}

TEST(BitmapSearch, FloodFillRefusals) {
  MemoryCanvas canvas(4, 3, 8, 4);
  std::fill(words(canvas), words(canvas) + 12, 0x80808080u);
  SRECT changed;
  player::rectSetEmpty(&changed);
  EXPECT_FALSE(bitmapFloodFill(&canvas, {0, 4, 0, 3}, 1, 1, 0x80808080u, &changed));  // the seed's colour
  EXPECT_FALSE(bitmapFloodFill(&canvas, {0, 4, 0, 3}, 1, 3, 0, &changed));            // y = height
  EXPECT_FALSE(bitmapFloodFill(&canvas, {0, 4, 0, 3}, -1, 0, 0, &changed));
  EXPECT_FALSE(bitmapFloodFill(nullptr, {0, 4, 0, 3}, 1, 1, 0, &changed));
  // One rectangle is shared by the four refused calls, so this shows that none of them reported a
  // change. The loop below shows the same for the pixels.
  EXPECT_TRUE(player::rectIsEmpty(changed));
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(words(canvas)[i], 0x80808080u);
  // A fill inside a sub-rectangle stays in it.
  ASSERT_TRUE(bitmapFloodFill(&canvas, {1, 3, 0, 2}, 1, 1, 0x11223344u, &changed));
  // The surrounding pixels have the same colour as the seed, so only the given rectangle stops the
  // fill, at columns 1 to 2 and rows 0 to 1.
  expectRect(changed, 1, 3, 0, 2);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(words(canvas)[y * 4 + x], x >= 1 && x < 3 && y < 2 ? 0x11223344u : 0x80808080u);
}

}  // namespace
}  // namespace render
