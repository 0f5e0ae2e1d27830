// The glyph core's caches and glyph images. One structure serves the cache
// of prepared glyph paths and the cache of finished images: a hash table of
// 2^log2Buckets chains over keys of keyWords 32-bit words, a most- to
// least-recently-used list through every entry, a byte budget, an entry
// budget and a time stamp on every entry.
//
// Invariants: bytesUsed is the sum over the entries of entryHeaderBytes
// (24 + 4 x keyWords) and the value's size (an image's 20 + 4 x extraCount
// + its pixel bytes, a path's size word): the costs of the records as the
// budgets were set for them, not of their larger 64-bit host layouts. An
// image with a holder beside the cache (refCount above 1) is never evicted.
// Lookups and hits allocate nothing; the caller serialises all use.
#pragma once

#include <cstdint>

#include "text/glyphcore/ADFCore.h"
#include "text/glyphcore/ADFGlyphPath.h"

namespace text {

enum ADFCacheKind : uint32_t {
  kADFCachePaths = 0,   // values are ADFGlyphPath records, owned by the cache
  kADFCacheImages = 1,  // values are ADFGlyphImage records, counted
};

struct ADFCacheParams {
  uint32_t byteBudget;   // non-zero
  uint32_t entryBudget;  // non-zero
  uint32_t kind;         // ADFCacheKind
  uint32_t log2Buckets;  // below 32
  uint32_t keyWords;     // non-zero
};

struct ADFCacheEntry {
  ADFCacheEntry* next;       // the bucket chain, null at its end
  ADFCacheEntry** backLink;  // the pointer that points here
  ADFCacheEntry* older;      // toward the least recently used end
  ADFCacheEntry* newer;      // toward the most recently used end
  void* value;               // never null
  uint32_t stamp;            // of the last insertion or touching lookup
  // The keyWords words of the key follow the entry.
  uint32_t* key() { return reinterpret_cast<uint32_t*>(this + 1); }
  const uint32_t* key() const { return reinterpret_cast<const uint32_t*>(this + 1); }
};

// One block: this header, then the bucket heads.
struct ADFCache {
  uint32_t byteBudget;
  uint32_t bytesUsed;
  uint32_t entryBudget;
  uint32_t entryCount;
  uint32_t hits;    // counted by touching lookups only
  uint32_t misses;  // likewise
  uint32_t kind;
  uint32_t log2Buckets;
  uint32_t keyWords;
  uint32_t bucketCount;
  uint32_t bucketMask;
  uint32_t entryHeaderBytes;
  ADFCacheEntry** buckets;
  ADFCacheEntry* mruHead;
  ADFCacheEntry* lruTail;
};

// A glyph's coverage image, one block: this header, the extra words, the
// pixels (rows of width pixels, one byte each for format 0, else four).
struct ADFGlyphImage {
  uint16_t format;
  uint16_t width;
  uint16_t height;
  uint16_t extraCount;
  uint32_t* extra;  // null when extraCount is 0
  uint8_t* pixels;
  uint32_t refCount;  // each holder adds one, the cache too while it holds it
};

inline constexpr uint32_t kADFCacheHashSeed = 0x12311998;

// Null for a kind other than 0 or 1, a zero budget or key length, a bucket
// exponent of 32 or more, or a failed allocation.
ADFCache* ADFCacheCreate(ADFCore* core, const ADFCacheParams* params);
// Releases every value once and frees the cache; nothing for null.
void ADFCacheDestroy(ADFCore* core, ADFCache* cache);
// On a hit the value (foundOut 1); on a miss the link slot to pass to
// ADFCacheInsert (foundOut 0), null for a null cache. A touching lookup
// counts and, on a hit, moves the entry to the most recent end with `stamp`.
void* ADFCacheLookup(ADFCore* core, ADFCache* cache, const uint32_t* key, bool touch, uint32_t* foundOut,
                     uint32_t stamp);
// Links the value under the key at the slot of the missed lookup of that key
// (with no change to the cache since), then evicts old entries over the
// budgets, never this one. 0 on success; 1, with the cache unchanged and
// the value still the caller's, for a null cache or value, a value larger
// than the byte budget or a failed allocation.
int ADFCacheInsert(ADFCore* core, ADFCache* cache, void* slot, const uint32_t* key, void* value,
                   uint32_t stamp);
// 1 when removed and released; 0 when refused (an image still held elsewhere).
int ADFCacheEvict(ADFCore* core, ADFCache* cache, ADFCacheEntry* entry);
// Evicts from the least recent end while the stamps are not above `stamp`,
// stopping at the first refusal.
void ADFCachePurge(ADFCore* core, ADFCache* cache, uint32_t stamp);
uint32_t ADFCacheValueSize(ADFCore* core, const ADFCache* cache, const void* value);
void ADFCacheReleaseValue(ADFCore* core, ADFCache* cache, void* value);

// Bob Jenkins' lookup2 hash of `count` 32-bit words.
uint32_t ADFHashWords(const uint32_t* words, uint32_t count, uint32_t seed);

// An image of uncleared pixels with refCount 0, or null.
ADFGlyphImage* ADFImageCreate(ADFCore* core, uint16_t format, uint16_t width, uint16_t height,
                              uint16_t extraCount);
void ADFImageFree(ADFCore* core, ADFGlyphImage* image);  // nothing for null
// The bytes an image counts for in a cache's budget.
uint32_t ADFImageByteSize(const ADFGlyphImage* image);

}  // namespace text
