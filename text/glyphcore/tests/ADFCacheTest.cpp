// The glyph caches: keys, touching and quiet lookups, the entry and byte
// budgets, purging by stamp behind images still in use, destruction, the
// lookup2 hash and the glyph images. An invariant check walks the chains
// and the recency list after every change.
#include "text/glyphcore/ADFCache.h"

#include "gc/alloc/SystemMemory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <vector>

namespace text {
namespace {

constexpr uint32_t kKeyWords = 4;
using Key = std::array<uint32_t, kKeyWords>;

// Walks every chain and the recency list: links agree, the counts and the
// bytes are the sums over the entries.
void expectConsistent(const ADFCache* cache) {
  std::set<const ADFCacheEntry*> inChains;
  uint64_t bytes = 0;
  for (uint32_t i = 0; i < cache->bucketCount; ++i) {
    ADFCacheEntry* const* link = &cache->buckets[i];
    for (const ADFCacheEntry* e = *link; e; link = &e->next, e = e->next) {
      ASSERT_EQ(e->backLink, link);
      inChains.insert(e);
      bytes += cache->entryHeaderBytes + ADFCacheValueSize(nullptr, cache, e->value);
    }
  }
  size_t listed = 0;
  const ADFCacheEntry* newer = nullptr;
  for (const ADFCacheEntry* e = cache->mruHead; e; newer = e, e = e->older) {
    ASSERT_EQ(e->newer, newer);
    ASSERT_TRUE(inChains.count(e));
    ++listed;
  }
  EXPECT_EQ(cache->lruTail, newer);
  EXPECT_EQ(listed, inChains.size());
  EXPECT_EQ(cache->entryCount, listed);
  EXPECT_EQ(cache->bytesUsed, bytes);
}

class ADFCacheTest : public ::testing::Test {
 protected:
  void TearDown() override { ADFCacheDestroy(&core_, cache_); }

  ADFCache* make(uint32_t kind, uint32_t byteBudget, uint32_t entryBudget, uint32_t log2Buckets = 2) {
    const ADFCacheParams params{byteBudget, entryBudget, kind, log2Buckets, kKeyWords};
    cache_ = ADFCacheCreate(&core_, &params);
    return cache_;
  }
  // A held image: its creator keeps one count, as a display object would.
  ADFGlyphImage* image(uint16_t width, uint16_t height, uint16_t format = 0) {
    ADFGlyphImage* im = ADFImageCreate(&core_, format, width, height, 12);
    im->refCount = 1;
    return im;
  }
  // Looks the key up (touching) and inserts on the miss; the cache adds
  // its count for an image, as the renderer does.
  int insert(const Key& key, void* value, uint32_t stamp = 0) {
    uint32_t found = 9;
    void* slot = ADFCacheLookup(&core_, cache_, key.data(), true, &found, stamp);
    EXPECT_EQ(found, 0u);
    const int result = ADFCacheInsert(&core_, cache_, slot, key.data(), value, stamp);
    if (result == 0 && cache_->kind == kADFCacheImages) ++static_cast<ADFGlyphImage*>(value)->refCount;
    expectConsistent(cache_);
    return result;
  }
  void* find(const Key& key, bool touch = false, uint32_t stamp = 0) {
    uint32_t found = 9;
    void* value = ADFCacheLookup(&core_, cache_, key.data(), touch, &found, stamp);
    return found ? value : nullptr;
  }
  // Drops the creator's count.
  void release(ADFGlyphImage* im) {
    if (--im->refCount == 0) ADFImageFree(&core_, im);
  }

