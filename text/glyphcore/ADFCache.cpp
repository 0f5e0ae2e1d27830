// The glyph caches: chains appended at their ends, a doubly linked
// recency list, eviction from its least recent end; and the glyph images.
#include "text/glyphcore/ADFCache.h"

#include <cstring>

#include "base/Check.h"
#include "gc/alloc/SystemMemory.h"

namespace text {
namespace {

constexpr uint32_t kEntryCost = 24;        // the six words of an entry header
constexpr uint32_t kImageHeaderCost = 20;  // an image header's words

// clang-format off
void mix(uint32_t& a, uint32_t& b, uint32_t& c) {
  // Each step can be undone from the other two words, so two different triples never mix to the
  // same one; the subtractions are meant to wrap.
  a -= b; a -= c; a ^= c >> 13;
  b -= c; b -= a; b ^= a << 8;
  c -= a; c -= b; c ^= b >> 13;
  a -= b; a -= c; a ^= c >> 12;
  b -= c; b -= a; b ^= a << 16;
  c -= a; c -= b; c ^= b >> 5;
  a -= b; a -= c; a ^= c >> 3;
  b -= c; b -= a; b ^= a << 10;
  c -= a; c -= b; c ^= b >> 15;
}
// clang-format on

void unlinkFromList(ADFCache* cache, ADFCacheEntry* entry) {
  // A null neighbour means the entry is at that end of the list, so the cache's end pointer moves
  // instead. The entry's own pointers stay stale until linkAsNewest overwrites them or the entry
  // is freed.
  if (entry->newer) {
    entry->newer->older = entry->older;
  } else {
    cache->mruHead = entry->older;
  }
  if (entry->older) {
    entry->older->newer = entry->newer;
  } else {
    cache->lruTail = entry->newer;
  }
}

void linkAsNewest(ADFCache* cache, ADFCacheEntry* entry) {
  entry->newer = nullptr;
  entry->older = cache->mruHead;
  if (cache->mruHead) {
    cache->mruHead->newer = entry;
  } else {
    cache->lruTail = entry;
  }
  cache->mruHead = entry;
}

}  // namespace

uint32_t ADFHashWords(const uint32_t* k, uint32_t count, uint32_t seed) {
  uint32_t a = 0x9e3779b9, b = 0x9e3779b9, c = seed;
  uint32_t left = count;
  for (; left >= 3; left -= 3, k += 3) {
    a += k[0];
    b += k[1];
    c += k[2];
    mix(a, b, c);
  }
  // The tail fills at most a and b, leaving c for the length, so the keys {x} and {x, 0} still
  // enter the last mix in different states. Four words make one full round, then the fourth goes
  // into a and 4 into c.
  c += count;
  if (left == 2) b += k[1];
  if (left >= 1) a += k[0];
  mix(a, b, c);
  return c;
}

ADFCache* ADFCacheCreate(ADFCore*, const ADFCacheParams* params) {
  const ADFCacheParams& p = *params;
  if (p.kind > kADFCacheImages || p.byteBudget == 0 || p.entryBudget == 0 || p.keyWords == 0) return nullptr;
  if (p.log2Buckets >= 32) return nullptr;
  // The exponent is at most 31 here, so the count and the mask fit their 32-bit fields: 4 gives 16
  // buckets and mask 15.
  const uint64_t bucketCount = uint64_t(1) << p.log2Buckets;
  auto* cache =
      static_cast<ADFCache*>(gc::systemNew(sizeof(ADFCache) + bucketCount * sizeof(ADFCacheEntry*), 0));
  if (!cache) return nullptr;
  *cache = ADFCache{};
  cache->byteBudget = p.byteBudget;
  cache->entryBudget = p.entryBudget;
  cache->kind = p.kind;
  cache->log2Buckets = p.log2Buckets;
  cache->keyWords = p.keyWords;
  cache->bucketCount = uint32_t(bucketCount);
  cache->bucketMask = uint32_t(bucketCount - 1);
  cache->entryHeaderBytes = kEntryCost + 4 * p.keyWords;
  cache->buckets = reinterpret_cast<ADFCacheEntry**>(cache + 1);
  for (uint64_t i = 0; i < bucketCount; ++i) cache->buckets[i] = nullptr;
  return cache;
}

void ADFCacheDestroy(ADFCore* core, ADFCache* cache) {
  if (!cache) return;
  // No links are mended, since every entry goes. This bypasses the refusal in ADFCacheEvict: an
  // image held elsewhere loses only the cache's count and outlives the cache.
  for (uint32_t i = 0; i < cache->bucketCount; ++i) {
    for (ADFCacheEntry* entry = cache->buckets[i]; entry;) {
      ADFCacheEntry* next = entry->next;
      ADFCacheReleaseValue(core, cache, entry->value);
      gc::systemDelete(entry);
      entry = next;
    }
  }
  gc::systemDelete(cache);
}

void* ADFCacheLookup(ADFCore*, ADFCache* cache, const uint32_t* key, bool touch, uint32_t* foundOut,
                     uint32_t stamp) {
  *foundOut = 0;
  if (!cache) return nullptr;
  const size_t keyBytes = size_t(cache->keyWords) * 4;
  ADFCacheEntry** slot =
      &cache->buckets[ADFHashWords(key, cache->keyWords, kADFCacheHashSeed) & cache->bucketMask];
  // Walks by link address, so on a miss slot is the null pointer ending the chain, either the
  // bucket head or the last entry's next, and ADFCacheInsert can append without a second walk.
  for (; *slot; slot = &(*slot)->next) {
    ADFCacheEntry* entry = *slot;
    if (std::memcmp(entry->key(), key, keyBytes) != 0) continue;
    *foundOut = 1;
    if (touch) {
      ++cache->hits;
      unlinkFromList(cache, entry);
      linkAsNewest(cache, entry);
      entry->stamp = stamp;
    }
    return entry->value;
  }
  if (touch) ++cache->misses;
  return slot;
}

int ADFCacheInsert(ADFCore* core, ADFCache* cache, void* slot, const uint32_t* key, void* value,
                   uint32_t stamp) {
  if (!cache || !value || !slot) return 1;
  const uint32_t size = ADFCacheValueSize(core, cache, value);
  if (size > cache->byteBudget) return 1;
  auto* entry = static_cast<ADFCacheEntry*>(
      gc::systemNew(sizeof(ADFCacheEntry) + size_t(cache->keyWords) * sizeof(uint32_t), 0));
  if (!entry) return 1;
  const bool entriesFull = cache->entryCount >= cache->entryBudget;
  const bool bytesOver = uint64_t(size) + cache->bytesUsed > cache->byteBudget;

  // Linked before any eviction, because the slot may be the next field of the very entry to be
  // evicted. Once linked, ADFCacheEvict keeps the new entry's backLink right; evicting first could
  // leave the slot in freed memory.
  auto** link = static_cast<ADFCacheEntry**>(slot);
  *link = entry;
  entry->next = nullptr;
  entry->backLink = link;
  entry->value = value;
  std::memcpy(entry->key(), key, size_t(cache->keyWords) * 4);
  linkAsNewest(cache, entry);
  cache->bytesUsed += cache->entryHeaderBytes + size;
  ++cache->entryCount;
  entry->stamp = stamp;

  if (entriesFull && cache->lruTail != entry) ADFCacheEvict(core, cache, cache->lruTail);
  if (bytesOver) {
    while (cache->bytesUsed > cache->byteBudget && cache->lruTail != entry) {
      // A refusal must end the loop, or the same held tail would be tried for ever; the cache then
      // stays over its byte budget.
      if (!ADFCacheEvict(core, cache, cache->lruTail)) break;
    }
  }
  return 0;
}

int ADFCacheEvict(ADFCore* core, ADFCache* cache, ADFCacheEntry* entry) {
  PLUMO_DCHECK(cache && entry);
  if (cache->kind == kADFCacheImages && static_cast<ADFGlyphImage*>(entry->value)->refCount > 1) return 0;
  unlinkFromList(cache, entry);
  // backLink is the address of whichever pointer leads here, so a bucket head and a predecessor's
  // next are mended by the same write, with no search.
  if (entry->next) entry->next->backLink = entry->backLink;
  *entry->backLink = entry->next;
  // Must precede the release, since the size is read from the value. A value's size may not change
  // while it is cached, or bytesUsed would drift.
  cache->bytesUsed -= cache->entryHeaderBytes + ADFCacheValueSize(core, cache, entry->value);
  --cache->entryCount;
  ADFCacheReleaseValue(core, cache, entry->value);
  gc::systemDelete(entry);
  return 1;
}

void ADFCachePurge(ADFCore* core, ADFCache* cache, uint32_t stamp) {
  PLUMO_DCHECK(cache);
  // Relies on callers passing stamps that never decrease, which keeps the tail's the lowest. With
  // stamps 3, 5 and 8 from the tail, a purge at 5 evicts two entries.
  while (cache->lruTail && cache->lruTail->stamp <= stamp) {
    if (!ADFCacheEvict(core, cache, cache->lruTail)) return;
  }
}

uint32_t ADFCacheValueSize(ADFCore* core, const ADFCache* cache, const void* value) {
  if (cache->kind == kADFCacheImages)
    return value ? ADFImageByteSize(static_cast<const ADFGlyphImage*>(value)) : 0;
  return ADFGlyphPathSize(core, static_cast<const ADFGlyphPath*>(value));
}

void ADFCacheReleaseValue(ADFCore* core, ADFCache* cache, void* value) {
  if (cache->kind != kADFCacheImages) {
    ADFGlyphPathFree(core, static_cast<ADFGlyphPath*>(value));
    return;
  }
  auto* image = static_cast<ADFGlyphImage*>(value);
  // Insertion adds no count, so the image must arrive with the cache's share already in refCount;
  // from 0 the decrement would wrap and skip the free.
  if (--image->refCount == 0) ADFImageFree(core, image);
}

// Saturates: an image too large to count in 32 bits is larger than any budget.
uint32_t ADFImageByteSize(const ADFGlyphImage* image) {
  const uint64_t pixelBytes = image->format ? 4 : 1;
  // A 16 x 16 image of format 0 with 2 extra words counts 20 + 8 + 256 = 284.
  const uint64_t bytes =
      kImageHeaderCost + 4u * image->extraCount + uint64_t(image->width) * image->height * pixelBytes;
  return bytes > UINT32_MAX ? UINT32_MAX : uint32_t(bytes);
}

ADFGlyphImage* ADFImageCreate(ADFCore*, uint16_t format, uint16_t width, uint16_t height,
                              uint16_t extraCount) {
  const size_t pixelBytes = size_t(width) * height * (format ? 4 : 1);
  const size_t extraBytes = size_t(extraCount) * sizeof(uint32_t);
  auto* image =
      static_cast<ADFGlyphImage*>(gc::systemNew(sizeof(ADFGlyphImage) + extraBytes + pixelBytes, 0));
  if (!image) return nullptr;
  // The extra words come first so that they and four-byte pixels, which ADFDistanceToCoverage
  // writes as 32-bit words, both fall on 4-byte boundaries.
  auto* tail = reinterpret_cast<uint8_t*>(image + 1);
  image->format = format;
  image->width = width;
  image->height = height;
  image->extraCount = extraCount;
  image->extra = extraCount ? reinterpret_cast<uint32_t*>(tail) : nullptr;
  image->pixels = tail + extraBytes;
  image->refCount = 0;
  return image;
}

void ADFImageFree(ADFCore*, ADFGlyphImage* image) {
  if (image) gc::systemDelete(image);
}

}  // namespace text
