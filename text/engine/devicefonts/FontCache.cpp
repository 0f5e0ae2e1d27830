// The font cache's entry list and its lookups.
#include "text/engine/devicefonts/FontCache.h"

#include <algorithm>

#include "base/Check.h"
#include "text/engine/devicefonts/DeviceFontSource.h"

namespace cts {
namespace {

// Keeps a linked list of fonts keyed by mapped name and style. A lookup maps the name, walks the
// list and, on a miss, builds a source and a font over it, then links a new entry at the head. An
// entry owns its name copy, its font and, through the font, the source, so teardown takes them
// apart in a fixed order. Lookup and purge check the core lock when a probe is set; the reverse
// search by font pointer does not.
void checkLocked(const FontCache* cache) {
  PLUMO_DCHECK(cache->lockProbe == nullptr || cache->lockProbe->heldByCurrentThread());
  (void)cache;
}

// The length test must come first: the compare runs over key.length units and would read past a
// shorter entry name.
bool sameKey(const FontCacheEntry& entry, const FontName& key) {
  return entry.length == key.length && entry.bold == key.bold && entry.italic == key.italic &&
         std::equal(key.name, key.name + key.length, entry.name);
}

}  // namespace

FontCache* newFontCache(MemoryServices* services, Status& status, DeviceFontPlatform& platform,
                        void* creatorData) {
  if (status != 0) return nullptr;
  auto* cache = static_cast<FontCache*>(
      allocateBlock(*services, sizeof(FontCache), status, failureCode(1, kFontCacheComponent, kOutOfMemory)));
  if (cache == nullptr) return nullptr;
  cache->services = services;
  cache->platform = &platform;
  cache->creatorData = creatorData;
  cache->entries = nullptr;
  cache->lockProbe = nullptr;
  cache->mapping = newFamilyNameMapping(services, status);
  if (cache->mapping == nullptr) {
    // The mapping's failure is already in status; the half-built cache owns nothing else yet.
    services->release(services, cache);
    return nullptr;
  }
  return cache;
}

ZVS_FCM_Font_* getDeviceFont(Status& status, FontCache* cache, const FontName& fontName) {
  if (status != 0) return nullptr;
  checkLocked(cache);
  // A mapped key points into the mapping's buffer and an unmapped one at the caller's units, so
  // the key serves this call only and the entry takes a copy.
  const FontName key =
      cache->mapping != nullptr ? mapFamilyNameUTF16(*cache->mapping, status, fontName) : fontName;
  for (FontCacheEntry* entry = cache->entries; entry != nullptr; entry = entry->next)
    if (sameKey(*entry, key)) return entry->font;

  MemoryServices* services = cache->services;
  DeviceFontSource* source = newDeviceFontSource(services, status, *cache->platform, key.units());
  ZVS_FCM_Font_* font = FCM_NewFont(services, status, source, 0);
  FontCacheEntry* entry = nullptr;
  char16_t* name = nullptr;
  if (status == 0) {
    entry = static_cast<FontCacheEntry*>(allocateBlock(*services, sizeof(FontCacheEntry), status,
                                                       failureCode(2, kFontCacheComponent, kOutOfMemory)));
    // An empty name still asks for one unit, so the request is never for zero bytes.
    name = static_cast<char16_t*>(allocateBlock(*services, sizeof(char16_t) * std::max(key.length, 1u),
                                                status, failureCode(3, kFontCacheComponent, kOutOfMemory)));
  }
  // One exit undoes a failure of any step above. The font goes before the source it refers to, the
  // same order as in freeFontCache.
  if (status != 0) {
    services->release(services, name);
    services->release(services, entry);
    FCM_FreeFont(font);
    if (source != nullptr) source->destroy(source);
    return nullptr;
  }
  std::copy(key.name, key.name + key.length, name);
  *entry = FontCacheEntry{name, key.length, key.bold, key.italic, font, cache->entries};
  // Linked last, when nothing can fail any more, so the list never holds a partial entry.
  cache->entries = entry;
  return font;
}

// On true, outName borrows the entry's units, which last until freeFontCache; on false it is left
// untouched.
bool findCacheEntryForFont(const FontCache* cache, const ZVS_FCM_Font_* font, FontName& outName) {
  if (cache == nullptr || font == nullptr) return false;
  for (const FontCacheEntry* entry = cache->entries; entry != nullptr; entry = entry->next) {
    if (entry->font != font) continue;
    outName = FontName{entry->name, entry->length, entry->bold, entry->italic};
    return true;
  }
  return false;
}

void purgeFontCaches(FontCache* cache) {
  if (cache == nullptr) return;
  checkLocked(cache);
  for (FontCacheEntry* entry = cache->entries; entry != nullptr; entry = entry->next)
    FCM_ReleaseTableBytes(entry->font);
}

void freeFontCache(FontCache* cache) {
  if (cache == nullptr) return;
  MemoryServices* services = cache->services;
  while (FontCacheEntry* entry = cache->entries) {
    cache->entries = entry->next;
    // Read before the font is freed, since the pointer to the source lives in the font.
    FCM_FontSource* source = entry->font->source;
    services->release(services, entry->name);
    FCM_FreeFont(entry->font);
    source->destroy(source);
    services->release(services, entry);
  }
  freeFamilyNameMapping(cache->mapping);
  services->release(services, cache);
}

}  // namespace cts
