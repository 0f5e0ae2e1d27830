// Mip levels: which levels exist, the 2x2 averaging of every source format,
// regeneration from the nearest level with pixels, rectangle updates that
// touch only the halved rectangles, and purging and relocking through the
// level's cache entry.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/bitmap/BitmapCacheItem.h"
#include "render/bitmap/SBitmapCore.h"
#include "render/bitmap/tests/BitmapTestPixels.h"

namespace render::test {
namespace {

// Records insertions so a test can purge what was inserted.
struct ListCache final : BitmapCacheList {
  // Stores the bare pointer without taking ownership. Tests read the list's size to see which
  // levels are linked.
  void insertItem(BitmapCacheItem* item) override { inserted.push_back(item); }
  // Removes each entry equal to item and does nothing if there is none.
  void unlinkItem(BitmapCacheItem* item) override { std::erase(inserted, item); }
  void markItemUsed(BitmapCacheItem*) override {}
  // Never purges anything, so a level keeps its pixels after unlocking until a test purges it. The
  // tests that read bits after unlockBits() depend on this.
  uint32_t collect(uint32_t) override { return 0; }
  std::vector<BitmapCacheItem*> inserted;
};

// Steps between rows by rowBytes, which need not equal 4 * width, and widens to 64 bits before
// multiplying. The core must have pixels: bits is null for a level that has not been locked.
uint32_t& pixelAt(SBitmapCore& core, int32_t x, int32_t y) {
  return reinterpret_cast<uint32_t*>(core.bits + int64_t(y) * core.rowBytes)[x];
}

// A 32-bit bitmap whose channels vary with position.
void fillPattern(SBitmapCore& core, uint32_t seed) {
  // Red follows x, green follows y and blue their product, so neighbouring pixels differ. Another
  // seed shifts all three channels, which lets a test change the whole source at once.
  for (int32_t y = 0; y < core.height; ++y)
    for (int32_t x = 0; x < core.width; ++x)
      pixelAt(core, x, y) = 0xff000000u | ((x * 37 + seed) & 0xff) << 16 | ((y * 53 + seed) & 0xff) << 8 |
                            ((x * y + seed) & 0xff);
}

// Expects rows of exactly w pixels with no padding and returns rows of w / 2. Each call rounds
// down once, so smaller levels must be reached by repeated calls.
std::vector<uint32_t> halve(const std::vector<uint32_t>& in, int32_t w, int32_t h) {
  std::vector<uint32_t> out(size_t(w / 2) * size_t(h / 2));
  for (int32_t y = 0; y < h / 2; ++y)
    for (int32_t x = 0; x < w / 2; ++x)
      out[size_t(y) * (w / 2) + x] =
          averageOfFour(in[size_t(2 * y) * w + 2 * x], in[size_t(2 * y) * w + 2 * x + 1],
                        in[size_t(2 * y + 1) * w + 2 * x], in[size_t(2 * y + 1) * w + 2 * x + 1]);
  return out;
}

// Copies only the visible pixels, leaving out row padding, so the result can be compared with the
// tightly packed output of halve().
std::vector<uint32_t> pixelsOf(SBitmapCore& core) {
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < core.height; ++y)
    for (int32_t x = 0; x < core.width; ++x) out.push_back(pixelAt(core, x, y));
  return out;
}

TEST(MipLevelsTest, LevelsHalveUntilADimensionIsOddOrOne) {
  struct Case {
    int32_t width, height;
    bool noMips;
    std::vector<int32_t> widths;  // of the levels made
  };
  // 64 x 48 gives 32 x 24, 16 x 12, 8 x 6 and 4 x 3, and stops there because 3 is odd. 5 x 8 and 1
  // x 4 stop at once although their other side is even, and 2 x 2 still gives a single pixel.
  const Case cases[] = {
      {64, 48, false, {32, 16, 8, 4}},
      {64, 48, true, {}},
      {5, 8, false, {}},
      {2, 2, false, {1}},
      {1, 4, false, {}},
  };
  for (const Case& c : cases) {
    ListCache cache;
    SBitmapCore core;
    ASSERT_TRUE(core.allocateBits(kBitmap32Bit, c.width, c.height, nullptr, false, c.noMips));
    std::vector<int32_t> widths;
    // Each level is asked for the next one, so the chain itself ends the loop by returning null.
    for (SBitmapCore* level = core.getMipLevel(&cache); level != nullptr;
         level = level->getMipLevel(&cache)) {
      widths.push_back(level->width);
      EXPECT_EQ(level->rowBytes, 4 * level->width);
      EXPECT_EQ(level->bits, nullptr);  // no pixels until locked
      EXPECT_EQ(level->cacheItem->kindIndex(), BitmapCacheItem::kMipKind);
    }
    EXPECT_EQ(widths, c.widths) << c.width << "x" << c.height;
    EXPECT_TRUE(cache.inserted.empty());  // not linked until it has pixels
  }
}

TEST(MipLevelsTest, HalvingAveragesEverySourceFormat) {
  BitmapColorTable palette;
  palette.count = 2;
  // With three of four pixels using entry 1, red is 3 * 255 / 4 = 191 (0xbf) and blue is 3 * 252 /
  // 4 = 189 (0xbd). The lower blue shows that the channels are averaged separately.
  palette.entries[0] = 0xff000000;
  palette.entries[1] = 0xfffffffc;
  struct Case {
    int32_t format;
    std::vector<uint8_t> top, bottom;
    uint32_t expected;
  };
  const uint16_t twelve = 12 << 10 | 12 << 5 | 12;  // expands to 95 per channel
  uint8_t t[2];
  // Copying the bytes keeps the machine's own byte order, so the row looks just as an array of
  // 16-bit pixels would in memory.
  std::memcpy(t, &twelve, 2);
  const Case cases[] = {
      {kBitmap8Bit, {0, 1, 0, 0}, {1, 1, 0, 0}, 0xffbfbfbd},
      {kBitmapRGB555, {t[0], t[1], t[0], t[1]}, {t[0], t[1], t[0], t[1]}, 0xff5f5f5f},
      // 32-bit: blue 1 + 2 + 3 + 5 = 11 and alpha 0x204 truncate to 2 and 0x81
      {kBitmap32Bit, {1, 0, 0, 0x80, 2, 0, 0, 0x80}, {3, 0, 0, 0x81, 5, 0, 0, 0x83}, 0x81000002},
  };
  for (const Case& c : cases) {
    // The second row must start right after the first, because the size of top is passed as the
    // row stride. Both rows of a case therefore have equal length.
    std::vector<uint8_t> rows = c.top;
    rows.insert(rows.end(), c.bottom.begin(), c.bottom.end());
    uint32_t out = 0;
    downsample2x2(rows.data(), int32_t(c.top.size()), c.format, &out, 1, &palette);
    EXPECT_EQ(out, c.expected) << c.format;
  }
}

TEST(MipLevelsTest, LevelsComeFromTheNearestLargerLevelWithPixels) {
  ListCache cache;
  SBitmapCore core;
  ASSERT_TRUE(core.allocateBits(kBitmap32Bit, 16, 8, nullptr, false, false));
  fillPattern(core, 7);
  SBitmapCore* half = core.getMipLevel(&cache);
  SBitmapCore* quarter = half->getMipLevel(&cache);
  const std::vector<uint32_t> halfRef = halve(pixelsOf(core), 16, 8);
  // Halving twice is not the same as one 4x4 average. Blocks with sums 7, 7, 7 and 0 give 1, 1, 1
  // and 0 and then 0, while 21 / 16 gives 1.
  const std::vector<uint32_t> quarterRef = halve(halfRef, 8, 4);
  // Two halvings straight from the full size, the middle level still empty.
  quarter->lockBits();
  ASSERT_NE(quarter->publishedBits, nullptr);
  // Locking the quarter level must not fill the half level as a side effect.
  EXPECT_EQ(half->bits, nullptr);
  EXPECT_EQ(pixelsOf(*quarter), quarterRef);
  EXPECT_EQ(quarter->rowBytes % 16, 0);
  quarter->unlockBits();
  half->lockBits();
  EXPECT_EQ(pixelsOf(*half), halfRef);
  half->unlockBits();
  EXPECT_EQ(cache.inserted.size(), 2u);
  // Purging a level (only while unlocked) and locking again rebuilds it.
  quarter->lockBits();
  // A locked level refuses to be purged, since its pixels are in use. After the unlock the same
  // item allows it.
  EXPECT_FALSE(quarter->cacheItem->canPurge());
  quarter->unlockBits();
  ASSERT_TRUE(quarter->cacheItem->canPurge());
  // The quarter of 16 x 8 is 4 x 2, hence two rows.
  EXPECT_EQ(quarter->cacheItem->byteSize(), uint32_t(quarter->rowBytes * 2));
  quarter->cacheItem->purge();
  EXPECT_EQ(quarter->bits, nullptr);
  EXPECT_EQ(cache.inserted.size(), 1u);  // the purge unlinked it
  // The half level has pixels by now, unlike at the first lock. Either starting point has to give
  // the same values.
  quarter->lockBits();
  EXPECT_EQ(pixelsOf(*quarter), quarterRef);
  quarter->unlockBits();
}

TEST(MipLevelsTest, ARectangleUpdateTouchesOnlyTheHalvedRectangles) {
  ListCache cache;
  SBitmapCore core;
  ASSERT_TRUE(core.allocateBits(kBitmap32Bit, 16, 16, nullptr, false, false));
  fillPattern(core, 1);
  std::vector<SBitmapCore*> levels;
  for (SBitmapCore* level = core.getMipLevel(&cache); level != nullptr; level = level->getMipLevel(&cache)) {
    // Locking once gives the level its pixels, and they stay after the unlock. Without this pass,
    // bits would still be null when the marks are written below.
    level->lockBits();
    level->unlockBits();
    levels.push_back(level);
  }
  ASSERT_EQ(levels.size(), 4u);
  // Its alpha of 0x12 cannot come from averaging the opaque source pixels, so an untouched pixel
  // of the first level is easy to tell from a recomputed one.
  constexpr uint32_t kStale = 0x12345678;
  for (SBitmapCore* level : levels)
    for (int32_t y = 0; y < level->height; ++y)
      for (int32_t x = 0; x < level->width; ++x) pixelAt(*level, x, y) = kStale;
  // The whole source changes but only a part is reported, so pixels outside that part must keep
  // their marks even though their source is different.
  fillPattern(core, 99);
  const player::SRECT changed{5, 9, 2, 3};  // inclusive
  core.updateMipRect(changed);
  // Inside: the halving of the level above as it now is; outside: untouched.
  std::vector<uint32_t> above = pixelsOf(core);
  int32_t w = 16;
  player::SRECT rect = changed;
  for (SBitmapCore* level : levels) {
    const std::vector<uint32_t> reference = halve(above, w, w);
    w /= 2;
    // Inclusive edges are simply halved, rounding down: x 5 to 9 and y 2 to 3 become x 2 to 4 and
    // y 1, then x 1 to 2 and y 0, then x 0 to 1, and finally the single pixel.
    rect = {rect.xmin / 2, rect.xmax / 2, rect.ymin / 2, rect.ymax / 2};
    for (int32_t y = 0; y < w; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const bool inside = x >= rect.xmin && x <= rect.xmax && y >= rect.ymin && y <= rect.ymax;
        EXPECT_EQ(pixelAt(*level, x, y), inside ? reference[size_t(y) * w + x] : kStale)
            << "level " << w << " at " << x << "," << y;
      }
    // Taken from the level itself and not from the reference, because the next level averages
    // whatever is stored here, including marks outside the rectangle.
    above = pixelsOf(*level);
  }
}

}  // namespace
}  // namespace render::test
