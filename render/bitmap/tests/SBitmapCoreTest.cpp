// SBitmapCore's storage rules: row bytes by format, the 64-bit size check
// that refuses before allocating, the table's alpha, nested locks that
// regenerate purged pixels, external and pixel-source cores, shared movie
// data and the use records (leaks and double frees show under ASan).
#include "render/bitmap/SBitmapCore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gc/alloc/SystemMemory.h"
#include "render/bitmap/BitmapCacheItem.h"
#include "render/bitmap/PixelCopy.h"
#include "render/raster/Canvas.h"
#include "render/raster/PixelFormats.h"

namespace render::test {
namespace {

TEST(SBitmapCoreTest, RowBytesFollowTheFormatAndPadding) {
  struct Case {
    int32_t format;
    int64_t width;
    bool align16;
    int64_t rowBytes;
  };
  const Case cases[] = {
      {kBitmap8Bit, 3, false, 4},
      {kBitmapRGB555, 3, false, 8},
      {kBitmap1Bit, 3, false, 4},
      {kBitmap1Bit, 33, false, 8},
      {kBitmap2Bit, 17, false, 8},
      {kBitmap4Bit, 9, false, 8},
      {kBitmap32Bit, 3, false, 12},
      {kBitmap32Bit, 3, true, 16},
      {kBitmap8Bit, 17, true, 32},
      {7, 10, false, 0},
      {kBitmap32Bit, -1, false, 0},
      {kBitmap32Bit, 0x7fffffff, false, 0x1fffffffc},
      // One row of each width class, padded to whole words.
      {kBitmap1Bit, 1, false, 4},
      {kBitmap8Bit, 5, false, 8},
      {kBitmapRGB555, 3, false, 8},
      {kBitmap32Bit, 1, false, 4},
      {kBitmapPixelSource, 3, false, 12},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bitmapRowBytes(c.format, c.width, c.align16), c.rowBytes) << c.format << " " << c.width;
}

// A pixel's bits by format, and the address of a rectangle's first pixel in
// a core's rows: palette formats pack several pixels a byte.
TEST(SBitmapCoreTest, PixelsTakeTheirFormatsBitsAndRectanglesStartThere) {
  const struct {
    int32_t format, bits;
    ptrdiff_t offsetOfX8;
  } cases[] = {
      {kBitmap1Bit, 1, 1},     {kBitmap2Bit, 2, 2},    {kBitmap4Bit, 4, 4},          {kBitmap8Bit, 8, 8},
      {kBitmapRGB555, 16, 16}, {kBitmap32Bit, 32, 32}, {kBitmapPixelSource, 32, -1}, {7, 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(bitmapBitsPerPixel(c.format), c.bits);
    if (c.offsetOfX8 < 0) continue;
    SBitmapCore core;
    ASSERT_TRUE(core.allocateBits(c.format, 16, 4, nullptr, false, false));
    ptrdiff_t rowBytes = 0;
    uint8_t* at = coreRowAddress(&core, {8, 9, 2, 3}, &rowBytes);
    EXPECT_EQ(at - core.bits, 2 * rowBytes + c.offsetOfX8);
    core.freeBits(true);
  }
}

TEST(SBitmapCoreTest, SizesOutsideTheByteLimitAreRefusedWithoutStorage) {
  struct Case {
    int32_t format, width, height;
    bool allocated;
  };
  const Case cases[] = {
      {kBitmap32Bit, 1, 1, true},
      {kBitmap32Bit, 0, 5, false},
      {kBitmap32Bit, 5, 0, false},
      {kBitmap32Bit, -3, 5, false},
      {kBitmap32Bit, 5, -3, false},
      {kBitmap32Bit, 0x10000, 0x10000, false},
      {kBitmap32Bit, 0x7fffffff, 1, false},
      {kBitmap8Bit, 0x7ffffff0, 2, false},
      {99, 4, 4, false},
  };
  for (const Case& c : cases) {
    SBitmapCore core;
    EXPECT_EQ(core.allocateBits(c.format, c.width, c.height, nullptr, false, false), c.allocated)
        << c.width << "x" << c.height;
    EXPECT_EQ(core.bits != nullptr, c.allocated);
  }
}

TEST(SBitmapCoreTest, APaletteIsOpaqueOnlyWhenEveryUsedEntryIs) {
  BitmapColorTable table;
  table.count = 2;
  table.entries[0] = 0xff102030;
  table.entries[1] = 0xff405060;
  table.entries[2] = 0x00000000;  // beyond the count: ignored
  SBitmapCore core;
  ASSERT_TRUE(core.allocateBits(kBitmap8Bit, 3, 1, &table, false, false));
  EXPECT_FALSE(core.hasAlpha);
  ASSERT_NE(core.colorTable, nullptr);
  EXPECT_EQ(core.colorTable->count, 2);
  EXPECT_EQ(core.colorTable->entries[1], 0xff405060u);
  table.entries[1] = 0x80405060;
  ASSERT_TRUE(core.allocateBits(kBitmap8Bit, 3, 1, &table, false, false));
  EXPECT_TRUE(core.hasAlpha);
}

TEST(SBitmapCoreTest, PixelsStayPublishedUntilTheLastUnlock) {
  SBitmapCore core;
  ASSERT_TRUE(core.allocateBits(kBitmap32Bit, 2, 2, nullptr, false, false));
  EXPECT_EQ(core.publishedBits, nullptr);
  core.lockBits();
  core.lockBits();
  core.unlockBits();
  EXPECT_EQ(core.publishedBits, core.bits);
  core.unlockBits();
  EXPECT_EQ(core.publishedBits, nullptr);
  core.freeBits(true);
  EXPECT_EQ(core.bits, nullptr);
  EXPECT_EQ(core.rowBytes, 0);
}

// A cache that records the collections asked of it.
struct RecordingCache final : BitmapCacheList {
  void insertItem(BitmapCacheItem*) override {}
  void unlinkItem(BitmapCacheItem* item) override { unlinked.push_back(item); }
  void markItemUsed(BitmapCacheItem*) override {}
  uint32_t collect(uint32_t bytes) override {
    collected.push_back(bytes);
    return 0;
  }
  std::vector<uint32_t> collected;
  std::vector<BitmapCacheItem*> unlinked;
};

// Decodes a 3x1 format 5 bitmap, as the movie reader would.
struct FakeCharacter final : BitmapCharacterSource {
  bool decodeInto(SBitmapCore& core, int32_t flag) override {
    lastFlag = flag;
    return core.allocateBits(kBitmap32Bit, 3, 1, nullptr, false, false);
  }
  int32_t lastFlag = -1;
};

// Re-decodes the character, as a character's entry does, but only after `failuresLeft` tries fail.
struct RegeneratingItem final : BitmapCacheItem {
  explicit RegeneratingItem(SBitmapCore& c, int failures) : core(c), failuresLeft(failures) {}
  uint32_t byteSize() const override { return 16; }
  void regenerate() override {
    ++tries;
    if (failuresLeft-- > 0) return;
    core.loadFromCharacter(character, 0);
  }
  FakeCharacter character;
  SBitmapCore& core;
  int failuresLeft;
  int tries = 0;
};

TEST(SBitmapCoreTest, LockingRegeneratesPurgedPixelsCollectingOnceWhenNeeded) {
  struct Case {
    int failures;
    int tries;
    size_t collections;
    bool published;
  };
  const Case cases[] = {{0, 1, 0, true}, {1, 2, 1, true}, {2, 2, 1, false}};
  for (const Case& c : cases) {
    RecordingCache cache;
    SBitmapCore core;
    auto* item = new RegeneratingItem(core, c.failures);
    item->cache = &cache;
    core.cacheItem = item;
    core.lockBits();
    EXPECT_EQ(item->tries, c.tries) << c.failures;
    ASSERT_EQ(cache.collected.size(), c.collections);
    if (c.collections != 0) {
      EXPECT_EQ(cache.collected[0], 16u);
    }
    EXPECT_EQ(core.publishedBits != nullptr, c.published);
    EXPECT_EQ(core.lockCount, 1);
    core.unlockBits();
    EXPECT_EQ(core.publishedBits, nullptr);
    if (c.published) {
      // Freeing pixels unlinks the entry from its cache.
      core.freeBits(false);
      ASSERT_EQ(cache.unlinked.size(), 1u);
      EXPECT_EQ(cache.unlinked[0], item);
    }
    cache.unlinked.clear();
  }
}

TEST(SBitmapCoreTest, LoadingFromTheCharacterKeepsLockAndUserCounts) {
  FakeCharacter character;
  SBitmapCore core;
  core.lockBits();
  core.lockBits();
  core.userCount = 3;
  ASSERT_TRUE(core.loadFromCharacter(character, 7));
  EXPECT_EQ(character.lastFlag, 7);
  EXPECT_EQ(core.lockCount, 2);
  EXPECT_EQ(core.userCount, 3);
  EXPECT_EQ(core.publishedBits, core.bits);
  EXPECT_NE(core.bits, nullptr);
}

TEST(SBitmapCoreTest, ExternalCoresViewPixelsTheyNeverFree) {
  for (int32_t canvasFormat : {int32_t(kFormat32Premultiplied), int32_t(kFormat32Opaque)}) {
    MemoryCanvas canvas(4, 2, canvasFormat, 4);
    SBitmapCore core;
    ASSERT_TRUE(core.allocateBits(kBitmap8Bit, 2, 2, nullptr, false, false));
    core.initExternal(&canvas, 4, 2);
    EXPECT_TRUE(core.external);
    EXPECT_TRUE(core.noMips);
    EXPECT_EQ(core.lockCount, 1);
    EXPECT_EQ(core.colorTable, nullptr);
    EXPECT_EQ(core.format, kBitmap32Bit);
    EXPECT_EQ(core.hasAlpha, canvasFormat == kFormat32Premultiplied);
    EXPECT_EQ(core.publishedBits, canvas.getBits());
    EXPECT_EQ(core.rowBytes, canvas.getRowBytes());
    core.lockBits();
    core.unlockBits();
    core.unlockBits();  // external: the lock count stays
    EXPECT_EQ(core.publishedBits, canvas.getBits());
    core.freeBits(true);
    EXPECT_EQ(core.bits, canvas.getBits());  // the canvas still owns them
  }
  SBitmapCore bare;
  bare.initExternal(nullptr, 5, 6);
  EXPECT_EQ(bare.publishedBits, nullptr);
  EXPECT_EQ(bare.rowBytes, 0);
  EXPECT_FALSE(bare.hasAlpha);
}

struct CountedSource final : BitmapPixelSource {
  explicit CountedSource(int* destroyed) : m_destroyed(destroyed) {}
  ~CountedSource() override { ++*m_destroyed; }
  int* m_destroyed;
};

TEST(SBitmapCoreTest, PixelSourcesAreCountedAndDroppedWithThePixels) {
  int destroyed = 0;
  auto* first = new CountedSource(&destroyed);
  auto* second = new CountedSource(&destroyed);
  first->addRef();  // the video's own hold
  {
    SBitmapCore core;
    ASSERT_TRUE(core.allocateBits(kBitmapPixelSource, 4, 4, nullptr, false, true));
    EXPECT_EQ(core.bits, nullptr);
    core.setPixelSource(first);
    core.setPixelSource(first);
    EXPECT_EQ(first->refCount(), 2);
    core.lockBits();  // format 6: no lock count
    EXPECT_EQ(core.lockCount, 0);
    core.setPixelSource(second);
    EXPECT_EQ(first->refCount(), 1);
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);  // the core's destructor released the second
  first->release();
  EXPECT_EQ(destroyed, 2);
}

TEST(SBitmapCoreTest, MovieDataLivesUntilTheLastCoreAndTheMovieLetGo) {
  auto* data = static_cast<uint8_t*>(gc::systemNew(8, gc::kSystemZero));
  auto* movie = new SharedMovieData(data, 8);
  auto* a = new SBitmapCore(movie, data + 2, 4);
  auto* b = new SBitmapCore(movie, data + 4, 4);
  EXPECT_EQ(movie->count(), 3);
  EXPECT_EQ(a->sourceData, data + 2);
  EXPECT_EQ(a->sourceLength, 4);
  movie->release();  // the movie goes first; the cores keep the data
  delete a;
  EXPECT_EQ(movie->count(), 1);
  EXPECT_EQ(b->sharedData->data()[0], 0);
  delete b;  // frees data and owner (ASan reports a leak otherwise)
}

TEST(SBitmapCoreTest, UseRecordsFreeTheCoreOnlyWhenTheLastHoldGoes) {
  // The owner lets go first (without detach): the core lives until the fill
  // releases too, and is then deleted.
  {
    auto* core = new SBitmapCore;
    ASSERT_TRUE(core->allocateBits(kBitmap32Bit, 2, 2, nullptr, false, false));
    BitmapUseRecord* record = core->attachUseRecord();
    EXPECT_EQ(record->count, 2);
    EXPECT_EQ(core->attachUseRecord(), record);
    releaseUseRecord(record, false);  // a fill
    releaseUseRecord(record, false);  // the owner
    EXPECT_EQ(record->bitmap, core);
    EXPECT_EQ(record->count, 1);
    releaseUseRecord(record, false);  // the last fill deletes the core
  }
  // The core is destroyed while a fill holds it: the record forgets it.
  {
    auto* core = new SBitmapCore;
    BitmapUseRecord* record = core->attachUseRecord();
    delete core;
    EXPECT_EQ(record->bitmap, nullptr);
    EXPECT_EQ(record->count, 1);
    releaseUseRecord(record, false);  // frees the record, no core to delete
  }
  // The core is destroyed holding only the owner's count: record freed.
  {
    auto* core = new SBitmapCore;
    BitmapUseRecord* record = core->attachUseRecord();
    releaseUseRecord(record, false);
    EXPECT_EQ(record->count, 1);
    delete core;
  }
}

TEST(SBitmapCoreTest, MipChainsGoWithFreeBitsOnlyWhenAsked) {
  SBitmapCore core;
  ASSERT_TRUE(core.allocateBits(kBitmap32Bit, 4, 4, nullptr, false, false));
  core.mip = new SBitmapCore(&core);
  core.mip->mip = new SBitmapCore(core.mip);
  EXPECT_EQ(core.mip->parent, &core);
  core.freeBits(false);
  ASSERT_NE(core.mip, nullptr);
  core.freeBits(true);  // both levels freed (ASan reports a leak otherwise)
  EXPECT_EQ(core.mip, nullptr);
}

TEST(SBitmapCoreTest, BigEndianRowsAreSwappedPerPixel) {
  struct Case {
    int32_t format;
    std::vector<uint8_t> in, out;
  };
  const Case cases[] = {
      {kBitmapRGB555, {1, 2, 3, 4}, {2, 1, 4, 3}},
      {kBitmap32Bit, {1, 2, 3, 4, 5, 6, 7, 8}, {4, 3, 2, 1, 8, 7, 6, 5}},
      {kBitmap8Bit, {1, 2, 3, 4}, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> row = c.in;
    SBitmapCore::swapPixelBytes(row.data(), int32_t(row.size()), c.format);
    EXPECT_EQ(row, c.out) << c.format;
  }
}

}  // namespace
}  // namespace render::test