  ADFCore core_{nullptr};
  ADFCache* cache_ = nullptr;
};

TEST_F(ADFCacheTest, CreateRefusesBadParameters) {
  const ADFCacheParams bad[] = {
      {0, 10, 0, 4, 3}, {100, 0, 0, 4, 3}, {100, 10, 2, 4, 3}, {100, 10, 0, 4, 0}, {100, 10, 1, 32, 3},
  };
  for (const ADFCacheParams& p : bad) EXPECT_EQ(ADFCacheCreate(&core_, &p), nullptr) << p.kind << p.keyWords;
  ASSERT_TRUE(make(kADFCacheImages, 10'480'000, 0xD00000, 13));
  EXPECT_EQ(cache_->bucketCount, 8192u);
  EXPECT_EQ(cache_->bucketMask, 8191u);
  EXPECT_EQ(cache_->entryHeaderBytes, 24u + 4 * kKeyWords);
  EXPECT_EQ(cache_->bytesUsed, 0u);
  EXPECT_EQ(cache_->mruHead, nullptr);
}

TEST_F(ADFCacheTest, NullCacheMissesAndRefuses) {
  uint32_t found = 9;
  const Key key{1, 2, 3, 4};
  EXPECT_EQ(ADFCacheLookup(&core_, nullptr, key.data(), true, &found, 0), nullptr);
  EXPECT_EQ(found, 0u);
  int dummy;
  EXPECT_EQ(ADFCacheInsert(&core_, nullptr, &dummy, key.data(), &dummy, 0), 1);
  ADFCacheDestroy(&core_, nullptr);
}

// Every word of a key counts, the pointer's upper half too: keys that share
// bucket chains (four buckets) must still be told apart.
TEST_F(ADFCacheTest, KeysDifferingInAnyOneWordMiss) {
  ASSERT_TRUE(make(kADFCacheImages, 1 << 20, 1000));
  const Key base{0x1000, 0x7FFF, 7, 0x10000};
  ADFGlyphImage* first = image(2, 2);
  ASSERT_EQ(insert(base, first), 0);
  std::vector<ADFGlyphImage*> others;
  for (uint32_t word = 0; word < kKeyWords; ++word) {
    Key other = base;
    other[word] ^= 1u << (word * 7);
    EXPECT_EQ(find(other), nullptr) << word;
    others.push_back(image(1, 1));
    ASSERT_EQ(insert(other, others.back()), 0);
    EXPECT_EQ(find(other), others.back());
  }
  EXPECT_EQ(find(base), first);
  EXPECT_EQ(cache_->entryCount, 5u);
  release(first);
  for (ADFGlyphImage* im : others) release(im);
}

TEST_F(ADFCacheTest, QuietLookupsChangeNothingTouchingOnesMoveAndCount) {
  ASSERT_TRUE(make(kADFCachePaths, 1 << 20, 1000));
  ADFGlyphPath* paths[3];
  for (uint32_t i = 0; i < 3; ++i) {
    paths[i] = static_cast<ADFGlyphPath*>(gc::systemNew(kADFGlyphPathHeaderBytes, 0));
    paths[i]->totalSize = kADFGlyphPathHeaderBytes;
    ASSERT_EQ(insert(Key{i, 0, 0, 0}, paths[i], 10 + i), 0);
  }
  const uint32_t hits = cache_->hits, misses = cache_->misses;
  EXPECT_EQ(find(Key{0, 0, 0, 0}), paths[0]);
  EXPECT_EQ(find(Key{9, 0, 0, 0}), nullptr);
  EXPECT_EQ(cache_->hits, hits);
  EXPECT_EQ(cache_->misses, misses);
  EXPECT_EQ(cache_->lruTail->value, paths[0]);
  EXPECT_EQ(cache_->lruTail->stamp, 10u);

  EXPECT_EQ(find(Key{0, 0, 0, 0}, true, 99), paths[0]);
  EXPECT_EQ(find(Key{9, 0, 0, 0}, true, 99), nullptr);
  EXPECT_EQ(cache_->hits, hits + 1);
  EXPECT_EQ(cache_->misses, misses + 1);
  EXPECT_EQ(cache_->mruHead->value, paths[0]);
  EXPECT_EQ(cache_->mruHead->stamp, 99u);
  EXPECT_EQ(cache_->lruTail->value, paths[1]);
  expectConsistent(cache_);
  EXPECT_EQ(cache_->bytesUsed, 3 * (24 + 4 * kKeyWords + 80));
}

TEST_F(ADFCacheTest, EntryBudgetEvictsTheOldestUnlessItIsInUse) {
  ASSERT_TRUE(make(kADFCacheImages, 1 << 20, 3));
  ADFGlyphImage* images[5];
  for (uint32_t i = 0; i < 3; ++i) ASSERT_EQ(insert(Key{i}, images[i] = image(1, 1)), 0);
  release(images[1]), release(images[2]);  // only the cache holds these now
  // The oldest (0) is still held by its creator: the count exceeds the budget by one.
  ASSERT_EQ(insert(Key{3}, images[3] = image(1, 1)), 0);
  EXPECT_EQ(cache_->entryCount, 4u);
  EXPECT_NE(find(Key{0}), nullptr);
  release(images[0]);
  release(images[3]);
  // Now the oldest can go, but an insertion evicts once: the count stays one over.
  ASSERT_EQ(insert(Key{4}, images[4] = image(1, 1)), 0);
  EXPECT_EQ(cache_->entryCount, 4u);
  EXPECT_EQ(find(Key{0}), nullptr);
  EXPECT_NE(find(Key{4}), nullptr);
  release(images[4]);
}

TEST_F(ADFCacheTest, ByteBudgetEvictsOldEntriesAndRefusesOversizedValues) {
  const uint32_t entry = 24 + 4 * kKeyWords;
  const uint32_t imageBytes = 20 + 4 * 12 + 10 * 10;  // header, 12 extra words, 100 pixels
  ASSERT_TRUE(make(kADFCacheImages, 3 * (entry + imageBytes), 1000));
  std::vector<ADFGlyphImage*> images;
  for (uint32_t i = 0; i < 5; ++i) {
    images.push_back(image(10, 10));
    ASSERT_EQ(insert(Key{i}, images.back(), i), 0);
    release(images.back());  // the cache is the only holder
    EXPECT_LE(cache_->bytesUsed, cache_->byteBudget);
  }
  EXPECT_EQ(cache_->entryCount, 3u);
  EXPECT_EQ(find(Key{1}), nullptr);
  EXPECT_NE(find(Key{2}), nullptr);

  // Larger than the whole budget: refused, the cache unchanged, the image the caller's.
  ADFGlyphImage* big = image(40, 40);
  const uint32_t used = cache_->bytesUsed;
  EXPECT_EQ(insert(Key{77}, big), 1);
  EXPECT_EQ(cache_->bytesUsed, used);
  EXPECT_EQ(big->refCount, 1u);
  EXPECT_EQ(find(Key{77}), nullptr);
  release(big);

  // A four-byte image counts four bytes a pixel.
  ADFGlyphImage* colour = ADFImageCreate(&core_, 1, 3, 2, 0);
  EXPECT_EQ(ADFCacheValueSize(&core_, cache_, colour), 20u + 24u);
  ADFImageFree(&core_, colour);
}

TEST_F(ADFCacheTest, PurgeStopsAtAnImageInUse) {
  ASSERT_TRUE(make(kADFCacheImages, 1 << 20, 1000));
  ADFGlyphImage* images[4];
  for (uint32_t i = 0; i < 4; ++i) ASSERT_EQ(insert(Key{i}, images[i] = image(1, 1), i), 0);
  release(images[0]), release(images[2]), release(images[3]);
  // Stamps 0..3 from oldest; image 1 is still held. Purging to 2 removes 0,
  // then stops at 1, so 2 stays although it is old enough.
  ADFCachePurge(&core_, cache_, 2);
  expectConsistent(cache_);
  EXPECT_EQ(find(Key{0}), nullptr);
  EXPECT_NE(find(Key{1}), nullptr);
  EXPECT_NE(find(Key{2}), nullptr);
  release(images[1]);
  ADFCachePurge(&core_, cache_, 2);
  EXPECT_EQ(find(Key{2}), nullptr);
  EXPECT_NE(find(Key{3}), nullptr);
  EXPECT_EQ(cache_->entryCount, 1u);
}

TEST_F(ADFCacheTest, PurgeWithStampZeroRemovesOnlyEntriesStampedZero) {
  ASSERT_TRUE(make(kADFCachePaths, 1 << 20, 1000));
  for (uint32_t i = 0; i < 4; ++i) {
    auto* path = static_cast<ADFGlyphPath*>(gc::systemNew(kADFGlyphPathHeaderBytes, 0));
    path->totalSize = kADFGlyphPathHeaderBytes;
    ASSERT_EQ(insert(Key{i}, path, i < 2 ? 0 : 5), 0);
  }
  ADFCachePurge(&core_, cache_, 0);
  EXPECT_EQ(cache_->entryCount, 2u);
  EXPECT_EQ(find(Key{1}), nullptr);
  EXPECT_NE(find(Key{2}), nullptr);
  ADFCachePurge(&core_, cache_, UINT32_MAX);
  EXPECT_EQ(cache_->entryCount, 0u);
  expectConsistent(cache_);
}

TEST_F(ADFCacheTest, DestroyReleasesEveryImageOnce) {
  ASSERT_TRUE(make(kADFCacheImages, 1 << 20, 1000));
  ADFGlyphImage* kept = image(3, 3);
  ASSERT_EQ(insert(Key{1}, kept), 0);
  ADFGlyphImage* dropped = image(3, 3);
  ASSERT_EQ(insert(Key{2}, dropped), 0);
  release(dropped);  // only the cache holds it: destroying frees it (the sanitizer build would see a leak)
  EXPECT_EQ(kept->refCount, 2u);
  ADFCacheDestroy(&core_, cache_);
  cache_ = nullptr;
  EXPECT_EQ(kept->refCount, 1u);
  release(kept);
}

TEST(ADFHashWords, MixesEveryWordTheCountAndTheSeed) {
  const uint32_t words[7] = {1, 2, 3, 4, 5, 6, 7};
  std::set<uint32_t> seen;
  for (uint32_t count = 0; count <= 7; ++count) seen.insert(ADFHashWords(words, count, kADFCacheHashSeed));
  EXPECT_EQ(seen.size(), 8u);
  EXPECT_NE(ADFHashWords(words, 3, 1), ADFHashWords(words, 3, 2));
  for (uint32_t i = 0; i < 7; ++i) {
    uint32_t changed[7] = {1, 2, 3, 4, 5, 6, 7};
    changed[i] ^= 0x80000000u;
    EXPECT_NE(ADFHashWords(changed, 7, kADFCacheHashSeed), ADFHashWords(words, 7, kADFCacheHashSeed)) << i;
  }
  // Keys that differ in one bit spread over the 8192 buckets.
  std::set<uint32_t> buckets;
  for (uint32_t i = 0; i < 4096; ++i) {
    const uint32_t key[3] = {0x10000000, i, 0};
    buckets.insert(ADFHashWords(key, 3, kADFCacheHashSeed) & 8191);
  }
  EXPECT_GT(buckets.size(), 3000u);
}

TEST(ADFGlyphImage, LayoutOfTheOneBlock) {
  ADFCore core{nullptr};
  ADFGlyphImage* bare = ADFImageCreate(&core, 0, 5, 3, 0);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->extra, nullptr);
  EXPECT_EQ(bare->pixels, reinterpret_cast<uint8_t*>(bare + 1));
  EXPECT_EQ(bare->refCount, 0u);
  EXPECT_EQ(ADFImageByteSize(bare), 20u + 15u);
  std::memset(bare->pixels, 0xFF, 15);
  ADFImageFree(&core, bare);

  ADFGlyphImage* full = ADFImageCreate(&core, 1, 4, 2, 12);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->format, 1);
  EXPECT_EQ(full->width, 4);
  EXPECT_EQ(full->height, 2);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(full->extra), reinterpret_cast<uint8_t*>(full + 1));
  EXPECT_EQ(full->pixels, reinterpret_cast<uint8_t*>(full->extra + 12));
  EXPECT_EQ(ADFImageByteSize(full), 20u + 48u + 32u);
  std::memset(full->pixels, 0xFF, 32);
  ADFImageFree(&core, full);
  ADFImageFree(&core, nullptr);
}

}  // namespace
}  // namespace text
